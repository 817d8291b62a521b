// The value lines of NUT_DATA.txt are mostly taken by sr_take_value_line
// without the general reading.  Line by line, the importer's way (the
// quick take first, the general reading for the lines it leaves) must
// give exactly what the general reading alone gives: the same keys and
// value text, and for every line it cannot take the same error at the
// same line number, also after bad lines and where lines fall on the
// chunk limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nutrimport_table_file.h"
#include "sr.h"

namespace {

const size_t VALUE_SIZE = 16;

// One line as read: how far the checks came, the error, the keys and the
// value's text.
struct Outcome {
    int result;  // of the line reading: 1, 0 at the end, -1
    int failed_check;  // 0 none, 1 NDB_No, 2 Nutr_No, 3 the value
    std::string error;
    bool read_failed;
    long line_number;
    long ndb;
    long number;
    std::string value;

    bool operator==(const Outcome &o) const
    {
        return result == o.result && failed_check == o.failed_check && error == o.error &&
               read_failed == o.read_failed && line_number == o.line_number && ndb == o.ndb &&
               number == o.number && value == o.value;
    }
};

std::ostream &operator<<(std::ostream &out, const Outcome &o)
{
    return out << "result " << o.result << " check " << o.failed_check << " line "
               << o.line_number << " [" << o.error << "] " << o.ndb << " " << o.number << " '"
               << o.value << "'";
}

// The general reading of one line, as the importer did it before the
// quick take: the first three fields cut, then each checked in turn.
Outcome general(SrFile *file)
{
    Outcome o{sr_next_fields(file, 3), 0, "", false, 0, -1, -1, ""};
    long ndb = -1, number = -1;
    char text[VALUE_SIZE];
    if (o.result > 0) {
        if (!sr_key(file, NUT_DATA_NDB, 5, &ndb))
            o.failed_check = 1;
        else if (!sr_key(file, NUT_DATA_NUMBER, 3, &number))
            o.failed_check = 2;
        else if (!sr_decimal(file, NUT_DATA_VALUE, false, text, sizeof text))
            o.failed_check = 3;
        else
            o.value = text;
    }
    o.error = file->error;
    o.read_failed = file->read_failed;
    o.line_number = file->line_number;
    o.ndb = ndb;
    o.number = number;
    return o;
}

// Every line of data read one way or the other, up to the end; reading
// goes on after a bad line.  taken counts the lines the quick take had.
std::vector<Outcome> read_all(const std::string &data, bool quick, size_t *taken = nullptr)
{
    TableFile table_file(data, NUT_DATA_TABLE);
    std::unique_ptr<SrFile> &file = table_file.file;
    std::vector<Outcome> out;
    size_t quick_lines = 0;
    for (int i = 0; i < 1000000; i++) {
        SrValueLine v = {};
        if (quick && sr_take_value_line(file.get(), 5, 3, VALUE_SIZE, &v)) {
            quick_lines++;
            out.push_back({1, 0, file->error, file->read_failed, file->line_number, v.key,
                           v.number, std::string(v.value, v.value_length)});
            continue;
        }
        out.push_back(general(file.get()));
        if (out.back().result == 0)
            break;
    }
    if (taken)
        *taken = quick_lines;
    return out;
}

// Both ways agree on data; the number of lines the quick take had, and
// in lines_read the number read either way.
size_t expect_same(const std::string &what, const std::string &data,
                   size_t *lines_read = nullptr)
{
    size_t taken = 0;
    std::vector<Outcome> want = read_all(data, false);
    if (lines_read)
        *lines_read = want.size();
    std::vector<Outcome> got = read_all(data, true, &taken);
    EXPECT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < std::min(got.size(), want.size()); i++)
        EXPECT_EQ(got[i], want[i]) << what << ", line " << i + 1;
    return taken;
}

// A line of NUT_DATA.txt as SR26 writes it.
const std::string good = "~01001~^~203~^0.85^16^0.074^~1~^~~^~~^~~^^^^^^^~~^11/1976^\r\n";

// A line with the given first three fields and the usual rest.
std::string line(const std::string &ndb, const std::string &number, const std::string &value,
                 const std::string &rest = "^16^0.074^~1~^~~^~~^~~^^^^^^^~~^11/1976^",
                 const std::string &end = "\r\n")
{
    return ndb + "^" + number + "^" + value + rest + end;
}

// text with more put in at pos.
std::string inside(std::string text, size_t pos, const std::string &more)
{
    return text.insert(pos, more);
}

// Lines that the quick take may or may not have, each with a note of
// which: true when it must take them.
struct Shape {
    const char *name;
    std::string text;
    bool taken;
};

std::vector<Shape> shapes()
{
    const std::string usual_rest = "^16^0.074^~1~^~~^~~^~~^^^^^^^~~^11/1976^";
    // The longest line that fits the line buffer, and one byte more.
    std::string longest = line("~01001~", "~203~", "1", usual_rest);
    longest.insert(longest.size() - 4, std::string(SR_LINE_SIZE + 1 - longest.size(), 'x'));
    std::string too_long = longest;
    too_long.insert(too_long.size() - 4, "x");
    return {
        {"usual", good, true},
        {"LF alone", line("~01001~", "~203~", "0.85", usual_rest, "\n"), true},
        {"whole value", line("~01001~", "~203~", "717"), true},
        {"value begins with a point", line("~01001~", "~203~", ".5"), true},
        {"value ends with a point", line("~01001~", "~203~", "5."), true},
        {"value of 15 characters", line("~01001~", "~203~", "123456789012.45"), true},
        {"value of 16 characters", line("~01001~", "~203~", "1234567890123.45"), false},
        {"value between tildes", line("~01001~", "~203~", "~0.85~"), false},
        {"empty value", line("~01001~", "~203~", ""), false},
        {"value a point alone", line("~01001~", "~203~", "."), false},
        {"value with two points", line("~01001~", "~203~", "1.2.3"), false},
        {"negative value", line("~01001~", "~203~", "-1"), false},
        {"value with a sign", line("~01001~", "~203~", "+1"), false},
        {"value with an exponent", line("~01001~", "~203~", "1e5"), false},
        {"value after a blank", line("~01001~", "~203~", " 1"), false},
        {"value with a blank after it", line("~01001~", "~203~", "1 "), false},
        {"value with a tilde before it", line("~01001~", "~203~", "~1"), false},
        {"NDB_No of four digits", line("~0100~", "~203~", "1"), false},
        {"NDB_No of six digits", line("~010011~", "~203~", "1"), false},
        {"NDB_No without tildes", line("01001", "~203~", "1"), false},
        {"NDB_No with one tilde", line("~01001", "~203~", "1"), false},
        {"NDB_No with a letter", line("~0100a~", "~203~", "1"), false},
        {"NDB_No empty", line("~~", "~203~", "1"), false},
        {"NDB_No with a CR", line("~010\r01~", "~203~", "1"), false},
        {"Nutr_No of two digits", line("~01001~", "~20~", "1"), false},
        {"Nutr_No of four digits", line("~01001~", "~2030~", "1"), false},
        {"Nutr_No bare", line("~01001~", "203", "1"), false},
        {"Nutr_No with a blank", line("~01001~", "~ 203~", "1"), false},
        {"17 fields", line("~01001~", "~203~", "1", usual_rest.substr(0, usual_rest.size() - 1)),
         false},
        {"19 fields", line("~01001~", "~203~", "1", usual_rest + "^"), false},
        {"three fields", line("~01001~", "~203~", "1", ""), false},
        // Sixteen of them in a row, where a miscount by sixteen would
        // leave the usual number.
        {"34 fields, their carets side by side",
         line("~01001~", "~203~", "1", std::string(31, '^')), false},
        {"CR in the rest", line("~01001~", "~203~", "1", inside(usual_rest, 7, "\r")), true},
        {"CR at the start of the rest", line("~01001~", "~203~", "1", inside(usual_rest, 1, "\r")),
         true},
        {"CR just before the rest", line("~01001~", "~203~", "1", inside(usual_rest, 0, "\r")),
         false},
        {"CR CR LF", line("~01001~", "~203~", "1", usual_rest, "\r\r\n"), true},
        {"CR LF CR", line("~01001~", "~203~", "1", usual_rest, "\r\n\r"), true},
        {"CR in the value", line("~01001~", "~203~", "0.\r85"), false},
        {"zero byte in the rest",
         line("~01001~", "~203~", "1", inside(usual_rest, 7, std::string(1, '\0'))), false},
        {"Ctrl-Z in the rest", line("~01001~", "~203~", "1", inside(usual_rest, 7, "\x1a")),
         false},
        {"Ctrl-Z in the key", line("~01\x1a" "01~", "~203~", "1"), false},
        {"Latin-1 in the rest", line("~01001~", "~203~", "1", inside(usual_rest, 7, "\xe9\xff")),
         true},
        {"carets only in the rest", line("~01001~", "~203~", "1", std::string(15, '^')), true},
        {"longest line", longest, true},
        {"one byte too long", too_long, false},
        // The general reading drops them, so that the line fits; this one
        // is left to it.
        {"carriage returns in the longest line", inside(longest, 30, "\r\r\r"), false},
        {"empty line", "\r\n", false},
        {"blank line", " \r\n", false},
    };
}

TEST(SrValueLine, TakesTheUsualLinesAndLeavesTheOthers)
{
    // A chunk's first line always goes through the general reading, which
    // fills the chunk; the quick take has the lines after it.
    for (const Shape &s : shapes()) {
        EXPECT_EQ(expect_same(s.name, good + s.text), s.taken ? 1u : 0u) << s.name;
        expect_same(std::string(s.name) + " alone", s.text);
        expect_same(std::string(s.name) + " between good lines", good + s.text + good + good);
        expect_same(std::string(s.name) + " after a bad line", good + "x\r\n" + s.text + good);
        expect_same(std::string(s.name) + " twice", good + s.text + s.text + good);
    }
}

TEST(SrValueLine, LastLineWithoutItsEnd)
{
    // The quick take needs the newline; the general reading has the line.
    std::string two = good + good;
    EXPECT_EQ(expect_same("no end", two + good.substr(0, good.size() - 2)), 1u);
    EXPECT_EQ(expect_same("CR but no LF", two + good.substr(0, good.size() - 1)), 1u);
    EXPECT_EQ(expect_same("Ctrl-Z after the line", two + "\x1a" + good), 1u);
}

// Good lines up to before_limit bytes before the end of the first chunk,
// a filler line to land there, then tail.
std::string at_chunk_limit(int before_limit, const std::string &tail)
{
    std::string s;
    while (static_cast<int>(s.size()) < SR_BLOCK_SIZE - before_limit - 200)
        s += good;
    size_t filler = static_cast<size_t>(SR_BLOCK_SIZE - before_limit) - s.size();
    std::string pad = good;
    pad.insert(pad.size() - 4, filler - good.size(), 'p');
    s += pad;
    EXPECT_EQ(s.size(), static_cast<size_t>(SR_BLOCK_SIZE - before_limit));
    return s + tail;
}

TEST(SrValueLine, ChunkLimitsChangeNothing)
{
    std::vector<Shape> all = shapes();
    for (int before = 0; before <= 70; before++) {
        for (const Shape &s : all) {
            if (s.text.size() > 100 && before % 10 != 0)
                continue;
            std::string data = at_chunk_limit(before, s.text + good + good);
            expect_same(std::string(s.name) + ", " + std::to_string(before) +
                            " bytes before the limit",
                        data);
        }
    }
    for (int before : {2000, 2047, 2048, 2049, 2100})
        for (const Shape &s : all)
            expect_same(std::string(s.name) + ", " + std::to_string(before) + " before",
                        at_chunk_limit(before, s.text + good));
}

TEST(SrValueLine, GeneratedTablesMatchTheGeneralReading)
{
    // Good lines, some of them changed at random places to bytes that
    // matter to one of the two ways of reading.
    std::mt19937 random(1933);
    const char alphabet[] = "0123456789.~^\r\n\x1a x";
    const std::vector<Shape> all = shapes();
    size_t taken_total = 0;
    size_t lines_total = 0;
    for (int round = 0; round < 12; round++) {
        std::string data;
        size_t size = random() % (3 * SR_BLOCK_SIZE);
        while (data.size() < size) {
            unsigned pick = random() % 100;
            char ndb[8];
            snprintf(ndb, sizeof ndb, "%05u", static_cast<unsigned>(random() % 100000));
            std::string l = line(std::string("~") + ndb + "~", "~203~",
                                 std::to_string(random() % 1000) + "." +
                                     std::to_string(random() % 1000));
            if (pick < 10) {
                l = all[random() % all.size()].text;
            } else if (pick < 25) {
                int changes = 1 + static_cast<int>(random() % 3);
                for (int k = 0; k < changes; k++) {
                    size_t at = random() % l.size();
                    char c = random() % 30 == 0 ? '\0'
                                                : alphabet[random() % (sizeof alphabet - 1)];
                    switch (random() % 3) {
                    case 0: l[at] = c; break;
                    case 1: l.insert(at, 1, c); break;
                    default: l.erase(at, 1); break;
                    }
                }
            }
            data += l;
        }
        if (round % 3 != 0)
            std::replace(data.begin(), data.end(), static_cast<char>(26), 'z');
        size_t lines_read = 0;
        taken_total += expect_same("round " + std::to_string(round), data, &lines_read);
        lines_total += lines_read;
    }
    // Most lines are left unchanged, and those are taken.
    EXPECT_GT(taken_total, lines_total / 2);
}

}  // namespace
