// Loading RDA files into the nutrient table.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "nutrients.h"
#include "nutrscan_table.h"
#include "rda.h"

namespace {

// Runs load_rda_file on small files written to a temporary directory and reads the outcome from
// the global nutrient_table. SetUp first copies the built-in rows back, so no test sees what
// another one loaded. Within a test, loads build on each other: each clears the list orders but
// keeps the daily amounts and labels of earlier loads. A data line holds a nutrient number, a list
// position, a daily amount and a quoted label. Files that end the run are loaded inside
// EXPECT_EXIT, whose child process exits in place of the test.
class RdaFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::copy(built_in_table.begin(), built_in_table.end(), nutrient_table);
        // mkdtemp writes the directory's final name over the X's, so this must be a writable array
        // and not a pointer to a literal.
        char name[] = "/tmp/nutrscan-rda-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Writes an RDA file and returns its path.
    std::string file(const std::string &contents, const std::string &name = "rda")
    {
        std::string path = dir_ + "/" + name;
        // The unnamed stream is closed at the end of this statement, so the contents are on file
        // before the path is used. Binary mode keeps \r\n and Ctrl-Z as given. A second call with
        // the same name replaces the file.
        std::ofstream(path, std::ios::binary) << contents;
        return path;
    }

    std::string dir_;
};

TEST_F(RdaFile, EmptyNameLoadsNothing)
{
    // 7 is not the built-in position, so it shows that an empty name returns before the list
    // orders are cleared.
    row(203).list_order = 7;
    load_rda_file("");
    EXPECT_EQ(row(203).list_order, 7);
    EXPECT_EQ(row(204).list_order, 2);
}

TEST_F(RdaFile, LinesSetListOrderDailyAmountAndLabel)
{
    // A number ends at the first character that can't belong to it, so "4 g" gives 4. What stands
    // between the third comma and the opening quote is skipped, as is text behind the closing
    // quote. A comma inside the label is part of it.
    load_rda_file(file("; daily amounts for a child\n"
                       "# second comment\n"
                       "\n"
                       "203, 1, 34, x\"Protein                 Gms \"\n"
                       "208,2,1800,  \"Food energy             KCal\" trailing text\r\n"
                       "\r\n"
                       "900, 3, 0, -\"Total Weight            Gms \"\n"
                       "999 ,4 g, 0.9 g, \"Phe+Tyr, sum            Gms \"\n"
                       "301,5,500,\t\"Calcium                 Mg  \"")
                      .c_str());
    struct Case {
        int number;
        int list_order;
        double rda;
        const char *label;
    } cases[] = {
        {203, 1, 34, "Protein                 Gms "},
        {208, 2, 1800, "Food energy             KCal"},
        {900, 3, 0, "Total Weight            Gms "},
        {999, 4, 0.9, "Phe+Tyr, sum            Gms "},
        {301, 5, 500, "Calcium                 Mg  "},
        // Not named: out of the listing, daily amount and label kept.
        {204, 0, 96.6, "Total lipid (fat)       Gms "},
        {998, 0, 1.03, "Methionine+Cystine      Gms "},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(row(c.number).list_order, c.list_order) << c.number;
        EXPECT_EQ(row(c.number).rda, c.rda) << c.number;
        EXPECT_STREQ(row(c.number).label, c.label) << c.number;
    }
    int listed = 0;
    for (const NutrientEntry &entry : nutrient_table)
        listed += entry.list_order != 0;
    // One for each of the five data lines. The rows that were listed as built in but are not named
    // in the file have gone to 0.
    EXPECT_EQ(listed, 5);
    EXPECT_EQ(find_list_position(1), find_nutrient(203));
    EXPECT_EQ(find_list_position(4), find_nutrient(999));
}

TEST_F(RdaFile, ListPositions)
{
    // Fractions are cut toward zero, so -3.9 gives -3. A position that can't be used does not end
    // the run, unlike a bad daily amount. 65537 must give 0 and not 1, its low 16 bits.
    struct Case {
        const char *position;
        int list_order;
    } cases[] = {
        {"7.9", 7},    {"-3", -3},    {"-3.9", -3}, {"0", 0},      {"83", 83},
        {"84", 84},    {"32767", 32767}, {"-32768", -32768},
        // Beyond 16 bits, or no number at all, leaves the row unlisted.
        {"32768", 0}, {"-32769", 0}, {"65537", 0}, {"1e10", 0},  {"nan", 0},
        {"inf", 0},    {"abc", 0},
    };
    for (const Case &c : cases) {
        load_rda_file(file(std::string("203,") + c.position + ",63, \"P\"\n").c_str());
        EXPECT_EQ(row(203).list_order, c.list_order) << c.position;
    }
}

TEST_F(RdaFile, Labels)
{
    // A label is cut after 28 characters, the length of the built-in ones, but a shorter one is
    // not filled up with blanks. A single blank is a valid label, whereas an empty one ends the
    // run.
    struct Case {
        const char *text;
        const char *label;
    } cases[] = {
        {"Pro", "Pro"},
        {"Protein, crude, by Kjeldahl nitrogen", "Protein, crude, by Kjeldahl "},
        {"Protein                 Gms extra", "Protein                 Gms "},
        {" ", " "},
    };
    for (const Case &c : cases) {
        load_rda_file(file(std::string("203,1,63, \"") + c.text + "\"\n").c_str());
        EXPECT_STREQ(row(203).label, c.label) << c.text;
    }
}

TEST_F(RdaFile, RunsOfCommasCountAsOne)
{
    // The fields behind an empty one move up.
    load_rda_file(file(",203,,5,,63,, x\"P\"\n").c_str());
    // The comma that begins the line is skipped too, so the fields read 203, 5, 63 and the label
    // P.
    EXPECT_EQ(row(203).list_order, 5);
    EXPECT_EQ(row(203).rda, 63);
}

TEST_F(RdaFile, LaterLineWinsAndEarlierRowOfAPositionIsListed)
{
    load_rda_file(file("203,1,50, \"A\"\n"
                       "204,2,60, \"B\"\n"
                       "203,3,70, \"C\"\n"
                       "205,2,80, \"D\"\n")
                      .c_str());
    EXPECT_EQ(row(203).list_order, 3);
    EXPECT_EQ(row(203).rda, 70);
    EXPECT_STREQ(row(203).label, "C");
    // Number 203 moved from position 1 to 3, which leaves position 1 without a row. 204 and 205
    // share position 2, and the lookup gives the lower row of the table.
    EXPECT_EQ(find_list_position(1), -1);
    EXPECT_EQ(find_list_position(2), find_nutrient(204));
}

TEST_F(RdaFile, EachLoadResetsOnlyTheListOrders)
{
    load_rda_file(file("203,1,50, \"Prot\"\n204,2,60, \"Fat\"\n", "first").c_str());
    // This file names neither 203 nor 204, so both drop out of the listing, yet 203 keeps the 50
    // and "Prot" of the first load.
    load_rda_file(file("205,1,80, \"Carb\"\n", "second").c_str());
    EXPECT_EQ(row(203).list_order, 0);
    EXPECT_EQ(row(203).rda, 50);
    EXPECT_STREQ(row(203).label, "Prot");
    EXPECT_EQ(row(204).list_order, 0);
    EXPECT_EQ(row(205).list_order, 1);
    EXPECT_EQ(row(205).rda, 80);
}

TEST_F(RdaFile, OnlyCommentsUnlistsEverything)
{
    // The list orders are cleared even when no data line follows.
    load_rda_file(file("; nothing\n\n# at all\n").c_str());
    for (const NutrientEntry &entry : nutrient_table)
        EXPECT_EQ(entry.list_order, 0) << entry.number;
    EXPECT_EQ(row(203).rda, 63);
}

TEST_F(RdaFile, LongLinesArePieces)
{
    // A comment of more than 511 bytes: its first 511 bytes are one piece
    // (a comment), the rest is read as a line of its own.
    std::string comment = "#" + std::string(510, 'x');
    load_rda_file(file(comment + "203,4,70, \"Tail\"\n").c_str());
    EXPECT_EQ(row(203).list_order, 4);
    EXPECT_STREQ(row(203).label, "Tail");

    // A piece that holds only the line end is an empty line.
    std::string exact = "204,5,60, \"" + std::string(499, 'y') + "\"";
    // The 11 characters up to the opening quote, 499 y's and the closing quote fill one piece
    // exactly. The line end then comes alone in the next piece, which must not count as a bad
    // line.
    ASSERT_EQ(exact.size(), 511u);
    load_rda_file(file(exact + "\n205,6,80, \"C\"\n").c_str());
    EXPECT_EQ(row(204).list_order, 5);
    EXPECT_EQ(row(205).list_order, 6);
}

TEST_F(RdaFile, CtrlZEndsTheFile)
{
    // The literal is split after \x1a because a hex escape takes in all the hex digits that
    // follow, and the 204 would become part of it.
    load_rda_file(file("203,1,50, \"A\"\n\x1a" "204,2,60, \"B\"\n").c_str());
    EXPECT_EQ(row(203).list_order, 1);
    EXPECT_EQ(row(204).list_order, 0);
}

TEST_F(RdaFile, FileThatCannotBeOpened)
{
    std::string missing = dir_ + "/none";
    EXPECT_EXIT(load_rda_file(missing.c_str()), ::testing::ExitedWithCode(1),
                exactly("Can't open RDA file \"" + missing + "\"\n"));
    // fopen can open a directory for reading on Linux, yet the name of one must give the same
    // message and exit code as a missing file.
    EXPECT_EXIT(load_rda_file(dir_.c_str()), ::testing::ExitedWithCode(1),
                exactly("Can't open RDA file \"" + dir_ + "\"\n"));
    // The message shows the name as it was given, a format sign included.
    std::string odd = dir_ + "/%s%n";
    EXPECT_EXIT(load_rda_file(odd.c_str()), ::testing::ExitedWithCode(1),
                exactly("Can't open RDA file \"" + odd + "\"\n"));
}

TEST_F(RdaFile, BadLinesEndTheRunShowingTheLine)
{
    // A null shown means that the message repeats the line just as it is in the file, line end
    // included if it has one. Only a line's first character makes it a comment, and a line of
    // blanks is not an empty one.
    struct Case {
        const char *what;
        const char *line;    // as in the file
        const char *shown;   // as the message shows it
    } cases[] = {
        {"number not in the table", "100,1,1, \"X\"\n", nullptr},
        {"number beyond 16 bits", "65739,1,1, \"X\"\n", nullptr},
        {"blanks only", "   \n", nullptr},
        {"comment sign behind a blank", " ; comment\n", nullptr},
        {"carriage return dropped", "100,1,1, \"X\"\r\n", "100,1,1, \"X\"\n"},
        {"last line without its line end", "100,1,1, \"X\"", nullptr},
        {"no comma after the number", "203\n", nullptr},
        {"no list position", "203,\n", nullptr},
        {"no daily amount", "203,1\n", nullptr},
        {"two commas only", "203,1,63\n", nullptr},
        {"nothing after the third comma", "203,1,63,\n", nullptr},
        {"no double quote", "203,1,63, Protein\n", nullptr},
        {"no text before the label", "203,1,63,\"Protein\"\n", nullptr},
        {"no text before the label, a second label behind",
         "203,1,63,\"Protein\" \"Gms\"\n", nullptr},
        {"empty label", "203,1,63, \"\"\n", nullptr},
        {"no closing double quote", "203,1,63, \"Protein\n", nullptr},
        {"daily amount not finite", "203,1,nan, \"P\"\n", nullptr},
        {"daily amount out of range", "203,1,1e999, \"P\"\n", nullptr},
        {"format signs are shown as they stand", "%s%n,1,1, \"X\"\n", nullptr},
    };
    for (const Case &c : cases) {
        // A good line comes first, so the message must show the line that failed and not simply
        // the start of the file.
        std::string path = file(std::string("203,1,63, \"P\"\n") + c.line);
        std::string shown = c.shown ? c.shown : c.line;
        // Exit code 2 sets a bad line apart from a file that can't be opened, which gives 1. The
        // good line is loaded in the child process only, so the table here stays as it was.
        EXPECT_EXIT(load_rda_file(path.c_str()), ::testing::ExitedWithCode(2),
                    exactly("RDA file error! Offending line contains:\n'" + shown + "'\n"))
            << c.what;
    }
}

}  // namespace
