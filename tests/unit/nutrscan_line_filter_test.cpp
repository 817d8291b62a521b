// The search passes over index lines whose bytes show that the name
// cannot match: by the lack of one of the texts every match holds, by
// the second byte, for a pattern that must begin with one of some
// characters, and by the lack of a run of the characters that every
// match holds a run of.  Reading the index with and without that
// must give the same matching names at the same places, whatever the
// lines hold: leading commas and runs of them, quotes, digits, carriage
// returns, zero bytes, long lines, lines that never close.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "format.h"
#include "regex.h"
#include "search.h"
#include "temp_file.h"
#include "text.h"

namespace {

unsigned char program[RE_PROGRAM_SIZE];
RePlan plan;

bool plan_pattern(const std::string &pattern)
{
    memset(program, 0, sizeof program);
    EXPECT_EQ(re_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0), 0)
        << pattern;
    re_plan(program, &plan);
    bool refused[256];
    return first_byte_filter(&plan, refused);
}

TEST(NutrscanLineFilter, FirstByteKnownOnlyForAnAnchoredFirstCharacter)
{
    struct {
        const char *pattern;
        bool known;
    } cases[] = {
        {"^A.*Z$", true},     {"^[0-9]", true},  {"^\\(B\\)", true}, {"^A\\{2\\}", true},
        {"^[^A]", true},      {"A", false},      {"^A*B", false},    {"^[A-Z]*QQ", false},
        {"^.*Q.*Z", false},   {"^\\(A*\\)B", false}, {"^A\\{0,1\\}", false},
        {"^.", false},  // any character: nothing to refuse
        {"^", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(plan_pattern(c.pattern), c.known) << c.pattern;
}

struct Found {
    std::string name;
    long long position;  // after the line
    bool operator==(const Found &o) const { return name == o.name && position == o.position; }
};

// The matching names of the index, read as the search reads it, with the
// lines it passes over unread or without.
std::vector<Found> matches(const char *path, int block_size, bool pass_over, long *lines)
{
    plan_index_passes(&plan);
    TextReader reader;
    std::vector<char> block(static_cast<size_t>(block_size));
    EXPECT_TRUE(open_text(reader, path, block.data(), block_size));
    std::vector<Found> found;
    static char line[LINE_BUFFER_SIZE];
    *lines = 0;
    while (read_index_line(reader, line, pass_over)) {
        ++*lines;
        char name[FOOD_NAME_SIZE];
        FieldReader fields;
        if (read_quoted_name(line, fields, name) && re_matches(name, &plan))
            found.push_back({name, text_position(reader)});
    }
    EXPECT_FALSE(reader.failed);
    close_text(reader);
    return found;
}

TEST(NutrscanLineFilter, PassesOverNoMatchingName)
{
    const char *const patterns[] = {
        "^A.*Z$", "^[0-9]", "^\\(B\\)", "^\"", "^ ", "^[^A]", "^,", "^A", "^AB*", "^.", "^A*B",
        "[0-9][0-9][0-9]", "1", "Z\\{2,\\}", "\"", "\",", ",", "[,\"]", "[^A-Z ]", "A,B",
        "\\(Z\\)1\\1", "B[0-9]*1", "[AB]\\{3\\}", "A.B", "Z$", "L\\{100\\}", "[L,]\\{200\\}",
        // several needed texts, each passing over lines, and pairs
        "A.*B.*Z", "ZZ", "B.*ZZ.*A", "Z'", "'.*2.*Z", "^A.*B,Z.*1$",
        // back-references inside a piece; texts and runs most lines hold,
        // which the search stops testing after the first 64 KiB
        "\\(.\\)\\1\\1", "\\(..\\)\\1", "\\(A\\)[^Z]\\1", "A[^B]A", "A.*A.*A", ".\\{3\\}Z",
        // names made of a set alone
        "^[AB ]*$", "^A*$", "^[AZ]*B$", "^\\(A\\)B*\\1$", "^$", "^[A-Z'2]\\{2,\\}$",
        // a byte every match holds so often
        ",.*,.*,", "^.*,.*,.*,.*,", "1.*1.*1", "\\(,\\).*\\1,"};
    const char alphabet[] = {'A', 'B', 'Z', ' ', ',', '"', '"', '1', '2', '\''};
    std::mt19937 random(2026);
    long lines_filtered = 0;
    long lines_all = 0;
    long digit_lines_filtered = 0;
    long digit_lines_all = 0;
    for (int round = 0; round < 40; round++) {
        std::string contents;
        size_t size = random() % (round % 4 == 0 ? 2000 : 150000);
        while (contents.size() < size) {
            std::string line = "\"";
            unsigned kind = random() % 100;
            if (kind < 15)
                line += std::string(1 + random() % 3, ',');
            else if (kind < 18)
                line = "";
            else if (kind < 20)
                line = alphabet[random() % sizeof alphabet];
            int length = static_cast<int>(random() % 30);
            for (int k = 0; k < length; k++) {
                unsigned pick = random() % 1000;
                if (pick < 4)
                    line += std::string(200 + random() % 400, 'L');
                else if (pick < 30)
                    line += std::string(2 + random() % 3, ',');
                else if (pick < 33)
                    line += '\0';
                else if (pick < 36)
                    line += '\r';
                else if (pick < 37 && round % 5 == 0)
                    line += '\x1a';
                else
                    line += alphabet[pick % sizeof alphabet];
            }
            if (kind < 90)
                line += "\", " + std::to_string(random() % 100000) + ", 1001";
            contents += line;
            if (random() % 20 == 0)
                contents += '\r';
            contents += '\n';
        }
        if (round % 3 == 1 && !contents.empty())
            contents.pop_back();
        TempFile file(contents);
        for (const char *pattern : patterns) {
            plan_pattern(pattern);
            for (int block : {LINE_BUFFER_SIZE, 1 << 16}) {
                long all = 0;
                long filtered = 0;
                std::vector<Found> want = matches(file.path(), block, false, &all);
                std::vector<Found> got = matches(file.path(), block, true, &filtered);
                ASSERT_EQ(got.size(), want.size()) << pattern << ", round " << round;
                for (size_t i = 0; i < want.size(); i++) {
                    EXPECT_EQ(got[i].name, want[i].name) << pattern << ", round " << round;
                    EXPECT_EQ(got[i].position, want[i].position) << pattern << ", round " << round;
                }
                if (strcmp(pattern, "^A.*Z$") == 0) {
                    lines_all += all;
                    lines_filtered += filtered;
                }
                if (strcmp(pattern, "[0-9][0-9][0-9]") == 0) {
                    digit_lines_all += all;
                    digit_lines_filtered += filtered;
                }
            }
        }
    }
    // Most lines were passed over unread for a pattern that begins with A,
    // and for one that needs three digits in a row.
    EXPECT_LT(lines_filtered, lines_all / 2);
    EXPECT_LT(digit_lines_filtered, digit_lines_all / 2);
}

}  // namespace
