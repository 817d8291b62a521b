// Faults while nutrscan writes: the meal file and the alias file on a
// full file system, the alias file on a read-only one.  Each run ends with
// a clear message and exit code 1, and the file as it was before.  (The
// index on both, and the meal file on a read-only file system, are tried
// with tabulix's and the meal's own tests.)
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::a_data;
using fixture::a_index;
using fixture::a_out;
using fixture::meal_numbers;
using e2e::SmallFileSystem;

// A meal file as add_to_meal writes it: every amount missing but the
// weight.
std::string meal_file()
{
    std::string text;
    for (int n : meal_numbers)
        text += std::to_string(n) + (n == 900 ? ",     50.00000\n" : ",     -1.00000\n");
    return text;
}

TEST(HostileFaults, MealOnAFullFileSystem)
{
    const std::string err = "I can't write the meal file \"meal\"\n";
    for (bool existing : {true, false}) {
        e2e::TempDir dir;
        SmallFileSystem fs(dir.path());
        if (!fs.mounted())
            GTEST_SKIP() << "needs root to mount a small file system";
        dir.write({{"ah8-01.dat", a_data}, {"ahindex.dat", a_index}});
        if (existing)
            dir.write("meal", meal_file());
        ASSERT_TRUE(fs.fill(dir.file("filler")));
        e2e::Files before = dir.files();

        e2e::Run r = e2e::run(e2e::nutrscan(), {"-m", "A"}, dir.path());
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, a_out) << existing;
        EXPECT_EQ(r.err, err) << existing;
        EXPECT_EQ(r.code, 1) << existing;
        // The old totals as they were, and no temporary file beside them.
        EXPECT_EQ(dir.files(), before) << existing;
    }
}

// An alias file that ends just short of a block boundary: the new line
// would need a block of its own, and a part of it fits before the boundary.
const std::string ALIASES = std::string(4085, '#') + "\n";

TEST(HostileFaults, AliasOnAFullFileSystem)
{
    e2e::TempDir dir;
    SmallFileSystem fs(dir.path());
    if (!fs.mounted())
        GTEST_SKIP() << "needs root to mount a small file system";
    dir.write({{"ah8-01.dat", a_data}, {"ahindex.dat", a_index}, {"ah8-abbr.dat", ALIASES}});
    ASSERT_TRUE(fs.fill(dir.file("filler")));
    e2e::Files before = dir.files();

    e2e::Run r = e2e::run(e2e::nutrscan(), {"-axyz", "A"}, dir.path());
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Can't update alias file ah8-abbr.dat\n");
    EXPECT_EQ(r.code, 1);
    // No part of the line stays behind for the next one to join.
    EXPECT_EQ(dir.files(), before);

    // With room again the line is appended whole.
    ASSERT_EQ(unlink(dir.file("filler").c_str()), 0);
    r = e2e::run(e2e::nutrscan(), {"-axyz", "A"}, dir.path());
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, "Alias file updated.\n");
    EXPECT_EQ(dir.read("ah8-abbr.dat"), ALIASES + "\"XYZ\", \"A\"\n");
}

TEST(HostileFaults, AliasOnAReadOnlyFileSystem)
{
    e2e::TempDir dir;
    SmallFileSystem fs(dir.path());
    if (!fs.mounted())
        GTEST_SKIP() << "needs root to mount a read-only file system";
    for (bool existing : {true, false}) {
        dir.write({{"ah8-01.dat", a_data}, {"ahindex.dat", a_index}});
        if (existing)
            dir.write("ah8-abbr.dat", "\"B\", \"A\"\n");
        else
            unlink(dir.file("ah8-abbr.dat").c_str());
        ASSERT_TRUE(fs.make_read_only());
        e2e::Files before = dir.files();

        e2e::Run r = e2e::run(e2e::nutrscan(), {"-axyz", "A"}, dir.path());
        EXPECT_FALSE(r.timed_out);
        EXPECT_EQ(r.out, "") << existing;
        EXPECT_EQ(r.err, "Can't update alias file ah8-abbr.dat\n") << existing;
        EXPECT_EQ(r.code, 1) << existing;
        EXPECT_EQ(dir.files(), before) << existing;
        ASSERT_EQ(mount(nullptr, dir.path().c_str(), nullptr, MS_REMOUNT, nullptr), 0);
    }
}

}  // namespace
