// rank: the foods richest or poorest in a nutrient, per 100 g, per 100
// kcal or per a food's first portion, with show's figures, the foods that
// cannot be ranked so counted, in an order that is the same every run.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"
#include "store.h"

namespace {

using nlohmann::json;

struct Database : e2e::ScratchDatabase {
    json rank(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "rank");
        return ok_json(args);
    }
    void ok(const std::vector<std::string> &args) const
    {
        e2e::Run r = nutrdb(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    long count(const std::string &sql) const
    {
        return std::stol(e2e::store_value(dir.file("foods.sqlite"), sql));
    }
    double number(const std::string &sql) const { return e2e::store_number(dir.file("foods.sqlite"), sql); }
    // What 100 g of a USDA food holds of the nutrient of a number.
    double per_100g(const std::string &key, int nutrient) const
    {
        return number("SELECT a.amount FROM amounts a JOIN foods f ON f.record = a.food JOIN nutrients n"
                      " ON n.id = a.nutrient WHERE f.source_key = '" + key + "' AND n.number = " +
                      std::to_string(nutrient));
    }
};

std::vector<std::string> ids_of(const json &ranked)
{
    std::vector<std::string> ids;
    for (const json &f : ranked["foods"])
        ids.push_back(f["id"]);
    return ids;
}

// Foods with and without the amounts a basis needs, worked out with
// figures a person can check: a crisp of 20 g protein and 400 kcal in
// 100 g sold in 30 g packs, another with the same protein and no energy or
// portion, a drink without protein, and a dish of 100 g egg and 200 g rice
// in two servings.
struct OwnFoods : Database {
    OwnFoods()
    {
        ok({"food", "add", "Lentil crisp", "protein=20g", "energy=400kcal", "--portion", "1 pack=30g"});
        ok({"food", "add", "Zeta crisp", "protein=20g"});
        ok({"food", "add", "Plain drink", "fat=0g"});
        dir.write("dish.txt", "usda:01123 | 100 g\nusda:20044 | 200 g\nservings: 2\n");
        ok({"recipe", "add", "Egg and rice", "--from", "dish.txt"});
    }
    double dish(int nutrient) const { return per_100g("01123", nutrient) + 2 * per_100g("20044", nutrient); }
};

TEST(NutrdbRank, OwnFoodsAndARecipeOnEveryBasis)
{
    OwnFoods db;
    double protein = db.dish(203), kcal = db.dish(208);
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> ids;
        std::vector<double> amounts;
        long without_value, without_energy, without_portion;
    };
    const Case cases[] = {
        // Two foods of 20 g go by name, whichever way the list runs.
        {{}, {"own:1", "own:2", "recipe:1"}, {20, 20, protein / 3}, 1, 0, 0},
        {{"--lowest"}, {"recipe:1", "own:1", "own:2"}, {protein / 3, 20, 20}, 1, 0, 0},
        // 400 kcal in 100 g: 100 kcal in 25 g, 5 g of protein.
        {{"--per", "100kcal"}, {"own:1", "recipe:1"}, {5, protein / kcal * 100}, 1, 1, 0},
        // A pack of 30 g, a serving of half the dish's 300 g.
        {{"--per", "portion"}, {"recipe:1", "own:1"}, {protein / 2, 6}, 1, 0, 1},
        {{"--per", "portion", "--lowest"}, {"own:1", "recipe:1"}, {6, protein / 2}, 1, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"protein", "--source", "own"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        json r = db.rank(args);
        SCOPED_TRACE(r.dump());
        EXPECT_EQ(ids_of(r), c.ids);
        for (size_t i = 0; i < c.amounts.size() && i < r["foods"].size(); i++) {
            EXPECT_NEAR(r["foods"][i]["amount"].get<double>(), c.amounts[i], 1e-9);
            EXPECT_EQ(r["foods"][i]["rank"], i + 1);
        }
        EXPECT_EQ(r["count"], c.ids.size());
        EXPECT_EQ(r["without_value"], c.without_value);
        EXPECT_EQ(r["without_energy"], c.without_energy);
        EXPECT_EQ(r["without_portion"], c.without_portion);
    }
    json portion = db.rank({"protein", "--source", "own", "--per", "portion"});
    EXPECT_EQ(portion["foods"][0]["portion"], "1 serving (150 g)");
    EXPECT_EQ(portion["foods"][1]["portion"], "1 pack (30 g)");
    EXPECT_DOUBLE_EQ(portion["foods"][1]["grams"].get<double>(), 30.0);
    EXPECT_EQ(portion["foods"][1]["group"], nullptr);
}

// The figures are show's to the last bit: 100 g, the first portion (-1),
// and per 100 kcal show's 100 g scaled by its energy.
TEST(NutrdbRank, FiguresAreShowsForTheFirstFoods)
{
    OwnFoods db;
    for (std::string nutrient : {"PROCNT", "VITC", "CA"}) {
        for (std::string source : {"usda", "own"}) {
            json per100 = db.rank({nutrient, "--source", source, "--limit", "4"});
            json portion = db.rank({nutrient, "--source", source, "--limit", "4", "--per", "portion"});
            json energy = db.rank({nutrient, "--source", source, "--limit", "4", "--per", "100kcal"});
            ASSERT_FALSE(per100["foods"].empty());
            for (const json &f : per100["foods"]) {
                SCOPED_TRACE(f.dump());
                json shown = db.ok_json({"show", f["id"], "100g"});
                EXPECT_EQ(f["amount"].get<double>(), e2e::shown_amount(shown, nutrient));
                for (const json &n : shown["nutrients"]) {
                    if (n["code"] == nutrient) {
                        EXPECT_EQ(f["unit"], n["unit"]);
                    }
                }
            }
            for (const json &f : portion["foods"]) {
                SCOPED_TRACE(f.dump());
                json shown = db.ok_json({"show", f["id"], "-1"});
                EXPECT_EQ(f["amount"].get<double>(), e2e::shown_amount(shown, nutrient));
                EXPECT_EQ(f["grams"].get<double>(), shown["portion"]["grams"].get<double>());
            }
            for (const json &f : energy["foods"]) {
                SCOPED_TRACE(f.dump());
                json shown = db.ok_json({"show", f["id"], "100g"});
                double kcal = e2e::shown_amount(shown, "ENERC_KCAL");
                double expected = e2e::shown_amount(shown, nutrient) * 100 / kcal;
                EXPECT_NEAR(f["amount"].get<double>(), expected, 1e-9 * expected);
                EXPECT_NEAR(f["grams"].get<double>(), 100 * 100 / kcal, 1e-9 * 100 * 100 / kcal);
            }
        }
    }
}

// Over the whole bundled store, on each basis and both ways, for vitamin
// C, which some foods lack: the amounts run one way, ties go by name and
// then id, and every food is either ranked or counted as left out, as
// the store's rows tell.
TEST(NutrdbRank, WholeStoreOrderAndCounts)
{
    Database db;
    const std::string vitamin_c = "(SELECT id FROM nutrients WHERE number = 401)";
    const std::string energy = "(SELECT id FROM nutrients WHERE number = 208)";
    long foods = db.count("SELECT count(*) FROM foods");
    long with_value = db.count("SELECT count(*) FROM amounts WHERE nutrient = " + vitamin_c);
    long without_energy = db.count(
        "SELECT count(*) FROM amounts a LEFT JOIN amounts e ON e.food = a.food AND e.nutrient = " + energy +
        " WHERE a.nutrient = " + vitamin_c + " AND (e.amount IS NULL OR e.amount = 0)");
    long without_portion = db.count("SELECT count(*) FROM amounts a WHERE a.nutrient = " + vitamin_c +
                                    " AND NOT EXISTS (SELECT 1 FROM portions p WHERE p.food = a.food)");
    ASSERT_GT(without_energy, 0);
    ASSERT_GT(without_portion, 0);
    ASSERT_LT(with_value, foods);
    struct Case {
        std::string per;
        long count, left_out;
        const char *counted;
    };
    const Case cases[] = {
        {"100g", with_value, 0, nullptr},
        {"100kcal", with_value - without_energy, without_energy, "without_energy"},
        {"portion", with_value - without_portion, without_portion, "without_portion"},
    };
    for (const Case &c : cases) {
        for (bool lowest : {false, true}) {
            std::vector<std::string> args = {"vitamin c", "--per", c.per, "--limit", "0"};
            if (lowest)
                args.push_back("--lowest");
            json r = db.rank(args);
            SCOPED_TRACE(c.per + (lowest ? " lowest" : ""));
            EXPECT_EQ(r["per"], c.per);
            EXPECT_EQ(r["lowest"], lowest);
            EXPECT_EQ(r["count"], c.count);
            ASSERT_EQ(r["foods"].size(), static_cast<size_t>(c.count));
            EXPECT_EQ(r["without_value"], foods - with_value);
            for (const char *k : {"without_energy", "without_portion"})
                EXPECT_EQ(r[k], c.counted && std::string(k) == c.counted ? c.left_out : 0) << k;
            long ties = 0;
            for (size_t i = 1; i < r["foods"].size(); i++) {
                const json &a = r["foods"][i - 1], &b = r["foods"][i];
                double x = a["amount"], y = b["amount"];
                ASSERT_TRUE(lowest ? x <= y : x >= y) << a.dump() << b.dump();
                if (x != y)
                    continue;
                ties++;
                std::string m = a["name"], n = b["name"];
                ASSERT_LE(m, n) << a.dump() << b.dump();
                if (m == n) {
                    ASSERT_LT(a["id"].get<std::string>(), b["id"].get<std::string>());
                }
            }
            EXPECT_GT(ties, 0);
        }
    }
    // A nutrient by its number, its tagname, or its name's beginning in
    // one argument or several.
    for (const std::vector<std::string> &named :
         std::vector<std::vector<std::string>>{{"401"}, {"vitc"}, {"vitamin c"}, {"Vitamin", "C,"}})
        EXPECT_EQ(db.rank({named.begin(), named.end()})["nutrient"]["number"], 401) << named[0];
    json top = db.rank({"protein", "--limit", "1"});
    EXPECT_EQ(top["nutrient"], json({{"number", 203}, {"code", "PROCNT"}, {"name", "Protein"}, {"unit", "g"}}));
    EXPECT_EQ(top["foods"][0]["amount"].get<double>(),
              db.number("SELECT max(amount) FROM amounts WHERE nutrient = (SELECT id FROM nutrients WHERE number = 203)"));
}

TEST(NutrdbRank, GroupsNarrowTheFoods)
{
    OwnFoods db;
    struct Case {
        std::string words;
        std::string like;   // what the names of the groups hold
    };
    const Case cases[] = {{"dairy egg", "%dairy%egg%"}, {"EGG DAIRY", "%dairy%egg%"}, {"products", "%products%"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.words);
        json r = db.rank({"protein", "--group", c.words, "--limit", "0"});
        std::string in_groups = " FROM foods f JOIN groups g ON g.code = f.group_code WHERE g.name LIKE '" +
                                c.like + "'";
        std::set<std::string> groups;
        for (const std::string &row : e2e::store_rows(db.dir.file("foods.sqlite"), "SELECT DISTINCT g.name" + in_groups))
            groups.insert(row);
        ASSERT_FALSE(groups.empty());
        for (const json &f : r["foods"]) {
            ASSERT_TRUE(groups.count(f["group"])) << f.dump();
            ASSERT_EQ(f["source"], "usda-sr");
        }
        EXPECT_EQ(r["count"].get<long>() + r["without_value"].get<long>(), db.count("SELECT count(*)" + in_groups));
    }
    // --group=WORDS reads the same, and an own food, with no group, is in none.
    EXPECT_EQ(db.rank({"protein", "--group=dairy"})["count"], db.rank({"protein", "--group", "dairy"})["count"]);
    EXPECT_EQ(db.rank({"protein", "--group", "dairy", "--source", "own"})["count"], 0);
}

TEST(NutrdbRank, BadWordsAreOneLineAndCodeTwo)
{
    Database db;
    struct Case {
        std::vector<std::string> args;
        std::string said;
    };
    const Case cases[] = {
        {{"rank"}, "rank needs a nutrient"},
        {{"rank", "zzyzx"}, "no nutrient \"zzyzx\""},
        {{"rank", "vitamin"}, "Vitamin C, total ascorbic acid (401, mg)"},
        {{"rank", "protein", "--group", "zzyzx"}, "its groups: Dairy and Egg Products; Spices and Herbs;"},
        {{"rank", "protein", "--group"}, "--group needs a value"},
        {{"rank", "protein", "--group", " "}, "--group needs words"},
        {{"rank", "protein", "--per", "100ml"}, "--per takes 100g, 100kcal or portion, not \"100ml\""},
        {{"rank", "protein", "--per="}, "--per takes 100g, 100kcal or portion, not \"\""},
        {{"rank", "protein", "--per"}, "--per needs a value"},
        {{"rank", "protein", "--source", ""}, "--source takes usda, ifct or own, not \"\""},
        {{"rank", "protein", "--limit", "x"}, "--limit takes a number of foods, not \"x\""},
        {{"rank", "protein", "--limit", "-3"}, "--limit takes a number of foods"},
        {{"rank", "protein", "--source", "nin"}, "--source takes usda, ifct or own, not \"nin\""},
        {{"rank", "protein", "--format", "xml"}, "unknown format \"xml\""},
        {{"rank", "protein", "--lowest=yes"}, "unknown option --lowest"},
    };
    for (const Case &c : cases) {
        e2e::Run r = db.nutrdb(c.args);
        SCOPED_TRACE(r.err);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find(c.said), std::string::npos);
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1);
    }
}

// A source the database is not made from has no foods to rank: an empty
// list and a note, as a search that matches nothing.
TEST(NutrdbRank, ASourceTheDatabaseLacksIsAnEmptyList)
{
    OwnFoods db;
    e2e::Run r = db.nutrdb({"rank", "protein", "--source", "ifct", "--format", "json"});
    ASSERT_EQ(r.code, 0) << r.err;
    json j = json::parse(r.out);
    EXPECT_EQ(j["count"], 0);
    EXPECT_TRUE(j["foods"].empty());
    EXPECT_EQ(j["without_value"], 0);
    EXPECT_NE(r.err.find("made from USDA"), std::string::npos) << r.err;
    // The store's own source, and every food, the own ones besides.
    long usda = db.rank({"protein", "--source", "usda"})["count"];
    EXPECT_EQ(usda, db.count("SELECT count(*) FROM amounts WHERE nutrient = (SELECT id FROM nutrients WHERE number = 203)"));
    EXPECT_EQ(db.rank({"protein"})["count"], usda + 3);
}

// A food whose source gives no portion takes the person's first, as show's -1.
TEST(NutrdbRank, AnOwnPortionOfAFoodWithoutOneOfTheSource)
{
    Database db;
    std::string key = e2e::store_value(db.dir.file("foods.sqlite"),
        "SELECT f.source_key FROM foods f JOIN amounts a ON a.food = f.record JOIN nutrients n ON n.id = a.nutrient"
        " WHERE n.number = 203 AND NOT EXISTS (SELECT 1 FROM portions p WHERE p.food = f.record)"
        " ORDER BY a.amount DESC LIMIT 1");
    std::string id = "usda:" + key;
    auto find = [&](const json &r) {
        for (const json &f : r["foods"])
            if (f["id"] == id)
                return f;
        return json();
    };
    json before = db.rank({"protein", "--per", "portion", "--limit", "0"});
    EXPECT_TRUE(find(before).is_null());
    db.ok({"portion", "add", id, "1 scoop", "30g"});
    db.ok({"portion", "add", id, "1 tub", "500g"});
    json after = db.rank({"protein", "--per", "portion", "--limit", "0"});
    json f = find(after);
    ASSERT_FALSE(f.is_null());
    EXPECT_EQ(f["portion"], "1 scoop (30 g)");
    EXPECT_NEAR(f["amount"].get<double>(), db.per_100g(key, 203) * 0.3, 1e-9);
    EXPECT_EQ(after["without_portion"].get<long>(), before["without_portion"].get<long>() - 1);
}

TEST(NutrdbRank, TableAndCsv)
{
    OwnFoods db;
    // Ten lines of screen: find's seven rows, less the line that names
    // the nutrient.
    e2e::Options lines;
    lines.env.push_back("LINES=10");
    e2e::Run table = db.nutrdb({"rank", "protein"}, lines);
    ASSERT_EQ(table.code, 0) << table.err;
    std::vector<std::string> t = e2e::lines_of(table.out);
    ASSERT_EQ(t.size(), 9u) << table.out;
    EXPECT_EQ(t[0], "Protein (g) per 100 g, highest first");
    EXPECT_EQ(t[1].substr(0, 16), "Rank  Id        ");
    long all = db.rank({"protein"})["count"];
    EXPECT_EQ(t[8], "6 of " + std::to_string(all) + " foods ranked (--limit 0 shows all); left out: " +
                        std::to_string(db.rank({"protein"})["without_value"].get<long>()) + " without a value");

    // Names are cut to fit the width (in the middle, keeping their ends),
    // the other columns kept whole.
    e2e::Options narrow;
    narrow.env.push_back("COLUMNS=40");
    e2e::Run cut = db.nutrdb({"rank", "protein", "--limit", "5"}, narrow);
    std::vector<std::string> c40 = e2e::lines_of(cut.out);
    // The count's line is broken between words to fit too.
    ASSERT_GE(c40.size(), 8u) << cut.out;
    for (const std::string &line : c40) {
        size_t characters = 0;
        for (unsigned char c : line)
            characters += (c & 0xC0) != 0x80;
        EXPECT_LE(characters, 40u) << line;
    }
    for (size_t i = 1; i < 7; i++) {
        EXPECT_LE(c40[i].size(), 40u) << c40[i];
        if (i > 1) {
            EXPECT_NE(c40[i].find("..."), std::string::npos) << c40[i];
            EXPECT_EQ(c40[i].substr(c40[i].size() - 2), " g") << c40[i];
        }
    }

    e2e::Run own = db.nutrdb({"rank", "protein", "--source", "own", "--per", "portion"});
    char serving[32];
    snprintf(serving, sizeof serving, "%.1f g", db.dish(203) / 2);
    EXPECT_EQ(own.out, "Protein (g) per portion, highest first\n"
                       "Rank  Id        Name          Amount  Portion\n"
                       "   1  recipe:1  Egg and rice  " + std::string(serving) + "  1 serving (150 g)\n"
                       "   2  own:1     Lentil crisp  6.00 g  1 pack (30 g)\n"
                       "2 foods ranked; left out: 1 without a value, 1 without a portion\n");
    // A recipe some of whose ingredients lack the nutrient (rice has no
    // vitamin D3) says so.
    e2e::Run part = db.nutrdb({"rank", "CHOCAL", "--source", "own"});
    EXPECT_NE(part.out.find(" µg *\n"), std::string::npos) << part.out;
    EXPECT_NE(part.out.find("\n* some of the recipe's ingredients lack it\n"), std::string::npos) << part.out;
    EXPECT_EQ(db.rank({"CHOCAL", "--source", "own"})["foods"][0]["in_part"], true);

    e2e::Run csv = db.nutrdb({"rank", "protein", "--format", "csv", "--source", "own", "--per", "portion"});
    std::vector<std::string> c = e2e::lines_of(csv.out);
    ASSERT_EQ(c.size(), 3u) << csv.out;
    EXPECT_EQ(c[0], "rank,id,name,amount,unit,portion,grams,in_part\r");
    EXPECT_EQ(c[2], "2,own:1,Lentil crisp,6,g,1 pack (30 g),30,0\r");
    // CSV and JSON give every food unless told.
    e2e::Run every = db.nutrdb({"rank", "protein", "--format", "csv"}, lines);
    EXPECT_EQ(e2e::lines_of(every.out).size(), static_cast<size_t>(all) + 1);
    EXPECT_EQ(db.rank({"protein", "--limit", "2"})["foods"].size(), 2u);
}

// The IFCT store: its foods by its groups, with show's figures, and no
// household portions at all, which leaves every food out per portion.
TEST(NutrdbRank, TheIfctStore)
{
    Database db;
    db.dir.write("foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db-ifct/foods.sqlite"));
    long foods = db.count("SELECT count(*) FROM foods");
    long with_value = db.count("SELECT count(*) FROM amounts WHERE nutrient = (SELECT id FROM nutrients WHERE number = 203)");
    json r = db.rank({"protein", "--limit", "3"});
    EXPECT_EQ(r["count"], with_value);
    EXPECT_EQ(r["without_value"], foods - with_value);
    for (const json &f : r["foods"]) {
        SCOPED_TRACE(f.dump());
        EXPECT_EQ(f["source"], "ifct2017");
        EXPECT_EQ(f["amount"].get<double>(), e2e::shown_amount(db.ok_json({"show", f["id"]}), r["nutrient"]["code"]));
    }
    EXPECT_EQ(db.rank({"protein", "--source", "ifct"})["count"], with_value);
    json portion = db.rank({"protein", "--per", "portion"});
    EXPECT_EQ(portion["count"], 0);
    EXPECT_EQ(portion["without_portion"], with_value);
    json leafy = db.rank({"iron", "--group", "leafy", "--limit", "0"});
    ASSERT_FALSE(leafy["foods"].empty());
    for (const json &f : leafy["foods"])
        EXPECT_NE(f["group"].get<std::string>().find("Leafy"), std::string::npos) << f.dump();
    e2e::Run usda = db.nutrdb({"rank", "protein", "--source", "usda"});
    EXPECT_EQ(usda.code, 0);
    EXPECT_NE(usda.err.find("made from Indian Food Composition Tables"), std::string::npos) << usda.err;
    EXPECT_EQ(e2e::lines_of(usda.out).back(), "0 foods ranked");
}

}  // namespace
