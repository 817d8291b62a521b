// Where a match can start, and what every match holds: the sets and runs
// a match begins with or must hold, placed around the text's start and
// end, the plain characters a search with back-references looks for first,
// programs written or changed by hand, and the needed text.  Every search
// here is compared with the tests' own backtracker: the answer, the match's start and
// end, and the group marks.
#include "regex.h"
#include "regex_engines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// Searches text with the program and compares every engine with the
// tests' own backtracker; returns the answer.
int expect_agrees(const unsigned char *program, const std::string &text, const std::string &label,
                  long reference_steps = 2000000)
{
    int found = expect_engines_agree(program, text, label, reference_steps);
    EXPECT_GE(found, 0) << label << " on " << text << ": the reference did not finish";
    return found;
}

unsigned char program[RE_PROGRAM_SIZE];

bool compiles(const std::string &pattern)
{
    memset(program, 0, sizeof program);
    return re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0) == 0;
}

// The plain characters of a pattern, so texts can be built that hold its
// runs in chosen places.
std::string letters_of(const std::string &pattern)
{
    std::string out;
    for (size_t i = 0; i < pattern.size(); i++) {
        char c = pattern[i];
        if (c == '\\') {
            i++;
            continue;
        }
        if (c == '[') {
            while (i < pattern.size() && pattern[i] != ']')
                i++;
            continue;
        }
        if (c != '^' && c != '$' && c != '*' && c != '.')
            out += c;
    }
    return out;
}

// The printable members of a set, in order.
std::string members(const bool set[256])
{
    std::string out;
    for (int c = 32; c < 127; c++)
        if (set[c])
            out += static_cast<char>(c);
    return out;
}

// Whether text holds run characters of set in a row.
bool holds_run(const std::string &text, const bool set[256], int run)
{
    int held = 0;
    for (unsigned char c : text) {
        held = set[c] ? held + 1 : 0;
        if (held >= run)
            return true;
    }
    return run == 0;
}

// Generated patterns of words, sets, counts, groups and anchors, each on
// texts that hold its plain characters at the start, at the end, in the
// middle, twice and overlapping, with one missing, and on random texts.
TEST(RegexStart, AgreesWithPlainBacktracking)
{
    static const char *const pieces[] = {
        "BUT", "TER", "B", "T", "E", " ", ",", "UT", "[BT]", "[A-Z]", "[0-9]", "[^ ]",
        "[A-CT]", "[,E]", ".", "*", "B*", ".*", "[A-Z]*", "\\{2\\}", "\\{1,3\\}",
        "\\{0,\\}", "\\{2,\\}", "\\(", "\\)", "\\(", "\\)",
    };
    const int piece_count = sizeof pieces / sizeof pieces[0];
    const char filler[] = "BUTER ,19";
    std::mt19937 rng(20261222);
    auto fill = [&](int n) {
        std::string s;
        for (int i = 0; i < n; i++)
            s += filler[rng() % (sizeof filler - 1)];
        return s;
    };
    int compared = 0;
    int matched = 0;
    for (int round = 0; round < 4000 && !HasFailure(); round++) {
        std::string pattern = rng() % 4 == 0 ? "^" : "";
        int n = 1 + static_cast<int>(rng() % 7);
        for (int i = 0; i < n; i++)
            pattern += pieces[rng() % piece_count];
        if (rng() % 4 == 0)
            pattern += "$";
        if (!compiles(pattern))
            continue;
        std::string word = letters_of(pattern);
        std::string half = word.substr(0, word.size() / 2);
        std::string dropped = word;
        if (!dropped.empty())
            dropped.erase(rng() % dropped.size(), 1);
        const std::string texts[] = {
            word,
            word + fill(5),
            fill(5) + word,
            fill(3) + word + fill(3),
            half + word,
            word + word,
            fill(2) + dropped + fill(2),
            fill(static_cast<int>(rng() % 12)),
            fill(static_cast<int>(rng() % 30)),
            "",
        };
        RePlan plan;
        re_plan(program, &plan);
        bool needed_set[256];
        int needed_run = re_needed_run(&plan, needed_set);
        for (const std::string &text : texts) {
            int found = expect_agrees(program, text, pattern);
            if (found == 1) {
                EXPECT_TRUE(holds_run(text, needed_set, needed_run))
                    << pattern << " matches " << text << " without its needed run";
            }
            matched += found;
            compared++;
        }
    }
    EXPECT_GT(compared, 20000);
    EXPECT_GT(matched, compared / 5);
    EXPECT_LT(matched, compared - compared / 5);
}

// A set's members are looked for eight characters at a time when they
// make one or two ranges of codes, one at a time otherwise; a member is
// placed at every position around those eight, and text characters of
// 128 and more are tested by their low seven bits.
TEST(RegexStart, SetsFoundAtEveryPosition)
{
    const char *const patterns[] = {
        "[0-9]", "X[0-9]", "[A-CX-Z]", "[AEIOU]", "[^ A-Z]", "[0-9]\\{3\\}", "[0-9]\\{2,\\}Q",
        "-[0-9]\\{2\\}-", "[A]",
    };
    const char members[] = {'5', 'Y', 'E', '8', 'A', static_cast<char>(193),
                            static_cast<char>(128), static_cast<char>(185), '\x01'};
    for (const char *pattern : patterns) {
        ASSERT_TRUE(compiles(pattern)) << pattern;
        for (char member : members) {
            for (int at = 0; at < 20; at++) {
                std::string text = repeat(" ", at) + member + repeat(" ", 19 - at);
                expect_agrees(program, text, pattern);
                std::string row = repeat(" ", at) + "X" + repeat(std::string(1, member), 3) + "Q";
                expect_agrees(program, row, pattern);
                std::string dashes = repeat(" ", at) + "-1-12-123-";
                expect_agrees(program, dashes, pattern);
            }
        }
    }
}

// A run is looked for sixteen places at a time by two of its characters
// when the text has room for it and fifteen more.  Each run is placed at
// every position of texts around that size and of a few blocks, alone,
// among copies that hold those two characters but differ elsewhere, and
// among copies with the high bit set; and left out.
TEST(RegexStart, RunsFoundAtEveryPosition)
{
    struct Case {
        const char *pattern;
        const char *run;
        const char *decoy;
    };
    const Case cases[] = {
        {"BUTTER", "BUTTER", "BUXTER"},   {"RAW", "RAW", "RAX"},
        {", RAW", ", RAW", ",XRAW"},      {"EE", "EE", "E"},
        {"TEA.*RAW", "RAW", "RAT"},       {"^[A-Z ]*, RAW", ", RAW", ", RAT"},
        {"A[0-9]RAW\\(S\\)", "A5RAWS", "A5RAWX"},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(compiles(c.pattern)) << c.pattern;
        const std::string run = c.run;
        std::string high = run;
        for (char &ch : high)
            ch = static_cast<char>(static_cast<unsigned char>(ch) | 128);
        const int length = static_cast<int>(run.size());
        const std::string prefix = std::strchr(c.pattern, '*') != nullptr ? "TEA " : "";
        for (int n : {length + 14, length + 15, length + 16, 31, 32, 33, 47, 48, 63}) {
            std::string fillers[] = {repeat(" ", n), repeat(std::string(c.decoy) + " ", n),
                                     repeat(high, n)};
            for (std::string &filler : fillers) {
                filler.resize(static_cast<size_t>(n));
                expect_agrees(program, prefix + filler, c.pattern);
                for (int at = 0; at + length <= n; at++) {
                    std::string text = filler;
                    text.replace(static_cast<size_t>(at), run.size(), run);
                    expect_agrees(program, prefix + text, c.pattern);
                }
            }
        }
    }
}

// Patterns whose first character or set is common and whose later ones
// are rare, on texts of their characters in every order, with and
// without the rare ones.
TEST(RegexStart, RareCharactersAfterCommonOnes)
{
    const char *const patterns[] = {
        "[0-9]%", "E.*Z", "E*Z", "^E.*Z", "^A[0-9]*%", "^[A-Z ]*, .*Q",
        "[A-Z][0-9]\\{2\\}%", "\\(E\\)[0-9]*Q",
    };
    const char alphabet[] = "2%EZQ ,A";
    std::mt19937 rng(1222);
    int matched = 0;
    for (const char *pattern : patterns) {
        ASSERT_TRUE(compiles(pattern)) << pattern;
        for (int round = 0; round < 3000; round++) {
            std::string text;
            for (int n = static_cast<int>(rng() % 14); n > 0; n--)
                text += alphabet[rng() % (sizeof alphabet - 1)];
            matched += expect_agrees(program, text, pattern);
        }
    }
    EXPECT_GT(matched, 1000);
}

// Programs whose elements each take one character, or a set number of
// them: anchored, ending with $, long ones, sets of many ranges, high
// codes.
TEST(RegexStart, FixedWidthPrograms)
{
    const char *const patterns[] = {
        "[AEIOU][AEIOU]", "[^A-Z ,]", ".", "..", ".\\{3\\}$", "A.C", "[0-9]\\{2\\}%$",
        "^[A-Z][0-9]", "^..$", "X\\{0\\}Y", "E\\{2\\}[^E]", "[AB]\\{64\\}", "[AB]\\{65\\}",
        ".\\{63\\}[AB]", "[A-C][A-C][A-C][A-C][A-C][A-C][A-C][A-C][A-C][A-C]", ",.*", "Z$",
    };
    const char alphabet[] = "ABECZ ,09%\x80\xc1\xc5";
    std::mt19937 rng(2212);
    int matched = 0;
    for (const char *pattern : patterns) {
        ASSERT_TRUE(compiles(pattern)) << pattern;
        for (int round = 0; round < 2000; round++) {
            std::string text;
            int n = static_cast<int>(rng() % 16);
            if (round % 10 == 0)
                n = 60 + static_cast<int>(rng() % 10);
            // Often few letters, so long runs of sets' members turn up.
            size_t letters = round % 10 == 0 ? 2 : round % 3 == 0 ? 3 : sizeof alphabet - 1;
            for (; n > 0; n--)
                text += alphabet[rng() % letters];
            matched += expect_agrees(program, text, pattern);
        }
    }
    EXPECT_GT(matched, 5000);
}

// Runs of counted characters longer than a food name, and a program
// longer than the food search's buffer.
TEST(RegexStart, LongRuns)
{
    ASSERT_TRUE(compiles("A\\{254\\}A\\{254\\}B"));
    for (int n : {506, 507, 508, 509})
        expect_agrees(program, repeat("A", n) + "B", "A{508}B");
    expect_agrees(program, repeat("A", 300) + "C" + repeat("A", 300) + "B", "A{508}B");

    static unsigned char big[1024];
    std::string pattern = repeat("A\\{200\\}", 150) + "B";
    ASSERT_EQ(re_compile(pattern.c_str(), big, big + sizeof big, 0), 0);
    for (int n : {29999, 30000, 30001}) {
        std::string text = repeat("A", n) + "B";
        EXPECT_EQ(expect_agrees(big, text, "A{200} x 150, B", 100000000), n >= 30000 ? 1 : 0) << n;
    }
}

// Many starred sets in a row, with high codes in the text.
TEST(RegexStart, ManyStarredSets)
{
    std::string pattern;
    for (int i = 0; i < 20; i++)
        pattern += i % 2 == 0 ? "[AB]*" : "[^C]*";
    pattern += "C";
    static unsigned char big[1024];
    ASSERT_EQ(re_compile(pattern.c_str(), big, big + sizeof big, 0), 0);
    for (const char *text : {"ABABC", "C", "AB", "XAC", "ABXC", "", "\xc1\xc3" "C"})
        expect_agrees(big, text, "twenty starred sets");
}

// A search follows the program as it stands: compiled again, changed by
// hand in place, or another program at another address.
TEST(RegexProgram, FollowsTheProgram)
{
    ASSERT_TRUE(compiles("BUTTER"));
    EXPECT_EQ(re_step("SALTED BUTTER", program), 1);
    EXPECT_EQ(re_step("BOTTER", program), 0);
    ASSERT_EQ(program[2], RE_CHAR);
    ASSERT_EQ(program[3], 'U');
    program[3] = 'O';
    EXPECT_EQ(re_step("SALTED BUTTER", program), 0);
    EXPECT_EQ(re_step("BOTTER", program), 1);

    unsigned char other[RE_PROGRAM_SIZE];
    memcpy(other, program, sizeof other);
    other[3] = 'A';
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(re_step("BATTER", other), 1);
        EXPECT_EQ(re_step("BATTER", program), 0);
        EXPECT_EQ(re_step("BOTTER", program), 1);
    }

    ASSERT_TRUE(compiles("BUTTER.*SALT"));
    EXPECT_EQ(re_step("BOTTER", program), 0);
    EXPECT_EQ(re_step("BUTTER, SALTED", program), 1);
    // The same bytes compiled from another pattern: a new compile.
    ASSERT_TRUE(compiles("[BC]HEESE"));
    EXPECT_EQ(re_step("CHEESE", program), 1);
    // A back-reference written in by hand: the element after the group.
    ASSERT_TRUE(compiles("\\(A\\)B"));
    EXPECT_EQ(re_step("AA", program), 0);
    ASSERT_EQ(program[6], RE_CHAR);
    program[6] = RE_BACKREF;
    program[7] = 0;
    const char *text = "XAA";
    EXPECT_EQ(re_step(text, program), 1);
    EXPECT_EQ(re_match_start, text + 1);
}

// An element code the matcher does not know ends every walk there.
TEST(RegexProgram, UnknownElement)
{
    const unsigned char bad[] = {RE_CHAR, 'A', 99, RE_END};
    EXPECT_EQ(re_step("AAA", bad), 0);
    const unsigned char good[] = {RE_CHAR, 'A', RE_CHAR, 'A', RE_END};
    EXPECT_EQ(re_step("XAA", good), 1);
}

// A program written by hand may hold the mark of no upper bound as a
// minimum too: 255 and 255 is 255 or more, as the matcher has always
// read it, for a character, any character and a set.
TEST(RegexProgram, OpenRangeOf255)
{
    ASSERT_TRUE(compiles("X"));  // not anchored
    unsigned char chars[] = {RE_CHAR | RE_RANGE, 'A', 255, 255, RE_END};
    unsigned char any[] = {RE_ANY | RE_RANGE, 255, 255, RE_CHAR, 'B', RE_END};
    unsigned char set[2 + RE_SET_BYTES + 2] = {RE_SET | RE_RANGE};
    set[1 + ('A' >> 3)] = static_cast<unsigned char>(1 << ('A' & 7));
    set[1 + RE_SET_BYTES] = 255;
    set[2 + RE_SET_BYTES] = 255;
    set[3 + RE_SET_BYTES] = RE_END;
    for (int n : {254, 255, 256, 300}) {
        std::string text = "C" + repeat("A", n) + "B";
        expect_agrees(chars, text, "A{255,}");
        expect_agrees(any, text, ".{255,}B");
        expect_agrees(set, text, "[A]{255,}");
    }
}

bool any_character(unsigned char)
{
    return true;
}

bool no_comma(unsigned char c)
{
    return c != ',';
}

// The texts every match holds, in the program's order, joined by '|'.
void join_text(const char *text, size_t length, void *data)
{
    std::string *joined = static_cast<std::string *>(data);
    if (!joined->empty())
        *joined += '|';
    joined->append(text, length);
}

TEST(RegexNeededText, FromTheRuns)
{
    struct {
        const char *pattern;
        bool (*allowed)(unsigned char);
        const char *texts;
    } cases[] = {
        {"BUTTER", any_character, "BUTTER"},
        {"^B\\(UT\\)TER$", any_character, "BUTTER"},
        {"BUTTER, SALTED", any_character, "BUTTER, SALTED"},
        {"BUTTER, SALTED", no_comma, "BUTTER| SALTED"},
        {"A*BC.DE", any_character, "BC|DE"},
        {"O\\{3\\}", any_character, "OOO"},
        {"XO\\{1,2\\}Y", any_character, "XO|Y"},
        {"[AB]", any_character, ""},
        {"\\(AB\\)\\1", any_character, "AB"},
        {"AB*C\\{0\\}D", any_character, "A|D"},
        {"XC\\{0\\}D", any_character, "XD"},
        {"E.*A.*R.*J", any_character, "E|A|R|J"},
        {"\\(A*\\)QQ\\1Z$", any_character, "QQ|Z"},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(compiles(c.pattern)) << c.pattern;
        std::string joined;
        RePlan plan;
        re_plan(program, &plan);
        re_needed_texts(&plan, c.allowed, join_text, &joined);
        EXPECT_EQ(joined, c.texts) << c.pattern;
    }
}

// The set of fewest characters, and its longest run, that every match
// holds: of one element, or of elements side by side.
TEST(RegexNeededRun, FromTheElements)
{
    struct {
        const char *pattern;
        const char *set;
        int run;
    } cases[] = {
        {"[0-9][0-9][0-9]", "0123456789", 3},
        {"Q[A-Z]", "Q", 1},
        {"[A-Z]\\{14,\\}", "ABCDEFGHIJKLMNOPQRSTUVWXYZ", 14},
        {"A\\{2,5\\}B", "A", 2},
        // The back-reference takes a digit of the piece again.
        {"\\([0-9]\\)[0-9]\\1", "0123456789", 3},
        {"\\(Q\\)[A-Z]\\1", "Q", 1},
        {"\\(.\\)\\1Q", "Q", 1},
        {"[0-9]\\{0,3\\}X", "X", 1},
        {"^[AB]*[AB][AB]", "AB", 2},
        {"[AB]C*[AB]", "AB", 1},
        {"A.B", "A", 1},
        {"\\(AB\\)\\1", "A", 1},
        {".*", "", 0},
        {"^$", "", 0},
        {"A*B*", "", 0},
        {"\\(.*\\)\\1", "", 0},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(compiles(c.pattern)) << c.pattern;
        RePlan plan;
        re_plan(program, &plan);
        bool set[256];
        EXPECT_EQ(re_needed_run(&plan, set), c.run) << c.pattern;
        EXPECT_EQ(members(set), c.set) << c.pattern;
    }
}

}  // namespace
