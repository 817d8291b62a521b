// The index line reader and the food search: search_foods over an index
// file made of the input, against a small fixed database, so that every
// index line that matches is loaded and reported.
//
// Input: one byte of run flags (see set_run_flags), the pattern up to the
// first newline, then the index file "ahindex.dat".
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "nutrscan_harness.h"
#include "search.h"

// Records of three data files: commas in names, CR LF line ends, a record
// without a refuse field, one of file 99, and amino acids for the score.
static const char FILE_01[] =
    "01001,\"BUTTER, SALTED\",5,\"1 pat\",5.0,\"1 cup\",227,0\n"
    "203,0.85\n"
    "204,81.11\n"
    "205,0.06\n"
    "208,717\n"
    "221,0\n"
    "01002,\"BUTTER, WHIPPED\",1,\"1 tbsp\",9.4,\"1 stick\",113.5,12.5\n"
    "208,0\n"
    "01003,\"CHEESE,, BLUE\",12,\"1 oz\",28.35,\"1 cup, crumbled\",135,0\n"
    "203,21.4\n"
    "208,353\n"
    "501,0.31\n"
    "502,0.79\n"
    "503,1.1\n"
    "504,1.9\n"
    "505,1.8\n"
    "506,0.6\n"
    "508,1.1\n"
    "509,1.2\n"
    "510,1.5\n"
    "512,0.8\n";
static const char FILE_11[] =
    "11001,\"BEANS, BUTTER\",1,\"1 cup\",170,\"1 oz\",28.4\r\n"
    "208,0\r\n";
static const char FILE_99[] =
    "99005,\"SNACK BAR\",2,\"1 bar\",40,\"1 oz\",28.35,0\n"
    "208,300\n"
    "205,60\n";

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    fuzz::begin_nutrscan();
    fuzz::set_run_flags(data[0]);
    const uint8_t *rest = data + 1;
    size_t rest_size = size - 1;
    const uint8_t *newline = static_cast<const uint8_t *>(memchr(rest, '\n', rest_size));
    size_t pattern_length = newline ? static_cast<size_t>(newline - rest) : rest_size;
    fuzz::set_pattern(reinterpret_cast<const char *>(rest), pattern_length);
    size_t index_start = newline ? pattern_length + 1 : rest_size;

    fuzz::write_text("ah8-01.dat", FILE_01);
    fuzz::write_text("ah8-11.dat", FILE_11);
    fuzz::write_text("ah8-99.dat", FILE_99);
    fuzz::write_file("ahindex.dat", rest + index_start, rest_size - index_start);

    bool ok;
    FUZZ_GUARDED(ok, search_foods());
    fuzz::end_nutrscan(ok);
    return 0;
}
