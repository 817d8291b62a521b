// The database files of a directory replaced while the directory stays
// where it is: imports at the same time, a meal added during an import,
// an init ended by a signal, an install that a killed run left half done,
// a directory that may not be written, and the user's own files, which no
// import touches.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

using e2e::entries;
using e2e::start;
using e2e::wait_for;

std::string fixture(const std::string &name)
{
    return e2e::source_dir() + "/tests/fixtures/" + name;
}

// The files that make a database, which an import replaces.
std::vector<std::string> database_names()
{
    std::vector<std::string> names;
    for (int n = 1; n <= 21; n++) {
        char name[16];
        snprintf(name, sizeof name, "ah8-%02d.dat", n);
        names.push_back(name);
    }
    for (const char *name : {"ah8-99.dat", "ah8-man.dat", "ahindex.dat", "foods.sqlite"})
        names.push_back(name);
    return names;
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}


bool has_entry_starting(const std::string &dir, const std::string &start)
{
    for (const std::string &n : entries(dir))
        if (n.compare(0, start.size(), start) == 0)
            return true;
    return false;
}

// The database files of a directory and what they hold; a missing one
// is left out.
e2e::Files database_files(const std::string &dir)
{
    e2e::Files files;
    for (const std::string &name : database_names())
        if (exists(dir + "/" + name))
            files[name] = e2e::slurp(dir + "/" + name);
    return files;
}

void write_file(const std::string &path, const std::string &text)
{
    FILE *f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    ASSERT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
    ASSERT_EQ(fclose(f), 0);
}

void write_files(const std::string &dir, const e2e::Files &files)
{
    mkdir(dir.c_str(), 0755);
    for (const auto &f : files)
        write_file(dir + "/" + f.first, f.second);
}

// A user's home with a database directory db in it; nutrdb runs with
// NUTRDB set to it.
struct Home {
    e2e::TempDir tmp;
    std::string db = tmp.file("db");
    std::vector<std::string> env = {"HOME=" + tmp.path(), "XDG_CONFIG_HOME=" + tmp.file("config"),
                                    "NUTRDB=" + db};

    e2e::Run nutrdb(const std::vector<std::string> &args) const
    {
        e2e::Options o;
        o.env = env;
        return e2e::run(e2e::nutrdb(), args, tmp.path(), o);
    }
};

bool ended(pid_t pid, int *code)
{
    int status;
    if (waitpid(pid, &status, WNOHANG) != pid)
        return false;
    *code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return true;
}

// Waits until what holds, or the process ends first (false).
bool wait_until(pid_t pid, const std::function<bool()> &what, int *code)
{
    for (;;) {
        if (what())
            return true;
        if (ended(pid, code))
            return false;
        usleep(100);
    }
}

// The database that nutrimport makes of a source, as a reference.
e2e::Files imported(const std::string &source)
{
    e2e::TempDir tmp;
    e2e::Run r = e2e::run(e2e::nutrimport(), {source, tmp.file("db")}, tmp.path());
    EXPECT_EQ(r.code, 0) << r.err;
    return database_files(tmp.file("db"));
}

// A release of about foods foods with 60 values each, spread over the
// food groups of data files 1 to 20, long enough to import that other
// runs can be started during it.
e2e::Files big_release(int foods)
{
    e2e::Files f;
    std::string groups, nutr, des, values;
    // Each food keeps its NDB number's serial, at most 1000 to a file.
    int per_group = std::min(foods / 20, 1000);
    for (int g = 1; g <= 20; g++) {
        char line[80];
        snprintf(line, sizeof line, "~%02d00~^~Group %d~\r\n", g, g);
        groups += line;
    }
    for (int n = 0; n < 60; n++)
        nutr += "~" + std::to_string(500 + n) + "~^~g~^~X~^~X~^~2~^~600~\r\n";
    for (int g = 1; g <= 20; g++) {
        for (int i = 0; i < per_group; i++) {
            char ndb[16], line[200];
            snprintf(ndb, sizeof ndb, "%02d%03d", g, i);
            snprintf(line, sizeof line, "~%s~^~%02d00~^~Food %s~^~~^~~^~~^~~^~~^0^~~^^^^\r\n", ndb,
                     g, ndb);
            des += line;
            for (int n = 0; n < 60; n++)
                values += std::string("~") + ndb + "~^~" + std::to_string(500 + n) +
                          "~^12.345^0^^~4~^~NC~^~~^~~^^^^^^^~~^11/1976^\r\n";
        }
    }
    f["FD_GROUP.txt"] = groups;
    f["NUTR_DEF.txt"] = nutr;
    f["FOOD_DES.txt"] = des;
    f["NUT_DATA.txt"] = values;
    f["WEIGHT.txt"] = "";
    return f;
}

class DatabaseInstall : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (e2e::nutrimport().empty() || e2e::nutrdb().empty() || e2e::nutrscan().empty() ||
            e2e::tabulix().empty())
            GTEST_SKIP() << "the programs are not built";
    }
};

// Two imports at once, by nutrdb or by nutrimport: each waits for the
// other's install, both succeed, and the directory holds one of the two
// databases whole, the index the one its data files give, nothing left
// over.
TEST_F(DatabaseInstall, ParallelImportsLeaveOneWholeDatabase)
{
    const e2e::Files usda = imported(fixture("sr-mini"));
    const e2e::Files ifct = imported(fixture("ifct-mini"));
    ASSERT_EQ(usda.size(), 25u);
    ASSERT_EQ(ifct.size(), 25u);
    struct Importer {
        const char *name;
        std::function<void(const Home &)> prepare;
        std::function<pid_t(const Home &, const std::string &source)> start;
    };
    const std::vector<Importer> importers = {
        {"nutrdb import",
         [](const Home &h) { ASSERT_EQ(h.nutrdb({"init", "--from", "ifct"}).code, 0); },
         [](const Home &h, const std::string &source) {
             return start(e2e::nutrdb(), {"import", source}, "/", h.env);
         }},
        {"nutrimport", [&](const Home &h) { write_files(h.db, ifct); },
         [](const Home &h, const std::string &source) {
             return start(e2e::nutrimport(), {source, h.db}, "/");
         }},
    };
    for (const Importer &importer : importers) {
        Home home;
        importer.prepare(home);
        std::set<std::string> around = entries(home.tmp.path());
        std::set<std::string> inside = entries(home.db);
        for (int round = 0; round < 20; round++) {
            pid_t a = importer.start(home, fixture("sr-mini"));
            pid_t b = importer.start(home, fixture("ifct-mini"));
            EXPECT_EQ(wait_for(a), 0) << importer.name << round;
            EXPECT_EQ(wait_for(b), 0) << importer.name << round;
            e2e::Files got = database_files(home.db);
            EXPECT_TRUE(got == usda || got == ifct) << importer.name << ": a mixed database";
            EXPECT_EQ(entries(home.db), inside) << importer.name;
            EXPECT_EQ(entries(home.tmp.path()), around) << importer.name;
            // tabulix writes the same index from the data files.
            e2e::Run r = e2e::run(e2e::tabulix(), {}, home.db);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(database_files(home.db), got) << importer.name;
        }
    }
}

// nutrscan -m in the database directory during an import waits for the
// import's lock like every other writer, and its food lands in the meal
// that was there, as it would without the import.
TEST_F(DatabaseInstall, MealAddedDuringAnImportLands)
{
    e2e::TempDir release;
    write_files(release.file("sr"), big_release(4000));
    const std::vector<std::string> add = {"-m", "^amaranth seed, black$", "100"};
    // The same two additions without an import.
    Home control;
    ASSERT_EQ(control.nutrdb({"init", "--from", "ifct"}).code, 0);
    for (int i = 0; i < 2; i++)
        ASSERT_EQ(e2e::run(e2e::nutrscan(), add, control.db).code, 0);
    const std::string meal = e2e::slurp(control.db + "/meal");
    ASSERT_FALSE(meal.empty());

    bool during = false;
    for (int attempt = 0; attempt < 10 && !during; attempt++) {
        Home home;
        ASSERT_EQ(home.nutrdb({"init", "--from", "ifct"}).code, 0);
        ASSERT_EQ(e2e::run(e2e::nutrscan(), add, home.db).code, 0);
        pid_t import = start(e2e::nutrdb(), {"import", release.file("sr")}, "/", home.env);
        int code = -1;
        // The import holds the lock from its look at the diary to its
        // install; its build directory shows that it is under way.
        if (wait_until(import, [&] { return has_entry_starting(home.db, ".new-"); }, &code)) {
            during = !ended(import, &code);
            e2e::Run r = e2e::run(e2e::nutrscan(), add, home.db);
            EXPECT_EQ(r.code, 0) << r.err;
            EXPECT_EQ(r.err, "");
            if (during)
                code = wait_for(import);
            EXPECT_EQ(e2e::slurp(home.db + "/meal"), meal);
        }
        EXPECT_EQ(code, 0);
        EXPECT_NE(e2e::slurp(home.db + "/ah8-20.dat").find("\"FOOD 20000\""), std::string::npos);
        EXPECT_FALSE(has_entry_starting(home.db, ".new-"));
    }
    EXPECT_TRUE(during) << "no meal was added while an import ran";
}

// An init ended by SIGTERM leaves nothing, at any of several moments, and
// the next init works.  The last moment is made to last: the test holds
// the directory's update lock, so init waits with everything built.
TEST_F(DatabaseInstall, InitEndedBySignalLeavesNothing)
{
    struct Moment {
        const char *name;
        std::function<bool(const std::string &db)> reached;
        bool hold_lock;
    };
    auto build_has = [](const std::string &db, const std::string &name) {
        for (const std::string &n : entries(db))
            if (n.compare(0, 5, ".new-") == 0 && exists(db + "/" + n + "/" + name))
                return true;
        return false;
    };
    const std::vector<Moment> moments = {
        {"the directory made", [](const std::string &db) { return exists(db); }, false},
        {"copying the store",
         [&](const std::string &db) { return build_has(db, "foods.sqlite"); }, false},
        {"the index written",
         [&](const std::string &db) { return build_has(db, "ahindex.dat"); }, false},
        {"everything built, waiting for the lock",
         [](const std::string &db) { return exists(db + "/rda/fda-dv-2016.rda"); }, true},
    };
    for (const Moment &m : moments) {
        bool caught = false;
        for (int attempt = 0; attempt < 20 && !caught; attempt++) {
            Home home;
            int lock = -1;
            if (m.hold_lock) {
                ASSERT_EQ(mkdir(home.db.c_str(), 0755), 0);
                lock = open(home.db.c_str(), O_RDONLY | O_DIRECTORY);
                ASSERT_EQ(flock(lock, LOCK_EX), 0);
            }
            std::set<std::string> before = entries(home.tmp.path());
            std::set<std::string> inside = entries(home.db);
            pid_t init = start(e2e::nutrdb(), {"init"}, home.tmp.path(), home.env);
            int code = -1;
            if (wait_until(init, [&] { return m.reached(home.db); }, &code)) {
                kill(init, SIGTERM);
                code = wait_for(init);
            }
            if (lock >= 0)
                close(lock);
            if (code == 0)
                continue;  // it was done before the signal came
            caught = true;
            EXPECT_EQ(code, 128 + SIGTERM) << m.name;
            EXPECT_EQ(entries(home.tmp.path()), before) << m.name;
            EXPECT_EQ(entries(home.db), inside) << m.name;
            e2e::Run again = home.nutrdb({"init"});
            EXPECT_EQ(again.code, 0) << m.name << ": " << again.err;
            EXPECT_EQ(database_files(home.db), database_files(e2e::source_dir() + "/data/db"))
                << m.name;
        }
        EXPECT_TRUE(caught) << m.name << ": never reached before init was done";
    }
}

// A run killed while it put its files in place leaves the complete build
// under .install with some files moved already, and the old store's
// journal beside it: every program that looks finishes the install first.
TEST_F(DatabaseInstall, InterruptedInstallIsFinishedByTheNextRun)
{
    const e2e::Files usda = imported(fixture("sr-mini"));
    const e2e::Files ifct = imported(fixture("ifct-mini"));
    e2e::TempDir not_a_release;
    struct Runner {
        const char *name;
        std::function<e2e::Run(const Home &)> run;
        int code;
    };
    const std::vector<Runner> runners = {
        {"nutrimport",
         [&](const Home &h) {
             return e2e::run(e2e::nutrimport(), {not_a_release.path(), h.db}, h.tmp.path());
         },
         1},
        {"tabulix", [](const Home &h) { return e2e::run(e2e::tabulix(), {}, h.db); }, 0},
        {"nutrdb import",
         [&](const Home &h) { return h.nutrdb({"import", not_a_release.path()}); }, 1},
        {"nutrdb init", [](const Home &h) { return h.nutrdb({"init", h.db}); }, 1},
    };
    for (const Runner &runner : runners) {
        Home home;
        write_files(home.db, usda);
        e2e::Files rest = ifct;
        // The data files up to 05 are in place already.
        for (const char *moved : {"ah8-01.dat", "ah8-02.dat", "ah8-03.dat", "ah8-04.dat",
                                  "ah8-05.dat"}) {
            write_file(home.db + "/" + moved, ifct.at(moved));
            rest.erase(moved);
        }
        write_files(home.db + "/.install", rest);
        write_file(home.db + "/foods.sqlite-journal", "the old store's");
        e2e::Run r = runner.run(home);
        EXPECT_EQ(r.code, runner.code) << runner.name << ": " << r.err;
        EXPECT_TRUE(database_files(home.db) == ifct) << runner.name;
        EXPECT_EQ(entries(home.db).size(), 25u) << runner.name;
    }
}

// A directory the user may not write in is refused before anything is
// written.  Root may write in a directory of mode 0555, so as root (as
// in CI) the directory is on a file system mounted read-only instead.
TEST_F(DatabaseInstall, ReadOnlyDirectoryIsRefusedWithNothingWritten)
{
    const e2e::Files usda = imported(fixture("sr-mini"));
    e2e::TempDir tmp;
    std::string db = tmp.file("db");
    std::unique_ptr<e2e::SmallFileSystem> small;
    if (geteuid() == 0) {
        // The small file system holds no database: an empty directory.
        ASSERT_EQ(mkdir(db.c_str(), 0755), 0);
        small.reset(new e2e::SmallFileSystem(db));
        if (!small->mounted() || !small->make_read_only())
            GTEST_SKIP() << "as root, needs a file system mounted read-only";
    } else {
        write_files(db, usda);
        ASSERT_EQ(chmod(db.c_str(), 0555), 0);
    }
    e2e::Files before = database_files(db);
    std::set<std::string> inside = entries(db);
    std::set<std::string> around = entries(tmp.path());
    e2e::Run r = e2e::run(e2e::nutrimport(), {fixture("sr-mini"), db}, tmp.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    const std::string refused = "nutrimport: cannot write in " + db + ": ";
    EXPECT_EQ(r.err.compare(0, refused.size(), refused), 0) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(database_files(db), before);
    EXPECT_EQ(entries(db), inside);
    EXPECT_EQ(entries(tmp.path()), around);
    small.reset();
    chmod(db.c_str(), 0755);
}

// The user's files in the database directory come through an import
// byte for byte, as the same files: nothing copied or moved.
TEST_F(DatabaseInstall, ImportLeavesTheUsersFilesAlone)
{
    Home home;
    ASSERT_EQ(home.nutrdb({"init", "--from", "ifct"}).code, 0);
    const e2e::Files mine = {
        {"ah8-abbr.dat", "\"BS\" \"BUTTER, SALTED\"\n"},
        {"meal", "203,      1.00000\n"},
        {"personal.sqlite", "SQLite format 3, the person's own"},
        {"personal.sqlite-journal", "a journal of the person's store"},
        {"personal.sqlite-wal", "its log"},
        {"personal.sqlite-shm", "its index"},
    };
    write_files(home.db, mine);
    std::vector<std::string> names;
    for (const auto &f : mine)
        names.push_back(f.first);
    const std::set<std::string> rda = entries(home.db + "/rda");
    ASSERT_FALSE(rda.empty());
    for (const std::string &f : rda)
        names.push_back("rda/" + f);
    names.push_back("rda");
    struct Seen {
        std::string bytes;
        ino_t inode;
    };
    auto look = [&] {
        std::vector<Seen> seen;
        for (const std::string &n : names) {
            struct stat st = {};
            lstat((home.db + "/" + n).c_str(), &st);
            seen.push_back({S_ISDIR(st.st_mode) ? "" : e2e::slurp(home.db + "/" + n), st.st_ino});
        }
        return seen;
    };
    std::vector<Seen> before = look();

    e2e::Run r = home.nutrdb({"import", fixture("sr-mini")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(database_files(home.db) == imported(fixture("sr-mini")));
    std::vector<Seen> after = look();
    for (size_t i = 0; i < names.size(); i++) {
        EXPECT_EQ(after[i].bytes, before[i].bytes) << names[i];
        EXPECT_EQ(after[i].inode, before[i].inode) << names[i];
    }
}

}  // namespace
