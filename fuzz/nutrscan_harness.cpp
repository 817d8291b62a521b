#include "nutrscan_harness.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The run state and extra_line_due live with the run flow; the program's
// main() is renamed so that the fuzzer's own can start.
#define main nutrscan_main
#include "../nutrscan/main.cpp"
#undef main

#include "errors.h"
#include "regex.h"
#include "search.h"

// The error helpers of errors.cpp, which the fuzz build leaves out: the
// same messages and codes, but the run jumps back to the target instead
// of ending the process.

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fuzz::record_message(format, args);
    va_end(args);
    fuzz::end_of_run(code, true);
}

void end_run(int code)
{
    fuzz::end_of_run(code, false);
}

void check_output()
{
}

void guard_standard_streams()
{
}

namespace fuzz {

static RunState pristine_run;
static NutrientEntry pristine_nutrients[NUTRIENT_COUNT];
static AminoReferenceRow pristine_amino[AMINO_REFERENCE_COUNT];
static bool saved;

// The pattern buffer: the search upper-cases it in place.
static char pattern[2 * LINE_BUFFER_SIZE];

void begin_nutrscan()
{
    if (!saved) {
        pristine_run = run;
        memcpy(pristine_nutrients, nutrient_table, sizeof pristine_nutrients);
        memcpy(pristine_amino, amino_reference, sizeof pristine_amino);
        saved = true;
    }
    run = pristine_run;
    memcpy(nutrient_table, pristine_nutrients, sizeof pristine_nutrients);
    memcpy(amino_reference, pristine_amino, sizeof pristine_amino);
    enter();
}

void end_nutrscan(bool ok)
{
    close_data_file();
    if (index_file)
        fclose(index_file);
    index_file = nullptr;
    if (ok && open_files() != 0)
        fault("a call that returned left a file open");
    close_open_files();
    leave();
}

void set_pattern(const char *text, size_t length)
{
    if (length > sizeof pattern - 1)
        length = sizeof pattern - 1;
    memcpy(pattern, text, length);
    pattern[length] = '\0';
    static char upper[sizeof pattern];
    memcpy(upper, pattern, sizeof upper);
    for (char *p = upper; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    static unsigned char program[RE_PROGRAM_SIZE];
    memset(program, 0, sizeof program);
    if (re_try_compile(upper, program, program + RE_PROGRAM_SIZE, 0) != 0)
        strcpy(pattern, ".");
    run.food_pattern = pattern;
}

void set_run_flags(uint8_t flags)
{
    run.full_report = flags & 1;
    run.wide_layout = (flags >> 1) & 1;
    static const double portions[] = {100.0, 50.0, -1.0, -2.0};
    run.portion_grams = portions[(flags >> 2) & 3];
    run.portion_choice = to_int16(run.portion_grams);
}

}  // namespace fuzz
