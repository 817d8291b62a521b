// Amounts as a user types them, against a food with three portions.
#include <gtest/gtest.h>

#include <cstring>

#include "amount.h"

namespace {

const std::vector<Portion> egg = {
    {1, "large", 50},
    {1, "cup (4.86 large eggs)", 243},
    {0.5, "cup, chopped", 68},
};

std::vector<std::string> split(const std::string &s)
{
    std::vector<std::string> words;
    size_t i = 0;
    while (i < s.size()) {
        size_t j = s.find(' ', i);
        if (j == std::string::npos)
            j = s.size();
        if (j > i)
            words.push_back(s.substr(i, j - i));
        i = j + 1;
    }
    return words;
}

TEST(Amount, WhatIsAcceptedAndItsGrams)
{
    struct Case {
        const char *typed;
        double grams;
        const char *portion;
    } cases[] = {
        {"", 100, "100 g"},
        {"150", 150, "150 g"},
        {"150g", 150, "150 g"},
        {"150 G", 150, "150 g"},
        {"1oz", 28.349523125, "1 oz"},
        {"3.5 oz", 3.5 * 28.349523125, "3.5 oz"},
        {"lb", 453.59237, "1 lb"},
        {"0.25 kg", 250, "0.25 kg"},
        {"large", 50, "1 large"},
        {"2 large", 100, "2 large"},
        {"LARGE", 50, "1 large"},
        {"1 cup (4", 243, "1 cup (4.86 large eggs)"},
        {"0.5 cup, chopped", 68, "0.5 cup, chopped"},
        {"1 cup, chopped", 136, "1 cup, chopped"},
        {"-1", 50, "1 large"},
        {"#3", 68, "0.5 cup, chopped"},
        {"0", 0, "0 g"},
    };
    for (const Case &c : cases) {
        AmountChoice a = choose_amount(split(c.typed), egg);
        ASSERT_TRUE(a.ok) << c.typed << ": " << a.error;
        EXPECT_DOUBLE_EQ(a.grams, c.grams) << c.typed;
        EXPECT_EQ(a.portion, c.portion) << c.typed;
    }
}

TEST(Amount, WhatIsRefused)
{
    const char *refused[] = {
        "cup",          // begins two portions
        "medium",       // no such portion
        "1oz extra",    // nothing after a unit
        "-4", "#0", "-1.5", "#x",
        "1e3",          // no exponents
        "-5 g", "1/2 cup", "2 2", "..",
        "0 large",
    };
    for (const char *typed : refused) {
        AmountChoice a = choose_amount(split(typed), egg);
        EXPECT_FALSE(a.ok) << typed << " gave " << a.grams;
        EXPECT_FALSE(a.error.empty()) << typed;
    }
}

// Figures too large to weigh, and portions whose weight in the store is
// none, give no grams; a word with a control byte gives a message of one
// line all the same.
TEST(Amount, WhatCannotBeWeighedOrShown)
{
    const std::vector<Portion> odd = {{1, "slice", -20}, {0, "bowl", 1.0 / 0.0}};
    struct Case {
        std::vector<std::string> words;
        const std::vector<Portion> &portions;
        const char *error;
    } cases[] = {
        {{std::string(308, '9'), "kg"}, egg, "no weight in grams for 1e+308 kg"},
        {{std::string(308, '9'), "large"}, egg, "no weight in grams for 1e+308 large"},
        {{std::string(400, '9')}, egg, "not an amount: 999"},
        {{"slice"}, odd, "no weight in grams for 1 slice"},
        {{"-2"}, odd, "no weight in grams for 1 bowl"},
        {{"2", "large\n\x1b[2J"}, egg, "no portion \"large^J^[[2j\" for this food"},
        {{"-1\r"}, egg, "not an amount: -1^M"},
        {{"big\xc2\x9b"}, egg, "no portion \"big\xef\xbf\xbd\" for this food"},
    };
    for (const Case &c : cases) {
        AmountChoice a = choose_amount(c.words, c.portions);
        EXPECT_FALSE(a.ok) << c.error << " gave " << a.grams;
        EXPECT_EQ(a.error.compare(0, strlen(c.error), c.error), 0) << a.error;
    }
}

}  // namespace
