// The words of a search and the order of the foods found.
#include <gtest/gtest.h>

#include <algorithm>

#include "rank.h"

namespace {

TEST(Rank, WordsOfANameFolded)
{
    struct Case {
        const char *text;
        std::vector<std::string> words;
    } cases[] = {
        {"Chicken, broilers or fryers, BREAST", {"chicken", "broilers", "or", "fryers", "breast"}},
        {"Crème fraîche", {"creme", "fraiche"}},
        {"CRÈME", {"creme"}},
        {"oven-roasted 2%", {"oven", "roasted", "2"}},
        {"  ", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_words(c.text), c.words) << c.text;
}

TEST(Rank, PluralsAndTheQuery)
{
    struct Case {
        const char *word;
        const char *singular;
    } cases[] = {
        {"apples", "apple"}, {"berries", "berry"}, {"tomatoes", "tomato"}, {"peaches", "peach"},
        {"eggs", "egg"},     {"glass", "glass"},   {"asparagus", "asparagus"}, {"egg", "egg"},
        {"gas", "gas"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(singular(c.word), c.singular) << c.word;
    EXPECT_EQ(search_query({"berries", "raw"}), "\"berr\"* AND \"raw\"*");
    EXPECT_EQ(search_query({}), "");
}

TEST(Rank, BrandNames)
{
    struct Case {
        const char *name;
        const char *group;
        bool brand;
    } cases[] = {
        {"KRAFT VELVEETA Pasteurized Process Cheese Spread", "0100", true},
        {"Yogurt, Greek, CHOBANI CHAMPIONS, VERY BERRY", "0100", true},
        {"Egg Mix, USDA Commodity", "0100", false},
        {"Butter, salted", "0100", false},
        {"Chicken, fried, breast", "2100", true},
        {"Soup, chicken, NFS", "0600", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(is_brand_name(c.name, c.group), c.brand) << c.name;
}

// Each row: the foods found for the words, in the order expected.
TEST(Rank, OrderOfTheFoodsFound)
{
    struct Case {
        std::vector<std::string> words;
        std::vector<Candidate> expected;
    } cases[] = {
        // A whole word before a beginning, though longer.
        {{"butter"},
         {{1, "Butter, whipped, with salt", {}, "0100", 1}, {2, "Butterbur, raw", {}, "1100", 9}}},
        // The name that begins with the first word first.
        {{"chicken", "breast"},
         {{1, "Chicken, broilers or fryers, breast, meat only, raw", {}, "0500", 2},
          {2, "Oven-roasted chicken breast roll", {}, "0700", 2}}},
        // Generic before brand-name.
        {{"cheese"},
         {{2, "Cheese, cheddar, sharp, sliced", {}, "0100", 1},
          {1, "Cheese, KRAFT, singles", {}, "0100", 1}}},
        // More household portions, then shorter, then the record number.
        {{"egg"},
         {{5, "Egg, whole, raw, fresh", {}, "0100", 6},
          {4, "Egg, yolk, dried", {}, "0100", 2},
          {3, "Egg, white, dried", {}, "0100", 2},
          {6, "Egg, whole, dried", {}, "0100", 2}}},
        // A local name that begins with the word counts as the name.
        {{"ramdana"},
         {{7, "Amaranth seed, black", {"Ramdana; Cheera vithu"}, "A", 0},
          {6, "Cookies, ramdana", {}, "A", 0}}},
        // Plurals are whole words.
        {{"apple", "raw"},
         {{9, "Apples, raw, with skin", {}, "0900", 1},
          {8, "Applesauce, raw", {}, "0900", 1}}},
    };
    for (const Case &c : cases) {
        std::vector<Candidate> shuffled(c.expected.rbegin(), c.expected.rend());
        std::sort(shuffled.begin(), shuffled.end(), [&](const Candidate &a, const Candidate &b) {
            return rank_before(rank_candidate(a, c.words), rank_candidate(b, c.words));
        });
        for (size_t i = 0; i < shuffled.size(); i++)
            EXPECT_EQ(shuffled[i].name, c.expected[i].name) << c.words[0] << " #" << i;
    }
}

}  // namespace
