// The text reader and the quoted-name reader work a block at a time; they
// must give exactly what a plain byte-by-byte reading gives.  Each is
// checked against such a reading, written out here as the rule itself, on
// hand-picked files, on files whose lines fall on the block limits, and on
// many generated ones, with each of the long-line policies the programs
// use: the rest of a long line passed over, or read as the next line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format.h"
#include "temp_file.h"
#include "text.h"

namespace {

// The block the food search reads the index through.
constexpr int INDEX_BLOCK_SIZE = 1 << 16;

// The rule: at most size - 1 bytes up to and with a newline; carriage
// returns dropped; a Ctrl-Z ends the file and stays in the stream.
int rule_read_line(FILE *file, char *buf, int size)
{
    int n = 0;
    int c = EOF;
    while (n < size - 1 && (c = getc(file)) != EOF) {
        if (c == '\r')
            continue;
        if (c == 26) {
            ungetc(c, file);
            break;
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    if (size > 0)
        buf[n] = '\0';
    return n == 0 ? -1 : n;
}

void rule_skip_rest_of_line(FILE *file)
{
    int c;
    while ((c = getc(file)) != EOF && c != '\n') {
        if (c == 26) {
            ungetc(c, file);
            break;
        }
    }
}

struct Step {
    int result;         // bytes stored, -1 at the end
    std::string bytes;  // the buffer up to the result, zero bytes and all
    long position;      // after a line that ended with its newline, else -1
};

// Reads a file to its end, by the rule or by the reader: a piece that is
// cut is followed by skip_rest_of_line when skip is set, else its rest is
// the next line.  seeks lists positions to jump to (after that many
// lines), as the record loading and the interactive step back do; with
// text set, skip_lines_without runs before every line.
std::vector<Step> read_all(const char *path, int size, bool skip, bool rule, int block_size,
                           const std::vector<std::pair<int, long>> &seeks = {},
                           const std::string &text = "")
{
    FILE *f = nullptr;
    TextReader reader;
    std::vector<char> block(static_cast<size_t>(block_size));
    if (rule) {
        f = fopen(path, "r");
        EXPECT_NE(f, nullptr);
    } else {
        EXPECT_TRUE(open_text(reader, path, block.data(), block_size));
    }
    std::vector<Step> steps;
    std::vector<char> buf(static_cast<size_t>(size) + 1, 'x');
    for (int i = 0; i < 100000; i++) {
        for (const auto &seek : seeks) {
            if (seek.first != i)
                continue;
            if (rule)
                fseek(f, seek.second, SEEK_SET);
            else
                EXPECT_TRUE(seek_text(reader, seek.second));
        }
        int n;
        if (rule) {
            n = rule_read_line(f, buf.data(), size);
            if (n > 0 && skip && buf[static_cast<size_t>(n) - 1] != '\n')
                rule_skip_rest_of_line(f);
        } else {
            if (!text.empty())
                skip_lines_without(reader, text.data(), text.size());
            LineRead line = read_line(reader, buf.data(), size, &n);
            if (line == LINE_END)
                n = -1;
            if (line == LINE_LONG && skip)
                skip_rest_of_line(reader);
        }
        bool whole = n > 0 && buf[static_cast<size_t>(n) - 1] == '\n';
        long position = !whole ? -1 : rule ? ftell(f) : static_cast<long>(text_position(reader));
        steps.push_back({n, std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0), position});
        bool seek_ahead = false;
        for (const auto &seek : seeks)
            seek_ahead = seek_ahead || seek.first > i;
        if (n < 0 && !seek_ahead)
            break;
    }
    if (rule) {
        fclose(f);
    } else {
        EXPECT_FALSE(reader.failed);
        close_text(reader);
    }
    return steps;
}

void expect_same_as_rule(const std::string &what, const std::string &contents, int size,
                         bool skip, int block_size,
                         const std::vector<std::pair<int, long>> &seeks = {})
{
    TempFile file(contents);
    std::vector<Step> want = read_all(file.path(), size, skip, true, block_size, seeks);
    std::vector<Step> got = read_all(file.path(), size, skip, false, block_size, seeks);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].result, want[i].result) << what << ", line " << i;
        EXPECT_EQ(got[i].bytes, want[i].bytes) << what << ", line " << i;
        EXPECT_EQ(got[i].position, want[i].position) << what << ", line " << i;
    }
}

// Both policies, in a small block and in the index's.
void expect_both_policies(const std::string &what, const std::string &contents, int size,
                          const std::vector<std::pair<int, long>> &seeks = {})
{
    for (int block : {LINE_BUFFER_SIZE, INDEX_BLOCK_SIZE}) {
        std::string in = what + ", size " + std::to_string(size) + ", block " +
                         std::to_string(block);
        expect_same_as_rule(in + ", rest passed over", contents, size, true, block, seeks);
        expect_same_as_rule(in + ", rest as lines", contents, size, false, block, seeks);
    }
}

TEST(TextRule, GivesWhatTheByteRuleGives)
{
    const std::string x510(510, 'x');
    const std::string x511(511, 'x');
    struct Case {
        std::string what;
        std::string contents;
    };
    const std::vector<Case> cases = {
        {"empty file", ""},
        {"lines", "a\nbc\n\ndef\n"},
        {"no newline at the end", "a\nbc"},
        {"CR LF", "a\r\nbc\r\n"},
        {"CRs anywhere", "\ra\rb\r\r\n\r"},
        {"only CRs", "\r\r\r"},
        {"Ctrl-Z ends the file", "a\n\x1a" "b\nc\n"},
        {"Ctrl-Z inside a line", "ab\x1a" "c\n"},
        {"Ctrl-Z first", "\x1a" "abc\n"},
        {"zero bytes are text", std::string("a\0b\n\0\nc\0", 8)},
        {"zero byte in the last line", std::string("ab\n\0c", 5)},
        {"510 and newline", x510 + "\nz\n"},
        {"511 and newline", x511 + "\nz\n"},
        {"511 at the end", x511},
        {"510, CR, newline", x510 + "\r\nz"},
        {"511, CR, newline", x511 + "\r\nz"},
        {"509, CRs, newline", x510.substr(1) + "\r\r\r\nz"},
        {"CRs spread over a long line", std::string(300, 'a') + "\r" + std::string(300, 'b') + "\r\n"},
        {"511, Ctrl-Z", x511 + "\x1a" "more\n"},
        {"1,000 characters", std::string(1000, 'y') + "\nz\n"},
    };
    for (const Case &c : cases) {
        for (int size : {LINE_BUFFER_SIZE, 2, 3, 17})
            expect_both_policies(c.what, c.contents, size);
    }
}

TEST(TextRule, SeekingBackAfterACtrlZReadsAgain)
{
    // The record loading seeks in its data file; the mark must not stick
    // past a seek.
    const std::string contents = "one\ntwo\n\x1a" "three\n";
    expect_both_policies("seek to the start after the mark", contents, LINE_BUFFER_SIZE, {{4, 0}});
    expect_both_policies("seek past the mark", contents, LINE_BUFFER_SIZE, {{3, 9}});
    expect_both_policies("seek into a line", contents, LINE_BUFFER_SIZE, {{1, 2}, {3, 5}});
}

// Short lines up to a little before the end of the first index block,
// then tail, so that tail straddles the limit.
std::string at_block_limit(int before_limit, const std::string &tail)
{
    std::string s;
    while (static_cast<int>(s.size()) < INDEX_BLOCK_SIZE - before_limit - 40)
        s += "\"BUTTER, SALTED\", 0, 1001\n";
    s += std::string(static_cast<size_t>(INDEX_BLOCK_SIZE - before_limit) - s.size() - 1, 'p');
    s += '\n';
    return s + tail;
}

TEST(TextRule, BlockLimitsChangeNothing)
{
    const std::string x600(600, 'x');
    std::vector<std::pair<std::string, std::string>> cases;
    for (int before : {0, 1, 2, 5, 300, 511, 512}) {
        std::string at = " " + std::to_string(before) + " before the limit";
        cases.push_back({"line" + at, at_block_limit(before, "\"ARROWROOT FLOUR\", 9, 2\n")});
        cases.push_back({"CR LF" + at, at_block_limit(before, "a\r\nb\r\n\r\n")});
        cases.push_back({"CR run" + at, at_block_limit(before, "\r\r\r\r\r\r\na\n")});
        cases.push_back({"Ctrl-Z" + at, at_block_limit(before, "ab\x1a" "cd\nef\n")});
        cases.push_back({"long line" + at, at_block_limit(before, x600 + "\nnext\n")});
        cases.push_back({"Ctrl-Z in the rest of a long line" + at,
                         at_block_limit(before, x600 + "\x1a" "past\nnext\n")});
        cases.push_back({"511 and CRs" + at,
                         at_block_limit(before, std::string(511, 'y') + "\r\r\nz\n")});
        cases.push_back({"510, CR, newline" + at,
                         at_block_limit(before, std::string(510, 'y') + "\r\nz\n")});
        cases.push_back({"zero bytes" + at, at_block_limit(before, std::string("a\0b\n\0\n", 6))});
        cases.push_back({"no line end at the end" + at, at_block_limit(before, "last")});
    }
    cases.push_back({"Ctrl-Z alone", "\x1a"});
    cases.push_back({"Ctrl-Z in the second block",
                     at_block_limit(100, std::string(200, 'k') + "\n\x1a" "after\n")});
    cases.push_back({"a line longer than a block", std::string(3 * INDEX_BLOCK_SIZE / 2, 'L') +
                                                       "\nafter\n"});
    for (const auto &c : cases) {
        for (int size : {LINE_BUFFER_SIZE, 2, 7}) {
            std::string what = c.first + ", size " + std::to_string(size);
            expect_same_as_rule(what, c.second, size, true, INDEX_BLOCK_SIZE);
            expect_same_as_rule(what + ", rewound", c.second, size, true, INDEX_BLOCK_SIZE,
                                {{3, 0}});
        }
    }
}

// Files of the bytes that matter to the reader, with lines of all lengths
// around the line buffer's size, bigger than the block.
TEST(TextRule, GeneratedFilesMatchTheRule)
{
    std::mt19937 random(12345);
    const char alphabet[] = {'a', 'b', ',', '"', '\n', '\r', 26, '\0', ' '};
    for (int round = 0; round < 60; round++) {
        std::string contents;
        int lines = 1 + static_cast<int>(random() % 40);
        for (int i = 0; i < lines; i++) {
            int length = static_cast<int>(random() % 3 == 0 ? 500 + random() % 30 : random() % 120);
            for (int k = 0; k < length; k++) {
                // Mostly plain text; now and then a byte the reader treats apart.
                unsigned pick = random() % 100;
                contents += pick < 90 ? static_cast<char>('A' + pick % 26)
                                      : alphabet[random() % sizeof alphabet];
            }
            // Ctrl-Z is rare, so most files are read to their end.
            if (round % 4 != 0)
                std::replace(contents.begin(), contents.end(), static_cast<char>(26), 'Z');
            contents += '\n';
        }
        std::vector<std::pair<int, long>> seeks;
        if (round % 3 == 0)
            seeks = {{lines / 2, static_cast<long>(random() % (contents.size() + 1))}};
        for (int size : {LINE_BUFFER_SIZE, 64})
            expect_both_policies("round " + std::to_string(round), contents, size, seeks);
    }
    for (int round = 0; round < 8; round++) {
        std::string contents;
        size_t size = INDEX_BLOCK_SIZE / 3 + random() % (2 * INDEX_BLOCK_SIZE);
        while (contents.size() < size) {
            unsigned pick = random() % 1000;
            if (pick < 20)
                contents += '\n';
            else if (pick < 22)
                contents += std::string(500 + random() % 30, 'L');
            else if (pick < 28)
                contents += alphabet[random() % sizeof alphabet];
            else
                contents += static_cast<char>('A' + pick % 26);
        }
        if (round % 3 != 0)
            std::replace(contents.begin(), contents.end(), static_cast<char>(26), 'Z');
        expect_same_as_rule("large round " + std::to_string(round), contents, LINE_BUFFER_SIZE,
                            true, INDEX_BLOCK_SIZE, {{static_cast<int>(random() % 50), 0}});
    }
}

// Reads contents with skip_lines_without(text) before every line, and
// checks that the lines read are the rule's lines less some that do not
// hold text, even where their stored piece is cut or their carriage
// returns are still in the file.  Returns the number of results read, the
// end of the file included.
size_t expect_only_lines_without_skipped(const std::string &what, const std::string &contents,
                                         const std::string &text)
{
    TempFile file(contents);
    std::vector<Step> all = read_all(file.path(), LINE_BUFFER_SIZE, true, true, INDEX_BLOCK_SIZE);
    std::vector<Step> got =
        read_all(file.path(), LINE_BUFFER_SIZE, true, false, INDEX_BLOCK_SIZE, {}, text);
    // Each whole line of the file, carriage returns dropped, to see what
    // a passed-over line held beyond its stored piece.
    std::vector<std::string> whole;
    std::string current;
    for (char c : contents.substr(0, contents.find('\x1a'))) {
        if (c == '\r')
            continue;
        current += c;
        if (c == '\n') {
            whole.push_back(current);
            current.clear();
        }
    }
    if (!current.empty())
        whole.push_back(current);
    EXPECT_EQ(whole.size() + 1, all.size()) << what;
    if (whole.size() + 1 != all.size())
        return 0;

    size_t g = 0;
    for (size_t i = 0; i < all.size(); i++) {
        if (g < got.size() && got[g].result == all[i].result && got[g].bytes == all[i].bytes) {
            g++;
            continue;
        }
        // A line passed over.
        EXPECT_LT(i, whole.size()) << what << ": the end of the file was passed over";
        if (i < whole.size()) {
            EXPECT_EQ(whole[i].find(text), std::string::npos)
                << what << ", line " << i << " holds the text and was passed over";
        }
    }
    EXPECT_EQ(g, got.size()) << what << ": lines read that the file does not hold in order";
    return got.size();
}

TEST(TextRule, SkipsOnlyLinesWithoutTheText)
{
    const std::string line = "\"BUTTER, SALTED\", 0, 1001\n";
    const std::string text = "ARROWROOT";
    struct {
        const char *what;
        std::string contents;
        size_t read;  // results read, the end included; 0: any number
    } cases[] = {
        {"no line holds it", line + line + line, 1},
        {"the last line holds it", line + line + "\"ARROWROOT FLOUR\", 8, 2\n", 2},
        {"the first line holds it", "\"ARROWROOT FLOUR\", 8, 2\n" + line, 0},
        {"a carriage return inside it", line + "\"ARROW\rROOT\", 8, 2\n" + line, 0},
        {"CR LF lines", "\"A\"\r\n\"ARROWROOT\"\r\n\"B\"\r\n", 0},
        {"past the stored piece of a long line",
         line + "\"" + std::string(600, 'x') + "ARROWROOT\", 1, 2\n" + line, 0},
        {"after a Ctrl-Z", line + "\x1a\"ARROWROOT\"\n", 1},
        {"a Ctrl-Z inside it", line + "\"ARROW\x1aROOT\"\n", 0},
        {"no line end at the end", line + "\"ARROWROOT\"", 2},
        {"zero bytes", line + std::string("\"A\0ARROWROOT\"\n", 14) + line, 0},
        {"across the block limit", at_block_limit(4, "\"ARROWROOT\"\n" + line), 0},
        {"after the block limit", at_block_limit(0, line + "\"ARROWROOT\"\n"), 0},
    };
    for (const auto &c : cases) {
        size_t read = expect_only_lines_without_skipped(c.what, c.contents, text);
        if (c.read != 0) {
            EXPECT_EQ(read, c.read) << c.what;
        }
    }
    // The lines of a block that lack the text are all passed over at once.
    std::string block = at_block_limit(10, "\"ARROWROOT\"\n");
    EXPECT_LE(expect_only_lines_without_skipped("a block of lines", block, text), 4u);
}

TEST(TextRule, GeneratedSkipsPassOnlyLinesWithoutTheText)
{
    std::mt19937 random(77);
    const char *const texts[] = {"AB", "BA A", "C", "ABC"};
    const char special[] = {'\r', '\r', 26, '\0', ','};
    for (int round = 0; round < 24; round++) {
        std::string contents;
        size_t size = random() % (2 * INDEX_BLOCK_SIZE);
        // Each line begins with its own number, so no two are alike.
        for (int line = 0; contents.size() < size; line++) {
            contents += std::to_string(line) + ":";
            int length = static_cast<int>(random() % 40);
            for (int k = 0; k < length; k++) {
                unsigned pick = random() % 1000;
                if (pick < 3)
                    contents += std::string(500 + random() % 30, 'L');
                else if (pick < 40)
                    contents += special[random() % sizeof special];
                else
                    contents += "ABC "[pick % 4];
            }
            contents += '\n';
        }
        if (round % 4 != 0)
            std::replace(contents.begin(), contents.end(), static_cast<char>(26), 'Z');
        std::string text = texts[round % 4];
        expect_only_lines_without_skipped("round " + std::to_string(round), contents, text);
    }
}

// The rule for a quoted name: the first character passed over, the rest
// cut into pieces at commas and newlines (empty pieces passed over), the
// pieces joined by single commas until one ends with a double quote,
// which is dropped; the name cut to FOOD_NAME_SIZE - 1 characters.
bool rule_quoted_name(char *line, FieldReader &fields, char *dest)
{
    static char name[LINE_BUFFER_SIZE];
    int length = 0;
    bool closed = false;
    start_fields(fields, line[0] != '\0' ? line + 1 : line);
    for (char *piece = next_field(fields, ",\n"); piece; piece = next_field(fields, ",\n")) {
        if (length > 0)
            name[length++] = ',';
        int n = static_cast<int>(strlen(piece));
        memcpy(name + length, piece, static_cast<size_t>(n));
        length += n;
        if (name[length - 1] == '"') {
            closed = true;
            length--;
            break;
        }
    }
    name[length] = '\0';
    copy_text(dest, name, FOOD_NAME_SIZE);
    return closed;
}

struct NameResult {
    bool closed;
    std::string name;
    std::vector<std::string> rest;  // the fields after the name, as the loading reads them
};

NameResult name_of(const std::string &line, bool rule)
{
    char buf[LINE_BUFFER_SIZE];
    copy_text(buf, line.c_str(), LINE_BUFFER_SIZE);
    char dest[FOOD_NAME_SIZE];
    memset(dest, 'x', sizeof dest);
    FieldReader fields;
    NameResult r;
    r.closed = rule ? rule_quoted_name(buf, fields, dest) : read_quoted_name(buf, fields, dest);
    r.name = dest;
    const char *separators[] = {",", "\n", ",", "\"", ",\n"};
    for (const char *s : separators) {
        char *field = next_field(fields, s);
        r.rest.push_back(field ? field : "(none)");
    }
    return r;
}

void expect_same_name(const std::string &line)
{
    NameResult want = name_of(line, true);
    NameResult got = name_of(line, false);
    EXPECT_EQ(got.closed, want.closed) << line;
    EXPECT_EQ(got.name, want.name) << line;
    EXPECT_EQ(got.rest, want.rest) << line;
}

TEST(QuotedNameRule, ReadsNamesAsTheRuleDoes)
{
    const std::string long_name(150, 'L');
    const std::vector<std::string> lines = {
        "\"BUTTER, SALTED\", 0, 1001\n",
        "\"BUTTER\", 695, 20002\n",
        "\"\", 0, 1001\n",
        "\"CHEESE,, BRICK\", 12, 1002\n",
        "\",LEADING COMMA\", 1, 2\n",
        "\"TRAILING COMMA,\", 1, 2\n",
        "\"TWO,,\", 1, 2\n",
        "\"A\"B\", 1, 2\n",
        "\"A\"B, C\"\n",
        "\"QUOTE \"INSIDE\" WORDS\", 1, 2\n",
        "\"NO CLOSING QUOTE, 1, 2\n",
        "\"NO CLOSING QUOTE\n",
        "\"AT THE END\"",
        "\"AT THE END\"\n",
        "\"",
        "",
        "\"\"",
        "\"" + long_name + "\", 3, 4\n",
        "\"" + long_name + ", " + long_name + "\", 3, 4\n",
        "\"" + std::string(119, 'N') + "\", 3, 4\n",
        "\"" + std::string(118, 'N') + ",,X\", 3, 4\n",
        "\"" + std::string(119, 'N') + ",X\", 3, 4\n",
        "X\"NOT A QUOTE FIRST\", 1, 2\n",
        "\"A\",\"B\", 1, 2\n",
        "\"1/8'' FAT, COOKED\", 5, 6\n",
    };
    for (const std::string &line : lines)
        expect_same_name(line);
}

TEST(QuotedNameRule, GeneratedLinesMatchTheRule)
{
    std::mt19937 random(777);
    const char alphabet[] = {'A', 'B', ' ', ',', ',', '"', '"', '\'', '1'};
    for (int round = 0; round < 5000; round++) {
        std::string line = "\"";
        int length = static_cast<int>(random() % (round % 10 == 0 ? 300 : 40));
        for (int k = 0; k < length; k++)
            line += alphabet[random() % sizeof alphabet];
        if (random() % 2)
            line += "\", 10, 1001";
        if (random() % 4 != 0)
            line += '\n';
        expect_same_name(line);
    }
}

}  // namespace
