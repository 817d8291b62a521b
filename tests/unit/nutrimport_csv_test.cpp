// The CSV reader: every record as RFC 4180 spells it, and every fault with
// the line it is reported on; records that cross the reader's block.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "csv.h"
#include "temp_file.h"

namespace {

using Record = std::vector<std::string>;

struct Outcome {
    std::vector<Record> records;
    std::string error;  // empty when the file reads to its end
    long error_line = 0;
};

Outcome read_all(const std::string &contents, bool lenient = false)
{
    TempFile file(contents);
    auto csv = std::make_unique<CsvReader>();
    Outcome out;
    EXPECT_TRUE(csv_open(*csv, file.path(), "t.csv"));
    csv->lenient = lenient;
    int r;
    while ((r = csv_next_record(*csv)) > 0) {
        Record rec;
        for (int i = 0; i < csv->field_count; i++)
            rec.push_back(csv->fields[i]);
        out.records.push_back(rec);
    }
    if (r < 0) {
        out.error = csv->error;
        out.error_line = csv->error_line;
        EXPECT_FALSE(csv->read_failed);
        EXPECT_EQ(csv_next_record(*csv), -1) << "a fault ends the reading";
    }
    csv_close(*csv);
    return out;
}

TEST(NutrimportCsv, Records)
{
    struct Case {
        const char *name;
        std::string text;
        std::vector<Record> records;
    } cases[] = {
        {"empty file", "", {}},
        {"plain fields", "a,b,c\n1,2,3\n", {{"a", "b", "c"}, {"1", "2", "3"}}},
        {"empty fields", ",,\n", {{"", "", ""}}},
        {"an empty line is one empty field", "\n", {{""}}},
        {"quoted comma", "\"Total Fat; fatce\",\"x, y\"\n", {{"Total Fat; fatce", "x, y"}}},
        {"doubled quote", "\"a \"\"b\"\" c\",\"\"\"\"\n", {{"a \"b\" c", "\""}}},
        {"empty quoted field", "\"\",x\n", {{"", "x"}}},
        {"newline inside quotes", "\"two\nlines\",z\nnext\n", {{"two\nlines", "z"}, {"next"}}},
        {"UTF-8 passes as it stands", "\"Hin. \xe2\x80\x99s\"\n", {{"Hin. \xe2\x80\x99s"}}},
        {"last field quoted", "a,\"b\"\n", {{"a", "b"}}},
    };
    for (const Case &c : cases) {
        Outcome out = read_all(c.text);
        EXPECT_EQ(out.error, "") << c.name;
        EXPECT_EQ(out.records, c.records) << c.name;
    }
}

TEST(NutrimportCsv, Faults)
{
    struct Case {
        std::string text;
        const char *error;
        long line;
        size_t records_before;
    } cases[] = {
        {"\xef\xbb\xbf" "a,b\n", "byte-order mark at the start: save the file without one", 1, 0},
        {"a,b\r\n", "carriage return: the file must have LF line ends, as published", 1, 0},
        {"a\nb,\"c\r\nd\"\n", "carriage return: the file must have LF line ends, as published", 2,
         1},
        {"a\n\"b\",\"c\rd\"\n", "carriage return: the file must have LF line ends, as published",
         2, 1},
        {"a\nb\n\"open,\nstill\n", "the double quote that opens field 1 never closes", 3, 2},
        {"a,b\n1,2", "the file ends inside a record, without a newline", 2, 1},
        {"a,\"b\"", "the file ends inside a record, without a newline", 1, 0},
        {"a,b\nx\"y\n", "double quote inside field 1, which is not quoted", 2, 1},
        {"\"a\"b,c\n", "text after the closing double quote of field 1", 1, 0},
        {"\"a\"\r\n", "carriage return: the file must have LF line ends, as published", 1, 0},
        {std::string("a\n\0\n", 4), "NUL byte", 2, 1},
    };
    for (const Case &c : cases) {
        Outcome out = read_all(c.text);
        EXPECT_EQ(out.error, c.error) << c.text;
        EXPECT_EQ(out.error_line, c.line) << c.text;
        EXPECT_EQ(out.records.size(), c.records_before) << c.text;
    }
}

// A file a person saves from a spreadsheet: CRLF line ends (inside
// quotes read as a newline), a byte-order mark, no last newline.
TEST(NutrimportCsv, LenientReaderTakesWhatSpreadsheetsSave)
{
    struct Case {
        std::string text;
        std::vector<Record> records;
    } cases[] = {
        {"\xef\xbb\xbf" "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"a,\"b\"", {{"a", "b"}}},
        {"\"a\"\r\n", {{"a"}}},
        {"\"two\r\nlines\",z\r\n", {{"two\nlines", "z"}}},
        {"\r\n", {{""}}},
    };
    for (const Case &c : cases) {
        Outcome out = read_all(c.text, true);
        EXPECT_EQ(out.error, "") << c.text;
        EXPECT_EQ(out.records, c.records) << c.text;
    }
    struct Fault {
        std::string text;
        const char *error;
        long line;
    } faults[] = {
        {"a\r\nb\rc\n", "carriage return: the file must have LF line ends, as published", 2},
        {"\xef\xbb" "a\n", "a byte 0xEF at the start that begins no byte-order mark", 1},
        {"a\r\nb,\"c\r\nd\r\n", "the double quote that opens field 2 never closes", 2},
    };
    for (const Fault &f : faults) {
        Outcome out = read_all(f.text, true);
        EXPECT_EQ(out.error, f.error) << f.text;
        EXPECT_EQ(out.error_line, f.line) << f.text;
    }
}

TEST(NutrimportCsv, Limits)
{
    std::string many;
    for (int i = 0; i < CSV_MAX_FIELDS; i++)
        many += i ? ",x" : "x";
    Outcome out = read_all(many + "\n" + many + ",x\n");
    EXPECT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.records[0].size(), static_cast<size_t>(CSV_MAX_FIELDS));
    EXPECT_EQ(out.error, "more than 1024 fields");
    EXPECT_EQ(out.error_line, 2);

    // The record's bytes and a terminator per field must fit its room.
    std::string fits(CSV_RECORD_SIZE - 1, 'x');
    out = read_all(fits + "\n");
    ASSERT_EQ(out.records.size(), 1u);
    EXPECT_EQ(out.records[0][0].size(), fits.size());
    out = read_all("ok\n" + fits + "x\n");
    EXPECT_EQ(out.error, "record longer than 65535 bytes");
    EXPECT_EQ(out.error_line, 2);
    std::string commas(CSV_RECORD_SIZE - 1, ',');
    out = read_all(std::string(CSV_MAX_FIELDS - 1, ',') + "\n" + "a" + commas.substr(0, 10) + "\n");
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.records.size(), 2u);
}

TEST(NutrimportCsv, RecordsAcrossBlocks)
{
    // Quoted fields and doubled quotes that the block's end cuts in two.
    std::string text;
    std::vector<Record> want;
    for (int i = 0; text.size() < 3 * CSV_BLOCK_SIZE; i++) {
        std::string v = "v" + std::to_string(i) + "\"q";
        text += "\"" + std::to_string(i) + ", n\",\"v" + std::to_string(i) + "\"\"q\"\n";
        want.push_back({std::to_string(i) + ", n", v});
    }
    Outcome out = read_all(text);
    EXPECT_EQ(out.error, "");
    EXPECT_EQ(out.records, want);
}

}  // namespace
