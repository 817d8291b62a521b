// nutrdb, the shell front end, as the build configures it: init never
// copies the bundled files over a database that is already there.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

#ifndef NUTRDB_SCRIPT
#define NUTRDB_SCRIPT ""
#endif

// One database directory before init: the files in it.
struct InitCase {
    const char *name;
    e2e::Files files;
    const char *file_named;
};

TEST(NutrdbInit, RefusesADirectoryThatHoldsADatabaseFile)
{
    if (std::string(NUTRDB_SCRIPT).empty() || access(NUTRDB_SCRIPT, R_OK) != 0)
        GTEST_SKIP() << "nutrdb not configured";
    const std::vector<InitCase> cases = {
        {"an edited data file without its index",
         {{"ah8-01.dat", "01001,\"MY BUTTER\",0,\"1 pat\",5,\"1 tbsp\",14,0\n"}}, "ah8-01.dat"},
        {"an index alone", {{"ahindex.dat", "\"BUTTER\", 0, 1001\n"}}, "ahindex.dat"},
        {"an alias file", {{"ah8-abbr.dat", "\"BS\" \"BUTTER, SALTED\"\n"}}, "ah8-abbr.dat"},
        {"a name override file", {{"ah8-man.dat", " 1001 SALTED BUTTER\n"}}, "ah8-man.dat"},
        {"a meal", {{"meal", "1.0\n"}}, "meal"},
    };
    for (const InitCase &c : cases) {
        for (bool by_argument : {false, true}) {
            e2e::TempDir home;
            std::string db = home.file("db");
            ASSERT_EQ(mkdir(db.c_str(), 0755), 0);
            for (const auto &f : c.files)
                home.write("db/" + f.first, f.second);
            e2e::Options o;
            o.env = {"HOME=" + home.path()};
            // configure_file leaves the script without its execute bit.
            std::vector<std::string> args = {NUTRDB_SCRIPT, "init"};
            if (by_argument)
                args.push_back(db);
            else
                o.env.push_back("NUTRDB=" + db);
            e2e::Run r = e2e::run("/bin/sh", args, home.path(), o);
            EXPECT_EQ(r.code, 1) << c.name;
            EXPECT_EQ(r.err, "nutrdb: " + db + " already holds a database (" + c.file_named +
                                 "); nothing is changed\n")
                << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            e2e::Files after;
            for (const auto &f : c.files)
                after[f.first] = e2e::slurp(db + "/" + f.first);
            EXPECT_EQ(after, c.files) << c.name;
            // Nothing was added either.
            struct stat st;
            EXPECT_NE(stat((db + "/rda").c_str(), &st), 0) << c.name;
            EXPECT_NE(stat((db + "/ah8-02.dat").c_str(), &st), 0) << c.name;
        }
    }

    // An RDA directory counts too.
    e2e::TempDir home;
    std::string db = home.file("db");
    ASSERT_EQ(mkdir(db.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((db + "/rda").c_str(), 0755), 0);
    e2e::Options o;
    o.env = {"HOME=" + home.path(), "NUTRDB=" + db};
    e2e::Run r = e2e::run("/bin/sh", {NUTRDB_SCRIPT, "init"}, home.path(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "nutrdb: " + db + " already holds a database (rda); nothing is changed\n");
}

}  // namespace
