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
        "-5 g", "2 2", "..",
        "1/2 cup",      // half of which cup

        "0 large",
    };
    for (const char *typed : refused) {
        AmountChoice a = choose_amount(split(typed), egg);
        EXPECT_FALSE(a.ok) << typed << " gave " << a.grams;
        EXPECT_FALSE(a.error.empty()) << typed;
    }
}

// A cup of 240 g, and a portion listed as two tablespoons, so that a
// count is of the portion's own unit: one tablespoon is 15 g.
const std::vector<Portion> flour = {
    {1, "cup", 240},
    {2, "tbsp", 30},
};

// The heading gives a fraction in ASCII with the digits as typed, leading
// zeros aside, a vulgar fraction as its digits and a mixed number with a
// blank between its parts.
TEST(Amount, FractionsAndMixedNumbers)
{
    const double oz = 28.349523125, lb = 453.59237;
    struct Case {
        const char *typed;
        double grams;
        const char *portion;
    } cases[] = {
        {"1/2 cup", 120, "1/2 cup"},
        {"1 1/2 cup", 360, "1 1/2 cup"},
        {"1 1/2 CUP", 360, "1 1/2 cup"},
        {"1\xc2\xbd cup", 360, "1 1/2 cup"},          // 1½
        {"1 \xc2\xbd cup", 360, "1 1/2 cup"},
        {"\xc2\xbd cup", 120, "1/2 cup"},
        {"\xc2\xbd" "cup", 120, "1/2 cup"},
        {"\xc2\xbc cup", 60, "1/4 cup"},               // ¼
        {"\xc2\xbe cup", 180, "3/4 cup"},              // ¾
        {"\xe2\x85\x93 cup", 80, "1/3 cup"},           // ⅓
        {"\xe2\x85\x94 cup", 160, "2/3 cup"},          // ⅔
        {"\xe2\x85\x9b cup", 30, "1/8 cup"},           // ⅛
        {"\xe2\x85\x90 cup", 240.0 / 7, "1/7 cup"},    // ⅐
        {"\xe2\x85\x9e kg", 875, "7/8 kg"},            // ⅞
        {"2\xe2\x85\x9c cup", 570, "2 3/8 cup"},       // 2⅜: 2.375 x 240
        {"2/4 cup", 120, "2/4 cup"},
        {"01/02 cup", 120, "1/2 cup"},
        {"11/2 cup", 1320, "11/2 cup"},
        {"1/2 tbsp", 7.5, "1/2 tbsp"},
        {"3/2 tbsp", 22.5, "3/2 tbsp"},
        {"1 1/3 tbsp", 20, "1 1/3 tbsp"},
        {"1/2", 0.5, "1/2 g"},
        {"1/2g", 0.5, "1/2 g"},
        {"1 1/2", 1.5, "1 1/2 g"},
        {"0/2", 0, "0/2 g"},
        {"1234567/1000000 g", 1.234567, "1234567/1000000 g"},
        {"3/4 oz", 0.75 * oz, "3/4 oz"},               // 21.26214234375 g
        {"\xc2\xbe oz", 21.26214234375, "3/4 oz"},
        {"1/4 lb", 113.3980925, "1/4 lb"},
        {"1 1/4 lb", 1.25 * lb, "1 1/4 lb"},           // 566.9904625 g
        {"1/2 kg", 500, "1/2 kg"},
    };
    for (const Case &c : cases) {
        AmountChoice a = choose_amount(split(c.typed), flour);
        ASSERT_TRUE(a.ok) << c.typed << ": " << a.error;
        EXPECT_DOUBLE_EQ(a.grams, c.grams) << c.typed;
        EXPECT_EQ(a.portion, c.portion) << c.typed;
    }
    // A fraction counts a portion of the egg's as it does a cup.
    AmountChoice half = choose_amount(split("1 1/2 cup, chopped"), egg);
    ASSERT_TRUE(half.ok) << half.error;
    EXPECT_DOUBLE_EQ(half.grams, 204);   // 1.5 x 68 g for half a cup
}

TEST(Amount, FractionsRefused)
{
    const std::string many(400, '9');
    struct Case {
        std::string typed;
        const char *error;
    } cases[] = {
        {"1/0 cup", "not an amount: 1/0 cup"},
        {"0/0", "not an amount: 0/0"},
        {"3/000 oz", "not an amount: 3/000 oz"},
        {"-1/2 cup", "not an amount: -1/2 cup"},
        {"#1/2", "not an amount: #1/2"},
        {"-\xc2\xbd", "not an amount: -\xc2\xbd"},
        {"1/-2 cup", "not an amount: 1/-2 cup"},
        {"1/+2", "not an amount: 1/+2"},
        {"+1/2 cup", "no portion \"+1/2 cup\""},   // as "+1 cup" is
        {"1/2/3", "not an amount: 1/2/3"},
        {"\xc2\xbd/2", "not an amount: "},
        {"/", "not an amount: /"},
        {"/2 cup", "not an amount: /2 cup"},
        {"1/", "not an amount: 1/"},
        {"1/ cup", "not an amount: 1/ cup"},
        {"1 /2 cup", "not an amount: 1 /2 cup"},
        {"1.5/2 cup", "not an amount: 1.5/2 cup"},
        {"1./2", "not an amount: 1./2"},
        {"1/2.5 cup", "not an amount: 1/2.5 cup"},
        {"\xc2\xbd" "3 cup", "not an amount: "},
        {"1.5 1/2 cup", "not an amount: 1.5 1/2 cup"},
        {"1 3/2 cup", "not an amount: 1 3/2 cup"},      // a mixed number's fraction is less than one
        {"1 2/2 cup", "not an amount: 1 2/2 cup"},
        {"1/2 1/2 cup", "not an amount: 1/2 1/2 cup"},
        {"1 1/2 1/2 cup", "not an amount: 1 1/2 1/2 cup"},
        {"\xc2\xbd\xc2\xbd cup", "not an amount: "},
        {"1\xc2\xbd \xc2\xbc cup", "not an amount: "},
        {"0/2 cup", "not an amount: 0/2 cup"},
        {"1/2 cup extra", "no portion \"cup extra\""},
        {many + "/2", "not an amount: 999"},
        {"1/" + many, "not an amount: 1/999"},
        {"0/" + many + " g", "not an amount: 0/999"},
        {many + " 1/2 cup", "not an amount: 999"},
        {std::string(308, '9') + "/1 kg", "no weight in grams for 1e+308/1 kg"},
    };
    for (const Case &c : cases) {
        AmountChoice a = choose_amount(split(c.typed), flour);
        EXPECT_FALSE(a.ok) << c.typed << " gave " << a.grams;
        EXPECT_EQ(a.error.compare(0, strlen(c.error), c.error), 0) << c.typed << ": " << a.error;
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
