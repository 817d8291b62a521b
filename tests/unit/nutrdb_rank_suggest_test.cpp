// The words a search that finds nothing may have meant.
#include <gtest/gtest.h>

#include "suggest.h"

namespace {

TEST(Suggest, EditDistance)
{
    struct Case {
        const char *a, *b;
        size_t distance;
    } cases[] = {
        {"broccoli", "broccoli", 0},
        {"brocoli", "broccoli", 1},  // a letter left out
        {"bananna", "banana", 1},    // one too many
        {"mlik", "milk", 1},         // neighbours swapped
        {"tomata", "tomato", 1},     // one replaced
        {"kitten", "sitting", 3},
        {"", "egg", 3},
        {"egg", "", 3},
        // A swap is one edit only where nothing else touches the two.
        {"ca", "abc", 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(edit_distance(c.a, c.b), c.distance) << c.a << " " << c.b;
        EXPECT_EQ(edit_distance(c.b, c.a), c.distance) << c.b << " " << c.a;
    }
}

TEST(Suggest, NearestWord)
{
    Vocabulary v = vocabulary_of({"Broccoli, raw", "Broccoli, cooked", "Broth, beef", "Bananas, raw",
                                  "Milk, whole", "Rice, white", "Rice, brown", "Ride cymbal", "Egg, raw",
                                  "Figs, raw", "Eggnog", "Bread, white", "Peppers, red", "Beans, red"});
    EXPECT_EQ(v.at("raw"), 4);
    EXPECT_EQ(v.at("broccoli"), 2);
    struct Case {
        const char *word, *nearest;
    } cases[] = {
        {"brocoli", "broccoli"},
        {"brcoli", "broccoli"},  // two edits in a word of six letters
        {"bananna", "bananas"},
        {"mlik", "milk"},
        {"rixe", "rice"},        // rice and ride are one edit away; more names hold rice
        {"bred", "bread"},       // red is as near, and more names hold it, but bread keeps the b
        {"mlikk", ""},           // two edits in a word of five letters are too many
        {"egs", ""},             // too short to guess at
        {"fig2", ""},            // a digit is meant as it is
        {"xyzzyqux", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nearest_word(c.word, v), c.nearest) << c.word;
}

TEST(Suggest, CorrectedWords)
{
    Vocabulary v = vocabulary_of({"Broccoli, raw", "Bananas, raw", "Catsup", "Spaghetti, cooked"});
    struct Case {
        std::vector<std::string> words, corrected;
    } cases[] = {
        {{"brocoli", "raw"}, {"broccoli", "raw"}},
        {{"bananas", "brocoli"}, {"bananas", "broccoli"}},
        {{"brocoli", "bananna"}, {"broccoli", "bananas"}},
        // Words that find something, by a beginning, a plural, another
        // spelling or an everyday name, are kept as they are.
        {{"broc"}, {}},
        {{"banana", "raw"}, {}},
        {{"ketchup"}, {}},
        {{"pasta"}, {}},
        // A word with nothing near it leaves nothing to suggest.
        {{"brocoli", "xyzzyqux"}, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(corrected_words(c.words, v), c.corrected) << c.words[0];
}

}  // namespace
