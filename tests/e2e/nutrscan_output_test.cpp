// A standard output that cannot be written is a failure, never a silent
// success, and nothing is added to a meal then.
#include <gtest/gtest.h>

#include "e2e.h"
#include "fixture_db.h"

namespace {

// Runs nutrscan with its standard output closed or on /dev/full, then checks for exit code 1, the
// exact error text and a directory that gained no file.
TEST(Output, ClosedOrFullStandardOutput)
{
    for (bool closed : {true, false}) {
        e2e::TempDir dir;
        fixture::write(dir);
        e2e::Options o;
        if (closed)
            o.close_stdout = true;
        else
            o.stdout_path = "/dev/full";
        for (std::vector<std::string> args : {std::vector<std::string>{"BUTTER"},
                                              std::vector<std::string>{"-R", "BUTTER"},
                                              std::vector<std::string>{"-m", "BUTTER"}}) {
            e2e::Run r = e2e::run(e2e::nutrscan(), args, dir.path(), o);
            EXPECT_EQ(r.code, 1) << closed << args[0];
            EXPECT_EQ(r.err, "Can't write to standard output!\n") << closed << args[0];
        }
        EXPECT_FALSE(dir.exists("meal"));
        // The database alone accounts for the four files, so a leftover temporary file would fail
        // here too.
        EXPECT_EQ(dir.files().size(), 4u);
    }
}

TEST(Output, ErrorAfterPartialOutputKeepsItsOwnCode)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // Record 5001 leads to ah8-05.dat, which is not there, so the run meets two failures in turn:
    // the missing file, then the butter reports that cannot be written out.
    dir.write("ahindex.dat", fixture::index() + "\"BUTTER X\", 0, 5001\n");
    e2e::Options o;
    o.stdout_path = "/dev/full";
    e2e::Run r = e2e::run(e2e::nutrscan(), {"BUTTER"}, dir.path(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Can't open required file ah8-05.dat\nCan't write to standard output!\n");
}

}  // namespace
