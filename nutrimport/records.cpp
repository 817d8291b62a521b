#include "records.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dbdir.h"
#include "release.h"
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


// A food with fewer household weights lists 100 grams in their place.
static const Portion hundred_grams = {"100 g", "100"};

// The nutrient numbers of the text database, by number.
static bool text_nutrient[1000];

// The value lines of one record: the nutrient number, a comma, the value
// as the release writes it and the line end, for each value of a nutrient
// of the text database.
static std::string value_lines;

// Hands the record of the food to the text database: its header, then
// its values.
static void write_record(const Food *food)
{
    value_lines.clear();
    int count = 0;
    for (size_t i = food->first_value; i < food->value_end; i++) {
        const Value &v = values[i];
        if (!text_nutrient[v.number])
            continue;
        value_lines += std::to_string(v.number) + ",";
        value_lines.append(&value_text[v.text], v.length);
        value_lines += '\n';
        count++;
    }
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
    r.value_lines = value_lines.data();
    r.value_lines_length = value_lines.size();
    r.value_count = count;
    r.portion_count = food->portion_count;
    add_text_record(r);
}

void write_data_files()
{
    begin_text_database();
    for (short n : data_nutrient_numbers)
        text_nutrient[n] = true;
    for (int f = 0; f < food_count; f++)
        write_record(&foods[f]);
}
