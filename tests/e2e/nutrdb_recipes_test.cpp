// Recipes: dishes made of other foods, their figures worked out from the
// ingredients' whenever they are read, the water of a cooked weight lost
// or taken up, the nutrients some ingredients lack told as such; found,
// shown and logged as any food, in other recipes too, and refused whole
// when any line of the file is bad.
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"
#include "store.h"

namespace {

using nlohmann::json;

struct Database : e2e::ScratchDatabase {
    // A recipe written to a file of its own and added.
    e2e::Run add(const std::string &name, const std::string &file, const std::string &text) const
    {
        dir.write(file, text);
        return nutrdb({"recipe", "add", name, "--from", file});
    }
    // What 100 g of a food of the reference store holds of a nutrient:
    // NaN where it gives none.
    double per_100g(const std::string &key, const std::string &code) const
    {
        return e2e::store_number(dir.file("foods.sqlite"),
                                 "SELECT a.amount FROM amounts a JOIN foods f ON f.record = a.food"
                                 " JOIN nutrients n ON n.id = a.nutrient WHERE f.source = 'usda-sr'"
                                 " AND f.source_key = '" + key + "' AND n.code = '" + code + "'");
    }
};

const json *nutrient(const json &shown, const std::string &code)
{
    for (const json &n : shown["nutrients"])
        if (n["code"] == code)
            return &n;
    return nullptr;
}

// The amount show gives of the nutrient of a code: NaN when missing.
double amount(const json &shown, const std::string &code)
{
    const json *n = nutrient(shown, code);
    return n && !(*n)["amount"].is_null() ? (*n)["amount"].get<double>() : NAN;
}

const char EGG[] = "01123";    // Egg, whole, raw, fresh: it gives vitamin D3 (CHOCAL), the rice none
const char RICE[] = "20044";   // Rice, white, long-grain, regular, raw, enriched

const char egg_rice[] =
    "# Fried rice, before and after the pan\n"
    "usda:01123 | 100 g\n"
    "\n"
    "Rice, white, long-grain, regular, raw, enriched | 200g\n"
    "servings: 2\n"
    "cooked weight: 250 g\n"
    "portion: 1 bowl=300g\n";

// 300 g of ingredients cooked to 250 g: 50 g of water gone, all else kept.
TEST(NutrdbRecipes, ServingsAndWeightsOfADishThatLostWater)
{
    Database db;
    e2e::Run add = db.add("Egg fried rice", "rice.txt", egg_rice);
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, "Recipe recipe:1: Egg fried rice, 2 ingredients, 2 servings of 125 g, 1 portion\n");

    double protein = db.per_100g(EGG, "PROCNT") + 2 * db.per_100g(RICE, "PROCNT");
    double kcal = db.per_100g(EGG, "ENERC_KCAL") + 2 * db.per_100g(RICE, "ENERC_KCAL");
    double water = db.per_100g(EGG, "WATER") + 2 * db.per_100g(RICE, "WATER") - 50;
    double d3 = db.per_100g(EGG, "CHOCAL");
    ASSERT_TRUE(std::isnan(db.per_100g(RICE, "CHOCAL")));
    ASSERT_GT(water, 0);

    json serving = db.ok_json({"show", "egg fried rice", "1 serving"});
    EXPECT_EQ(serving["food"]["id"], "recipe:1");
    EXPECT_EQ(serving["food"]["source"], "recipe");
    EXPECT_DOUBLE_EQ(serving["portion"]["grams"].get<double>(), 125.0);
    EXPECT_EQ(serving["recipe"], json({{"ingredients", 2}, {"servings", 2.0}, {"grams", 250.0}}));
    EXPECT_NEAR(amount(serving, "PROCNT"), protein / 2, 1e-9);
    EXPECT_NEAR(amount(serving, "ENERC_KCAL"), kcal / 2, 1e-9);
    EXPECT_NEAR(amount(serving, "WATER"), water / 2, 1e-9);
    EXPECT_NEAR(amount(serving, "CHOCAL"), d3 / 2, 1e-9);
    EXPECT_EQ((*nutrient(serving, "CHOCAL"))["missing_entries"], 1);
    EXPECT_EQ((*nutrient(serving, "PROCNT"))["missing_entries"], 0);

    // Any weight of the dish: 100 g is 100/250 of it, the bowl 300/250.
    json per100 = db.ok_json({"show", "recipe:1", "100g"});
    EXPECT_NEAR(amount(per100, "PROCNT"), protein * 100 / 250, 1e-9);
    EXPECT_NEAR(amount(per100, "WATER"), water * 100 / 250, 1e-9);
    json bowl = db.ok_json({"show", "recipe:1", "bowl"});
    EXPECT_DOUBLE_EQ(bowl["portion"]["grams"].get<double>(), 300.0);
    EXPECT_NEAR(amount(bowl, "ENERC_KCAL"), kcal * 300 / 250, 1e-9);

    // The table of every nutrient and the CSV say the vitamin D3 is the
    // egg's only.
    e2e::Options wide;
    wide.env = {"COLUMNS=120"};
    e2e::Run table = db.nutrdb({"show", "--all", "recipe:1", "1 serving"}, wide);
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("Missing in"), std::string::npos) << table.out;
    bool d3_row = false;
    for (const std::string &line : e2e::lines_of(table.out))
        if (line.compare(0, 10, "Vitamin D3") == 0) {
            d3_row = true;
            EXPECT_EQ(line.substr(line.size() - 6), "1 of 2") << line;
        }
    EXPECT_TRUE(d3_row) << table.out;
    e2e::Run csv = db.nutrdb({"show", "--format", "csv", "recipe:1"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    int rows = 0;
    for (const std::vector<std::string> &row : e2e::read_csv(csv.out))
        if (row[1] == "CHOCAL" || row[1] == "PROCNT") {
            EXPECT_EQ(row[7], row[1] == "CHOCAL" ? "1" : "0");
            rows++;
        }
    EXPECT_EQ(rows, 2);

    // What the store keeps is the file's ingredients, never figures.
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT food_source, food_key, amount_entered, grams"
                                             " FROM recipe_ingredients ORDER BY rowid"),
              (std::vector<std::string>{"usda-sr|01123|100 g|100.0", "usda-sr|20044|200g|200.0"}));
    json shown = db.ok_json({"recipe", "show", "recipe:1"});
    EXPECT_DOUBLE_EQ(shown["ingredients_grams"].get<double>(), 300.0);
    EXPECT_DOUBLE_EQ(shown["cooked_grams"].get<double>(), 250.0);
    ASSERT_EQ(shown["ingredients"].size(), 2u);
    EXPECT_EQ(shown["ingredients"][1]["food"]["id"], "usda:20044");
    EXPECT_EQ(shown["ingredients"][1]["food_entered"], "Rice, white, long-grain, regular, raw, enriched");
    ASSERT_EQ(shown["portions"].size(), 2u);
    EXPECT_EQ(shown["portions"][0]["description"], "serving");
    EXPECT_EQ(shown["portions"][1]["description"], "bowl");
}

// Rice takes up water: 100 g cooked to 300 g, in three servings.
TEST(NutrdbRecipes, ADishThatTookUpWater)
{
    Database db;
    ASSERT_EQ(db.add("Boiled rice", "boiled.txt",
                     "usda:20044 | 100 g\nservings: 3\ncooked weight: 300g\nportion: half=0.5 serving\n")
                  .code, 0);
    json serving = db.ok_json({"show", "recipe:1", "serving"});
    EXPECT_DOUBLE_EQ(serving["portion"]["grams"].get<double>(), 100.0);
    EXPECT_NEAR(amount(serving, "WATER"), (db.per_100g(RICE, "WATER") + 200) / 3, 1e-9);
    EXPECT_NEAR(amount(serving, "PROCNT"), db.per_100g(RICE, "PROCNT") / 3, 1e-9);
    EXPECT_NEAR(db.ok_json({"show", "recipe:1", "half"})["portion"]["grams"].get<double>(), 50.0, 1e-9);
    // Without a cooked weight the dish weighs what its ingredients do.
    ASSERT_EQ(db.add("Raw rice", "raw.txt", "usda:20044 | 100 g\nservings: 4\n").code, 0);
    json raw = db.ok_json({"show", "raw rice", "1 serving"});
    EXPECT_DOUBLE_EQ(raw["portion"]["grams"].get<double>(), 25.0);
    EXPECT_NEAR(amount(raw, "WATER"), db.per_100g(RICE, "WATER") / 4, 1e-9);
}

TEST(NutrdbRecipes, ABadLineRefusesTheWholeRecipe)
{
    Database db;
    struct Case {
        std::string file;
        std::string says;   // after "nutrdb: bad.txt:"
    } cases[] = {
        {"frobnicator pudding | 100g\nservings: 1\n", "1: no food matches \"frobnicator pudding\""},
        {"servings: 1\negg whole raw | 100g\n",
         "2: 7 foods match \"egg whole raw\"; name one by its id (nutrdb find egg whole raw lists them)"},
        {"usda:99999 | 100g\nservings: 1\n", "1: no food usda:99999 in this database"},
        {"usda:abc | 100g\nservings: 1\n", "1: not an id: \"usda:abc\""},
        {"1123 | 100g\nservings: 1\n", "1: a bare number may be a USDA number or a record number"},
        {"# eggs\nusda:01123 | 3 buckets\nservings: 1\n", "2: no portion \"buckets\" for this food"},
        {"usda:01123 | -5 g\nservings: 1\n", "1: not an amount: -5 g"},
        {"usda:01123 | 0 g\nservings: 1\n", "1: a weight of more than 0 g, not \"0 g\""},
        // Each 10^308 g, which two make more than a double holds.
        {"usda:01123 | 1" + std::string(308, '0') + " g\nusda:20044 | 1" + std::string(308, '0') +
             " g\nservings: 1\n",
         " the ingredients weigh more than can be counted"},
        {"usda:01123 |\nservings: 1\n", "1: an ingredient is FOOD | AMOUNT"},
        {"usda:01123 100g\nservings: 1\n", "1: neither an ingredient (FOOD | AMOUNT) nor servings:"},
        {"usda:01123 | 100g\nservings: 0\n", "2: servings: takes a number more than 0, not \"0\""},
        {"usda:01123 | 100g\nservings: -2\n", "2: servings: takes a number more than 0"},
        {"usda:01123 | 100g\nservings: inf\n", "2: servings: takes a number more than 0"},
        {"usda:01123 | 100g\nservings: 1\nservings: 2\n", "3: servings given again (first on line 2)"},
        {"usda:01123 | 100g\nservings: 1\ncooked weight: 2 cups\n", "3: cooked weight: takes a weight"},
        {"usda:01123 | 100g\nservings: 1\nportion: bowl\n", "3: portion: takes DESCRIPTION=AMOUNT"},
        {"usda:01123 | 100g\nservings: 1\nportion: serving=10g\n", "3: the recipe has a portion \"serving\" already"},
        {"usda:01123 | 100g\nservings: 1\nportion: 2=40g\n",
         "3: a portion is a description, with a number before it or not (\"1 bar\", \"slice\"), not \"2\""},
        {"usda:01123 | 100g\nservings: 1\nportion: 0 bowl=40g\n", "3: a portion's number is more than 0"},
        // 100 g of rice holds less than 60 g of water.
        {"usda:20044 | 100g\nservings: 1\ncooked weight: 40 g\n",
         "3: a cooked weight of 40 g is a loss of 60 g of water, and the ingredients (100 g) hold"},
        {"# nothing but\nservings: 2\n", " a recipe needs an ingredient"},
        {"usda:01123 | 100g\n", " a recipe needs its servings"},
    };
    for (const Case &c : cases) {
        e2e::Run r = db.add("Dish", "bad.txt", c.file);
        EXPECT_EQ(r.code, 2) << c.file;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.find("nutrdb: bad.txt:" + c.says), 0u) << c.file << r.err;
    }
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));

    e2e::Run unreadable = db.nutrdb({"recipe", "add", "Dish", "--from", "none.txt"});
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.err, "nutrdb: can't read none.txt: No such file or directory\n");

    // A name a recipe or an own food has already, case aside.
    ASSERT_EQ(db.add("Dish", "good.txt", "usda:01123 | 100g\nservings: 1\n").code, 0);
    ASSERT_EQ(db.nutrdb({"food", "add", "Bar", "protein=4g"}).code, 0);
    for (const char *name : {"DISH", "bar"}) {
        e2e::Run taken = db.nutrdb({"recipe", "add", name, "--from", "good.txt"});
        EXPECT_EQ(taken.code, 2);
        EXPECT_NE(taken.err.find("a recipe or own food is named \"" + std::string(name) + "\" already"),
                  std::string::npos) << taken.err;
    }
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT id, name FROM recipes"), std::vector<std::string>{"1|Dish"});
}

// A recipe among the ingredients of another gives its dish's figures, as
// they are when read; a recipe is never among its own ingredients.
TEST(NutrdbRecipes, ARecipeInARecipeAndNoCycle)
{
    Database db;
    ASSERT_EQ(db.add("Scrambled egg", "egg.txt", "usda:01123 | 100 g\nservings: 1\n").code, 0);
    ASSERT_EQ(db.add("Egg on rice", "plate.txt",
                     "recipe:1 | 50 g\nusda:20044 | 1 serving\n"   // no such portion of rice
                     "servings: 1\n").code, 2);
    ASSERT_EQ(db.add("Egg on rice", "plate.txt", "scrambled egg | 50 g\nusda:20044 | 50 g\nservings: 1\n").code, 0);
    json plate = db.ok_json({"show", "recipe:2"});
    EXPECT_NEAR(amount(plate, "PROCNT"), (db.per_100g(EGG, "PROCNT") + db.per_100g(RICE, "PROCNT")) / 2, 1e-9);
    EXPECT_EQ((*nutrient(plate, "CHOCAL"))["missing_entries"], 1);

    struct Case {
        std::string file;
        std::string says;
    } cycles[] = {
        {"recipe:2 | 10 g\nservings: 1\n", "plate.txt:1: recipe:2 is made with recipe:1"},
        {"usda:01123 | 10 g\nrecipe:1 | 10 g\nservings: 1\n", "plate.txt:2: recipe:1 is made with recipe:1"},
    };
    for (const Case &c : cycles) {
        db.dir.write("plate.txt", c.file);
        e2e::Run r = db.nutrdb({"recipe", "edit", "recipe:1", "--from", "plate.txt"});
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.find("nutrdb: " + c.says), 0u) << r.err;
    }
    // The egg made rice instead: the plate is all rice now.
    db.dir.write("egg.txt", "usda:20044 | 300 g\nservings: 3\n");
    e2e::Run edit = db.nutrdb({"recipe", "edit", "recipe:1", "--from", "egg.txt"});
    ASSERT_EQ(edit.code, 0) << edit.err;
    EXPECT_EQ(edit.out, "Recipe recipe:1: Scrambled egg, now 1 ingredient, 3 servings of 100 g, 0 portions added\n");
    json rice = db.ok_json({"show", "recipe:2"});
    EXPECT_NEAR(amount(rice, "PROCNT"), db.per_100g(RICE, "PROCNT"), 1e-9);
    EXPECT_TRUE(std::isnan(amount(rice, "CHOCAL")));
}

TEST(NutrdbRecipes, ARecipeIsFoundLoggedListedAndKeptWhileUsed)
{
    Database db;
    ASSERT_EQ(db.add("Egg fried rice", "rice.txt", egg_rice).code, 0);
    ASSERT_EQ(db.add("Rice bowl deluxe", "bowl.txt", "egg fried rice | 1 bowl\nservings: 1\n").code, 0);
    json found = db.ok_json({"find", "fried", "rice", "egg"});
    ASSERT_GE(found["count"].get<int>(), 1);
    EXPECT_EQ(found["foods"][0]["id"], "recipe:1");

    json entry = db.ok_json({"log", "add", "--date", "2024-05-01", "recipe:1", "1", "serving"});
    EXPECT_EQ(entry["food"]["id"], "recipe:1");
    EXPECT_DOUBLE_EQ(entry["grams"].get<double>(), 125.0);
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT food_source, food_key, grams FROM diary"),
              std::vector<std::string>{"recipe|1|125.0"});
    json day = db.ok_json({"log", "--date", "2024-05-01"});
    ASSERT_EQ(day["entries"].size(), 1u);
    EXPECT_EQ(day["entries"][0]["food"]["name"], "Egg fried rice");
    EXPECT_EQ(day["entries"][0]["food"]["record"], nullptr);
    double kcal = db.per_100g(EGG, "ENERC_KCAL") + 2 * db.per_100g(RICE, "ENERC_KCAL");
    EXPECT_NEAR(day["entries"][0]["energy_kcal"].get<double>(), kcal / 2, 1e-9);

    json list = db.ok_json({"recipe", "list"});
    ASSERT_EQ(list["recipes"].size(), 2u);
    EXPECT_EQ(list["recipes"][0], json({{"id", "recipe:1"}, {"name", "Egg fried rice"}, {"ingredients", 2},
                                        {"servings", 2.0}, {"grams", 250.0},
                                        {"portions", {"1 serving (125 g)", "1 bowl (300 g)"}}}));
    EXPECT_DOUBLE_EQ(list["recipes"][1]["grams"].get<double>(), 300.0);

    e2e::Run kept = db.nutrdb({"recipe", "remove", "recipe:1"});
    EXPECT_EQ(kept.code, 1);
    EXPECT_EQ(kept.err, "nutrdb: recipe:1 (Egg fried rice) is kept: 1 diary entry and 1 recipe use it\n");
    ASSERT_EQ(db.nutrdb({"log", "remove", "1"}).code, 0);
    ASSERT_EQ(db.nutrdb({"recipe", "remove", "recipe:2"}).code, 0);
    e2e::Run removed = db.nutrdb({"recipe", "remove", "recipe:1"});
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(removed.out, "Recipe recipe:1 removed: Egg fried rice\n");
    EXPECT_EQ(db.nutrdb({"show", "recipe:1"}).code, 2);
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM own_portions"), "0");
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM recipe_ingredients"), "0");
    // Its number is never given again.
    ASSERT_EQ(db.add("Egg fried rice", "rice.txt", egg_rice).code, 0);
    EXPECT_EQ(db.ok_json({"recipe", "list"})["recipes"][0]["id"], "recipe:3");
}

// The diary counts a recipe's entry as lacking what any of its
// ingredients lacks: the egg gives vitamin D3 and the rice none, so the
// dish gives what the egg does and is missing it in part.
TEST(NutrdbRecipes, ARecipeLacksInTheDiaryWhatAnIngredientLacks)
{
    Database db;
    ASSERT_EQ(db.add("Egg rice", "rice.txt", "usda:01123 | 100 g\nusda:20044 | 200g\nservings: 2\n").code, 0);
    // 100 g of the 300 g dish with 100 g of egg: one ingredient a recipe.
    ASSERT_EQ(db.add("Egg on egg rice", "plate.txt", "egg rice | 100 g\nusda:01123 | 100 g\nservings: 1\n").code,
              0);
    double d3 = db.per_100g(EGG, "CHOCAL");
    double protein = db.per_100g(EGG, "PROCNT") + 2 * db.per_100g(RICE, "PROCNT");
    ASSERT_GT(d3, 0);
    ASSERT_GT(db.per_100g(RICE, "PROCNT"), 0);

    // The day's figure of a nutrient: its amount and the entries missing it.
    auto day_total = [&](const std::string &date, const std::string &code) {
        json day = db.ok_json({"log", "--date", date});
        for (const json &n : day["totals"])
            if (n["code"] == code)
                return std::make_pair(n["amount"].get<double>(), n["missing_entries"].get<int>());
        ADD_FAILURE() << code << " not in the totals of " << date;
        return std::make_pair(static_cast<double>(NAN), -1);
    };
    struct Case {
        std::string date;
        std::vector<std::vector<std::string>> logged;   // log add's words after the date
        double d3;           // the day's vitamin D3
        int d3_missing;      // entries missing it
        double protein;
    } cases[] = {
        // 1 serving is 150 g, half the dish: half the egg's.
        {"2024-05-01", {{"recipe:1", "1", "serving"}}, d3 / 2, 1, protein / 2},
        // With 50 g of egg beside it: the egg's entry has it whole.
        {"2024-05-02", {{"recipe:1", "1", "serving"}, {"usda:01123", "50g"}}, d3, 1,
         protein / 2 + db.per_100g(EGG, "PROCNT") / 2},
        // The plate has the egg whole and the dish, which lacks it in part.
        {"2024-05-03", {{"recipe:2", "1", "serving"}}, d3 / 3 + d3, 1, protein / 3 + db.per_100g(EGG, "PROCNT")},
        {"2024-05-04", {{"usda:01123", "100g"}}, d3, 0, db.per_100g(EGG, "PROCNT")},
    };
    for (const Case &c : cases) {
        for (std::vector<std::string> words : c.logged) {
            words.insert(words.begin(), {"log", "add", "--date", c.date});
            ASSERT_EQ(db.nutrdb(words).code, 0) << c.date;
        }
        auto got = day_total(c.date, "CHOCAL");
        EXPECT_NEAR(got.first, c.d3, 1e-9) << c.date;
        EXPECT_EQ(got.second, c.d3_missing) << c.date;
        got = day_total(c.date, "PROCNT");
        EXPECT_NEAR(got.first, c.protein, 1e-9) << c.date;
        EXPECT_EQ(got.second, 0) << c.date;
    }
    // The plate's own report: its dish lacks vitamin D3 in part.
    json plate = db.ok_json({"show", "recipe:2"});
    EXPECT_EQ((*nutrient(plate, "CHOCAL"))["missing_entries"], 1);
    EXPECT_EQ((*nutrient(plate, "PROCNT"))["missing_entries"], 0);

    // The table's Missing in of the first day.
    e2e::Run table = db.nutrdb({"log", "--date", "2024-05-01"});
    ASSERT_EQ(table.code, 0) << table.err;
    bool d3_row = false;
    for (const std::string &line : e2e::lines_of(table.out))
        if (line.compare(0, 10, "Vitamin D3") == 0) {
            d3_row = true;
            EXPECT_EQ(line.back(), '1') << line;
        }
    EXPECT_TRUE(d3_row) << table.out;
}

// Broccoli keeps half its vitamin C and three quarters of its thiamin in
// the pot; its protein stays.  Figures of the bundled database per 100 g:
// broccoli 89.2 mg vitamin C, 0.071 mg thiamin, 2.82 g protein, 89.3 g
// water; egg 0 mg, 0.04 mg, 12.56 g, 76.15 g.
const char broccoli_egg[] =
    "usda:11090 | 200 g\n"
    "usda:01123 | 100 g\n"
    "servings: 2\n"
    "cooked weight: 250 g\n"
    "retention: keep.csv\n";

const char kept_table[] = "nutrient,fraction\nvitamin c,0.5\n404,0.75\n";

TEST(NutrdbRecipes, CookingKeepsThePartOfANutrientItsRetentionTableGives)
{
    Database db;
    ASSERT_DOUBLE_EQ(db.per_100g("11090", "VITC"), 89.2);
    db.dir.write("keep.csv", kept_table);
    ASSERT_EQ(db.add("Broccoli and egg", "pot.txt", broccoli_egg).code, 0);
    // Vitamin C: 2 x 89.2 + 0 = 178.4 mg, half kept, 89.2 mg, in two
    // servings of 125 g.  Thiamin: 2 x 0.071 + 0.04 = 0.182 mg, 0.75 of it
    // kept, 0.1365 mg.  Protein: 2 x 2.82 + 12.56 = 18.2 g, all kept.
    // Water: 2 x 89.3 + 76.15 = 254.75 g, less the 50 g lost = 204.75 g.
    struct Case {
        const char *code;
        double serving;
    } kept[] = {{"VITC", 44.6}, {"THIA", 0.06825}, {"PROCNT", 9.1}, {"WATER", 102.375}};
    json serving = db.ok_json({"show", "recipe:1", "1 serving"});
    for (const Case &c : kept)
        EXPECT_NEAR(amount(serving, c.code), c.serving, 1e-9) << c.code;
    // 100 g of the 250 g dish: 89.2 x 100 / 250 = 35.68 mg of vitamin C.
    EXPECT_NEAR(amount(db.ok_json({"show", "recipe:1", "100g"}), "VITC"), 35.68, 1e-9);

    // recipe show tells the part kept of each.
    json shown = db.ok_json({"recipe", "show", "recipe:1"});
    EXPECT_EQ(shown["retention"],
              json::parse(R"([{"number": 401, "code": "VITC", "name": "Vitamin C, total ascorbic acid", "fraction": 0.5},
                              {"number": 404, "code": "THIA", "name": "Thiamin", "fraction": 0.75}])"));
    e2e::Run table = db.nutrdb({"recipe", "show", "recipe:1"});
    EXPECT_NE(table.out.find("\nCooking keeps: Vitamin C, total ascorbic acid 0.5; Thiamin 0.75\n"), std::string::npos)
        << table.out;

    // The store keeps the table's figures: the file may go.
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT recipe, number, code, fraction FROM recipe_retention"
                                             " ORDER BY rowid"),
              (std::vector<std::string>{"1|401|VITC|0.5", "1|404|THIA|0.75"}));
    ASSERT_EQ(std::remove(db.dir.file("keep.csv").c_str()), 0);
    serving = db.ok_json({"show", "recipe:1", "1 serving"});
    EXPECT_NEAR(amount(serving, "VITC"), 44.6, 1e-9);
    // Logged, the entry has the dish's kept figures.
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "recipe:1", "1", "serving"}).code, 0);
    json day = db.ok_json({"log", "--date", "2024-05-01"});
    double day_vitc = NAN;
    for (const json &n : day["totals"])
        if (n["code"] == "VITC")
            day_vitc = n["amount"].get<double>();
    EXPECT_NEAR(day_vitc, 44.6, 1e-9);

    // An edit without a table keeps it all: 178.4 / 2 = 89.2 mg a serving.
    std::string plain = broccoli_egg;
    plain.erase(plain.find("retention:"));
    db.dir.write("pot.txt", plain);
    ASSERT_EQ(db.nutrdb({"recipe", "edit", "recipe:1", "--from", "pot.txt"}).code, 0);
    EXPECT_NEAR(amount(db.ok_json({"show", "recipe:1", "1 serving"}), "VITC"), 89.2, 1e-9);
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM recipe_retention"), "0");
    EXPECT_EQ(db.ok_json({"recipe", "show", "recipe:1"})["retention"], json::array());
    EXPECT_EQ(db.nutrdb({"recipe", "show", "recipe:1"}).out.find("Cooking keeps"), std::string::npos);

    // A table is read beside its recipe file; a table all kept changes nothing.
    ASSERT_EQ(mkdir(db.dir.file("sub").c_str(), 0700), 0);
    db.dir.write("sub/keep.csv", "Nutrient,Fraction\r\nVITC,1\r\nthiamin,0\r\n");
    db.dir.write("sub/pot.txt", broccoli_egg);
    ASSERT_EQ(db.nutrdb({"recipe", "edit", "recipe:1", "--from", "sub/pot.txt"}).code, 0);
    serving = db.ok_json({"show", "recipe:1", "1 serving"});
    EXPECT_NEAR(amount(serving, "VITC"), 89.2, 1e-9);
    EXPECT_NEAR(amount(serving, "THIA"), 0.0, 1e-9);
    EXPECT_NEAR(amount(serving, "PROCNT"), 9.1, 1e-9);
}

TEST(NutrdbRecipes, ABadRetentionTableRefusesTheRecipe)
{
    Database db;
    struct Case {
        std::string table;
        std::string says;   // after "nutrdb: keep.csv:"
    } cases[] = {
        {"nutrient,fraction\nfrobnicin,0.5\n", "2: no nutrient \"frobnicin\" in this database"},
        {"nutrient,fraction\nvitamin,0.5\n", "2: \"vitamin\" names more than one nutrient"},
        {"nutrient,fraction\nvitamin c,1.5\n",
         "2: the part of Vitamin C, total ascorbic acid kept is a fraction from 0 to 1, not \"1.5\""},
        {"nutrient,fraction\nvitamin c,-0.5\n", "2: the part of Vitamin C, total ascorbic acid kept is a fraction"},
        {"nutrient,fraction\nthiamin,1\nvitamin c,nan\n", "3: the part of Vitamin C, total ascorbic acid kept is"},
        {"nutrient,fraction\nvitamin c,inf\n", "2: the part of Vitamin C, total ascorbic acid kept is a fraction"},
        {"nutrient,fraction\nvitamin c,\n", "2: the part of Vitamin C, total ascorbic acid kept is a fraction"},
        {"nutrient,fraction\nvitamin c,.\n", "2: the part of Vitamin C, total ascorbic acid kept is a fraction"},
        {"nutrient,fraction\nvitamin c,0.5\nthiamin,1\nVITC,0.9\n",
         "4: Vitamin C, total ascorbic acid is given again (first on line 2)"},
        {"nutrient,fraction\nwater,0.9\n", "2: retention does not apply to water"},
        {"nutrient,fraction\nvitamin c,0.5,1\n", "2: a row is NUTRIENT,FRACTION, not 3 fields"},
        {"nutrient,kept\nvitamin c,0.5\n", "1: a retention table's heading is nutrient,fraction"},
        {"vitamin c,0.5\n", "1: a retention table's heading is nutrient,fraction"},
        {"nutrient,fraction\n", " a retention table needs a row (nutrient,fraction) after its heading"},
        {"", " a retention table needs its heading (nutrient,fraction) and a row"},
    };
    for (const Case &c : cases) {
        db.dir.write("keep.csv", c.table);
        e2e::Run r = db.add("Broccoli and egg", "pot.txt", broccoli_egg);
        EXPECT_EQ(r.code, 2) << c.table;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.err.find("nutrdb: keep.csv:" + c.says), 0u) << c.table << r.err;
    }
    // The recipe file's own line: no file, or a second table.
    db.dir.write("keep.csv", kept_table);
    struct Line {
        std::string file;
        std::string says;   // after "nutrdb: pot.txt:"
    } lines[] = {
        {"usda:11090 | 200 g\nservings: 2\nretention:\n", "3: retention: takes a file"},
        {"usda:11090 | 200 g\nretention: keep.csv\nservings: 2\nretention: keep.csv\n",
         "4: retention given again (first on line 2)"},
    };
    for (const Line &l : lines) {
        e2e::Run r = db.add("Broccoli", "pot.txt", l.file);
        EXPECT_EQ(r.code, 2) << l.file;
        EXPECT_EQ(r.err.find("nutrdb: pot.txt:" + l.says), 0u) << l.file << r.err;
    }
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));

    ASSERT_EQ(std::remove(db.dir.file("keep.csv").c_str()), 0);
    e2e::Run unreadable = db.add("Broccoli and egg", "pot.txt", broccoli_egg);
    EXPECT_EQ(unreadable.code, 1);
    EXPECT_EQ(unreadable.err, "nutrdb: can't read keep.csv: No such file or directory\n");
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));
}

// A store of version 3, whose recipes have no retention, takes it in with
// its first change, its recipes kept.
TEST(NutrdbRecipes, AStoreOfVersionThreeTakesRetentionIn)
{
    Database db;
    ASSERT_EQ(db.add("Raw broccoli", "raw.txt", "usda:11090 | 100 g\nservings: 1\n").code, 0);
    sqlite3 *c;
    ASSERT_EQ(sqlite3_open(db.personal().c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c, "DROP TABLE recipe_retention; PRAGMA user_version = 3", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
    EXPECT_NEAR(amount(db.ok_json({"show", "raw broccoli"}), "VITC"), 89.2, 1e-9);
    db.dir.write("keep.csv", kept_table);
    ASSERT_EQ(db.add("Broccoli and egg", "pot.txt", broccoli_egg).code, 0);
    EXPECT_EQ(e2e::store_value(db.personal(), "PRAGMA user_version"), "5");
    EXPECT_NEAR(amount(db.ok_json({"show", "recipe:2", "1 serving"}), "VITC"), 44.6, 1e-9);
    EXPECT_NEAR(amount(db.ok_json({"show", "raw broccoli"}), "VITC"), 89.2, 1e-9);
}

// A personal store of version 2 takes the recipes in with its first
// change, its own foods kept.
TEST(NutrdbRecipes, AStoreOfVersionTwoIsMadeCurrent)
{
    Database db;
    ASSERT_EQ(db.nutrdb({"food", "add", "Bar", "protein=4g"}).code, 0);
    sqlite3 *c;
    ASSERT_EQ(sqlite3_open(db.personal().c_str(), &c), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(c,
                           "DROP TABLE recipe_search; DROP TABLE recipe_ingredients; DROP TABLE recipes;"
                           " PRAGMA user_version = 2",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(c);
    // Read as it is: no recipes yet.
    EXPECT_EQ(db.ok_json({"recipe", "list"})["recipes"].size(), 0u);
    ASSERT_EQ(db.add("Bar pudding", "p.txt", "own:1 | 50 g\nservings: 1\n").code, 0);
    EXPECT_EQ(e2e::store_value(db.personal(), "PRAGMA user_version"), "5");
    EXPECT_NEAR(amount(db.ok_json({"show", "bar pudding"}), "PROCNT"), 4.0, 1e-9);
    // The own food stays while the recipe uses it.
    e2e::Run kept = db.nutrdb({"food", "remove", "own:1"});
    EXPECT_EQ(kept.code, 1);
    EXPECT_EQ(kept.err, "nutrdb: own:1 (Bar) is kept: 1 recipe uses it\n");
}

}  // namespace
