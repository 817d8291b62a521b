// The reader of the release's tables: lines (CR LF, Ctrl-Z, a last line
// without its end, overlong lines), the caret-separated fields and the
// checks of text, key and number fields.
#include "sr.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "nutrimport_table_file.h"

namespace {

const char *const two_fields[] = {"Code", "Desc"};
const SrTable TWO = {"TWO.txt", 2, two_fields};
const char *const three_fields[] = {"Key", "Amount", "Text"};
const SrTable THREE = {"THREE.txt", 3, three_fields};

// A table read from a string.
struct Reader {
    TableFile table_file;
    std::unique_ptr<SrFile> &file = table_file.file;

    Reader(const std::string &d, const SrTable &table = TWO) : table_file(d, table) {}
    int next() { return sr_next_record(file.get()); }
    std::string field(int i) const { return file->fields[i]; }
    std::string error() const { return file->error; }
};

// Every record of a table as its fields joined by '|', and how it ended.
std::vector<std::string> records(const std::string &data, int *end = nullptr,
                                 const SrTable &table = TWO)
{
    Reader r(data, table);
    std::vector<std::string> out;
    int rc;
    while ((rc = r.next()) > 0) {
        std::string s;
        for (int i = 0; i < r.file->field_count; i++)
            s += (i ? "|" : "") + r.field(i);
        out.push_back(s);
    }
    if (end)
        *end = rc;
    return out;
}

using Lines = std::vector<std::string>;

TEST(SrReader, LineEnds)
{
    struct {
        const char *name;
        std::string data;
        Lines expected;
    } cases[] = {
        {"CR LF", "~a~^~b~\r\n~c~^~d~\r\n", {"a|b", "c|d"}},
        {"LF", "~a~^~b~\n~c~^~d~\n", {"a|b", "c|d"}},
        {"no end on the last line", "~a~^~b~\r\n~c~^~d~", {"a|b", "c|d"}},
        {"CR inside a line is dropped", "~a\r~^~b~\r\r\n", {"a|b"}},
        {"Ctrl-Z ends the file", "~a~^~b~\r\n\x1a~c~^~d~\r\n", {"a|b"}},
        {"Ctrl-Z inside a line", "~a~^~b~\x1a\r\n~c~^~d~\r\n", {"a|b"}},
        {"empty file", "", {}},
        {"Ctrl-Z alone", "\x1a", {}},
        {"Latin-1 bytes pass", "~\xe9\xb5~^~\xff~\r\n", {"\xe9\xb5|\xff"}},
        {"empty fields", "~~^\r\n", {"|"}},
    };
    for (const auto &c : cases) {
        int end = 99;
        EXPECT_EQ(records(c.data, &end), c.expected) << c.name;
        EXPECT_EQ(end, 0) << c.name;
    }
}

TEST(SrReader, LineNumbersCountEveryLine)
{
    Reader r("~a~^~b~\r\n~c~^~d~\r\n~e~\r\n");
    EXPECT_EQ(r.next(), 1);
    EXPECT_EQ(r.file->line_number, 1);
    EXPECT_EQ(r.next(), 1);
    EXPECT_EQ(r.file->line_number, 2);
    EXPECT_EQ(r.next(), -1);
    EXPECT_EQ(r.file->line_number, 3);
    EXPECT_EQ(r.error(), "1 fields where 2 belong");
    EXPECT_FALSE(r.file->read_failed);
}

TEST(SrReader, BadLines)
{
    struct {
        const char *name;
        std::string data;
        size_t good;  // records read before the bad line
        const char *error;
    } cases[] = {
        {"too few fields", "~a~^~b~\r\n~a~\r\n", 1, "1 fields where 2 belong"},
        {"too many fields", "~a~^~b~^~c~\r\n", 0, "3 fields where 2 belong"},
        {"far too many fields", std::string(100, '^') + "\r\n", 0, "101 fields where 2 belong"},
        {"an empty line", "\r\n~a~^~b~\r\n", 0, "1 fields where 2 belong"},
        {"a NUL byte", std::string("~a~^~b\0~\r\n", 10), 0, "line holds a NUL byte"},
    };
    for (const auto &c : cases) {
        Reader r(c.data);
        size_t good = 0;
        int rc;
        while ((rc = r.next()) > 0)
            good++;
        EXPECT_EQ(rc, -1) << c.name;
        EXPECT_EQ(good, c.good) << c.name;
        EXPECT_EQ(r.error(), c.error) << c.name;
    }
}

TEST(SrReader, LongestLine)
{
    // SR_LINE_SIZE - 1 characters fit, with the CR LF after them.
    std::string fits = "~" + std::string(SR_LINE_SIZE - 5, 'x') + "~^1";
    ASSERT_EQ(fits.size(), static_cast<size_t>(SR_LINE_SIZE - 1));
    int end;
    EXPECT_EQ(records(fits + "\r\n" + fits + "\r\n", &end).size(), 2u);
    EXPECT_EQ(end, 0);

    Reader r(fits + "x\r\n");
    EXPECT_EQ(r.next(), -1);
    EXPECT_EQ(r.error(), "line longer than 2047 characters");
}

TEST(SrReader, OnlyARegularFileOpens)
{
    // A directory or a FIFO in a table's place is refused at once; the
    // FIFO has no writer, so an open that waited would never return.
    char dir[] = "/tmp/nutr_unit_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string table = std::string(dir) + "/TWO.txt";
    ASSERT_EQ(mkdir(table.c_str(), 0700), 0);
    SrFile *f = new SrFile;
    EXPECT_FALSE(sr_open(f, dir, &TWO));
    EXPECT_TRUE(f->read_failed);
    EXPECT_STREQ(f->error, "Is a directory");
    ASSERT_EQ(rmdir(table.c_str()), 0);
    ASSERT_EQ(mkfifo(table.c_str(), 0600), 0);
    EXPECT_FALSE(sr_open(f, dir, &TWO));
    EXPECT_STREQ(f->error, "Not a regular file");
    unlink(table.c_str());
    rmdir(dir);
    delete f;
}

TEST(SrReader, OpenNamesTheFile)
{
    SrFile *f = new SrFile;
    EXPECT_FALSE(sr_open(f, "/nonexistent-dir", &TWO));
    EXPECT_STREQ(f->error, "No such file or directory");
    delete f;
}

TEST(SrFields, Text)
{
    struct {
        const char *line;
        bool ok;
        const char *text_or_error;
    } cases[] = {
        {"~Butter, salted~^1", true, "Butter, salted"},
        {"~~^1", true, ""},
        {"~pat (1\" sq)~^1", true, "pat (1\" sq)"},
        {"Butter^1", false, "Code (field 1) is not a text between tildes: \"Butter\""},
        {"~Butter^1", false, "Code (field 1) is not a text between tildes: \"~Butter\""},
        {"Butter~^1", false, "Code (field 1) is not a text between tildes: \"Butter~\""},
        {"~^1", false, "Code (field 1) is not a text between tildes: \"~\""},
        {"^1", false, "Code (field 1) is not a text between tildes: \"\""},
        {"~a~b~^1", false, "Code (field 1) is not a text between tildes: \"~a~b~\""},
    };
    for (const auto &c : cases) {
        Reader r(std::string(c.line) + "\r\n");
        ASSERT_EQ(r.next(), 1) << c.line;
        const char *text = nullptr;
        bool ok = sr_text(r.file.get(), 0, &text);
        EXPECT_EQ(ok, c.ok) << c.line;
        EXPECT_EQ(ok ? std::string(text) : r.error(), c.text_or_error) << c.line;
    }
}

TEST(SrFields, QuotedTextIsCutShortInMessages)
{
    Reader r(std::string(200, 'x') + "^1\r\n");
    ASSERT_EQ(r.next(), 1);
    const char *text;
    EXPECT_FALSE(sr_text(r.file.get(), 0, &text));
    EXPECT_EQ(r.error(), "Code (field 1) is not a text between tildes: \"" +
                             std::string(40, 'x') + "\"");
}

TEST(SrFields, Keys)
{
    struct {
        const char *line;
        int digits;
        long value;  // -1: refused
    } cases[] = {
        {"~01001~^x", 5, 1001},   {"~99999~^x", 5, 99999}, {"~00000~^x", 5, 0},
        {"~0100~^x", 4, 100},     {"~203~^x", 3, 203},
        {"~1001~^x", 5, -1},      {"~010010~^x", 5, -1},   {"~0100a~^x", 5, -1},
        {"~ 1001~^x", 5, -1},     {"~-1001~^x", 5, -1},    {"01001^x", 5, -1},
        {"~~^x", 3, -1},
    };
    for (const auto &c : cases) {
        Reader r(std::string(c.line) + "\r\n");
        ASSERT_EQ(r.next(), 1) << c.line;
        long v = -7;
        bool ok = sr_key(r.file.get(), 0, c.digits, &v);
        EXPECT_EQ(ok, c.value >= 0) << c.line;
        if (c.value >= 0)
            EXPECT_EQ(v, c.value) << c.line;
        else
            EXPECT_NE(r.error(), "") << c.line;
    }
    Reader r("~1001~^x\r\n");
    ASSERT_EQ(r.next(), 1);
    long v;
    EXPECT_FALSE(sr_key(r.file.get(), 0, 5, &v));
    EXPECT_EQ(r.error(), "Code (field 1) is not a number of 5 digits: \"~1001~\"");
}

TEST(SrFields, Decimals)
{
    struct {
        const char *field;
        bool may_be_empty;
        const char *result;  // the text, or the error
    } cases[] = {
        {"0.85", false, "0.85"},
        {"717", false, "717"},
        {".5", false, ".5"},
        {"5.", false, "5."},
        {"~2~", false, "2"},
        {"", true, ""},
        {"~~", true, ""},
        {"", false, "Amount (field 2) is empty"},
        {"~~", false, "Amount (field 2) is empty"},
        {"1.2.3", false, "Amount (field 2) is not a number: \"1.2.3\""},
        {".", false, "Amount (field 2) is not a number: \".\""},
        {"-1", false, "Amount (field 2) is not a number: \"-1\""},
        {"1e5", false, "Amount (field 2) is not a number: \"1e5\""},
        {" 5", false, "Amount (field 2) is not a number: \" 5\""},
        {"5,0", false, "Amount (field 2) is not a number: \"5,0\""},
        {"~5", false, "Amount (field 2) is not a number: \"~5\""},
        {"123456789.12345", false, "123456789.12345"},
        {"123456789.123456", false, "Amount (field 2) is too long a number: \"123456789.123456\""},
    };
    for (const auto &c : cases) {
        Reader r("~k~^" + std::string(c.field) + "^~t~\r\n", THREE);
        ASSERT_EQ(r.next(), 1) << c.field;
        char out[16 + 4];
        memset(out, 'G', sizeof out);
        bool ok = sr_decimal(r.file.get(), 1, c.may_be_empty, out, 16);
        EXPECT_EQ(ok ? std::string(out) : r.error(), c.result) << c.field;
        for (int i = 16; i < 20; i++)
            EXPECT_EQ(out[i], 'G') << c.field;
    }
}

TEST(SrFields, Integers)
{
    struct {
        const char *field;
        long value;  // -1: refused
    } cases[] = {
        {"1", 1},   {"12", 12},  {"~3~", 3},  {"007", 7},     {"999999999", 999999999},
        {"", -1},   {"~~", -1},  {"1.0", -1}, {"1000000000", -1}, {"x", -1}, {"-2", -1},
    };
    for (const auto &c : cases) {
        Reader r("~k~^" + std::string(c.field) + "^~t~\r\n", THREE);
        ASSERT_EQ(r.next(), 1) << c.field;
        long v = -7;
        bool ok = sr_integer(r.file.get(), 1, &v);
        EXPECT_EQ(ok, c.value >= 0) << c.field;
        if (ok)
            EXPECT_EQ(v, c.value) << c.field;
        else
            EXPECT_EQ(r.error().rfind("Amount (field 2) is not a whole number", 0), 0u)
                << r.error();
    }
}

TEST(SrFields, FieldsOfTheReleaseTables)
{
    // The layouts name every field of the release's tables.
    EXPECT_EQ(FD_GROUP_TABLE.field_count, 2);
    EXPECT_EQ(NUTR_DEF_TABLE.field_count, 6);
    EXPECT_EQ(FOOD_DES_TABLE.field_count, 14);
    EXPECT_EQ(WEIGHT_TABLE.field_count, 7);
    EXPECT_EQ(NUT_DATA_TABLE.field_count, 18);
    EXPECT_STREQ(FOOD_DES_TABLE.field_names[FOOD_LONG_DESC], "Long_Desc");
    EXPECT_STREQ(FOOD_DES_TABLE.field_names[FOOD_REFUSE], "Refuse");
    EXPECT_STREQ(WEIGHT_TABLE.field_names[WEIGHT_GRAMS], "Gm_Wgt");
    EXPECT_STREQ(NUT_DATA_TABLE.field_names[NUT_DATA_VALUE], "Nutr_Val");

    // The release's own example lines.
    Reader food("~01001~^~0100~^~Butter, salted~^~BUTTER,WITH SALT~^~~^~~^~Y~^~~^0^~~^6.38^"
                "4.27^8.79^3.87\r\n",
                FOOD_DES_TABLE);
    ASSERT_EQ(food.next(), 1);
    long ndb, group;
    const char *desc;
    char refuse[16];
    EXPECT_TRUE(sr_key(food.file.get(), FOOD_NDB, 5, &ndb));
    EXPECT_TRUE(sr_key(food.file.get(), FOOD_GROUP, 4, &group));
    EXPECT_TRUE(sr_text(food.file.get(), FOOD_LONG_DESC, &desc));
    EXPECT_TRUE(sr_decimal(food.file.get(), FOOD_REFUSE, true, refuse, sizeof refuse));
    EXPECT_EQ(ndb, 1001);
    EXPECT_EQ(group, 100);
    EXPECT_STREQ(desc, "Butter, salted");
    EXPECT_STREQ(refuse, "0");

    Reader data("~01001~^~301~^24^17^0.789^~1~^~A~^~~^~~^7^19^30^4^22.021^26.496^~2, 3~^"
                "11/2002^\r\n",
                NUT_DATA_TABLE);
    ASSERT_EQ(data.next(), 1);
    EXPECT_EQ(data.field(NUT_DATA_VALUE), "24");
    EXPECT_EQ(data.field(15), "2, 3");
    EXPECT_EQ(data.field(17), "");
}

}  // namespace
