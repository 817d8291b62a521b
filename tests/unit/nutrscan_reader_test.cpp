// The line reader and the quoted-name reader read a block of bytes at a
// time; they must give exactly what a plain byte-by-byte reading gives.
// Each is checked against such a reading, written out here as the rule
// itself, on hand-picked lines and on many generated files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "run.h"
#include "search.h"
#include "temp_file.h"
#include "text.h"

// The search's object file refers to the run state of the driver.
RunState run = {0, 0, 0, "meal", 0, 0.0, 0, "", 0, 0, nullptr, 100.0, 0};
bool extra_line_due()
{
    return false;
}

namespace {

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
    int result;
    std::string bytes;  // the buffer up to the result, zero bytes and all
    long position;      // of the stream afterwards
};

// Reads contents to its end both ways, as the readers of the program do:
// a piece that is cut is followed by skip_rest_of_line when skip is set.
// seeks lists positions to jump to (after that many lines), as the record
// loading and the interactive step back do.
std::vector<Step> read_all(const std::string &contents, int size, bool skip, bool rule,
                           const std::vector<std::pair<int, long>> &seeks = {})
{
    TempFile file(contents);
    FILE *f = fopen(file.path(), "r");
    EXPECT_NE(f, nullptr);
    std::vector<Step> steps;
    std::vector<char> buf(static_cast<size_t>(size) + 1, 'x');
    for (int i = 0; i < 100000; i++) {
        for (const auto &seek : seeks) {
            if (seek.first == i)
                fseek(f, seek.second, SEEK_SET);
        }
        int n = rule ? rule_read_line(f, buf.data(), size) : read_line(f, buf.data(), size);
        if (n > 0 && skip && buf[static_cast<size_t>(n) - 1] != '\n') {
            if (rule)
                rule_skip_rest_of_line(f);
            else
                skip_rest_of_line(f);
        }
        steps.push_back({n, std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0), ftell(f)});
        bool seek_ahead = false;
        for (const auto &seek : seeks)
            seek_ahead = seek_ahead || seek.first > i;
        if (n < 0 && !seek_ahead)
            break;
    }
    fclose(f);
    return steps;
}

void expect_same_as_rule(const std::string &what, const std::string &contents, int size,
                         bool skip, const std::vector<std::pair<int, long>> &seeks = {})
{
    std::vector<Step> want = read_all(contents, size, skip, true, seeks);
    std::vector<Step> got = read_all(contents, size, skip, false, seeks);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].result, want[i].result) << what << ", line " << i;
        EXPECT_EQ(got[i].bytes, want[i].bytes) << what << ", line " << i;
        EXPECT_EQ(got[i].position, want[i].position) << what << ", line " << i;
    }
}

TEST(NutrscanLineReader, GivesWhatTheByteRuleGives)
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
        for (int size : {512, 2, 3, 17}) {
            expect_same_as_rule(c.what + ", size " + std::to_string(size), c.contents, size, true);
            expect_same_as_rule(c.what + ", pieces, size " + std::to_string(size), c.contents,
                                size, false);
        }
    }
}

TEST(NutrscanLineReader, SizeOneGivesNothing)
{
    TempFile file("abc\n");
    FILE *f = fopen(file.path(), "r");
    ASSERT_NE(f, nullptr);
    char buf[1] = {'x'};
    EXPECT_EQ(read_line(f, buf, 1), -1);
    EXPECT_EQ(buf[0], '\0');
    EXPECT_EQ(ftell(f), 0);
    fclose(f);
}

TEST(NutrscanLineReader, SeekingBackAfterACtrlZReadsAgain)
{
    // The record loading seeks in its data file; the mark must not stick
    // to the stream past a seek.
    const std::string contents = "one\ntwo\n\x1a" "three\n";
    expect_same_as_rule("seek to the start after the mark", contents, 512, true, {{4, 0}});
    expect_same_as_rule("seek past the mark", contents, 512, true, {{3, 9}});
    expect_same_as_rule("seek into a line", contents, 512, true, {{1, 2}, {3, 5}});
}

// Files of the bytes that matter to the reader, with lines of all lengths
// around the buffer size, bigger than the stream's buffer.
TEST(NutrscanLineReader, GeneratedFilesMatchTheRule)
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
        for (int size : {512, 64}) {
            std::string what = "round " + std::to_string(round) + ", size " + std::to_string(size);
            expect_same_as_rule(what, contents, size, true, seeks);
            expect_same_as_rule(what + ", pieces", contents, size, false, seeks);
        }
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

TEST(NutrscanQuotedName, ReadsNamesAsTheRuleDoes)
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

TEST(NutrscanQuotedName, GeneratedLinesMatchTheRule)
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
