// The food search's question, yes or no (re_matches), on patterns with
// back-references whose groups can be cut in very many ways: it finds
// every name they match, and answers the others, without giving up; and
// re_step, which must find the leftmost match in the walk's order, gives
// up and says so where that is too much work.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "regex.h"
#include "regex_engines.h"

namespace {

unsigned char program[RE_PROGRAM_SIZE];

void compile(const std::string &pattern)
{
    ASSERT_EQ(re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0), 0)
        << pattern;
}

bool matches(const std::string &text)
{
    RePlan plan;
    re_plan(program, &plan);
    return re_matches(text.c_str(), &plan);
}

// Names of 119 characters, some with an X, like the longest food names.
const std::string names[] = {
    std::string(118, 'A') + "B",
    "BEEF, CHUCK, ARM POT ROAST, SEPARABLE LEAN AND FAT, TRIMMED TO 1/8\" FAT, ALL GRADES, "
    "COOKED, BRAISED, WITH SALT ADDED NOW",
    "CEREALS READY-TO-EAT, WHEAT AND MALTED BARLEY FLAKES, WITH MIXED FRUIT AND NUTS, "
    "SOME TEXT TO MAKE IT LONG ENOUGH, XL",
    "X" + std::string(118, 'Q'),
    std::string(59, 'A') + "X" + std::string(59, 'B'),
};

TEST(YesNo, GroupsThatMayAllBeEmpty)
{
    const std::string four = "\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)";
    const std::string five = four + "\\(.*\\)";
    struct {
        std::string pattern;
        bool (*expected)(const std::string &);
    } cases[] = {
        {four + "\\1\\2\\3\\4", [](const std::string &) { return true; }},
        {four + "\\1\\2\\3\\4X",
         [](const std::string &n) { return n.find('X') != std::string::npos; }},
        {five + "\\1\\2\\3\\4\\5$", [](const std::string &) { return true; }},
        {"\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\1\\2\\3\\4\\5$",
         [](const std::string &) { return true; }},
    };
    for (const auto &c : cases) {
        compile(c.pattern);
        for (const std::string &name : names) {
            EXPECT_EQ(matches(name), c.expected(name)) << c.pattern << " on " << name;
            EXPECT_FALSE(re_gave_up) << c.pattern << " on " << name;
        }
    }
}

// Where no group text gives a match, every way of cutting the name may
// have to be tried.  The search then gives up, with the answer no; it
// never gives up on a name it has found a match in.
TEST(YesNo, GivesUpOnlyWithoutAMatch)
{
    // An X, and after it two more: the groups may all be empty.
    compile("\\(X\\).*\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)\\5\\4\\3\\2\\1\\1");
    int gave_up = 0;
    for (const std::string &name : names) {
        bool found = matches(name);
        size_t x = name.find('X');
        EXPECT_EQ(found, x != std::string::npos && name.find("XX", x + 1) != std::string::npos)
            << name;
        gave_up += re_gave_up;
        EXPECT_TRUE(!re_gave_up || !found) << name;
    }
    EXPECT_GT(gave_up, 0);
    EXPECT_TRUE(matches("ABCXBXXABC"));
    EXPECT_FALSE(re_gave_up);
}

TEST(YesNo, OrdinarySearchesNeverGiveUp)
{
    const std::string name = std::string(118, 'A') + "B";
    struct Case {
        const char *pattern;
        int found;
    } cases[] = {
        {"\\(A*\\)\\1B", 1},
        {"\\(..*\\)\\1B$", 1},
        {"\\(AB*\\)\\1*C", 0},
        {"A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*C", 0},
        {"\\(A\\)\\(A\\)\\2\\1.*B", 1},
        {"^\\([A-Z][A-Z]*\\).*\\1B", 1},
        {"^\\([A-Z][A-Z]*\\).*\\1C", 0},
    };
    for (const Case &c : cases) {
        compile(c.pattern);
        EXPECT_EQ(re_step(name.c_str(), program), c.found) << c.pattern;
        EXPECT_FALSE(re_gave_up) << c.pattern;
        EXPECT_EQ(matches(name), c.found != 0) << c.pattern;
        EXPECT_FALSE(re_gave_up) << c.pattern;
    }
}

// Every match holds the characters that elements side by side take, at
// the text's start or end where the pattern ties them there; a text
// without a place for them is answered no before any group is cut, so
// these never give up, whatever the groups could do.
TEST(YesNo, TextsWithoutAPlaceForAPiece)
{
    const std::string three = "\\(.*\\)\\(.*\\)\\(.*\\)";
    const std::string ends_in_c = std::string(118, 'A') + "C";
    struct {
        std::string pattern;
        bool (*expected)(const std::string &);
    } cases[] = {
        {three + "\\1\\2\\3C$", [](const std::string &n) { return n.back() == 'C'; }},
        {three + "\\1\\2\\3\\(C\\)$", [](const std::string &n) { return n.back() == 'C'; }},
        {"^B" + three + "\\1\\2\\3", [](const std::string &n) { return n[0] == 'B'; }},
        {three + "\\1\\2\\3X[AB]\\{2\\}",
         [](const std::string &n) { return n.find("XBB") != std::string::npos; }},
        {three + "\\1\\2\\3X[AB]\\{2,\\}",
         [](const std::string &n) { return n.find("XBB") != std::string::npos; }},
        {three + "\\1\\2\\3[0-9]",
         [](const std::string &n) { return n.find_first_of("0123456789") != std::string::npos; }},
    };
    for (const auto &c : cases) {
        compile(c.pattern);
        for (const std::string &name : names) {
            EXPECT_EQ(matches(name), c.expected(name)) << c.pattern << " on " << name;
            EXPECT_FALSE(re_gave_up) << c.pattern << " on " << name;
        }
        EXPECT_EQ(matches(ends_in_c), c.expected(ends_in_c)) << c.pattern;
    }
}

// The same on short texts, where the reference answers too: pieces at
// either end or both, of characters, sets, any character and counts, with
// group marks inside them; every text of up to six of A, B and C.
TEST(YesNo, PiecesAgreeWithTheReference)
{
    const char *const patterns[] = {
        "\\(A*\\)\\1B$",  "^A\\(.*\\)\\1", "^A\\(B*\\)\\1C$", "^\\(AB\\)\\1$",
        "\\(.\\)\\1A\\{2\\}", "\\(.\\)\\1A\\{2,3\\}$", "\\(.\\)\\1.[BC]$",
        "A\\{0\\}\\(.\\)\\1B", "^\\(A\\)\\(B\\)C\\2\\1", "\\(A\\)B\\{1,\\}\\1$",
        "\\(.\\)\\1\\1\\1", "^\\(..\\)\\1$", "\\(.\\)\\(.\\)\\2\\1",
        "\\(A\\)\\(\\1.\\)\\2", "\\(\\)\\1A\\1", "\\(.\\)B*\\1", "\\(.\\)\\1\\1*C",
    };
    for (const char *pattern : patterns) {
        compile(pattern);
        for (int length = 0; length <= 6; length++) {
            int count = 1;
            for (int i = 0; i < length; i++)
                count *= 3;
            for (int k = 0; k < count; k++) {
                std::string text;
                for (int i = 0, v = k; i < length; i++, v /= 3)
                    text += static_cast<char>('A' + v % 3);
                expect_engines_agree(program, text, pattern);
            }
        }
    }
}

// A pattern that is one piece, its back-references to groups it holds
// whole: the text has a place for the piece exactly where it has a match,
// so the piece alone answers, at every place of long names too.
TEST(YesNo, BackReferencesInsideAPiece)
{
    const char *const patterns[] = {
        "\\(.\\)\\1\\1\\1", "\\(...\\)\\1", "\\(..\\)\\1\\1", "\\(.\\)\\(.\\)\\2\\1",
        "\\([A-Z]\\)\\1\\1", "X\\(.\\)\\1", "^\\(.\\).*",
    };
    std::vector<std::string> texts(std::begin(names), std::end(names));
    texts.insert(texts.end(), {"", "A", "AAA", "AAAA", "ABCABC", "ABAB", "ABBA", "ABCDDCBA",
                               "XYZXYZ", "X" + std::string(150, 'A') + "XQQ", "QWEQWE!"});
    int refused = 0;
    for (const char *pattern : patterns) {
        compile(pattern);
        RePlan plan;
        re_plan(program, &plan);
        for (const std::string &text : texts) {
            int want = expect_engines_agree(program, text, pattern);
            ASSERT_GE(want, 0) << pattern << " on " << text;
            if (plan.piece_count == 1 && std::string(pattern).find('*') == std::string::npos) {
                EXPECT_EQ(re_holds_pieces(&plan, text.c_str()), want == 1) << pattern << " on " << text;
            }
            refused += !re_holds_pieces(&plan, text.c_str());
        }
    }
    EXPECT_GT(refused, 30);
}

// A piece tied to the text's start or end that is longer than the text:
// no character past the text's end is read (each text is a heap copy of
// exactly its bytes, so a read past it shows under AddressSanitizer).
TEST(YesNo, PiecesLongerThanTheText)
{
    const char *const patterns[] = {"^[A-Z ] RED", "^\\(..\\)\\1", "AB$", "^ABC$", "^\\(.\\)\\1X"};
    for (const char *pattern : patterns) {
        compile(pattern);
        RePlan plan;
        re_plan(program, &plan);
        for (const char *text : {"", "A", "AB"}) {
            std::unique_ptr<char[]> copy(new char[strlen(text) + 1]);
            memcpy(copy.get(), text, strlen(text) + 1);
            bool want = std::string(pattern) == "AB$" && std::string(text) == "AB";
            EXPECT_EQ(re_matches(copy.get(), &plan), want) << pattern << " on " << text;
            EXPECT_EQ(re_step(copy.get(), program), want ? 1 : 0) << pattern << " on " << text;
        }
    }
}

// The leftmost match in the walk's order is at the end of the text, after
// every way of cutting the A's at each earlier start has failed.
TEST(YesNo, StepGivesUpWhereTheWalksOrderIsTooMuchWork)
{
    const std::string name = std::string(118, 'A') + "B";
    compile("\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\1\\2\\3\\4\\5$");
    EXPECT_EQ(re_step(name.c_str(), program), 0);
    EXPECT_TRUE(re_gave_up);
    EXPECT_TRUE(matches(name));
    EXPECT_FALSE(re_gave_up);

    // The next search, of a text that is quickly answered, is not affected.
    EXPECT_EQ(re_step("AAAA", program), 1);
    EXPECT_FALSE(re_gave_up);
}

}  // namespace

namespace {

// The one choice of how a program is searched, for a yes-or-no question
// and for one that needs the match's positions.
TEST(YesNo, OneChoicePerPlan)
{
    struct {
        const char *pattern;
        ReEngine engine;
        long work;
        bool side_by_side;  // for yes or no; positions keep the walk's order
    } cases[] = {
        {"CHEESE", RE_ENGINE_MEMO_WALK, LONG_MAX, false},
        {"^A.*Z$", RE_ENGINE_MEMO_WALK, LONG_MAX, false},
        {"\\(A*\\)\\1", RE_ENGINE_BACKREF_WALK, RE_WORK_LIMIT, true},
        {"^\\(.*\\)B\\1*$", RE_ENGINE_BACKREF_WALK, RE_WORK_LIMIT, true},
    };
    for (const auto &c : cases) {
        compile(c.pattern);
        RePlan plan;
        re_plan(program, &plan);
        EXPECT_EQ(plan.engine, c.engine) << c.pattern;
        EXPECT_EQ(plan.work, c.work) << c.pattern;
        EXPECT_EQ(plan.side_by_side, c.side_by_side) << c.pattern;
        RePlan positions;
        re_choose(program, true, &positions);
        EXPECT_EQ(positions.engine, c.engine) << c.pattern;
        EXPECT_FALSE(positions.side_by_side) << c.pattern;
    }
}

}  // namespace
