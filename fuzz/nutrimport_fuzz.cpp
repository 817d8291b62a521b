// libFuzzer target for the reader of the release's tables and the rules
// that turn its text into names and portion texts.  The first byte picks
// the table layout, the rest is the file.
//
// The file is read as the importer reads a table: written to a scratch
// directory under the table's name and opened there.
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Inutrimport -Ifooddb \
//       fuzz/nutrimport_fuzz.cpp nutrimport/sr.cpp nutrimport/names.cpp fooddb/*.cpp \
//       -o nutrimport_fuzz
//   ./nutrimport_fuzz -max_total_time=30
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "names.h"
#include "sr.h"

static SrFile file;

// The scratch directory, made on the first call.
static const char *scratch_dir()
{
    static char dir[] = "/tmp/nutrimport_fuzz_XXXXXX";
    static bool made = false;
    if (!made) {
        if (!mkdtemp(dir))
            __builtin_trap();
        made = true;
    }
    return dir;
}

// Writes the input as the table's file.
static void write_table(const SrTable *table, const uint8_t *data, size_t size)
{
    char path[4096];
    snprintf(path, sizeof path, "%s/%s", scratch_dir(), table->file_name);
    FILE *out = fopen(path, "wb");
    if (!out || fwrite(data, 1, size, out) != size || fclose(out) != 0)
        __builtin_trap();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SrTable *const tables[] = {&FD_GROUP_TABLE, &NUTR_DEF_TABLE, &FOOD_DES_TABLE,
                                            &WEIGHT_TABLE, &NUT_DATA_TABLE};
    if (size < 2)
        return 0;
    const SrTable *table = tables[data[0] % 5];
    write_table(table, data + 1, size - 1);
    if (!sr_open(&file, scratch_dir(), table))
        __builtin_trap();
    int r;
    while ((r = sr_next_record(&file)) > 0) {
        if (strlen(file.error) >= sizeof file.error)
            __builtin_trap();
        for (int i = 0; i < file.field_count; i++) {
            const char *text;
            long value;
            char number[16];
            char name[FOOD_NAME_SIZE];
            char portion[PORTION_TEXT_SIZE];
            if (sr_text(&file, i, &text)) {
                make_food_name(text, name);
                make_portion_text("", text, "1", portion);
                if (strlen(name) >= sizeof name || strlen(portion) >= sizeof portion ||
                    strchr(name, '"') || strstr(name, ",,"))
                    __builtin_trap();
            }
            for (int digits = 3; digits <= 5; digits++)
                sr_key(&file, i, digits, &value);
            if (sr_decimal(&file, i, true, number, sizeof number) && number[0]) {
                make_portion_text(number, "cup", number, portion);
                if (strlen(portion) >= sizeof portion)
                    __builtin_trap();
            }
            sr_integer(&file, i, &value);
        }
    }
    sr_close(&file);
    return 0;
}
