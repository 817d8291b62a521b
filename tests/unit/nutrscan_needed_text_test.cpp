// The search passes over index lines that lack a text every match must
// hold.  That text comes from the compiled program's characters (no
// comma, since an index line may hold two where its name holds one); it
// must be held by every name the pattern matches, or foods would go
// missing.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "regex.h"
#include "search.h"

namespace {

unsigned char program[RE_PROGRAM_SIZE];

// The text for a pattern compiled as the search compiles it.
std::string needed(const std::string &pattern)
{
    memset(program, 0, sizeof program);
    EXPECT_EQ(re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0), 0)
        << pattern;
    char text[64];
    size_t n = needed_text(program, text, sizeof text);
    EXPECT_EQ(std::string(text).size(), n) << pattern;
    return text;
}

TEST(NutrscanNeededText, FromTheProgramsCharacters)
{
    struct {
        const char *pattern;
        const char *text;
    } cases[] = {
        {"ZZZZZ", "ZZZZZ"},
        {"ARROWROOT FLOUR", "ARROWROOT FLOUR"},
        {"^BUTTER", "BUTTER"},
        {"CHEESE$", "CHEESE"},
        {"PORK (LEAN) 1/8'' FAT-FREE 2%", "PORK (LEAN) 1/8'' FAT-FREE 2%"},
        {"1.5%", "5%"},
        {"BUTTER, SALTED", " SALTED"},             // no commas
        {"MILK*", "MIL"},                          // K may be missing
        {"A*BC", "BC"},
        {"AB**", "A"},
        {"MILK\\{0,1\\}", "MIL"},                  // a count may let K go
        {"MILK\\{2\\}Y", "MILKKY"},                // a count that must be met
        {"MILK\\{2,3\\}Y", "MILKK"},
        {"MILK\\(Y\\)", "MILKY"},                  // group marks take nothing
        {"SOUP\\.", "SOUP."},                      // an escaped dot is a character
        {"BEEF.*STEW", "BEEF"},                    // the first of the longest
        {"B[AEIOU]CON", "CON"},                    // a set takes one character
        {"[AB]CDEF", "CDEF"},
        {"^*BUTTER", "*BUTTER"},                   // a star that begins is a character
        {"CHEESE\nBUTTERMILK", "CHEESE"},          // the pattern ends at a newline
        {"butter", "butter"},                      // an alias's name, as it stands
        {"*", "*"},
        {"^", ""},
        {"$", ""},
        {"\xc9" "CLAIR", "\xc9" "CLAIR"},         // bytes above 127 stand as they are
        // A back-reference takes a text of its own: the runs around it
        // are needed as ever.
        {"BUTTER\\(A*\\)\\1", "BUTTER"},
        {"BUTTER.*\\(A\\)*\\1", "BUTTER"},
        {"\\(AB\\)\\1CDE", "CDE"},
        {"BUTTER\\\\1", "BUTTER\\1"},              // an ordinary backslash, then 1
    };
    for (const auto &c : cases)
        EXPECT_EQ(needed(c.pattern), c.text) << c.pattern;
}

// A text longer than the room for it is cut: every part of it is needed.
TEST(NutrscanNeededText, CutToFit)
{
    memset(program, 0, sizeof program);
    ASSERT_EQ(re_compile("AB.CDEFGH.IJK", program, program + RE_PROGRAM_SIZE, 0), 0);
    char text[4];
    EXPECT_EQ(needed_text(program, text, sizeof text), 3u);
    EXPECT_STREQ(text, "CDE");
    char none[1];
    EXPECT_EQ(needed_text(program, none, sizeof none), 0u);
    EXPECT_STREQ(none, "");
}

// Patterns and names of a few characters, drawn at random: whenever the
// pattern compiles and matches the name, the name holds the text.
TEST(NutrscanNeededText, EveryMatchHoldsIt)
{
    const char *const pieces[] = {"A",     "B",      " ",     "-",      ",",   ".",     "*",
                                  "[AB]",  "[^A]",   "\\(",   "\\)",    "\\1", "\\{0,2\\}",
                                  "\\{1\\}", "\\.",  "\\*",   "$",      "^",   "a",     "AB"};
    const char name_chars[] = "AB -,.*a";
    std::mt19937 random(99);
    int matched_with_text = 0;
    for (int round = 0; round < 20000; round++) {
        std::string pattern;
        int count = 1 + static_cast<int>(random() % 7);
        for (int i = 0; i < count; i++)
            pattern += pieces[random() % (sizeof pieces / sizeof pieces[0])];
        unsigned char program[RE_PROGRAM_SIZE] = {};
        if (re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0) != 0)
            continue;
        std::string text = needed(pattern);
        EXPECT_TRUE(text.find(',') == std::string::npos) << pattern;
        for (int k = 0; k < 8; k++) {
            std::string name;
            int length = static_cast<int>(random() % 12);
            for (int i = 0; i < length; i++)
                name += name_chars[random() % (sizeof name_chars - 1)];
            if (!re_step(name.c_str(), program))
                continue;
            EXPECT_NE(name.find(text), std::string::npos)
                << "pattern \"" << pattern << "\" matches \"" << name << "\" without \""
                << text << "\"";
            if (!text.empty())
                matched_with_text++;
        }
    }
    // The draw must reach matches that the text is a real test of.
    EXPECT_GT(matched_with_text, 1000);
}

}  // namespace
