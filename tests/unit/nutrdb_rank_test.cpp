// The words of a search and the order of the foods found.
#include <gtest/gtest.h>

#include <algorithm>

#include "everyday_words.h"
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
    struct Stem {
        const char *word, *stem;
    } stems[] = {
        {"apples", "apple"}, {"apple", "apple"}, {"berries", "berr"}, {"strawberry", "strawberr"},
        {"turkey", "turkey"}, {"soy", "soy"}, {"tomatoes", "tomato"},
    };
    for (const Stem &s : stems)
        EXPECT_EQ(word_stem(s.word), s.stem) << s.word;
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

TEST(Rank, EverydayWordsAndSpellings)
{
    struct Case {
        const char *word;
        std::vector<std::string> search;
        std::vector<std::string> spellings;
        std::vector<std::vector<std::string>> names;
    } cases[] = {
        {"toor", {"toor", "dal"}, {"tuvar", "tur", "arhar", "tuver"}, {}},
        {"tuvar", {"tuvar"}, {"toor", "tur", "arhar", "tuver"}, {}},
        {"catsup", {"catsup"}, {"ketchup"}, {}},
        {"pasta", {"pasta"}, {},
         {{"spaghetti", "cooked", "enriched", "without", "added", "salt"}, {"macaroni", "cooked", "enriched"},
          {"spaghetti", "cooked"}, {"macaroni", "cooked"}, {"spaghetti"}}},
        {"noodles", {"noodles"}, {}, {{"noodles", "egg", "cooked"}}},
        // A phrase of two words needs both in the search.
        {"ground", {"ground", "beef"}, {}, {{"beef", "ground", "80", "lean", "meat", "20", "fat", "raw"}}},
        {"ground", {"ground", "pork"}, {}, {}},
        {"butter", {"butter"}, {}, {}},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(other_spellings(c.word), c.spellings) << c.word;
        EXPECT_EQ(everyday_names(c.word, c.search), c.names) << c.word;
    }
    EXPECT_EQ(search_query({"catsup", "low"}), "(\"catsup\"* OR \"ketchup\"*) AND \"low\"*");
    EXPECT_EQ(search_query({"bacon"}), "(\"bacon\"* OR (\"pork\"* AND \"cured\"* AND \"bacon\"*))");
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
        // A head that holds more than the words is another food, though
        // it begins with the first word and has more portions.
        {{"rice", "cooked"},
         {{9, "Rice, white, glutinous, cooked", {}, "2000", 1},
          {8, "Rice noodles, cooked", {}, "2000", 4}}},
        // A class first: "Fish, salmon" is salmon, and the plain raw form
        // comes before the canned product, though that is shorter.
        {{"salmon"},
         {{9, "Fish, salmon, sockeye, raw", {}, "1500", 1},
          {8, "Salmon, canned, sockeye", {}, "1500", 1},
          {7, "Fish oil, salmon", {}, "0400", 1}}},
        // Root beer and Beerwurst hold the word but are other foods,
        // whatever their portions: root beer's head holds the word and
        // more, Beerwurst's head does not hold it.
        {{"beer"},
         {{9, "Alcoholic beverage, beer, light", {}, "1400", 1},
          {8, "Carbonated beverage, root beer", {}, "1400", 2},
          {7, "Beerwurst, beer salami, pork", {}, "0700", 3}}},
        // Of two heads that are the words, the one that holds more of
        // them, where nothing else tells them apart.
        {{"chicken", "breast"},
         {{8, "Chicken breast, roasted", {}, "0500", 1},
          {9, "Chicken, breast, roasted", {}, "0500", 3}}},
        // Juice is a class: a blend of apple and grape is not apple
        // juice, though it is no product and apple juice is canned.
        {{"apple", "juice"},
         {{8, "Apple juice, canned, unsweetened", {}, "0900", 1},
          {9, "Juice, apple and grape blend", {}, "0900", 3}}},
        // The everyday names in the order of the table, those named
        // whole before those that begin with one, and all before a name
        // of the word itself.
        {{"pasta"},
         {{9, "Spaghetti, cooked, enriched, without added salt", {}, "2000", 1},
          {8, "Macaroni, cooked, enriched", {}, "2000", 1},
          {5, "Macaroni, cooked, enriched, with added salt", {}, "2000", 1},
          {6, "Spaghetti, cooked, enriched, with added salt", {}, "2000", 1},
          {7, "Pasta, corn, cooked", {}, "2000", 2}}},
        // Plain words begin a part of the name; whole-wheat is not whole.
        {{"bread"},
         {{9, "Bread, rye, whole", {}, "1800", 1},
          {8, "Bread, whole-wheat", {}, "1800", 1},
          {7, "Bread, rye, dried", {}, "1800", 1}}},
        // A word of the search is no mark of a product.
        {{"canned", "tuna"},
         {{9, "Tuna, canned, in oil", {}, "1500", 1},
          {8, "Tuna, light, canned, water pack, dried", {}, "1500", 1}}},
        // Another spelling counts as the word; a local name counts
        // without its language ("H. Arhar dal").
        {{"toor", "dal"},
         {{9, "Red gram, dal", {"A. Rohor dail; B., Kash., H. Arhar dal; Mar. Turdal"}, "B", 0},
          {8, "Dal, mixed, tur", {}, "B", 0},
          {7, "Tur dal soup", {}, "B", 5}}},
        // The last local name of a list, a word of five letters, is no
        // language's abbreviation.
        {{"tuvar"},
         {{9, "Red gram, whole", {"E. Pigeon pea; U. Tuvar."}, "B", 0},
          {8, "Tuvar soup", {}, "B", 0}}},
    };
    for (const Case &c : cases) {
        std::vector<Candidate> shuffled(c.expected.rbegin(), c.expected.rend());
        std::vector<SearchWord> words = search_words(c.words);
        std::sort(shuffled.begin(), shuffled.end(), [&](const Candidate &a, const Candidate &b) {
            return rank_before(rank_candidate(a, words), rank_candidate(b, words));
        });
        for (size_t i = 0; i < shuffled.size(); i++)
            EXPECT_EQ(shuffled[i].name, c.expected[i].name) << c.words[0] << " #" << i;
    }
}

}  // namespace
