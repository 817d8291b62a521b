// The line reader: what it stores, where it leaves the position, and
// where a line is too long.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "text.h"

namespace {

// One result of read_line: a row of the expected tables as well as what read_all collects.
struct Line {
    LineRead kind;
    // Carriage returns are gone from this text, but a newline that fitted is still there.
    std::string text;
    long long position;   // after the line
};

// Every line the reader gives for contents, up to and including the end;
// a long line's rest is skipped as the data-file and override readers do.
std::vector<Line> read_all(const std::string &contents, bool skip_long)
{
    // mkstemp writes the chosen name over the X's, so this has to be a writable array; the same
    // path is then opened and unlinked.
    char path[] = "/tmp/tabulix_text_XXXXXX";
    int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, contents.data(), contents.size()),
              static_cast<ssize_t>(contents.size()));
    close(fd);

    std::vector<Line> lines;
    TextFile text;
    EXPECT_TRUE(open_text(text, path));
    char buf[LINE_BUFFER_SIZE];
    // The bound stops a reader that never reports LINE_END from looping forever. Such a run shows
    // up as a wrong number of results.
    for (int i = 0; i < 20; i++) {
        // Starting from -1 exposes a reader that leaves the length unset, because no string has
        // that size.
        int n = -1;
        LineRead got = read_line(text, buf, &n);
        // This holds only while the contents have no zero bytes, which would end the string early.
        EXPECT_EQ(n, static_cast<int>(std::string(buf).size()));
        lines.push_back({got, buf, text.position});
        if (got == LINE_END)
            break;
        if (got == LINE_LONG && skip_long) {
            skip_rest_of_line(text);
            // The position was recorded before the skip, so it is taken again: with 511 characters
            // and "yyyy\n" after them it moves from 511 to 516.
            lines.back().position = text.position;
        }
    }
    close_text(text);
    unlink(path);
    return lines;
}

TEST(TabulixLineReader, StoresLinesAndCountsEveryByte)
{
    const std::string x510(510, 'x');
    const std::string x511(511, 'x');
    struct Case {
        std::string name;
        std::string contents;
        std::vector<Line> lines;
    };
    // Positions count dropped carriage returns but not Ctrl-Z: 600 returns, 510 characters and a
    // newline end at 1111. At most 511 characters are stored, so after 511 of them a newline makes
    // the line long, while the end of the file or a Ctrl-Z leaves it whole. Literals are split
    // after \x1a because a hex escape would swallow a following b or c.
    const std::vector<Case> cases = {
        {"empty file", "", {{LINE_END, "", 0}}},
        {"newline ends", "a\nbc\n", {{LINE_WHOLE, "a\n", 2}, {LINE_WHOLE, "bc\n", 5}, {LINE_END, "", 5}}},
        {"last line without newline", "a\nbc", {{LINE_WHOLE, "a\n", 2}, {LINE_WHOLE, "bc", 4}, {LINE_END, "", 4}}},
        {"CR LF counts two bytes", "a\r\nbc\r\n",
         {{LINE_WHOLE, "a\n", 3}, {LINE_WHOLE, "bc\n", 7}, {LINE_END, "", 7}}},
        {"CR dropped anywhere", "a\rb\r\r\n", {{LINE_WHOLE, "ab\n", 6}, {LINE_END, "", 6}}},
        {"lone CR is no line", "\r", {{LINE_END, "", 1}}},
        {"empty line", "\n\n", {{LINE_WHOLE, "\n", 1}, {LINE_WHOLE, "\n", 2}, {LINE_END, "", 2}}},
        {"Ctrl-Z ends the file", "a\n\x1a" "b\n", {{LINE_WHOLE, "a\n", 2}, {LINE_END, "", 2}}},
        {"Ctrl-Z inside a line", "ab\x1a" "c\n", {{LINE_WHOLE, "ab", 2}, {LINE_END, "", 2}}},
        {"510 characters and newline fit", x510 + "\nz",
         {{LINE_WHOLE, x510 + "\n", 511}, {LINE_WHOLE, "z", 512}, {LINE_END, "", 512}}},
        {"511 characters at the end fit", x511, {{LINE_WHOLE, x511, 511}, {LINE_END, "", 511}}},
        {"511 characters, CR, end", x511 + "\r", {{LINE_WHOLE, x511, 512}, {LINE_END, "", 512}}},
        {"511 characters, Ctrl-Z", x511 + "\x1a" "more\n", {{LINE_WHOLE, x511, 511}, {LINE_END, "", 511}}},
        {"511 characters and newline", x511 + "\nz",
         {{LINE_LONG, x511, 512}, {LINE_WHOLE, "z", 513}, {LINE_END, "", 513}}},
        {"511 characters and CR LF", x511 + "\r\nz",
         {{LINE_LONG, x511, 513}, {LINE_WHOLE, "z", 514}, {LINE_END, "", 514}}},
        {"CRs do not fill the buffer", std::string(600, '\r') + x510 + "\n",
         {{LINE_WHOLE, x510 + "\n", 1111}, {LINE_END, "", 1111}}},
        {"a long line's rest is skipped", x511 + "yyyy\nz\n",
         {{LINE_LONG, x511, 516}, {LINE_WHOLE, "z\n", 518}, {LINE_END, "", 518}}},
    };
    for (const Case &c : cases) {
        std::vector<Line> got = read_all(c.contents, true);
        // A differing size must stop the test here, as the loop below indexes the expected lines
        // by the size of what was read.
        ASSERT_EQ(got.size(), c.lines.size()) << c.name;
        for (size_t i = 0; i < got.size(); i++) {
            EXPECT_EQ(got[i].kind, c.lines[i].kind) << c.name << " line " << i;
            EXPECT_EQ(got[i].text, c.lines[i].text) << c.name << " line " << i;
            EXPECT_EQ(got[i].position, c.lines[i].position) << c.name << " line " << i;
        }
    }
}

// Without a skip, the next read carries on inside the same physical line and gives its rest as a
// line of its own.
TEST(TabulixLineReader, LongLineLeavesItsRestUnread)
{
    std::vector<Line> got = read_all(std::string(511, 'x') + "tail\n", false);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].kind, LINE_LONG);
    // The reader has to look past the 511 stored characters to know that the line is long, yet
    // that look must not count. The tail's five bytes then bring the position to 516.
    EXPECT_EQ(got[0].position, 511);
    EXPECT_EQ(got[1].kind, LINE_WHOLE);
    EXPECT_EQ(got[1].text, "tail\n");
    EXPECT_EQ(got[1].position, 516);
}

// On Linux, fopen for reading succeeds on a directory and only the reads fail, so a refusal has to
// come from open_text itself.
TEST(TabulixLineReader, DirectoryAndMissingFileDoNotOpen)
{
    TextFile text;
    EXPECT_FALSE(open_text(text, "/tmp"));
    EXPECT_FALSE(open_text(text, "/nonexistent/ah8-01.dat"));
}

// The block runs in a child process whose exit code tells the outcomes apart: 3 if the file did
// not open, 0 if read_line returned, and 1, the only one accepted, if the reader ended the run.
// The pattern is anchored at both ends, so stderr must hold that message and nothing else.
TEST(TabulixLineReaderDeathTest, ReadErrorEndsTheRun)
{
    // Reading the start of a process's own memory fails with an I/O error.
    EXPECT_EXIT(
        {
            TextFile text;
            if (!open_text(text, "/proc/self/mem"))
                exit(3);
            char buf[LINE_BUFFER_SIZE];
            read_line(text, buf);
            exit(0);
        },
        testing::ExitedWithCode(1), "^Can't read file /proc/self/mem\n$");
}

}  // namespace
