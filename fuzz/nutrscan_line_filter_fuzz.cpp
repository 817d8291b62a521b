// The index lines the food search passes over unread: reading an index
// as the search does (read_index_line) with the lines it passes over and
// without them must give the same matching names at the same places.
// Aborts on the first difference.
//
// Input: one byte for the block size, the pattern up to the first
// newline, then the index file "ahindex.dat".
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "nutrscan_harness.h"
#include "regex.h"
#include "search.h"
#include "text.h"

namespace {

constexpr int MOST_MATCHES = 4096;

struct Matches {
    int count;
    long long after[MOST_MATCHES];  // where each matching line ends
    char name[MOST_MATCHES][FOOD_NAME_SIZE];
};

unsigned char program[RE_PROGRAM_SIZE];
RePlan plan;
char block[1 << 12];
char line[LINE_BUFFER_SIZE];
Matches all_lines;
Matches some_lines;

// The index read as the search reads it, passing lines over or not.
void read_index(int block_size, bool pass_over, Matches *found)
{
    TextReader text;
    found->count = 0;
    if (!open_text(text, "ahindex.dat", block, block_size))
        abort();
    while (read_index_line(text, line, pass_over)) {
        char name[FOOD_NAME_SIZE];
        FieldReader fields;
        if (!read_quoted_name(line, fields, name) || !re_matches(name, &plan) ||
            found->count == MOST_MATCHES)
            continue;
        found->after[found->count] = text_position(text);
        memcpy(found->name[found->count], name, sizeof name);
        found->count++;
    }
    close_text(text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // Blocks of the smallest size that holds a whole line and up.
    int block_size = LINE_BUFFER_SIZE + data[0] * 14;
    const uint8_t *rest = data + 1;
    size_t rest_size = size - 1;
    const uint8_t *newline = static_cast<const uint8_t *>(memchr(rest, '\n', rest_size));
    if (newline == nullptr)
        return 0;
    char pattern[256];
    size_t pattern_length = static_cast<size_t>(newline - rest);
    if (pattern_length >= sizeof pattern)
        return 0;
    memcpy(pattern, rest, pattern_length);
    pattern[pattern_length] = 0;
    if (re_compile(pattern, program, program + RE_PROGRAM_SIZE, 0) != 0)
        return 0;
    re_plan(program, &plan);
    plan_index_passes(&plan);

    fuzz::begin_nutrscan();
    size_t index_start = pattern_length + 1;
    fuzz::write_file("ahindex.dat", rest + index_start, rest_size - index_start);
    read_index(block_size, false, &all_lines);
    read_index(block_size, true, &some_lines);
    if (some_lines.count != all_lines.count)
        abort();
    for (int i = 0; i < all_lines.count; i++) {
        if (some_lines.after[i] != all_lines.after[i] ||
            strcmp(some_lines.name[i], all_lines.name[i]) != 0)
            abort();
    }
    fuzz::end_nutrscan(true);
    return 0;
}
