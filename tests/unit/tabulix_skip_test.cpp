// A record's nutrient lines are passed over without being copied.  The
// lines passed must be exactly those that reading them one by one passes,
// with the same position after them, and a line too long for the buffer
// must still be found where reading finds it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "temp_file.h"
#include "text.h"

namespace {

// How passing over count lines ended: all passed, the file ended, or a
// long line was met (with what read_line stored of it).
struct Outcome {
    LineRead stop;  // LINE_WHOLE: all count lines passed
    std::string long_line;
    long long position;
};

Outcome read_one_by_one(TextFile &text, long count)
{
    char line[LINE_BUFFER_SIZE];
    for (long i = 0; i < count; i++) {
        LineRead got = read_line(text, line);
        if (got != LINE_WHOLE)
            return {got, got == LINE_LONG ? line : "", text.position};
    }
    return {LINE_WHOLE, "", text.position};
}

// As tabulix passes over a record's lines: as many as skip_short_lines
// takes, then one by read_line, and so on.
Outcome skip(TextFile &text, long count)
{
    char line[LINE_BUFFER_SIZE];
    while (count > 0) {
        long passed = skip_short_lines(text, count);
        EXPECT_GE(passed, 0);
        EXPECT_LE(passed, count);
        count -= passed;
        if (count == 0)
            break;
        LineRead got = read_line(text, line);
        if (got != LINE_WHOLE)
            return {got, got == LINE_LONG ? line : "", text.position};
        count--;
    }
    return {LINE_WHOLE, "", text.position};
}

// Passes over the file in groups of the counts given, both ways, until
// either meets the end or a long line; the outcomes must agree.
void expect_same_skips(const std::string &what, const std::string &contents,
                       const std::vector<long> &counts)
{
    TempFile file(contents);
    std::string path = file.path();
    auto a = std::make_unique<TextFile>();
    auto b = std::make_unique<TextFile>();
    ASSERT_TRUE(open_text(*a, path.c_str()));
    ASSERT_TRUE(open_text(*b, path.c_str()));
    for (size_t i = 0; i < counts.size(); i++) {
        Outcome want = read_one_by_one(*a, counts[i]);
        Outcome got = skip(*b, counts[i]);
        EXPECT_EQ(got.stop, want.stop) << what << ", group " << i;
        EXPECT_EQ(got.long_line, want.long_line) << what << ", group " << i;
        EXPECT_EQ(got.position, want.position) << what << ", group " << i;
        if (want.stop != LINE_WHOLE || got.stop != LINE_WHOLE)
            break;
    }
    close_text(*a);
    close_text(*b);
}

std::string lines(int count, const std::string &line)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += line;
    return s;
}

TEST(TabulixSkip, PassesWhatReadingPasses)
{
    const std::string line = "203,0.85\n";
    const std::string x510(510, 'x');
    const std::string x511(511, 'x');
    struct {
        const char *what;
        std::string contents;
        std::vector<long> counts;
    } cases[] = {
        {"short lines", lines(200, line), {80, 0, 1, 79, 40}},
        {"fewer lines than asked", lines(10, line), {4, 20}},
        {"a last line without its end", lines(10, line) + "204,1", {11, 1}},
        {"510 characters and the newline", lines(20, line) + x510 + "\n" + line, {25}},
        {"511 characters and the newline", lines(20, line) + x511 + "\n" + line, {25}},
        {"511 characters at the end", lines(20, line) + x511, {25}},
        {"carriage returns make it fit", lines(20, line) + x510 + "\r\r\r\n" + line, {25}},
        {"CR LF lines", lines(300, "203,0.85\r\n"), {100, 150, 60}},
        {"a Ctrl-Z ends the file", lines(30, line) + "\x1a" + lines(30, line), {20, 20}},
        {"a Ctrl-Z in a line", lines(30, line) + "20\x1a" "5,1\n" + lines(30, line), {20, 20}},
        {"a long line in a record", lines(100, line) + std::string(700, 'L') + "\n" + line,
         {60, 60}},
        {"lines around the block limit",
         lines(TEXT_BLOCK_SIZE / 9 + 100, line), {TEXT_BLOCK_SIZE / 9 - 3, 7, 200}},
        {"a long line across the block limit",
         lines(TEXT_BLOCK_SIZE / 9 - 20, line) + std::string(900, 'L') + "\n" + line,
         {TEXT_BLOCK_SIZE / 9 - 30, 20}},
        {"empty lines", lines(500, "\n"), {499, 2}},
        {"an empty file", "", {3}},
    };
    for (const auto &c : cases)
        expect_same_skips(c.what, c.contents, c.counts);
}

TEST(TabulixSkip, GeneratedFilesPassAsReadingPasses)
{
    std::mt19937 random(31337);
    const char special[] = {'\r', '\r', 26, '\0', ','};
    for (int round = 0; round < 40; round++) {
        std::string contents;
        size_t size = random() % (3 * TEXT_BLOCK_SIZE);
        while (contents.size() < size) {
            bool long_line = random() % 100 == 0;
            int length = static_cast<int>(long_line ? 480 + random() % 60 : random() % 20);
            for (int k = 0; k < length; k++) {
                unsigned pick = random() % 200;
                contents += pick == 0 ? special[random() % sizeof special]
                                      : static_cast<char>('0' + pick % 10);
            }
            contents += '\n';
        }
        if (round % 4 != 0)
            std::replace(contents.begin(), contents.end(), static_cast<char>(26), 'Z');
        std::vector<long> counts;
        for (int i = 0; i < 2000; i++)
            counts.push_back(static_cast<long>(random() % 120));
        expect_same_skips("round " + std::to_string(round), contents, counts);
    }
}

TEST(TabulixSkip, LinesAroundTheWindowSizesPassAsReadingPasses)
{
    // Lines are passed a window at a time; lines of lengths near the
    // windows' (64 and 128 bytes) and the buffer's, with the counts asked
    // for ending anywhere among them, must still pass exactly as read.
    std::mt19937 random(2718);
    const int lengths[] = {0,   1,   2,   62,  63,  64,  65,  126, 127, 128, 129, 130,
                           191, 192, 193, 254, 255, 256, 257, 383, 384, 509, 510, 511,
                           512, 513, 520, 640, 700, 1000};
    for (int round = 0; round < 60; round++) {
        std::string contents;
        size_t size = random() % (2 * TEXT_BLOCK_SIZE);
        // Some rounds only short lines, so that whole records pass in the
        // windows; others with long ones among them.
        unsigned longest = round % 3 == 0 ? 22 : sizeof lengths / sizeof *lengths;
        while (contents.size() < size) {
            int length = random() % 3 == 0 ? lengths[random() % longest]
                                           : static_cast<int>(random() % 12);
            std::string line(static_cast<size_t>(length), 'v');
            for (char &c : line) {
                unsigned pick = random() % 64;
                c = pick == 0 && round % 2 ? '\r' : static_cast<char>('0' + pick % 10);
            }
            contents += line + '\n';
        }
        std::vector<long> counts;
        for (int i = 0; i < 3000; i++) {
            unsigned pick = random() % 8;
            counts.push_back(pick == 0 ? static_cast<long>(random() % 400)
                                       : static_cast<long>(random() % 24));
        }
        expect_same_skips("round " + std::to_string(round), contents, counts);
    }
}

TEST(TabulixSkip, ALongLineAfterWindowsOfShortOnes)
{
    // Windows that hold newlines end where a long line begins; the long
    // line must be found where reading finds it, whatever its place.
    const std::string line = "203,0.85\n";
    for (int before = 0; before < 140; before++) {
        for (int extra : {0, 1, 63, 64, 200}) {
            std::string contents = lines(40, line) + std::string(static_cast<size_t>(before), 's') +
                                   "\n" + std::string(static_cast<size_t>(512 + extra), 'L') +
                                   "\n" + lines(5, line);
            expect_same_skips("a long line after " + std::to_string(before) + " and " +
                                  std::to_string(extra),
                              contents, {30, 20, 10});
        }
    }
}

}  // namespace
