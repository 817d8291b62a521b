// The index line: what the writer puts down, the reader takes up again,
// and a name the reader would take differently is told apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format.h"

namespace {

std::string written(const char *name, long position, long record)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    EXPECT_TRUE(write_index_line(f, name, strlen(name), position, record));
    // text and size are settled only once the stream is flushed or closed, so the line is built
    // after fclose. The buffer then belongs to the caller, hence the free.
    fclose(f);
    std::string line(text, size);
    free(text);
    return line;
}

TEST(IndexLine, WrittenAndReadBack)
{
    struct Case {
        const char *name;
        bool readable;
        const char *read_back;
    } cases[] = {
        {"BUTTER, SALTED", true, "BUTTER, SALTED"},
        {"A,,B", true, "A,B"},             // a run of commas reads as one
        {",LEADING", true, "LEADING"},     // a comma after the quote is lost
        {"TRAILING,", true, "TRAILING,"},
        {"QUOTE\"INSIDE", true, "QUOTE\"INSIDE"},
        {"ENDS\"", true, "ENDS\""},
        {"", true, ""},
        {"CUT\",SHORT", false, "CUT"},
        {"TWO\", PIECES", false, "TWO"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(index_name_is_readable(c.name, strlen(c.name)), c.readable) << c.name;
        std::string line = written(c.name, 1234, 99001);
        EXPECT_EQ(line, "\"" + std::string(c.name) + "\", 1234, 99001\n");
        char buf[LINE_BUFFER_SIZE];
        // The reader gets a writable copy, which leaves line as it was written.
        snprintf(buf, sizeof buf, "%s", line.c_str());
        FieldReader fields;
        char name[FOOD_NAME_SIZE];
        ASSERT_TRUE(read_quoted_name(buf, fields, name)) << c.name;
        EXPECT_STREQ(name, c.read_back);
        // After an unreadable name the numbers are not next in line: CUT",SHORT stops at CUT and
        // leaves SHORT" in front of 1234. So only readable names have them checked.
        if (c.readable) {
            char *position = next_field(fields, ",");
            char *record = next_field(fields, "\n");
            ASSERT_NE(position, nullptr);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(strtol(position, nullptr, 10), 1234);
            EXPECT_EQ(strtol(record, nullptr, 10), 99001);
        }
    }
    // A line break or the byte 0x1a inside a name makes it unreadable.
    EXPECT_FALSE(index_name_is_readable("A\nB", 3));
    EXPECT_FALSE(index_name_is_readable("A\x1a", 2));
}

TEST(IndexLine, NameWithoutClosingQuoteAndLongNames)
{
    // A comma does not end the name; without a closing quote the read must fail.
    char line[] = "\"NEVER, CLOSED\n";
    FieldReader fields;
    char name[FOOD_NAME_SIZE];
    EXPECT_FALSE(read_quoted_name(line, fields, name));
    std::string longer = "\"" + std::string(200, 'N') + "\", 1, 2\n";
    char buf[LINE_BUFFER_SIZE];
    snprintf(buf, sizeof buf, "%s", longer.c_str());
    ASSERT_TRUE(read_quoted_name(buf, fields, name));
    // The 200 characters are cut to what the buffer holds, with one place kept for the NUL.
    EXPECT_EQ(strlen(name), static_cast<size_t>(FOOD_NAME_SIZE - 1));
}

// Whether the name read_quoted_name takes from the line holds run bytes
// in a row of the set, found by reading the name: 1 or 0, and -1 for a
// line whose name never closes, which matches nothing, or is cut.
// The name read_quoted_name reads from the line into name; false for a
// line whose name never closes.
bool read_name(const std::string &line, char name[FOOD_NAME_SIZE])
{
    std::vector<char> copy(line.begin(), line.end());
    copy.push_back('\0');
    FieldReader fields;
    return read_quoted_name(copy.data(), fields, name);
}

int name_holds(const std::string &line, const bool takes[256], int run)
{
    char name[FOOD_NAME_SIZE];
    if (!read_name(line, name))
        return -1;
    int held = 0;
    for (const char *p = name; *p; p++) {
        held = takes[static_cast<unsigned char>(*p)] ? held + 1 : 0;
        if (held >= run)
            return 1;
    }
    // A name cut to its size may have lost the run that its line holds.
    return strlen(name) == FOOD_NAME_SIZE - 1 ? -1 : 0;
}

// A line that holds a name with the run is never ruled out, and where the
// set lacks the comma (so that the line holds the name's bytes as they
// are) a line is ruled out whenever its name lacks the run.  Each line
// ends its buffer, so a read past its newline is a fault the sanitizers
// see.
TEST(IndexLine, NameMayHoldTheRunItsNameHolds)
{
    struct {
        const char *what;
        int low, high;      // the set is low..high, or all bytes but low..high
        bool complement;
    } sets[] = {{"digits", '0', '9', false},       {"letters", 'A', 'Z', false},
                {"one byte", 'B', 'B', false},       {"high bytes", 0x80, 0xff, false},
                {"all but A (two ranges)", 'A', 'A', true},
                {"all but the digits", '0', '9', true}};
    const char alphabet[] = {'A', 'B', 'Z', '1', '2', '9', ' ', ',', '"', '"', '\xe9', '\n'};
    std::mt19937 random(7);
    int ruled_out = 0;
    for (const auto &set : sets) {
        bool takes[256];
        for (int c = 0; c < 256; c++)
            takes[c] = (c >= set.low && c <= set.high) != set.complement;
        // A set of more ranges than a block is tested by is read a byte
        // at a time: bytes of the alphabet and others taken out or put in.
        bool three[256];
        memcpy(three, takes, sizeof three);
        for (int c : {0x20, 0xe9, 0x31, 0x5a, 0x22, 0x28, 0x7e, 0x05})
            three[c] = !three[c];
        for (const bool *set_of : {takes, three}) {
            for (int run : {1, 2, 3, 5, 14, 40, 62, 63, 64, 65, 100}) {
                NameRun name_run;
                prepare_name_run(name_run, set_of, run);
                for (int i = 0; i < 400; i++) {
                    std::string line = "\"";
                    // Names past 64 and 128 bytes, and runs across them.
                    size_t length = random() % (i % 4 == 0 ? 300 : 90);
                    while (line.size() < length) {
                        if (random() % 30 == 0)
                            line += std::string(random() % 150, "A1\xe9"[random() % 3]);
                        else
                            line += alphabet[random() % (sizeof alphabet - 1)];
                    }
                    if (random() % 2)
                        line += "\", 1234, 20002";
                    line += '\n';
                    std::vector<char> buffer(line.begin(), line.end());
                    const char *start = buffer.data();
                    bool may = index_name_may_hold(start, start + buffer.size() - 1, name_run);
                    int holds = name_holds(line, set_of, run);
                    if (holds == 1) {
                        EXPECT_TRUE(may) << set.what << ", run " << run << ": " << line;
                    } else if (holds == 0 && !set_of[',']) {
                        EXPECT_FALSE(may) << set.what << ", run " << run << ": " << line;
                    }
                    ruled_out += !may;
                }
            }
        }
    }
    EXPECT_GT(ruled_out, 10000);
}

// Where a name ends, for the test of a block: the lines of each case
// follow lines of plain letters long enough to put them at every place of
// a 64-byte word, and the line kept is the one the name's end leaves the
// three digits in.
TEST(IndexLine, BlockTestEndsNamesWhereTheLineTestDoes)
{
    struct Case {
        const char *lines;
        const char *kept;  // the line the block test stops at, or "" for none
    } cases[] = {
        {"\"AB1\", 1, 2\n\"X123\", 1, 2\n", "\"X123\", 1, 2\n"},
        {"\",123\", 1, 2\n", "\",123\", 1, 2\n"},        // the first quote opens the name
        {"\"AB\"123\", 1, 2\n", "\"AB\"123\", 1, 2\n"},  // a quote before a digit does not end it
        {"\"AB\",123\", 1, 2\n", ""},                    // a quote before a comma does
        {"\"AB123\"\n", "\"AB123\"\n"},                  // and one before the newline
        {"\"AB12\"3\n", ""},                             // a name without its quote ends there too
        {"\"AB\", 1\n\n\"B123\", 1\n", "\n\"B123\", 1\n"},  // an empty line is kept
        {"\"AB\", 1\n\"B\", 1", "\"B\", 1"},             // so is a line without its newline
    };
    bool digits[256] = {};
    for (int c = '0'; c <= '9'; c++)
        digits[c] = true;
    NameRun name_run;
    prepare_name_run(name_run, digits, 3);
    for (const Case &c : cases) {
        for (size_t before = 0; before < 70; before++) {
            std::string lead = before == 0 ? "" : "\"" + std::string(before, 'A') + "\", 10, 200\n";
            std::string block = lead + c.lines;
            std::vector<char> buffer(block.begin(), block.end());
            const char *from = buffer.data();
            const char *at = first_index_line_may_hold(from, from + buffer.size(), name_run);
#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
            EXPECT_EQ(std::string(at, from + buffer.size()), c.kept) << c.lines << " after " << before;
#else
            EXPECT_EQ(at, from);
#endif
        }
    }
}

// The line's own test of the line (which ends with its newline), read
// from a buffer that ends where the line does.
bool line_may_hold(const std::string &line, const NameRun &name_run)
{
    std::vector<char> buffer(line.begin(), line.end());
    const char *start = buffer.data();
    return index_name_may_hold(start, start + buffer.size() - 1, name_run);
}

// The bytes of random index lines: one of the alphabet (or, two times in
// three where there is filler, of the filler), and one time in run_odds a
// run of up to run_most of one of run_bytes.
struct LineBytes {
    const char *alphabet;
    size_t alphabet_size;
    const char *filler;
    const char *run_bytes;
    unsigned run_odds, run_most;
};

// The opening quote and bytes up to about length, then the rest of an
// index line, or (one line in four) only its newline.
std::string random_index_line(std::mt19937 &random, size_t length, const LineBytes &bytes)
{
    std::string line = "\"";
    while (line.size() < length) {
        if (random() % bytes.run_odds == 0)
            line += std::string(random() % bytes.run_most,
                                bytes.run_bytes[random() % strlen(bytes.run_bytes)]);
        else if (*bytes.filler == 0 || random() % 3 == 0)
            line += bytes.alphabet[random() % bytes.alphabet_size];
        else
            line += bytes.filler[random() % strlen(bytes.filler)];
    }
    return line + (random() % 4 ? "\", 1234, 20002\n" : "\n");
}

// The test of a whole block, checked against the lines' own test: each
// line it passes over is one that test rules out, and none is empty; the
// line it stops at (where the block is tested at once) is one that test
// keeps, is empty or lacks its newline, or holds two commas in a row
// where two_commas_kept.  The block ends its buffer, so a read past it is
// a fault the sanitizers see.  Returns the lines passed over.
long expect_block_test(const std::string &block, const NameRun &name_run, const std::string &what,
                       bool two_commas_kept)
{
    std::vector<char> buffer(block.begin(), block.end());
    const char *from = buffer.data();
    const char *limit = from + buffer.size();
    const char *at = first_index_line_may_hold(from, limit, name_run);
    EXPECT_TRUE(at >= from && at <= limit) << what;
    EXPECT_TRUE(at == from || at[-1] == '\n') << what;
    long passed = 0;
    for (const char *line = from; line < at; passed++) {
        const char *newline =
            static_cast<const char *>(memchr(line, '\n', static_cast<size_t>(at - line)));
        if (newline == nullptr) {
            ADD_FAILURE() << what << ": passed a line without its newline";
            break;
        }
        EXPECT_NE(newline, line) << what << ": an empty line passed: " << block;
        EXPECT_FALSE(index_name_may_hold(line, newline, name_run))
            << what << ": " << std::string(line, newline);
        line = newline + 1;
    }
#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
    bool tested = name_run.piece_span > 0 ? name_run.tests > 0 : name_run.ranges > 0;
    if (at < limit && name_run.run <= 64 && tested) {
        const char *newline =
            static_cast<const char *>(memchr(at, '\n', static_cast<size_t>(limit - at)));
        std::string text(at, newline ? newline : limit);
        EXPECT_TRUE(newline == nullptr || newline == at ||
                    index_name_may_hold(at, newline, name_run) ||
                    (two_commas_kept && text.find(",,") != std::string::npos))
            << what << ": stopped at " << text;
    }
#endif
    return passed;
}

// expect_block_test of the block, cut inside a line one time in three.
long expect_cut_block_test(std::mt19937 &random, std::string block, const NameRun &name_run,
                           const std::string &what, bool two_commas_kept)
{
    if (random() % 3 == 0)
        block.resize(random() % (block.size() + 1));
    return expect_block_test(block, name_run, what, two_commas_kept);
}

// A block of index lines is passed over up to the first line that the
// line's own test keeps, or that is empty or lacks its newline: no line
// it keeps is passed, and (where the block is tested at once) none it
// passes is kept.  Lines of quotes and commas at every place of the
// 64-byte words, long names across words, and a block that ends inside a
// line or just after a newline; the block ends its buffer, so a read past
// it is a fault the sanitizers see.
TEST(IndexLine, BlockPassedUpToTheFirstLineKept)
{
    struct {
        const char *what;
        int low, high;
        bool complement;
        const char *members;  // or these, and each with its high bit too
    } sets[] = {{"digits", '0', '9', false, nullptr},
                {"letters", 'A', 'Z', false, nullptr},
                {"the quote", '"', '"', false, nullptr},
                {"all but the digits (two ranges)", '0', '9', true, nullptr},
                {"vowels and 1, high bit or not (tested by the low seven bits)", 0, 0, false,
                 "AEIOU1"}};
    const char alphabet[] = {'\xc1', 'A', 'Z', '1', '9', ' ', ',', ',', '"', '"', '\n', '\xe9'};
    std::mt19937 random(11);
    long passed = 0;
    for (const auto &set : sets) {
        bool takes[256];
        for (int c = 0; c < 256; c++)
            takes[c] = set.members ? c != 0 && c != 0x80 && strchr(set.members, c & 0x7f) != nullptr
                                   : (c >= set.low && c <= set.high) != set.complement;
        for (int run : {1, 2, 3, 14, 63, 64, 65}) {
            NameRun name_run;
            prepare_name_run(name_run, takes, run);
            for (int i = 0; i < 300; i++) {
                std::string block;
                size_t lines = 1 + random() % 12;
                for (size_t l = 0; l < lines; l++) {
                    size_t length = random() % (l % 5 == 0 ? 200 : 40);
                    const LineBytes bytes = {alphabet, sizeof alphabet - 2, "BEEF", "A1", 25, 70};
                    block += random_index_line(random, length, bytes);
                }
                passed += expect_cut_block_test(
                    random, block, name_run, set.what + std::string(", run ") + std::to_string(run),
                    false);
            }
        }
    }
#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
    EXPECT_GT(passed, 5000);
#endif
}

// A piece as the tests give it: each place's set, or the distance back
// to the byte it equals.
struct PieceModel {
    int span;
    std::vector<int> offset, distance;
    std::vector<std::vector<bool>> takes;
};

// Whether the name read from the line holds the piece: 1 or 0, -1 as
// name_holds.
int name_holds_piece(const std::string &line, const PieceModel &piece)
{
    char name[FOOD_NAME_SIZE];
    if (!read_name(line, name))
        return -1;
    int length = static_cast<int>(strlen(name));
    for (int i = 0; i + piece.span <= length; i++) {
        bool all = true;
        for (size_t t = 0; t < piece.offset.size() && all; t++) {
            unsigned char c = static_cast<unsigned char>(name[i + piece.offset[t]]);
            all = piece.distance[t] > 0 ? c == static_cast<unsigned char>(
                                                   name[i + piece.offset[t] - piece.distance[t]])
                                        : piece.takes[t][c];
        }
        if (all)
            return 1;
    }
    return length == FOOD_NAME_SIZE - 1 ? -1 : 0;
}

// Pieces of tests at their offsets, sets of one or two ranges and bytes
// equal to those a distance before them (as back-references give): a line
// whose name holds the piece is never ruled out, whether by its own test
// or by the test of a block, and a line without two commas in a row in
// its name (which the name holds as one, changing the distances) or a
// leading one (which it drops) is ruled out whenever its name lacks it.
// Lines of few letters, so that equal bytes are common; runs of commas;
// names across 64-byte words; blocks cut inside a line.  Each buffer ends
// where its text does, so a read past it shows under AddressSanitizer.
TEST(IndexLine, PiecesFoundByLineAndBlock)
{
    const char alphabet[] = {'A', 'B', 'A', 'B', 'Z', '1', ' ', ',', ',', '"', '\n'};
    const std::string sets[] = {"A", "AB", "BZ", "1", ",", " A"};
    std::mt19937 random(23);
    long ruled_out = 0, passed = 0;
    for (int round = 0; round < 120; round++) {
        PieceModel model;
        model.span = 1 + static_cast<int>(random() % (round % 10 == 0 ? 64 : 12));
        NameRun name_run;
        prepare_name_piece(name_run, model.span);
        int tests = 1 + static_cast<int>(random() % NAME_PIECE_TESTS);
        for (int t = 0; t < tests; t++) {
            int offset = static_cast<int>(random() % model.span);
            std::vector<bool> takes(256, false);
            if (offset > 0 && random() % 2) {
                int farthest = std::min(offset, NAME_TEST_DISTANCE);
                int distance = 1 + static_cast<int>(random() % farthest);
                ASSERT_TRUE(add_piece_equal(name_run, offset, distance));
                model.offset.push_back(offset);
                model.distance.push_back(distance);
                model.takes.push_back(takes);
                continue;
            }
            // A set, or its complement (two ranges at most for " A").
            const std::string &members = sets[random() % (sizeof sets / sizeof sets[0])];
            bool complement = members.size() == 1 && random() % 3 == 0;
            bool set[256] = {};
            for (int c = 1; c < 256; c++)
                set[c] = (members.find(static_cast<char>(c)) != std::string::npos) != complement;
            ASSERT_TRUE(add_piece_set(name_run, offset, set)) << members;
            takes.assign(set, set + 256);
            model.offset.push_back(offset);
            model.distance.push_back(0);
            model.takes.push_back(takes);
        }
        std::string what =
            "piece of " + std::to_string(model.span) + ", round " + std::to_string(round);
        for (int i = 0; i < 40; i++) {
            std::string block;
            size_t lines = 1 + random() % 8;
            for (size_t l = 0; l < lines; l++) {
                size_t length = random() % (l % 4 == 0 ? 150 : 40);
                const LineBytes bytes = {alphabet, sizeof alphabet - 1, "", "AB", 20, 30};
                std::string line = random_index_line(random, length, bytes);
                bool may = line_may_hold(line, name_run);
                int holds = name_holds_piece(line.substr(0, line.size() - 1), model);
                if (holds == 1) {
                    EXPECT_TRUE(may) << what << ": " << line;
                } else if (holds == 0 && line.find(",,") == std::string::npos &&
                           line[1] != ',') {  // the name's leading comma is dropped
                    EXPECT_FALSE(may) << what << ": " << line;
                }
                ruled_out += !may;
                block += line;
            }
            passed += expect_cut_block_test(random, block, name_run, what, true);
        }
    }
    EXPECT_GT(ruled_out, 1000);
#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
    EXPECT_GT(passed, 1000);
#endif
}

// Names made of a set alone: a line whose name is one is never ruled
// out, by its own test or the block's, and a line of a short name without
// a zero byte or a leading comma is ruled out when its name is not.
TEST(IndexLine, NamesMadeOfASet)
{
    const char alphabet[] = {'A', 'B', 'A', 'B', 'Z', '1', ' ', ',', '"', '\0', '\n'};
    const std::string sets[] = {"AB", "A", "AB ", "ABZ1", "B,"};
    std::mt19937 random(31);
    long ruled_out = 0, passed = 0;
    for (const std::string &members : sets) {
        bool takes[256] = {};
        for (char c : members)
            takes[static_cast<unsigned char>(c)] = true;
        NameRun name_run;
        prepare_whole_name(name_run, takes);
        for (int i = 0; i < 600; i++) {
            std::string block;
            size_t lines = 1 + random() % 8;
            for (size_t l = 0; l < lines; l++) {
                size_t length = random() % (l % 4 == 0 ? 150 : 12);
                // Every byte but the newline, or only letters, digits and spaces.
                size_t kinds = sizeof alphabet - (i % 2 ? 1 : 5);
                const LineBytes bytes = {alphabet, kinds, "", "AB", 5, 30};
                std::string line = random_index_line(random, length, bytes);
                bool may = line_may_hold(line, name_run);
                char name[FOOD_NAME_SIZE];
                if (read_name(line.substr(0, line.size() - 1), name)) {
                    bool made = strspn(name, members.c_str()) == strlen(name);
                    if (made) {
                        EXPECT_TRUE(may) << members << ": " << line;
                    } else if (line[1] != ',' && line.find('\0') == std::string::npos &&
                               line.size() < 60) {
                        EXPECT_FALSE(may) << members << ": " << line;
                    }
                }
                ruled_out += !may;
                block += line;
            }
            passed += expect_cut_block_test(random, block, name_run, members, false);
        }
    }
    EXPECT_GT(ruled_out, 1000);
#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
    EXPECT_GT(passed, 500);
#endif
    // A name read cut to its size, of the set's bytes alone, whose line
    // holds another byte after the cut: kept by both tests, after lines
    // of every length that put it at every place of a 64-byte word.
    bool letters[256] = {};
    for (int c = 'A'; c <= 'Z'; c++)
        letters[c] = true;
    NameRun name_run;
    prepare_whole_name(name_run, letters);
    std::string cut = "\"" + std::string(125, 'A') + " B\", 1, 2\n";
    char name[FOOD_NAME_SIZE];
    ASSERT_TRUE(read_name(cut, name));
    ASSERT_EQ(strspn(name, "A"), strlen(name));
    for (size_t before = 0; before < 70; before++) {
        std::string lead = before == 0 ? "" : "\"A" + std::string(before, ' ') + "\", 1, 2\n";
        std::string block = lead + cut;
        std::vector<char> buffer(block.begin(), block.end());
        const char *from = buffer.data();
        EXPECT_TRUE(index_name_may_hold(from + lead.size(), from + block.size() - 1, name_run));
        const char *at = first_index_line_may_hold(from, from + block.size(), name_run);
        EXPECT_LE(at, from + lead.size()) << before;
    }
}

// A name that holds a byte some number of times: a line whose name does
// is never ruled out, and one whose name does not is, but for commas,
// of which the line may hold more than its name.
TEST(IndexLine, NamesThatHoldAByteSoOften)
{
    const char alphabet[] = {'A', 'B', 'Z', ',', ',', ' ', '"', '\0'};
    std::mt19937 random(41);
    long ruled_out = 0;
    for (char counted : {'A', ',', ' '}) {
        for (int count : {3, 5, 10}) {
            NameRun name_run;
            prepare_name_count(name_run, static_cast<unsigned char>(counted), count);
            for (int i = 0; i < 500; i++) {
                const LineBytes bytes = {alphabet, sizeof alphabet, "", "A,", 10, 6};
                std::string line = random_index_line(random, random() % 60, bytes);
                bool may = line_may_hold(line, name_run);
                char name[FOOD_NAME_SIZE];
                if (read_name(line.substr(0, line.size() - 1), name)) {
                    long held = std::count(name, name + strlen(name), counted);
                    if (held >= count) {
                        EXPECT_TRUE(may) << counted << " " << count << ": " << line;
                    } else if (counted != ',' && line.find('\0') == std::string::npos) {
                        EXPECT_FALSE(may) << counted << " " << count << ": " << line;
                    }
                }
                ruled_out += !may;
            }
            // No line is passed over a block at a time.
            std::string block = "\"AB\", 1, 2\n";
            const char *end = block.data() + block.size();
            EXPECT_EQ(first_index_line_may_hold(block.data(), end, name_run), block.data());
        }
    }
    EXPECT_GT(ruled_out, 1000);
}

// What a piece cannot hold is refused, adding nothing.
TEST(IndexLine, PieceTestsThatCannotBe)
{
    NameRun piece;
    prepare_name_piece(piece, 20);
    bool three[256] = {};  // more ranges than a test has
    for (int c = 'A'; c < 'A' + 2 * (NAME_SET_RANGES + 1); c += 2)
        three[c] = true;
    bool one[256] = {};
    one['Q'] = true;
    EXPECT_FALSE(add_piece_set(piece, 0, three));
    EXPECT_FALSE(add_piece_set(piece, 20, one));   // past the piece
    EXPECT_FALSE(add_piece_equal(piece, 3, 4));    // before the piece's start
    EXPECT_FALSE(add_piece_equal(piece, 19, 17));  // too far back
    EXPECT_EQ(piece.tests, 0);
    for (int t = 0; t < NAME_PIECE_TESTS; t++)
        EXPECT_TRUE(add_piece_set(piece, t, one));
    EXPECT_FALSE(add_piece_equal(piece, 10, 1));   // no room left
    EXPECT_EQ(piece.tests, NAME_PIECE_TESTS);
}

TEST(DataFiles, NamesAndOrder)
{
    EXPECT_STREQ(data_file_name(1), "ah8-01.dat");
    EXPECT_STREQ(data_file_name(21), "ah8-21.dat");
    EXPECT_STREQ(data_file_name(99), "ah8-99.dat");
    // These are the neighbours of the numbers that have a name, and a negative one.
    for (int none : {0, 22, 98, 100, -1})
        EXPECT_EQ(data_file_name(none), nullptr) << none;
    // Every data file is indexed once.
    int seen[LAST_FILE_NUMBER + 1] = {};
    // The numbers serve as indexes into seen, so each must lie between 0 and LAST_FILE_NUMBER.
    for (int n : index_file_order)
        seen[n]++;
    for (int n : data_file_numbers)
        EXPECT_EQ(seen[n], 1) << n;
}

}  // namespace
