// The release's tables are read a chunk at a time, and most lines are
// taken whole from the chunk.  Record by record, the reader must give
// exactly what a plain byte-by-byte reading gives, written out here as
// the rule itself, also where lines, carriage returns, zero bytes and
// Ctrl-Z marks fall on the chunk limits, and after a bad line.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "nutrimport_table_file.h"
#include "sr.h"

namespace {

const char *const four_fields[] = {"Key", "Number", "Value", "Note"};
const SrTable FOUR = {"FOUR.txt", 4, four_fields};

// One record as read: the result, the error and the fields.
struct Record {
    int result;
    std::string error;
    long line_number;
    std::vector<std::string> fields;
    std::vector<bool> quoted;
    int field_count;

    bool operator==(const Record &o) const
    {
        return result == o.result && error == o.error && line_number == o.line_number &&
               fields == o.fields && quoted == o.quoted && field_count == o.field_count;
    }
};

std::ostream &operator<<(std::ostream &out, const Record &r)
{
    out << r.result << " line " << r.line_number << " [" << r.error << "] " << r.field_count
        << ":";
    for (size_t i = 0; i < r.fields.size(); i++)
        out << " " << (r.quoted[i] ? "~" : "") << r.fields[i];
    return out;
}

// The rule: bytes one at a time; a Ctrl-Z or the end ends the file, a
// carriage return is dropped; a line is refused whole when its first
// SR_LINE_SIZE characters hold a zero byte, or else when it has more than
// SR_LINE_SIZE - 1; fields are cut at carets and a field between tildes
// loses them.
struct Rule {
    std::string data;
    size_t at = 0;
    bool ended = false;
    long line_number = 0;

    Record next(int wanted, int field_count)
    {
        Record r{0, "", ++line_number, {}, {}, 0};
        std::string line;
        bool any = false;
        while (!ended && at < data.size()) {
            char c = data[at++];
            if (c == 26) {
                ended = true;
                break;
            }
            any = true;
            if (c == '\n')
                break;
            if (c == '\r')
                continue;
            line += c;
        }
        if (line.substr(0, SR_LINE_SIZE).find('\0') != std::string::npos) {
            r.result = -1;
            r.error = "line holds a NUL byte";
            return r;
        }
        if (line.size() > static_cast<size_t>(SR_LINE_SIZE - 1)) {
            r.result = -1;
            r.error = "line longer than " + std::to_string(SR_LINE_SIZE - 1) + " characters";
            return r;
        }
        if (!any && (ended || at >= data.size()))
            return r;
        std::vector<std::string> all;
        size_t start = 0;
        for (;;) {
            size_t caret = line.find('^', start);
            all.push_back(line.substr(start, caret == std::string::npos ? std::string::npos
                                                                         : caret - start));
            if (caret == std::string::npos)
                break;
            start = caret + 1;
        }
        if (static_cast<int>(all.size()) != field_count) {
            r.result = -1;
            r.error = std::to_string(all.size()) + " fields where " +
                      std::to_string(field_count) + " belong";
            return r;
        }
        r.result = 1;
        r.field_count = field_count;
        for (int i = 0; i < std::min(wanted, field_count); i++) {
            std::string f = all[static_cast<size_t>(i)];
            bool q = f.size() >= 2 && f.front() == '~' && f.back() == '~';
            r.fields.push_back(q ? f.substr(1, f.size() - 2) : f);
            r.quoted.push_back(q);
        }
        return r;
    }
};

// Every record of data through the reader, with sr_next_fields(wanted)
// or, when wanted is SR_MAX_FIELDS, sr_next_record; reading goes on
// after a bad line, up to the end.
std::vector<Record> read_records(const std::string &data, int wanted, const SrTable &table)
{
    TableFile table_file(data, table);
    std::unique_ptr<SrFile> &file = table_file.file;
    std::vector<Record> out;
    for (int i = 0; i < 1000000; i++) {
        int rc = wanted == SR_MAX_FIELDS ? sr_next_record(file.get())
                                         : sr_next_fields(file.get(), wanted);
        Record r{rc, file->error, file->line_number, {}, {}, file->field_count};
        if (rc > 0) {
            EXPECT_EQ(file->cut_count, std::min(wanted, file->field_count));
            for (int k = 0; k < file->cut_count; k++) {
                r.fields.push_back(file->fields[k]);
                r.quoted.push_back(file->quoted[k]);
            }
        }
        out.push_back(r);
        if (rc == 0)
            break;
    }
    return out;
}

std::vector<Record> rule_records(const std::string &data, int wanted, int field_count)
{
    Rule rule;
    rule.data = data;
    std::vector<Record> out;
    for (int i = 0; i < 1000000; i++) {
        out.push_back(rule.next(wanted, field_count));
        if (out.back().result == 0)
            break;
    }
    return out;
}

void expect_same_as_rule(const std::string &what, const std::string &data,
                         const SrTable &table = FOUR)
{
    for (int wanted : {SR_MAX_FIELDS, 2}) {
        std::vector<Record> want = rule_records(data, wanted, table.field_count);
        std::vector<Record> got = read_records(data, wanted, table);
        ASSERT_EQ(got.size(), want.size()) << what << ", " << wanted << " fields cut";
        for (size_t i = 0; i < want.size(); i++)
            EXPECT_EQ(got[i], want[i]) << what << ", " << wanted << " fields cut, record " << i;
    }
}

const std::string good = "~01001~^~203~^0.85^~a~\r\n";

// Good lines up to a little before the end of the first chunk, then tail,
// so that tail straddles the limit.
std::string at_chunk_limit(int before_limit, const std::string &tail)
{
    std::string s;
    while (static_cast<int>(s.size()) < SR_BLOCK_SIZE - before_limit - 80)
        s += good;
    s += "~x~^~y~^1^~" +
         std::string(static_cast<size_t>(SR_BLOCK_SIZE - before_limit) - s.size() - 14, 'p') +
         "~\r\n";
    EXPECT_EQ(s.size(), static_cast<size_t>(SR_BLOCK_SIZE - before_limit));
    return s + tail;
}

TEST(SrChunks, ChunkLimitsChangeNothing)
{
    const std::string longest = "~" + std::string(SR_LINE_SIZE - 9, 'w') + "~^1^2^3";
    std::vector<std::pair<std::string, std::string>> cases;
    for (int before : {0, 1, 2, 3, 10, 2047, 2048, 2049, 10000}) {
        std::string at = " " + std::to_string(before) + " before the limit";
        cases.push_back({"line" + at, at_chunk_limit(before, good + good)});
        cases.push_back({"CR inside" + at, at_chunk_limit(before, "~a\r~^b^c^d\r\n" + good)});
        cases.push_back({"LF alone" + at, at_chunk_limit(before, "a^b^c^d\na^b^c^d\n")});
        cases.push_back({"Ctrl-Z" + at, at_chunk_limit(before, "a^b^c\x1a^d\r\n" + good)});
        cases.push_back({"zero byte" + at,
                         at_chunk_limit(before, std::string("a^b\0^c^d\r\n", 10) + good)});
        cases.push_back({"longest line" + at, at_chunk_limit(before, longest + "\r\n" + good)});
        cases.push_back({"too long a line" + at,
                         at_chunk_limit(before, longest + "x\r\n" + good)});
        cases.push_back({"CRs make it fit" + at,
                         at_chunk_limit(before, longest + "\r\r\r\r\n" + good)});
        cases.push_back({"too few fields" + at, at_chunk_limit(before, "a^b\r\n" + good)});
        cases.push_back({"too many fields" + at,
                         at_chunk_limit(before, "a^b^c^d^e^f\r\n" + good)});
        cases.push_back({"no end on the last line" + at, at_chunk_limit(before, "a^b^c^d")});
        cases.push_back({"empty line" + at, at_chunk_limit(before, "\r\n" + good)});
    }
    cases.push_back({"empty file", ""});
    cases.push_back({"Ctrl-Z alone", "\x1a"});
    cases.push_back({"a line longer than a chunk", std::string(SR_BLOCK_SIZE + 100, 'x') +
                                                       "\r\n" + good});
    for (const auto &c : cases)
        expect_same_as_rule(c.first, c.second);
}

TEST(SrChunks, GeneratedTablesMatchTheRule)
{
    std::mt19937 random(8086);
    const char special[] = {'\r', '\r', '\n', 26, '\0', '^', '~'};
    for (int round = 0; round < 20; round++) {
        std::string data;
        size_t size = random() % (3 * SR_BLOCK_SIZE);
        while (data.size() < size) {
            unsigned pick = random() % 100;
            if (pick < 85) {
                data += good;
                continue;
            }
            // A line of random fields, now and then a very long one.
            int fields = 1 + static_cast<int>(random() % 6);
            for (int f = 0; f < fields; f++) {
                if (f > 0)
                    data += '^';
                int length = static_cast<int>(random() % 50 == 0 ? 1000 + random() % 1100
                                                                  : random() % 8);
                std::string text;
                for (int k = 0; k < length; k++) {
                    unsigned c = random() % 100;
                    text += c < 4 ? special[random() % sizeof special]
                                  : static_cast<char>('a' + c % 26);
                }
                data += random() % 2 ? "~" + text + "~" : text;
            }
            data += random() % 4 ? "\r\n" : "\n";
        }
        if (round % 4 != 0)
            std::replace(data.begin(), data.end(), static_cast<char>(26), 'z');
        expect_same_as_rule("round " + std::to_string(round), data);
    }
}

TEST(SrChunks, OnlyTheWantedFieldsAreCut)
{
    std::string data = "~01001~^~203~^24^17^0.789^~1~^~A~^~~^~~^7^19^30^4^22.021^26.496^~2, "
                       "3~^11/2002^\r\n";
    std::vector<Record> records = read_records(data, 3, NUT_DATA_TABLE);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].result, 1);
    EXPECT_EQ(records[0].field_count, 18);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"01001", "203", "24"}));

    // A field that was not cut is not there to read.
    TableFile table_file(data, NUT_DATA_TABLE);
    std::unique_ptr<SrFile> &file = table_file.file;
    ASSERT_EQ(sr_next_fields(file.get(), 3), 1);
    long value;
    EXPECT_TRUE(sr_key(file.get(), 1, 3, &value));
    EXPECT_EQ(value, 203);
    EXPECT_FALSE(sr_integer(file.get(), 3, &value));
    EXPECT_STREQ(file->error, "no field 4");
}

}  // namespace
