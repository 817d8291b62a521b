// The command line of nutrscan: usage, options and their errors.
#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture_db.h"

namespace {

// The usage text after its first line, which holds the program name and is built in the test. The
// whole is compared byte for byte, so any change of wording or spacing in the program must be made
// here too.
const char USAGE_TAIL[] =
    "                      <foodname> [<portion>]\n\n"
    "Where <foodname> is the name of the food to be displayed (reg-expr. are ok)\n"
    "      <portion>  is the size in grams [defaults to 100 grams].\n\n"
    "If <portion> is -1 or -2 one of the two common portion sizes are used.\n\n"
    "-i will interactively ask you for each matched item if you\n"
    "   want the nutritional data for that item listed. You can use:\n"
    "   'n' for the next item, 'p' for the previous item, 'q' to quit.\n"
    "-R will show all known nutrients in the portion, and their %RDA. An optional\n"
    "   argument specifies the RDA data file. Default is for a 79kg male adult.\n"
    "-m will add the last displayed entry to a meal file. To display the meal\n"
    "   omit the foodname and portion arguments. The default file is 'meal'.\n"
    "-s if displaying the meal this flag can be used to specify the number of\n"
    "   servings. All results will de divided by this number before display.\n"
    "-a will alias the selected item so that the simple alias can be used for\n"
    "   all future references to that item. Quote if your alias has spaces.\n"
    "\nYou must be in the directory containing the database to run this program.\n"
    "All matching items in the database will be printed.\n";

TEST(Usage, NoArgumentsPrintsUsageWithProgramName)
{
    e2e::TempDir dir;
    e2e::Options o;
    // The usage line must repeat this name as given, path included.
    o.argv0 = "./bin/nutrscan";
    e2e::Run r = e2e::run(e2e::nutrscan(), {}, dir.path(), o);
    // Usage goes to standard error with code 1, unlike refused arguments, which end with code 2.
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string("Usage: ./bin/nutrscan [-R[<RDAfile>]] [-i] [-m[<mealfile>]] "
                                 "[-s<servings>] [-a<alias]>\n") +
                         USAGE_TAIL);
}

// One command line with the whole standard error text and exit code expected. The tests label
// their failures with args[0], so args must hold at least one element.
struct ErrorCase {
    std::vector<std::string> args;
    std::string err;
    int code;
};

// Errors that need no database; the directory is empty and stays so.
TEST(Options, Errors)
{
    // Refused arguments give code 2, files that can't be opened give code 1. Where several errors
    // apply, the order of checks shows: -s2 with BUTTER alone is refused as meal-only, but with
    // two more arguments the count is reported first. Option letters depend on case, so -r is
    // unknown although -R exists.
    const std::vector<ErrorCase> cases = {
        {{"-R"}, "You must specify a search pattern.\n", 2},
        {{"-i", "-R"}, "You must specify a search pattern.\n", 2},
        {{"-x"}, "Unknown option \"-x\", omit all arguments for help.\n", 2},
        {{"-r", "BUTTER"}, "Unknown option \"-r\", omit all arguments for help.\n", 2},
        {{"-"}, "Unknown option \"-\", omit all arguments for help.\n", 2},
        {{"--"}, "Unknown option \"--\", omit all arguments for help.\n", 2},
        {{"-Ifoo"}, "Unknown option \"-Ifoo\", omit all arguments for help.\n", 2},
        {{"-s"}, "You must specify the number of servings.\n", 2},
        {{"-s", "BUTTER"}, "You must specify the number of servings.\n", 2},
        {{"-a", "BUTTER"}, "You must specify an alias name.\n", 2},
        {{"-a"}, "You must specify an alias name.\n", 2},
        {{"-i", "-a"}, "You must specify an alias name.\n", 2},
        {{"-s2", "BUTTER"}, "Argument only valid for meal displays.\n", 2},
        {{"BUTTER", "50", "3"}, "Too many arguments.\n", 2},
        {{"-s2", "BUTTER", "50", "3"}, "Too many arguments.\n", 2},
        // Options are read before the pattern is looked for.
        {{"-q", "-s"}, "Unknown option \"-q\", omit all arguments for help.\n", 2},
        {{"BUTTER"}, "Can't open ahindex.dat, run tabulix!\n", 1},
        {{"-i", "BUTTER", "-1"}, "Can't open ahindex.dat, run tabulix!\n", 1},
        {{"-mlunch"}, "I can't open the meal file \"lunch\"\n", 1},
        {{"-m"}, "I can't open the meal file \"meal\"\n", 1},
        {{"-Rnothere", "BUTTER"}, "Can't open RDA file \"nothere\"\n", 1},
    };
    for (const ErrorCase &c : cases) {
        // A fresh directory for each case, so that nothing left by one run can change the next.
        e2e::TempDir dir;
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path());
        // The label holds at most two arguments; the size test keeps single-argument cases from
        // reading past the end.
        std::string what = c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_EQ(r.out, "") << what;
        // A failed run must not leave files behind: -mlunch, for one, may not create lunch.
        EXPECT_TRUE(dir.files().empty()) << what;
    }
}

TEST(Options, AliasTextRefused)
{
    // A comma, an unclosed quote and an empty quoted name are refused. The length limit counts the
    // name without its quotes, so 48 characters are too many in both forms. The messages repeat
    // the argument with any quotes it had.
    const std::vector<ErrorCase> cases = {
        {{"-aA,B", "BUTTER"}, "Bad alias name: A,B\n", 2},
        {{"-a\"AB", "BUTTER"}, "Bad alias name: \"AB\n", 2},
        {{"-a\"", "BUTTER"}, "Bad alias name: \"\n", 2},
        {{"-a\"\"", "BUTTER"}, "Bad alias name: \"\"\n", 2},
        {{"-a" + std::string(48, 'X'), "BUTTER"},
         "Alias name too long: " + std::string(48, 'X') + "\n", 2},
        {{"-a\"" + std::string(48, 'X') + "\"", "BUTTER"},
         "Alias name too long: \"" + std::string(48, 'X') + "\"\n", 2},
    };
    for (const ErrorCase &c : cases) {
        e2e::TempDir dir;
        // The database is there, so the refusal can only come from the alias text.
        fixture::write(dir);
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path());
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.code, c.code) << c.args[0];
        EXPECT_FALSE(dir.exists("ah8-abbr.dat")) << c.args[0];
    }
    // 47 characters and the two quotes fit.
    e2e::TempDir dir;
    fixture::write(dir);
    // The longest name accepted. It is given in lower case and stored in upper case, and the
    // quotes are added on writing.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-a" + std::string(47, 'x'), "^SNACK"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(dir.read("ah8-abbr.dat"), "\"" + std::string(47, 'X') + "\", \"SNACK BAR\"\n");
}

TEST(Options, LaterOptionErrorComesAfterEarlierRdaLoad)
{
    e2e::TempDir dir;
    dir.write("bad.rda", "100,1,1, \"X\"\n");
    // The RDA file is loaded as soon as -R is read, so its error ends the run before -x is looked
    // at.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-Rbad.rda", "-x"}, dir.path());
    EXPECT_EQ(r.code, 2);
    // The offending line is quoted together with its newline, which puts the closing quote on a
    // line of its own. Bad contents give code 2, whereas a missing RDA file gives code 1.
    EXPECT_EQ(r.err, "RDA file error! Offending line contains:\n'100,1,1, \"X\"\n'\n");
}

TEST(Options, IgnoredTextAndRepeatedOptions)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // -ifoo acts as -i; a pattern that matches nothing asks nothing.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-ifoo", "-i", "ZZZ"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
}

TEST(Options, ArgumentAfterPatternIsThePortion)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // "-i" after the food name is the portion: no number, so 0 grams.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"^SNACK", "-i"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    // Energy and carbohydrate scale down to 0 with the portion, but the -1.000 values do not:
    // scaled by 0 grams they would print as 0 too. The portion weights in the third line are not
    // scaled either.
    EXPECT_EQ(r.out,
              "\nSNACK BAR\n"
              "Mean value per  0.00 grams edible part;  0.0% refuse \n"
              "Portions:  1 bar = 40.00 gm, 1 oz = 28.35 gm\n"
              "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
              "Carbohydrate, by diff.  Gms :    0.000  Total lipid (fat)       Gms :   -1.000\n");
}

TEST(Options, BadPatternIsReported)
{
    // An empty pattern, an unclosed repeat count, an unclosed bracket and a reference to a second
    // group where only one exists. The message ends right after the number, without a newline.
    const std::vector<ErrorCase> cases = {
        {{""}, "REGERR! - 41", 1},
        {{"A\\{2"}, "REGERR! - 16", 1},
        {{"[AB"}, "REGERR! - 49", 1},
        {{"\\(A\\)\\2"}, "REGERR! - 25", 1},
    };
    for (const ErrorCase &c : cases) {
        e2e::TempDir dir;
        // Without the database the run would stop at the missing ahindex.dat, as in the Errors
        // test, instead of reporting the pattern.
        fixture::write(dir);
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path());
        EXPECT_EQ(r.err, c.err) << c.args[0];
        EXPECT_EQ(r.code, c.code) << c.args[0];
        EXPECT_EQ(r.out, "") << c.args[0];
    }
}

}  // namespace
