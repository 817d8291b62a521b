// The matcher: answers and match positions for the dialect's cases, the
// pathological patterns the failure memos exist for, long texts, and a
// comparison of every engine with the tests' own backtracker over many generated
// patterns.
#include "regex.h"
#include "regex_engines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

unsigned char program[RE_PROGRAM_SIZE];

void compile(const std::string &pattern)
{
    memset(program, 0, sizeof program);
    ASSERT_EQ(re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0), 0)
        << pattern;
}

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

struct MatchCase {
    const char *pattern;
    const char *text;
    int matches;
    int start;  // of the match, when it matches
    int end;
};

const MatchCase match_cases[] = {
    // Anchors.
    {"^", "", 1, 0, 0},
    {"^", "ABC", 1, 0, 0},
    {"$", "", 1, 0, 0},
    {"$", "ABC", 1, 3, 3},
    {"^$", "", 1, 0, 0},
    {"^$", "A", 0, 0, 0},
    {"^B", "AB", 0, 0, 0},
    {"^AB", "ABAB", 1, 0, 2},
    {"B$", "BAB", 1, 2, 3},
    {"A$", "A$", 0, 0, 0},
    {"A$B", "A$B", 1, 0, 3},
    {"A\\$", "XA$", 1, 1, 3},
    {"A^", "A^", 1, 0, 2},
    // '*' where it is ordinary.
    {"*A", "*A", 1, 0, 2},
    {"*A", "A", 0, 0, 0},
    {"*A", "X*AB", 1, 1, 3},
    {"^*", "*X", 1, 0, 1},
    {"^*", "X*", 0, 0, 0},
    {"\\(*\\)", "A*", 1, 1, 2},
    {"\\(A\\)*", "A*", 1, 0, 2},
    {"\\(A\\)*", "AA", 0, 0, 0},
    // Stars: leftmost, then as much as possible.
    {"A*", "", 1, 0, 0},
    {"A*", "BBB", 1, 0, 0},
    {"A*", "AAB", 1, 0, 2},
    {"BA*", "XBAAAC", 1, 1, 5},
    {"A*B", "CAAB", 1, 1, 4},
    {"X*", "", 1, 0, 0},
    {".*", "ABC", 1, 0, 3},
    {"A.*B", "AxBxB", 1, 0, 5},
    {"A.*B", "AxBxC", 1, 0, 3},
    {"[AB]*C", "ABBAC", 1, 0, 5},
    {".", "", 0, 0, 0},
    {".", "X", 1, 0, 1},
    // Ranges.
    {"^A\\{2\\}$", "AA", 1, 0, 2},
    {"^A\\{2\\}$", "A", 0, 0, 0},
    {"^A\\{2\\}$", "AAA", 0, 0, 0},
    {"^A\\{2,3\\}$", "AA", 1, 0, 2},
    {"^A\\{2,3\\}$", "AAA", 1, 0, 3},
    {"^A\\{2,3\\}$", "AAAA", 0, 0, 0},
    {"^A\\{2,3\\}$", "A", 0, 0, 0},
    {"^A\\{2,\\}$", "AA", 1, 0, 2},
    {"^A\\{2,\\}$", "AAAAAAAAAAAA", 1, 0, 12},
    {"^A\\{2,\\}$", "A", 0, 0, 0},
    {"^A\\{0\\}B", "B", 1, 0, 1},
    {"^A\\{0\\}B", "AB", 0, 0, 0},
    {"A\\{2\\}*", "AAA", 1, 0, 2},
    {"A*\\{2\\}", "AAA", 1, 0, 2},
    {"A\\{1,2\\}B", "AAAB", 1, 1, 4},
    {"A.\\{1,2\\}B", "AxxB", 1, 0, 4},
    {"A.\\{1,2\\}B", "AxxxB", 0, 0, 0},
    {"A.\\{0,\\}B", "AxxxxB", 1, 0, 6},
    {".\\{3\\}", "AB", 0, 0, 0},
    {".\\{2\\}", "AB", 1, 0, 2},
    {"[AB]\\{2\\}$", "ABAB", 1, 2, 4},
    {"A\\{254\\}", "", 0, 0, 0},
    {"X\\{0,1\\}Y", "XXY", 1, 1, 3},
    // Sets.
    {"[]A]", "]", 1, 0, 1},
    {"[]A]", "A", 1, 0, 1},
    {"[]A]", "B", 0, 0, 0},
    {"[^]A]", "]", 0, 0, 0},
    {"[^]A]", "A", 0, 0, 0},
    {"[^]A]", "B", 1, 0, 1},
    {"[^]A]", "", 0, 0, 0},
    {"[A-]", "-", 1, 0, 1},
    {"[Z-A]", "M", 0, 0, 0},
    {"[Z-A]", "Z", 1, 0, 1},
    {"[A-C-E]", "D", 1, 0, 1},
    {"[A-C-E]", "F", 0, 0, 0},
    {"[A-\\]]", "]", 1, 0, 1},
    {"[A-\\]]", "[", 1, 0, 1},
    {"[A-\\]]", "\\", 0, 0, 0},
    {"^[^A]$", "", 0, 0, 0},
    {"^[^A]$", "B", 1, 0, 1},
    {"^[^A]$", "A", 0, 0, 0},
    {"[^A]*$", "", 1, 0, 0},
    // Bytes above 127.
    {"[A]", "\xC1", 1, 0, 1},
    {"[^A]", "\x80", 0, 0, 0},
    {"[^A]", "\xC1", 0, 0, 0},
    {"[^A]", "\xC2", 1, 0, 1},
    {"[\xC1]", "A", 1, 0, 1},
    {".", "\x80", 1, 0, 1},
    {"\xC1", "\xC1", 1, 0, 1},
    {"\xC1", "A", 0, 0, 0},
    {"A", "\xC1", 0, 0, 0},
    {"[^A]*X", "\x80X", 1, 1, 2},
    // Groups and back-references.
    {"\\(A\\)\\(B\\)\\2\\1", "ABBA", 1, 0, 4},
    {"\\(A\\)\\(B\\)\\2\\1", "ABAB", 0, 0, 0},
    {"\\(A*\\)B\\1", "AABAA", 1, 0, 5},
    {"\\(A*\\)B\\1", "B", 1, 0, 1},
    {"\\(A*\\)B\\1", "AABA", 1, 1, 4},
    {"\\(A*\\)\\1*", "B", 1, 0, 0},
    {"\\(A*\\)\\1*X", "X", 1, 0, 1},
    {"\\(A\\)\\1*B", "AAAAB", 1, 0, 5},
    {"\\(AB\\)\\1*C", "ABABABC", 1, 0, 7},
    {"\\(AB\\)\\1*C", "ABABAC", 0, 0, 0},
    {"\\(AB\\)\\1*", "ABABA", 1, 0, 4},
    {"\\(ABC\\)\\1", "ABCAB", 0, 0, 0},
    {"\\(ABC\\)\\1$", "ABCABC", 1, 0, 6},
    {"^\\(.*\\)\\1$", "ABAB", 1, 0, 4},
    {"^\\(.*\\)\\1$", "ABA", 0, 0, 0},
    {"^\\(.*\\)\\1$", "", 1, 0, 0},
    {"\\(A\\(B", "AB", 1, 0, 2},
    {"\\(A\\(B", "A", 0, 0, 0},
    {"\\([AB]*\\)C\\1", "ABCAB", 1, 0, 5},
    {"\\([AB]*\\)C\\1", "ABCBA", 1, 1, 4},
    {"\\(.\\)\\1", "ABCCD", 1, 2, 4},
    {"\\(.\\)\\(.\\)\\2\\1", "XABBAY", 1, 1, 5},
    {"\\(\\)\\1*A", "A", 1, 0, 1},
    // Escapes and ordinary specials.
    {"\\{2\\}", "{2}", 1, 0, 3},
    {"\\(\\{2\\}\\)", "{2}", 1, 0, 3},
    {"\\n", "\n", 1, 0, 1},
    {"\\N", "N", 1, 0, 1},
    {"\\.", "A", 0, 0, 0},
    {"\\.", ".", 1, 0, 1},
    {"A\\", "XA\\", 1, 1, 3},
    {"\\", "\\", 1, 0, 1},
    {"[.]", "A", 0, 0, 0},
    // The first character's scan.
    {"B", "AAB", 1, 2, 3},
    {"BUTTER", "BUTTERMILK, FLUID", 1, 0, 6},
    {"BUTTER", "PEANUT BUTTER", 1, 7, 13},
    {"BUTTER", "BUTTE BUTTEB BUTTER", 1, 13, 19},
    {"BUTTER", "BUTTERNUT", 1, 0, 6},
    {"BUTTER", "BUTTE", 0, 0, 0},
    {"BUT*ER", "BUER", 1, 0, 4},
};

TEST(RegexMatch, Cases)
{
    for (const MatchCase &c : match_cases) {
        compile(c.pattern);
        re_match_start = nullptr;
        re_match_end = nullptr;
        int got = re_step(c.text, program);
        EXPECT_EQ(got, c.matches) << c.pattern << " on \"" << c.text << "\"";
        if (got && c.matches) {
            EXPECT_EQ(re_match_start - c.text, c.start) << c.pattern << " on " << c.text;
            EXPECT_EQ(re_match_end - c.text, c.end) << c.pattern << " on " << c.text;
        }
    }
}

TEST(RegexMatch, GroupPositions)
{
    compile("\\(A*\\)B\\(C\\)");
    const char *text = "XAABC";
    ASSERT_EQ(re_step(text, program), 1);
    EXPECT_EQ(re_group_start[0] - text, 1);
    EXPECT_EQ(re_group_end[0] - text, 3);
    EXPECT_EQ(re_group_start[1] - text, 4);
    EXPECT_EQ(re_group_end[1] - text, 5);

    // A group never closed has a start and no end of its own.
    compile("\\(A\\(B");
    const char *text2 = "ZAB";
    ASSERT_EQ(re_step(text2, program), 1);
    EXPECT_EQ(re_group_start[0] - text2, 1);
    EXPECT_EQ(re_group_start[1] - text2, 2);
}

TEST(RegexMatch, Advance)
{
    compile("AB*C");
    const char *text = "XABBC";
    EXPECT_EQ(re_advance(text, program), 0);
    EXPECT_EQ(re_advance(text + 1, program), 1);
    EXPECT_EQ(re_match_end - text, 5);
    // From the second element on, and with text left after the match.
    EXPECT_EQ(re_advance("BBCD", program + 2), 1);
    EXPECT_EQ(re_advance("CD", program + 2), 1);
    EXPECT_EQ(re_advance("D", program + 2), 0);
}

TEST(RegexMatchParts, AnchorComesFromTheLastCompile)
{
    unsigned char other[RE_PROGRAM_SIZE] = {};
    compile("B");
    ASSERT_EQ(re_compile("^A", other, other + RE_PROGRAM_SIZE, 0), 0);
    // re_anchored is the last compile's, whichever buffer is searched.
    EXPECT_EQ(re_step("AB", program), 0);
    EXPECT_EQ(re_step("BA", program), 1);
}

TEST(RegexMatchParts, NothingCompiledMatchesNothing)
{
    memset(program, 0, sizeof program);
    re_anchored = false;
    EXPECT_EQ(re_step("", program), 0);
    EXPECT_EQ(re_step("ABC", program), 0);
}

TEST(RegexMatchParts, SameText)
{
    // The text is exactly as long as it is allocated, so reading past
    // its end shows under AddressSanitizer.
    std::unique_ptr<char[]> text(new char[3]{'A', 'B', 0});
    EXPECT_EQ(re_same_text("ABC", text.get(), 3), 0);
    EXPECT_EQ(re_same_text("ABCDEFGHIJKLMNOP", text.get(), 16), 0);
    EXPECT_EQ(re_same_text("AB", text.get(), 2), 1);
    EXPECT_EQ(re_same_text("AX", text.get(), 2), 0);
    EXPECT_EQ(re_same_text("Q", text.get(), 0), 1);
    EXPECT_EQ(re_same_text("Q", text.get() + 2, 0), 1);
    EXPECT_EQ(re_same_text("A", text.get() + 2, 1), 0);
}

TEST(RegexMatchParts, GetRange)
{
    struct {
        unsigned char counts[2];
        int minimum;
        int extra;
    } cases[] = {
        {{2, 2}, 2, 0},
        {{0, 254}, 0, 254},
        {{2, 255}, 2, RE_OPEN_RANGE_EXTRA},
        {{254, 254}, 254, 0},
        {{0, 0}, 0, 0},
    };
    for (const auto &c : cases) {
        ReRange r = re_get_range(c.counts);
        EXPECT_EQ(r.minimum, c.minimum);
        EXPECT_EQ(r.extra, c.extra);
    }
}

// A back-reference whose group ended at the end of the text reads
// nothing past it; a short rest of the text simply fails.
TEST(RegexMatchParts, BackReferenceAtTheEndOfTheText)
{
    compile("\\(ABCDEFGH\\)X*\\1");
    std::string s = "ABCDEFGHABC";
    std::unique_ptr<char[]> text(new char[s.size() + 1]);
    memcpy(text.get(), s.c_str(), s.size() + 1);
    EXPECT_EQ(re_step(text.get(), program), 0);
    compile("\\(ABCDEFGH\\)\\1*$");
    EXPECT_EQ(re_step(text.get(), program), 0);
}

struct PathologicalCase {
    std::string pattern;
    std::string text;
    int matches;
};

// Exponential for plain backtracking; the memo keeps each to a moment.
// Sets such as [B] stand where a character would let the search give up
// at once for want of it, so the memo itself does the work.  Only the
// answers are checked here; timings live in the benchmark.
TEST(RegexMatch, PathologicalPatterns)
{
    std::string a119 = repeat("A", 119);
    std::string a118b = repeat("A", 118) + "B";
    std::string ab = repeat("AB", 59) + "A";
    const PathologicalCase cases[] = {
        {repeat("A*", 12) + "B", a119, 0},
        {repeat("A*", 12) + "B", a118b, 1},
        {repeat("A*", 12) + "[B]", a119, 0},
        {repeat("A*", 12) + "[B]", a118b, 1},
        {repeat("A*", 12) + "B[C]", repeat("A", 117) + "BA", 0},
        {repeat("A*", 60) + "[B]", a119, 0},
        {repeat("A*", 12) + "$", a119, 1},
        {repeat(".*", 12) + "[X]", a119, 0},
        {repeat(".*", 12) + "X", repeat("A", 118) + "X", 1},
        {"^" + repeat("A*", 12) + "[B]", a119, 0},
        {repeat("A\\{0,\\}", 12) + "[B]", a119, 0},
        {repeat("A\\{0,5\\}", 12) + "[B]", a119, 0},
        {repeat("A\\{0,5\\}", 12) + "[B]", repeat("A", 59) + "B", 1},
        {repeat("A\\{1,7\\}", 12) + "[B]", a119, 0},
        {repeat("A\\{2,\\}", 12) + "[B]", a119, 0},
        {repeat("A\\{2,\\}", 12) + "[B]", a118b, 1},
        {repeat("[A-Z]*", 12) + "[0-9]", a119, 0},
        {repeat("[A-Z]*A*", 12) + "[0-9]", a119, 0},
        {repeat("[AB]*", 12) + "[C]", ab, 0},
        {repeat("A*B*", 10) + "[C]", ab, 0},
        {repeat("A*B*", 10) + "[C]", ab + "C", 1},
        {repeat("B*A*", 10) + "[C]", ab, 0},
        {"X" + repeat("A*", 12) + "[B]", "X" + repeat("A", 118), 0},
        {"\\(A*\\)" + repeat("A*", 10) + "\\1[B]", a119, 0},
        {"\\(A*\\)" + repeat("A*", 10) + "\\1[B]", a118b, 1},
        {repeat("A*", 10) + "\\(A\\)\\1[B]", a119, 0},
        {"\\(A\\)\\1*" + repeat("A*", 10) + "[B]", a119, 0},
        {"\\(A\\)\\1*" + repeat("A*B*", 5) + "[C]", ab, 0},
        {repeat("A*", 10) + "\\(A*\\)\\1*[B]", a119, 0},
        {"\\(A*\\)\\(A*\\)" + repeat("A*", 8) + "\\2\\1[B]", repeat("A", 40), 0},
    };
    for (const PathologicalCase &c : cases) {
        compile(c.pattern);
        EXPECT_EQ(re_step(c.text.c_str(), program), c.matches) << c.pattern;
    }
}

// Texts far longer than a food name: the memo covers what it can and the
// rest is matched by plain backtracking.
TEST(RegexMatch, LongTexts)
{
    std::string a = repeat("A", 40000);
    std::string ab = a + "B";
    std::string a20010b = repeat("A", 20010) + "B";
    std::string a4000 = repeat("A", 4000);
    struct {
        const char *pattern;
        const std::string *text;
        int matches;
        size_t start;
        size_t end;
    } cases[] = {
        {"A*B", &ab, 1, 0, 40001},
        {"^A*$", &a, 1, 0, 40000},
        {"^A*C", &a, 0, 0, 0},
        {"^.*A$", &a, 1, 0, 40000},
        {"B", &ab, 1, 40000, 40001},
        {"AB", &ab, 1, 39999, 40001},
        // An open range takes at most 20000 beyond its minimum.
        {"^A\\{2,\\}B", &ab, 0, 0, 0},
        {"A\\{2,\\}B", &a20010b, 1, 8, 20011},
        {"^A\\{0,\\}A\\{0,\\}B", &ab, 1, 0, 40001},
        {"^\\(A*\\)\\1$", &a4000, 1, 0, 4000},
        {"^\\(A*\\)\\1B", &a4000, 0, 0, 0},
    };
    for (const auto &c : cases) {
        compile(c.pattern);
        const char *text = c.text->c_str();
        ASSERT_EQ(re_step(text, program), c.matches) << c.pattern;
        if (c.matches) {
            EXPECT_EQ(static_cast<size_t>(re_match_start - text), c.start) << c.pattern;
            EXPECT_EQ(static_cast<size_t>(re_match_end - text), c.end) << c.pattern;
        }
    }
    compile("^\\(A*\\)\\1$");
    ASSERT_EQ(re_step(a4000.c_str(), program), 1);
    EXPECT_EQ(re_group_end[0] - a4000.c_str(), 2000);
}

// Compiles pattern and compares the matcher with the tests' backtracker on
// random texts over letters, up to max_length long.  Counts the
// texts compared and those that matched; false when the pattern does not
// compile.
bool agrees_on_texts(const std::string &pattern, std::mt19937 &rng, int texts,
                     const char *letters, int max_length, int *compared, int *matched)
{
    memset(program, 0, sizeof program);
    if (re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0) != 0)
        return false;
    size_t letter_count = strlen(letters);
    for (int t = 0; t < texts; t++) {
        std::string text;
        int length = static_cast<int>(rng() % static_cast<unsigned>(max_length + 1));
        for (int i = 0; i < length; i++)
            text += letters[rng() % letter_count];
        int expected = expect_engines_agree(program, text, pattern);
        if (expected < 0)
            continue;
        ++*compared;
        *matched += expected;
    }
    return true;
}

// Generated patterns over a small alphabet, each tried on many texts
// after one another, so a stale memo cell from an earlier program or
// text would show as a wrong answer.
TEST(RegexMatch, AgreesWithTheReference)
{
    static const char *const pieces[] = {
        "A", "B", "A", "B", "C", ".", "[AB]", "[^A]", "[A-C]", "[BC]",
        "*", "*", "A*", "B*", ".*", "[AB]*", "[^A]*", "[A-C]*", "[BC]*",
        "\\{0,1\\}", "\\{1,\\}", "\\{2\\}", "\\{0,\\}", "\\{1,3\\}",
        "\\(", "\\)", "\\(", "\\)", "\\1", "\\2", "\\1*", "\\2*",
    };
    const int piece_count = sizeof pieces / sizeof pieces[0];
    std::mt19937 rng(20240611);
    int compared = 0;
    int matched = 0;
    for (int round = 0; round < 6000 && !HasFailure(); round++) {
        std::string pattern = rng() % 4 == 0 ? "^" : "";
        int n = 1 + static_cast<int>(rng() % 9);
        for (int i = 0; i < n; i++)
            pattern += pieces[rng() % piece_count];
        if (rng() % 5 == 0)
            pattern += "$";
        agrees_on_texts(pattern, rng, 12, "AABBC", 13, &compared, &matched);
    }
    // The generator must reach both outcomes often enough to mean something.
    EXPECT_GT(compared, 20000);
    EXPECT_GT(matched, compared / 5);
    EXPECT_LT(matched, compared - compared / 5);
}

// Patterns built around one or two groups and back-references to them,
// on texts of two letters, so a group's text changes, and comes back,
// within a search.
TEST(RegexMatch, BackReferencesAgreeWithTheReference)
{
    static const char *const parts[] = {
        "", "", "A", "B", ".", "A*", "B*", ".*", "[AB]*", "A\\{0,2\\}", ".\\{1,\\}",
    };
    static const char *const references[] = {"\\1", "\\1*", "\\1\\1", "\\1.*\\1"};
    const int part_count = sizeof parts / sizeof parts[0];
    std::mt19937 rng(7);
    int compared = 0;
    int matched = 0;
    for (int round = 0; round < 3000 && !HasFailure(); round++) {
        auto part = [&]() { return std::string(parts[rng() % part_count]); };
        std::string pattern = rng() % 4 == 0 ? "^" : "";
        pattern += part() + "\\(" + part() + part() + "\\)" + part();
        if (rng() % 3 == 0)
            pattern += "\\(" + part() + "\\)" + part() + (rng() % 2 ? "\\2" : "\\2*");
        pattern += part() + references[rng() % 4] + part();
        if (rng() % 3 == 0)
            pattern += "$";
        agrees_on_texts(pattern, rng, 12, "AB", 16, &compared, &matched);
    }
    EXPECT_GT(compared, 20000);
    EXPECT_GT(matched, compared / 5);
    EXPECT_LT(matched, compared - compared / 5);
}

// Many repeats make the memo's rows short, so part of a text lies beyond
// them; the answers there come from the walk without the memo.
TEST(RegexMatch, BeyondTheMemo)
{
    static unsigned char big[1024];
    std::string pattern = repeat("B*", 300) + "A*C";
    ASSERT_EQ(re_compile(pattern.c_str(), big, big + sizeof big, 0), 0);
    std::string texts[] = {repeat("A", 300), repeat("A", 300) + "C", repeat("A", 250) + "C" +
                           repeat("A", 50), repeat("A", 299) + "BC", repeat("A", 600) + "C"};
    for (const std::string &text : texts)
        EXPECT_GE(expect_engines_agree(big, text, "B* x 300, A*C"), 0) << text.size();
}

}  // namespace
