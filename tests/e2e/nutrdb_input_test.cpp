// nutrdb at the edges of its command line: what another user could plant,
// what a name or an argument holds, and where the output goes.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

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
    // Both stores, the diary's log too.
    std::string store() const
    {
        return e2e::slurp(dir.file("foods.sqlite")) + e2e::slurp(dir.file("personal.sqlite")) +
               e2e::slurp(dir.file("personal.sqlite-wal"));
    }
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
        {"import from nowhere", {"import", holder + "/none"}, holder, 1,
         "can't find " + top.file(odd_shown) + "/none"},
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

// The other user of the tests that need one: a uid nobody has.
constexpr uid_t OTHER_USER = 12345;

void give_away(const std::string &path)
{
    ASSERT_EQ(lchown(path.c_str(), OTHER_USER, static_cast<gid_t>(-1)), 0) << path;
}

// A user whose configuration directory another user can write to, and that
// other user's database, which the user's diary must never reach.
struct SharedConfig {
    Database mine;
    Database theirs;
    e2e::TempDir config;
    std::string file() const { return config.path() + "/nutrdb/database"; }
    SharedConfig()
    {
        mkdir((config.path() + "/nutrdb").c_str(), 0775);
        chmod((config.path() + "/nutrdb").c_str(), 0775);
    }
    e2e::Run add()
    {
        e2e::Options o;
        o.env = {"NUTRDB", "XDG_CONFIG_HOME=" + config.path(), "HOME=" + config.path()};
        return e2e::run(e2e::nutrdb(), {"log", "add", "1123", "1", "large"}, mine.path(), o);
    }
};

TEST(NutrdbRemembered, AnotherUsersLinkOrFileIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give files to another user";
    struct Case {
        const char *name;
        bool link;            // the remembered file is a link to the file planted
        bool link_theirs;     // the link belongs to the other user
        bool file_theirs;     // the file belongs to the other user
        const char *says;
    } cases[] = {
        {"their link to their file", true, true, true, "is a link of another user's"},
        {"their link to a file of ours", true, true, false, "is a link of another user's"},
        {"their file", false, false, true, "belongs to another user"},
        {"our link to their file", true, false, true, "belongs to another user"},
    };
    for (const Case &c : cases) {
        SharedConfig s;
        std::string before = s.theirs.store();
        std::string planted = c.link ? s.theirs.dir.file("remember") : s.file();
        if (c.link) {
            s.theirs.dir.write("remember", s.theirs.path() + "\n");
            ASSERT_EQ(symlink(planted.c_str(), s.file().c_str()), 0);
        } else {
            s.config.write("nutrdb/database", s.theirs.path() + "\n");
        }
        if (c.file_theirs)
            give_away(planted);
        if (c.link_theirs)
            give_away(s.file());
        e2e::Run r = s.add();
        expect_refusal(r, 1, c.says, c.name);
        EXPECT_NE(r.err.find(s.file()), std::string::npos) << c.name << ": " << r.err;
        EXPECT_TRUE(s.theirs.unchanged_since(before)) << c.name;
    }
}

// The user's own link, and the user's or root's file, are read as before.
TEST(NutrdbRemembered, TheUsersOwnLinkAndFileAreRead)
{
    for (bool link : {false, true}) {
        SharedConfig s;
        std::string before = s.mine.store();
        if (link) {
            s.config.write("kept", s.mine.path() + "\n");
            ASSERT_EQ(symlink(s.config.file("kept").c_str(), s.file().c_str()), 0);
        } else {
            s.config.write("nutrdb/database", s.mine.path() + "\n");
        }
        e2e::Run r = s.add();
        EXPECT_EQ(r.code, 0) << link << ": " << r.err;
        EXPECT_FALSE(s.mine.unchanged_since(before)) << link;
    }
}

// A copy of the bundled store for the commands meant only to read.
const Database &shared()
{
    static Database db;
    return db;
}

e2e::Run reading(const std::vector<std::string> &args, e2e::Options o = e2e::Options())
{
    return nutrdb(args, shared().path(), {}, std::move(o));
}

TEST(NutrdbLog, AnEntryNumberIsPlainDigitsInRange)
{
    for (std::string id : {"99999999999999999999", "9223372036854775808", " 7", "7 ", "+7", "-7",
                           "07", "0", "", "7x", "0x7", "7.0", "\xd9\xa7"}) {
        e2e::Run r = reading({"log", "remove", id});
        expect_refusal(r, 2, "not an entry number: \"" + id + "\"", "\"" + id + "\"");
    }
    // The largest number is a number, and no entry is taken for it.
    e2e::Run r = reading({"log", "remove", "9223372036854775807"});
    expect_refusal(r, 2, "the diary has no entry 9223372036854775807", "largest");
    Database db;
    // A number that names no entry changes nothing, and makes no store.
    expect_refusal(nutrdb({"log", "remove", "5"}, db.path()), 2, "the diary has no entry 5",
                   "none yet");
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));
    e2e::Run added = nutrdb({"log", "add", "--format", "json", "1123", "1"}, db.path());
    ASSERT_EQ(added.code, 0) << added.err;
    std::string id = std::to_string(nlohmann::json::parse(added.out)["id"].get<long>());
    e2e::Run removed = nutrdb({"log", "remove", id}, db.path());
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(removed.out, "Entry " + id + " removed\n");
}

std::string joined(const std::vector<std::string> &args)
{
    std::string text;
    for (const std::string &a : args)
        text += (text.empty() ? "" : " ") + a.substr(0, 40);
    return text;
}

// Only a date left out means today; an empty one, as an unset variable
// gives, is no date.
TEST(NutrdbLog, AnEmptyDateIsNoDate)
{
    Database db;
    std::string before = db.store();
    const std::vector<std::vector<std::string>> cases = {
        {"log", "--date", ""},
        {"log", "--date="},
        {"log", "list", "--date", ""},
        {"log", "--week", "--date", ""},
        {"log", "--from", "", "--to", "today"},
        {"log", "--from", "yesterday", "--to="},
        {"log", "add", "--date", "", "1123", "1"},
        {"log", "add", "--date=", "--meal", "lunch", "1123", "1"},
    };
    for (const auto &args : cases) {
        e2e::Run r = nutrdb(args, db.path());
        expect_refusal(r, 2, "not a date: \"\"", joined(args));
    }
    EXPECT_TRUE(db.unchanged_since(before));
    e2e::Run today = nutrdb({"log"}, db.path());
    EXPECT_EQ(today.code, 0) << today.err;
}

std::vector<std::string> distinct_words(size_t n)
{
    std::vector<std::string> words;
    for (size_t i = 0; i < n; i++)
        words.push_back("w" + std::to_string(i));
    return words;
}

// However many words are given, the search is bounded: a word said again
// counts once, and more different words than the limit are a usage error.
TEST(NutrdbWords, ManyWordsEndAsAUsageError)
{
    std::vector<std::string> many = distinct_words(3000);
    std::string as_one = joined(many);
    for (const std::string &w : many)
        as_one += " " + w;
    Database db;
    std::string before = db.store();
    struct Case {
        const char *name;
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {"find, words", {"find"}, 2},
        {"find, one argument", {"find", as_one}, 2},
        {"show", {"show", as_one}, 2},
        {"log add", {"log", "add", as_one, "100g"}, 2},
    };
    for (Case &c : cases) {
        if (c.args.size() == 1)
            c.args.insert(c.args.end(), many.begin(), many.end());
        e2e::Run r = nutrdb(c.args, db.path());
        expect_refusal(r, c.code, "at most 32 different words, not 3000", c.name);
    }
    EXPECT_TRUE(db.unchanged_since(before));
}

TEST(NutrdbWords, TheLimitAndRepeatedWords)
{
    std::vector<std::string> find = {"find"};
    std::vector<std::string> words = distinct_words(32);
    find.insert(find.end(), words.begin(), words.end());
    e2e::Run at_limit = reading(find);
    EXPECT_EQ(at_limit.code, 0) << at_limit.err;
    EXPECT_EQ(at_limit.out, "0 foods match\n");
    find.push_back("w32");
    expect_refusal(reading(find), 2, "at most 32 different words, not 33", "33 words");

    // Words repeated thousands of times, and in other cases, are the few
    // words they are.
    e2e::Run once = reading({"find", "--limit", "0", "egg", "whole"});
    ASSERT_EQ(once.code, 0) << once.err;
    std::vector<std::string> repeated = {"find", "--limit", "0"};
    for (int i = 0; i < 2000; i++) {
        repeated.push_back(i % 2 ? "EGG" : "egg");
        repeated.push_back("whole");
    }
    e2e::Run r = reading(repeated);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, once.out);
    std::string goose;
    for (int i = 0; i < 2000; i++)
        goose += " goose Egg";
    e2e::Run named = reading({"show", goose, "1", "egg"});
    e2e::Run plain = reading({"show", "1139", "1", "egg"});
    EXPECT_EQ(named.code, 0) << named.err;
    EXPECT_EQ(named.out, plain.out);

    e2e::Run help = reading({"find", "--help"});
    EXPECT_NE(help.out.find("at most 32 words"), std::string::npos) << help.out;
}

// A reader that has seen enough (head) ends a listing quietly, by SIGPIPE
// as grep does; a full disk stays an error.
TEST(NutrdbOutput, AReaderThatLeavesEndsAListingQuietly)
{
    const std::vector<std::vector<std::string>> listings = {
        {"find", "--limit", "0", "a"}, {"find", "--format", "json", "egg"},
        {"show", "1123"},              {"show", "--format", "csv", "1123"},
        {"log"},                       {"log", "--week", "--format", "json"},
        {"log", "--from", "2024-01-01", "--to", "2024-01-31"},
        {"profiles"},                  {"help"},
        {"find", "--help"},            {"--version"},
    };
    for (const auto &args : listings) {
        e2e::Options gone;
        gone.stdout_reader_gone = true;
        e2e::Run r = reading(args, gone);
        EXPECT_EQ(r.code, 128 + SIGPIPE) << joined(args) << ": " << r.err;
        EXPECT_EQ(r.err, "") << joined(args);
        e2e::Options full;
        full.stdout_path = "/dev/full";
        r = reading(args, full);
        EXPECT_EQ(r.code, 1) << joined(args);
        EXPECT_EQ(r.err, "nutrdb: Can't write to standard output!\n") << joined(args);
    }
}

// A change of the diary whose confirmation cannot be written is never
// ended quietly.
TEST(NutrdbOutput, ADiaryChangeIsNoListing)
{
    Database db;
    e2e::Options gone;
    gone.stdout_reader_gone = true;
    for (std::vector<std::string> args : {std::vector<std::string>{"log", "add", "1123", "1"},
                                          {"log", "--meal", "add", "add", "1123", "1"},
                                          {"log", "--date=today", "add", "1123", "1"}}) {
        e2e::Run r = nutrdb(args, db.path(), {}, gone);
        EXPECT_EQ(r.code, 1) << joined(args);
        EXPECT_NE(r.err, "") << joined(args);
    }
}

}  // namespace
