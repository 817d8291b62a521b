// The index is read a block at a time.  Line by line, the block reader
// must give exactly what the stream's line reader gives with the rest of
// a long line passed over, and the lines it passes over in a search for a
// text must be lines without that text.  The files are built so that
// lines, carriage returns and Ctrl-Z marks fall on the block limits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "temp_file.h"
#include "text.h"

namespace {

struct Line {
    int result;
    std::string bytes;  // what was stored, zero bytes and all
};

// Every line to the end through the stream's reader: each cut piece
// followed by skip_rest_of_line.  rewind_after (when not negative) goes
// back to the start once, after that many lines.
std::vector<Line> stream_lines(const char *path, int size, int rewind_after)
{
    FILE *f = fopen(path, "r");
    EXPECT_NE(f, nullptr);
    std::vector<Line> lines;
    std::vector<char> buf(static_cast<size_t>(size) + 1);
    for (int i = 0;; i++) {
        if (i == rewind_after)
            rewind(f);
        int n = read_line(f, buf.data(), size);
        if (n > 0 && buf[static_cast<size_t>(n) - 1] != '\n')
            skip_rest_of_line(f);
        lines.push_back({n, std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0)});
        if (n < 0 && i >= rewind_after)
            break;
    }
    fclose(f);
    return lines;
}

// The same through the block reader; with text set, skip_lines_without
// runs before every line.
std::vector<Line> block_lines(const char *path, int size, int rewind_after,
                              const std::string &text = "")
{
    FILE *f = fopen(path, "r");
    EXPECT_NE(f, nullptr);
    auto reader = std::make_unique<BlockReader>();
    start_block_reader(*reader, f);
    std::vector<Line> lines;
    std::vector<char> buf(static_cast<size_t>(size) + 1);
    for (int i = 0;; i++) {
        if (i == rewind_after)
            rewind_block_reader(*reader);
        if (!text.empty())
            skip_lines_without(*reader, text.data(), text.size());
        int n = read_block_line(*reader, buf.data(), size);
        lines.push_back({n, std::string(buf.data(), n > 0 ? static_cast<size_t>(n) : 0)});
        if (n < 0 && i >= rewind_after)
            break;
    }
    fclose(f);
    return lines;
}

void expect_same_lines(const std::string &what, const std::string &contents, int size,
                       int rewind_after = -1)
{
    TempFile file(contents);
    std::vector<Line> want = stream_lines(file.path(), size, rewind_after);
    std::vector<Line> got = block_lines(file.path(), size, rewind_after);
    ASSERT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(got[i].result, want[i].result) << what << ", line " << i;
        EXPECT_EQ(got[i].bytes, want[i].bytes) << what << ", line " << i;
    }
}

// Short lines up to a little before the end of the first block, then
// tail, so that tail straddles the limit.
std::string at_block_limit(int before_limit, const std::string &tail)
{
    std::string s;
    while (static_cast<int>(s.size()) < TEXT_BLOCK_SIZE - before_limit - 40)
        s += "\"BUTTER, SALTED\", 0, 1001\n";
    s += std::string(static_cast<size_t>(TEXT_BLOCK_SIZE - before_limit) - s.size() - 1, 'p');
    s += '\n';
    return s + tail;
}

TEST(NutrscanBlockReader, BlockLimitsChangeNothing)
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
    cases.push_back({"empty file", ""});
    cases.push_back({"Ctrl-Z alone", "\x1a"});
    cases.push_back({"Ctrl-Z in the second block",
                     at_block_limit(100, std::string(200, 'k') + "\n\x1a" "after\n")});
    cases.push_back({"a line longer than a block", std::string(3 * TEXT_BLOCK_SIZE / 2, 'L') +
                                                       "\nafter\n"});
    for (const auto &c : cases) {
        for (int size : {LINE_BUFFER_SIZE, 2, 7}) {
            std::string what = c.first + ", size " + std::to_string(size);
            expect_same_lines(what, c.second, size);
            expect_same_lines(what + ", rewound", c.second, size, 3);
        }
    }
}

TEST(NutrscanBlockReader, GeneratedFilesMatchTheStreamReader)
{
    std::mt19937 random(2024);
    const char special[] = {'\n', '\r', '\r', 26, '\0', ',', '"'};
    for (int round = 0; round < 16; round++) {
        std::string contents;
        size_t size = TEXT_BLOCK_SIZE / 3 + random() % (2 * TEXT_BLOCK_SIZE);
        while (contents.size() < size) {
            unsigned pick = random() % 1000;
            if (pick < 20)
                contents += '\n';
            else if (pick < 22)
                contents += std::string(500 + random() % 30, 'L');
            else if (pick < 28)
                contents += special[random() % sizeof special];
            else
                contents += static_cast<char>('A' + pick % 26);
        }
        // A mark ends most files early; keep it to a few of them.
        if (round % 3 != 0)
            std::replace(contents.begin(), contents.end(), static_cast<char>(26), 'Z');
        std::string what = "round " + std::to_string(round);
        expect_same_lines(what, contents, LINE_BUFFER_SIZE);
        expect_same_lines(what + ", rewound", contents, LINE_BUFFER_SIZE,
                          static_cast<int>(random() % 50));
    }
}

TEST(NutrscanBlockReader, FailedReadEndsTheLines)
{
    // Reading a directory fails.
    FILE *f = fopen("/", "r");
    ASSERT_NE(f, nullptr);
    auto reader = std::make_unique<BlockReader>();
    start_block_reader(*reader, f);
    char buf[LINE_BUFFER_SIZE];
    skip_lines_without(*reader, "A", 1);
    EXPECT_EQ(read_block_line(*reader, buf, sizeof buf), -1);
    EXPECT_TRUE(ferror(f));
    fclose(f);
}

// A stream whose reads give the bytes of data up to fail_at, and fail
// there.
struct FailingSource {
    std::string data;
    size_t at;
    size_t fail_at;
};

ssize_t failing_read(void *cookie, char *buf, size_t size)
{
    FailingSource *source = static_cast<FailingSource *>(cookie);
    if (source->at >= source->fail_at)
        return -1;
    size_t n = std::min(size, source->fail_at - source->at);
    source->data.copy(buf, n, source->at);
    source->at += n;
    return static_cast<ssize_t>(n);
}

TEST(NutrscanBlockReader, LineCutByAFailedReadIsNoLine)
{
    cookie_io_functions_t io = {failing_read, nullptr, nullptr, nullptr};
    {
        // The stream's reader, for comparison.
        FailingSource source{"\"A\", 0, 1\n\"B\", 9, 2\n\"C\", 18, 3\n", 0, 17};
        FILE *f = fopencookie(&source, "r", io);
        ASSERT_NE(f, nullptr);
        char buf[LINE_BUFFER_SIZE];
        EXPECT_EQ(read_line(f, buf, sizeof buf), 10);
        EXPECT_EQ(read_line(f, buf, sizeof buf), -1);
        EXPECT_TRUE(ferror(f));
        fclose(f);
    }
    for (bool skipping : {false, true}) {
        FailingSource source{"\"A\", 0, 1\n\"B\", 9, 2\n\"C\", 18, 3\n", 0, 17};
        FILE *f = fopencookie(&source, "r", io);
        ASSERT_NE(f, nullptr);
        auto reader = std::make_unique<BlockReader>();
        start_block_reader(*reader, f);
        char buf[LINE_BUFFER_SIZE];
        if (skipping)
            skip_lines_without(*reader, "A", 1);
        EXPECT_EQ(read_block_line(*reader, buf, sizeof buf), 10);
        EXPECT_STREQ(buf, "\"A\", 0, 1\n");
        // The second line stops where the read fails.
        if (skipping)
            skip_lines_without(*reader, "B", 1);
        EXPECT_EQ(read_block_line(*reader, buf, sizeof buf), -1);
        EXPECT_TRUE(ferror(f));
        if (skipping)
            skip_lines_without(*reader, "C", 1);
        EXPECT_EQ(read_block_line(*reader, buf, sizeof buf), -1);
        fclose(f);
    }
}

// Reads contents with skip_lines_without(text) before every line, and
// checks that the lines read are the stream's lines less some that do
// not hold text, even where their stored piece is cut or their carriage
// returns are still in the file.  Returns the number of results read,
// the end of the file included.
size_t expect_only_lines_without_skipped(const std::string &what, const std::string &contents,
                                         const std::string &text)
{
    TempFile file(contents);
    std::vector<Line> all = stream_lines(file.path(), LINE_BUFFER_SIZE, -1);
    std::vector<Line> got = block_lines(file.path(), LINE_BUFFER_SIZE, -1, text);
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

TEST(NutrscanBlockReader, SkipsOnlyLinesWithoutTheText)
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

TEST(NutrscanBlockReader, GeneratedSkipsPassOnlyLinesWithoutTheText)
{
    std::mt19937 random(77);
    const char *const texts[] = {"AB", "BA A", "C", "ABC"};
    const char special[] = {'\r', '\r', 26, '\0', ','};
    for (int round = 0; round < 24; round++) {
        std::string contents;
        size_t size = random() % (2 * TEXT_BLOCK_SIZE);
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

}  // namespace
