// Meals through nutrscan: adding foods with -m, showing the meal, servings,
// and meal files that cannot be read or written.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::meal_numbers;

// The lines after the heading are nutrient number and amount per 100 grams, so the 50 grams used
// below halve them: 204 goes from 81.11 to 40.555 and 208 from 717 to 358.5. A number that is not
// listed here, such as 301, is missing and not zero.
const std::string data01 =
    "01001,\"BUTTER, SALTED\",5,\"1 pat\",5,\"1 cup\",227,0\n"
    "203,0.85\n204,81.11\n205,0.06\n208,717\n255,15.87\n";
// Salt lists 203 and 208 as a real 0 but has no 204 or 205, which lets the tests tell zero from
// missing. At 3000 grams each amount is taken 30 times: 301 becomes 720, 255 becomes 6 and 307
// becomes 1162740.
const std::string data02 =
    "02047,\"SALT, TABLE\",5,\"1 tsp\",6,\"1 cup\",292,0\n"
    "203,0\n208,0\n255,0.2\n301,24\n307,38758\n";
const std::string index_file =
    "\"BUTTER, SALTED\", 0, 1001\n"
    "\"SALT, TABLE\", 0, 2047\n";

void write_database(const e2e::TempDir &dir)
{
    dir.write({{"ah8-01.dat", data01}, {"ah8-02.dat", data02}, {"ahindex.dat", index_file}});
}

// The heading's portions come from the record unchanged, whatever weight is asked for; only the
// amounts are scaled to the 50 grams.
const std::string butter_50 =
    "\nBUTTER, SALTED\n"
    "Mean value per 50.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
    "99.5% Cals from fat, 0.4% Cals from protein, 0.0% Cals from carbs.\n"
    "Food energy             KCal:  358.500  Protein                 Gms :    0.425\n"
    "Carbohydrate, by diff.  Gms :    0.030  Total lipid (fat)       Gms :   40.555\n";
// The energy here is 0, so the line with the shares of calories that butter has is absent.
// Protein, recorded as 0, prints 0.000, while carbohydrate and fat, which the record lacks, print
// -1.000.
const std::string salt_3000 =
    "\nSALT, TABLE\n"
    "Mean value per 3000.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 tsp =  6.00 gm, 1 cup = 292.00 gm\n"
    "Food energy             KCal:    0.000  Protein                 Gms :    0.000\n"
    "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n";

// A meal file: each line the number, a comma, a blank and the amount in
// 12 characters with 5 decimals; the rows not given with others.
std::string meal_text(const std::map<int, std::string> &amounts,
                      const std::string &others = "    -1.00000")
{
    std::string text;
    for (int number : meal_numbers) {
        // The order of the lines comes from meal_numbers, not from the map, and a number given in
        // the map but absent from meal_numbers would drop out without notice. The amounts are
        // pasted in as text, so callers must pad them themselves.
        auto given = amounts.find(number);
        text += std::to_string(number) + ", " + (given != amounts.end() ? given->second : others) +
                "\n";
    }
    return text;
}

// Half of each per-100-gram value of butter, for example 15.87 to 7.935 for 255. Row 900 holds the
// weight eaten, which the display shows as the total weight. Rows that butter lacks, such as 301
// and 307, keep the default -1.
const std::string butter_meal = meal_text({{203, "     0.42500"},
                                           {204, "    40.55500"},
                                           {205, "     0.03000"},
                                           {208, "   358.50000"},
                                           {255, "     7.93500"},
                                           {900, "    50.00000"}});
// Butter and salt: what only one of them has comes from that one, what
// neither has stays missing; sodium grows past a million.
const std::string butter_salt_meal = meal_text({{203, "     0.42500"},
                                                {204, "    40.55500"},
                                                {205, "     0.03000"},
                                                {208, "   358.50000"},
                                                {255, "    13.93500"},
                                                {301, "   720.00000"},
                                                {307, "1162740.00000"},
                                                {900, "  3050.00000"}});

e2e::Options env(const std::vector<std::string> &vars)
{
    e2e::Options o;
    o.env = vars;
    return o;
}

// The steps build on each other: the first run creates the meal file, the second adds to it, and
// the displays then read the sum of both. Reordering them changes each later expectation.
TEST(Meal, AddingFoodsAndShowingTheMeal)
{
    e2e::TempDir dir;
    write_database(dir);

    e2e::Run r = e2e::run(e2e::nutrscan(), {"-m", "^BUTTER", "50"}, dir.path());
    EXPECT_EQ(r.out, butter_50);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(dir.read("meal"), butter_meal);

    // The salt is added to the rows butter left: 255 becomes 7.935 + 6 = 13.935 and 900 becomes 50
    // + 3000 = 3050. Row 301 was -1 and must become 720, not 719, and row 204 must stay 40.555,
    // because a missing amount takes no part in the sum.
    r = e2e::run(e2e::nutrscan(), {"-m", "^SALT", "3000"}, dir.path());
    EXPECT_EQ(r.out, salt_3000);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(dir.read("meal"), butter_salt_meal);

    struct Display {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        // With two servings 3050 grams show as 1525.0 and 358.5 KCal as 179.250, while the shares
        // of calories stay the same, since both sides of each ratio are halved. In the full report
        // the last column is the amount against a daily value: 720 at 90.0% means 800. Water has
        // no such value, so its column is blank.
        std::string out;
    } displays[] = {
        {"short", {"-m"}, {},
         "Nutrition information for meal: meal             \n"
         "Total Weight            Gms :   3050.0\n"
         "99.5% Cals from fat, 0.4% Cals from protein, 0.0% Cals from carbs.\n"
         "Food energy             KCal:  358.500  Protein                 Gms :    0.425\n"
         "Carbohydrate, by diff.  Gms :    0.030  Total lipid (fat)       Gms :   40.555\n"},
        {"two servings: every amount halved, the weight too", {"-s2", "-m"}, {},
         "Nutrition information for meal: meal             \n"
         "Total Weight            Gms :   1525.0\n"
         "99.5% Cals from fat, 0.4% Cals from protein, 0.0% Cals from carbs.\n"
         "Food energy             KCal:  179.250  Protein                 Gms :    0.212\n"
         "Carbohydrate, by diff.  Gms :    0.015  Total lipid (fat)       Gms :   20.277\n"},
        // Wide: the heading and the weight share a line; seven cells, the
        // last line closed by the report, and no line end after it.
        {"full report, two columns", {"-R", "-m"}, {"COLUMNS=120"},
         "Nutrition information for meal: meal             "
         "Total Weight            Gms :   3050.0\n"
         "99.5% Cals from fat, 0.4% Cals from protein, 0.0% Cals from carbs.\n"
         "\nName                    Unit    Amount    %RDA   "
         "Name                    Unit    Amount    %RDA\n"
         "Protein                 Gms :    0.425     0.7%  "
         "Total lipid (fat)       Gms :   40.555    42.0%\n"
         "Carbohydrate, by diff.  Gms :    0.030     0.0%  "
         "Food energy             KCal:  358.500    12.4%\n"
         "Water                   Gms :   13.935           "
         "Calcium                 Mg  :  720.000    90.0%\n"
         "Sodium                  Mg  :1162740.000  232548.0%  \n"},
    };
    for (const Display &d : displays) {
        r = e2e::run(e2e::nutrscan(), d.args, dir.path(), env(d.env));
        EXPECT_EQ(r.out, d.out) << d.what;
        EXPECT_EQ(r.err, "") << d.what;
        EXPECT_EQ(r.code, 0) << d.what;
    }
    // Showing the meal leaves it as it was.
    EXPECT_EQ(dir.read("meal"), butter_salt_meal);
}

TEST(Meal, NamedFileAndNoFoodShown)
{
    e2e::TempDir dir;
    write_database(dir);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-mlunch", "^BUTTER", "50"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(dir.read("lunch"), butter_meal);
    EXPECT_FALSE(dir.exists("meal"));

    // Nothing but the database and the meal, no temporary file.
    EXPECT_EQ(dir.files().size(), 4u);
}

// A run that shows no food leaves the meal as it was, and does not make
// one: a name that matches nothing is an error, names matched but none
// shown (every answer n, q first, no answer to be had) are not.
TEST(Meal, NoFoodShownLeavesTheMealAlone)
{
    // The input is what the program reads as answers to the questions of -i, one character for
    // each, and err holds the questions as well as any message. The pattern \"a\" matches both
    // foods in either letter case, so \"nn\" answers two questions, while \"q\" or the end of
    // input stops after the first.
    struct Case {
        std::string what;
        std::vector<std::string> args;
        std::string input;
        std::string err;
        int code;
    } cases[] = {
        {"no name matches", {"-mlunch", "^nothing"}, "",
         "No food matches \"^nothing\"; the meal is unchanged.\n", 1},
        {"no name matches, full report", {"-R", "-mlunch", "nOtHiNg", "50"}, "",
         "No food matches \"nOtHiNg\"; the meal is unchanged.\n", 1},
        {"no name matches, asked", {"-i", "-mlunch", "^NOTHING"}, "",
         "No food matches \"^NOTHING\"; the meal is unchanged.\n", 1},
        {"every answer n", {"-i", "-mlunch", "a"}, "nn", "List BUTTER, SALTED? \nList SALT, TABLE? \n",
         0},
        {"q first", {"-i", "-mlunch", "a"}, "q", "List BUTTER, SALTED? \n", 0},
        {"no answer to be had", {"-i", "-mlunch", "a"}, "", "List BUTTER, SALTED? \n", 0},
    };
    for (const Case &c : cases) {
        // Each case runs twice, since leaving an existing meal alone and not creating a new one
        // are separate ways to go wrong.
        for (bool existing : {true, false}) {
            e2e::TempDir dir;
            write_database(dir);
            if (existing)
                dir.write("lunch", butter_meal);
            // The snapshot covers names and contents of the whole directory, so the comparison
            // after the run also catches a stray temporary file or a changed database.
            e2e::Files before = dir.files();
            e2e::Options o;
            o.input = c.input;
            e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path(), o);
            EXPECT_EQ(r.out, "") << c.what;
            EXPECT_EQ(r.err, c.err) << c.what;
            EXPECT_EQ(r.code, c.code) << c.what;
            EXPECT_EQ(dir.files(), before) << c.what << (existing ? ", existing meal" : ", no meal");
        }
    }
}

TEST(Meal, CorruptedFileIsLeftUntouched)
{
    e2e::TempDir dir;
    write_database(dir);
    std::string text = butter_meal;
    // Each text breaks one rule of the format: the number of lines, the expected number at the
    // start of a line, or an amount after the comma. The third guards against a number cut to 16
    // bits, where 65739 would turn into 203 and pass as valid.
    const std::string broken[] = {
        text.substr(0, text.rfind("999,")),                    // 82 lines
        "204" + text.substr(3),                                // another first number
        "65739" + text.substr(3),                              // 203 + 65536
        "203,\n" + text.substr(text.find('\n') + 1),           // no amount
    };
    for (const std::string &meal : broken) {
        dir.write("meal", meal);
        e2e::Run r = e2e::run(e2e::nutrscan(), {"-m", "^BUTTER", "50"}, dir.path());
        // The food is still printed in full although the meal cannot be updated; the failure shows
        // only in the message and the exit code. Showing the meal, further down, has nothing else
        // to print, so its output is empty.
        EXPECT_EQ(r.out, butter_50);
        EXPECT_EQ(r.err, "The meal file is corrupted!\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(dir.read("meal"), meal);

        r = e2e::run(e2e::nutrscan(), {"-m"}, dir.path());
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "The meal file is corrupted!\n");
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(dir.files().size(), 4u);
    }
}

TEST(Meal, LinkedMealFile)
{
    e2e::TempDir dir;
    write_database(dir);
    ASSERT_EQ(mkdir(dir.file("meals").c_str(), 0755), 0);
    // The link's target does not exist yet, only its directory does. The first run therefore has
    // to create meals/today through the link, and the second has to update it there. Two portions
    // of 50 grams bring the rows to the record's own per-100-gram values.
    ASSERT_EQ(symlink("meals/today", dir.file("meal").c_str()), 0);
    for (const char *portion : {"50", "50"}) {
        e2e::Run r = e2e::run(e2e::nutrscan(), {"-m", "^BUTTER", portion}, dir.path());
        EXPECT_EQ(r.code, 0);
    }
    struct stat st;
    // lstat looks at the link itself, where stat would follow it and report a regular file. This
    // check fails if the program put a new file in the place of the link.
    ASSERT_EQ(lstat(dir.file("meal").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(e2e::slurp(dir.file("meals/today")), meal_text({{203, "     0.85000"},
                                                             {204, "    81.11000"},
                                                             {205, "     0.06000"},
                                                             {208, "   717.00000"},
                                                             {255, "    15.87000"},
                                                             {900, "   100.00000"}}));
}

// A directory in which no file can be made or changed: a read-only mount
// as root (whom permissions do not stop), a directory without write
// permission otherwise.
class ReadOnlyDirectory {
public:
    // The directory starts out writable so that a test can place files in it, and becomes
    // read-only with make_read_only(). If the mount fails, why_not() is not empty and the test
    // should skip instead of going on.
    explicit ReadOnlyDirectory(const std::string &path) : path_(path)
    {
        mkdir(path_.c_str(), 0755);
        if (geteuid() == 0) {
            if (mount("tmpfs", path_.c_str(), "tmpfs", 0, "size=64k,mode=0755") != 0) {
                why_not_ = std::string("cannot mount a tmpfs: ") + strerror(errno);
                return;
            }
            mounted_ = true;
        }
    }
    // Undoes the setup so that the enclosing temporary directory can be removed. An object of this
    // class must therefore be declared after its TempDir, as locals are destroyed in reverse
    // order. If the mount is still busy, it is detached lazily. The chmod comes last, so that it
    // reaches the directory underneath and not the mount.
    ~ReadOnlyDirectory()
    {
        if (mounted_ && umount(path_.c_str()) != 0)
            umount2(path_.c_str(), MNT_DETACH);
        chmod(path_.c_str(), 0755);
    }
    const std::string &why_not() const { return why_not_; }
    bool make_read_only()
    {
        // With MS_REMOUNT the source and the type are ignored, hence the null pointers; the mount
        // keeps its files and only turns read-only.
        if (mounted_)
            return mount(nullptr, path_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        // Mode 0555 keeps read and search permission, so a meal already inside can still be opened
        // and shown.
        return chmod(path_.c_str(), 0555) == 0;
    }

private:
    std::string path_;
    std::string why_not_;
    bool mounted_ = false;
};

TEST(Meal, ReadOnlyDirectory)
{
    e2e::TempDir dir;
    write_database(dir);
    ReadOnlyDirectory ro(dir.file("ro"));
    if (!ro.why_not().empty())
        GTEST_SKIP() << ro.why_not();
    // The meal has to be written before make_read_only(), as nothing can be placed there
    // afterwards.
    dir.write("ro/meal", butter_meal);
    ASSERT_TRUE(ro.make_read_only());

    // One name has a file already and the other has none, so both updating and creating are
    // refused. In both cases the food itself is still shown.
    for (const char *name : {"meal", "lunch"}) {
        std::string path = dir.file(std::string("ro/") + name);
        e2e::Run r = e2e::run(e2e::nutrscan(), {"-m" + path, "^BUTTER", "50"}, dir.path());
        EXPECT_EQ(r.out, butter_50) << name;
        EXPECT_EQ(r.err, "I can't write the meal file \"" + path + "\"\n") << name;
        EXPECT_EQ(r.code, 1) << name;
    }
    EXPECT_EQ(e2e::slurp(dir.file("ro/meal")), butter_meal);
    EXPECT_NE(access(dir.file("ro/lunch").c_str(), F_OK), 0);

    // The meal can still be shown from there.
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-m" + dir.file("ro/meal")}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "");
}

}  // namespace
