// nutrdb's newest commands given what a careless or a hostile user gives
// them: the person's own foods and portions, log edit and copy, read-only
// stores and empty arguments.  Each case is one that went wrong once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

using nlohmann::json;

struct Database {
    e2e::TempDir dir;
    Database() { dir.write("foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db/foods.sqlite")); }
    e2e::Run nutrdb(const std::vector<std::string> &args, e2e::Options o = e2e::Options()) const
    {
        o.env.push_back("NUTRDB=" + dir.path());
        return e2e::run(e2e::nutrdb(), args, dir.path(), o);
    }
    // A run that must work, its JSON.
    json ok_json(std::vector<std::string> args) const
    {
        args.insert(args.begin() + 1, {"--format", "json"});
        e2e::Run r = nutrdb(args);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        return r.code == 0 ? json::parse(r.out) : json();
    }
    void ok(const std::vector<std::string> &args) const
    {
        e2e::Run r = nutrdb(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    std::string personal() const { return dir.file("personal.sqlite"); }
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

}  // namespace
