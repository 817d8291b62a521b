// The store's part of a USDA import: every food group, nutrient, food,
// weight and value of the release as read (release.h), with the texts
// that the text database leaves out.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "release.h"
#include "reference_write.h"
#include "store.h"

// The release's Latin-1 text as UTF-8.
static std::string utf8(const std::string &latin1)
{
    std::string out;
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// A value's decimal text, which the reading checked, as the nearest
// double (as strtod gives it, without the locale).
static double decimal_value(const char *text, size_t length)
{
    double value = 0;
    std::from_chars(text, text + length, value);
    return value;
}

void write_usda_store()
{
    store_begin(foodstore::USDA_SR_SOURCE, "USDA National Nutrient Database for Standard Reference");

    for (const Group &g : groups) {
        char code[8];
        snprintf(code, sizeof code, "%04ld", g.code);
        foodstore::add_group(code, utf8(g.description).c_str(), file_number_of_group(g.code));
    }

    static long nutrient_ids[1000];
    for (const Nutrient &n : nutrients)
        nutrient_ids[n.number] =
            foodstore::add_nutrient(static_cast<int>(n.number), utf8(n.tagname).c_str(),
                           utf8(n.description).c_str(), utf8(n.units).c_str());

    // Long_Desc is the name; the common names and the scientific name are
    // searched too.  Each table's rows come together, which lets them go
    // in many to a statement.
    for (int f = 0; f < food_count; f++) {
        const Food &food = foods[f];
        char ndb[8];
        char group[8];
        snprintf(ndb, sizeof ndb, "%05ld", food.ndb);
        snprintf(group, sizeof group, "%04ld", food.group);
        foodstore::add_food(record_number(&food), ndb, utf8(food.description).c_str(), food.name,
                            group);
    }
    for (int f = 0; f < food_count; f++) {
        const Food &food = foods[f];
        int record = record_number(&food);
        foodstore::add_name(record, "name", utf8(food.description).c_str());
        foodstore::add_name(record, "common", utf8(food.common_name).c_str());
        foodstore::add_name(record, "scientific", utf8(food.scientific_name).c_str());
    }

    for (int f = 0; f < food_count; f++) {
        const Food &food = foods[f];
        for (size_t i = food.first_weight; i < food.weight_end; i++) {
            const Weight &w = weights[i];
            foodstore::add_portion(record_number(&food), static_cast<int>(w.seq), w.amount,
                          utf8(w.description).c_str(), w.grams);
        }
    }

    for (int f = 0; f < food_count; f++) {
        const Food &food = foods[f];
        for (size_t i = food.first_value; i < food.value_end; i++) {
            const Value &v = values[i];
            foodstore::add_amount(record_number(&food), nutrient_ids[v.number],
                         decimal_value(&value_text[v.text], v.length));
        }
    }
    store_finish();
}
