// libFuzzer target for the reader of the release's tables and the rules
// that turn its text into names and portion texts.  The first byte picks
// the table layout, the rest is the file.
//
//   clang++ -std=c++17 -g -O1 -fsanitize=fuzzer,address,undefined -Inutrimport \
//       fuzz/nutrimport_fuzz.cpp nutrimport/sr.cpp nutrimport/names.cpp -o nutrimport_fuzz
//   ./nutrimport_fuzz -max_total_time=30
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "names.h"
#include "sr.h"

static SrFile file;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SrTable *const tables[] = {&FD_GROUP_TABLE, &NUTR_DEF_TABLE, &FOOD_DES_TABLE,
                                            &WEIGHT_TABLE, &NUT_DATA_TABLE};
    if (size < 2)
        return 0;
    const SrTable *table = tables[data[0] % 5];
    FILE *stream = fmemopen(const_cast<uint8_t *>(data + 1), size - 1, "rb");
    if (!stream)
        return 0;
    sr_attach(&file, stream, table);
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
    fclose(stream);
    return 0;
}
