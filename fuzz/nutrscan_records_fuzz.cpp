// The data-file record loader: load_food_record, reached through the food
// search over a small index that points into a data file made of the
// input.
//
// Input: one byte of run flags (see set_run_flags), then the data file
// "ah8-01.dat".  The index gets one line for each line of the data file
// that begins with a record number of file 1 (as tabulix would list its
// headers), at that line's position; when there is none, one line for
// record 1001 at position 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nutrscan_harness.h"
#include "search.h"

static char index_text[64 * 48];

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::begin_nutrscan();
    fuzz::set_run_flags(data[0]);
    fuzz::set_pattern(".", 1);
    const char *file = reinterpret_cast<const char *>(data + 1);
    size_t file_size = size - 1;
    fuzz::write_file("ah8-01.dat", data + 1, file_size);

    size_t used = 0;
    int lines = 0;
    for (size_t start = 0; start < file_size && lines < 64;) {
        char number[6] = {0};
        size_t n = 0;
        while (n < 5 && start + n < file_size && file[start + n] != '\n') {
            number[n] = file[start + n];
            n++;
        }
        long record = strtol(number, nullptr, 10);
        if (record >= 1000 && record <= 1999) {
            used += static_cast<size_t>(snprintf(index_text + used, sizeof index_text - used,
                                                 "\"F\", %zu, %ld\n", start, record));
            lines++;
        }
        const void *newline = memchr(file + start, '\n', file_size - start);
        if (!newline)
            break;
        start = static_cast<size_t>(static_cast<const char *>(newline) - file) + 1;
    }
    if (lines == 0)
        fuzz::write_text("ahindex.dat", "\"F\", 0, 1001\n");
    else
        fuzz::write_text("ahindex.dat", index_text);

    bool ok;
    FUZZ_GUARDED(ok, search_foods());
    fuzz::end_nutrscan(ok);
    return 0;
}
