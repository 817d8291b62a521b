// nutrdb at the edges of its command line: what another user could plant,
// what a name or an argument holds, and where the output goes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

const std::string bundled_store = e2e::source_dir() + "/data/db/foods.sqlite";

// A database directory holding a copy of the bundled store.
struct Database {
    e2e::TempDir dir;
    Database() { dir.write("foods.sqlite", e2e::slurp(bundled_store)); }
    std::string path() const { return dir.path(); }
    std::string store() const { return dir.read("foods.sqlite"); }
    // Compared whole, never printed: a store is megabytes.
    bool unchanged_since(const std::string &before) const { return store() == before; }
};

e2e::Run nutrdb(const std::vector<std::string> &args, const std::string &db,
                std::vector<std::string> env = {}, e2e::Options o = e2e::Options())
{
    o.env = std::move(env);
    o.env.push_back("NUTRDB=" + db);
    return e2e::run(e2e::nutrdb(), args, db, o);
}

// One line on standard error that says what, exit code, nothing on
// standard output.
void expect_refusal(const e2e::Run &r, int code, const std::string &what, const std::string &name)
{
    EXPECT_EQ(r.code, code) << name << ": " << r.err;
    EXPECT_EQ(r.out, "") << name;
    EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << name << ": " << r.err;
    EXPECT_NE(r.err.find(what), std::string::npos) << name << ": " << r.err;
}

// A name with control bytes in a message reaches a pipe with them shown,
// as on a terminal: no byte but the closing line end below 32, and none
// of 127.
TEST(NutrdbMessages, ControlBytesOfADirectoryAreShownOnAPipe)
{
    const std::string odd = "db\x1b]0;T\x07\tx\x7f";
    const std::string odd_shown = "db^[]0;T^G^Ix^?";
    e2e::TempDir top;
    std::string holder = top.file(odd);
    ASSERT_EQ(mkdir(holder.c_str(), 0755), 0);
    top.write(odd + "/foods.sqlite", e2e::slurp(bundled_store));
    e2e::Run added = nutrdb({"log", "add", "1123", "1"}, holder);
    ASSERT_EQ(added.code, 0) << added.err;

    struct Case {
        const char *name;
        std::vector<std::string> args;
        std::string db;
        int code;
        std::string says;
    } cases[] = {
        {"no database", {"find", "egg"}, top.file("none" + odd), 1,
         "no database in " + top.file("none" + odd_shown)},
        {"init into a database", {"init", holder}, top.path(), 1,
         top.file(odd_shown) + " already holds a database"},
        {"import over a diary", {"import", top.path()}, holder, 2,
         "the diary of " + top.file(odd_shown) + " holds entries"},
    };
    for (const Case &c : cases) {
        e2e::Options o;
        o.env = {"NUTRDB=" + c.db, "XDG_CONFIG_HOME=" + top.file("config")};
        e2e::Run r = e2e::run(e2e::nutrdb(), c.args, top.path(), o);
        expect_refusal(r, c.code, c.says, c.name);
        for (size_t i = 0; i + 1 < r.err.size(); i++) {
            unsigned char b = static_cast<unsigned char>(r.err[i]);
            EXPECT_TRUE(b >= 32 && b != 127) << c.name << ": byte " << int(b) << " in " << r.err;
        }
        EXPECT_EQ(r.err.back(), '\n') << c.name;
    }
}

// The other programs' messages keep their bytes as they are.
TEST(NutrdbMessages, OtherProgramsKeepTheirBytes)
{
    e2e::TempDir dir;
    dir.write("bad.rda", "100,1,1, \"X\x1b\"\n");
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-Rbad.rda", "-x"}, dir.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "RDA file error! Offending line contains:\n'100,1,1, \"X\x1b\"\n'\n");
}

}  // namespace
