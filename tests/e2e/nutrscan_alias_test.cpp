// The alias file: recording, listing and looking up aliases.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::beans;
using fixture::salted;
using fixture::snack;
using fixture::whipped;

// Each food a search shows gets its own alias line, so one alias may stand on several lines. The
// name is stored in upper case and in quotes: -abut becomes "BUT".
TEST(Alias, RecordedForEveryFoodShown)
{
    e2e::TempDir dir;
    fixture::write(dir);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-abut", "BUTTER"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, beans + salted + whipped);
    // One message per recorded food: three matches for BUTTER, three messages.
    EXPECT_EQ(r.err, "Alias file updated.\nAlias file updated.\nAlias file updated.\n");
    EXPECT_EQ(dir.read("ah8-abbr.dat"),
              "\"BUT\", \"BEANS, BUTTER\"\n"
              "\"BUT\", \"BUTTER, SALTED\"\n"
              "\"BUT\", \"BUTTER, WHIPPED\"\n");

    // The first line with the alias wins, in any case of the pattern.
    for (const char *pattern : {"but", "BUT", "But"}) {
        // These runs rely on the alias lines left in dir by the first run. Searched as a plain
        // pattern, BUT would match all three butter foods; getting only beans shows that the alias
        // was used.
        r = e2e::run(e2e::nutrscan(), {pattern}, dir.path());
        EXPECT_EQ(r.code, 0) << pattern;
        EXPECT_EQ(r.err, "") << pattern;
        EXPECT_EQ(r.out, beans) << pattern;
    }
}

TEST(Alias, QuotedAliasKeepsItsQuotesAndSpaces)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // The escaped quotes are part of the argument itself. The file must still hold a single pair
    // around MY BAR, not two.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-a\"my bar\"", "^SNACK"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(dir.read("ah8-abbr.dat"), "\"MY BAR\", \"SNACK BAR\"\n");
    // The lookup is given without quotes and in lower case, and still finds the alias with its
    // space.
    r = e2e::run(e2e::nutrscan(), {"my bar"}, dir.path());
    EXPECT_EQ(r.out, snack);
}

TEST(Alias, LookupRules)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // The order of lines matters here. Both comment lines pair X with SNACK BAR, so reading either
    // as an alias would make "x" give snack instead of beans.
    dir.write("ah8-abbr.dat",
              "; hand-written comment \"X\", \"SNACK BAR\"\n"
              "\n"
              "# \"X\", \"SNACK BAR\"\n"
              "\"lower\", \"SNACK BAR\"\n"
              "\"NOFOOD\"\n"
              "\"NOFOOD\", \"BUTTER, SALTED\"\n"
              "\"DOT\", \"BUTTER, .\"\n"
              "\"X\", \"BEANS, BUTTER\"\n"
              "\"X\", \"SNACK BAR\"\n");
    // A search pattern and the whole standard output expected for it; an empty out means that no
    // food is listed.
    struct LookupCase {
        std::string pattern;
        std::string out;
    };
    const std::vector<LookupCase> cases = {
        // Comment lines are passed over; the first X line wins.
        {"x", beans},
        // An alias holding lower-case letters is never found: LOWER is
        // searched as a pattern of its own.
        {"lower", ""},
        // A line without a food name is passed over; the next one counts.
        {"nofood", salted},
        // The aliased name is a pattern: the dot matches any character.
        {"dot", salted + whipped},
        // Not an alias: the pattern itself.
        {"SNACK", snack},
    };
    for (const LookupCase &c : cases) {
        // No case passes -a, so no alias message may appear, and a pattern that finds nothing
        // still ends with code 0. For "dot", "BUTTER, ." needs a comma after BUTTER, which leaves
        // out BEANS, BUTTER.
        e2e::Run r = e2e::run(e2e::nutrscan(), {c.pattern}, dir.path());
        EXPECT_EQ(r.code, 0) << c.pattern;
        EXPECT_EQ(r.err, "") << c.pattern;
        EXPECT_EQ(r.out, c.out) << c.pattern;
    }
}

TEST(Alias, AliasSearchRecordsANewAlias)
{
    e2e::TempDir dir;
    fixture::write(dir);
    dir.write("ah8-abbr.dat", "\"SB\", \"SNACK BAR\"\n");
    // The pattern sb is itself an alias. TREAT must be stored with the name of the food found,
    // SNACK BAR, and not with SB, and its line goes after the existing one.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-atreat", "sb"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, snack);
    EXPECT_EQ(dir.read("ah8-abbr.dat"), "\"SB\", \"SNACK BAR\"\n\"TREAT\", \"SNACK BAR\"\n");
}

TEST(Alias, InteractiveRecordsOnlyFoodsAnsweredYes)
{
    e2e::TempDir dir;
    fixture::write(dir);
    e2e::Options o;
    // One answer for each question, in the order the foods come: n for BEANS, y for SALTED, n for
    // WHIPPED.
    o.input = "nyn";
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-i", "-ab", "BUTTER"}, dir.path(), o);
    EXPECT_EQ(r.code, 0);
    // The update message stands between the second and third questions, so the alias is recorded
    // as soon as y is read, not at the end of the run.
    EXPECT_EQ(r.err,
              "List BEANS, BUTTER? \nList BUTTER, SALTED? \nAlias file updated.\n"
              "List BUTTER, WHIPPED? \n");
    EXPECT_EQ(dir.read("ah8-abbr.dat"), "\"B\", \"BUTTER, SALTED\"\n");
}

TEST(Alias, AliasIsWrittenEvenWhenTheRecordThenFails)
{
    e2e::TempDir dir;
    // The index names a food whose record file is absent from the directory, so the search matches
    // but the record can't be read.
    dir.write("ahindex.dat", "\"GHOST\", 0, 5001\n");
    // Recording comes before reading the record; the failure ends the run with code 1 but does not
    // take the alias line back.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-ag", "GHOST"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Alias file updated.\nCan't open required file ah8-05.dat\n");
    EXPECT_EQ(dir.read("ah8-abbr.dat"), "\"G\", \"GHOST\"\n");
}

TEST(Alias, Listing)
{
    e2e::TempDir dir;
    // One line ends in a carriage return and newline. The listing drops the carriage return but
    // keeps comments and blank lines as they are.
    const std::string aliases = "; my aliases\n\n\"BUT\", \"BUTTER, SALTED\"\r\n# end\n";
    dir.write("ah8-abbr.dat", aliases);
    // A bare -a with no pattern lists the file, with or without -i before it. Without an alias
    // file the same arguments are an error; see the Errors test of the command line.
    for (std::vector<std::string> args : {std::vector<std::string>{"-a"},
                                          std::vector<std::string>{"-i", "-a"}}) {
        e2e::Run r = e2e::run(e2e::nutrscan(), args, dir.path());
        EXPECT_EQ(r.code, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  "Your currently defined aliases are:\n"
                  "; my aliases\n\n\"BUT\", \"BUTTER, SALTED\"\n# end\n");
    }
}

TEST(Alias, UnwritableAliasFile)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // A directory in the alias file's place cannot be appended to.
    ASSERT_EQ(mkdir(dir.file("ah8-abbr.dat").c_str(), 0755), 0);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-abut", "^SNACK"}, dir.path());
    EXPECT_EQ(r.code, 1);
    // The alias is written before the food is printed, so a failed write leaves standard output
    // empty.
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Can't update alias file ah8-abbr.dat\n");

    // Root may write to a file whatever its mode bits say, so the read-only check would fail when
    // the tests run as root.
    if (geteuid() != 0) {
        // A second directory is needed because in the first one the alias file's name is already
        // taken by a directory.
        e2e::TempDir ro;
        fixture::write(ro);
        ro.write("ah8-abbr.dat", "\"A\", \"SNACK BAR\"\n");
        chmod(ro.file("ah8-abbr.dat").c_str(), 0444);
        r = e2e::run(e2e::nutrscan(), {"-abut", "^SNACK"}, ro.path());
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "Can't update alias file ah8-abbr.dat\n");
        EXPECT_EQ(ro.read("ah8-abbr.dat"), "\"A\", \"SNACK BAR\"\n");
    }
}

}  // namespace
