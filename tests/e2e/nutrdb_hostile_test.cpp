// nutrdb's newest commands given what a careless or a hostile user gives
// them: the person's own foods and portions, log edit and copy, read-only
// stores and empty arguments.  Each case is one that went wrong once.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"
#include "store.h"

namespace {

using nlohmann::json;

struct Database : e2e::ScratchDatabase {
    void ok(const std::vector<std::string> &args) const
    {
        e2e::Run r = nutrdb(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    // The two stores as they are on disk.  A reader's connection may leave
    // SQLite's empty log and index of it beside them, which hold nothing.
    std::string stores() const { return dir.read("foods.sqlite") + dir.read("personal.sqlite"); }
};

TEST(NutrdbHostile, LogEditTakesTheAmountsOfAnOwnFood)
{
    Database db;
    db.ok({"food", "add", "Oat bar", "--per", "1 bar=40g", "protein=4g"});
    db.ok({"portion", "add", "own:1", "slice", "10g"});
    db.ok({"log", "add", "--date", "2026-12-01", "own:1", "1", "bar"});
    struct Case {
        std::vector<std::string> amount;
        std::string portion;
        double grams;
    } cases[] = {
        {{"2", "bar"}, "2 bar", 80},
        {{"slice"}, "1 slice", 10},
        {{"1/2", "bar"}, "1/2 bar", 20},
        {{"-2"}, "1 slice", 10},
        {{"25g"}, "25 g", 25},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"log", "edit", "1"};
        args.insert(args.end(), c.amount.begin(), c.amount.end());
        json edited = db.ok_json(args);
        EXPECT_EQ(edited["portion"], c.portion) << c.portion;
        EXPECT_DOUBLE_EQ(edited["grams"].get<double>(), c.grams) << c.portion;
        EXPECT_EQ(edited["food"]["id"], "own:1") << c.portion;
        EXPECT_DOUBLE_EQ(e2e::store_number(db.personal(), "SELECT grams FROM diary WHERE id = 1"), c.grams)
            << c.portion;
    }
    // An amount the own food has no portion for is refused as any food's is.
    e2e::Run r = db.nutrdb({"log", "edit", "1", "1", "cup"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("no portion \"cup\""), std::string::npos) << r.err;
    EXPECT_DOUBLE_EQ(e2e::store_number(db.personal(), "SELECT grams FROM diary WHERE id = 1"), 25);
}

TEST(NutrdbHostile, AnEmptyAmountIsNoAmount)
{
    // An unset variable gives an empty argument, which once stood for
    // 100 g: a food logged, a portion or a food made, that was never meant.
    Database db;
    db.ok({"log", "add", "--date", "2026-12-01", "usda:01123", "1", "large"});
    std::vector<std::vector<std::string>> cases = {
        {"log", "add", "usda:01123", ""},
        {"log", "add", "usda:01123", " "},
        {"log", "add", "usda:01123", "", ""},
        {"log", "edit", "1", ""},
        {"portion", "add", "usda:01123", "half dozen", ""},
        {"food", "add", "Oat bar", "--per", "", "protein=4g"},
        {"food", "add", "Oat bar", "--per=", "protein=4g"},
        {"food", "add", "Oat bar", "--portion", "1 bar=", "protein=4g"},
        {"show", "usda:01123", ""},
    };
    for (const std::vector<std::string> &args : cases) {
        std::string said;
        for (const std::string &a : args)
            said += (said.empty() ? "" : " ") + ("\"" + a + "\"");
        std::string before = db.stores();
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, 2) << said;
        EXPECT_EQ(r.out, "") << said;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << said << ": " << r.err;
        EXPECT_TRUE(db.stores() == before) << said;
    }
    EXPECT_DOUBLE_EQ(e2e::store_number(db.personal(), "SELECT grams FROM diary WHERE id = 1"), 50);
    // Left out, the amount of show is still 100 g.
    EXPECT_DOUBLE_EQ(db.ok_json({"show", "usda:01123"})["portion"]["grams"].get<double>(), 100);
}

// The database directory made one the user may only read: for root a
// read-only bind mount of it, as permissions do not hold for root, else
// its mode.  Undone at the end of the test.
class ReadOnlyDirectory {
public:
    explicit ReadOnlyDirectory(const std::string &dir) : dir_(dir)
    {
        if (geteuid() == 0) {
            mounted_ = mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) == 0;
            done_ = mounted_ &&
                    mount(nullptr, dir.c_str(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
        } else {
            done_ = chmod(dir.c_str(), 0555) == 0;
        }
    }
    ~ReadOnlyDirectory()
    {
        if (mounted_)
            umount2(dir_.c_str(), MNT_DETACH);
        else
            chmod(dir_.c_str(), 0755);
    }
    bool done() const { return done_; }

private:
    std::string dir_;
    bool mounted_ = false;
    bool done_ = false;
};

TEST(NutrdbHostile, AStoreTheUserMayOnlyReadIsRead)
{
    // A name SQLite would read as part of a URI, had it not been quoted.
    e2e::TempDir top;
    std::string dir = top.path() + "/a b%3F?#x";
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
    top.write("a b%3F?#x/foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db/foods.sqlite"));
    e2e::Options o;
    o.env.push_back("NUTRDB=" + dir);
    auto nutrdb = [&](const std::vector<std::string> &args) { return e2e::run(e2e::nutrdb(), args, dir, o); };
    for (const std::vector<std::string> &args : std::vector<std::vector<std::string>>{
             {"food", "add", "Oat bar", "--per", "1 bar=40g", "protein=4g"},
             {"portion", "add", "usda:01123", "half dozen", "6", "large"},
             {"log", "add", "--date", "2026-12-01", "--meal", "lunch", "own:1", "1", "bar"},
             {"log", "add", "--date", "2026-12-01", "usda:01123", "half dozen"}}) {
        e2e::Run r = nutrdb(args);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::vector<std::vector<std::string>> readings = {
        {"food", "list"},
        {"find", "oat", "bar"},
        {"show", "own:1", "1", "bar"},
        {"show", "usda:01123", "half dozen"},
        {"log", "--date", "2026-12-01", "--format", "csv"},
        {"log", "--week", "--date", "2026-12-01"},
        {"log", "find", "oat"},
    };
    std::vector<std::string> before;
    for (const std::vector<std::string> &args : readings)
        before.push_back(nutrdb(args).out);
    std::string store = top.read("a b%3F?#x/personal.sqlite");
    // The readers leave SQLite's log, empty, and its index behind, as the
    // last writer to close does not: the store as that writer leaves it is
    // the file alone.
    ASSERT_EQ(top.read("a b%3F?#x/personal.sqlite-wal"), "");
    ASSERT_EQ(unlink((dir + "/personal.sqlite-wal").c_str()), 0);
    ASSERT_EQ(unlink((dir + "/personal.sqlite-shm").c_str()), 0);

    ReadOnlyDirectory read_only(dir);
    if (!read_only.done())
        GTEST_SKIP() << "cannot make the directory read-only";
    for (size_t i = 0; i < readings.size(); i++) {
        e2e::Run r = nutrdb(readings[i]);
        EXPECT_EQ(r.code, 0) << readings[i][0] << " " << readings[i][1] << ": " << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, before[i]) << readings[i][0] << " " << readings[i][1];
    }
    std::vector<std::vector<std::string>> changes = {
        {"food", "add", "Rye bar", "protein=4g"},
        {"food", "remove", "own:1"},
        {"portion", "add", "own:1", "slice", "10g"},
        {"log", "add", "own:1", "1", "bar"},
        {"log", "edit", "1", "--meal", "dinner"},
        {"log", "copy", "--from", "2026-12-01"},
        {"log", "remove", "2"},
    };
    for (const std::vector<std::string> &args : changes) {
        e2e::Run r = nutrdb(args);
        EXPECT_EQ(r.code, 1) << args[0] << " " << args[1];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    }
    EXPECT_TRUE(top.read("a b%3F?#x/personal.sqlite") == store);
}

// Whether text is UTF-8 that moves no cursor: no byte outside a
// character, no control byte but the line end, no C1 control.
bool harmless(const std::string &text)
{
    for (size_t i = 0; i < text.size();) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t n = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3
                                : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (n == 0 || i + n > text.size() || (c < 32 && c != '\n') || c == 127)
            return false;
        for (size_t k = 1; k < n; k++)
            if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80)
                return false;
        if (c == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return false;
        i += n;
    }
    return true;
}

TEST(NutrdbHostile, NoByteOfANameReachesTheScreenRaw)
{
    // 0x9B alone is CSI to a terminal of 8-bit controls; the others are
    // no UTF-8 (a stray continuation, a cut character, an overlong slash,
    // a surrogate) or controls.
    struct Case {
        std::string bytes;
        std::string said;
    } cases[] = {
        {"\x9b" "31m", "a lone 0x9B"},
        {"\xff\xfe", "0xFF 0xFE"},
        {"\x80", "a stray continuation byte"},
        {"\xe2\x85", "a cut character"},
        {"\xc0\xaf", "an overlong slash"},
        {"\xed\xa0\x80", "a surrogate"},
        {"\xc2\x9b" "2J", "the C1 control CSI"},
        {"\x1b]0;x\x07", "an escape sequence"},
    };
    for (const Case &c : cases) {
        Database db;
        std::string name = "Odd " + c.bytes + " bar", id = "own:1";
        struct Run {
            std::vector<std::string> args;
            int code;
        } runs[] = {
            {{"food", "add", name, "--portion", c.bytes + " wedge=10g", "protein=4g"}, 0},
            {{"portion", "add", id, "big " + c.bytes, "30g"}, 0},
            {{"log", "add", "--date", "2026-12-01", "--meal", c.bytes, id, "big " + c.bytes}, 0},
            {{"food", "list"}, 0},
            {{"find", "odd", "bar"}, 0},
            {{"show", id, "1", "big"}, 0},
            {{"log", "--date", "2026-12-01"}, 0},
            {{"log", "--week", "--date", "2026-12-01"}, 0},
            {{"log", "find", "odd", "bar"}, 0},
            {{"log", "edit", "1", "--meal", c.bytes + "x"}, 0},
            {{"log", "copy", "--from", "2026-12-01", "--to", "2026-12-02"}, 0},
            // Refused, the bytes in the message: an amount, a name, a nutrient.
            {{"show", id, "zz" + c.bytes}, 2},
            {{"food", "add", name, "protein=4g"}, 2},
            {{"food", "add", "Other", c.bytes + "=1g"}, 2},
        };
        for (const Run &run : runs) {
            e2e::Run r = db.nutrdb(run.args);
            std::string said = c.said + ": " + run.args[0] + " " + run.args[1];
            EXPECT_EQ(r.code, run.code) << said << ": " << r.err;
            EXPECT_TRUE(harmless(r.out)) << said << ": " << r.out;
            EXPECT_TRUE(harmless(r.err)) << said << ": " << r.err;
        }
        // A program is given the text the store holds in CSV; JSON, which
        // must be UTF-8, has each byte that is none replaced.
        e2e::Run csv = db.nutrdb({"food", "list", "--format", "csv"});
        ASSERT_EQ(csv.code, 0) << csv.err;
        EXPECT_EQ(e2e::read_csv(csv.out).at(1).at(1), name) << c.said;
        for (std::vector<std::string> args : std::vector<std::vector<std::string>>{
                 {"food", "list"}, {"find", "odd"}, {"log", "--date", "2026-12-01"}, {"log", "find", "odd"}}) {
            args.insert(args.end(), {"--format", "json"});
            e2e::Run j = db.nutrdb(args);
            ASSERT_EQ(j.code, 0) << c.said << ": " << j.err;
            EXPECT_NO_THROW(json::parse(j.out)) << c.said << ": " << args[0];
        }
    }
}

TEST(NutrdbHostile, ANutrientWeighsNoMoreThanItsFood)
{
    Database db;
    struct Case {
        std::vector<std::string> args;
        bool taken;
    } cases[] = {
        {{"protein=100g"}, true},
        {{"--per", "40g", "protein=40g"}, true},
        {{"--per", "40g", "sodium=40000mg"}, true},
        {{"energy=900kcal"}, true},
        {{"protein=100.001g"}, false},
        {{"--per", "40g", "protein=41g"}, false},
        {{"--per", "1 bar=40g", "sodium=40001mg"}, false},
        {{"selenium=200000000ug"}, false},
        {{"protein=99999999999999999999999999g"}, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string said = c.args.back();
        std::vector<std::string> args = {"food", "add", "Label " + std::to_string(n)};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string before = db.stores();
        e2e::Run r = db.nutrdb(args);
        if (c.taken) {
            n++;
            EXPECT_EQ(r.code, 0) << said << ": " << r.err;
            continue;
        }
        EXPECT_EQ(r.code, 2) << said;
        EXPECT_EQ(r.out, "") << said;
        EXPECT_NE(r.err.find("weighs more than the food"), std::string::npos) << said << ": " << r.err;
        EXPECT_TRUE(db.stores() == before) << said;
    }
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM own_foods"), std::to_string(n));
}

}  // namespace
