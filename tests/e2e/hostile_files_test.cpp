// Hostile files: every file that nutrscan and tabulix read, truncated,
// without its last line end, with zero bytes, Ctrl-Z and lone carriage
// returns, with lines of 510, 511, 512 and 10,000 characters, unclosed
// quotes, empty fields, odd numbers and record numbers, and a directory,
// an unreadable file, a symbolic link loop or a read error in its place.
// Each row gives the exact outcome, and no row may change a file it did
// not ask for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::a_data;
using fixture::a_index;
using fixture::meal_numbers;

using namespace std::string_literals;

// The binary a Row runs. expect_row also goes by it: only a TABULIX row gets the missing-file
// warnings put before its err, and only a TABULIX row with code 0 may change the index.
enum Program { NUTRSCAN, TABULIX };

// The order in which tabulix reads the data files.
const char *const data_files[] = {
    "ah8-20.dat", "ah8-11.dat", "ah8-09.dat", "ah8-16.dat", "ah8-12.dat", "ah8-04.dat",
    "ah8-08.dat", "ah8-02.dat", "ah8-01.dat", "ah8-05.dat", "ah8-10.dat", "ah8-13.dat",
    "ah8-15.dat", "ah8-17.dat", "ah8-07.dat", "ah8-18.dat", "ah8-19.dat", "ah8-21.dat",
    "ah8-06.dat", "ah8-03.dat", "ah8-14.dat", "ah8-99.dat",
};

// tabulix's warnings for the data files of the list that files lacks, up
// to the one at which the run stops.
std::string warnings(const e2e::Files &files, const std::string &stop)
{
    // Follows the order of data_files, because expect_row compares the whole of stderr as one
    // string and the warnings must come in the order the files are tried. With only ah8-01.dat
    // present and no stop, that makes 21 lines, one for each other name in the list.
    std::string out;
    for (const char *name : data_files) {
        // Compares text, as stop is a std::string. The test comes before the one for a missing
        // file, so the stop file itself adds no warning. With stop "ah8-01.dat" the loop ends
        // after the eight names before it, ah8-20.dat to ah8-02.dat. An empty stop equals no name,
        // and the whole list is walked.
        if (name == stop)
            break;
        // Looks only at the names the row declares. A file that a test puts into the directory by
        // other means, as FileOutOfReach does, must not be a data file of a TABULIX row, or this
        // would still expect a warning for it.
        if (files.count(name) == 0)
            out += "Warning: can't open file "s + name + "\n";
    }
    return out;
}

// One run and its exact outcome. Rows are filled by position in braces, so the order of the fields
// is part of every table below. The two fields with defaults can be left off; a tabulix row that
// fails writes "" for index just to reach stop.
struct Row {
    std::string what;
    Program program;
    e2e::Files files;
    std::vector<std::string> args;
    std::string out;
    std::string err;   // tabulix: after the warnings for the files before stop
    int code;
    std::string index = "";  // tabulix: the index written when code is 0
    std::string stop = "";   // tabulix: the data file at which the run ends
};

std::string binary(Program p)
{
    return p == NUTRSCAN ? e2e::nutrscan() : e2e::tabulix();
}

// Runs the row in a directory of its files.  Afterwards the directory
// holds the same files with the same contents, but for the index that a
// successful tabulix run writes.
void expect_row(const Row &row, const e2e::TempDir &dir)
{
    // Taken from the directory and not from row.files, so that whatever a caller added to it, such
    // as a symbolic link, is treated alike in the listings before and after the run. It has to
    // come before the run.
    e2e::Files before = dir.files();
    e2e::Run r = e2e::run(binary(row.program), row.args, dir.path());
    // These checks are EXPECT and not ASSERT: one row that fails still reports its other
    // differences, and the rows after it still run. Each prints row.what, the only sign of which
    // row of a table went wrong.
    EXPECT_FALSE(r.timed_out) << row.what;
    EXPECT_EQ(r.out, row.out) << row.what;
    std::string err = row.err;
    // The warnings depend on which files are missing, not on the odd thing the row tries, so rows
    // give only the text that follows them. For the empty override file err is "", and what is
    // compared is the 21 warnings alone.
    if (row.program == TABULIX)
        err = warnings(row.files, row.stop) + err;
    EXPECT_EQ(r.err, err) << row.what;
    EXPECT_EQ(r.code, row.code) << row.what;
    // Starts from the listing before the run, so a file left behind, lost or altered fails the
    // row. For a tabulix run that ends with code 1 the old index stays in the expectation, which
    // holds tabulix to leaving it untouched when it fails. With code 0 the entry is replaced, or
    // added if there was none.
    e2e::Files want = before;
    if (row.program == TABULIX && row.code == 0)
        want["ahindex.dat"] = row.index;
    EXPECT_EQ(dir.files(), want) << row.what;
}

// Gives each row a directory of its own, so that an index written by one tabulix row, or a file
// one row has and the next lacks, can't reach the next row.
void expect_rows(const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        e2e::TempDir dir;
        dir.write(row.files);
        expect_row(row, dir);
    }
}

// A line of exactly n characters: text, then blanks.
std::string padded(const std::string &text, size_t n)
{
    // n must be at least text.size(): the subtraction is unsigned, and a smaller n would wrap to a
    // huge count, for which std::string throws. The line end is not counted, so padded(x, 510) +
    // "\n" takes 511 bytes in the file.
    return text + std::string(n - text.size(), ' ');
}

// The food the nutrscan rows show: its record, its index line and what is
// printed for it.
const std::string HEADER_LINES =
    "Mean value per 100.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n";

std::string summary(const std::string &protein = "  -1.000", const std::string &carbs = "  -1.000",
                    const std::string &fat = "  -1.000", const std::string &energy = "   0.000")
{
    return "Food energy             KCal: " + energy + "  Protein                 Gms : " +
           protein + "\nCarbohydrate, by diff.  Gms : " + carbs +
           "  Total lipid (fat)       Gms : " + fat + "\n";
}

// The name is the one in the index line: the data row with an empty name in its header still
// expects A as the title.
std::string food(const std::string &name)
{
    return "\n" + name + "\n" + HEADER_LINES + summary();
}

// Built when the program starts, from HEADER_LINES. Objects of one source file are initialised in
// the order of their definitions, so this has to stay below HEADER_LINES.
const std::string A_OUT = food("A");

// The smallest database nutrscan can show a food from: one data file and its index. The index rows
// change the first argument and keep the good data; the data rows, through with_header, do the
// reverse, so that a failure points to one file.
e2e::Files with_index(const std::string &index, const std::string &data = a_data)
{
    return {{"ah8-01.dat", data}, {"ahindex.dat", index}};
}

// Also expected where such a file does exist: the rows for record numbers 22000 and 98999 supply
// ah8-22.dat and ah8-98.dat and still want this message, so the number itself is refused.
std::string cant_open(const std::string &file)
{
    return "Can't open required file " + file + "\n";
}

// Stands for several causes: a position outside the data file, a file that ends before the lines
// its header counts, and a read that truly fails, as in ReadErrors.
const std::string READ_ERROR = "File read error on file ah8-01.dat\n";

// The line is quoted with its line end if it had one, which puts the closing quote on a line of
// its own. A line cut off by the end of the file has none, so callers pass "\n" or leave it out to
// match.
std::string database_error(const std::string &line)
{
    return "Database error in file ah8-01.dat! Offending line contains:\n'" + line + "'\n";
}

// Each index line gives a name, a byte position and a record number; the number divided by 1000
// picks the data file, in at least two digits: 1001 gives ah8-01.dat, 100000 gives ah8-100.dat.
// Many rows put the good a_index after the odd line. One A_OUT then means that the odd line was
// passed over and reading went on; A_OUT twice means that the odd line was found too.
TEST(HostileFiles, Index)
{
    // One quote, 9989 letters and the ten characters from the closing quote to 1001 make 10,000.
    // The closing quote thus lies far beyond the 511 characters that are kept of a line.
    const std::string name_10000 = "\"" + std::string(9989, 'A') + "\", 0, 1001";
    // The row that uses this line is about its length, so the count is checked before anything
    // rests on it.
    ASSERT_EQ(name_10000.size(), 10000u);
    // Position and record number are read as whole decimal numbers that end at the first character
    // that doesn't fit: 0x10 gives 0, which is A's true position, so the food is shown. 1e3 gives
    // 1, so reading starts at the second byte of the data file and the error quotes the header
    // without its leading 0. Strings with a zero byte need the s suffix; without it std::string
    // would end at that byte and the row would test a shorter file.
    const std::vector<Row> rows = {
        {"empty", NUTRSCAN, with_index(""), {"A"}, "", "", 0},
        {"cut inside the name", NUTRSCAN, with_index("\"A"), {"A"}, "", "", 0},
        {"cut after the position: record number 0", NUTRSCAN, with_index("\"A\", 0"), {"A"}, "",
         cant_open("ah8-00.dat"), 1},
        {"no line end at the end", NUTRSCAN, with_index("\"A\", 0, 1001"), {"A"}, A_OUT, "", 0},
        {"zero byte in a name: the name never closes", NUTRSCAN,
         with_index("\"A\0B\", 0, 1001\n"s + a_index), {"A"}, A_OUT, "", 0},
        {"Ctrl-Z ends the index", NUTRSCAN, with_index(a_index + "\x1a" + a_index), {"A"}, A_OUT,
         "", 0},
        {"lone CRs are dropped, so two lines are one", NUTRSCAN,
         with_index("\"A\", 0, 1001\r\"A\", 0, 1001\r"), {"A"}, A_OUT, "", 0},
        {"line of 510 characters", NUTRSCAN,
         with_index(padded("\"A\", 0, 1001", 510) + "\n" + a_index), {"A"}, A_OUT + A_OUT, "", 0},
        {"line of 511 characters", NUTRSCAN,
         with_index(padded("\"A\", 0, 1001", 511) + "\n" + a_index), {"A"}, A_OUT + A_OUT, "", 0},
        {"line of 512 characters", NUTRSCAN,
         with_index(padded("\"A\", 0, 1001", 512) + "\n" + a_index), {"A"}, A_OUT + A_OUT, "", 0},
        {"line of 10,000 characters: its name closes past the cut", NUTRSCAN,
         with_index(name_10000 + "\n" + a_index), {"A"}, A_OUT, "", 0},
        {"name without closing quote matches nothing", NUTRSCAN,
         with_index("\"A, 0, 1001\n" + a_index), {"A"}, A_OUT, "", 0},
        {"empty name", NUTRSCAN, with_index("\"\", 0, 1001\n"), {"^$"}, "\n\n" + HEADER_LINES + summary(),
         "", 0},
        {"empty position and record fields", NUTRSCAN, with_index("\"A\", , \n"), {"A"}, "",
         cant_open("ah8-00.dat"), 1},
        {"signed position", NUTRSCAN, with_index("\"A\", +0, 1001\n"), {"A"}, A_OUT, "", 0},
        {"hex position reads as 0", NUTRSCAN, with_index("\"A\", 0x10, 1001\n"), {"A"}, A_OUT, "",
         0},
        {"position with an exponent reads as 1", NUTRSCAN, with_index("\"A\", 1e3, 1001\n"), {"A"},
         "", database_error("1001,\"A\",1,\"1 pat\",5,\"1 cup\",227,0\n"), 2},
        {"position nan reads as 0", NUTRSCAN, with_index("\"A\", nan, 1001\n"), {"A"}, A_OUT, "", 0},
        {"position inf reads as 0", NUTRSCAN, with_index("\"A\", inf, 1001\n"), {"A"}, A_OUT, "", 0},
        {"position -1", NUTRSCAN, with_index("\"A\", -1, 1001\n"), {"A"}, "", READ_ERROR, 1},
        {"position 2^31 - 1, past the end", NUTRSCAN, with_index("\"A\", 2147483647, 1001\n"),
         {"A"}, "", READ_ERROR, 1},
        {"position 2^31", NUTRSCAN, with_index("\"A\", 2147483648, 1001\n"), {"A"}, "", READ_ERROR,
         1},
        {"position beyond 64 bits", NUTRSCAN, with_index("\"A\", 99999999999999999999, 1001\n"),
         {"A"}, "", READ_ERROR, 1},
        {"signed record number", NUTRSCAN, with_index("\"A\", 0, +1001\n"), {"A"}, A_OUT, "", 0},
        {"record number with decimals", NUTRSCAN, with_index("\"A\", 0, 1001.9\n"), {"A"}, A_OUT,
         "", 0},
        {"record number with an exponent reads as 1", NUTRSCAN, with_index("\"A\", 0, 1e3\n"),
         {"A"}, "", cant_open("ah8-00.dat"), 1},
        {"hex record number reads as 0", NUTRSCAN, with_index("\"A\", 0, 0x3E9\n"), {"A"}, "",
         cant_open("ah8-00.dat"), 1},
        {"record number nan reads as 0", NUTRSCAN, with_index("\"A\", 0, nan\n"), {"A"}, "",
         cant_open("ah8-00.dat"), 1},
        {"record number 2^31 reads as 2^31 - 1", NUTRSCAN, with_index("\"A\", 0, 2147483648\n"),
         {"A"}, "", cant_open("ah8-2147483.dat"), 1},
        {"record number beyond 64 bits", NUTRSCAN, with_index("\"A\", 0, 99999999999999999999\n"),
         {"A"}, "", cant_open("ah8-2147483.dat"), 1},
        {"record number 0", NUTRSCAN, with_index("\"A\", 0, 0\n"), {"A"}, "",
         cant_open("ah8-00.dat"), 1},
        {"record number -1", NUTRSCAN, with_index("\"A\", 0, -1\n"), {"A"}, "",
         cant_open("ah8-00.dat"), 1},
        {"record number 21999, the last of file 21", NUTRSCAN,
         {{"ah8-21.dat", "21999,\"Z\",1,\"1 pat\",5,\"1 cup\",227,0\n208,0\n"},
          {"ahindex.dat", "\"Z\", 0, 21999\n"}},
         {"Z"}, food("Z"), "", 0},
        {"record number 22000: no data file, even when one is there", NUTRSCAN,
         {{"ah8-22.dat", "22000,\"Z\",1,\"1 pat\",5,\"1 cup\",227,0\n208,0\n"},
          {"ahindex.dat", "\"Z\", 0, 22000\n"}},
         {"Z"}, "", cant_open("ah8-22.dat"), 1},
        {"record number 98999: no data file, even when one is there", NUTRSCAN,
         {{"ah8-98.dat", "98999,\"Z\",1,\"1 pat\",5,\"1 cup\",227,0\n208,0\n"},
          {"ahindex.dat", "\"Z\", 0, 98999\n"}},
         {"Z"}, "", cant_open("ah8-98.dat"), 1},
        {"record number 99999, the last of file 99", NUTRSCAN,
         {{"ah8-99.dat", "99999,\"Z\",1,\"1 pat\",5,\"1 cup\",227,0\n208,0\n"},
          {"ahindex.dat", "\"Z\", 0, 99999\n"}},
         {"Z"}, food("Z"), "", 0},
        {"record number 100000", NUTRSCAN, with_index("\"A\", 0, 100000\n"), {"A"}, "",
         cant_open("ah8-100.dat"), 1},
    };
    expect_rows(rows);
}

// The record of a_data with its header line replaced.
e2e::Files with_header(const std::string &header, const std::string &rest = "208,0\n")
{
    // header must bring its own line end, since some rows end it with a lone CR. The count in the
    // header has to agree with the lines in rest, or the run ends inside the record; the default
    // rest suits a count of 1.
    return with_index(a_index, header + rest);
}

// The index stays good here, so the food is found and its record is what goes wrong. The title,
// the refuse and the portions are printed before the nutrient lines are read: a fault in the
// header leaves stdout empty, while a record that ends too soon leaves "A" and HEADER_LINES there
// and then fails. A malformed header gives code 2, a file that ends too soon gives code 1.
TEST(HostileFiles, DataFiles)
{
    const std::string header = "01001,\"A\",1,\"1 pat\",5,\"1 cup\",227,0";
    // Expected when the record holds 203,21.4 and 208,0: protein is known, carbohydrate and fat
    // stay at -1.000, and energy is 0.000.
    const std::string protein_21 = "\nA\n" + HEADER_LINES + summary("  21.400");
    // Amounts are read more freely than counts and record numbers: 0x10 is 16, 1e400 becomes inf,
    // and nan is kept. A count of -5 reads no nutrient line, so energy too is -1.000; it is the
    // one row that expects the line of calorie percentages. Of a line of 10,000 characters the
    // start is used and the rest dropped, so 208,0 is still the second line. "\x1a" stands apart
    // from "203,1\n" because a hex escape takes in every hex digit that follows it.
    const std::vector<Row> rows = {
        {"empty", NUTRSCAN, with_index(a_index, ""), {"A"}, "", READ_ERROR, 1},
        {"cut inside the header", NUTRSCAN, with_index(a_index, "01001,\"A\",1,\"1 pat\",5,\"1 c"),
         {"A"}, "", database_error("01001,\"A\",1,\"1 pat\",5,\"1 c"), 2},
        {"no line end at the end", NUTRSCAN, with_header(header + "\n", "208,0"), {"A"}, A_OUT, "",
         0},
        {"ends inside a record", NUTRSCAN,
         with_header("01001,\"A\",3,\"1 pat\",5,\"1 cup\",227,0\n"), {"A"},
         "\nA\n" + HEADER_LINES, READ_ERROR, 1},
        {"zero byte ends a line's text, not the line", NUTRSCAN,
         with_header("01001,\"A\",2,\"1 pat\",5,\"1 cup\",227,0\n", "203,21.4\0junk\n208,0\n"s),
         {"A"}, protein_21, "", 0},
        {"Ctrl-Z inside a record", NUTRSCAN,
         with_header("01001,\"A\",2,\"1 pat\",5,\"1 cup\",227,0\n", "208,0\n\x1a" "203,1\n"), {"A"},
         "\nA\n" + HEADER_LINES, READ_ERROR, 1},
        {"lone CRs are dropped: the refuse runs into the next line", NUTRSCAN,
         with_header(header + "\r", "208,0\r"), {"A"},
         "\nA\nMean value per 100.00 grams edible part; 208.0% refuse \n"
         "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n",
         READ_ERROR, 1},
        {"header of 510 characters", NUTRSCAN, with_header(padded(header, 510) + "\n"), {"A"},
         A_OUT, "", 0},
        {"header of 511 characters", NUTRSCAN, with_header(padded(header, 511) + "\n"), {"A"},
         A_OUT, "", 0},
        {"header of 512 characters", NUTRSCAN, with_header(padded(header, 512) + "\n"), {"A"},
         A_OUT, "", 0},
        {"nutrient line of 10,000 characters: the rest is passed over", NUTRSCAN,
         with_header("01001,\"A\",2,\"1 pat\",5,\"1 cup\",227,0\n",
                     padded("203,21.4", 10000) + "\n208,0\n"),
         {"A"}, protein_21, "", 0},
        {"name without closing quote", NUTRSCAN,
         with_header("01001,\"A,1,\"1 pat\",5,\"1 cup\",227,0\n"), {"A"}, "",
         database_error("01001,\"A,1,\"1 pat\",5,\"1 cup\",227,0\n"), 2},
        {"empty name and portion texts", NUTRSCAN,
         with_header("01001,\"\",1,\"\",5,\"\",227,0\n"), {"A"},
         "\nA\nMean value per 100.00 grams edible part;  0.0% refuse \n"
         "Portions:   =  5.00 gm,  = 227.00 gm\n" + summary(),
         "", 0},
        {"numbers in the header: signs, hex, inf, nan", NUTRSCAN,
         with_header("+1001,\"A\",+1,\"1 pat\",0x10,\"1 cup\",-inf,nan\n"), {"A"},
         "\nA\nMean value per 100.00 grams edible part;  nan% refuse \n"
         "Portions:  1 pat = 16.00 gm, 1 cup =  -inf gm\n" + summary(),
         "", 0},
        {"numbers in nutrient lines: exponents, signs, hex, nan, beyond a double", NUTRSCAN,
         with_header("01001,\"A\",5,\"1 pat\",5,\"1 cup\",227,0\n",
                     "208,0\n203,1e400\n204,-5\n205,0x10\n221,nan\n"),
         {"A"}, "\nA\n" + HEADER_LINES + summary("     inf", "  16.000", "  -5.000"), "", 0},
        {"negative count: every amount missing", NUTRSCAN,
         with_header("01001,\"A\",-5,\"1 pat\",5,\"1 cup\",227,0\n"), {"A"},
         "\nA\n" + HEADER_LINES +
             "53.7% Cals from fat, 24.4% Cals from protein, 22.0% Cals from carbs.\n" +
             summary("  -1.000", "  -1.000", "  -1.000", "  -1.000"),
         "", 0},
        {"count 2^31 reads as 2^31 - 1", NUTRSCAN,
         with_header("01001,\"A\",2147483648,\"1 pat\",5,\"1 cup\",227,0\n"), {"A"},
         "\nA\n" + HEADER_LINES, READ_ERROR, 1},
        {"count beyond 64 bits", NUTRSCAN,
         with_header("01001,\"A\",99999999999999999999,\"1 pat\",5,\"1 cup\",227,0\n"), {"A"},
         "\nA\n" + HEADER_LINES, READ_ERROR, 1},
    };
    expect_rows(rows);
}

// A good database with an alias file added. The database has to be good, since a row succeeds only
// when the alias leads on to food A and its full report.
e2e::Files with_aliases(const std::string &aliases)
{
    e2e::Files files = with_index(a_index);
    files["ah8-abbr.dat"] = aliases;
    return files;
}

// The argument is a lower-case x and the alias an upper-case X, so rows that expect A_OUT also
// hold nutrscan to matching the two regardless of case. An alias that isn't found is no error: the
// run prints nothing and ends with code 0. Rows that expect a miss therefore look like the one
// with an empty file.
TEST(HostileFiles, AliasFile)
{
    // Eight characters and no line end; the lengths in the rows below count on both.
    const std::string x_a = "\"X\", \"A\"";
    // At most 511 characters of a line count. In the row of 512, 504 characters and the eight of
    // x_a put the food name's closing quote at character 512, so the alias isn't found. In the row
    // of 10,000, x_a begins at character 512: were the rest taken for a new line, x would lead to
    // A. The listing has no such cut and prints all 10,000, but a zero byte drops the rest of its
    // line with the line end, so A and C run together.
    const std::vector<Row> rows = {
        {"empty", NUTRSCAN, with_aliases(""), {"x"}, "", "", 0},
        {"cut inside the food name", NUTRSCAN, with_aliases("\"X\", \"A"), {"x"}, "", "", 0},
        {"no line end at the end", NUTRSCAN, with_aliases(x_a), {"x"}, A_OUT, "", 0},
        {"zero byte in the alias", NUTRSCAN, with_aliases("\"X\0\", \"A\"\n"s), {"x"}, "", "", 0},
        {"Ctrl-Z ends the file", NUTRSCAN, with_aliases("\x1a" + x_a + "\n"), {"x"}, "", "", 0},
        {"lone CRs are dropped, so two lines are one", NUTRSCAN,
         with_aliases("\"Y\", \"B\"\r" + x_a + "\r"), {"x"}, "", "", 0},
        // The comma ends the food name's piece before the blanks.
        {"alias line of 510 characters", NUTRSCAN, with_aliases(padded(x_a + ",", 510) + "\n"),
         {"x"}, A_OUT, "", 0},
        {"alias line of 511 characters", NUTRSCAN, with_aliases(padded(x_a + ",", 511) + "\n"),
         {"x"}, A_OUT, "", 0},
        {"alias line of 512 characters: its food name closes past the cut", NUTRSCAN,
         with_aliases(padded("\"Q\", \"B\"", 504) + x_a + "\n"), {"x"}, "", "", 0},
        {"line of 10,000 characters: what is past the cut is no line", NUTRSCAN,
         with_aliases(padded(padded("\"Q\", \"B\"", 511) + x_a + ",", 10000) + "\n"), {"x"}, "",
         "", 0},
        {"alias without closing quote", NUTRSCAN, with_aliases("\"X, \"A\"\n"), {"x"}, "", "", 0},
        {"empty alias stands for the empty pattern", NUTRSCAN, with_aliases("\"\", \"A\"\n"),
         {""}, A_OUT, "", 0},
        {"empty food name is the empty pattern", NUTRSCAN, with_aliases("\"X\", \"\"\n"), {"x"},
         "", "REGERR! - 41", 1},
        {"alias holding a comma", NUTRSCAN, with_aliases("\"X,Y\", \"A\"\n"), {"x,y"}, A_OUT, "",
         0},
        {"listing: zero byte ends a line's text", NUTRSCAN, with_aliases("A\0B\nC\n"s), {"-a"},
         "Your currently defined aliases are:\nAC\n", "", 0},
        {"listing: line of 10,000 characters is printed whole", NUTRSCAN,
         with_aliases(std::string(10000, 'L') + "\nC\n"), {"-a"},
         "Your currently defined aliases are:\n" + std::string(10000, 'L') + "\nC\n", "", 0},
    };
    expect_rows(rows);
}

// Brings its own record instead of a_data, as the percentages need known amounts: energy 0, fat 10
// and protein 2. The count of 3 matches the three nutrient lines.
e2e::Files with_rda(const std::string &rda)
{
    return {{"ah8-01.dat", "01001,\"A\",3,\"1 pat\",5,\"1 cup\",227,0\n208,0\n204,10\n203,2\n"},
            {"ahindex.dat", a_index},
            {"r.rda", rda}};
}

// The full report of the RDA rows' food with the listing cells given.
std::string full_report(const std::string &cells)
{
    // cells holds whole lines with their line ends, in the order of the positions in the RDA file
    // and not of its lines. This table takes the place of the four cells of summary.
    return "\nA\n" + HEADER_LINES + "\nName                    Unit    Amount    %RDA\n" + cells;
}

// Quotes the piece that was refused, which for a long line is not the whole line: the row of
// 10,000 characters expects 511 blanks here.
std::string rda_error(const std::string &line)
{
    return "RDA file error! Offending line contains:\n'" + line + "'\n";
}

// Rows with a bad line expect an empty stdout and code 2: the RDA file is checked through before
// anything about the food is printed. An empty file is no error and gives the heading with no
// cells.
TEST(HostileFiles, RdaFile)
{
    // Nutrient number, position in the listing, daily amount and label. The food has 0 of nutrient
    // 208, hence the 0.0% in e_cell.
    const std::string e = "208, 1, 2000, \"E\"";
    const std::string e_cell = "E:    0.000     0.0%\n";
    const std::vector<std::string> args = {"-Rr.rda", "A"};
    // Here a long line is read on in pieces of 511 characters, each taken as a line. After 511
    // characters a bare line end or a # does no harm, but a second piece of blanks is refused. In
    // the row of numbers, F has 10 of 0x10, that is 16, so 62.5%, and T has 100 of -5, so
    // -2000.0%; P, C, Ash and W have positions that put them nowhere in the listing. 65744 is
    // 65536 + 208 and 2147483856 is 2^31 + 208: cut to 16 bits both would pass for 208, so they
    // must be refused.
    const std::vector<Row> rows = {
        {"empty: nothing listed", NUTRSCAN, with_rda(""), args, full_report(""), "", 0},
        {"cut inside the label", NUTRSCAN, with_rda("208, 1, 2000, \"Ener"), args, "",
         rda_error("208, 1, 2000, \"Ener"), 2},
        {"no line end at the end", NUTRSCAN, with_rda(e), args, full_report(e_cell), "", 0},
        {"zero byte in the label", NUTRSCAN, with_rda("208, 1, 2000, \"E\0\"\n"s), args, "",
         rda_error("208, 1, 2000, \"E"), 2},
        {"Ctrl-Z ends the file", NUTRSCAN, with_rda(e + "\n\x1a" "100, 2, 1, \"X\"\n"), args,
         full_report(e_cell), "", 0},
        {"lone CRs are dropped, so two lines are one", NUTRSCAN,
         with_rda(e + "\r204, 2, 1, \"F\"\r"), args, full_report(e_cell), "", 0},
        {"line of 510 characters", NUTRSCAN, with_rda(padded(e, 510) + "\n"), args,
         full_report(e_cell), "", 0},
        {"line of 511 characters: its line end is an empty piece", NUTRSCAN,
         with_rda(padded(e, 511) + "\n"), args, full_report(e_cell), "", 0},
        {"line of 512 characters: the last one is a comment piece", NUTRSCAN,
         with_rda(padded(e, 511) + "#\n"), args, full_report(e_cell), "", 0},
        {"line of 10,000 characters: a piece of blanks is no nutrient", NUTRSCAN,
         with_rda(padded(e, 10000) + "\n"), args, "", rda_error(std::string(511, ' ')), 2},
        {"empty label", NUTRSCAN, with_rda("208, 1, 2000, \"\"\n"), args, "",
         rda_error("208, 1, 2000, \"\"\n"), 2},
        {"numbers: signs, hex, exponents, nan, inf, 2^31, negative amounts", NUTRSCAN,
         with_rda("+208, 0x1, 2e3, \"E\"\n"
                  "204.9, 7.9, 0x10, \"F\"\n"
                  "203, nan, 1, \"P\"\n"
                  "205, 2147483648, 1, \"C\"\n"
                  "207, -1, 1, \"Ash\"\n"
                  "255, inf, 1, \"W\"\n"
                  "900, 2, -5, \"T\"\n"),
         args,
         full_report("E:    0.000     0.0%\nT:  100.000  -2000.0%\nF:   10.000    62.5%\n"), "",
         0},
        {"daily amount nan", NUTRSCAN, with_rda("208, 1, nan, \"E\"\n"), args, "",
         rda_error("208, 1, nan, \"E\"\n"), 2},
        {"daily amount beyond a double", NUTRSCAN, with_rda("208, 1, 1e400, \"E\"\n"), args, "",
         rda_error("208, 1, 1e400, \"E\"\n"), 2},
        {"hex nutrient number reads as 0", NUTRSCAN, with_rda("0xD0, 1, 1, \"E\"\n"), args, "",
         rda_error("0xD0, 1, 1, \"E\"\n"), 2},
        {"nutrient number beyond 16 bits", NUTRSCAN, with_rda("65744, 1, 1, \"E\"\n"), args, "",
         rda_error("65744, 1, 1, \"E\"\n"), 2},
        {"nutrient number 2^31", NUTRSCAN, with_rda("2147483856, 1, 1, \"E\"\n"), args, "",
         rda_error("2147483856, 1, 1, \"E\"\n"), 2},
    };
    expect_rows(rows);
}

// The lines of a meal file, every amount 0 but the weight of 50 grams; the
// line of row i is lines[i] with its line end.
std::vector<std::string> meal_lines()
{
    // Kept as separate lines and not as one text, so that a test can change one by its index or
    // join them with other line ends. The order is that of meal_numbers.
    std::vector<std::string> lines;
    for (int number : meal_numbers)
        lines.push_back(std::to_string(number) + ", " + (number == 900 ? "    50.00000" : "     0.00000"));
    return lines;
}

// Puts end after every line, the last one too. The row without a final line end relies on this
// when it takes one character off.
std::string join(const std::vector<std::string> &lines, const std::string &end = "\n")
{
    std::string text;
    for (const std::string &line : lines)
        text += line + end;
    return text;
}

// The file is called meal because that is the name used when -m is given alone, and the name that
// meal_shown expects in the title.
e2e::Files with_meal(const std::string &meal)
{
    e2e::Files files = with_index(a_index);
    files["meal"] = meal;
    return files;
}

// The defaults match meal_lines: a weight of 50 and zeros, where summary by itself would show
// missing amounts as -1.000. The weight cell is nine characters wide, one more than the others,
// and has one decimal.
std::string meal_shown(const std::string &weight = "     50.0", const std::string &protein = "   0.000",
                       const std::string &carbs = "   0.000", const std::string &fat = "   0.000")
{
    return "Nutrition information for meal: meal             \n"
           "Total Weight            Gms :" + weight + "\n" + summary(protein, carbs, fat);
}

// A meal file is taken whole or not at all. Too few lines, a wrong nutrient number or an amount
// that is missing all give the same message, code 1 and an empty stdout, so no totals are shown
// from the part that was readable.
TEST(HostileFiles, MealFile)
{
    const std::string corrupted = "The meal file is corrupted!\n";
    const std::vector<std::string> lines = meal_lines();
    const std::string meal = join(lines);
    // Changes the rows of protein, fat, carbohydrate and weight, at 0, 1, 2 and 80 in
    // meal_numbers. The numbers still read as 203, 204, 205 and 900, because a sign, a leading
    // blank and decimals are accepted. The amounts then show as 16.000, -inf, 10.000 and nan.
    std::vector<std::string> numbers = lines;
    numbers[0] = "+203, 0x10";
    numbers[1] = "204.7, -inf";
    numbers[2] = " 205, 1e1";
    numbers[80] = "900, nan";
    // 2147483851 is 2^31 + 203. Reduced to its low 16 bits it would be 203, the number this line
    // should have, so the row fails if the number is cut down before it is compared.
    std::vector<std::string> beyond = lines;
    beyond[0] = "2147483851, 1";
    // The s suffix keeps the zero byte in the string. The line's text ends there, right after the
    // comma, so it has no amount, as in the row whose last line is cut after its comma.
    std::vector<std::string> nul = lines;
    nul[0] = "203,\0 1"s;
    // Works on a copy, so each row has exactly one odd line and the others keep the good text.
    auto with_line = [&lines](size_t i, const std::string &line) {
        std::vector<std::string> changed = lines;
        changed[i] = line;
        return join(changed);
    };
    const std::vector<std::string> args = {"-m"};
    // Unlike the RDA file, an extra piece is not forgiven here: 510 characters and a line end
    // still fit together, but after 511 the line end is read as a line of its own and the meal is
    // corrupted. CR LF passes because the CRs are dropped, while CRs alone leave a single line.
    // The row cut after its comma keeps five characters from the last "999, ", the number, the
    // comma and the blank, and so loses only the amount.
    const std::vector<Row> rows = {
        {"the file as written", NUTRSCAN, with_meal(meal), args, meal_shown(), "", 0},
        {"empty", NUTRSCAN, with_meal(""), args, "", corrupted, 1},
        {"cut after 40 lines", NUTRSCAN, with_meal(join({lines.begin(), lines.begin() + 40})),
         args, "", corrupted, 1},
        {"last line cut after its comma", NUTRSCAN,
         with_meal(meal.substr(0, meal.rfind("999, ") + 5)), args, "", corrupted, 1},
        {"no line end at the end", NUTRSCAN, with_meal(meal.substr(0, meal.size() - 1)), args,
         meal_shown(), "", 0},
        {"zero byte before an amount", NUTRSCAN, with_meal(join(nul)), args, "", corrupted, 1},
        {"Ctrl-Z in the middle", NUTRSCAN,
         with_meal(join({lines.begin(), lines.begin() + 40}) + "\x1a" +
                   join({lines.begin() + 40, lines.end()})),
         args, "", corrupted, 1},
        {"CR LF line ends", NUTRSCAN, with_meal(join(lines, "\r\n")), args, meal_shown(), "", 0},
        {"lone CRs make one line", NUTRSCAN, with_meal(join(lines, "\r")), args, "", corrupted, 1},
        {"line of 510 characters", NUTRSCAN, with_meal(with_line(0, padded(lines[0], 510))), args,
         meal_shown(), "", 0},
        {"line of 511 characters: its line end is a line of its own", NUTRSCAN,
         with_meal(with_line(0, padded(lines[0], 511))), args, "", corrupted, 1},
        {"line of 512 characters", NUTRSCAN, with_meal(with_line(0, padded(lines[0], 512))), args,
         "", corrupted, 1},
        {"line of 10,000 characters", NUTRSCAN, with_meal(with_line(0, padded(lines[0], 10000))),
         args, "", corrupted, 1},
        {"numbers: signs, hex, exponents, inf, nan", NUTRSCAN, with_meal(join(numbers)), args,
         meal_shown("      nan", "  16.000", "  10.000", "    -inf"), "", 0},
        {"nutrient number beyond 32 bits", NUTRSCAN, with_meal(join(beyond)), args, "", corrupted,
         1},
    };
    expect_rows(rows);
}

// The two foods of the tabulix rows' data file, and the index of them.
const std::string FOOD_A = "01001,\"A\",0,\"a\",1,\"b\",2\n";
// As in FOOD_A, the count of 0 means that no nutrient lines follow, so the next header comes
// directly after this line.
const std::string FOOD_B = "01002,\"B\",0,\"a\",1,\"b\",2\n";
// The second field is the byte at which the food's header starts. FOOD_A takes 24 bytes with its
// line end, so B is at 24. The size is computed so that it follows a change to FOOD_A. Record
// numbers appear without their leading zero.
const std::string AB_INDEX = "\"A\", 0, 1001\n\"B\", " + std::to_string(FOOD_A.size()) + ", 1002\n";
// Names a food that no data file here has, so an index left over from before the run can't be
// mistaken for a new one. Rows that fail expect it unchanged.
const std::string OLD_INDEX = "\"OLD\", 0, 1001\n";

e2e::Files with_overrides(const std::string &overrides)
{
    return {{"ah8-01.dat", FOOD_A + FOOD_B}, {"ah8-man.dat", overrides}, {"ahindex.dat", OLD_INDEX}};
}

// An override changes only the name in the index. The positions stay those of AB_INDEX, because
// the data file itself is not touched.
std::string ab_index(const std::string &a, const std::string &b)
{
    return "\"" + a + "\", 0, 1001\n\"" + b + "\", " + std::to_string(FOOD_A.size()) + ", 1002\n";
}

// Odd override lines are passed over without a message: every row here ends with code 0 and no
// error text beyond the warnings for missing data files. Whether a line took effect shows only in
// the names of the index.
TEST(HostileFiles, OverrideFile)
{
    const std::string x = "  1001 X";
    // The name is the rest of the line without its trailing blanks, inner blanks kept: the row of
    // lone CRs gives "X  1002 Y". A name of blanks only leaves the food's own name. In the row of
    // 10,000 characters the text for 1002 starts at character 512, past the cut, so B keeps its
    // name. In the row of numbers 0x3E9 is 1001 in hex, yet A becomes P and not S; B becomes T
    // through 001002, and not Q through -01002.
    const std::vector<Row> rows = {
        {"empty", TABULIX, with_overrides(""), {}, "", "", 0, AB_INDEX},
        {"line that ends before the name", TABULIX, with_overrides("  1001"), {}, "", "", 0,
         AB_INDEX},
        {"no line end at the end", TABULIX, with_overrides(x), {}, "", "", 0, ab_index("X", "B")},
        {"zero byte ends the name", TABULIX, with_overrides("  1001 X\0Y\n"s), {}, "", "", 0,
         ab_index("X", "B")},
        {"Ctrl-Z ends the file", TABULIX, with_overrides("\x1a" + x + "\n"), {}, "", "", 0,
         AB_INDEX},
        {"lone CRs are dropped, so two lines are one", TABULIX,
         with_overrides(x + "\r  1002 Y\r"), {}, "", "", 0, ab_index("X  1002 Y", "B")},
        {"line of 510 characters", TABULIX, with_overrides(padded(x, 510) + "\n"), {}, "", "", 0,
         ab_index("X", "B")},
        {"line of 511 characters", TABULIX, with_overrides(padded(x, 511) + "\n"), {}, "", "", 0,
         ab_index("X", "B")},
        {"line of 512 characters", TABULIX, with_overrides(padded(x, 512) + "\n"), {}, "", "", 0,
         ab_index("X", "B")},
        {"line of 10,000 characters: what is past the cut is no line", TABULIX,
         with_overrides(padded(padded(x, 511) + "  1002 Z", 10000) + "\n"), {}, "", "", 0,
         ab_index("X", "B")},
        {"name of blanks only", TABULIX, with_overrides("  1001       \n"), {}, "", "", 0,
         AB_INDEX},
        {"numbers: signs, hex, exponents, leading zeros", TABULIX,
         with_overrides(" +1001 P\n-01002 Q\n1e3    R\n0x3E9  S\n001002 T\n"), {}, "", "", 0,
         ab_index("P", "T")},
    };
    expect_rows(rows);
}

// The override file is there but empty, so the names in the index come from the data alone. It
// can't simply be put out of reach, for that ends the run, as the last row of FileOutOfReach
// shows.
e2e::Files with_data(const std::string &data, const std::string &name = "ah8-01.dat")
{
    return {{name, data}, {"ah8-man.dat", ""}, {"ahindex.dat", OLD_INDEX}};
}

// The same text as database_error but for any data file, since some rows use ah8-21.dat or
// ah8-99.dat. The exit code differs: tabulix ends with 1 where nutrscan ends with 2.
std::string tabulix_error(const std::string &line, const std::string &file = "ah8-01.dat")
{
    return "Database error in file " + file + "! Offending line contains:\n'" + line + "'\n";
}

// tabulix reads only the number, the name and the count of a header, and skips as many lines as
// the count says. It is more lenient than nutrscan about a record that the file's end cuts short:
// the food is indexed and the code is 0. It is stricter about long lines, which stop the run. Rows
// that fail name the data file as stop, because no warnings follow for the files after it.
TEST(HostileFiles, TabulixDataFiles)
{
    // The shortest header tabulix takes, without portions, and without a line end so that it can
    // be padded.
    const std::string a = "01001,\"A\",0";
    // Hides fixture::a_index within this test. It is what tabulix should write when A is the only
    // food it finds.
    const std::string a_index = "\"A\", 0, 1001\n";
    const std::string count_1e1 = "01001,\"A\",1e1\n208,0\n";
    // With its line end, a line may take 511 characters: 510 and a line end pass and put B at 511,
    // while 511 before the line end are refused and quoted without it. The record number must
    // belong to the file it is in, so 22000 fails in ah8-21.dat and 98999 in ah8-99.dat.
    // 2147484649 is 2^31 + 1001 and must not be taken for 1001. A hex count reads as 0, so the
    // nutrient line after it is refused as a header. A huge count takes B for a nutrient line and
    // leaves it out.
    const std::vector<Row> rows = {
        {"empty", TABULIX, with_data(""), {}, "", "", 0, ""},
        {"cut after the count", TABULIX, with_data("01001,\"A\",0,\"a\",1,\"b"), {}, "", "", 0,
         a_index},
        {"cut inside the name", TABULIX, with_data("01001,\"A"), {}, "",
         tabulix_error("01001,\"A"), 1, "", "ah8-01.dat"},
        {"no line end at the end", TABULIX, with_data("01001,\"A\",1\n208,0"), {}, "", "", 0,
         a_index},
        {"ends inside a record", TABULIX, with_data("01001,\"A\",3\n208,0\n"), {}, "", "", 0,
         a_index},
        {"zero byte in the name", TABULIX, with_data("01001,\"A\0B\",0\n"s), {}, "",
         tabulix_error("01001,\"A"), 1, "", "ah8-01.dat"},
        {"Ctrl-Z inside a record", TABULIX, with_data("01001,\"A\",2\n208,0\n\x1a" "203,1\n" + FOOD_B),
         {}, "", "", 0, a_index},
        {"lone CRs are dropped, so the file is one line", TABULIX,
         with_data("01001,\"A\",1\r208,0\r" + FOOD_B.substr(0, FOOD_B.size() - 1) + "\r"), {}, "",
         "", 0, a_index},
        {"line of 510 characters", TABULIX, with_data(padded(a, 510) + "\n" + FOOD_B), {}, "", "",
         0, "\"A\", 0, 1001\n\"B\", 511, 1002\n"},
        {"line of 511 characters is too long", TABULIX, with_data(padded(a, 511) + "\n"), {}, "",
         tabulix_error(padded(a, 511)), 1, "", "ah8-01.dat"},
        {"line of 512 characters is too long", TABULIX, with_data(padded(a, 512) + "\n"), {}, "",
         tabulix_error(padded(a, 511)), 1, "", "ah8-01.dat"},
        {"line of 10,000 characters is too long", TABULIX, with_data(padded(a, 10000) + "\n"), {},
         "", tabulix_error(padded(a, 511)), 1, "", "ah8-01.dat"},
        {"name without closing quote", TABULIX, with_data("01001,\"A,0\n"), {}, "",
         tabulix_error("01001,\"A,0\n"), 1, "", "ah8-01.dat"},
        {"empty name", TABULIX, with_data("01001,\"\",0\n"), {}, "", "", 0, "\"\", 0, 1001\n"},
        {"signed and blank-padded record numbers, decimals", TABULIX,
         with_data("+1001,\"A\",0\n 1002,\"B\",0\n1003.5,\"C\",0\n"), {}, "", "", 0,
         "\"A\", 0, 1001\n\"B\", 12, 1002\n\"C\", 24, 1003\n"},
        {"record number with an exponent reads as 1", TABULIX, with_data("1e3,\"A\",0\n"), {}, "",
         tabulix_error("1e3,\"A\",0\n"), 1, "", "ah8-01.dat"},
        {"hex record number reads as 0", TABULIX, with_data("0x3E9,\"A\",0\n"), {}, "",
         tabulix_error("0x3E9,\"A\",0\n"), 1, "", "ah8-01.dat"},
        {"record number 2^31 + 1001", TABULIX, with_data("2147484649,\"A\",0\n"), {}, "",
         tabulix_error("2147484649,\"A\",0\n"), 1, "", "ah8-01.dat"},
        {"record number 0", TABULIX, with_data("00000,\"A\",0\n"), {}, "",
         tabulix_error("00000,\"A\",0\n"), 1, "", "ah8-01.dat"},
        {"record number -1", TABULIX, with_data("-1,\"A\",0\n"), {}, "", tabulix_error("-1,\"A\",0\n"),
         1, "", "ah8-01.dat"},
        {"record number 21999 in file 21", TABULIX, with_data("21999,\"Z\",0\n", "ah8-21.dat"), {},
         "", "", 0, "\"Z\", 0, 21999\n"},
        {"record number 22000 in file 21", TABULIX, with_data("22000,\"Z\",0\n", "ah8-21.dat"), {},
         "", tabulix_error("22000,\"Z\",0\n", "ah8-21.dat"), 1, "", "ah8-21.dat"},
        {"record number 98999 in file 99", TABULIX, with_data("98999,\"Z\",0\n", "ah8-99.dat"), {},
         "", tabulix_error("98999,\"Z\",0\n", "ah8-99.dat"), 1, "", "ah8-99.dat"},
        {"record number 100000 in file 99", TABULIX, with_data("100000,\"Z\",0\n", "ah8-99.dat"),
         {}, "", tabulix_error("100000,\"Z\",0\n", "ah8-99.dat"), 1, "", "ah8-99.dat"},
        {"hex count reads as 0: the nutrient line is read as a header", TABULIX,
         with_data("01001,\"A\",0x1\n208,0\n"), {}, "", tabulix_error("208,0\n"), 1, "",
         "ah8-01.dat"},
        {"count with an exponent reads as 1", TABULIX, with_data(count_1e1 + FOOD_B), {}, "", "",
         0, "\"A\", 0, 1001\n\"B\", " + std::to_string(count_1e1.size()) + ", 1002\n"},
        {"negative count", TABULIX, with_data("01001,\"A\",-1\n"), {}, "",
         tabulix_error("01001,\"A\",-1\n"), 1, "", "ah8-01.dat"},
        {"count 2^31 runs to the end of the file", TABULIX,
         with_data("01001,\"A\",2147483648\n208,0\n" + FOOD_B), {}, "", "", 0, a_index},
        {"count beyond 64 bits runs to the end of the file", TABULIX,
         with_data("01001,\"A\",99999999999999999999\n208,0\n" + FOOD_B), {}, "", "", 0, a_index},
    };
    expect_rows(rows);
}

// A file the run needs, put out of reach: a directory, a file without
// read permission, a symbolic link that leads to itself.
enum Oddity { DIRECTORY, NO_READ, LINK_LOOP };

const char *oddity_name(Oddity o)
{
    return o == DIRECTORY ? "directory" : o == NO_READ ? "no read permission" : "link loop";
}

// A Row with the name of the file to be replaced. odd_file must not be among files: mkdir and
// symlink fail on a path that exists, and warnings takes a name in files as a file that is
// present.
struct OddRow {
    std::string what;
    Program program;
    e2e::Files files;
    std::string odd_file;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int code;
    std::string index = "";
    std::string stop = "";
};

// All three ways of blocking a file must give the same outcome, so one table serves them. An alias
// file that can't be opened doesn't stop a search, but listing it gives code 2. Adding to a meal
// prints the food first and only then fails on the meal file, so A_OUT is expected along with code
// 1.
TEST(HostileFiles, FileOutOfReach)
{
    e2e::Files database = with_index(a_index);
    e2e::Files tabulix_files = with_data(FOOD_A);
    // In the tabulix row stop is ah8-01.dat though the file at fault is the override file: the
    // message comes after the warnings for the eight data files tried before the first one that is
    // there.
    const std::vector<OddRow> rows = {
        {"index", NUTRSCAN, {{"ah8-01.dat", a_data}}, "ahindex.dat", {"A"}, "",
         "Can't open ahindex.dat, run tabulix!\n", 1},
        {"data file", NUTRSCAN, {{"ahindex.dat", a_index}}, "ah8-01.dat", {"A"}, "",
         cant_open("ah8-01.dat"), 1},
        {"alias file, looked up", NUTRSCAN, database, "ah8-abbr.dat", {"A"}, A_OUT, "", 0},
        {"alias file, listed", NUTRSCAN, database, "ah8-abbr.dat", {"-a"}, "",
         "You must specify an alias name.\n", 2},
        {"RDA file", NUTRSCAN, database, "r.rda", {"-Rr.rda", "A"}, "",
         "Can't open RDA file \"r.rda\"\n", 1},
        {"meal file, shown", NUTRSCAN, database, "meal", {"-m"}, "",
         "I can't open the meal file \"meal\"\n", 1},
        {"meal file, added to", NUTRSCAN, database, "meal", {"-m", "A"}, A_OUT,
         "I can't write the meal file \"meal\"\n", 1},
        {"tabulix override file", TABULIX, {{"ah8-01.dat", FOOD_A}, {"ahindex.dat", OLD_INDEX}},
         "ah8-man.dat", {}, "", "Can't open ah8-man.dat\n", 1, "", "ah8-01.dat"},
    };
    for (Oddity oddity : {DIRECTORY, NO_READ, LINK_LOOP}) {
        if (oddity == NO_READ && geteuid() == 0)
            continue;  // permissions do not stop root
        for (const OddRow &odd : rows) {
            // A new directory for each pair of oddity and row, as the odd path must be free when
            // it is made.
            e2e::TempDir dir;
            dir.write(odd.files);
            std::string path = dir.file(odd.odd_file);
            if (oddity == DIRECTORY) {
                ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
            } else if (oddity == NO_READ) {
                // The file is written before its permissions go, since without them it could no
                // longer be opened for writing.
                dir.write(odd.odd_file, "");
                ASSERT_EQ(chmod(path.c_str(), 0), 0);
            } else {
                // The target is a bare name, which is looked up in the directory of the link
                // itself, so it leads back to the link and opening it fails.
                ASSERT_EQ(symlink(odd.odd_file.c_str(), path.c_str()), 0);
            }
            // Made into a plain Row so that expect_row can check it. The oddity goes into what,
            // because the same table runs up to three times and a failure would not tell which
            // pass it came from.
            Row row = {odd.what + ", " + oddity_name(oddity), odd.program, odd.files, odd.args,
                       odd.out, odd.err, odd.code, odd.index, odd.stop};
            expect_row(row, dir);
            // Gives the unreadable file its permissions back, and only after expect_row, whose run
            // needs them gone. The result is not checked: on a link loop there is no file to reach
            // and the call fails.
            chmod(path.c_str(), 0644);
        }
    }
}

// Here the file opens and only the reading fails, a path FileOutOfReach doesn't take. The index
// and the alias listing then report a read error instead of a failure to open, and the listing has
// already printed its heading. For the RDA and meal files the message is the same in both tests,
// and a failed alias lookup still lets the search go on.
TEST(HostileFiles, ReadErrors)
{
    // Reading the start of a process's own memory fails with an I/O error.
    e2e::Files database = with_index(a_index);
    const std::vector<OddRow> rows = {
        {"index", NUTRSCAN, {{"ah8-01.dat", a_data}}, "ahindex.dat", {"A"}, "",
         "File read error on file ahindex.dat\n", 1},
        {"data file", NUTRSCAN, {{"ahindex.dat", a_index}}, "ah8-01.dat", {"A"}, "", READ_ERROR, 1},
        {"alias file, looked up", NUTRSCAN, database, "ah8-abbr.dat", {"A"}, A_OUT, "", 0},
        {"alias file, listed", NUTRSCAN, database, "ah8-abbr.dat", {"-a"},
         "Your currently defined aliases are:\n", "File read error on file ah8-abbr.dat\n", 1},
        {"RDA file", NUTRSCAN, database, "r.rda", {"-Rr.rda", "A"}, "",
         "Can't open RDA file \"r.rda\"\n", 1},
        {"meal file, shown", NUTRSCAN, database, "meal", {"-m"}, "",
         "I can't open the meal file \"meal\"\n", 1},
    };
    for (const OddRow &odd : rows) {
        e2e::TempDir dir;
        dir.write(odd.files);
        // /proc/self stands for whichever process follows the link, so nutrscan meets its own
        // memory and not that of the test.
        ASSERT_EQ(symlink("/proc/self/mem", dir.file(odd.odd_file).c_str()), 0);
        // The last two fields of Row are left at their defaults; they matter only to tabulix, and
        // every row here runs nutrscan.
        expect_row({odd.what, odd.program, odd.files, odd.args, odd.out, odd.err, odd.code}, dir);
    }
}

}  // namespace
