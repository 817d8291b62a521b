// The meal file: reading it, adding a food to it, and replacing it safely.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "meal.h"
#include "nutrients.h"
#include "nutrscan_table.h"

namespace {

// A meal file's text: one line per table row, each amount as the file
// format writes it (a number, a comma, a blank, the amount right-aligned
// in 12 characters with 5 decimals), the rows not given with the text
// others.
std::string meal_text(const std::map<int, std::string> &amounts,
                      const std::string &others = "    -1.00000")
{
    // The rows come out in the order of built_in_table, whatever the map holds. The blank after
    // the comma is added here and the amount brings its own padding: {203, "    12.50000"} gives
    // "203,", one blank, then those 12 characters.
    std::string text;
    for (const NutrientEntry &entry : built_in_table) {
        auto given = amounts.find(entry.number);
        text += std::to_string(entry.number) + ", " +
                (given != amounts.end() ? given->second : others) + "\n";
    }
    return text;
}

// The lines of a meal file text, to build broken ones from.
std::vector<std::string> lines_of(const std::string &text)
{
    // getline takes the line end off and each line gets one back, so joined(lines_of(text)) equals
    // text as long as text ends with a line end.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line + "\n");
    return lines;
}

std::string joined(const std::vector<std::string> &lines)
{
    // Nothing is put between the lines, so a changed element reaches the file exactly as it
    // stands, even without a line end.
    std::string text;
    for (const std::string &line : lines)
        text += line;
    return text;
}

// Each test gets its own scratch directory and a fresh nutrient_table, because load_meal and
// add_to_meal leave their results in that global table. Calls inside EXPECT_EXIT run in a child
// process: their changes to the table are lost with it, but what they do to files stays and can be
// checked afterwards.
class MealFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Undoes what an earlier test left in the table. Tests that never call food() work with
        // these starting amounts.
        std::copy(built_in_table.begin(), built_in_table.end(), nutrient_table);
        char name[] = "/tmp/nutrscan-meal-XXXXXX";
        // mkdtemp writes the final name over the X characters, so name has to be a writable array
        // and is copied only afterwards.
        ASSERT_NE(mkdtemp(name), nullptr);
        dir_ = name;
        meal_ = dir_ + "/meal";
    }
    void TearDown() override
    {
        // A test may stop while the directory is still write-protected, and then its entries could
        // not be deleted without this.
        chmod(dir_.c_str(), 0700);
        std::filesystem::remove_all(dir_);
    }

    static void write(const std::string &path, const std::string &text)
    {
        // The stream is a temporary, closed at the end of the statement, so the bytes are in the
        // file on return. An existing file is emptied and keeps its permission bits.
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string read(const std::string &path)
    {
        // A file that cannot be opened reads as an empty string, the same as an empty file.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The names in a directory, to show that no temporary file stays.
    static std::vector<std::string> names(const std::string &dir)
    {
        std::vector<std::string> found;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            found.push_back(entry.path().filename().string());
        // A directory is listed in no fixed order, so callers compare with a sorted list.
        std::sort(found.begin(), found.end());
        return found;
    }

    // A food as the record loading leaves it.
    static void food(std::initializer_list<std::pair<int, double>> amounts)
    {
        // Every row is first marked as missing, so only the amounts given count as present, and
        // food({}) leaves a food with none.
        for (NutrientEntry &entry : nutrient_table)
            entry.amount = NO_VALUE;
        for (const auto &a : amounts)
            row(a.first).amount = a.second;
    }

    std::string dir_;
    // The path the tests hand to the meal functions. No file exists there until a test makes one;
    // MountedMealFile points it to its own disk.
    std::string meal_;
};

TEST_F(MealFile, FirstAddCreatesTheFile)
{
    // Row 204 has a true 0 and has to be written as 0.00000, while rows not given are written as
    // -1.00000. One third shows the rounding to 5 decimals.
    food({{203, 12.5}, {204, 0.0}, {900, 100.0}, {999, 1.0 / 3.0}});
    add_to_meal(meal_.c_str());
    EXPECT_EQ(read(meal_), meal_text({{203, "    12.50000"},
                                      {204, "     0.00000"},
                                      {900, "   100.00000"},
                                      {999, "     0.33333"}}));
    // The totals stay in the table as well as in the file. With no stored meal the total is the
    // food's own amount, and a missing one stays missing.
    EXPECT_EQ(row(203).amount, 12.5);
    EXPECT_EQ(row(205).amount, NO_VALUE);
    EXPECT_EQ(names(dir_), std::vector<std::string>{"meal"});
}

TEST_F(MealFile, AddingCombinesStoredAndCurrentAmounts)
{
    // Stored lines as a hand would write them too: the reading is lenient
    // about blanks and about what follows the amount.
    std::map<int, std::string> stored = {
        {203, "1.5"}, {204, "  1.5 g"}, {205, "-1"}, {207, "-1"}, {208, "-1.00000"},
        {221, "0"},   {255, "0.0"},     {900, "100"},
    };
    // Built by hand, not with meal_text, so that amounts such as "1.5" follow the comma directly,
    // without blank or padding.
    std::string text;
    for (const NutrientEntry &entry : built_in_table) {
        auto given = stored.find(entry.number);
        text += std::to_string(entry.number) + "," +
                (given != stored.end() ? given->second : " -1") + "\n";
    }
    write(meal_, text);

    struct Case {
        int number;
        double current;
        double total;
    } cases[] = {
        {203, 2.25, 3.75},   // both present: summed
        {204, NO_VALUE, 1.5},  // only stored
        {205, 2.0, 2.0},     // only current
        {207, NO_VALUE, NO_VALUE},
        {208, -3.0, -3.0},   // both missing: the current amount
        {221, NO_VALUE, 0.0},  // a stored 0 is present
        {255, 0.0, 0.0},
        {900, 50.0, 150.0},
    };
    // Clears all rows first, so a row outside the cases is missing on both sides and must come out
    // as -1.00000.
    food({});
    for (const Case &c : cases)
        row(c.number).amount = c.current;
    add_to_meal(meal_.c_str());
    // Row 203 gives 1.5 + 2.25 = 3.75 and row 900 gives 100 + 50 = 150. These values are exact in
    // binary, so comparing doubles for equality is sound.
    for (const Case &c : cases)
        EXPECT_EQ(row(c.number).amount, c.total) << c.number;
    // Row 207 is left out of the map because its total is still missing, which is what meal_text
    // writes for rows not given.
    EXPECT_EQ(read(meal_), meal_text({{203, "     3.75000"},
                                      {204, "     1.50000"},
                                      {205, "     2.00000"},
                                      {208, "    -3.00000"},
                                      {221, "     0.00000"},
                                      {255, "     0.00000"},
                                      {900, "   150.00000"}}));
}

TEST_F(MealFile, NoFoodShownAddsTheStartingZeros)
{
    write(meal_, meal_text({{203, "     3.75000"}, {900, "   150.00000"}}));
    // The amounts as the run starts: all 0.
    add_to_meal(meal_.c_str());
    // A starting 0 is a present amount, so rows stored as -1 become 0.00000, while 203 and 900
    // keep their stored amounts plus 0.
    EXPECT_EQ(read(meal_), meal_text({{203, "     3.75000"}, {900, "   150.00000"}},
                                     "     0.00000"));
}

TEST_F(MealFile, WrittenFileReadsBackAsWritten)
{
    // The values try the limits of the format: one that is rounded, one of 13 characters that must
    // not be cut to 12, one with hundreds of digits, and a tiny negative one that rounds to
    // -0.00000.
    food({{203, 1.0 / 3.0}, {204, 1234567.123456}, {205, 1e300}, {208, -0.000004}});
    add_to_meal(meal_.c_str());
    std::string text = read(meal_);
    EXPECT_NE(text.find("\n204, 1234567.12346\n"), std::string::npos) << "wider than 12";
    EXPECT_NE(text.find("\n208,     -0.00000\n"), std::string::npos);

    // With 42 in every row, an amount that load_meal failed to set would show; otherwise the
    // values left by add_to_meal could hide it.
    for (NutrientEntry &entry : nutrient_table)
        entry.amount = 42.0;
    load_meal(meal_.c_str());
    // What comes back is the rounded amount in the file, not the third that was added.
    EXPECT_EQ(row(203).amount, 0.33333);
    EXPECT_EQ(row(204).amount, 1234567.12346);
    EXPECT_EQ(row(205).amount, 1e300);
    EXPECT_EQ(row(207).amount, NO_VALUE);
    EXPECT_EQ(row(999).amount, NO_VALUE);
    // -0.00000 reads as a zero, which is a present amount.
    EXPECT_EQ(row(208).amount, 0.0);
}

TEST_F(MealFile, LinesAfterTheLastRowAreNotRead)
{
    write(meal_, meal_text({{203, "     2.00000"}}) + "garbage\n\x1a more\n");
    load_meal(meal_.c_str());
    EXPECT_EQ(row(203).amount, 2.0);
    // The loaded 2.0 is now the current amount and is added to the 2.0 in the file, giving 4.0.
    // The rewritten file holds the table rows alone, without the extra text.
    add_to_meal(meal_.c_str());
    EXPECT_EQ(read(meal_), meal_text({{203, "     4.00000"}}));
}

TEST_F(MealFile, CarriageReturnsAreDropped)
{
    std::string text;
    for (const std::string &line : lines_of(meal_text({{203, "     2.00000"}})))
        text += line.substr(0, line.size() - 1) + "\r\n";
    write(meal_, text);
    load_meal(meal_.c_str());
    EXPECT_EQ(row(203).amount, 2.0);
    EXPECT_EQ(row(999).amount, NO_VALUE);
}

TEST_F(MealFile, FileThatCannotBeRead)
{
    std::string missing = dir_ + "/lunch";
    EXPECT_EXIT(load_meal(missing.c_str()), ::testing::ExitedWithCode(1),
                exactly("I can't open the meal file \"" + missing + "\"\n"));
    // A directory does exist, unlike the file above, but has to end with the same message and not
    // with the one for a corrupted file.
    EXPECT_EXIT(load_meal(dir_.c_str()), ::testing::ExitedWithCode(1),
                exactly("I can't open the meal file \"" + dir_ + "\"\n"));
}

TEST_F(MealFile, CorruptedFilesAreRefusedAndLeftAlone)
{
    const std::string good = meal_text({{203, "     2.00000"}});
    std::vector<std::string> lines = lines_of(good);
    std::vector<std::string> swapped = lines;
    // Both lines are well formed and no row is lost, so only the check of the order can refuse
    // this file.
    std::swap(swapped[10], swapped[11]);
    std::vector<std::string> short_file(lines.begin(), lines.end() - 1);
    std::vector<std::string> blank = lines;
    // All rows are still there, but those after the blank line are one line late.
    blank.insert(blank.begin() + 40, "\n");
    // Works on a copy, so each case differs from the good file in its first line alone.
    auto with_first = [&](const std::string &first) {
        std::vector<std::string> changed = lines;
        changed[0] = first;
        return joined(changed);
    };
    // 65739 is 65536 + 203, so a number cut to 16 bits would wrongly pass as 203. In the Ctrl-Z
    // case the last row is in the file, but behind the mark that ends the text.
    struct Case {
        const char *what;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"82 lines", joined(short_file)},
        {"two lines swapped", joined(swapped)},
        {"first line names another number", with_first("204,      2.00000\n")},
        {"number beyond 16 bits", with_first("65739,      2.00000\n")},
        {"no number", with_first(",      2.00000\n")},
        {"no comma", with_first("203      2.00000\n")},
        {"nothing after the comma", with_first("203,\n")},
        {"no number after the comma", with_first("203, two\n")},
        {"one line without its line end, nothing after the comma", "203,"},
        {"blank line among the rows", joined(blank)},
        {"Ctrl-Z before the last row",
         joined(short_file) + "\x1a" + lines.back()},
    };
    for (const Case &c : cases) {
        write(meal_, c.text);
        EXPECT_EXIT(load_meal(meal_.c_str()), ::testing::ExitedWithCode(1),
                    exactly("The meal file is corrupted!\n"))
            << c.what;
        // Gives the add something to change, so a file wrongly accepted would not keep its old
        // text.
        food({{203, 1.0}});
        EXPECT_EXIT(add_to_meal(meal_.c_str()), ::testing::ExitedWithCode(1),
                    exactly("The meal file is corrupted!\n"))
            << c.what;
        EXPECT_EQ(read(meal_), c.text) << c.what;
        EXPECT_EQ(names(dir_), std::vector<std::string>{"meal"}) << c.what;
    }
}

TEST_F(MealFile, SymbolicLinksAreFollowed)
{
    std::filesystem::create_directory(dir_ + "/sub");
    struct Case {
        const char *what;
        std::vector<std::pair<std::string, std::string>> links;  // link, target
        std::string file;  // the file written in the end
    } cases[] = {
        {"relative link", {{"meal", "sub/real"}}, "sub/real"},
        {"absolute link", {{"meal", dir_ + "/sub/real"}}, "sub/real"},
        {"link to a link, read from its own directory",
         {{"meal", "sub/link"}, {"sub/link", "real"}}, "sub/real"},
    };
    for (const Case &c : cases) {
        // Removing the target makes the first add of each case start from a link that leads
        // nowhere.
        std::filesystem::remove_all(dir_ + "/sub");
        std::filesystem::create_directory(dir_ + "/sub");
        for (const auto &link : c.links) {
            // Takes away the link left by the case before, not the file it points to; symlink
            // would fail on a name already in use.
            std::filesystem::remove(dir_ + "/" + link.first);
            ASSERT_EQ(symlink(link.second.c_str(), (dir_ + "/" + link.first).c_str()), 0);
        }
        // A link that leads nowhere yet makes the file it names.
        food({{203, 1.0}});
        add_to_meal(meal_.c_str());
        food({{203, 2.0}});
        add_to_meal(meal_.c_str());
        // 1.0 + 2.0 = 3.0 shows that the second add read through the links what the first one had
        // written.
        EXPECT_EQ(read(dir_ + "/" + c.file), meal_text({{203, "     3.00000"}})) << c.what;
        // Renaming a new file over the link itself would leave a plain file here.
        for (const auto &link : c.links)
            EXPECT_TRUE(std::filesystem::is_symlink(dir_ + "/" + link.first)) << c.what;
    }
    EXPECT_EQ(names(dir_ + "/sub"), (std::vector<std::string>{"link", "real"}));
}

TEST_F(MealFile, PermissionBitsAreKept)
{
    // The owner can read and write in every mode listed, since a file without those rights is
    // refused. 0666 is wider than a usual umask allows a new file to be.
    for (mode_t mode : {0640, 0604, 0600, 0666}) {
        write(meal_, meal_text({}));
        ASSERT_EQ(chmod(meal_.c_str(), mode), 0);
        add_to_meal(meal_.c_str());
        struct stat st;
        ASSERT_EQ(stat(meal_.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
    }
}

TEST_F(MealFile, OwnerIsKept)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    write(meal_, meal_text({}));
    // A file newly made by root would belong to root, so the old owner and group have to be
    // carried over for this to pass.
    ASSERT_EQ(chown(meal_.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(meal_.c_str(), 0640), 0);
    add_to_meal(meal_.c_str());
    struct stat st;
    ASSERT_EQ(stat(meal_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(MealFile, NewFileFollowsTheUmask)
{
    for (mode_t mask : {022, 027, 077, 0}) {
        // The file has to be gone, or the bits of the old one would be kept and the umask would
        // play no part.
        std::filesystem::remove(meal_);
        // The umask belongs to the whole process, so it is changed only around the call and then
        // put back.
        mode_t saved = umask(mask);
        add_to_meal(meal_.c_str());
        umask(saved);
        struct stat st;
        ASSERT_EQ(stat(meal_.c_str(), &st), 0);
        // For mask 027 the result is 0666 & ~027 = 0640. A file left with owner-only bits would
        // pass for 077 alone.
        EXPECT_EQ(st.st_mode & 07777, 0666 & ~mask) << std::oct << mask;
    }
}

TEST_F(MealFile, PathsThatCannotBeWritten)
{
    std::filesystem::create_directory(dir_ + "/sub");
    ASSERT_EQ(mkfifo((dir_ + "/pipe").c_str(), 0600), 0);
    // The link names itself, so following it never reaches a file.
    ASSERT_EQ(symlink("loop", (dir_ + "/loop").c_str()), 0);
    write(dir_ + "/plain", "x");
    for (const std::string &name :
         {std::string("sub"), std::string("pipe"), std::string("loop"),
          std::string("nowhere/meal"), std::string("plain/meal")}) {
        std::string path = dir_ + "/" + name;
        EXPECT_EXIT(add_to_meal(path.c_str()), ::testing::ExitedWithCode(1),
                    exactly("I can't write the meal file \"" + path + "\"\n"))
            << name;
    }
    struct stat st;
    // lstat looks at the name itself: the pipe must still be a pipe, not replaced by a regular
    // file.
    ASSERT_EQ(lstat((dir_ + "/pipe").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(names(dir_), (std::vector<std::string>{"loop", "pipe", "plain", "sub"}));
}

TEST_F(MealFile, FileWeMayNotUpdateIsNotReplaced)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind root";
    const std::string old = meal_text({{203, "     2.00000"}});
    // Neither right, write only, and read only. The directory is writable, so a rename would
    // succeed in each case; the file's own permissions have to stop the update.
    for (mode_t mode : {0000, 0200, 0444}) {
        write(meal_, old);
        ASSERT_EQ(chmod(meal_.c_str(), mode), 0);
        EXPECT_EXIT(add_to_meal(meal_.c_str()), ::testing::ExitedWithCode(1),
                    exactly("I can't write the meal file \"" + meal_ + "\"\n"))
            << std::oct << mode;
        // Read permission is needed for the check that follows; without it read() would return an
        // empty string.
        chmod(meal_.c_str(), 0600);
        EXPECT_EQ(read(meal_), old) << std::oct << mode;
        std::filesystem::remove(meal_);
    }
    // A directory that we cannot write: no temporary file can be made.
    write(meal_, old);
    // Names can still be listed and files opened, but no entry can be added, renamed or removed.
    ASSERT_EQ(chmod(dir_.c_str(), 0500), 0);
    EXPECT_EXIT(add_to_meal(meal_.c_str()), ::testing::ExitedWithCode(1),
                exactly("I can't write the meal file \"" + meal_ + "\"\n"));
    chmod(dir_.c_str(), 0700);
    EXPECT_EQ(read(meal_), old);
    EXPECT_EQ(names(dir_), std::vector<std::string>{"meal"});
}

// A small file system of its own, for the failures that only a full or a
// read-only disk gives.  Needs root; the test is skipped without.
class MountedMealFile : public MealFile {
protected:
    // The base SetUp has to run first because the mount point lies in dir_. GTEST_SKIP returns at
    // once, so the test body does not run, but TearDown still does.
    void SetUp() override
    {
        MealFile::SetUp();
        mount_ = dir_ + "/disk";
        std::filesystem::create_directory(mount_);
        if (geteuid() != 0)
            GTEST_SKIP() << "mounting needs root";
        if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
            GTEST_SKIP() << "cannot mount a tmpfs: " << strerror(errno);
        mounted_ = true;
        meal_ = mount_ + "/meal";
    }
    void TearDown() override
    {
        // The disk has to be unmounted before the base class removes the tree, since a mount point
        // in use cannot be deleted. If it is busy, MNT_DETACH takes it out of the tree anyway.
        if (mounted_ && umount(mount_.c_str()) != 0)
            umount2(mount_.c_str(), MNT_DETACH);
        MealFile::TearDown();
    }

    std::string mount_;
    // Set only once mount has succeeded, so a skipped test does not try to unmount.
    bool mounted_ = false;
};

TEST_F(MountedMealFile, FullDiskLeavesTheOldMeal)
{
    const std::string old = meal_text({{203, "     2.00000"}});
    // Written before the disk is filled, so the old meal has its space.
    write(meal_, old);
    // Fill every block that is left.
    int filler = open((mount_ + "/filler").c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(filler, 0);
    char block[4096] = {};
    while (::write(filler, block, sizeof block) > 0) {
    }
    // Single bytes use up whatever room was too small for a whole block. The :: is needed because
    // the fixture's own write hides the system call.
    while (::write(filler, block, 1) > 0) {
    }
    close(filler);

    food({{203, 1.0}});
    // No room is left for a new file's contents, so the old meal survives only if it is untouched
    // until the new one is complete.
    EXPECT_EXIT(add_to_meal(meal_.c_str()), ::testing::ExitedWithCode(1),
                exactly("I can't write the meal file \"" + meal_ + "\"\n"));
    EXPECT_EQ(read(meal_), old);
    EXPECT_EQ(names(mount_), (std::vector<std::string>{"filler", "meal"}));
}

TEST_F(MountedMealFile, ReadOnlyDiskLeavesTheOldMeal)
{
    const std::string old = meal_text({{203, "     2.00000"}});
    write(meal_, old);
    // Changes the flags of the mounted disk in place, keeping its files. Unlike permission bits, a
    // read-only mount binds root too.
    ASSERT_EQ(mount(nullptr, mount_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << strerror(errno);
    food({{203, 1.0}});
    EXPECT_EXIT(add_to_meal(meal_.c_str()), ::testing::ExitedWithCode(1),
                exactly("I can't write the meal file \"" + meal_ + "\"\n"));
    EXPECT_EQ(read(meal_), old);
    // Nor can a new meal file be made there.
    std::string lunch = mount_ + "/lunch";
    // This path has no old file, so it tries creating a meal where the add above tried replacing
    // one.
    EXPECT_EXIT(add_to_meal(lunch.c_str()), ::testing::ExitedWithCode(1),
                exactly("I can't write the meal file \"" + lunch + "\"\n"));
    EXPECT_EQ(names(mount_), std::vector<std::string>{"meal"});
}

}  // namespace
