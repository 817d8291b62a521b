// nutrimport end to end: the hand-written release in tests/fixtures/sr-mini
// against the database written out by hand beside it, every kind of bad
// input with its message and an untouched database directory, the rules
// for an existing database directory, and the real SR26 release with
// nutrscan and tabulix reading the result.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

const std::string USAGE = "usage: nutrimport SRDIR DBDIR\n";

std::string fixture_dir(const std::string &name)
{
    return e2e::source_dir() + "/tests/fixtures/" + name;
}

bool starts_with(const std::string &s, const std::string &start)
{
    return s.compare(0, start.size(), start) == 0;
}

std::string sr26_dir()
{
    return e2e::shared_dir() + "/usda-sr26";
}

bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

using e2e::entries;

// The SQLite store beside the text database; nutrimport_store_test
// compares its content.
const std::string STORE = "foods.sqlite";

// The regular files of a directory and what they hold, the store left out.
e2e::Files dir_files(const std::string &dir)
{
    e2e::Files out;
    for (const std::string &n : entries(dir)) {
        if (n == STORE)
            continue;
        struct stat st;
        std::string p = dir + "/" + n;
        if (lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            out[n] = e2e::slurp(p);
    }
    return out;
}

// A fixture directory's files, its .gitattributes left out.
e2e::Files fixture_files(const std::string &name)
{
    e2e::Files files = dir_files(fixture_dir(name));
    files.erase(".gitattributes");
    return files;
}

void write_files(const std::string &dir, const e2e::Files &files)
{
    mkdir(dir.c_str(), 0755);
    for (const auto &f : files) {
        std::string p = dir + "/" + f.first;
        FILE *out = fopen(p.c_str(), "wb");
        ASSERT_NE(out, nullptr) << p;
        ASSERT_EQ(fwrite(f.second.data(), 1, f.second.size(), out), f.second.size());
        ASSERT_EQ(fclose(out), 0);
    }
}

// Removes the files of dir, which holds no directory.
void clear_dir(const std::string &dir)
{
    for (const auto &f : dir_files(dir))
        unlink((dir + "/" + f.first).c_str());
}

std::vector<std::string> split_lines(const std::string &text, const std::string &end = "\n")
{
    std::vector<std::string> lines;
    size_t start = 0, pos;
    while ((pos = text.find(end, start)) != std::string::npos) {
        lines.push_back(text.substr(start, pos - start));
        start = pos + end.size();
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

std::string join_lines(const std::vector<std::string> &lines, const std::string &end)
{
    std::string s;
    for (const std::string &l : lines)
        s += l + end;
    return s;
}

// Replaces line n (from 1) of a release table held in files.
void set_line(e2e::Files &files, const std::string &table, size_t n, const std::string &text)
{
    std::vector<std::string> lines = split_lines(files[table], "\r\n");
    ASSERT_LE(n, lines.size()) << table;
    lines[n - 1] = text;
    files[table] = join_lines(lines, "\r\n");
}

std::string line_of(const e2e::Files &files, const std::string &table, size_t n)
{
    return split_lines(files.at(table), "\r\n").at(n - 1);
}

// A scratch directory with the release in sr/ and the database to be in
// db/.
struct Import {
    e2e::TempDir tmp;
    std::string sr = tmp.path() + "/sr";
    std::string db = tmp.path() + "/db";

    explicit Import(const e2e::Files &release) { write_files(sr, release); }
    e2e::Run run(const std::string &db_arg) const
    {
        return e2e::run(e2e::nutrimport(), {sr, db_arg}, tmp.path());
    }
    e2e::Run run() const { return run(db); }
};

class NutrimportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (e2e::nutrimport().empty())
            GTEST_SKIP() << "nutrimport not built";
        release = fixture_files("sr-mini");
        expected = fixture_files("sr-mini-expected");
        ASSERT_EQ(release.size(), 5u);
        ASSERT_EQ(expected.size(), 24u);
    }
    e2e::Files release;
    e2e::Files expected;
};

const std::string MINI_SUMMARY =
    "13 foods in 22 files (01: 3, 02: 0, 03: 0, 04: 0, 05: 0, 06: 0, 07: 0, 08: 0, 09: 1, "
    "10: 0, 11: 1, 12: 0, 13: 5, 14: 0, 15: 0, 16: 0, 17: 0, 18: 0, 19: 0, 20: 0, 21: 0, "
    "99: 3), 20 values, 10 portions\n";

TEST_F(NutrimportTest, FixtureGivesTheDatabaseWrittenByHand)
{
    Import im(release);
    e2e::Run r = im.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, MINI_SUMMARY);
    e2e::Files got = dir_files(im.db);
    for (const auto &f : expected)
        EXPECT_EQ(got[f.first], f.second) << f.first;
    EXPECT_EQ(entries(im.db).size(), 25u);
    EXPECT_EQ(entries(im.db).count(STORE), 1u);
    // Nothing is left beside the database.
    EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr"}));

    // The same release gives the same bytes.
    std::string again = im.tmp.path() + "/again";
    e2e::Run r2 = im.run(again);
    EXPECT_EQ(r2.code, 0) << r2.err;
    EXPECT_EQ(dir_files(again), got);
}

TEST_F(NutrimportTest, TabulixRebuildsTheSameIndex)
{
    if (e2e::tabulix().empty())
        GTEST_SKIP() << "tabulix not built";
    Import im(release);
    ASSERT_EQ(im.run().code, 0);
    std::string written = e2e::slurp(im.db + "/ahindex.dat");
    ASSERT_EQ(unlink((im.db + "/ahindex.dat").c_str()), 0);
    e2e::Run t = e2e::run(e2e::tabulix(), {}, im.db);
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(t.err, "");
    EXPECT_EQ(e2e::slurp(im.db + "/ahindex.dat"), written);
}

TEST_F(NutrimportTest, NutrscanReadsTheFixture)
{
    if (e2e::nutrscan().empty())
        GTEST_SKIP() << "nutrscan not built";
    Import im(release);
    ASSERT_EQ(im.run().code, 0);
    // A name with quotes, a food without weights or values, and foods of
    // file 99 and of a serial that is not the NDB number's.
    struct {
        const char *pattern;
        const char *header;
    } cases[] = {
        {"^BUTTER, SALTED", "\nBUTTER, SALTED\n"
                            "Mean value per 100.00 grams edible part;  0.0% refuse \n"
                            "Portions:  1 pat (1'' sq, 1/3'' high) =  5.00 gm, 1 tbsp = 14.20 gm\n"},
        {"CREME", "\nCREME FRAICHE, ''EXTRA'' THICK\n"
                  "Mean value per 100.00 grams edible part;  0.0% refuse \n"
                  "Portions:  0.5 cup = 119.00 gm, 100 g = 100.00 gm\n"},
        {"COTTAGE", "\nCHEESE, COTTAGE, LOWFAT, 2% MILKFAT, WITH FRUIT, PREPARED WITH ADDED "
                    "NUTS AND SEEDS, SWEETENED WITH HONEY AND MAPLE\n"
                    "Mean value per 100.00 grams edible part;  5.0% refuse \n"
                    "Portions:  100 g = 100.00 gm, 100 g = 100.00 gm\n"},
        {"PRETZELS", "\nSNACKS, PRETZELS, HARD, SALTED\n"
                     "Mean value per 100.00 grams edible part;  0.0% refuse \n"
                     "Portions:  10 twists = 60.00 gm, 1 oz = 28.35 gm\n"},
        {"GROUND", "\nBEEF, GROUND, 80% LEAN MEAT / 20% FAT, RAW\n"
                   "Mean value per 100.00 grams edible part;  0.0% refuse \n"
                   "Portions:  100 g = 100.00 gm, 100 g = 100.00 gm\n"},
    };
    for (const auto &c : cases) {
        e2e::Run r = e2e::run(e2e::nutrscan(), {c.pattern}, im.db);
        EXPECT_EQ(r.code, 0) << c.pattern << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.pattern;
        EXPECT_TRUE(starts_with(r.out, c.header)) << c.pattern << ":\n" << r.out;
    }
    e2e::Run r = e2e::run(e2e::nutrscan(), {"^BUTTER, SALTED"}, im.db);
    EXPECT_NE(r.out.find("Protein                 Gms :    0.850\n"), std::string::npos) << r.out;
}

TEST_F(NutrimportTest, Usage)
{
    const std::vector<std::vector<std::string>> cases = {{}, {"sr"}, {"sr", "db", "more"}};
    for (const auto &args : cases) {
        e2e::TempDir tmp;
        e2e::Run r = e2e::run(e2e::nutrimport(), args, tmp.path());
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.err, USAGE);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(entries(tmp.path()).empty());
    }
}

// One bad release: what to change, then the message after "nutrimport: "
// and the exit code.
struct BadInput {
    const char *name;
    std::function<void(e2e::Files &)> change;
    std::string message;
    int code;
};

TEST_F(NutrimportTest, BadInputLeavesTheDatabaseAlone)
{
    const std::string food1 = line_of(release, "FOOD_DES.txt", 1);
    const std::string weight1 = line_of(release, "WEIGHT.txt", 1);
    const std::string data1 = line_of(release, "NUT_DATA.txt", 1);
    auto replace = [](std::string s, const std::string &from, const std::string &to) {
        size_t p = s.find(from);
        EXPECT_NE(p, std::string::npos) << from;
        return p == std::string::npos ? s : s.replace(p, from.size(), to);
    };
    // A NUT_DATA.txt line with the value given.
    auto value_line = [](const std::string &ndb, const std::string &nutr, const std::string &v) {
        return "~" + ndb + "~^~" + nutr + "~^" + v + "^0^^~4~^~NC~^~~^~~^^^^^^^~~^11/1976^";
    };

    const std::vector<BadInput> cases = {
        {"missing food groups", [](e2e::Files &f) { f.erase("FD_GROUP.txt"); },
         "cannot open SR/FD_GROUP.txt: No such file or directory\n", 1},
        {"missing nutrient data, met with the database half written",
         [](e2e::Files &f) { f.erase("NUT_DATA.txt"); },
         "cannot open SR/NUT_DATA.txt: No such file or directory\n", 1},
        {"missing weights", [](e2e::Files &f) { f.erase("WEIGHT.txt"); },
         "cannot open SR/WEIGHT.txt: No such file or directory\n", 1},
        {"group code of two digits",
         [](e2e::Files &f) { set_line(f, "FD_GROUP.txt", 1, "~01~^~Dairy~"); },
         "FD_GROUP.txt:1: FdGrp_Cd (field 1) is not a number of 4 digits: \"~01~\"\n", 2},
        {"nutrient number without tildes",
         [](e2e::Files &f) { set_line(f, "NUTR_DEF.txt", 2, "204^~g~^~FAT~^~Fat~^~2~^~800~"); },
         "NUTR_DEF.txt:2: Nutr_No (field 1) is not a text between tildes: \"204\"\n", 2},
        {"too few fields",
         [](e2e::Files &f) { set_line(f, "FOOD_DES.txt", 3, "~01003~^~0100~^~Cheese~^~X~"); },
         "FOOD_DES.txt:3: 4 fields where 14 belong\n", 2},
        {"too many fields",
         [&](e2e::Files &f) { set_line(f, "FOOD_DES.txt", 1, food1 + "^"); },
         "FOOD_DES.txt:1: 15 fields where 14 belong\n", 2},
        {"description without tildes",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 1, replace(food1, "~Butter, salted~", "Butter, salted"));
         },
         "FOOD_DES.txt:1: Long_Desc (field 3) is not a text between tildes: \"Butter, salted\"\n",
         2},
        {"caret inside a description",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 1, replace(food1, "~Butter, salted~", "~Butter^salted~"));
         },
         "FOOD_DES.txt:1: 15 fields where 14 belong\n", 2},
        {"NDB number of four digits",
         [&](e2e::Files &f) { set_line(f, "FOOD_DES.txt", 1, replace(food1, "~01001~", "~1001~")); },
         "FOOD_DES.txt:1: NDB_No (field 1) is not a number of 5 digits: \"~1001~\"\n", 2},
        {"food group that FD_GROUP.txt does not list",
         [&](e2e::Files &f) { set_line(f, "FOOD_DES.txt", 1, replace(food1, "~0100~", "~0400~")); },
         "FOOD_DES.txt:1: food group 0400 is not in FD_GROUP.txt\n", 2},
        {"food described twice",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 2, replace(food1, "Butter", "Butter again"));
         },
         "FOOD_DES.txt:2: NDB_No 01001 is described twice\n", 2},
        {"foods out of order",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 2, replace(food1, "~01001~", "~00999~"));
         },
         "FOOD_DES.txt:2: NDB_No 00999 after 01001: the foods are not in NDB_No order\n", 2},
        {"refuse that is no number",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 1, replace(food1, "~~^0^~~", "~~^x^~~"));
         },
         "FOOD_DES.txt:1: Refuse (field 9) is not a number: \"x\"\n", 2},
        {"description that leaves no name",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 1, replace(food1, "~Butter, salted~", "~ ,, ~"));
         },
         "FOOD_DES.txt:1: Long_Desc (field 3) holds no name\n", 2},
        {"line too long",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 5,
                      replace(food1, "Butter, salted", std::string(3000, 'b')));
         },
         "FOOD_DES.txt:5: line longer than 2047 characters\n", 2},
        {"NUL byte",
         [&](e2e::Files &f) {
             set_line(f, "FOOD_DES.txt", 2, replace(food1, "Butter", std::string("But\0ter", 7)));
         },
         "FOOD_DES.txt:2: line holds a NUL byte\n", 2},
        {"gram weight that is no number",
         [&](e2e::Files &f) { set_line(f, "WEIGHT.txt", 1, replace(weight1, "^5.0^", "^5.O^")); },
         "WEIGHT.txt:1: Gm_Wgt (field 5) is not a number: \"5.O\"\n", 2},
        {"empty gram weight",
         [&](e2e::Files &f) { set_line(f, "WEIGHT.txt", 1, replace(weight1, "^5.0^", "^^")); },
         "WEIGHT.txt:1: Gm_Wgt (field 5) is empty\n", 2},
        {"gram weight too long",
         [&](e2e::Files &f) {
             set_line(f, "WEIGHT.txt", 1, replace(weight1, "^5.0^", "^12345678901234567^"));
         },
         "WEIGHT.txt:1: Gm_Wgt (field 5) is too long a number: \"12345678901234567\"\n", 2},
        {"amount as a fraction",
         [&](e2e::Files &f) { set_line(f, "WEIGHT.txt", 1, replace(weight1, "^1^1^", "^1^1/2^")); },
         "WEIGHT.txt:1: Amount (field 3) is not a number: \"1/2\"\n", 2},
        {"sequence number that is no number",
         [&](e2e::Files &f) { set_line(f, "WEIGHT.txt", 1, replace(weight1, "^1^1^", "^a^1^")); },
         "WEIGHT.txt:1: Seq (field 2) is not a whole number of at most 9 digits: \"a\"\n", 2},
        {"weights out of Seq order",
         [&](e2e::Files &f) { set_line(f, "WEIGHT.txt", 2, weight1); },
         "WEIGHT.txt:2: Seq 1 after 1 of NDB_No 01001: the weights are not in Seq order\n", 2},
        {"weights out of NDB_No order",
         [&](e2e::Files &f) {
             set_line(f, "WEIGHT.txt", 5, replace(weight1, "~01001~", "~01000~"));
         },
         "WEIGHT.txt:5: NDB_No 01000 after 01002: the weights are not in NDB_No order\n", 2},
        {"weight of an unknown food",
         [&](e2e::Files &f) {
             set_line(f, "WEIGHT.txt", 4, replace(weight1, "~01001~", "~01004~"));
         },
         "WEIGHT.txt:4: NDB_No 01004 is not in FOOD_DES.txt\n", 2},
        {"weight of a food after the last",
         [&](e2e::Files &f) { f["WEIGHT.txt"] += replace(weight1, "~01001~", "~99999~") + "\r\n"; },
         "WEIGHT.txt:12: NDB_No 99999 is not in FOOD_DES.txt\n", 2},
        {"empty value",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 3, value_line("01001", "208", "")); },
         "NUT_DATA.txt:3: Nutr_Val (field 3) is empty\n", 2},
        {"value that is no number",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 3, value_line("01001", "208", "7l7")); },
         "NUT_DATA.txt:3: Nutr_Val (field 3) is not a number: \"7l7\"\n", 2},
        {"bad value of a nutrient that is left out",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 4, value_line("01001", "210", "x")); },
         "NUT_DATA.txt:4: Nutr_Val (field 3) is not a number: \"x\"\n", 2},
        {"nutrient number that is no number",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 3, value_line("01001", "2O8", "1")); },
         "NUT_DATA.txt:3: Nutr_No (field 2) is not a number of 3 digits: \"~2O8~\"\n", 2},
        {"nutrient that NUTR_DEF.txt does not define",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 3, value_line("01001", "999", "1")); },
         "NUT_DATA.txt:3: Nutr_No 999 is not in NUTR_DEF.txt\n", 2},
        {"values out of Nutr_No order",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 3, value_line("01001", "203", "1")); },
         "NUT_DATA.txt:3: Nutr_No 203 after 204 of NDB_No 01001: the values are not in Nutr_No "
         "order\n",
         2},
        {"values out of NDB_No order",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 9, value_line("01001", "301", "1")); },
         "NUT_DATA.txt:9: NDB_No 01001 after 01002: the values are not in NDB_No order\n", 2},
        {"value of an unknown food",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 7, value_line("01004", "203", "1")); },
         "NUT_DATA.txt:7: NDB_No 01004 is not in FOOD_DES.txt\n", 2},
        {"value of a food after the last",
         [&](e2e::Files &f) { f["NUT_DATA.txt"] += value_line("99999", "203", "1") + "\r\n"; },
         "NUT_DATA.txt:23: NDB_No 99999 is not in FOOD_DES.txt\n", 2},
        {"value line short of its last field",
         [&](e2e::Files &f) { set_line(f, "NUT_DATA.txt", 1, data1.substr(0, data1.size() - 1)); },
         "NUT_DATA.txt:1: 17 fields where 18 belong\n", 2},
        {"blank line at the end",
         [&](e2e::Files &f) { f["NUT_DATA.txt"] += "\r\n"; },
         "NUT_DATA.txt:23: 1 fields where 18 belong\n", 2},
    };

    // An earlier import is in the database directory; a failed run keeps it.
    e2e::Files old = expected;
    old["ah8-01.dat"] = "01001,\"OLD BUTTER\",0,\"1 pat\",5,\"1 cup\",227,0\n";
    for (const BadInput &c : cases) {
        e2e::Files bad = release;
        c.change(bad);
        Import im(bad);
        write_files(im.db, old);
        e2e::Run r = im.run();
        std::string message = c.message;
        size_t sr = message.find("SR/");
        if (sr != std::string::npos)
            message.replace(sr, 2, im.sr);
        EXPECT_EQ(r.code, c.code) << c.name;
        EXPECT_EQ(r.err, "nutrimport: " + message) << c.name;
        EXPECT_EQ(r.out, "") << c.name;
        EXPECT_EQ(dir_files(im.db), old) << c.name;
        EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr"})) << c.name;
    }
}

TEST_F(NutrimportTest, BadInputWithoutDatabaseDirectory)
{
    e2e::Files bad = release;
    bad.erase("NUT_DATA.txt");
    Import im(bad);
    e2e::Run r = im.run();
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(is_dir(im.db));
    EXPECT_EQ(entries(im.tmp.path()), std::set<std::string>{"sr"});
}

// A release whose foods all go to data file 1, none with its NDB number's
// serial.
e2e::Files crowded_release(int foods)
{
    e2e::Files f;
    f["FD_GROUP.txt"] = "~0100~^~Dairy and Egg Products~\r\n";
    f["NUTR_DEF.txt"] = "~203~^~g~^~PROCNT~^~Protein~^~2~^~600~\r\n";
    f["WEIGHT.txt"] = "";
    f["NUT_DATA.txt"] = "";
    std::string des;
    for (int i = 0; i < foods; i++) {
        char line[200];
        snprintf(line, sizeof line,
                 "~%05d~^~0100~^~Cheese %d~^~~^~~^~~^~~^~~^0^~~^^^^\r\n", 2000 + i, i);
        des += line;
    }
    f["FOOD_DES.txt"] = des;
    return f;
}

TEST_F(NutrimportTest, AThousandFoodsFillAFile)
{
    Import full(crowded_release(1000));
    e2e::Run r = full.run();
    ASSERT_EQ(r.code, 0) << r.err;
    std::vector<std::string> index = split_lines(e2e::slurp(full.db + "/ahindex.dat"));
    ASSERT_EQ(index.size(), 1000u);
    EXPECT_EQ(index.front(), "\"CHEESE 0\", 0, 1000");
    EXPECT_EQ(index.back().substr(0, 13), "\"CHEESE 999\",");
    EXPECT_EQ(index.back().substr(index.back().size() - 6), ", 1999");
    std::string data = e2e::slurp(full.db + "/ah8-01.dat");
    EXPECT_TRUE(starts_with(data, "01000,\"CHEESE 0\",0,\"100 g\",100,\"100 g\",100,0\n01001,"));

    Import over(crowded_release(1001));
    r = over.run();
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "nutrimport: FOOD_DES.txt:1001: more foods for ah8-01.dat than its 1000 "
                     "records\n");
    EXPECT_EQ(entries(over.tmp.path()), std::set<std::string>{"sr"});
}

TEST_F(NutrimportTest, EmptyRelease)
{
    Import im({{"FD_GROUP.txt", ""}, {"NUTR_DEF.txt", ""}, {"FOOD_DES.txt", ""},
               {"WEIGHT.txt", ""}, {"NUT_DATA.txt", ""}});
    e2e::Run r = im.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "0 foods in 22 files (01: 0, 02: 0,")) << r.out;
    e2e::Files got = dir_files(im.db);
    EXPECT_EQ(got.size(), 24u);
    EXPECT_EQ(got["ah8-99.dat"], "");
    EXPECT_EQ(got["ahindex.dat"], "");
    EXPECT_EQ(got["ah8-man.dat"], expected["ah8-man.dat"]);
}

// One state of the database directory before the run: what it is, and
// whether the import may replace it.
struct DbDirCase {
    const char *name;
    std::function<void(const std::string &db)> prepare;
    std::string message;  // "" when the import succeeds; DB stands for the path
    int code;
};

TEST_F(NutrimportTest, ExistingDatabaseDirectory)
{
    e2e::Files ours = expected;
    ours["ah8-13.dat"] = "";
    ours.erase("ahindex.dat");
    const std::vector<DbDirCase> cases = {
        {"missing", [](const std::string &) {}, "", 0},
        {"empty", [](const std::string &db) { mkdir(db.c_str(), 0755); }, "", 0},
        {"an earlier import, partly there",
         [&](const std::string &db) { write_files(db, ours); }, "", 0},
        {"a file of the user's beside a database",
         [&](const std::string &db) {
             write_files(db, ours);
             write_files(db, {{"ah8-abbr.dat", "\"BS\" \"BUTTER, SALTED\"\n"}});
         },
         "DB holds ah8-abbr.dat, which is no file of an imported database; remove it or "
         "import into another directory\n",
         1},
        {"a directory with a database file's name",
         [&](const std::string &db) {
             mkdir(db.c_str(), 0755);
             mkdir((db + "/ah8-01.dat").c_str(), 0755);
         },
         "DB holds ah8-01.dat, which is no file of an imported database; remove it or "
         "import into another directory\n",
         1},
        {"name overrides",
         [&](const std::string &db) {
             write_files(db, ours);
             write_files(db, {{"ah8-man.dat", " 1001 SALTED BUTTER\n"}});
         },
         "DB/ah8-man.dat holds name overrides; move it away or import into another directory\n",
         1},
        {"a regular file",
         [&](const std::string &db) { write_files(db.substr(0, db.rfind('/')), {{"db", "x"}}); },
         "DB exists and is not a directory\n", 1},
        {"a symbolic link",
         [&](const std::string &db) {
             mkdir((db + "-target").c_str(), 0755);
             ASSERT_EQ(symlink((db + "-target").c_str(), db.c_str()), 0);
         },
         "DB is a symbolic link; name the directory itself\n", 1},
    };
    for (const DbDirCase &c : cases) {
        Import im(release);
        c.prepare(im.db);
        e2e::Files before = dir_files(im.db);
        std::set<std::string> around = entries(im.tmp.path());
        e2e::Run r = im.run();
        EXPECT_EQ(r.code, c.code) << c.name;
        if (c.code == 0) {
            EXPECT_EQ(r.err, "") << c.name;
            EXPECT_EQ(r.out, MINI_SUMMARY) << c.name;
            EXPECT_EQ(dir_files(im.db), expected) << c.name;
            around.insert("db");
        } else {
            std::string message = c.message;
            message.replace(message.find("DB"), 2, im.db);
            EXPECT_EQ(r.err, "nutrimport: " + message) << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            EXPECT_EQ(dir_files(im.db), before) << c.name;
        }
        EXPECT_EQ(entries(im.tmp.path()), around) << c.name;
    }
}

TEST_F(NutrimportTest, DatabaseDirectoryNames)
{
    // A trailing slash names the same directory.
    {
        Import im(release);
        e2e::Run r = im.run(im.db + "/");
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(dir_files(im.db), expected);
        EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr"}));
    }
    // A relative name is taken from the working directory.
    {
        Import im(release);
        e2e::Run r = e2e::run(e2e::nutrimport(), {"sr", "db"}, im.tmp.path());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(dir_files(im.db), expected);
    }
    // "." and ".." cannot be renamed.
    for (const std::string &name : std::vector<std::string>{".", "..", "sub/.", "sub/..", "/"}) {
        Import im(release);
        mkdir((im.tmp.path() + "/sub").c_str(), 0755);
        e2e::Run r = e2e::run(e2e::nutrimport(), {"sr", name}, im.tmp.path());
        EXPECT_EQ(r.code, 2) << name;
        EXPECT_EQ(r.err, "nutrimport: " + name +
                             ": the database directory must be named by its own name\n");
        EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"sr", "sub"})) << name;
    }
    // A directory that cannot be made in a missing parent.
    {
        Import im(release);
        e2e::Run r = im.run(im.tmp.path() + "/none/db");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.err, "nutrimport: cannot create " + im.tmp.path() +
                             "/none/db: No such file or directory\n");
        EXPECT_EQ(entries(im.tmp.path()), std::set<std::string>{"sr"});
    }
}

TEST_F(NutrimportTest, SummaryThatCannotBeWritten)
{
    Import im(release);
    e2e::Options o;
    o.stdout_path = "/dev/full";
    e2e::Run r = e2e::run(e2e::nutrimport(), {im.sr, im.db}, im.tmp.path(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "nutrimport: cannot write to the standard output\n");
    // The database was complete before the summary; it stays.
    EXPECT_EQ(dir_files(im.db), expected);

    // With the standard output closed no database file takes its place.
    Import closed(release);
    o = e2e::Options();
    o.close_stdout = true;
    r = e2e::run(e2e::nutrimport(), {closed.sr, closed.db}, closed.tmp.path(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "nutrimport: cannot write to the standard output\n");
    EXPECT_EQ(dir_files(closed.db), expected);
}

// Runs nutrimport on a release into db without waiting; the process id.
pid_t start_import(const std::string &sr, const std::string &db)
{
    pid_t pid = fork();
    if (pid == 0) {
        int null_fd = open("/dev/null", O_WRONLY);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execl(e2e::nutrimport().c_str(), "nutrimport", sr.c_str(), db.c_str(),
              static_cast<char *>(nullptr));
        _exit(127);
    }
    return pid;
}

using e2e::wait_for;

bool has_entry_starting(const std::string &dir, const std::string &start)
{
    for (const std::string &n : entries(dir))
        if (starts_with(n, start))
            return true;
    return false;
}

// A release of foods foods with 60 values each, long enough to import
// that a run can be caught while it writes.
e2e::Files big_release(int foods)
{
    e2e::Files f;
    f["FD_GROUP.txt"] = "~0100~^~Dairy and Egg Products~\r\n~1100~^~Vegetables~\r\n";
    std::string nutr, values;
    for (int n = 0; n < 60; n++)
        nutr += "~" + std::to_string(500 + n) + "~^~g~^~X~^~X~^~2~^~600~\r\n";
    f["NUTR_DEF.txt"] = nutr;
    std::string des;
    for (int i = 0; i < foods; i++) {
        char line[200];
        int ndb = (i % 2 ? 11000 : 1000) + i / 2;
        snprintf(line, sizeof line, "~%05d~^~%s~^~Food %d~^~~^~~^~~^~~^~~^0^~~^^^^\r\n", ndb,
                 i % 2 ? "1100" : "0100", i);
        des += line;
    }
    // FOOD_DES.txt lists its foods in NDB_No order: file 1's, then 11's.
    std::vector<std::string> lines = split_lines(des, "\r\n");
    std::sort(lines.begin(), lines.end());
    f["FOOD_DES.txt"] = join_lines(lines, "\r\n");
    for (const std::string &l : lines) {
        std::string ndb = l.substr(1, 5);
        for (int n = 0; n < 60; n++)
            values += "~" + ndb + "~^~" + std::to_string(500 + n) +
                      "~^12.345^0^^~4~^~NC~^~~^~~^^^^^^^~~^11/1976^\r\n";
    }
    f["NUT_DATA.txt"] = values;
    f["WEIGHT.txt"] = "";
    return f;
}

TEST_F(NutrimportTest, ASignalLeavesNothingBehind)
{
    Import im(big_release(2000));
    e2e::Files old = expected;
    old["ah8-01.dat"] = "01001,\"OLD BUTTER\",0,\"1 pat\",5,\"1 cup\",227,0\n";
    write_files(im.db, old);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // The signal comes once the build directory is there.  On a
        // loaded machine the import may end before the signal reaches
        // it: that try tells nothing, and another is made.
        int status = 0;
        for (int attempt = 0; attempt < 10; attempt++) {
            pid_t pid = start_import(im.sr, im.db);
            ASSERT_GT(pid, 0);
            bool caught = false;
            for (int i = 0; i < 200000 && !caught; i++) {
                caught = has_entry_starting(im.db, ".new-");
                if (!caught)
                    usleep(50);
            }
            ASSERT_TRUE(caught) << "no build directory seen";
            kill(pid, sig);
            status = wait_for(pid);
            if (status != 0)
                break;
            clear_dir(im.db);
            write_files(im.db, old);
        }
        EXPECT_EQ(status, 128 + sig) << sig;
        EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr"})) << sig;
        EXPECT_EQ(dir_files(im.db), old) << sig;
        EXPECT_EQ(entries(im.db).size(), old.size()) << sig;
    }
}

// What dead runs left, which an import removes, beside what it keeps.
TEST_F(NutrimportTest, LeftoversOfDeadRunsAreRemoved)
{
    Import im(release);
    e2e::Files partial = {{"ah8-01.dat", "01001,\"HALF"}, {"ah8-man.dat", ""}};
    // Beside DBDIR: a temporary directory and an old database.
    write_files(im.tmp.path() + "/db.tmpAb12Cd", partial);
    write_files(im.tmp.path() + "/db.old9zYx8W", expected);
    // Inside DBDIR, beside an earlier import: a dead run's directory of
    // a database that was to be made in it.
    write_files(im.db, expected);
    write_files(im.db + "/db.tmpQQQQQQ", partial);
    // And a build of a dead run, which goes, beside a live run's, which
    // stays and is no reason to refuse DBDIR.
    write_files(im.db + "/.new-Dead01", partial);
    std::string building = im.db + "/.new-Live02";
    write_files(building, partial);
    int build_lock = open(building.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(build_lock, 0);
    ASSERT_EQ(flock(build_lock, LOCK_EX), 0);
    // Kept: a run's directory that is still locked, one holding a file
    // that no import writes, and names that are not a run's.
    std::string live = im.tmp.path() + "/db.tmpLive01";
    write_files(live, partial);
    int lock = open(live.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX), 0);
    write_files(im.tmp.path() + "/db.tmpNotes1", {{"notes.txt", "mine"}});
    write_files(im.tmp.path() + "/db.tmp12", partial);
    write_files(im.tmp.path() + "/other.tmpAb12Cd", partial);

    e2e::Run r = im.run();
    close(lock);
    close(build_lock);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir_files(im.db), expected);
    EXPECT_EQ(entries(im.db).size(), 26u);
    EXPECT_EQ(entries(im.db).count(".new-Live02"), 1u);
    EXPECT_EQ(dir_files(building), partial);
    EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr", "db.tmpLive01",
                                                              "db.tmpNotes1", "db.tmp12",
                                                              "other.tmpAb12Cd"}));
    EXPECT_EQ(dir_files(live), partial);
}

// Without DBDIR, an old database a dead run moved aside may be the only
// copy there is: it stays, while a dead run's temporary directory goes.
TEST_F(NutrimportTest, OldDatabaseWithoutDbdirIsKept)
{
    Import im(release);
    e2e::Files partial = {{"ah8-01.dat", "01001,\"HALF"}, {"ah8-man.dat", ""}};
    write_files(im.tmp.path() + "/db.tmpAb12Cd", partial);
    write_files(im.tmp.path() + "/db.old9zYx8W", expected);
    e2e::Run r = im.run();
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr", "db.old9zYx8W"}));
    EXPECT_EQ(dir_files(im.tmp.path() + "/db.old9zYx8W"), expected);
}

TEST_F(NutrimportTest, ParallelImportsIntoOneDirectory)
{
    Import im(release);
    write_files(im.db, expected);
    std::string index = im.db + "/ahindex.dat";
    for (int round = 0; round < 20; round++) {
        std::vector<pid_t> pids;
        for (int i = 0; i < 4; i++)
            pids.push_back(start_import(im.sr, im.db));
        // DBDIR names a whole database at every moment.
        int missing = 0;
        size_t ended = 0;
        while (ended < pids.size()) {
            if (access(index.c_str(), F_OK) != 0)
                missing++;
            int status;
            for (pid_t &pid : pids) {
                if (pid > 0 && waitpid(pid, &status, WNOHANG) == pid) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                        << "round " << round;
                    pid = 0;
                    ended++;
                }
            }
        }
        EXPECT_EQ(missing, 0) << "round " << round;
    }
    EXPECT_EQ(dir_files(im.db), expected);
    EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr"}));
}

TEST_F(NutrimportTest, ATableThatIsAFifo)
{
    e2e::Files bad = release;
    bad.erase("NUT_DATA.txt");
    Import im(bad);
    ASSERT_EQ(mkfifo((im.sr + "/NUT_DATA.txt").c_str(), 0600), 0);
    e2e::Options o;
    o.timeout_ms = 10000;
    e2e::Run r = e2e::run(e2e::nutrimport(), {im.sr, im.db}, im.tmp.path(), o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "nutrimport: cannot open " + im.sr + "/NUT_DATA.txt: Not a regular file\n");
    EXPECT_EQ(entries(im.tmp.path()), std::set<std::string>{"sr"});
}

TEST_F(NutrimportTest, FileSizeLimit)
{
    Import im(crowded_release(1000));
    e2e::Files old = expected;
    write_files(im.db, old);
    e2e::Run r = e2e::run("/bin/sh", {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", e2e::nutrimport(),
                                      im.sr, im.db},
                          im.tmp.path());
    EXPECT_EQ(r.code, 1);
    std::string start = "nutrimport: cannot write " + im.db + "/.new-";
    EXPECT_TRUE(starts_with(r.err, start)) << r.err;
    std::string end = ": File too large\n";
    EXPECT_TRUE(r.err.size() > end.size() &&
                r.err.compare(r.err.size() - end.size(), end.size(), end) == 0)
        << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir_files(im.db), old);
    EXPECT_EQ(entries(im.tmp.path()), (std::set<std::string>{"db", "sr"}));
}

// The real release.

// The fields of the lines of a release table whose first field is one of
// keys, by that field.
std::multimap<std::string, std::vector<std::string>> table_rows(const std::string &file,
                                                                const std::set<std::string> &keys)
{
    std::multimap<std::string, std::vector<std::string>> rows;
    for (const std::string &line : split_lines(e2e::slurp(sr26_dir() + "/" + file), "\r\n")) {
        if (!keys.count(line.substr(1, line.find('~', 1) - 1)))
            continue;
        std::vector<std::string> fields;
        std::stringstream ss(line);
        std::string f;
        while (std::getline(ss, f, '^'))
            fields.push_back(f.size() >= 2 && f[0] == '~' ? f.substr(1, f.size() - 2) : f);
        rows.emplace(fields[0], fields);
    }
    return rows;
}

class Sr26Test : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (e2e::nutrimport().empty() || !is_dir(sr26_dir()))
            return;
        tmp = new e2e::TempDir;
        db = tmp->path() + "/db";
        e2e::Options o;
        o.timeout_ms = 120000;
        result = new e2e::Run(e2e::run(e2e::nutrimport(), {sr26_dir(), db}, tmp->path(), o));
    }
    static void TearDownTestSuite()
    {
        delete result;
        delete tmp;
        result = nullptr;
        tmp = nullptr;
    }
    void SetUp() override
    {
        if (e2e::nutrimport().empty())
            GTEST_SKIP() << "nutrimport not built";
        if (!is_dir(sr26_dir()))
            GTEST_SKIP() << sr26_dir() << " not present";
        ASSERT_EQ(result->code, 0) << result->err;
    }
    static e2e::TempDir *tmp;
    static std::string db;
    static e2e::Run *result;
};
e2e::TempDir *Sr26Test::tmp;
std::string Sr26Test::db;
e2e::Run *Sr26Test::result;

TEST_F(Sr26Test, ImportsEveryFood)
{
    EXPECT_EQ(result->err, "");
    EXPECT_TRUE(starts_with(result->out, "8463 foods in 22 files (01: 258, 02: 64,")) << result->out;
    e2e::Files files = dir_files(db);
    ASSERT_EQ(files.size(), 24u);
    size_t total = 0;
    for (const auto &f : files)
        total += f.second.size();
    EXPECT_GT(total, 3u << 20);
    EXPECT_LT(total, 10u << 20);

    // Every index line leads to its record: the header at the position
    // carries the index's number and name, and the record has as many
    // value lines as its header says.
    std::vector<std::string> index = split_lines(files["ahindex.dat"]);
    EXPECT_EQ(index.size(), 8463u);
    std::set<int> numbers;
    for (const std::string &line : index) {
        size_t q = line.find("\", ");
        ASSERT_NE(q, std::string::npos) << line;
        std::string name = line.substr(1, q - 1);
        long position = atol(line.c_str() + q + 3);
        int number = atoi(line.c_str() + line.rfind(", ") + 2);
        EXPECT_TRUE(numbers.insert(number).second) << line;
        EXPECT_LE(name.size(), 119u);
        EXPECT_EQ(name.find(",,"), std::string::npos) << line;
        EXPECT_EQ(name.find('"'), std::string::npos) << line;
        char file[32];
        snprintf(file, sizeof file, "ah8-%02d.dat", number / 1000);
        const std::string &data = files[file];
        ASSERT_LT(static_cast<size_t>(position), data.size()) << line;
        char head[140];
        snprintf(head, sizeof head, "%05d,\"%s\",", number, name.c_str());
        EXPECT_EQ(data.compare(static_cast<size_t>(position), strlen(head), head), 0) << line;
    }
}

TEST_F(Sr26Test, RecordsAgreeWithTheRawTables)
{
    const std::set<std::string> ndbs = {"01001", "19400", "23566", "93600"};
    auto foods = table_rows("FOOD_DES.txt", ndbs);
    auto weights = table_rows("WEIGHT.txt", ndbs);
    auto values = table_rows("NUT_DATA.txt", ndbs);
    // Butter keeps its number; banana chips (group 25) go to file 99,
    // beef loaf 23566 and turtle 93600 to the lowest serial left in their
    // group's file.
    for (const std::string &ndb : ndbs) {
        const auto &food = foods.find(ndb)->second;
        std::string index = e2e::slurp(db + "/ahindex.dat");
        std::string name = food[2];
        for (char &ch : name)
            ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
        size_t at = index.find("\"" + name + "\", ");
        ASSERT_NE(at, std::string::npos) << name;
        std::string line = index.substr(at, index.find('\n', at) - at);
        int number = atoi(line.c_str() + line.rfind(", ") + 2);
        long position = atol(line.c_str() + line.find("\", ") + 3);
        int group = atoi(food[1].c_str()) / 100;
        EXPECT_EQ(number / 1000, group <= 21 ? group : 99) << ndb;
        if (ndb == "01001") {
            EXPECT_EQ(number, 1001);
        }

        char file[32];
        snprintf(file, sizeof file, "ah8-%02d.dat", number / 1000);
        std::vector<std::string> lines =
            split_lines(e2e::slurp(db + "/" + file).substr(static_cast<size_t>(position)));
        // The value lines: the raw values of the nutrients nutrscan knows.
        static const std::set<std::string> known = {
            "203", "204", "205", "207", "208", "221", "255", "262", "263", "268", "291", "301",
            "303", "304", "305", "306", "307", "309", "312", "315", "318", "323", "340", "392",
            "401", "404", "405", "406", "410", "415", "417", "418", "501", "502", "503", "504",
            "505", "506", "507", "508", "509", "510", "511", "512", "513", "514", "515", "516",
            "517", "518", "601", "606", "607", "608", "609", "610", "611", "612", "613", "614",
            "615", "617", "618", "619", "620", "621", "624", "625", "626", "627", "628", "629",
            "630", "631", "636", "645", "646", "652", "653", "654"};
        std::vector<std::string> want;
        auto range = values.equal_range(ndb);
        for (auto it = range.first; it != range.second; ++it)
            if (known.count(it->second[1]))
                want.push_back(it->second[1] + "," + it->second[2]);
        ASSERT_GT(lines.size(), want.size());
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.begin() + 1 + want.size()),
                  want)
            << ndb;
        // The header: count, the first two weights, the refuse.
        auto w = weights.equal_range(ndb);
        std::string count = "\"," + std::to_string(want.size()) + ",\"";
        EXPECT_NE(lines[0].find(count), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].substr(lines[0].rfind(',') + 1), food[8]) << lines[0];
        if (w.first != w.second) {
            std::string grams = "\"," + w.first->second[4] + ",\"";
            EXPECT_NE(lines[0].find(grams), std::string::npos) << lines[0];
        }
    }
}

TEST_F(Sr26Test, NutrscanShowsRealFoods)
{
    if (e2e::nutrscan().empty())
        GTEST_SKIP() << "nutrscan not built";
    e2e::Run r = e2e::run(e2e::nutrscan(), {"^BUTTER, SALTED$"}, db);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "\nBUTTER, SALTED\n"
                                   "Mean value per 100.00 grams edible part;  0.0% refuse \n"
                                   "Portions:  1 pat (1'' sq, 1/3'' high) =  5.00 gm, "
                                   "1 tbsp = 14.20 gm\n"))
        << r.out;
    EXPECT_NE(r.out.find("Food energy             KCal:  717.000  "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Protein                 Gms :    0.850\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Total lipid (fat)       Gms :   81.110\n"), std::string::npos) << r.out;

    // A turtle of file 15 with a serial of its own, at its first portion.
    r = e2e::run(e2e::nutrscan(), {"^TURTLE, GREEN, RAW$", "-1"}, db);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "\nTURTLE, GREEN, RAW\nMean value per ")) << r.out;
    EXPECT_EQ(r.err, "");

    // Banana chips of file 99, at 50 grams: values halved.
    r = e2e::run(e2e::nutrscan(), {"^SNACKS, BANANA CHIPS$", "50"}, db);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, "\nSNACKS, BANANA CHIPS\nMean value per 50.00 grams edible part"))
        << r.out;
    auto values = table_rows("NUT_DATA.txt", {"19400"});
    auto range = values.equal_range("19400");
    for (auto it = range.first; it != range.second; ++it)
        if (it->second[1] == "203") {
            char want[64];
            snprintf(want, sizeof want, "Protein                 Gms : %8.3f\n",
                     atof(it->second[2].c_str()) / 2);
            EXPECT_NE(r.out.find(want), std::string::npos) << want << r.out;
        }
}

TEST_F(Sr26Test, TabulixRebuildsTheSameIndex)
{
    if (e2e::tabulix().empty())
        GTEST_SKIP() << "tabulix not built";
    e2e::TempDir copy;
    e2e::Files files = dir_files(db);
    std::string written = files["ahindex.dat"];
    files.erase("ahindex.dat");
    copy.write(files);
    e2e::Run t = e2e::run(e2e::tabulix(), {}, copy.path());
    EXPECT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(t.err, "");
    EXPECT_TRUE(copy.read("ahindex.dat") == written) << "ahindex.dat differs";
}

TEST_F(Sr26Test, BundledDatabaseIsAFreshImport)
{
    std::string bundled = e2e::source_dir() + "/data/db";
    e2e::Files want = dir_files(db);
    e2e::Files have = dir_files(bundled);
    ASSERT_EQ(entries(bundled).size(), 25u) << bundled;
    for (const auto &f : want)
        EXPECT_TRUE(have[f.first] == f.second) << f.first << " differs from a fresh import";
}

}  // namespace
