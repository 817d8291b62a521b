// A profile's figure turned into the unit of the store's nutrient, and the
// nutrient a figure is matched to.
#include <gtest/gtest.h>

#include <vector>

#include "profiles.h"

namespace
{

const char *const UG = "\xc2\xb5g";

TEST(ProfileAmountTest, Converts)
{
    struct Case {
        const char *amount, *from, *to;
        double want;
    } cases[] = {
        {"0.9", "mg", UG, 900},  // copper: 900 µg, not 0.9
        {"900", UG, "mg", 0.9},  // the same figure written the other way
        {"4", "mg", UG, 4000},      {"2.3", "g", "mg", 2300}, {"2300", "mg", "g", 2.3},
        {"0.065", "mg", UG, 65},    {"55", UG, UG, 55},       {"2000", "kcal", "kcal", 2000},
        {"16.3", "mg", "mg", 16.3},
    };
    for (const Case &c : cases) {
        double out = -1;
        EXPECT_TRUE(convert_profile_amount(c.amount, c.from, c.to, &out)) << c.amount << c.from;
        EXPECT_EQ(out, c.want) << c.amount << " " << c.from << " to " << c.to;
    }
}

TEST(ProfileAmountTest, RefusesUnitsOfAnotherKind)
{
    struct Case {
        const char *from, *to;
    } cases[] = {
        {UG, "IU"},                     // vitamin A and D as IU
        {"IU", UG},    {"kcal", "kJ"},  // energy is matched by its own number
        {"mg", "mcg"}, {"g", ""},
    };
    for (const Case &c : cases) {
        double out = -1;
        EXPECT_FALSE(convert_profile_amount("20", c.from, c.to, &out)) << c.from << " to " << c.to;
    }
}

TEST(ProfileAmountTest, MatchesByNumberElseByCode)
{
    // USDA gives the tagname VITD to both vitamin D rows; IFCT's
    // chromium has no number and a code in lower case.
    const std::vector<StoreNutrient> store = {
        {1, 324, "VITD", "IU", "Vitamin D"}, {2, 328, "VITD", UG, "Vitamin D (D2 + D3)"},
        {3, 0, "cr", UG, "Chromium"},        {4, 317, "SE", UG, "Selenium"},
        {5, 0, "", "mg", "Other"},
    };
    struct Case {
        int number;
        const char *code;
        int want;
    } cases[] = {
        {328, "VITD", 1},  {317, "SE", 3}, {0, "CR", 2},
        {416, "BIOT", -1},                // a number the store lacks
        {0, "ID", -1},     {0, "SE", 3},  // a figure without a number finds a numbered nutrient by
                                          // its code
        {320, "", -1},
    };
    for (const Case &c : cases) {
        ProfileAmount row = {c.number, c.code, "x", "1", "mg", "DV", "x", 2};
        EXPECT_EQ(match_profile_nutrient(row, store), c.want) << c.number << " " << c.code;
    }
}

}  // namespace
