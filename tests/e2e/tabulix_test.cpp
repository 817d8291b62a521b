// The index builder: the index it writes from the data files and the name
// override file, its messages, and the old index it keeps through every
// failure.
#include <gtest/gtest.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

// The order in which the data files are indexed.
const char *const file_order[] = {"20", "11", "09", "16", "12", "04", "08", "02",
                                  "01", "05", "10", "13", "15", "17", "07", "18",
                                  "19", "21", "06", "03", "14", "99"};

// The number stays a string so that its leading zero survives: "01" gives ah8-01.dat, where an
// integer 1 would give ah8-1.dat.
std::string data_name(const std::string &number)
{
    return "ah8-" + number + ".dat";
}

// The warnings for the data files of the list that files lacks, those
// before stop only when it is given.
std::string warnings(const e2e::Files &files, const std::string &stop = "")
{
    std::string out;
    // The warnings follow file_order, as the run meets the files in that order and the error text
    // is compared as a whole. ah8-man.dat is not in the list and so gets no warning here.
    for (const char *number : file_order) {
        std::string name = data_name(number);
        // The stop file is tested before the lookup, so it adds no warning of its own even when
        // files lacks it. With stop "ah8-20.dat", the first of the list, the result is empty. The
        // default "" equals no data file name, so the whole list is walked.
        if (name == stop)
            break;
        if (files.count(name) == 0)
            out += "Warning: can't open file " + name + "\n";
    }
    return out;
}

// The name goes in as it stands, with no escaping, so a test can plant commas, quotes and percent
// signs. count is merely what the header announces: the caller appends nutrients(count) for a
// sound record, or another number of lines for a broken one. A name of n characters with a
// five-digit record and a one-digit count makes a line of n + 36 bytes, newline included.
std::string header(const std::string &record, const std::string &name, int count)
{
    return record + ",\"" + name + "\"," + std::to_string(count) +
           ",\"1 cup\",240,\"1 oz\",28.35\n";
}

// The lines are numbered from 203 up: nutrients(2) is "203,1.5\n204,1.5\n", 8 bytes a line while
// the number has three digits. A count of 0 gives an empty string, which suits a header announcing
// 0.
std::string nutrients(int count)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += std::to_string(203 + i) + ",1.5\n";
    return s;
}

// position is the byte offset of the food's header line in its data file. record is a number here,
// so the zero that a header line carries is gone: 01001 in the data becomes 1001 in the index.
std::string entry(const std::string &name, size_t position, long record)
{
    return "\"" + name + "\", " + std::to_string(position) + ", " + std::to_string(record) +
           "\n";
}

// The index line of a food whose header line begins with prefix in data.
std::string entry_at(const std::string &name, const std::string &data,
                     const std::string &prefix, long record)
{
    // The first match counts, so prefix must not turn up earlier in data, for instance inside a
    // name or a nutrient line. The five digits of the record number are enough in these fixtures.
    size_t at = data.find(prefix);
    // EXPECT rather than ASSERT, because an ASSERT can only return from a function without a
    // result. After a miss the position is npos, which ends up in the expected line.
    EXPECT_NE(at, std::string::npos) << prefix;
    return entry(name, at, record);
}

// line carries its own line end if the message shows one, and then the closing quote stands on a
// line by itself. A line cut at the buffer's end has none, and the quote follows its last
// character directly.
std::string database_error(const std::string &file, const std::string &line)
{
    return "Database error in file " + file + "! Offending line contains:\n'" + line + "'\n";
}

// No data file or override in these tests uses this name, so finding it after a run means that the
// old index was left alone, and finding it gone means that it was replaced.
const std::string old_index = "\"OLD FOOD\", 0, 20001\n";

// One run and all that is expected of it. The tables fill it by position, so a new field belongs
// at the end or every table must change. For a code other than 0 expect_run ignores index and
// expects the directory unchanged.
struct Case {
    std::string name;
    e2e::Files files;         // the directory before the run
    std::string index;        // "ahindex.dat" afterwards, when code is 0
    std::string err;          // after the warnings for the files before stop
    int code;
    std::string stop;         // the data file at which the run ends
    std::vector<std::string> args;
};

// Runs tabulix in a directory holding c.files and compares everything it
// did.  A failed run leaves the directory exactly as it was: an old index
// untouched, no half-built one beside it.
void expect_run(const Case &c)
{
    e2e::TempDir dir;
    // The directory is new for each case, so files that a case does not name are truly missing and
    // earn their warnings.
    dir.write(c.files);
    e2e::Run r = e2e::run(e2e::tabulix(), c.args, dir.path());
    EXPECT_EQ(r.code, c.code) << c.name;
    // The table gives just the part of the messages that follows the warnings; the warnings are
    // worked out from the files the case holds, up to its stop file.
    EXPECT_EQ(r.err, warnings(c.files, c.stop) + c.err) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    e2e::Files want = c.files;
    // The assignment adds the index, or takes the place of the old one that c.files may hold.
    if (c.code == 0)
        want["ahindex.dat"] = c.index;
    // Comparing the whole listing, not the index alone, also catches a temporary file left behind
    // and a changed input file.
    EXPECT_EQ(dir.files(), want) << c.name;
}

TEST(TabulixIndex, LinesFromTheDataFiles)
{
    // Each count matches the nutrient lines that follow, so the next header is met where one is
    // due. The quotes around HI have no comma after them and so do not end the name. The percent
    // signs would come out changed if the name were ever used as a format.
    const std::string names01 = header("01001", "BUTTER, SALTED", 2) + nutrients(2) +
                                header("01002", "CHEESE,, BLUE", 0) +
                                header("01003", "A, B,,, C", 1) + nutrients(1) +
                                header("01004", ",LEADING COMMA", 0) +
                                header("01005", "TRAILING COMMA,", 0) +
                                header("01006", "", 0) +
                                header("01007", "SAY \"HI\" NOW", 0) +
                                header("01008", "100% %s %n", 3) + nutrients(3);
    const std::string names_index =
        entry_at("BUTTER, SALTED", names01, "01001", 1001) +
        entry_at("CHEESE,, BLUE", names01, "01002", 1002) +
        entry_at("A, B,,, C", names01, "01003", 1003) +
        entry_at(",LEADING COMMA", names01, "01004", 1004) +
        entry_at("TRAILING COMMA,", names01, "01005", 1005) +
        entry_at("", names01, "01006", 1006) +
        entry_at("SAY \"HI\" NOW", names01, "01007", 1007) +
        entry_at("100% %s %n", names01, "01008", 1008);

    // Every byte before a header counts, both of every CR LF included.
    const std::string plain = "01001,\"A\",1\n203,1\n01002,\"B\",0\n01003,\"C\",0\n";
    // The same foods as in plain with one byte more per line. The header and nutrient line before
    // B take 12 + 6 = 18 bytes in plain and 13 + 7 = 20 here; C follows at 30 and 33.
    const std::string crlf = "01001,\"A\",1\r\n203,1\r\n01002,\"B\",0\r\n01003,\"C\",0\r\n";
    const std::string crlf11 = "11001,\"BEANS, LIMA\",2,\"1 cup\",170,\"1 oz\",28.4\r\n"
                               "203,1\r\n204,2\r\n"
                               "11002,\"BEANS, SNAP\",0,\"1 cup\",125,\"1 oz\",28.4\r\n"
                               "11003,\"BEETS\",1,\"1 cup\",136,\"1 beet\",82\r\n"
                               "208,43\r\n";

    // File 01 may hold records 1000 to 1999, and both limits themselves are accepted.
    // BadLinesAreRefused tries 00999 and 02000, one step outside.
    const std::string ends01 = header("01000", "LOWEST", 0) + header("01999", "HIGHEST", 0);
    // 99001 comes after 99999 on purpose: records need not ascend within a file, and the index
    // keeps the order of the data file.
    const std::string ends99 = header("99000", "FIRST OF 99", 1) + nutrients(1) +
                               header("99999", "LAST OF 99", 0) +
                               header("99001", "ANOTHER OF 99", 0);

    // The override file is there, though empty, because a run fails without it as soon as one data
    // file has opened.
    e2e::Files every_file = {{"ah8-man.dat", ""}};
    std::string every_index;
    // Data and expected index grow together in file_order, so the index lines end up in the order
    // in which the run reads the files.
    for (const char *number : file_order) {
        std::string record = std::string(number) + "001";
        std::string data = header(record, "FOOD OF FILE " + std::string(number), 1) +
                           nutrients(1) +
                           header(std::string(number) + "002", "MORE OF " + std::string(number), 0);
        every_file[data_name(number)] = data;
        // std::stol reads base 10, so "09001" becomes 9001 and the zero does not make it octal.
        // The second food's number is reached by arithmetic: 9 * 1000 + 2 = 9002.
        every_index += entry("FOOD OF FILE " + std::string(number), 0, std::stol(record)) +
                       entry_at("MORE OF " + std::string(number), data,
                                std::string(number) + "002", std::stol(number) * 1000 + 2);
    }

    // 7 characters before the name, 500 of name and 4 after it, newline included, make a header of
    // 511 bytes. The nutrient line is 6 + 504 + 1 = 511 bytes as well, so the food NEXT begins at
    // 1022.
    const std::string longest_name(500, 'N');
    const std::string longest_header = "01001,\"" + longest_name + "\",1\n";
    const std::string longest_nutrient = "203,1." + std::string(504, '5') + "\n";
    const std::string longest = longest_header + longest_nutrient + header("01002", "NEXT", 0);

    // The header promises five nutrient lines and the file ends after two. The three still owed
    // must not be carried into ah8-01.dat, whose first line has to be taken as a header again.
    const std::string short_record = header("20001", "CUT SHORT", 5) + nutrients(2);
    const std::string after_short = header("01001", "BUTTER", 1) + nutrients(1);

    // In the duplicate case the first line is 14 bytes long, hence the second position, and one
    // override names both foods. The Ctrl-Z strings are split after \x1a because a hex escape
    // would swallow the digits that follow. Of the two files there, ah8-02.dat still owes a
    // nutrient line when it ends, which is no error, and its food comes first because file 02
    // stands before 01 in file_order.
    const std::vector<Case> cases = {
        {"names keep their commas", {{"ah8-01.dat", names01}, {"ah8-man.dat", ""}},
         names_index, "", 0, "", {}},
        {"positions", {{"ah8-01.dat", plain}, {"ah8-man.dat", ""}},
         "\"A\", 0, 1001\n\"B\", 18, 1002\n\"C\", 30, 1003\n", "", 0, "", {}},
        {"positions count CR LF", {{"ah8-01.dat", crlf}, {"ah8-man.dat", ""}},
         "\"A\", 0, 1001\n\"B\", 20, 1002\n\"C\", 33, 1003\n", "", 0, "", {}},
        {"CR LF data file", {{"ah8-11.dat", crlf11}, {"ah8-man.dat", ""}},
         entry_at("BEANS, LIMA", crlf11, "11001", 11001) +
             entry_at("BEANS, SNAP", crlf11, "11002", 11002) +
             entry_at("BEETS", crlf11, "11003", 11003),
         "", 0, "", {}},
        {"both ends of a file's range, file 99",
         {{"ah8-01.dat", ends01}, {"ah8-99.dat", ends99}, {"ah8-man.dat", ""}},
         entry_at("LOWEST", ends01, "01000", 1000) + entry_at("HIGHEST", ends01, "01999", 1999) +
             entry_at("FIRST OF 99", ends99, "99000", 99000) +
             entry_at("LAST OF 99", ends99, "99999", 99999) +
             entry_at("ANOTHER OF 99", ends99, "99001", 99001),
         "", 0, "", {}},
        {"every data file in the fixed order", every_file, every_index, "", 0, "", {}},
        // The override file is only opened for a data file that opened.
        {"no data files", {}, "", "", 0, "", {}},
        {"no data files, an old index", {{"ahindex.dat", old_index}}, "", "", 0, "", {}},
        {"old index replaced", {{"ah8-01.dat", plain}, {"ah8-man.dat", ""}, {"ahindex.dat", old_index}},
         "\"A\", 0, 1001\n\"B\", 18, 1002\n\"C\", 30, 1003\n", "", 0, "", {}},
        {"duplicate record numbers",
         {{"ah8-01.dat", "01001,\"ONE\",0\n01001,\"TWO\",0\n"}, {"ah8-man.dat", " 01001 SAME\n"}},
         "\"SAME\", 0, 1001\n\"SAME\", 14, 1001\n", "", 0, "", {}},
        {"file ends inside a record",
         {{"ah8-20.dat", short_record}, {"ah8-01.dat", after_short}, {"ah8-man.dat", ""}},
         "\"CUT SHORT\", 0, 20001\n\"BUTTER\", 0, 1001\n", "", 0, "", {}},
        {"last line without newline", {{"ah8-01.dat", "01001,\"A\",0"}, {"ah8-man.dat", ""}},
         "\"A\", 0, 1001\n", "", 0, "", {}},
        {"Ctrl-Z ends a data file",
         {{"ah8-01.dat", "01001,\"A\",1\n203,1\n\x1a" "01002,\"B\",0\n"},
          {"ah8-02.dat", "02001,\"C\",2\n203,1\n\x1a" "02002,\"D\",0\n"}, {"ah8-man.dat", ""}},
         "\"C\", 0, 2001\n\"A\", 0, 1001\n", "", 0, "", {}},
        {"longest lines fit", {{"ah8-01.dat", longest}, {"ah8-man.dat", ""}},
         entry(longest_name, 0, 1001) + entry("NEXT", 511 + 511, 1002), "", 0, "", {}},
        {"arguments are ignored", {{"ah8-01.dat", plain}, {"ah8-man.dat", ""}},
         "\"A\", 0, 1001\n\"B\", 18, 1002\n\"C\", 30, 1003\n", "", 0, "",
         {"-h", "ah8-02.dat", "--", "x"}},
    };
    // These check the fixture, not the program: with other lengths the case "longest lines fit"
    // would no longer test the limit it is named for.
    ASSERT_EQ(longest_header.size(), 511u);
    ASSERT_EQ(longest_nutrient.size(), 511u);
    for (const Case &c : cases)
        expect_run(c);
}

// The fixture for the override file: foods that share serials across
// files, and records whose numbers six columns misread.
const std::string file20 = header("20000", "FIRST OF TWENTY", 1) + nutrients(1) +
                           header("20007", "LENTILS, RAW", 2) + nutrients(2) +
                           header("20008", "SOUP, BEAN", 0);
// Serial 7 occurs in files 20, 11 and 02, so an override matched by serial alone, without its file
// number, would rename the wrong food.
const std::string file11 = header("11007", "ARTICHOKES", 0);
// Record 2000 is what six columns make of "  20007", the line with one blank too many. The food
// has to exist for that misreading to show in the index.
const std::string file02 = header("02000", "ALLSPICE", 0) + header("02007", "CELERY SEED", 1) +
                           nutrients(1);
const std::string file99 = header("99005", "SNACK BAR", 0);

// The same four data files go with whatever override text a case tries, so override_index can give
// the expected index from the changed names alone.
e2e::Files override_files(const std::string &overrides)
{
    return {{"ah8-20.dat", file20}, {"ah8-11.dat", file11}, {"ah8-02.dat", file02},
            {"ah8-99.dat", file99}, {"ah8-man.dat", overrides}};
}

// For the failure cases, where the old index has to be found unchanged after the run.
e2e::Files override_files_with_old_index(const std::string &overrides)
{
    e2e::Files files = override_files(overrides);
    files["ahindex.dat"] = old_index;
    return files;
}

// The fixture's index, with the names given in place of the foods' own.
std::string override_index(const std::map<long, std::string> &names)
{
    struct Food {
        // Points at one of the fixture strings above, which live as long as the program, so
        // nothing is copied.
        const std::string *data;
        std::string prefix;
        long record;
        std::string name;
    };
    // The order is that of the index: files 20, 11, 02, 99 as in file_order, and within a file the
    // order of its headers. A food added to a fixture string needs its row here at the same place.
    const std::vector<Food> foods = {
        {&file20, "20000", 20000, "FIRST OF TWENTY"}, {&file20, "20007", 20007, "LENTILS, RAW"},
        {&file20, "20008", 20008, "SOUP, BEAN"},      {&file11, "11007", 11007, "ARTICHOKES"},
        {&file02, "02000", 2000, "ALLSPICE"},         {&file02, "02007", 2007, "CELERY SEED"},
        {&file99, "99005", 99005, "SNACK BAR"},
    };
    std::string index;
    for (const Food &f : foods) {
        // The lookup takes the full record number. A number in names that no row has is passed
        // over silently, so a mistyped record in a test table shows up as the food's own name
        // being expected.
        auto it = names.find(f.record);
        // An override changes the name alone; the position still comes from the data file, found
        // by the number in the header.
        index += entry_at(it == names.end() ? f.name : it->second, *f.data, f.prefix, f.record);
    }
    return index;
}

// count override lines for records from first on, each named N<i>.
std::string override_lines(long first, int count)
{
    std::string s;
    for (int i = 0; i < count; i++) {
        char line[32];
        // Six columns, right-aligned, then a blank, so that the name starts in column 8: 20000
        // gives " 20000 N0" and 2000 gives "  2000 N0". The longest line made here, 50998 with
        // N998, is 12 bytes with its newline and fits the buffer.
        snprintf(line, sizeof line, "%6ld N%d\n", first + i, i);
        s += line;
    }
    return s;
}

// Used both for many lines about one record and for an override text larger than a block.
std::string repeat(const std::string &line, int count)
{
    std::string s;
    for (int i = 0; i < count; i++)
        s += line;
    return s;
}

TEST(TabulixIndex, ManyFoodsAndLongNamesAcrossWriteBlocks)
{
    // The index is written in blocks; an index of many blocks, with names
    // of every length up to the longest a header line can carry (and so
    // lines that do not fit what is left of a block), must still hold
    // every line whole and in order.  Overrides come in between.
    e2e::Files files;
    std::string index;
    std::string overrides;
    // These three stand in the same order as in file_order, which lets index be built by plain
    // appending.
    for (const char *number : {"20", "11", "99"}) {
        std::string data;
        int file_number = std::stoi(number);
        for (int serial = 0; serial < 999; serial++) {
            long record = file_number * 1000L + serial;
            // 37 and 460 have no common factor, so the 999 serials of a file run through every
            // length from 0 to 459, each at least twice. For file 20 they begin with 20, 57 and
            // 94. With 459 characters the header is 495 bytes, still below the limit of 511.
            size_t length = static_cast<size_t>((serial * 37 + file_number) % 460);
            std::string name;
            // Every ninth character is a comma and the rest are letters that shift with the
            // serial, so a piece lost or moved at the edge of a block changes the text.
            for (size_t i = 0; i < length; i++)
                name += i % 9 == 8 ? ',' : static_cast<char>('A' + (i + serial) % 26);
            char prefix[16];
            snprintf(prefix, sizeof prefix, "%05ld", record);
            std::string listed = name;
            // Serials 5, 102, 199 and so on up to 975: 11 overrides a file, far from the 799 lines
            // that one file may have.
            if (serial % 97 == 5) {
                listed = "OVERRIDE " + std::to_string(record);
                char line[32];
                snprintf(line, sizeof line, "%6ld ", record);
                overrides += line + listed + "\n";
            }
            // The size of data before the header is appended is the header's position, so this
            // line must stay above the one that extends data.
            index += entry(listed, data.size(), record);
            int count = serial % 4;
            data += header(prefix, name, count) + nutrients(count);
        }
        files[data_name(number)] = data;
    }
    files["ah8-man.dat"] = overrides;
    // 262144 bytes: if someone shortens the names, the test fails here instead of passing without
    // crossing many blocks.
    ASSERT_GT(index.size(), 4u << 16);
    expect_run({"many foods", files, index, "", 0, "", {}});
}

TEST(TabulixOverrides, NamesReadByTheirColumns)
{
    // The longest name an override may have; Failures tries one character more.
    const std::string n76(76, 'N');
    // 7 + 504 = 511 characters fill the line buffer exactly, so the text that the case puts behind
    // them, " 20007 WRONG", is the rest of the same line although it looks like an override.
    const std::string long_heading = "HEADING" + std::string(504, '-');
    // names lists the records whose name differs from the data file's, and an empty map means that
    // the overrides change nothing.
    struct OverrideCase {
        std::string name;
        std::string overrides;
        std::map<long, std::string> names;
    };
    // Columns 1 to 6 hold the number and the name starts in column 8. "20007 LENTIL SOUP" has its
    // L in column 7, so ENTIL SOUP is left. "  20007 LENTIL SOUP" reads as 2000, with the 7 in
    // column 7 and the blank as the first character of the name. In the case of 799 other lines,
    // the line with the quote would be the 800th and fail the run if it took a slot. The text
    // larger than a read block has 7992 lines for file 50, about 95000 bytes, which no data file
    // claims.
    const std::vector<OverrideCase> cases = {
        {"empty override file", "", {}},
        {"no line for these files", "FOOD NAME OVERRIDES\n 11111 NOT IN THE DATA\n 05007 OTHER\n", {}},
        // Serial 7 of files 11 and 2 keeps its own name.
        {"leading blank", " 20007 LENTIL SOUP\n", {{20007, "LENTIL SOUP"}}},
        {"number in column 1", "20007 LENTIL SOUP\n", {{20007, "ENTIL SOUP"}}},
        {"two leading blanks: record 2000", "  20007 LENTIL SOUP\n", {{2000, " LENTIL SOUP"}}},
        {"headings and blank lines skipped", "RECORD NAME\n\n        \n------ ----\n 20008 BEAN SOUP\n",
         {{20008, "BEAN SOUP"}}},
        {"trailing blanks removed, nothing else",
         " 20007 LENTIL SOUP     \n 20008 BEAN SOUP A\n 11007 \tTAB\t \n",
         {{20007, "LENTIL SOUP"}, {20008, "BEAN SOUP A"}, {11007, "\tTAB\t"}}},
        {"name of blanks only", " 20007          \n", {}},
        {"line ends before the name", " 20007\n 20008 \n11007 X\n", {}},
        {"a later empty name undoes an earlier one", " 20000 FIRST\n 20000\n 20007 A\n 20007   \n", {}},
        {"last line of a record wins", " 20007 FIRST\n 20007 SECOND\n", {{20007, "SECOND"}}},
        {"file 99", " 99005 CHOCOLATE BAR\n", {{99005, "CHOCOLATE BAR"}}},
        {"every file, any order",
         " 99005 BAR\n 02007 SEED\n 11007 CHOKES\n 20008 SOUP\n 02000 SPICE\n",
         {{99005, "BAR"}, {2007, "SEED"}, {11007, "CHOKES"}, {20008, "SOUP"}, {2000, "SPICE"}}},
        {"CR LF override file", " 20007 LENTIL SOUP\r\n 20008 BEAN SOUP\r\n",
         {{20007, "LENTIL SOUP"}, {20008, "BEAN SOUP"}}},
        {"Ctrl-Z ends the override file", " 20007 LENTIL SOUP\n\x1a 20008 BEAN SOUP\n",
         {{20007, "LENTIL SOUP"}}},
        {"no newline at the end", " 20007 LENTIL SOUP", {{20007, "LENTIL SOUP"}}},
        {"commas and quotes", " 20007 SOUP, LENTIL \"RED\"\n", {{20007, "SOUP, LENTIL \"RED\""}}},
        // The index would end such a name at its quote, so the line is
        // passed over and takes no slot: the earlier name stays.
        {"quote before a comma", " 20007 LENTILS\n 20007 SOUP\", LENTIL\n 20008 BEAN SOUP\",\n"
         " 20000 A\"\",\"B\n",
         {{20007, "LENTILS"}}},
        {"quote before a comma, 799 other lines",
         override_lines(20000, 799) + " 20007 SOUP\",\n",
         {{20000, "N0"}, {20007, "N7"}, {20008, "N8"}}},
        {"format characters", " 20007 100% %s %n\n", {{20007, "100% %s %n"}}},
        {"76 characters", " 20007 " + n76 + "\n", {{20007, n76}}},
        {"76 characters and trailing blanks", " 20007 " + n76 + "    \n", {{20007, n76}}},
        // The rest of a line too long for the buffer is no line of its own.
        {"rest of a long line dropped", long_heading + " 20007 WRONG\n 20008 RIGHT\n",
         {{20008, "RIGHT"}}},
        {"799 lines of one file, lines of others",
         override_lines(20000, 799) + override_lines(11000, 799) + override_lines(99000, 10),
         {{20000, "N0"}, {20007, "N7"}, {20008, "N8"}, {11007, "N7"}, {99005, "N5"}}},
        // The file is read again from its start for each data file.
        {"Ctrl-Z ends the override file for every data file",
         " 02007 SEED\n 20007 LENTIL SOUP\n\x1a 02000 SPICE\n 99005 BAR\n",
         {{2007, "SEED"}, {20007, "LENTIL SOUP"}}},
        {"override file larger than a read block",
         " 02007 SEED\n" + repeat(override_lines(50000, 999), 8) + " 20007 LENTIL SOUP\n 99005 BAR\n",
         {{2007, "SEED"}, {20007, "LENTIL SOUP"}, {99005, "BAR"}}},
    };
    // All of these runs succeed, the odd lines included: a line that cannot be used is passed over
    // without a message.
    for (const OverrideCase &c : cases)
        expect_run({c.name, override_files(c.overrides), override_index(c.names), "", 0, "", {}});
}

TEST(TabulixOverrides, Failures)
{
    // One character over the limit. Trailing blanks are cut before the length is judged, so the 77
    // characters fail with or without them, while 76 with blanks pass above.
    const std::string n77(77, 'N');
    // The 7 columns before the name and 504 characters make 511, a full buffer. The message
    // therefore ends with the last L, and MORE BEYOND does not appear in it.
    const std::string l504(504, 'L');
    // Eight files come before 01 in file_order and are missing, so the failure to open the
    // override file follows eight warnings. That shows the file is opened for the first data file
    // that opens, not at the start.
    e2e::Files only01 = {{"ah8-01.dat", header("01001", "BUTTER", 0)}, {"ahindex.dat", old_index}};
    e2e::Files no_override = override_files_with_old_index("");
    no_override.erase("ah8-man.dat");
    // The stop column tells when a fault is noticed: the overrides are taken up for one data file
    // at a time, so a bad line for file 02 stops the run there, after files 20 and 11 have gone
    // through. The limit is 799 lines a file, and repeats of one record count too. The message
    // gives the file number without its zero: "file 2".
    const std::vector<Case> cases = {
        {"missing override file", no_override, "", "Can't open ah8-man.dat\n", 1, "ah8-20.dat", {}},
        {"missing override file, later data file", only01, "", "Can't open ah8-man.dat\n", 1,
         "ah8-01.dat", {}},
        {"77 characters", override_files_with_old_index(" 20007 " + n77 + "\n"), "",
         "String too long - " + n77, 1, "ah8-20.dat", {}},
        {"77 characters with trailing blanks", override_files_with_old_index(" 20007 " + n77 + "  \n"),
         "", "String too long - " + n77, 1, "ah8-20.dat", {}},
        {"77 characters for a later file", override_files_with_old_index(" 02007 " + n77 + "\n"), "",
         "String too long - " + n77, 1, "ah8-02.dat", {}},
        {"line beyond the buffer",
         override_files_with_old_index(" 20007 " + l504 + "MORE BEYOND\n"), "",
         "String too long - " + l504, 1, "ah8-20.dat", {}},
        {"800 lines", override_files_with_old_index(override_lines(20000, 800)), "",
         "Too many records in file 20", 1, "ah8-20.dat", {}},
        {"800 lines of one record", override_files_with_old_index(repeat(" 20007 SAME\n", 800)), "",
         "Too many records in file 20", 1, "ah8-20.dat", {}},
        {"800 lines of a later file", override_files_with_old_index(override_lines(2000, 800)), "",
         "Too many records in file 2", 1, "ah8-02.dat", {}},
    };
    for (const Case &c : cases)
        expect_run(c);
}

TEST(TabulixDataFiles, BadLinesAreRefused)
{
    // A sound and complete record, so that the line after it is read where a header is due.
    const std::string good = header("01001", "BUTTER", 1) + nutrients(1);
    // 7 + 500 + 4 = 511 characters without the newline, one byte more than the longest header that
    // LinesFromTheDataFiles accepts. The shown line lacks its newline because the buffer was full
    // before it.
    const std::string h511 = "01002,\"" + std::string(500, 'N') + "\",0,";
    // 600 characters, of which the message shows the first 511.
    const std::string h600 = "01002,\"" + std::string(589, 'N') + "\",0,";
    // 4 + 507 = 511 characters. The case gives this as the second of two nutrient lines, so the
    // limit is tried away from the headers too.
    const std::string n511 = "203," + std::string(507, '1');
    // shown is written out for each case instead of being cut from data, because a line may be
    // shortened or lose its carriage return on the way to the message.
    struct BadCase {
        std::string name;
        std::string data;   // ah8-01.dat
        std::string shown;  // the offending line in the message
    };
    // A name ends at a quote followed by a comma, and a count must come after it. Nutrient lines
    // are taken by the header's count: after a header announcing 0, "203,1.5" stands where a
    // header is due and is refused as one. The numbers beyond 64 bits must be refused like any
    // other outside 1000 to 1999, not wrapped or clamped into the range.
    const std::vector<BadCase> cases = {
        {"name never closes", good + "01002,\"BUTTER, SALTED,2\n203,1\n",
         "01002,\"BUTTER, SALTED,2\n"},
        {"quote before a blank", good + "01002,\"BUTTER\" ,0\n", "01002,\"BUTTER\" ,0\n"},
        {"name closes at the line end", good + "01002,\"BUTTER\"\n", "01002,\"BUTTER\"\n"},
        {"name closes at the end of the file", good + "01002,\"BUTTER\"", "01002,\"BUTTER\""},
        {"no count after the name", good + "01002,\"BUTTER\",\n", "01002,\"BUTTER\",\n"},
        {"only commas after the name", good + "01002,\"BUTTER\",,,\n", "01002,\"BUTTER\",,,\n"},
        {"field 2 without a quote", good + "01002,BUTTER,0\n", "01002,BUTTER,0\n"},
        {"blank before the quote", good + "01002, \"BUTTER\",0\n", "01002, \"BUTTER\",0\n"},
        {"nothing after the record number", good + "01002\n", "01002\n"},
        {"negative count", good + "01002,\"BUTTER\",-1,\"1 cup\",1,\"1 oz\",2\n",
         "01002,\"BUTTER\",-1,\"1 cup\",1,\"1 oz\",2\n"},
        {"blank line between records", good + "\n" + header("01002", "B", 0), "\n"},
        {"too many nutrient lines", header("01001", "BUTTER", 0) + nutrients(1), "203,1.5\n"},
        {"record of another file", good + header("02001", "BUTTER", 0),
         header("02001", "BUTTER", 0)},
        {"record below the file's range", header("00999", "BUTTER", 0), header("00999", "BUTTER", 0)},
        {"record above the file's range", good + header("02000", "BUTTER", 0),
         header("02000", "BUTTER", 0)},
        {"record number no number", header("ABCDE", "BUTTER", 0), header("ABCDE", "BUTTER", 0)},
        {"record number beyond 64 bits", header("99999999999999999999", "BUTTER", 0),
         header("99999999999999999999", "BUTTER", 0)},
        {"record number negative", header("-1001", "BUTTER", 0), header("-1001", "BUTTER", 0)},
        {"record number below 64 bits", header("-99999999999999999999", "BUTTER", 0),
         header("-99999999999999999999", "BUTTER", 0)},
        {"header of 511 characters and newline", good + h511 + "\n", h511},
        {"header of 600 characters", good + h600 + "\n", h600.substr(0, 511)},
        {"nutrient line of 511 characters and newline",
         header("01001", "BUTTER", 2) + "203,1\n" + n511 + "\n", n511},
        {"CR of a refused line dropped", good + "01002,BUTTER,0\r\n", "01002,BUTTER,0\n"},
    };
    ASSERT_EQ(h511.size(), 511u);
    ASSERT_EQ(n511.size(), 511u);
    for (const BadCase &c : cases) {
        // One food of file 20 is already indexed when ah8-01.dat fails, so the run has to drop an
        // index with something in it. File 99 comes later in the order; its being there must make
        // no difference.
        e2e::Files files = {{"ah8-20.dat", header("20001", "GOOD", 0)},
                            {"ah8-01.dat", c.data},
                            {"ah8-99.dat", header("99001", "NOT REACHED", 0)},
                            {"ah8-man.dat", ""},
                            {"ahindex.dat", old_index}};
        // Stopping at ah8-01.dat means warnings for the seven missing files between 20 and 01 and
        // none for those after it.
        expect_run({c.name, files, "", database_error("ah8-01.dat", c.shown), 1, "ah8-01.dat", {}});
    }
}

// How a file is put out of reach in a test: what stands in its place.
enum Oddity { DIRECTORY, FIFO, DEVICE, LINK_LOOP, NO_READ, NO_DESCRIPTOR };

// make_odd builds the oddity and reason is the text expected for it. The override file's message
// leaves the reason out, so there it serves to label a failure.
struct OddCase {
    Oddity oddity;
    std::string reason;   // as the message gives it
};

// Puts the oddity in place of name in dir and returns the arguments of
// a shell that runs tabulix there with what the oddity needs of it.
std::vector<std::string> make_odd(const e2e::TempDir &dir, const std::string &name, Oddity oddity,
                                  int descriptors)
{
    std::string path = dir.file(name);
    // The shell text that comes before tabulix. It stays empty when the oddity lies in the
    // directory alone.
    std::string limit;
    switch (oddity) {
    case DIRECTORY:
        EXPECT_EQ(mkdir(path.c_str(), 0755), 0);
        break;
    case FIFO:
        EXPECT_EQ(mkfifo(path.c_str(), 0644), 0);
        break;
    // A link to a device that exists already, since making a device node would need root.
    case DEVICE:
        EXPECT_EQ(symlink("/dev/null", path.c_str()), 0);
        break;
    // The link names itself, so following it never ends and the open fails.
    case LINK_LOOP:
        EXPECT_EQ(symlink(name.c_str(), path.c_str()), 0);
        break;
    case NO_READ:
        // The one oddity that leaves a regular file behind, which is why the tests add an empty
        // entry for it to the files they expect.
        dir.write(name, "");
        EXPECT_EQ(chmod(path.c_str(), 0), 0);
        // Permissions do not stop root, so root's test runs it as nobody.
        EXPECT_EQ(chmod(dir.path().c_str(), 0777), 0);
        // This text runs tabulix itself, so it ends in a quote and not in a blank; the test below
        // the switch relies on that.
        if (geteuid() == 0)
            limit = "exec setpriv --reuid=65534 --regid=65534 --clear-groups \"$0\"";
        break;
    // Nothing is put in place of name here. The shell lowers its own limit and then becomes
    // tabulix, which inherits it.
    case NO_DESCRIPTOR:
        // Only the standard streams are left open, and the run gets
        // descriptors up to descriptors - 1.  A sanitizer's leak check at
        // the end would find none left for itself.
        limit = "exec 3>&- 4>&- 5>&- 6>&- 7>&- 8>&- 9>&-; ulimit -n " +
                std::to_string(descriptors) + "; export ASAN_OPTIONS=detect_leaks=0; ";
        break;
    }
    // An empty text or one that ends in a blank still lacks its command. exec puts tabulix in the
    // shell's place, so the exit code and the process that a timeout meets are those of tabulix.
    if (limit.empty() || limit.back() == ' ')
        limit += "exec \"$0\"";
    // After "-c" and its script the shell takes the next argument as $0. The path thus reaches the
    // script without being pasted into it, and blanks or quotes in it do no harm.
    return {"-c", limit, e2e::tabulix()};
}

// Four of the reasons are the system's own texts for an error number. "Not a regular file" is not:
// a FIFO or a device may well open, and tabulix has to turn it down itself.
const std::vector<OddCase> odd_cases = {
    {DIRECTORY, "Is a directory"},
    {FIFO, "Not a regular file"},
    {DEVICE, "Not a regular file"},
    {LINK_LOOP, "Too many levels of symbolic links"},
    {NO_READ, "Permission denied"},
    {NO_DESCRIPTOR, "Too many open files"},
};

TEST(TabulixDataFiles, OnlyAMissingDataFileIsPassedOver)
{
    // ah8-20.dat is missing, ah8-11.dat is out of reach: the run ends
    // there, the old index as it was.  A FIFO that no one writes never
    // holds the run up.
    const e2e::Files files = {{"ah8-01.dat", header("01001", "NOT REACHED", 0)},
                              {"ah8-man.dat", ""},
                              {"ahindex.dat", old_index}};
    for (const OddCase &c : odd_cases) {
        e2e::TempDir dir;
        dir.write(files);
        e2e::Options options;
        // An open that waits for a FIFO's writer would hang for good; after ten seconds the run
        // counts as timed out and the test fails instead.
        options.timeout_ms = 10000;
        // The standard streams and the new index take four descriptors,
        // so the data file finds none.
        e2e::Run r = e2e::run("/bin/sh", make_odd(dir, "ah8-11.dat", c.oddity, 4), dir.path(),
                              options);
        chmod(dir.file("ah8-11.dat").c_str(), 0644);
        EXPECT_FALSE(r.timed_out) << c.reason;
        EXPECT_EQ(r.code, 1) << c.reason;
        // Without a descriptor even the missing ah8-20.dat cannot be told
        // missing.
        std::string err = c.oddity == NO_DESCRIPTOR
                              ? "Can't open file ah8-20.dat: " + c.reason + "\n"
                              : "Warning: can't open file ah8-20.dat\n"
                                "Can't open file ah8-11.dat: " + c.reason + "\n";
        // Without a descriptor the run stops at ah8-20.dat, the first it tries, so the message
        // names a file other than the one handed to make_odd.
        EXPECT_EQ(r.err, err) << c.reason;
        EXPECT_EQ(r.out, "");
        // The directory, the FIFO and the links have no entry in the expected listing; the file
        // without read permission does.
        e2e::Files want = files;
        if (c.oddity == NO_READ)
            want["ah8-11.dat"] = "";
        EXPECT_EQ(dir.files(), want) << c.reason;
    }
}

TEST(TabulixOverrides, OverrideFileOutOfReach)
{
    // Whatever stands in its place, the override file cannot be opened,
    // and no FIFO holds the run up.
    const e2e::Files files = {{"ah8-20.dat", header("20001", "GOOD", 0)},
                              {"ahindex.dat", old_index}};
    for (const OddCase &c : odd_cases) {
        e2e::TempDir dir;
        dir.write(files);
        e2e::Options options;
        // As above, the limit turns a hang on the FIFO into a failure.
        options.timeout_ms = 10000;
        // The data file takes the fifth descriptor, so the override file
        // finds none.
        e2e::Run r = e2e::run("/bin/sh", make_odd(dir, "ah8-man.dat", c.oddity, 5), dir.path(),
                              options);
        chmod(dir.file("ah8-man.dat").c_str(), 0644);
        EXPECT_FALSE(r.timed_out) << c.reason;
        EXPECT_EQ(r.code, 1) << c.reason;
        // The text is the same for all six oddities. No warning comes before it, as ah8-20.dat,
        // the first in the order, is there.
        EXPECT_EQ(r.err, "Can't open ah8-man.dat\n") << c.reason;
        EXPECT_EQ(r.out, "");
        e2e::Files want = files;
        if (c.oddity == NO_READ)
            want["ah8-man.dat"] = "";
        EXPECT_EQ(dir.files(), want) << c.reason;
    }
}

TEST(TabulixDataFiles, ReadErrors)
{
    // Reading the start of a process's own memory fails with an I/O error.
    struct ReadCase {
        // The name under which the unreadable file appears; it is left out of the expected listing
        // as well.
        std::string link;
        std::string err;
    };
    // Neither message has a warning before it: ah8-20.dat opens, ah8-11.dat is next in the order
    // and opens too, and the failure comes with the reading.
    const std::vector<ReadCase> cases = {
        {"ah8-11.dat", "Can't read file ah8-11.dat\n"},
        {"ah8-man.dat", "Can't read file ah8-man.dat\n"},
    };
    for (const ReadCase &c : cases) {
        e2e::TempDir dir;
        e2e::Files files = {{"ah8-20.dat", header("20001", "GOOD", 0)}, {"ahindex.dat", old_index}};
        // When the data file is the one that fails, the override file must be in order, or the run
        // would end at ah8-20.dat with another message.
        if (c.link != "ah8-man.dat")
            files["ah8-man.dat"] = "";
        dir.write(files);
        // This entry can be opened and counts as a regular file, so it gets past the checks that
        // stop the oddities above. "self" is resolved in the process that opens it, which is
        // tabulix.
        ASSERT_EQ(symlink("/proc/self/mem", dir.file(c.link).c_str()), 0);
        e2e::Run r = e2e::run(e2e::tabulix(), {}, dir.path());
        EXPECT_EQ(r.code, 1) << c.link;
        EXPECT_EQ(r.err, c.err) << c.link;
        EXPECT_EQ(r.out, "") << c.link;
        EXPECT_EQ(dir.files(), files) << c.link;
    }
}

TEST(TabulixMend, NewIndexPermissions)
{
    // old_mode is an int and not a mode_t so that -1 can stand for a missing index.
    struct ModeCase {
        mode_t umask_bits;
        int old_mode;   // -1: no old index
        mode_t mode;
    };
    // A new index gets 0666 less the umask: 0666 without 022 is 0644, without 077 it is 0600. With
    // an old index its mode is kept and the umask plays no part: 0604 under 077 stays 0604, where
    // masking would give 0600.
    const std::vector<ModeCase> cases = {
        {022, -1, 0644}, {077, -1, 0600}, {0, -1, 0666}, {022, 0640, 0640}, {077, 0604, 0604},
    };
    for (const ModeCase &c : cases) {
        e2e::TempDir dir;
        dir.write({{"ah8-01.dat", header("01001", "BUTTER", 0)}, {"ah8-man.dat", ""}});
        if (c.old_mode >= 0) {
            dir.write("ahindex.dat", old_index);
            // Set by chmod because a mode given at creation would pass through the umask of the
            // test process.
            ASSERT_EQ(chmod(dir.file("ahindex.dat").c_str(), static_cast<mode_t>(c.old_mode)), 0);
        }
        // The umask belongs to the whole process and is inherited by the run. It is put back
        // straight afterwards, before anything can return from the test and leave it to later
        // ones.
        mode_t saved = umask(c.umask_bits);
        e2e::Run r = e2e::run(e2e::tabulix(), {}, dir.path());
        umask(saved);
        EXPECT_EQ(r.code, 0);
        struct stat st;
        ASSERT_EQ(stat(dir.file("ahindex.dat").c_str(), &st), 0);
        // The mask drops the file type bits and keeps the permissions with the set-id and sticky
        // bits. std::oct stays in force, so old_mode is shown in octal too.
        EXPECT_EQ(st.st_mode & 07777, c.mode) << std::oct << c.umask_bits << " " << c.old_mode;
        EXPECT_EQ(dir.read("ahindex.dat"), "\"BUTTER\", 0, 1001\n");
        // The data file, the override file and the index: a temporary file left over would make
        // four.
        EXPECT_EQ(dir.files().size(), 3u);
    }
}

TEST(TabulixMend, IndexThatCannotTakeTheOldOnesPlace)
{
    // What stands in the index's place cannot be replaced by a file; the
    // run says so before it reads any data file, so no warning comes
    // first.
    struct PlaceCase {
        std::string what;
        // Returns nothing, which the ASSERT macros in the lambdas need. A failing one leaves the
        // lambda only, and the loop then goes on to the run.
        std::function<void(const e2e::TempDir &)> make;
    };
    const std::vector<PlaceCase> cases = {
        {"a directory with a file in it",
         [](const e2e::TempDir &dir) {
             ASSERT_EQ(mkdir(dir.file("ahindex.dat").c_str(), 0755), 0);
             // A directory with something in it can be neither removed nor replaced by a rename,
             // whereas an empty one might be cleared away.
             dir.write("ahindex.dat/keep", "");
         }},
        {"a FIFO", [](const e2e::TempDir &dir) {
             ASSERT_EQ(mkfifo(dir.file("ahindex.dat").c_str(), 0644), 0);
         }},
        {"a link to a directory", [](const e2e::TempDir &dir) {
             ASSERT_EQ(mkdir(dir.file("elsewhere").c_str(), 0755), 0);
             ASSERT_EQ(symlink("elsewhere", dir.file("ahindex.dat").c_str()), 0);
         }},
    };
    const e2e::Files files = {{"ah8-01.dat", header("01001", "BUTTER", 0)}, {"ah8-man.dat", ""}};
    for (const PlaceCase &c : cases) {
        e2e::TempDir dir;
        dir.write(files);
        c.make(dir);
        e2e::Options options;
        options.timeout_ms = 10000;
        e2e::Run r = e2e::run(e2e::tabulix(), {}, dir.path(), options);
        EXPECT_EQ(r.code, 1) << c.what;
        // ah8-20.dat is missing here, so a run that had started on the data files would have
        // printed its warning first.
        EXPECT_EQ(r.err, "Can't create ahindex.dat!") << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        // What stands in the index's place has no entry in the listing, so equality with files
        // says that nothing was added and the inputs are as they were.
        EXPECT_EQ(dir.files(), files) << c.what;
        // The directory made by the first case is emptied again. In the other two cases there is
        // no such file, the call fails and its result does not matter.
        unlink(dir.file("ahindex.dat/keep").c_str());
    }
}

TEST(TabulixMend, LinkInTheIndexPlace)
{
    // A link of the user's own is followed and the file it leads to
    // replaced; a link of anyone else's is refused, the old index kept.
    const e2e::Files files = {{"ah8-01.dat", header("01001", "BUTTER", 0)},
                              {"ah8-man.dat", ""},
                              {"real-index", old_index}};
    e2e::TempDir own;
    own.write(files);
    ASSERT_EQ(symlink("real-index", own.file("ahindex.dat").c_str()), 0);
    e2e::Run r = e2e::run(e2e::tabulix(), {}, own.path());
    EXPECT_EQ(r.code, 0);
    // warnings looks at the names alone, so an empty text does for the data file. The override
    // file is not part of its list and can be left out.
    EXPECT_EQ(r.err, warnings({{"ah8-01.dat", ""}}));
    // readlink writes no terminating zero. The buffer is cleared and one byte less than its size
    // is offered, so target is a proper string in any case.
    char target[64] = {};
    EXPECT_GT(readlink(own.file("ahindex.dat").c_str(), target, sizeof target - 1), 0);
    // The link itself must still be there with its old target; a rename onto ahindex.dat would
    // have put a plain file in its place.
    EXPECT_STREQ(target, "real-index");
    EXPECT_EQ(own.read("real-index"), "\"BUTTER\", 0, 1001\n");

    // Giving the link to another user takes root. The first half of the test has run by now and
    // its failures still count.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to plant a link of another user";
    e2e::TempDir planted;
    planted.write(files);
    ASSERT_EQ(symlink("real-index", planted.file("ahindex.dat").c_str()), 0);
    // lchown changes the owner of the link itself. chown would follow it and change real-index,
    // leaving the link the user's own.
    ASSERT_EQ(lchown(planted.file("ahindex.dat").c_str(), 65534, 65534), 0);
    r = e2e::run(e2e::tabulix(), {}, planted.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Can't create ahindex.dat!");
    EXPECT_EQ(planted.files(), files);
}

using e2e::SmallFileSystem;

// Two data files and an override make an index of three lines. The two tests that use it check
// that it is untouched after a failure, and one of them then the finished index.
const e2e::Files small_database = {
    {"ah8-20.dat", header("20001", "LENTILS, RAW", 1) + nutrients(1) + header("20002", "RICE", 0)},
    {"ah8-01.dat", header("01001", "BUTTER", 0)},
    {"ah8-man.dat", " 20002 RICE, WHITE\n"},
    {"ahindex.dat", old_index},
};

TEST(TabulixMend, IndexThatCannotBeCreated)
{
    e2e::TempDir dir;
    // The file system is mounted over the directory before the files are written, since a mount
    // would hide what was there already. fs is declared after dir and is therefore destroyed
    // first.
    SmallFileSystem fs(dir.path());
    dir.write(small_database);
    if (fs.mounted()) {
        // Done after the files are in place; from here on nothing in the directory can be written.
        ASSERT_TRUE(fs.make_read_only());
    } else {
        // Root may write into a directory whatever its mode, so without the mount the failure
        // cannot be brought about. Any other user is stopped by 0555 below.
        if (geteuid() == 0)
            GTEST_SKIP() << "cannot mount a read-only file system";
        ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    }
    e2e::Run r = e2e::run(e2e::tabulix(), {}, dir.path());
    // Gives an ordinary user the right to write here again. On the read-only mount the call fails,
    // which is of no consequence.
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Can't create ahindex.dat!");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.files(), small_database);
}

TEST(TabulixMend, FullFileSystem)
{
    e2e::TempDir dir;
    SmallFileSystem fs(dir.path());
    if (!fs.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    dir.write(small_database);
    // Fill every block that is left.
    FILE *filler = fopen(dir.file("filler").c_str(), "w");
    ASSERT_NE(filler, nullptr);
    std::string block(1024, 'x');
    size_t written = 0;
    // The flush after each block makes a full disk show at that block; otherwise the data would
    // wait in the stream's buffer and the error would come later. written counts the blocks that
    // went out whole.
    while (fwrite(block.data(), 1, block.size(), filler) == block.size() && fflush(filler) == 0)
        written += block.size();
    fclose(filler);
    // Had nothing gone in, the loop would have ended for another reason than a disk filled up
    // here.
    ASSERT_GT(written, 0u);
    // Taken after the filling, so it includes the filler at whatever size it reached.
    e2e::Files before = dir.files();

    e2e::Run r = e2e::run(e2e::tabulix(), {}, dir.path());
    EXPECT_EQ(r.code, 1);
    // All the warnings come first: so small an index stays in the buffer until every data file has
    // been read, and the write fails at the end.
    EXPECT_EQ(r.err, warnings(small_database) + "Can't write ahindex.dat!");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.files(), before);

    // With room again the same run succeeds.
    ASSERT_EQ(unlink(dir.file("filler").c_str()), 0);
    r = e2e::run(e2e::tabulix(), {}, dir.path());
    EXPECT_EQ(r.code, 0);
    // RICE begins after a header of 48 bytes and one nutrient line of 8, at position 56. The
    // override gives its name and not its position.
    EXPECT_EQ(dir.read("ahindex.dat"), "\"LENTILS, RAW\", 0, 20001\n"
                                       "\"RICE, WHITE\", " +
                                           std::to_string(header("20001", "LENTILS, RAW", 1).size() +
                                                          nutrients(1).size()) +
                                           ", 20002\n"
                                           "\"BUTTER\", 0, 1001\n");
}

// The data file of file 20 with count foods of one header line each,
// their serials running round 0 to 999.
std::string many_foods(int count, int nutrient_lines = 0)
{
    std::string data;
    for (int i = 0; i < count; i++) {
        char record[16];
        // Food 1000 has record 20000 once more, which the index allows. Its name carries the full
        // i and stays unlike the others.
        snprintf(record, sizeof record, "20%03d", i % 1000);
        data += header(record, "FOOD NUMBER " + std::to_string(i), nutrient_lines) +
                nutrients(nutrient_lines);
    }
    return data;
}

TEST(TabulixMend, ClosedStandardError)
{
    // The new index must not take descriptor 2, or the warnings would go
    // into it.
    e2e::TempDir dir;
    dir.write({{"ah8-01.dat", header("01001", "BUTTER", 0)}, {"ah8-man.dat", ""}});
    // With 2 closed, the lowest free descriptor is 2, and that is what the first open would get.
    // Of the 22 data files 21 are missing, so there are warnings that could end up in the index.
    e2e::Run r = e2e::run("/bin/sh", {"-c", "exec \"$0\" 2>&-", e2e::tabulix()}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("ahindex.dat"), "\"BUTTER\", 0, 1001\n");
    EXPECT_EQ(dir.files().size(), 3u);
}

TEST(TabulixMend, FileSizeLimit)
{
    // Beyond the limit a write fails instead of ending the run by
    // SIGXFSZ: of the index's buffer at the end, or of a full buffer while
    // ah8-20.dat is indexed.
    for (int foods : {200, 5000}) {
        e2e::TempDir dir;
        const e2e::Files files = {
            {"ah8-20.dat", many_foods(foods)}, {"ah8-man.dat", ""}, {"ahindex.dat", old_index}};
        dir.write(files);
        // The limit is set in the shell and holds for tabulix alone; the test has written its
        // larger data file before. Whether the shell counts in units of 512 or 1024 bytes, 2 stays
        // at or below 2048 bytes, and 200 index lines of at least 26 bytes exceed that.
        e2e::Run r =
            e2e::run("/bin/sh", {"-c", "ulimit -f 2; exec \"$0\"", e2e::tabulix()}, dir.path());
        EXPECT_EQ(r.code, 1) << foods;
        // With 200 foods the write fails after the last data file, so all warnings are out. With
        // 5000 a full buffer is written during ah8-20.dat, the first file, before any warning.
        EXPECT_EQ(r.err, warnings(files, foods == 200 ? "" : "ah8-20.dat") +
                             "Can't write ahindex.dat!")
            << foods;
        EXPECT_EQ(dir.files(), files) << foods;
    }
}

// Whether process pid has path open.
bool has_open(pid_t pid, const std::string &path)
{
    std::string fds = "/proc/" + std::to_string(pid) + "/fd";
    DIR *d = opendir(fds.c_str());
    // A process that has gone has no such directory; it counts as not having the file open.
    if (!d)
        return false;
    bool found = false;
    while (struct dirent *e = readdir(d)) {
        char target[4096];
        // "." and ".." are no links, so readlink returns -1 for them and they are skipped. The
        // target has no terminating zero, which is why its length goes into the string.
        ssize_t n = readlink((fds + "/" + e->d_name).c_str(), target, sizeof target);
        if (n > 0 && path == std::string(target, static_cast<size_t>(n)))
            found = true;
    }
    // There is no return from inside the loop, so this is always reached. The caller asks again
    // and again, and unclosed directories would soon use up its descriptors.
    closedir(d);
    return found;
}

TEST(TabulixMend, InterruptedRunLeavesNothing)
{
    // The run is signalled while it reads a data file, after the new index
    // was begun (it comes before any data file): nothing of it may stay,
    // not even after SIGKILL, and the old index stays as it was.
    const e2e::Files files = {
        {"ah8-20.dat", many_foods(80000, 99)}, {"ah8-man.dat", ""}, {"ahindex.dat", old_index}};
    // Fetched before the fork, so the child has little more to do than redirect and exec.
    const std::string tabulix = e2e::tabulix();
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
        e2e::TempDir dir;
        dir.write(files);
        // Forked by hand, not through e2e::run, because the pid is needed while tabulix is still
        // at work. The data file has 80000 * 99 nutrient lines of 8 bytes, over 63 million bytes,
        // which gives the signal time to arrive.
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            int null_fd = open("/dev/null", O_RDWR);
            // The child leaves by _exit in each failure, here and after execl, so it never runs on
            // into the test's own code or flushes the parent's buffers a second time.
            if (null_fd < 0 || chdir(dir.path().c_str()) != 0)
                _exit(127);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
            execl(tabulix.c_str(), tabulix.c_str(), static_cast<char *>(nullptr));
            _exit(127);
        }
        bool reading = false;
        bool ended = false;
        int status = 0;
        // Polls until the data file is seen open or the process is over. Without the second
        // condition a tabulix that ended early would keep the loop going for good.
        while (!reading && !ended) {
            reading = has_open(pid, dir.file("ah8-20.dat"));
            // waitpid is tried only while the file has not been seen open. Once it returns the
            // pid, the process is reaped and the number may be given to another, so no signal may
            // be sent to it any more.
            ended = !reading && waitpid(pid, &status, WNOHANG) == pid;
        }
        if (!ended) {
            kill(pid, sig);
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
        }
        // False means that the run was over before it was seen reading, and then the rest of the
        // test has proved nothing.
        EXPECT_TRUE(reading) << sig;
        // The run must die of the signal itself. A handler that cleaned up and exited with a code
        // would fail here.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << sig << " " << status;
        // The names alone: a diff of the data file would take long.
        std::vector<std::string> names;
        for (const auto &f : dir.files())
            names.push_back(f.first);
        EXPECT_EQ(names, (std::vector<std::string>{"ah8-20.dat", "ah8-man.dat", "ahindex.dat"}))
            << sig;
        EXPECT_EQ(dir.read("ahindex.dat"), old_index) << sig;
    }
}

// Writes a data file of more than 2 GiB to fd: a header at position 0
// whose nutrient lines fill 2^31 bytes, then a header at 2^31.
bool write_big_data_file(int fd)
{
    // 2147483648, one more than a signed 32-bit number can hold, is where the second header is to
    // start.
    const long long total = 1LL << 31;
    const std::string line = "203," + std::string(506, '1') + "\n";  // 511 bytes
    const std::string start = "20001,\"BIG\",";
    // 12 bytes of start, 10 digits of count and a newline: 23. The count has a fixed width so that
    // the header's length is known before the number of lines is.
    const long long start_size = static_cast<long long>(start.size()) + 10 + 1;
    // 2147483625 bytes remain, which is 4202511 full lines of 511 bytes and a rest of 504.
    const long long lines = (total - start_size) / 511;
    const long long rest = (total - start_size) % 511;
    char count[32];
    // A rest needs a line of its own, so the header announces 4202512 here, written with zeros in
    // front as 0004202512.
    snprintf(count, sizeof count, "%010lld\n", lines + (rest > 0 ? 1 : 0));

    // 2048 lines are joined into about a megabyte, so that the file takes some 2000 writes and not
    // four million.
    std::string chunk;
    for (int i = 0; i < 2048; i++)
        chunk += line;
    // write may take less than it is given, so the loop goes on from at until all of s is out. Any
    // error ends it with false, and the test then stops at its ASSERT.
    auto put = [fd](const std::string &s) {
        size_t at = 0;
        while (at < s.size()) {
            ssize_t n = write(fd, s.data() + at, s.size() - at);
            if (n <= 0)
                return false;
            at += static_cast<size_t>(n);
        }
        return true;
    };
    bool ok = put(start + count);
    for (long long i = 0; ok && i < lines / 2048; i++)
        ok = put(chunk);
    std::string tail;
    // 2052 chunks cover 4202496 lines, so 15 are left over. The short line after them has 503
    // nines and a newline, which brings the file to 2^31 bytes exactly.
    for (long long i = 0; i < lines % 2048; i++)
        tail += line;
    if (rest > 0)
        tail += std::string(static_cast<size_t>(rest - 1), '9') + "\n";
    tail += "20002,\"AFTER\",0\n";
    return ok && put(tail);
}

TEST(TabulixDataFiles, PositionBeyond32Bits)
{
    // The data file is a file in memory, reached through a link to this
    // process's descriptor of it.
    int fd = memfd_create("big-data-file", 0);
    // Without a file in memory the test would have to put more than 2 GiB on disk, so it is
    // skipped.
    if (fd < 0)
        GTEST_SKIP() << "no memfd_create";
    ASSERT_TRUE(write_big_data_file(fd));
    e2e::TempDir dir;
    dir.write({{"ah8-man.dat", ""}, {"ahindex.dat", old_index}});
    // The pid is written out because /proc/self would mean tabulix, not this process. Opening the
    // link opens the file afresh, at position 0, although fd stands at its end after the writing.
    std::string link = "/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd);
    ASSERT_EQ(symlink(link.c_str(), dir.file("ah8-20.dat").c_str()), 0);
    e2e::Options options;
    // Reading more than 2 GiB can take minutes with a slow build or machine.
    options.timeout_ms = 280000;
    e2e::Run r = e2e::run(e2e::tabulix(), {}, dir.path(), options);
    // The link works only as long as fd is open, so this has to wait until the run is over.
    close(fd);
    EXPECT_EQ(r.code, 1);
    // ah8-20.dat is first in the order, so no warning comes before this. Its first food had a good
    // position and is thrown away with the rest of the new index.
    EXPECT_EQ(r.err, "File too large: ah8-20.dat\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.files(), (e2e::Files{{"ah8-man.dat", ""}, {"ahindex.dat", old_index}}));
}

// The name nutrscan shows for an index name: a run of commas is read as
// one, and a comma right after the opening quote is lost.
std::string shown_name(const std::string &name)
{
    std::string out;
    for (char ch : name) {
        // A comma is dropped when nothing has been kept yet or when the last character kept is
        // one: "RICE,, BROWN" becomes "RICE, BROWN" and ",X" becomes "X".
        if (ch == ',' && (out.empty() || out.back() == ','))
            continue;
        out += ch;
    }
    return out;
}

std::string exact_pattern(const std::string &name)
{
    std::string p = "^";
    for (char ch : name) {
        // These are the characters with a meaning of their own in a basic regular expression.
        // Parentheses are not among them, so BUTTER (SALTED) goes through as it stands. The
        // anchors make the pattern fit the whole name and not a part of a longer one.
        if (std::string(".[\\*^$").find(ch) != std::string::npos)
            p += '\\';
        p += ch;
    }
    return p + "$";
}

TEST(TabulixRoundTrip, NutrscanFindsEveryFood)
{
    // An empty path means that there is no nutrscan to run.
    if (e2e::nutrscan().empty())
        GTEST_SKIP() << "nutrscan is not built";
    struct Food {
        std::string name;      // as nutrscan shows it
        std::string portions;  // the line after the name's line
    };
    e2e::TempDir dir;
    // The mix tries what could upset a position or a name between the two programs: CR LF lines in
    // file 11, a food without nutrient lines, a double comma, and two overrides that make the
    // shown name differ from the one in the data.
    dir.write({
        {"ah8-20.dat",
         "20007,\"LENTILS, MATURE SEEDS, RAW\",3,\"1 cup\",192,\"1 tbsp\",12.0,0\n"
         "203,25.8\n204,1.06\n208,353\n"
         "20008,\"RICE,, BROWN\",0,\"1 cup\",195,\"1 oz\",28.35,5\n"
         "20009,\"WILD RICE\",1,\"1 cup\",160,\"1 oz\",28.35\n"
         "208,357\n"},
        {"ah8-11.dat",
         "11001,\"BEANS, LIMA\",2,\"1 cup\",170,\"1 oz\",28.4,0\r\n"
         "203,6.8\r\n208,113\r\n"
         "11002,\"BEETS\",1,\"1 beet\",82,\"1 cup\",136,10\r\n"
         "208,43\r\n"},
        {"ah8-01.dat",
         "01001,\"BUTTER, SALTED\",2,\"1 pat\",5.0,\"1 cup\",227,0\n"
         "204,81.11\n208,717\n"},
        {"ah8-99.dat",
         "99001,\"SNACK BAR\",1,\"1 bar\",40,\"1 oz\",28.35,0\n"
         "208,410\n"},
        {"ah8-man.dat", " 20009 RICE, WILD\n 01001 BUTTER (SALTED)\n"},
    });
    e2e::Run built = e2e::run(e2e::tabulix(), {}, dir.path());
    // Everything after this needs the index, so a failed build ends the test here with tabulix's
    // own message.
    ASSERT_EQ(built.code, 0) << built.err;
    // The names are those of the index after overriding, in the form nutrscan shows. The portions
    // belong to the food's own header, so a position that is off by a line or a food shows up
    // here: WILD RICE, listed as RICE, WILD, must come with its 160 grams and not with the 195 of
    // its neighbour.
    const std::vector<Food> foods = {
        {"LENTILS, MATURE SEEDS, RAW", "Portions:  1 cup = 192.00 gm, 1 tbsp = 12.00 gm\n"},
        {shown_name("RICE,, BROWN"), "Portions:  1 cup = 195.00 gm, 1 oz = 28.35 gm\n"},
        {"RICE, WILD", "Portions:  1 cup = 160.00 gm, 1 oz = 28.35 gm\n"},
        {"BEANS, LIMA", "Portions:  1 cup = 170.00 gm, 1 oz = 28.40 gm\n"},
        {"BEETS", "Portions:  1 beet = 82.00 gm, 1 cup = 136.00 gm\n"},
        {"BUTTER (SALTED)", "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"},
        {"SNACK BAR", "Portions:  1 bar = 40.00 gm, 1 oz = 28.35 gm\n"},
    };
    for (const Food &f : foods) {
        e2e::Run r = e2e::run(e2e::nutrscan(), {exact_pattern(f.name)}, dir.path());
        EXPECT_EQ(r.code, 0) << f.name << ": " << r.err;
        EXPECT_EQ(r.err, "") << f.name;
        // The name line, the portion and refuse line, the portions line.
        size_t name_end = r.out.find('\n', 1);
        // A missing first line end is passed on as npos, so the one ASSERT below covers both
        // searches before the positions are used.
        size_t mean_end = name_end == std::string::npos ? name_end : r.out.find('\n', name_end + 1);
        ASSERT_NE(mean_end, std::string::npos) << f.name << ": " << r.out;
        EXPECT_EQ(r.out.substr(0, name_end + 1), "\n" + f.name + "\n");
        // Compares as many characters as portions has, right after the second line; the report
        // that follows is left to other tests.
        EXPECT_EQ(r.out.compare(mean_end + 1, f.portions.size(), f.portions), 0)
            << f.name << ": " << r.out;
    }
}

}  // namespace
