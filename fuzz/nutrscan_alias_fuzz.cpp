// The alias lookup: find_alias on an alias file made of the input, with a
// pattern from the input; then the listing of the same file, and an
// alias appended to it.
//
// Input: the pattern up to the first newline (also the text of an -a
// option), then the alias file "ah8-abbr.dat".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "aliases.h"
#include "nutrscan_harness.h"
#include "regex.h"
#include "run.h"
#include "search.h"

static char pattern[LINE_BUFFER_SIZE];
static char before[1 << 16];
static char after[1 << 16];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > sizeof before / 2)
        return 0;
    fuzz::begin_nutrscan();
    const uint8_t *newline = static_cast<const uint8_t *>(memchr(data, '\n', size));
    size_t pattern_length = newline ? static_cast<size_t>(newline - data) : size;
    if (pattern_length >= sizeof pattern)
        pattern_length = sizeof pattern - 1;
    memcpy(pattern, data, pattern_length);
    pattern[pattern_length] = '\0';
    size_t file_start = newline ? static_cast<size_t>(newline - data) + 1 : size;
    fuzz::write_file("ah8-abbr.dat", data + file_start, size - file_start);

    // As the search has it: upper case by now.
    for (char *p = pattern; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    run.food_pattern = pattern;
    bool ok;
    FUZZ_GUARDED(ok, find_alias());
    if (!ok)
        fuzz::fault("find_alias ended the run");
    if (run.food_pattern != pattern) {
        if (strlen(run.food_pattern) >= FOOD_NAME_SIZE)
            fuzz::fault("the aliased food name is longer than a food name");
        static unsigned char program[RE_PROGRAM_SIZE];
        memset(program, 0, sizeof program);
        re_compile(run.food_pattern, program, program + RE_PROGRAM_SIZE, 0);
    }
    if (fuzz::nutrscan_files_open() != 0)
        fuzz::fault("find_alias left the alias file open");

    FUZZ_GUARDED(ok, list_aliases());
    if (ok || fuzz::exit_code != 0)
        fuzz::fault("the listing did not end the run with exit code 0");
    fuzz::close_nutrscan_files();

    // An alias that the option accepts is appended as one line (after the
    // line end that a last line lacked), and nothing that stood in the
    // file before changes.
    long old_size = fuzz::read_file("ah8-abbr.dat", before, sizeof before / 2);
    FUZZ_GUARDED(ok, set_alias_text(pattern));
    if (ok) {
        FUZZ_GUARDED(ok, append_alias(run.alias_text, "SOME FOOD"));
        if (!ok || old_size < 0)
            fuzz::fault("an accepted alias could not be appended");
        size_t expected = static_cast<size_t>(old_size);
        // A last line without its line end gets one first.
        if (expected > 0 && before[expected - 1] != '\n')
            before[expected++] = '\n';
        expected += static_cast<size_t>(snprintf(before + expected, sizeof before - expected,
                                                 "%s, \"SOME FOOD\"\n", run.alias_text));
        long new_size = fuzz::read_file("ah8-abbr.dat", after, sizeof after);
        if (new_size != static_cast<long>(expected) || memcmp(before, after, expected) != 0)
            fuzz::fault("appending an alias did not add exactly its line");
    }
    fuzz::end_nutrscan(ok);
    return 0;
}
