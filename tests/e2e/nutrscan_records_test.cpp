// Loading food records from the data files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::a_data;
using fixture::a_out;
using fixture::beans;
using fixture::cheese;
using fixture::salted;
using fixture::snack;
using fixture::whipped;

// Builds small food databases in a temporary directory, runs nutrscan over them and compares
// output, error text and exit code. The index gives a name, a byte position and a record number;
// the number chooses the data file, and the position is where the record must start. The first
// test moves between several files, the table of cases damages one record or index line at a time,
// and the last two cover a directory in place of a data file and lines longer than the program
// keeps.
TEST(Records, FoodsFromOneFileAndAlternatingFiles)
{
    e2e::TempDir dir;
    // This supplies the data files. It has to come before the write below, which puts this test's
    // own index in place of the fixture's.
    fixture::write(dir);
    // An index that goes back and forth between the files, and back to a
    // food earlier in the file already open.
    dir.write("ahindex.dat",
              fixture::index_line("BUTTER, WHIPPED", fixture::file01, "01002,", 1002) +
                  fixture::index_line("BUTTER, SALTED", fixture::file01, "01001,", 1001) +
                  fixture::index_line("SNACK BAR", fixture::file99, "99005,", 99005) +
                  fixture::index_line("CHEESE, BLUE", fixture::file01, "01003,", 1003) +
                  fixture::index_line("BEANS, BUTTER", fixture::file11, "11001,", 11001) +
                  fixture::index_line("BUTTER, SALTED", fixture::file01, "01001,", 1001));
    // The pattern matches any name that is not empty, so each index line is loaded and the reports
    // come in index order.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"."}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // Salted butter is listed twice in the index and so is reported twice; repeated entries are
    // not merged.
    EXPECT_EQ(r.out, whipped + salted + snack + cheese + beans + salted);
}

// A database of one data file and one index, with the exact result expected from searching it for
// A.
struct RecordCase {
    std::string name;
    // No other data file is written, so a record number outside 1000 to 1999 leads to a missing
    // one: 2001 / 1000 is 2 and gives ah8-02.dat, 999 gives ah8-00.dat and 100000 gives
    // ah8-100.dat.
    std::string data;        // ah8-01.dat
    // Position 4294967296 is 2 to the power 32. Cut to 32 bits it would become 0 and find the
    // record, so the expected read error shows that the whole number is used.
    std::string index;       // ahindex.dat
    // Empty where the run fails before the report begins. A file that ends too early still leaves
    // the heading and portions printed.
    std::string out;
    // The offending line is quoted together with its own line end, which is why the closing quote
    // stands at the start of the next line.
    std::string err;
    // 2 for a record that is malformed or has the wrong number, 1 for a file that cannot be opened
    // or read, 0 where the odd line is passed over.
    int code;
};

TEST(Records, ErrorsAndOddRecords)
{
    const std::vector<RecordCase> cases = {
        {"record number differs", a_data, "\"A\", 0, 1002\n", "",
         "Record number match error in file ah8-01.dat! Line contains:\n'" +
             a_data.substr(0, a_data.find('\n') + 1) + "'\n",
         2},
        {"four-character number field", "1001,\"A\",0,\"a\",1,\"b\",2\n", "\"A\", 0, 1001\n", "",
         "Database error in file ah8-01.dat! Offending line contains:\n"
         "'1001,\"A\",0,\"a\",1,\"b\",2\n'\n",
         2},
        {"position past the end", a_data, "\"A\", 9999, 1001\n", "",
         "File read error on file ah8-01.dat\n", 1},
        {"negative position", a_data, "\"A\", -5, 1001\n", "",
         "File read error on file ah8-01.dat\n", 1},
        {"position beyond 32 bits", a_data, "\"A\", 4294967296, 1001\n", "",
         "File read error on file ah8-01.dat\n", 1},
        {"missing data file", a_data, "\"A\", 0, 2001\n", "",
         "Can't open required file ah8-02.dat\n", 1},
        {"file number without a data file", a_data, "\"A\", 0, 22001\n", "",
         "Can't open required file ah8-22.dat\n", 1},
        {"file number 0", a_data, "\"A\", 0, 999\n", "", "Can't open required file ah8-00.dat\n",
         1},
        {"file number above 99", a_data, "\"A\", 0, 100000\n", "",
         "Can't open required file ah8-100.dat\n", 1},
        {"unknown nutrient goes on",
         "01001,\"A\",3,\"1 pat\",5,\"1 cup\",227,0\n208,0\n700,5\n203,2\n",
         "\"A\", 0, 1001\n",
         "\nA\n"
         "Mean value per 100.00 grams edible part;  0.0% refuse \n"
         "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
         "Food energy             KCal:    0.000  Protein                 Gms :    2.000\n"
         "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n",
         "Unknown Nutrient in file ah8-01.dat! Offending line contains:\n'700,5\n'\n", 0},
        {"nutrient listed twice, the later wins",
         "01001,\"A\",3,\"1 pat\",5,\"1 cup\",227,0\n208,0\n203,1\n203,3.5\n", "\"A\", 0, 1001\n",
         "\nA\n"
         "Mean value per 100.00 grams edible part;  0.0% refuse \n"
         "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
         "Food energy             KCal:    0.000  Protein                 Gms :    3.500\n"
         "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n",
         "", 0},
        {"nutrient number beyond 16 bits is unknown",
         "01001,\"A\",2,\"1 pat\",5,\"1 cup\",227,0\n208,0\n65739,1\n", "\"A\", 0, 1001\n", a_out,
         "Unknown Nutrient in file ah8-01.dat! Offending line contains:\n'65739,1\n'\n", 0},
        {"nutrient line without a value",
         "01001,\"A\",2,\"1 pat\",5,\"1 cup\",227,0\n208,0\n203\n", "\"A\", 0, 1001\n", a_out, "",
         0},
        {"file ends before the nutrient lines", "01001,\"A\",3,\"1 pat\",5,\"1 cup\",227,0\n208,0\n",
         "\"A\", 0, 1001\n",
         "\nA\n"
         "Mean value per 100.00 grams edible part;  0.0% refuse \n"
         "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n",
         "File read error on file ah8-01.dat\n", 1},
        {"header without portions", "01001,\"A\",0\n", "\"A\", 0, 1001\n", "",
         "Database error in file ah8-01.dat! Offending line contains:\n'01001,\"A\",0\n'\n", 2},
        {"header whose name never closes", "01001,\"A,0\n", "\"A\", 0, 1001\n", "",
         "Database error in file ah8-01.dat! Offending line contains:\n'01001,\"A,0\n'\n", 2},
        {"header without a second weight", "01001,\"A\",0,\"1 pat\",5,\"1 cup\"\n",
         "\"A\", 0, 1001\n", "",
         "Database error in file ah8-01.dat! Offending line contains:\n"
         "'01001,\"A\",0,\"1 pat\",5,\"1 cup\"\n'\n",
         2},
        {"empty portion text stays empty", "01001,\"A\",1,\"\",5,\"1 cup\",227,3\n208,0\n",
         "\"A\", 0, 1001\n",
         "\nA\n"
         "Mean value per 100.00 grams edible part;  3.0% refuse \n"
         "Portions:   =  5.00 gm, 1 cup = 227.00 gm\n"
         "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
         "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n",
         "", 0},
        {"long portion text is cut to 49",
         "01001,\"A\",1,\"" + std::string(60, 'p') + "\",5,\"1 cup\",227\n208,0\n",
         "\"A\", 0, 1001\n",
         "\nA\n"
         "Mean value per 100.00 grams edible part;  0.0% refuse \n"
         "Portions:  " + std::string(49, 'p') + " =  5.00 gm, 1 cup = 227.00 gm\n"
         "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
         "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n",
         "", 0},
        {"CR LF and Ctrl-Z",
         "01001,\"A\",2,\"1 pat\",5,\"1 cup\",227,0\r\n208,0\r\n203,1\r\n\x1a" "203,9\n",
         "\"A\", 0, 1001\n",
         "\nA\n"
         "Mean value per 100.00 grams edible part;  0.0% refuse \n"
         "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
         "Food energy             KCal:    0.000  Protein                 Gms :    1.000\n"
         "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n",
         "", 0},
        {"index name without closing quote matches nothing", a_data, "\"A, 0, 1001\n", "", "", 0},
    };
    for (const RecordCase &c : cases) {
        e2e::TempDir dir;
        dir.write({{"ah8-01.dat", c.data}, {"ahindex.dat", c.index}});
        // The name is A in each index, so apart from the case with the unclosed quote the result
        // depends on the record and not on the search.
        e2e::Run r = e2e::run(e2e::nutrscan(), {"A"}, dir.path());
        EXPECT_EQ(r.out, c.out) << c.name;
        EXPECT_EQ(r.err, c.err) << c.name;
        EXPECT_EQ(r.code, c.code) << c.name;
    }
}

// On Linux a directory can be opened for reading and fails only at the first read. The message
// expected here is the one for opening, not the read error.
TEST(Records, DataFileIsADirectory)
{
    e2e::TempDir dir;
    dir.write("ahindex.dat", "\"A\", 0, 1001\n");
    // A missing file gives the same message, so without this assertion a failed mkdir would let
    // the test pass for the wrong reason.
    ASSERT_EQ(mkdir(dir.file("ah8-01.dat").c_str(), 0755), 0);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"A"}, dir.path());
    EXPECT_EQ(r.err, "Can't open required file ah8-01.dat\n");
    EXPECT_EQ(r.code, 1);
}

TEST(Records, LongLines)
{
    e2e::TempDir dir;
    // A name of 130 characters is cut to 119; an index line of 600 bytes is
    // cut at the buffer, so its record number is never read.
    std::string long_name(130, 'N');
    // The header carries the long name as well, so the record has to parse although its name does
    // not fit.
    std::string data = "01001,\"" + long_name + "\",1,\"1 pat\",5,\"1 cup\",227,0\n208,0\n";
    dir.write({{"ah8-01.dat", data},
               {"ahindex.dat", "\"" + long_name + "\", 0, 1001\n\"" + std::string(600, 'M') +
                                   "\", 0, 1001\n"}});
    e2e::Run r = e2e::run(e2e::nutrscan(), {"^N"}, dir.path());
    EXPECT_EQ(r.code, 0);
    // 121 is the line end before the name, 119 letters and the line end after it. A name kept one
    // letter too long would put an N in the last place.
    EXPECT_EQ(r.out.substr(0, 121), "\n" + std::string(119, 'N') + "\n");
    r = e2e::run(e2e::nutrscan(), {"^M"}, dir.path());
    EXPECT_EQ(r.code, 0);
    // The cut line yields no food, and the exit code stays 0 as for a search without a match.
    EXPECT_EQ(r.out, "");
}

}  // namespace
