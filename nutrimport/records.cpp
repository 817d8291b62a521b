#include "records.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "dbdir.h"
#include "table_errors.h"
#include "release.h"
#include "store.h"
#include "textdb.h"

const char OVERRIDE_FILE_TEXT[] =
    "# Name overrides for the food index (tabulix reads them).\n"
    "# One line per food: its record number in columns 1 to 6, a blank,\n"
    "# and from column 8 on the name it is listed under (at most 76 characters).\n";

int file_number_of_group(long group_code)
{
    long first_two = group_code / 100;
    // The food groups of a data file of their own, the others in the last.
    if (first_two >= 1 && first_two < LAST_FILE_NUMBER &&
        data_file_slot(static_cast<int>(first_two)) >= 0)
        return static_cast<int>(first_two);
    return LAST_FILE_NUMBER;
}

// What each three-digit nutrient number is, set before NUT_DATA.txt is
// read: one that NUTR_DEF.txt does not define, one it defines, or one of
// data_nutrient_numbers (which it defines too).
enum NutrientKind : unsigned char { UNDEFINED_NUTRIENT, OTHER_NUTRIENT, DATA_NUTRIENT };
static NutrientKind nutrient_kinds[1000];

// The values of the food being read from NUT_DATA.txt, as the lines of
// its record: the nutrient number, a comma, the value as the release
// writes it and the line end.
constexpr size_t VALUE_LINE_SIZE = 4 + NUMBER_TEXT_SIZE + 1;
static char value_lines[DATA_NUTRIENT_COUNT * VALUE_LINE_SIZE];
static size_t value_lines_length;
static int value_count;

// The records each data file has still to take; when a file has all of
// them, its writing out to the disk starts.
static int records_to_write[DATA_FILE_COUNT];

// A food with fewer household weights lists 100 grams in their place.
static const Portion hundred_grams = {"100 g", "100"};

// Hands the record of the food to the text database: its header, then
// the values read for it.
static void write_record(Food *food)
{
    int slot = data_file_slot(food->file_number);
    const Portion *p1 = food->portion_count > 0 ? &food->portions[0] : &hundred_grams;
    const Portion *p2 = food->portion_count > 1 ? &food->portions[1] : &hundred_grams;
    TextRecord r = {};
    r.record_number = record_number(food);
    r.name = food->name;
    r.portion_text[0] = p1->text;
    r.portion_grams[0] = p1->grams;
    r.portion_text[1] = p2->text;
    r.portion_grams[1] = p2->grams;
    r.refuse = food->refuse;
    r.value_lines = value_lines;
    r.value_lines_length = value_lines_length;
    r.value_count = value_count;
    r.portion_count = food->portion_count;
    r.completes_file = --records_to_write[slot] == 0;
    add_text_record(r);
    value_count = 0;
    value_lines_length = 0;
}

void write_data_files(const char *sr_dir)
{
    begin_text_database();
    for (int f = 0; f < food_count; f++)
        records_to_write[data_file_slot(foods[f].file_number)]++;

    // NUT_DATA.txt is in NDB_No order like FOOD_DES.txt: each food's record
    // is written when the lines of the next food begin, and a food without
    // lines gets a record without values.
    for (int n = 0; n < 1000; n++)
        nutrient_kinds[n] = nutrient_defined(n) ? OTHER_NUTRIENT : UNDEFINED_NUTRIENT;
    for (int i = 0; i < DATA_NUTRIENT_COUNT; i++) {
        if (nutrient_kinds[data_nutrient_numbers[i]] == OTHER_NUTRIENT)
            nutrient_kinds[data_nutrient_numbers[i]] = DATA_NUTRIENT;
    }

    static SrFile table;
    open_table(&table, sr_dir, &NUT_DATA_TABLE);
    int next_food = 0;
    Food *current = nullptr;
    long last_ndb = -1;
    long last_number = -1;
    int r = 0;
    for (;;) {
        // Nearly every line has the usual shape and is taken at once; any
        // other goes through the general reading, whose checks give the
        // messages.  Of a line's 18 fields only the first three are read.
        SrValueLine taken;
        bool took_line = sr_take_value_line(&table, 5, 3, NUMBER_TEXT_SIZE, &taken);
        long ndb, number;
        if (took_line) {
            ndb = taken.key;
            number = taken.number;
        } else {
            r = sr_next_fields(&table, NUT_DATA_VALUE + 1);
            if (r <= 0)
                break;
            if (!sr_key(&table, NUT_DATA_NDB, 5, &ndb) ||
                !sr_key(&table, NUT_DATA_NUMBER, 3, &number))
                fail_table(&table);
        }
        if (ndb < last_ndb)
            fail_line(&table, "NDB_No %05ld after %05ld: the values are not in NDB_No order",
                      ndb, last_ndb);
        if (ndb == last_ndb && number <= last_number)
            fail_line(&table,
                      "Nutr_No %03ld after %03ld of NDB_No %05ld: the values are not in "
                      "Nutr_No order",
                      number, last_number, ndb);
        if (ndb != last_ndb) {
            if (current)
                write_record(current);
            while (next_food < food_count && foods[next_food].ndb < ndb)
                write_record(&foods[next_food++]);
            if (next_food == food_count || foods[next_food].ndb != ndb)
                fail_line(&table, "NDB_No %05ld is not in FOOD_DES.txt", ndb);
            current = &foods[next_food++];
        }
        last_ndb = ndb;
        last_number = number;
        NutrientKind kind = number >= 0 && number < 1000 ? nutrient_kinds[number]
                                                         : UNDEFINED_NUTRIENT;
        if (kind == UNDEFINED_NUTRIENT)
            fail_line(&table, "Nutr_No %03ld is not in NUTR_DEF.txt", number);
        char text[NUMBER_TEXT_SIZE];
        const char *value;
        size_t n;
        if (took_line) {
            value = taken.value;
            n = taken.value_length;
        } else {
            if (!sr_decimal(&table, NUT_DATA_VALUE, false, text, sizeof text))
                fail_table(&table);
            value = text;
            n = strlen(text);
        }
        if (kind != DATA_NUTRIENT)
            continue;
        // The order check lets each nutrient come once, so the values of
        // one food fit value_lines.
        if (value_count == DATA_NUTRIENT_COUNT)
            fail_line(&table, "too many values for NDB_No %05ld", ndb);
        // A data nutrient's number has three digits, and the value fits
        // its text: the line fits its room.
        char *line = value_lines + value_lines_length;
        line[0] = static_cast<char>('0' + number / 100);
        line[1] = static_cast<char>('0' + number / 10 % 10);
        line[2] = static_cast<char>('0' + number % 10);
        line[3] = ',';
        memcpy(line + 4, value, n);
        line[4 + n] = '\n';
        value_lines_length += 4 + n + 1;
        value_count++;
    }
    if (r < 0)
        fail_table(&table);
    sr_close(&table);
    if (current)
        write_record(current);
    while (next_food < food_count)
        write_record(&foods[next_food++]);
}
