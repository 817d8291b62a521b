// The line reader takes its file a block at a time; what it gives, and
// the positions it counts, must be exactly those of a plain byte-by-byte
// reading, written out here as the rule itself.  The files are built so
// that lines, carriage returns and Ctrl-Z marks fall on the block limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "temp_file.h"
#include "text.h"

namespace {

// The rule, over a plain stream.
struct RuleFile {
    FILE *file;
    long long position;
    bool ended;
};

int rule_next_byte(RuleFile &r)
{
    if (r.ended)
        return EOF;
    int c = getc(r.file);
    if (c == EOF)
        return EOF;
    if (c == 26) {
        r.ended = true;
        return EOF;
    }
    r.position++;
    return c;
}

LineRead rule_read_line(RuleFile &r, char *buf, int *length)
{
    int n = 0;
    int c = EOF;
    while (n < LINE_MAX_CHARS && (c = rule_next_byte(r)) != EOF) {
        if (c == '\r')
            continue;
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    *length = n;
    if (n == 0)
        return LINE_END;
    if (n < LINE_MAX_CHARS || buf[n - 1] == '\n')
        return LINE_WHOLE;
    while ((c = rule_next_byte(r)) == '\r') {
    }
    if (c == EOF)
        return LINE_WHOLE;
    ungetc(c, r.file);
    r.position--;
    return LINE_LONG;
}

void rule_skip_rest_of_line(RuleFile &r)
{
    int c;
    while ((c = rule_next_byte(r)) != EOF && c != '\n') {
    }
}

struct Step {
    LineRead kind;
    std::string bytes;
    long long position;
};

// Every line to the end, with the rest of a long line skipped when skip
// is set (as the override file is read) or read as the next line.
std::vector<Step> read_all(const std::string &path, bool skip, bool rule)
{
    std::vector<Step> steps;
    char buf[LINE_BUFFER_SIZE];
    RuleFile r = {nullptr, 0, false};
    // Too big for the stack of a test thread that holds two.
    static TextFile text;
    if (rule) {
        r.file = fopen(path.c_str(), "r");
        EXPECT_NE(r.file, nullptr);
    } else {
        EXPECT_TRUE(open_text(text, path.c_str()));
    }
    for (;;) {
        int n = -1;
        LineRead kind = rule ? rule_read_line(r, buf, &n) : read_line(text, buf, &n);
        if (kind == LINE_LONG && skip) {
            if (rule)
                rule_skip_rest_of_line(r);
            else
                skip_rest_of_line(text);
        }
        steps.push_back({kind, std::string(buf, static_cast<size_t>(n)),
                         rule ? r.position : text.position});
        if (kind == LINE_END)
            break;
    }
    if (rule)
        fclose(r.file);
    else
        close_text(text);
    return steps;
}

void expect_same_as_rule(const std::string &what, const std::string &contents)
{
    TempFile file(contents);
    std::string path = file.path();
    for (bool skip : {true, false}) {
        std::vector<Step> want = read_all(path, skip, true);
        std::vector<Step> got = read_all(path, skip, false);
        ASSERT_EQ(got.size(), want.size()) << what << (skip ? ", skipping" : "");
        for (size_t i = 0; i < want.size(); i++) {
            EXPECT_EQ(got[i].kind, want[i].kind) << what << ", line " << i;
            EXPECT_EQ(got[i].bytes, want[i].bytes) << what << ", line " << i;
            EXPECT_EQ(got[i].position, want[i].position) << what << ", line " << i;
        }
    }
}

// Short lines up to a little before the end of the first block, then
// tail, so that tail straddles the limit.
std::string at_block_limit(int before_limit, const std::string &tail)
{
    std::string s;
    while (static_cast<int>(s.size()) < TEXT_BLOCK_SIZE - before_limit - 10)
        s += "203,0.85\n";
    s += std::string(static_cast<size_t>(TEXT_BLOCK_SIZE - before_limit) - s.size() - 1, 'p');
    s += '\n';
    return s + tail;
}

TEST(TabulixBlockReader, BlockLimitsChangeNothing)
{
    const std::string x600(600, 'x');
    struct Case {
        std::string what;
        std::string contents;
    };
    std::vector<Case> cases;
    for (int before : {0, 1, 2, 5, 300, 511, 512}) {
        std::string at = " " + std::to_string(before) + " before the limit";
        cases.push_back({"line" + at, at_block_limit(before, "01001,\"A\",2\n204,1\n")});
        cases.push_back({"CR LF" + at, at_block_limit(before, "a\r\nb\r\n\r\n")});
        cases.push_back({"CR run" + at, at_block_limit(before, "\r\r\r\r\r\r\na\n")});
        cases.push_back({"Ctrl-Z" + at, at_block_limit(before, "ab\x1a" "cd\nef\n")});
        cases.push_back({"long line" + at, at_block_limit(before, x600 + "\nnext\n")});
        cases.push_back({"Ctrl-Z in the rest of a long line" + at,
                         at_block_limit(before, x600 + "\x1a" "past\nnext\n")});
        cases.push_back({"511 and CRs" + at,
                         at_block_limit(before, std::string(511, 'y') + "\r\r\nz\n")});
        cases.push_back({"511 and CRs at the end" + at,
                         at_block_limit(before, std::string(511, 'y') + "\r\r")});
        cases.push_back({"511, CR, Ctrl-Z" + at,
                         at_block_limit(before, std::string(511, 'y') + "\r\x1a" "q\n")});
        cases.push_back({"zero bytes" + at, at_block_limit(before, std::string("a\0b\n\0\n", 6))});
    }
    cases.push_back({"Ctrl-Z in the second block",
                     at_block_limit(100, std::string(200, 'k') + "\n\x1a" "after\n")});
    cases.push_back({"three blocks of lines", std::string(3 * TEXT_BLOCK_SIZE / 10, 'x') + "\n" +
                                                  at_block_limit(3, at_block_limit(7, "end"))});
    for (const Case &c : cases)
        expect_same_as_rule(c.what, c.contents);
}

TEST(TabulixBlockReader, GeneratedFilesMatchTheRule)
{
    std::mt19937 random(4242);
    const char special[] = {'\n', '\r', '\r', 26, '\0', ',', '"'};
    for (int round = 0; round < 12; round++) {
        std::string contents;
        size_t size = TEXT_BLOCK_SIZE / 2 + random() % (2 * TEXT_BLOCK_SIZE);
        while (contents.size() < size) {
            unsigned pick = random() % 1000;
            if (pick < 60)
                contents += '\n';
            else if (pick < 64)
                contents += std::string(500 + random() % 30, 'L');
            else if (pick < 70)
                contents += special[random() % sizeof special];
            else
                contents += static_cast<char>('0' + pick % 10);
        }
        // A mark ends most files early; keep it to a few of them.
        if (round % 3 != 0)
            std::replace(contents.begin(), contents.end(), static_cast<char>(26), 'Z');
        expect_same_as_rule("round " + std::to_string(round), contents);
    }
}

}  // namespace
