// nutrimport as installed (by the install_for_tests fixture): run from
// outside the source tree, it finds the daily-amount profiles in the
// share directory beside its bin directory, and says so when there are
// none to find.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

const std::string bin_dir = INSTALLED_BIN_DIR;
const std::string ifct_mini = e2e::source_dir() + "/tests/fixtures/ifct-mini";

bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Every entry of a directory, "." and ".." aside.
std::vector<std::string> entries(const std::string &path)
{
    std::vector<std::string> out;
    if (DIR *d = opendir(path.c_str())) {
        while (const dirent *e = readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..")
                out.push_back(e->d_name);
        closedir(d);
    }
    return out;
}

// The profile tables of a store, row by row.
std::vector<std::string> profile_rows(const std::string &store)
{
    std::vector<std::string> rows = e2e::store_rows(store, "SELECT * FROM profiles ORDER BY id");
    for (const std::string &r :
         e2e::store_rows(store, "SELECT * FROM profile_amounts ORDER BY profile, nutrient"))
        rows.push_back(r);
    return rows;
}

e2e::Options outside()
{
    e2e::Options o;
    o.env = {"NUTR_PROFILES_DIR", "PATH=/usr/bin:/bin"};
    return o;
}

TEST(InstalledNutrimport, TakesTheInstalledProfiles)
{
    e2e::TempDir work;
    e2e::Run installed =
        e2e::run(bin_dir + "/nutrimport", {ifct_mini, work.file("installed")}, "/", outside());
    ASSERT_EQ(installed.code, 0) << installed.err;
    EXPECT_EQ(installed.err, "");
    e2e::Run built = e2e::run(e2e::nutrimport(), {ifct_mini, work.file("built")}, "/", outside());
    ASSERT_EQ(built.code, 0) << built.err;
    std::vector<std::string> want = profile_rows(work.file("built") + "/foods.sqlite");
    EXPECT_GT(want.size(), 100u);
    EXPECT_EQ(profile_rows(work.file("installed") + "/foods.sqlite"), want);
}

// A copy of the program in a directory with no share/ beside it, from a
// build whose install directory holds no profiles either.
TEST(InstalledNutrimport, NoProfilesToFind)
{
    if (is_dir(std::string(BUILD_INSTALL_DATA_DIR) + "/nutrscan/profiles"))
        GTEST_SKIP() << "the profiles are installed in " << BUILD_INSTALL_DATA_DIR;
    e2e::TempDir bin, work;
    std::string copy = bin.file("nutrimport");
    bin.write("nutrimport", e2e::slurp(bin_dir + "/nutrimport"));
    ASSERT_EQ(chmod(copy.c_str(), 0755), 0);
    e2e::Run r = e2e::run(copy, {ifct_mini, work.file("db")}, "/", outside());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nutrimport: cannot find the daily-amount profiles (" +
                         std::string(BUILD_INSTALL_DATA_DIR) +
                         "/nutrscan/profiles); set NUTR_PROFILES_DIR\n");
    EXPECT_EQ(entries(work.path()), std::vector<std::string>()) << "left behind";
}

}  // namespace
