// The person's own foods and portions: figures as a label gives them,
// kept per 100 g in the unit of their nutrient, found, shown and logged as
// any food, kept through an import, and refused whole when any part is bad.
#include <sqlite3.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"
#include "store.h"

namespace {

using nlohmann::json;
using Database = e2e::ScratchDatabase;


// The amount show gives of the nutrient of a code: NaN when missing.
const auto amount = e2e::shown_amount;

TEST(NutrdbOwnFoods, ALabelPerBarIsKeptPer100g)
{
    Database db;
    // A 40 g bar: 836.8 kJ is 200 kcal; 0.0004 mg of B-12 is 0.4 µg.
    e2e::Run add = db.nutrdb({"food", "add", "Oat cereal bar", "--per", "1 bar=40g", "ENERC_KCAL=836.8kJ",
                              "protein=4g", "total lipid=6 g", "sodium=100mg", "vitamin b-12=0.0004mg"});
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, "Own food own:1: Oat cereal bar, 5 nutrients per 100 g, 1 portion\n");

    json per100 = db.ok_json({"show", "own:1"});
    EXPECT_EQ(per100["food"]["id"], "own:1");
    EXPECT_EQ(per100["food"]["source"], "own");
    EXPECT_EQ(per100["food"]["record"], nullptr);
    EXPECT_NEAR(amount(per100, "ENERC_KCAL"), 500.0, 1e-9);   // 200 kcal * 100 / 40
    EXPECT_NEAR(amount(per100, "PROCNT"), 10.0, 1e-9);
    EXPECT_NEAR(amount(per100, "FAT"), 15.0, 1e-9);
    EXPECT_NEAR(amount(per100, "NA"), 250.0, 1e-9);
    EXPECT_NEAR(amount(per100, "VITB12"), 1.0, 1e-9);          // µg
    // What the label does not give is missing, never 0.
    EXPECT_TRUE(std::isnan(amount(per100, "FIBTG")));
    EXPECT_TRUE(std::isnan(amount(per100, "ENERC_KJ")));

    json bar = db.ok_json({"show", "oat cereal bar", "1", "bar"});
    EXPECT_EQ(bar["portion"]["description"], "1 bar");
    EXPECT_DOUBLE_EQ(bar["portion"]["grams"].get<double>(), 40.0);
    EXPECT_NEAR(amount(bar, "ENERC_KCAL"), 200.0, 1e-9);
    EXPECT_NEAR(amount(bar, "NA"), 100.0, 1e-9);
    EXPECT_EQ(e2e::lines_of(db.nutrdb({"show", "own:1", "2", "bar"}).out)[0], "Oat cereal bar (own:1)");
}

TEST(NutrdbOwnFoods, NutrientsByNumberTagnameOrNameInTheirOwnUnit)
{
    Database db;
    struct Case {
        std::string figure;
        std::string code;
        double per_100g;   // in the unit the store keeps the nutrient in
    } cases[] = {
        {"208=100kcal", "ENERC_KCAL", 100},
        {"ENERC_KCAL=418.4kJ", "ENERC_KCAL", 100},
        {"procnt=5g", "PROCNT", 5},
        {"protein=500mg", "PROCNT", 0.5},
        {"vitamin c=0.03g", "VITC", 30},
        {"Vitamin C=30 MG", "VITC", 30},
        {"selenium=20ug", "SE", 20},
        {"selenium=20mcg", "SE", 20},
        {"selenium=0.02mg", "SE", 20},
        {"vitamin d=400IU", "VITD", 400},   // the one Vitamin D kept in IU
        // Two nutrients are named Energy: the figure's unit tells them apart.
        {"energy=200kcal", "ENERC_KCAL", 200},
        {"energy=418.4kJ", "ENERC_KJ", 418.4},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string name = "food " + std::to_string(++n);
        e2e::Run r = db.nutrdb({"food", "add", name, c.figure});
        ASSERT_EQ(r.code, 0) << c.figure << ": " << r.err;
        EXPECT_NEAR(amount(db.ok_json({"show", "own:" + std::to_string(n)}), c.code), c.per_100g, 1e-9)
            << c.figure;
    }
    json list = db.ok_json({"food", "list"});
    ASSERT_EQ(list["foods"].size(), static_cast<size_t>(n));
    EXPECT_EQ(list["foods"][0]["id"], "own:1");
    EXPECT_EQ(list["foods"][0]["nutrients"], 1);
}

TEST(NutrdbOwnFoods, ABadPartRefusesTheWholeFood)
{
    Database db;
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"protein=-1g"}, "a figure is never negative"},
        {{"protein=" + std::string(400, '9') + "g"}, "not a finite figure"},
        {{"protein=nan g"}, "not a figure"},
        {{"protein=4"}, "needs its unit"},
        {{"protein=4 lb"}, "unknown unit \"lb\""},
        {{"protein=4IU"}, "Protein is kept in g, which IU is no amount of"},
        {{"ENERC_KCAL=4g"}, "Energy is kept in kcal, which g is no amount of"},
        {{"frobnium=4g"}, "no nutrient \"frobnium\""},
        {{"vitamin=4mg"}, "\"vitamin\" names more than one nutrient: Vitamin E (alpha-tocopherol) (323, mg);"},
        {{"protein=4g", "procnt=5g"}, "two figures of one nutrient"},
        {{"--per", "0g", "protein=4g"}, "--per takes a weight"},
        {{"--portion", "bar", "protein=4g"}, "--portion takes DESCRIPTION=AMOUNT"},
        {{"--portion", "2=40g", "protein=4g"}, "a portion is a description"},
        {{}, "food add needs a figure"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"food", "add", "Bar"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));
    // A name taken, case aside, leaves the store as it was.
    ASSERT_EQ(db.nutrdb({"food", "add", "Bar", "protein=4g"}).code, 0);
    e2e::Run again = db.nutrdb({"food", "add", "BAR", "protein=5g"});
    EXPECT_EQ(again.code, 2);
    EXPECT_NE(again.err.find("an own food is named \"BAR\" already"), std::string::npos) << again.err;
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT id, name FROM own_foods"),
              std::vector<std::string>{"1|Bar"});
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT food, code, amount FROM own_amounts"),
              std::vector<std::string>{"1|PROCNT|4.0"});
}

TEST(NutrdbOwnFoods, AnOwnFoodIsFoundLoggedAndKeptThroughAnImport)
{
    Database db;
    ASSERT_EQ(db.nutrdb({"food", "add", "Grandma's butter cookies", "--portion", "1 cookie=12g",
                         "energy=60kcal", "--per", "12g"}).code, 0);
    // Ranked with the others: among USDA's butter cookies, in the table too.
    e2e::Run found = db.nutrdb({"find", "--limit", "0", "cookies", "butter"});
    ASSERT_EQ(found.code, 0) << found.err;
    EXPECT_NE(found.out.find("\nown:1       Grandma's butter cookies"), std::string::npos) << found.out;
    EXPECT_NE(found.out.find("\nusda:"), std::string::npos) << found.out;
    json all = db.ok_json({"find", "--limit", "0", "grandma", "cookie"});
    ASSERT_EQ(all["count"], 1);
    EXPECT_EQ(all["foods"][0]["id"], "own:1");
    EXPECT_EQ(all["foods"][0]["source"], "own");

    json entry = db.ok_json({"log", "add", "--date", "2024-05-01", "grandma's cookies", "3", "cookie"});
    EXPECT_EQ(entry["food"]["id"], "own:1");
    EXPECT_DOUBLE_EQ(entry["grams"].get<double>(), 36.0);
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "own:1", "10g"}).code, 0);
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT food_source, food_key, grams FROM diary ORDER BY id"),
              (std::vector<std::string>{"own|1|36.0", "own|1|10.0"}));

    // A food the diary uses stays; once it is unused it goes, and its
    // number is never given again.
    e2e::Run kept = db.nutrdb({"food", "remove", "own:1"});
    EXPECT_EQ(kept.code, 1);
    EXPECT_EQ(kept.err, "nutrdb: own:1 (Grandma's butter cookies) is kept: 2 diary entries use it\n");

    // An import replaces the reference store only.
    e2e::Run import = db.nutrdb({"import", e2e::source_dir() + "/tests/fixtures/sr-mini"});
    ASSERT_EQ(import.code, 0) << import.err;
    json after = db.ok_json({"show", "own:1", "cookie"});
    EXPECT_NEAR(amount(after, "ENERC_KCAL"), 60.0, 1e-9);
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM diary WHERE food_source = 'own'"), "2");
    // The day lists them as the food they are: 36 g and 10 g at 60 kcal a
    // 12 g cookie.
    json listed = db.ok_json({"log", "--date", "2024-05-01"});
    ASSERT_EQ(listed["entries"].size(), 2u);
    for (const json &e : listed["entries"]) {
        EXPECT_EQ(e["food"]["id"], "own:1");
        EXPECT_EQ(e["food"]["name"], "Grandma's butter cookies");
        EXPECT_EQ(e["food"]["in_database"], true);
    }
    EXPECT_NEAR(listed["entries"][0]["energy_kcal"].get<double>(), 180.0, 1e-9);
    EXPECT_NEAR(listed["entries"][1]["energy_kcal"].get<double>(), 50.0, 1e-9);
    double day_kcal = -1;
    for (const json &n : listed["totals"])
        if (n["code"] == "ENERC_KCAL")
            day_kcal = n["amount"].get<double>();
    EXPECT_NEAR(day_kcal, 230.0, 1e-9);

    ASSERT_EQ(db.nutrdb({"log", "remove", "1"}).code, 0);
    ASSERT_EQ(db.nutrdb({"log", "remove", "2"}).code, 0);
    e2e::Run removed = db.nutrdb({"food", "remove", "own:1"});
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(removed.out, "Own food own:1 removed: Grandma's butter cookies\n");
    EXPECT_EQ(db.nutrdb({"show", "own:1"}).code, 2);
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM own_portions"), "0");
    ASSERT_EQ(db.nutrdb({"food", "add", "Grandma's butter cookies", "energy=500kcal"}).code, 0);
    EXPECT_EQ(db.ok_json({"food", "list"})["foods"][0]["id"], "own:2");
}

TEST(NutrdbOwnFoods, OwnPortionsOfAnyFood)
{
    Database db;
    e2e::Run add = db.nutrdb({"portion", "add", "usda:01123", "half dozen", "6", "large"});
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, "Portion -7 of Egg, whole, raw, fresh (usda:01123): half dozen (300 g)\n");
    json half = db.ok_json({"show", "1123", "half"});
    EXPECT_DOUBLE_EQ(half["portion"]["grams"].get<double>(), 300.0);
    json seventh = db.ok_json({"show", "1123", "-7"});
    EXPECT_DOUBLE_EQ(seventh["portion"]["grams"].get<double>(), 300.0);
    // Listed after the source's, and a description given again is refused.
    e2e::Run listed = db.nutrdb({"show", "1123", "bucket"});
    EXPECT_NE(listed.err.find("; -6 1 small (38 g); -7 half dozen (300 g)\n"), std::string::npos)
        << listed.err;
    e2e::Run twice = db.nutrdb({"portion", "add", "1123", "Half Dozen", "290g"});
    EXPECT_EQ(twice.code, 2);
    EXPECT_NE(twice.err.find("the food has a portion \"half dozen\" already"), std::string::npos) << twice.err;
    // "2 slices" is the amount 2: one slice is half its grams.
    ASSERT_EQ(db.nutrdb({"portion", "add", "1123", "2 slices", "1oz"}).code, 0);
    EXPECT_NEAR(db.ok_json({"show", "1123", "1", "slices"})["portion"]["grams"].get<double>(),
                28.349523125 / 2, 1e-9);
    EXPECT_EQ(db.nutrdb({"portion", "add", "1123", "3", "10g"}).code, 2);
}

// A personal store of version 1 takes the own foods in with its first
// change, its diary kept.
TEST(NutrdbOwnFoods, AStoreOfVersionOneIsMadeVersionTwo)
{
    Database db;
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-01-01", "1123", "50"}).code, 0);
    sqlite3 *c;
    ASSERT_EQ(sqlite3_open(db.personal().c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c,
                           "DROP TABLE own_portions; DROP TABLE own_food_search; DROP TABLE own_amounts;"
                           " DROP TABLE own_foods; PRAGMA user_version = 1",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
    EXPECT_EQ(db.ok_json({"find", "egg", "whole", "raw", "fresh"})["count"], 5);
    ASSERT_EQ(db.nutrdb({"food", "add", "Egg, whole, raw, fresh, mine", "protein=13g"}).code, 0);
    EXPECT_EQ(e2e::store_value(db.personal(), "PRAGMA user_version"), "5");
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT food_key, grams FROM diary"),
              std::vector<std::string>{"01123|50.0"});
}

}  // namespace
