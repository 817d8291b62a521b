// The pattern compiler: error numbers and their order, the program bytes,
// the room rules at the buffer's edge.
#include "program.h"
#include "regex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<int>;

// A 256-byte program buffer with guard bytes on both sides, so a write
// outside it is seen.
struct Buffer {
    static constexpr int GUARD = 32;
    static constexpr unsigned char FILL = 0xA5;
    unsigned char raw[GUARD + RE_PROGRAM_SIZE + GUARD];

    Buffer() { memset(raw, 0, sizeof raw); fill_guards(); }
    void fill_guards()
    {
        memset(raw, FILL, GUARD);
        memset(raw + GUARD + RE_PROGRAM_SIZE, FILL, GUARD);
    }
    unsigned char *begin() { return raw + GUARD; }
    unsigned char *end() { return raw + GUARD + RE_PROGRAM_SIZE; }
    bool guards_intact() const
    {
        for (int i = 0; i < GUARD; i++)
            if (raw[i] != FILL || raw[GUARD + RE_PROGRAM_SIZE + i] != FILL)
                return false;
        return true;
    }
    int compile(const std::string &pattern, int delimiter = 0)
    {
        return re_compile(pattern.c_str(), begin(), end(), delimiter);
    }
    // The program up to and including its RE_END (or the whole buffer).
    Bytes program()
    {
        Bytes out;
        const unsigned char *e = begin();
        while (e < end()) {
            int size = re_element_size(*e);
            if (size == 0)
                break;
            for (int i = 0; i < size && e + i < end(); i++)
                out.push_back(e[i]);
            if (*e == RE_END)
                break;
            e += size;
        }
        return out;
    }
};

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

struct ErrorCase {
    const char *pattern;
    int error;
};

// Each pattern on its own, into a fresh buffer.
const ErrorCase error_cases[] = {
    // Counts.
    {"A\\{254\\}", 0},
    {"A\\{255\\}", 11},
    {"A\\{99999\\}", 11},
    {"A\\{4294967297\\}", 11},  // wraps to 1 in 32 bits
    {"A\\{18446744073709551617\\}", 11},
    {"A\\{1,255\\}", 11},
    {"A\\{0000000000000000000000002\\}", 0},
    {"A\\{2", 16},
    {"A\\{X\\}", 16},
    {"A\\{\\}", 16},
    {"A\\{,2\\}", 16},
    {"A\\{2}", 16},
    {"A\\{2X\\}", 16},
    {"A\\{1,X\\}", 16},
    {"A\\{1,2", 16},
    {"A\\{", 16},
    {"A\\{999X\\}", 16},  // the whole number is read before its value counts
    {"A\\{2\\", 45},
    {"A\\{2\\X", 45},
    {"A\\{2,\\", 45},
    {"A\\{2,\\X", 45},
    {"A\\{1,2\\x", 45},
    {"A\\{3,2\\}", 46},
    {"A\\{1,2,3\\}", 44},
    {"A\\{1,2,\\}", 44},
    {"A\\{1,300,\\}", 11},  // the second number's value comes before its comma
    {"A\\{300,2\\}", 11},
    {"A\\{3,2\\X", 45},     // the brace before the order of the counts
    {"A\\{2,\\}", 0},
    {"A\\{0\\}", 0},
    {"A\\{0,0\\}", 0},
    {"A\\{254,254\\}", 0},
    {"A\\{254,\\}", 0},
    // A second range, a range on a back-reference.
    {"A\\{2\\}\\{3\\}", 44},
    {"A\\{2\\}\\{X", 44},   // refused before its numbers are read
    {"A*\\{2\\}\\{3\\}", 44},
    {"A\\{2\\}*\\{3\\}", 44},
    {"\\(A\\)\\1\\{2\\}", 44},
    {"\\(A\\)\\1*\\{2\\}", 44},
    {"\\(A\\)\\1\\{", 44},
    {"A\\{2\\}B\\{3\\}", 0},
    // Groups.
    {"\\(A\\(B\\)\\)", 42},
    {"\\(A\\)\\)", 42},
    {"\\)", 42},
    {"A\\)\\(", 42},
    {"\\(A\\(B", 0},
    {"\\(A\\)\\(B\\)\\(C\\)", 0},
    {"\\(\\(\\(\\(\\(\\(\\(\\(\\(", 0},
    {"\\(\\(\\(\\(\\(\\(\\(\\(\\(\\(", 43},
    {"\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)\\(\\)", 43},
    {"\\(A\\)\\2", 25},
    {"\\(A\\1\\)", 25},
    {"\\1", 25},
    {"\\(A\\)\\(B\\)\\2\\1", 0},
    {"\\(A\\)\\9", 25},
    // Escapes.
    {"A\\\n", 36},
    {"\\\nA", 36},
    {"A\\", 0},
    {"\\", 0},
    // Sets.
    {"[ABC", 49},
    {"[A-", 49},
    {"[A\\", 49},
    {"[", 49},
    {"[]", 49},
    {"[^", 49},
    {"[^]", 49},
    {"[A\nB]", 49},
    {"[\n]", 49},
    {"[A-\\", 49},
    {"[]A]", 0},
    {"[A-]", 0},
    {"[\\\n]", 0},  // an escaped newline is a member
    // The first fault decides.
    {"\\)\\{300\\}", 42},
    {"\\1[", 25},
    {"[A]\\{300\\}\\)", 11},
    {"\\(A\\)\\)\\1", 42},
    // Empty patterns into a buffer that holds nothing.
    {"", 41},
    {"\n", 41},
    {"\nA", 41},
    // Special characters that are ordinary here.
    {"*A", 0},
    {"^*", 0},
    {"\\(*\\)", 0},
    {"\\{2\\}", 0},
    {"\\(\\{2\\}\\)", 0},
    {"A$B", 0},
    {"$$", 0},
    {"^^", 0},
};

TEST(RegexCompile, ErrorNumbers)
{
    for (const ErrorCase &c : error_cases) {
        Buffer b;
        EXPECT_EQ(b.compile(c.pattern), c.error) << "pattern: " << c.pattern;
        EXPECT_TRUE(b.guards_intact()) << "pattern: " << c.pattern;
    }
}

TEST(RegexCompile, FailedCompileLeavesNothingCompiled)
{
    Buffer b;
    ASSERT_EQ(b.compile("ABC"), 0);
    ASSERT_EQ(b.compile("AB\\{3,2\\}"), 46);
    EXPECT_EQ(b.begin()[0], 0);
    EXPECT_EQ(b.compile(""), 41);
    EXPECT_EQ(re_step("ABC", b.begin()), 0);
}

struct BytesCase {
    const char *pattern;
    Bytes program;
    bool anchored;
};

const int A = 'A', B = 'B';

const BytesCase bytes_cases[] = {
    {"A", {RE_CHAR, A, RE_END}, false},
    {"^A", {RE_CHAR, A, RE_END}, true},
    {"^", {RE_END}, true},
    {"$", {RE_EOL, RE_END}, false},
    {"^$", {RE_EOL, RE_END}, true},
    {"A*", {RE_CHAR | RE_STAR, A, RE_END}, false},
    {".", {RE_ANY, RE_END}, false},
    {".*", {RE_ANY | RE_STAR, RE_END}, false},
    {"A\\{2\\}", {RE_CHAR | RE_RANGE, A, 2, 2, RE_END}, false},
    {"A\\{2\\}*", {RE_CHAR | RE_RANGE, A, 2, 2, RE_END}, false},
    {"A*\\{2\\}", {RE_CHAR | RE_RANGE, A, 2, 2, RE_END}, false},
    {"A**", {RE_CHAR | RE_STAR, A, RE_END}, false},
    {"A\\{2,\\}", {RE_CHAR | RE_RANGE, A, 2, RE_NO_UPPER_BOUND, RE_END}, false},
    {"A\\{1,3\\}", {RE_CHAR | RE_RANGE, A, 1, 3, RE_END}, false},
    {".\\{0,3\\}", {RE_ANY | RE_RANGE, 0, 3, RE_END}, false},
    {"A$B", {RE_CHAR, A, RE_CHAR, '$', RE_CHAR, B, RE_END}, false},
    {"A\\$", {RE_CHAR, A, RE_CHAR, '$', RE_END}, false},
    {"A$", {RE_CHAR, A, RE_EOL, RE_END}, false},
    {"*A", {RE_CHAR, '*', RE_CHAR, A, RE_END}, false},
    {"**", {RE_CHAR | RE_STAR, '*', RE_END}, false},
    {"^*", {RE_CHAR, '*', RE_END}, true},
    {"^**", {RE_CHAR | RE_STAR, '*', RE_END}, true},
    {"A^", {RE_CHAR, A, RE_CHAR, '^', RE_END}, false},
    {"\\(*\\)*",
     {RE_GROUP_START, 0, RE_CHAR, '*', RE_GROUP_END, 0, RE_CHAR, '*', RE_END}, false},
    {"\\(A\\)\\1*",
     {RE_GROUP_START, 0, RE_CHAR, A, RE_GROUP_END, 0, RE_BACKREF | RE_STAR, 0, RE_END},
     false},
    {"\\(A\\)\\(B\\)\\2\\1",
     {RE_GROUP_START, 0, RE_CHAR, A, RE_GROUP_END, 0, RE_GROUP_START, 1, RE_CHAR, B,
      RE_GROUP_END, 1, RE_BACKREF, 1, RE_BACKREF, 0, RE_END},
     false},
    {"\\{2\\}", {RE_CHAR, '{', RE_CHAR, '2', RE_CHAR, '}', RE_END}, false},
    {"^\\{2\\}", {RE_CHAR, '{', RE_CHAR, '2', RE_CHAR, '}', RE_END}, true},
    {"\\(\\{2\\}\\)",
     {RE_GROUP_START, 0, RE_CHAR, '{', RE_CHAR, '2', RE_CHAR, '}', RE_GROUP_END, 0, RE_END},
     false},
    {"\\n", {RE_CHAR, '\n', RE_END}, false},
    {"\\N", {RE_CHAR, 'N', RE_END}, false},
    {"\\.\\*\\[\\\\\\^\\$\\}\\0",
     {RE_CHAR, '.', RE_CHAR, '*', RE_CHAR, '[', RE_CHAR, '\\', RE_CHAR, '^', RE_CHAR, '$',
      RE_CHAR, '}', RE_CHAR, '0', RE_END},
     false},
    // A backslash that ends the pattern is an ordinary backslash.
    {"A\\", {RE_CHAR, A, RE_CHAR, '\\', RE_END}, false},
    {"\\", {RE_CHAR, '\\', RE_END}, false},
    {"\\*", {RE_CHAR, '*', RE_END}, false},
    {"]{}-+?()", {RE_CHAR, ']', RE_CHAR, '{', RE_CHAR, '}', RE_CHAR, '-', RE_CHAR, '+',
                  RE_CHAR, '?', RE_CHAR, '(', RE_CHAR, ')', RE_END}, false},
    // A newline ends the pattern; what follows is ignored.
    {"AB\nC[", {RE_CHAR, A, RE_CHAR, B, RE_END}, false},
    {"A$\nB", {RE_CHAR, A, RE_EOL, RE_END}, false},
    {"\xC1", {RE_CHAR, 0xC1, RE_END}, false},
};

TEST(RegexCompile, ProgramBytes)
{
    for (const BytesCase &c : bytes_cases) {
        Buffer b;
        ASSERT_EQ(b.compile(c.pattern), 0) << "pattern: " << c.pattern;
        EXPECT_EQ(b.program(), c.program) << "pattern: " << c.pattern;
        EXPECT_EQ(re_anchored, c.anchored) << "pattern: " << c.pattern;
    }
}

TEST(RegexCompile, SetElementLayout)
{
    Buffer b;
    ASSERT_EQ(b.compile("[AC]*[B]\\{1,2\\}X"), 0);
    Bytes star = {RE_SET | RE_STAR, 0, 0, 0, 0, 0, 0, 0, 0, 0x0A, 0, 0, 0, 0, 0, 0, 0};
    Bytes ranged = {RE_SET | RE_RANGE, 0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0, 0, 0, 0, 1, 2};
    Bytes expected = star;
    expected.insert(expected.end(), ranged.begin(), ranged.end());
    expected.insert(expected.end(), {RE_CHAR, 'X', RE_END});
    EXPECT_EQ(b.program(), expected);
}

TEST(RegexCompile, Delimiter)
{
    struct {
        const char *pattern;
        int delimiter;
        Bytes program;
    } cases[] = {
        {"AB/CD", '/', {RE_CHAR, A, RE_CHAR, B, RE_END}},
        {"A$/x", '/', {RE_CHAR, A, RE_EOL, RE_END}},
        {"AB", '/', {RE_CHAR, A, RE_CHAR, B, RE_END}},  // still ends at the zero
        {"A$", '/', {RE_CHAR, A, RE_EOL, RE_END}},
        {"A\\/B/", '/', {RE_CHAR, A, RE_CHAR, '/', RE_CHAR, B, RE_END}},
        {"A\xE9Z", static_cast<signed char>('\xE9'), {RE_CHAR, A, RE_END}},
        {"A\xE9Z", 0xE9, {RE_CHAR, A, RE_END}},
    };
    for (const auto &c : cases) {
        Buffer b;
        ASSERT_EQ(b.compile(c.pattern, c.delimiter), 0) << c.pattern;
        EXPECT_EQ(b.program(), c.program) << c.pattern;
    }
    Buffer b;
    EXPECT_EQ(b.compile("/A", '/'), 41);
    EXPECT_EQ(b.compile("[A/]", '/'), 0);  // inside a set it is a member
}

// The codes whose bits a compiled set holds.
std::set<int> set_members(const std::string &pattern)
{
    Buffer b;
    std::set<int> members;
    EXPECT_EQ(b.compile(pattern), 0) << pattern;
    EXPECT_EQ(b.begin()[0], RE_SET) << pattern;
    EXPECT_EQ(b.begin()[1 + RE_SET_BYTES], RE_END) << pattern;
    for (int code = 0; code < 128; code++)
        if (b.begin()[1 + code / 8] & (1 << (code % 8)))
            members.insert(code);
    EXPECT_TRUE(b.guards_intact()) << pattern;
    return members;
}

std::set<int> codes(int from, int to, std::set<int> more = {})
{
    for (int c = from; c <= to; c++)
        more.insert(c);
    return more;
}

std::set<int> all_but(std::set<int> out)
{
    std::set<int> in;
    for (int c = 1; c < 128; c++)
        if (!out.count(c))
            in.insert(c);
    return in;
}

TEST(RegexCompile, SetMembers)
{
    struct {
        const char *pattern;
        std::set<int> members;
    } cases[] = {
        {"[A]", {'A'}},
        {"[]A]", {']', 'A'}},
        {"[^]A]", all_but({']', 'A'})},
        {"[^A]", all_but({'A'})},
        {"[A-]", {'A', '-'}},
        {"[-A]", {'-', 'A'}},
        {"[Z-A]", {'Z', 'A'}},
        {"[A-A]", {'A'}},
        {"[A-C-E]", codes('A', 'E')},
        {"[A-C-]", codes('A', 'C', {'-'})},
        {"[!--/]", codes('!', '-', {'/'})},
        {"[A-\\]]", codes('A', '[', {']'})},
        {"[a-\\z]", {'a', 'z'}},
        {"[\\]]", {']'}},
        {"[\\^]", {'^'}},
        {"[\\-]", {'-'}},
        {"[\\\\]", {'\\'}},
        {"[\\n]", {'\n'}},
        {"[A-\n]", {'A', '\n'}},  // a newline may end a range
        {"[\\A]", {'A'}},
        {"[A^]", {'A', '^'}},
        {"[^^]", all_but({'^'})},
        {"[^-]", all_but({'-'})},
        {"[-]", {'-'}},
        {"[]-a]", codes(']', 'a')},
        {"[\x01-\x7f]", codes(1, 127)},
        {"[^\x01-\x7f]", {}},
        // Codes above 127 go by their low seven bits; 128 holds none.
        {"[\xC1]", {'A'}},
        {"[\x80]", {}},
        {"[\x80-\x82]", {1, 2}},
        {"[\xFF]", {127}},
        {"[^\xC1]", all_but({'A'})},
        {"[^\x80]", all_but({})},
        {"[\x7E-\x81]", {126, 127, 1}},
        {"[A-\xC1]", codes(1, 127)},
        {"[\xC1-\xC3]", codes('A', 'C')},
        {"[\xFE-\xFF]", {126, 127}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(set_members(c.pattern), c.members) << c.pattern;
}

TEST(RegexCompile, RoomForOrdinaryCharacters)
{
    Buffer b;
    ASSERT_EQ(b.compile(repeat("A", 127)), 0);
    Bytes program = b.program();
    EXPECT_EQ(program.size(), 255u);
    EXPECT_EQ(program.back(), RE_END);
    EXPECT_EQ(b.begin()[255], 0);  // the last byte is left alone
    EXPECT_EQ(b.compile(repeat("A", 128)), 50);
    EXPECT_EQ(b.compile(repeat("A", 300)), 50);
    EXPECT_TRUE(b.guards_intact());
}

// Each row: a prefix of n one-byte elements ('.'), then a tail, into a
// 256-byte buffer; the tail's bytes decide whether it fits.
TEST(RegexCompile, RoomAtTheEdge)
{
    struct {
        int dots;
        const char *tail;
        int error;
    } cases[] = {
        {255, "", 0},          // 255 elements and RE_END
        {256, "", 50},
        {254, "$", 0},
        {255, "$", 50},
        {253, "A", 0},
        {254, "A", 50},
        {238, "[A]", 0},       // the set ends at byte 254, RE_END at 255
        {239, "[A]", 50},
        {239, "[", 50},        // room is tested before the members
        {239, "[A", 50},
        {238, "[A", 49},
        {253, "\\(", 0},
        {254, "\\(", 50},
        {254, "\\(\\)", 50},
        {252, "\\(\\)", 50},
        {251, "\\(\\)", 0},
        {252, ".\\{2\\}", 0},  // the counts at bytes 253 and 254
        {253, ".\\{2\\}", 50}, // the counts would end at byte 255
        {254, "\\{2\\}", 50},
        {253, ".\\{300\\}", 11},  // the counts are read before the room test
        {253, ".\\{3,2\\}", 46},
        {251, "A\\{2\\}", 0},
        {252, "A\\{2\\}", 50},
        {251, "*", 0},
        {255, "*", 0},         // '*' writes nothing
        {255, "\\{2\\}", 50},
    };
    for (const auto &c : cases) {
        Buffer b;
        std::string pattern = repeat(".", c.dots) + c.tail;
        EXPECT_EQ(b.compile(pattern), c.error) << c.dots << " + " << c.tail;
        EXPECT_TRUE(b.guards_intact()) << c.dots << " + " << c.tail;
    }

    // A program exactly filling the buffer ends with RE_END in its last byte.
    Buffer b;
    ASSERT_EQ(b.compile(repeat(".", 253) + ".\\{2,3\\}"), 50);
    ASSERT_EQ(b.compile(repeat(".", 252) + ".\\{2,3\\}"), 0);
    EXPECT_EQ(b.begin()[252], RE_ANY | RE_RANGE);
    EXPECT_EQ(b.begin()[253], 2);
    EXPECT_EQ(b.begin()[254], 3);
    EXPECT_EQ(b.begin()[255], RE_END);
}

TEST(RegexCompile, TinyBuffers)
{
    unsigned char buf[8];
    for (int size = 0; size <= 3; size++) {
        memset(buf, 0x77, sizeof buf);
        int expected_a = size >= 3 ? 0 : 50;
        EXPECT_EQ(re_compile("A", buf, buf + size, 0), expected_a) << size;
        EXPECT_EQ(buf[size], 0x77) << size;
        memset(buf, 0x77, sizeof buf);
        EXPECT_EQ(re_compile("^", buf, buf + size, 0), size >= 1 ? 0 : 50) << size;
        EXPECT_EQ(buf[size], 0x77) << size;
    }
    EXPECT_EQ(re_compile("", buf, buf, 0), 41);
}

TEST(RegexCompile, EmptyPatternKeepsTheProgram)
{
    Buffer b;
    ASSERT_EQ(b.compile("^AB*"), 0);
    Bytes before = b.program();
    ASSERT_TRUE(re_anchored);
    EXPECT_EQ(b.compile(""), 0);
    EXPECT_EQ(b.program(), before);
    EXPECT_TRUE(re_anchored);
    EXPECT_EQ(b.compile("\nXYZ"), 0);
    EXPECT_EQ(b.program(), before);
    EXPECT_EQ(re_step("ABBB", b.begin()), 1);
    EXPECT_EQ(re_step("XAB", b.begin()), 0);

    // A non-empty compile replaces the program and clears the anchor.
    ASSERT_EQ(b.compile("B"), 0);
    EXPECT_FALSE(re_anchored);
    EXPECT_EQ(re_step("XAB", b.begin()), 1);
}

TEST(RegexCompile, RecompileGivesTheSameProgram)
{
    Buffer b;
    ASSERT_EQ(b.compile("\\(A*\\)[^B]\\{2,\\}\\1$"), 0);
    Bytes first = b.program();
    ASSERT_EQ(b.compile("\\(A*\\)[^B]\\{2,\\}\\1$"), 0);
    EXPECT_EQ(b.program(), first);
}

}  // namespace
