// nutrscan among other users and other runs: meal additions run at once,
// links planted by someone else, files that are no regular files, a file
// size limit, a reader of the output that is gone, text from files on a
// terminal, and portions and sums that are no finite numbers.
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
using fixture::a_out;

void write_a(const e2e::TempDir &dir)
{
    dir.write({{"ah8-01.dat", a_data}, {"ahindex.dat", a_index}});
}

size_t count_of(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

TEST(Safety, ParallelMealAdditionsAreAllKept)
{
    e2e::TempDir dir;
    write_a(dir);
    // Each run adds 10 grams; a run that fails says so on the output.
    const std::string script =
        "for i in $(seq 20); do ( \"$0\" -m A 10 >/dev/null || echo failed ) & done; wait";
    e2e::Run r = e2e::run("/bin/sh", {"-c", script, e2e::nutrscan()}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    std::string meal = dir.read("meal");
    EXPECT_NE(meal.find("\n900,    200.00000\n"), std::string::npos) << meal;
    EXPECT_NE(meal.find("\n208,      0.00000\n"), std::string::npos) << meal;
    // Nothing left beside it.
    EXPECT_EQ(dir.files().size(), 3u);
}

// Links that someone else planted where nutrscan writes are refused with
// the file's message; the file they lead to stays as it was, or is not
// made.  Our own links are followed and stay links.
TEST(Safety, LinksOfAnotherUserAreRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "planting a link of another user needs root";
    struct Case {
        std::string link;
        std::vector<std::string> args;
        std::string out;
        std::string err;
    } cases[] = {
        {"meal", {"-m", "A"}, a_out, "I can't write the meal file \"meal\"\n"},
        {"lunch", {"-mlunch", "A"}, a_out, "I can't write the meal file \"lunch\"\n"},
        {"ah8-abbr.dat", {"-axyz", "A"}, "", "Can't update alias file ah8-abbr.dat\n"},
    };
    for (const Case &c : cases) {
        for (bool target_exists : {true, false}) {
            e2e::TempDir dir;
            write_a(dir);
            if (target_exists)
                dir.write("victim", "# the victim's file\n");
            ASSERT_EQ(symlink("victim", dir.file(c.link).c_str()), 0);
            ASSERT_EQ(lchown(dir.file(c.link).c_str(), 65534, 65534), 0);
            e2e::Files before = dir.files();
            e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path());
            EXPECT_EQ(r.out, c.out) << c.link;
            EXPECT_EQ(r.err, c.err) << c.link;
            EXPECT_EQ(r.code, 1) << c.link;
            EXPECT_EQ(dir.files(), before) << c.link << ", target there: " << target_exists;
            struct stat st;
            ASSERT_EQ(lstat(dir.file(c.link).c_str(), &st), 0);
            EXPECT_TRUE(S_ISLNK(st.st_mode)) << c.link;
        }
    }

    // Our own alias file link is followed, and stays a link.
    e2e::TempDir dir;
    write_a(dir);
    dir.write("aliases", "\"B\", \"A\"\n");
    ASSERT_EQ(symlink("aliases", dir.file("ah8-abbr.dat").c_str()), 0);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-axyz", "A"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "Alias file updated.\n");
    EXPECT_EQ(dir.read("aliases"), "\"B\", \"A\"\n\"XYZ\", \"A\"\n");
    struct stat st;
    ASSERT_EQ(lstat(dir.file("ah8-abbr.dat").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
}

// A FIFO where nutrscan reads a file never holds the run up: each file's
// own message, or for the alias lookup no alias file at all.
TEST(Safety, FifoInPlaceOfAFile)
{
    struct Case {
        std::string fifo;
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string out;
        std::string err;
        int code;
    } cases[] = {
        {"ahindex.dat", {"A"}, {}, "", "Can't open ahindex.dat, run tabulix!\n", 1},
        {"ah8-01.dat", {"A"}, {}, "", "Can't open required file ah8-01.dat\n", 1},
        {"ah8-abbr.dat", {"A"}, {}, a_out, "", 0},
        {"ah8-abbr.dat", {"-a"}, {}, "", "You must specify an alias name.\n", 2},
        {"ah8-abbr.dat", {"-axyz", "A"}, {}, "", "Can't update alias file ah8-abbr.dat\n", 1},
        {"day.rda", {"-Rday.rda", "A"}, {}, "", "Can't open RDA file \"day.rda\"\n", 1},
        {"day.rda", {"A"}, {"RDA=day.rda"}, "", "Can't open RDA file \"day.rda\"\n", 1},
        {"meal", {"-m"}, {}, "", "I can't open the meal file \"meal\"\n", 1},
        {"meal", {"-m", "A"}, {}, a_out, "I can't write the meal file \"meal\"\n", 1},
    };
    for (const Case &c : cases) {
        e2e::TempDir dir;
        write_a(dir);
        unlink(dir.file(c.fifo).c_str());
        ASSERT_EQ(mkfifo(dir.file(c.fifo).c_str(), 0600), 0);
        e2e::Options o;
        o.env = c.env;
        o.timeout_ms = 5000;
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path(), o);
        std::string what = c.fifo + " " + c.args[0];
        EXPECT_FALSE(r.timed_out) << what;
        EXPECT_EQ(r.out, c.out) << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.code, c.code) << what;
        struct stat st;
        ASSERT_EQ(lstat(dir.file(c.fifo).c_str(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << what;
    }
}

TEST(Safety, AliasFileWithoutItsLastLineEnd)
{
    struct Case {
        std::string before;
        std::string after;
    } cases[] = {
        {"\"B\", \"A\"", "\"B\", \"A\"\n\"XYZ\", \"A\"\n"},
        {"\"B\", \"A\"\n", "\"B\", \"A\"\n\"XYZ\", \"A\"\n"},
        {"\"B\", \"A\"\r", "\"B\", \"A\"\r\n\"XYZ\", \"A\"\n"},
        {"", "\"XYZ\", \"A\"\n"},
    };
    for (const Case &c : cases) {
        e2e::TempDir dir;
        write_a(dir);
        dir.write("ah8-abbr.dat", c.before);
        e2e::Run r = e2e::run(e2e::nutrscan(), {"-axyz", "A"}, dir.path());
        EXPECT_EQ(r.code, 0) << c.before;
        EXPECT_EQ(r.err, "Alias file updated.\n") << c.before;
        EXPECT_EQ(dir.read("ah8-abbr.dat"), c.after) << c.before;
        // Both aliases still work.
        for (const char *alias : {"xyz", "b"}) {
            if (c.before.empty() && alias[0] == 'b')
                continue;
            r = e2e::run(e2e::nutrscan(), {alias}, dir.path());
            EXPECT_EQ(r.out, a_out) << c.before << " " << alias;
        }
    }
}

// Under a file size limit the write fails instead of the program dying:
// the alias line is taken back whole, the meal stays as it was.
TEST(Safety, FileSizeLimit)
{
    if (access("/usr/bin/prlimit", X_OK) != 0)
        GTEST_SKIP() << "needs prlimit";
    e2e::TempDir dir;
    write_a(dir);
    const std::string aliases = std::string(4090, '#') + "\n";
    dir.write("ah8-abbr.dat", aliases);
    e2e::Run r = e2e::run("/usr/bin/prlimit", {"--fsize=4096", e2e::nutrscan(), "-axyz", "A"},
                          dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Can't update alias file ah8-abbr.dat\n");
    EXPECT_EQ(dir.read("ah8-abbr.dat"), aliases);

    r = e2e::run(e2e::nutrscan(), {"-m", "A"}, dir.path());
    ASSERT_EQ(r.code, 0);
    e2e::Files before = dir.files();
    r = e2e::run("/usr/bin/prlimit", {"--fsize=1000", e2e::nutrscan(), "-m", "A"}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, a_out);
    EXPECT_EQ(r.err, "I can't write the meal file \"meal\"\n");
    EXPECT_EQ(dir.files(), before);
}

TEST(Safety, ReaderOfTheOutputGone)
{
    e2e::TempDir dir;
    write_a(dir);
    e2e::Options o;
    o.stdout_reader_gone = true;
    for (std::vector<std::string> args :
         {std::vector<std::string>{"-m", "-R", "A"}, std::vector<std::string>{"A"}}) {
        e2e::Run r = e2e::run(e2e::nutrscan(), args, dir.path(), o);
        EXPECT_EQ(r.code, 1) << args[0];
        EXPECT_EQ(r.err, "Can't write to standard output!\n") << args[0];
    }
    EXPECT_FALSE(dir.exists("meal"));
}

// Control bytes from the files reach a terminal as ^X, and a pipe as they
// are.
TEST(Safety, ControlBytesFromFilesOnATerminal)
{
    const std::string esc = "\x1b]0;TITLE\x07";
    struct Case {
        std::string what;
        e2e::Files files;
        std::vector<std::string> args;
        std::string shown;
    } cases[] = {
        {"food name",
         {{"ahindex.dat", "\"A" + esc + "\", 0, 1001\n"}},
         {"A"},
         "A^[]0;TITLE^G"},
        {"alias line", {{"ah8-abbr.dat", "\"X" + esc + "\", \"A\"\n"}}, {"-a"}, "\"X^[]0;TITLE^G\""},
        {"RDA offending line", {{"day.rda", "100" + esc + ",1,1, \"x\"\n"}}, {"-Rday.rda", "A"},
         "'100^[]0;TITLE^G,1,1, \"x\""},
    };
    for (const Case &c : cases) {
        e2e::TempDir dir;
        write_a(dir);
        dir.write(c.files);
        e2e::Options o;
        o.pty = true;
        o.output_to_pty = true;
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path(), o);
        EXPECT_FALSE(r.timed_out) << c.what;
        EXPECT_NE(r.tty.find(c.shown), std::string::npos) << c.what << ": " << r.tty;
        EXPECT_EQ(r.tty.find('\x1b'), std::string::npos) << c.what;
        EXPECT_EQ(r.tty.find('\x07'), std::string::npos) << c.what;

        // Through pipes the bytes stay as the files hold them.
        r = e2e::run(e2e::nutrscan(), c.args, dir.path());
        EXPECT_EQ(count_of(r.out + r.err, esc), 1u) << c.what;
    }
}

// A portion that is no finite number is refused before the search, and a
// negative one that chooses no common portion is refused with -m; the
// checks come after the count of arguments and -s.  No amount that is no
// finite number reaches a meal.
TEST(Safety, PortionsAndMealAmountsMustBeFinite)
{
    const std::string not_finite = "The portion must be a finite number of grams.\n";
    const std::string negative = "A negative portion can't be added to a meal.\n";
    struct Case {
        std::vector<std::string> args;
        std::string err;
        int code;
    } cases[] = {
        {{"A", "nan"}, not_finite, 2},
        {{"A", "inf"}, not_finite, 2},
        {{"A", "-inf"}, not_finite, 2},
        {{"A", "1e999"}, not_finite, 2},
        {{"-m", "A", "nan"}, not_finite, 2},
        {{"-m", "A", "-1e999"}, not_finite, 2},
        {{"A", "nan", "x"}, "Too many arguments.\n", 2},
        {{"-s2", "A", "nan"}, "Argument only valid for meal displays.\n", 2},
        {{"-m", "A", "-3"}, negative, 2},
        {{"-m", "A", "-0.5"}, negative, 2},
        {{"-m", "A", "-70000"}, negative, 2},
        {{"-m", "-s2", "A", "-3"}, "Argument only valid for meal displays.\n", 2},
    };
    for (const Case &c : cases) {
        e2e::TempDir dir;
        write_a(dir);
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path());
        std::string what = c.args[0] + " " + c.args[c.args.size() - 1];
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, c.err) << what;
        EXPECT_EQ(r.code, c.code) << what;
        EXPECT_FALSE(dir.exists("meal")) << what;
    }

    // A negative portion is still a portion to show without -m, and the
    // common portions can be added.
    e2e::TempDir dir;
    write_a(dir);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"A", "-3"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
    for (const char *portion : {"-1", "-2.5"}) {
        r = e2e::run(e2e::nutrscan(), {"-m", "A", portion}, dir.path());
        EXPECT_EQ(r.code, 0) << portion;
        EXPECT_EQ(r.err, "") << portion;
    }
    EXPECT_NE(dir.read("meal").find("\n900,    232.00000\n"), std::string::npos);

    // 1e308 grams is finite; twice that is not, and leaves the meal alone.
    dir.write("ah8-abbr.dat", "");
    unlink(dir.file("meal").c_str());
    r = e2e::run(e2e::nutrscan(), {"-m", "A", "1e308"}, dir.path());
    EXPECT_EQ(r.code, 0);
    e2e::Files before = dir.files();
    r = e2e::run(e2e::nutrscan(), {"-m", "A", "1e308"}, dir.path());
    EXPECT_EQ(r.err, "The meal would hold amounts that are not finite numbers; it is unchanged.\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(dir.files(), before);
}

}  // namespace
