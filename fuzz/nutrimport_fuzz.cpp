// libFuzzer target for the reader of the release's tables and the rules
// that turn its text into names and portion texts.  The first byte picks
// the table layout, the rest is the file.  With NUT_DATA's layout the file
// is also read the importer's way, each value line taken at once where it
// can be, and every line must come out as the general reading gives it.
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
static SrFile general_file;
static SrFile quick_file;

// One NUT_DATA line as the importer reads it.
struct ValueLine {
    int result;
    int failed_check;
    long line_number;
    long ndb;
    long number;
    char value[16];
    char error[SR_ERROR_SIZE];
};

static void read_general(SrFile *f, ValueLine *v)
{
    v->result = sr_next_fields(f, 3);
    if (v->result > 0) {
        if (!sr_key(f, NUT_DATA_NDB, 5, &v->ndb))
            v->failed_check = 1;
        else if (!sr_key(f, NUT_DATA_NUMBER, 3, &v->number))
            v->failed_check = 2;
        else if (!sr_decimal(f, NUT_DATA_VALUE, false, v->value, sizeof v->value))
            v->failed_check = 3;
    }
    snprintf(v->error, sizeof v->error, "%s", f->error);
    v->line_number = f->line_number;
}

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

static void compare_value_lines()
{
    if (!sr_open(&general_file, scratch_dir(), &NUT_DATA_TABLE) ||
        !sr_open(&quick_file, scratch_dir(), &NUT_DATA_TABLE))
        __builtin_trap();
    for (;;) {
        ValueLine want = {};
        ValueLine got = {};
        read_general(&general_file, &want);
        SrValueLine taken;
        if (sr_take_value_line(&quick_file, 5, 3, sizeof got.value, &taken)) {
            if (taken.value_length >= sizeof got.value)
                __builtin_trap();
            got.result = 1;
            got.line_number = quick_file.line_number;
            got.ndb = taken.key;
            got.number = taken.number;
            memcpy(got.value, taken.value, taken.value_length);
            snprintf(got.error, sizeof got.error, "%s", quick_file.error);
        } else {
            read_general(&quick_file, &got);
        }
        if (want.result != got.result || want.failed_check != got.failed_check ||
            want.line_number != got.line_number || want.ndb != got.ndb ||
            want.number != got.number || strcmp(want.value, got.value) != 0 ||
            strcmp(want.error, got.error) != 0)
            __builtin_trap();
        if (want.result == 0)
            break;
    }
    sr_close(&general_file);
    sr_close(&quick_file);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const SrTable *const tables[] = {&FD_GROUP_TABLE, &NUTR_DEF_TABLE, &FOOD_DES_TABLE,
                                            &WEIGHT_TABLE, &NUT_DATA_TABLE};
    if (size < 2)
        return 0;
    const SrTable *table = tables[data[0] % 5];
    write_table(table, data + 1, size - 1);
    if (table == &NUT_DATA_TABLE)
        compare_value_lines();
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
