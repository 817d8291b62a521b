// What the nutrscan unit tests share: the nutrient table as the program
// starts with it, a row by its number, and a death-test expression that
// takes a message exactly.
#ifndef NUTR_TESTS_NUTRSCAN_TABLE_H
#define NUTR_TESTS_NUTRSCAN_TABLE_H

#include <string>
#include <vector>

#include "nutrients.h"

namespace {

// Taken before any test changes the table.
const std::vector<NutrientEntry> built_in_table(nutrient_table, nutrient_table + NUTRIENT_COUNT);

NutrientEntry &row(int number)
{
    return nutrient_table[find_nutrient(number)];
}

// The whole of a message, for a death test: every character that a
// regular expression would read specially is escaped.
inline std::string exactly(const std::string &text)
{
    std::string re = "^";
    for (char c : text) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos)
            re += '\\';
        re += c;
    }
    return re + "$";
}

}  // namespace

#endif
