// The text reader against the reading rules, line by line: carriage
// returns dropped, Ctrl-Z ends the file, a long line is reported as such,
// positions count every byte, and only regular files open.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "temp_file.h"
#include "text.h"

namespace {

struct Read {
    LineRead kind;
    std::string text;
    long long position_after;
};

std::vector<Read> read_all(const std::string &contents, int block_size, int line_size)
{
    TempFile file(contents);
    std::vector<char> block(static_cast<size_t>(block_size));
    TextReader text;
    EXPECT_TRUE(open_text(text, file.path(), block.data(), block_size));
    std::vector<Read> lines;
    std::vector<char> buf(static_cast<size_t>(line_size));
    for (;;) {
        LineRead kind = read_line(text, buf.data(), line_size);
        if (kind == LINE_END)
            break;
        lines.push_back({kind, buf.data(), text_position(text)});
    }
    EXPECT_FALSE(text.failed);
    close_text(text);
    return lines;
}

TEST(TextReader, LinesAsTheRulesGiveThem)
{
    struct Case {
        std::string contents;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {}},
        {"a\nb\n", {"a\n", "b\n"}},
        {"no newline", {"no newline"}},
        {"cr\r\nlf\n", {"cr\n", "lf\n"}},
        {"in\rside\r\r\n", {"inside\n"}},
        {"a\nb\x1a" "c\nd\n", {"a\n", "b"}},
        {"\x1a" "all gone\n", {}},
        {"\n\n", {"\n", "\n"}},
        {std::string("nul\0byte\n", 9), {std::string("nul\0byte\n", 9)}},
    };
    for (const Case &c : cases) {
        for (int block : {1, 3, 64, 4096}) {
            std::vector<Read> got = read_all(c.contents, block, LINE_BUFFER_SIZE);
            std::vector<std::string> texts;
            for (const Read &r : got) {
                EXPECT_EQ(r.kind, LINE_WHOLE);
                texts.push_back(r.text);
            }
            // A zero byte ends the text as a C string shows it.
            std::vector<std::string> want;
            for (const std::string &l : c.lines)
                want.push_back(l.c_str());
            EXPECT_EQ(texts, want) << "block " << block << " contents " << c.contents;
        }
    }
}

TEST(TextReader, LongLinesAndTheirLimit)
{
    std::string fits(510, 'x');
    std::string full(511, 'y');
    std::string longer(600, 'z');
    struct Case {
        std::string contents;
        std::vector<LineRead> kinds;
    } cases[] = {
        {fits + "\n", {LINE_WHOLE}},
        {full, {LINE_WHOLE}},                        // ends the file
        {full + "\r\r", {LINE_WHOLE}},               // only carriage returns follow
        {full + "\n", {LINE_LONG, LINE_WHOLE}},      // its newline is the 512th byte
        {longer + "\nnext\n", {LINE_LONG, LINE_WHOLE, LINE_WHOLE}},
        {std::string(300, 'c') + std::string(300, '\r') + "\n", {LINE_WHOLE}},
    };
    for (const Case &c : cases) {
        for (int block : {7, 512, 65536}) {
            std::vector<Read> got = read_all(c.contents, block, LINE_BUFFER_SIZE);
            ASSERT_EQ(got.size(), c.kinds.size()) << c.contents.size();
            for (size_t i = 0; i < got.size(); i++)
                EXPECT_EQ(got[i].kind, c.kinds[i]) << c.contents.size() << " line " << i;
        }
    }
}

TEST(TextReader, PositionsCountEveryByteAndSeeksGoBack)
{
    std::string contents = "one\r\ntwo\n\rthree\n";
    TempFile file(contents);
    char block[4];
    TextReader text;
    ASSERT_TRUE(open_text(text, file.path(), block, sizeof block));
    char line[LINE_BUFFER_SIZE];
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
    EXPECT_EQ(text_position(text), 5);
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
    EXPECT_EQ(text_position(text), 9);
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
    EXPECT_STREQ(line, "three\n");
    EXPECT_EQ(text_position(text), static_cast<long long>(contents.size()));
    for (long long at : {5LL, 0LL, 9LL, 5LL}) {
        ASSERT_TRUE(seek_text(text, at));
        ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
        std::string want = at == 0 ? "one\n" : at == 5 ? "two\n" : "three\n";
        EXPECT_EQ(line, want) << at;
    }
    close_text(text);
}

TEST(TextReader, SkipsPassOverWhatReadingWouldRead)
{
    std::string contents = "a\nbb\r\nccc\n" + std::string(600, 'l') + "\nlast\n";
    TempFile file(contents);
    char block[64];
    TextReader text;
    ASSERT_TRUE(open_text(text, file.path(), block, sizeof block));
    EXPECT_EQ(skip_lines(text, 2), 2);
    char line[LINE_BUFFER_SIZE];
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
    EXPECT_STREQ(line, "ccc\n");
    // The long line is never passed over by a skip.
    long passed = skip_lines(text, 5);
    EXPECT_EQ(passed, 0);
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_LONG);
    skip_rest_of_line(text);
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
    EXPECT_STREQ(line, "last\n");
    close_text(text);

    TempFile names("\"APPLE\"\n\"PEAR\"\n\"PLUM\"\n");
    ASSERT_TRUE(open_text(text, names.path(), block, sizeof block));
    skip_lines_without(text, "UM", 2);
    ASSERT_EQ(read_line(text, line, sizeof line), LINE_WHOLE);
    EXPECT_STREQ(line, "\"PLUM\"\n");
    close_text(text);
}

TEST(TextReader, SkipsByWindowsEndWhereReadingEnds)
{
    // Runs of short lines of every length around the skip's window, with
    // a long line, a line of exactly the limit and carriage returns among
    // them: skipping count lines then reading the next must give what
    // reading them one by one gives, at the same position.
    std::vector<std::string> lines;
    for (int length = 1; length <= 140; length += 3)
        lines.push_back(std::string(static_cast<size_t>(length - 1), 'x') + "\n");
    lines.push_back(std::string(LINE_MAX_CHARS - 1, 'm') + "\n");
    lines.push_back(std::string(LINE_MAX_CHARS, 'l') + "\n");
    lines.push_back("cr\r\n");
    std::string contents;
    for (int i = 0; i < 400; i++)
        contents += lines[static_cast<size_t>(i * 7 + i / 13) % lines.size()];
    TempFile file(contents);
    static char block[1 << 12];
    char line[LINE_BUFFER_SIZE];
    char want[LINE_BUFFER_SIZE];
    for (long count : {1L, 2L, 5L, 17L, 64L, 300L}) {
        TextReader skipped, read;
        ASSERT_TRUE(open_text(skipped, file.path(), block, sizeof block));
        static char read_block[1 << 12];
        ASSERT_TRUE(open_text(read, file.path(), read_block, sizeof read_block));
        for (int round = 0; round < 40; round++) {
            long left = count;
            while (left > 0) {
                long passed = skip_lines(skipped, left);
                left -= passed;
                if (left == 0)
                    break;
                LineRead got = read_line(skipped, line, sizeof line);
                if (got == LINE_END)
                    break;
                if (got == LINE_LONG)
                    skip_rest_of_line(skipped);
                left--;
            }
            for (long i = 0; i < count - left; i++) {
                if (read_line(read, want, sizeof want) == LINE_LONG)
                    skip_rest_of_line(read);
            }
            ASSERT_EQ(text_position(skipped), text_position(read)) << count << " " << round;
        }
        close_text(skipped);
        close_text(read);
    }
}

TEST(OpenRegular, RefusesWhatIsNoRegularFileWithoutWaiting)
{
    char dir[] = "/tmp/fooddb_open_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string fifo = std::string(dir) + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        std::string path;
        int err;
    } cases[] = {
        {fifo, E_NOT_REGULAR},
        {dir, EISDIR},
        {"/dev/null", E_NOT_REGULAR},
        {std::string(dir) + "/missing", ENOENT},
    };
    for (const Case &c : cases) {
        errno = 0;
        EXPECT_EQ(open_regular(c.path.c_str(), O_RDONLY), -1) << c.path;
        EXPECT_EQ(errno, c.err) << c.path;
    }
    EXPECT_STREQ(error_text(E_NOT_REGULAR), "Not a regular file");
    TempFile plain("x");
    int fd = open_regular(plain.path(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    close(fd);
    unlink(fifo.c_str());
    rmdir(dir);
}

TEST(Conversions, AsTheCLibraryReads)
{
    EXPECT_EQ(to_long("  42abc"), 42);
    EXPECT_EQ(to_long("none"), 0);
    EXPECT_EQ(to_int("99999999999"), INT32_MAX);
    EXPECT_EQ(to_int("-99999999999"), INT32_MIN);
    EXPECT_DOUBLE_EQ(to_double(" 1.5e2x"), 150.0);
    struct {
        double value;
        int16_t want;
    } cases[] = {{-1.7, -1}, {-2.9, -2}, {-0.5, 0}, {32767.9, 32767}, {32768.0, 0},
                 {-32768.5, -32768}, {-32769.0, 0}, {1e300, 0}};
    for (auto c : cases)
        EXPECT_EQ(to_int16(c.value), c.want) << c.value;
    EXPECT_EQ(to_int16(std::nan("")), 0);
    char small[4];
    copy_text(small, "abcdef", sizeof small);
    EXPECT_STREQ(small, "abc");
}

// The plain decimals read without the C library must read to the same
// bits, and every other text must still read as the C library reads it.
TEST(Conversions, TheSameBitsAsStrtodAndStrtol)
{
    std::vector<std::string> texts = {
        "0", "-0", "+0", "0.85\n", "717\n", "0.000", "2499,x", "1.", "-12.5", "  \t42.25",
        "999999999999999", "9999999999999999", "0.1234567890123456", "123456789012345.6",
        "1e5", "1.5E-3", "0x1A", "0X10", "inf", "-nan", ".5", "-.5", "1.2.3", "12abc", "7_",
        "- 3", "+-3", "", " ", "0.30000000000000004", "123456789012345678", "1234567890123456789",
        "99999999999999999999", "-9223372036854775809", "00000000000000001.5", "3,14"};
    // Decimals of every length of digits and place of the point, whose
    // halfway cases show a wrong rounding.
    unsigned long long seed = 12345;
    for (int i = 0; i < 2000; i++) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::string digits = std::to_string(seed >> 11).substr(0, 1 + (seed >> 3) % 15);
        size_t point = (seed >> 7) % (digits.size() + 1);
        std::string t = digits.substr(0, point) + "." + digits.substr(point);
        texts.push_back(i % 2 ? "-" + t : t);
        texts.push_back(digits);
    }
    for (const std::string &t : texts) {
        double want = strtod(t.c_str(), nullptr);
        double got = to_double(t.c_str());
        EXPECT_EQ(memcmp(&want, &got, sizeof want), 0) << t << ": " << got << " for " << want;
        EXPECT_EQ(to_long(t.c_str()), strtol(t.c_str(), nullptr, 10)) << t;
    }
    errno = 7;
    to_double("1.5e3");
    to_long("99999999999999999999");
    EXPECT_EQ(errno, 7);
}

}  // namespace
