// The store's part of a USDA import: the release's tables read a second
// time, after the text database, for everything that database leaves
// out.  The first reading has checked every line, so this one meets no
// fault but a failed read.
#include <cstdlib>
#include <cstring>
#include <string>

#include "table_errors.h"
#include "fooddb/errors.h"
#include "release.h"
#include "sr.h"
#include "store.h"

// The release's Latin-1 text as UTF-8.
static std::string utf8(const char *latin1)
{
    std::string out;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(latin1); *p; p++) {
        if (*p < 0x80) {
            out += static_cast<char>(*p);
        } else {
            out += static_cast<char>(0xC0 | (*p >> 6));
            out += static_cast<char>(0x80 | (*p & 0x3F));
        }
    }
    return out;
}

static SrFile table;

// A decimal field as a double; -1 for an empty one.
static double number(SrFile *file, int field)
{
    char digits[NUMBER_TEXT_SIZE];
    table_decimal(file, field, true, digits, sizeof digits);
    return digits[0] ? strtod(digits, nullptr) : -1;
}

void write_usda_store(const char *sr_dir)
{
    store_begin("usda-sr", "USDA National Nutrient Database for Standard Reference");

    open_table(&table, sr_dir, &FD_GROUP_TABLE);
    while (next_table_record(&table)) {
        const char *code = table_text(&table, 0);
        store_group(code, utf8(table_text(&table, 1)).c_str(),
                    file_number_of_group(strtol(code, nullptr, 10)));
    }

    static long nutrient_ids[1000];
    open_table(&table, sr_dir, &NUTR_DEF_TABLE);
    while (next_table_record(&table)) {
        long n = table_key(&table, 0, 3);
        nutrient_ids[n] = store_nutrient(static_cast<int>(n), utf8(table_text(&table, 2)).c_str(),
                                         utf8(table_text(&table, 3)).c_str(),
                                         utf8(table_text(&table, 1)).c_str());
    }

    // Long_Desc is the name; the common names and the scientific name are
    // searched too.
    int at = 0;
    open_table(&table, sr_dir, &FOOD_DES_TABLE);
    while (next_table_record(&table)) {
        char ndb[8];
        snprintf(ndb, sizeof ndb, "%05ld", table_key(&table, 0, 5));
        const Food *food = food_of(&table, strtol(ndb, nullptr, 10), &at);
        int record = record_number(food);
        store_food(record, ndb, utf8(table_text(&table, 2)).c_str(), food->name, table_text(&table, 1));
        store_name(record, "common", utf8(table_text(&table, 4)).c_str());
        store_name(record, "scientific", utf8(table_text(&table, 9)).c_str());
    }

    at = 0;
    open_table(&table, sr_dir, &WEIGHT_TABLE);
    while (next_table_record(&table)) {
        const Food *food = food_of(&table, table_key(&table, 0, 5), &at);
        long seq;
        if (!sr_integer(&table, 1, &seq))
            fail_table(&table);
        store_portion(record_number(food), static_cast<int>(seq), number(&table, 2),
                      utf8(table_text(&table, 3)).c_str(), number(&table, 4));
    }

    at = 0;
    open_table(&table, sr_dir, &NUT_DATA_TABLE);
    while (true) {
        int r = sr_next_fields(&table, 3);
        if (r < 0)
            fail_table(&table);
        if (r == 0)
            break;
        const Food *food = food_of(&table, table_key(&table, 0, 5), &at);
        long n = table_key(&table, 1, 3);
        store_amount(record_number(food), nutrient_ids[n], number(&table, 2));
    }
    sr_close(&table);
    store_finish();
}
