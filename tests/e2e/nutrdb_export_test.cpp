// export and restore: every row of the person's as one JSON document, and
// the document read back, exactly into a database without rows of the
// person's, merged into one with rows where that can be done exactly,
// and refused whole, with the place in the file, where it can't be.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

using Json = nlohmann::ordered_json;

struct Database {
    e2e::TempDir dir;
    Database() { dir.write("foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db/foods.sqlite")); }
    e2e::Run nutrdb(const std::vector<std::string> &args, const e2e::Options &given = {}) const
    {
        e2e::Options o = given;
        o.env.push_back("NUTRDB=" + dir.path());
        return e2e::run(e2e::nutrdb(), args, dir.path(), o);
    }
    void ok(const std::vector<std::string> &args) const
    {
        e2e::Run r = nutrdb(args);
        ASSERT_EQ(r.code, 0) << args[0] << ": " << r.err;
    }
    std::string exported() const
    {
        e2e::Run r = nutrdb({"export"});
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }
    std::string personal() const { return dir.file("personal.sqlite"); }
};

// A diary with a removed entry and meals, own foods with portions, a
// portion of a reference food, a recipe of an own food with a cooked
// weight and a retention table and one of that recipe without, and the
// person.
void fill(const Database &db)
{
    db.ok({"me", "--sex", "female", "--born", "1990-04-02", "--weight", "62.5", "--height", "168",
           "--activity", "active"});
    db.ok({"food", "add", "Granola bar", "--per", "1 bar=40g", "protein=4g", "energy=180kcal"});
    db.ok({"food", "add", "Oat drink", "fat=1.5g", "--portion", "glass=250g"});
    db.ok({"log", "add", "--date", "2024-03-01", "--meal", "breakfast", "usda:01123", "2", "large"});
    db.ok({"log", "add", "--date", "2024-03-01", "own:1", "1", "bar"});
    db.ok({"log", "remove", "1"});
    db.ok({"portion", "add", "usda:01123", "1 handful", "63g"});
    db.dir.write("keep.csv", "nutrient,fraction\nthiamin,0.75\n");
    db.dir.write("bowl.txt", "own:1 | 2 bar\nusda:01123 | 100g\nservings: 2\ncooked weight: 150g\n"
                             "portion: 1 bowl=100g\nretention: keep.csv\n");
    db.ok({"recipe", "add", "Egg granola", "--from", "bowl.txt"});
    db.dir.write("plate.txt", "recipe:1 | 1 serving\nown:2 | 1 glass\nservings: 1\n");
    db.ok({"recipe", "add", "Breakfast plate", "--from", "plate.txt"});
    db.ok({"log", "add", "--date", "2024-03-02", "--meal", "lunch", "recipe:2", "0.5 serving"});
}

TEST(NutrdbExport, ARestoredStoreExportsTheSameBytes)
{
    Database from;
    fill(from);
    std::string first = from.exported();
    Json doc = Json::parse(first);
    EXPECT_EQ(doc["format"], "nutrdb-export");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["diary"].size(), 2u);
    EXPECT_EQ(doc["diary"][0]["id"], 2);
    EXPECT_EQ(doc["own_foods"].size(), 2u);
    EXPECT_EQ(doc["recipes"].size(), 2u);
    EXPECT_EQ(doc["recipes"][0]["retention"], Json::parse(R"([{"number": 404, "code": "THIA", "fraction": 0.75}])"));
    EXPECT_FALSE(doc["recipes"][1].contains("retention"));
    EXPECT_EQ(doc["portions"].size(), 4u);
    EXPECT_EQ(doc["numbers_given"], Json({{"diary", 3}, {"own_foods", 2}, {"recipes", 2}}));

    // To a file: the same document, the file replaced whole.
    from.dir.write("backup.json", "an older backup, longer than the one that replaces it" + std::string(20000, '.'));
    from.ok({"export", "backup.json"});
    EXPECT_EQ(from.dir.read("backup.json"), first);

    Database to;
    e2e::Run restore = to.nutrdb({"restore", from.dir.file("backup.json")});
    ASSERT_EQ(restore.code, 0) << restore.err;
    EXPECT_EQ(restore.out, "Restored " + from.dir.file("backup.json") +
                               ": 2 diary entries, 2 own foods, 2 recipes, 4 portions, the person\n");
    EXPECT_EQ(to.exported(), first);

    // What the listings make of the rows is the same too.
    for (const std::vector<std::string> &listing :
         std::vector<std::vector<std::string>>{{"log", "--format", "json", "--from", "2024-03-01", "--to", "2024-03-02"},
                                               {"food", "list", "--format", "json"},
                                               {"recipe", "show", "recipe:2", "--format", "json"},
                                               {"show", "--format", "json", "recipe:1", "bowl"}}) {
        e2e::Run a = from.nutrdb(listing), b = to.nutrdb(listing);
        EXPECT_EQ(a.code, 0) << a.err;
        EXPECT_EQ(a.out, b.out) << listing[0];
    }

    // The numbers once given stay given: entry 3 was removed, and the next
    // entry is 4 in both.
    e2e::Run added = to.nutrdb({"log", "add", "usda:01123", "100g"});
    EXPECT_EQ(added.out.substr(0, 8), "Entry 4 ") << added.out << added.err;
    e2e::Run food = to.nutrdb({"food", "add", "Rye crisp", "protein=9g"});
    EXPECT_EQ(food.out.substr(0, 16), "Own food own:3: ") << food.out << food.err;
}

TEST(NutrdbExport, AnEmptyDatabaseExportsNoRowsAndWritesNothing)
{
    Database db;
    Json doc = Json::parse(db.exported());
    EXPECT_EQ(doc["diary"], Json::array());
    EXPECT_EQ(doc["numbers_given"], Json({{"diary", 0}, {"own_foods", 0}, {"recipes", 0}}));
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));
    // A file that cannot be written is told, and code 1.
    e2e::Run r = db.nutrdb({"export", db.dir.file("no/such/dir/backup.json")});
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("can't write"), std::string::npos) << r.err;
}

TEST(NutrdbExport, RestoreMergesWhatItCanExactly)
{
    Database from;
    fill(from);
    from.ok({"export", "backup.json"});
    std::string backup = from.dir.file("backup.json");

    // A second restore finds every row there.
    Database to;
    to.ok({"restore", backup});
    e2e::Run again = to.nutrdb({"restore", "--format", "json", backup});
    ASSERT_EQ(again.code, 0) << again.err;
    nlohmann::json counts = nlohmann::json::parse(again.out);
    EXPECT_EQ(counts["added"],
              nlohmann::json({{"diary", 0}, {"own_foods", 0}, {"recipes", 0}, {"portions", 0}, {"person", 0}}));
    EXPECT_EQ(counts["already_there"],
              nlohmann::json({{"diary", 2}, {"own_foods", 2}, {"recipes", 2}, {"portions", 4}, {"person", 1}}));
    EXPECT_EQ(to.exported(), from.exported());

    // Rows removed since come back with their numbers; those added since stay.
    to.ok({"log", "remove", "2"});
    to.ok({"log", "add", "--date", "2024-04-01", "usda:01123", "50g"});
    to.ok({"restore", backup});
    Json merged = Json::parse(to.exported());
    ASSERT_EQ(merged["diary"].size(), 3u);
    EXPECT_EQ(merged["diary"][0]["id"], 2);
    EXPECT_EQ(merged["diary"][2]["id"], 4);
    EXPECT_EQ(merged["numbers_given"]["diary"], 4);
}

// Each refusal leaves the personal store as it was, byte for byte.
TEST(NutrdbExport, ANumberOrNameTakenByAnotherRefusesTheWholeFile)
{
    Database from;
    fill(from);
    from.ok({"export", "backup.json"});
    using Commands = std::vector<std::vector<std::string>>;
    struct Case {
        Commands before;   // what makes the database's rows
        std::string place;
    } cases[] = {
        {{{"food", "add", "Hazelnut spread", "fat=30g"}}, "/own_foods/0: own:1 is another food in this database"},
        // own:1 is free, but its name is another's.
        {{{"food", "add", "Spare", "fat=1g"}, {"food", "add", "Spare too", "fat=1g"},
          {"food", "add", "granola BAR", "fat=1g"}, {"food", "remove", "own:1"}, {"food", "remove", "own:2"}},
         "/own_foods/0/name: another own food of this database is named \"Granola bar\""},
        {{{"log", "add", "--date", "2024-01-01", "usda:01123", "1g"}, {"log", "add", "usda:01123", "2g"}},
         "/diary/0: entry 2 is another entry in this database"},
        {{{"portion", "add", "usda:01123", "handful", "50g"}}, "/portions/2: usda:01123 has another portion"},
    };
    for (const Case &c : cases) {
        Database to;
        for (const std::vector<std::string> &command : c.before)
            to.ok(command);
        std::string store = e2e::slurp(to.personal());
        e2e::Run r = to.nutrdb({"restore", from.dir.file("backup.json")});
        EXPECT_EQ(r.code, 2) << c.place;
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("backup.json: " + c.place), std::string::npos) << r.err;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(e2e::slurp(to.personal()), store) << c.place;
    }
}

TEST(NutrdbExport, ABadFileIsRefusedWithItsPlace)
{
    Database from;
    fill(from);
    const std::string good = from.exported();
    using Change = void (*)(Json &);
    struct Case {
        Change change;
        std::string says;   // after "nutrdb: FILE: "
    } cases[] = {
        {[](Json &d) { d["version"] = 2; }, "/version: version 2, of a later nutrdb; this one reads 1"},
        {[](Json &d) { d["format"] = "nutrscan-aliases"; }, "/format: not \"nutrdb-export\""},
        {[](Json &d) { d["diary"][1]["grams"] = "75"; }, "/diary/1/grams: a number is wanted, not string"},
        {[](Json &d) { d["diary"][0]["grams"] = 0; }, "/diary/0/grams: a number more than 0 is wanted"},
        {[](Json &d) { d["diary"][0]["id"] = 2.5; }, "/diary/0/id: a whole number is wanted, not a fraction"},
        {[](Json &d) { d["diary"][0]["id"] = 0; }, "/diary/0/id: a whole number from 1 to"},
        {[](Json &d) { d["diary"][1]["id"] = 2; }, "/diary/1/id: entry 2 is /diary/0 too"},
        {[](Json &d) { d["diary"][0].erase("meal"); }, "/diary/0/meal: missing"},
        {[](Json &d) { d["diary"][0]["date"] = "2024-02-30"; }, "/diary/0/date: not a day (YYYY-MM-DD)"},
        {[](Json &d) { d["diary"][0]["colour"] = "red"; }, "/diary/0/colour: no member of an export of version 1"},
        {[](Json &d) { d["diary"][0]["food_key"] = "7"; }, "/diary/0/food_key: own:7 is no own food of the file"},
        {[](Json &d) { d["diary"][1]["food_key"] = "9"; }, "/diary/1/food_key: recipe:9 is no recipe of the file"},
        {[](Json &d) { d["portions"][2]["food_key"] = "1123x"; },
         "/portions/2/food_key: \"1123x\" is no food key of usda-sr"},
        {[](Json &d) { d["own_foods"].erase(1); }, "/recipes/1/ingredients/1/food_key: own:2 is no own food"},
        {[](Json &d) { d["own_foods"][1]["name"] = "GRANOLA BAR"; },
         "/own_foods/1/name: \"GRANOLA BAR\" is the name of /own_foods/0 too"},
        {[](Json &d) { d["own_foods"][0]["amounts"][0]["amount"] = -1; },
         "/own_foods/0/amounts/0/amount: a number of at least 0 is wanted"},
        {[](Json &d) { d["recipes"][0]["ingredients"][0] = {{"food_source", "recipe"}, {"food_key", "2"},
                                                            {"food_name", "x"}, {"food_entered", "x"},
                                                            {"amount_entered", "1g"}, {"grams", 1}}; },
         "/recipes/1/ingredients/0/food_key: recipe:1 is made with recipe:2"},
        {[](Json &d) { d["recipes"][0]["ingredients"] = Json::array(); },
         "/recipes/0/ingredients: a recipe needs an ingredient"},
        {[](Json &d) { d["recipes"][1]["servings"] = nullptr; }, "/recipes/1/servings: a number is wanted, not null"},
        {[](Json &d) { d["recipes"][0]["retention"][0]["fraction"] = 1.5; },
         "/recipes/0/retention/0/fraction: a fraction from 0 to 1 is wanted"},
        {[](Json &d) { d["recipes"][0]["retention"][0]["fraction"] = -0.5; },
         "/recipes/0/retention/0/fraction: a number of at least 0 is wanted"},
        {[](Json &d) { d["recipes"][0]["retention"].push_back(d["recipes"][0]["retention"][0]); },
         "/recipes/0/retention/1: the nutrient THIA is in the retention already"},
        {[](Json &d) { d["recipes"][1]["retention"] = Json::array(); },
         "/recipes/1/retention: a retention needs a nutrient"},
        {[](Json &d) { d["recipes"][0]["retention"][0].erase("code"); }, "/recipes/0/retention/0/code: missing"},
        {[](Json &d) { d["portions"][0]["description"] = "BAR"; d["portions"].push_back(d["portions"][0]); },
         "/portions/4/description: the food has a portion \"BAR\" at /portions/0 already"},
        {[](Json &d) { d["numbers_given"]["own_foods"] = 1; },
         "/numbers_given/own_foods: less than 2, a number the file holds"},
        {[](Json &d) { d["diary"] = Json::object(); }, "/diary: an array is wanted, not object"},
        {[](Json &d) { d = Json::array(); }, "the document: an object is wanted, not array"},
    };
    for (const Case &c : cases) {
        Json doc = Json::parse(good);
        c.change(doc);
        Database to;
        to.dir.write("bad.json", doc.dump(2));
        e2e::Run r = to.nutrdb({"restore", "bad.json"});
        EXPECT_EQ(r.code, 2) << c.says << ": " << r.err;
        EXPECT_EQ(r.err.compare(0, 18 + c.says.size(), "nutrdb: bad.json: " + c.says), 0) << r.err;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(to.dir.exists("personal.sqlite")) << c.says;
    }

    // A file cut short and a file that is no JSON: their line and column.
    Database to;
    struct Text {
        std::string text;
        std::string says;
    } texts[] = {
        {good.substr(0, good.size() / 2), "nutrdb: cut.json:"},
        {"{\n  \"format\": nutrdb\n}\n", "nutrdb: cut.json:2:15: not an export: "},
        {"{\"version\": 1e999}", "nutrdb: cut.json: not an export: "},
    };
    for (const Text &t : texts) {
        to.dir.write("cut.json", t.text);
        e2e::Run r = to.nutrdb({"restore", "cut.json"});
        EXPECT_EQ(r.code, 2) << r.err;
        EXPECT_EQ(r.err.compare(0, t.says.size(), t.says), 0) << r.err;
        EXPECT_NE(r.err.find("not an export"), std::string::npos) << r.err;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    }
    // A file that isn't there is code 1.
    e2e::Run missing = to.nutrdb({"restore", "none.json"});
    EXPECT_EQ(missing.code, 1) << missing.err;
    EXPECT_FALSE(to.dir.exists("personal.sqlite"));
}

TEST(NutrdbExport, TheRestoreStandsOnlyOnceItIsTold)
{
    Database from;
    fill(from);
    from.ok({"export", "backup.json"});
    Database to;
    to.ok({"log", "add", "--date", "2024-01-01", "usda:01123", "1g"});
    to.ok({"log", "remove", "1"});
    std::string store = e2e::slurp(to.personal());
    e2e::Options full;
    full.stdout_path = "/dev/full";
    e2e::Run r = to.nutrdb({"restore", from.dir.file("backup.json")}, full);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("Nothing is restored"), std::string::npos) << r.err;
    EXPECT_EQ(e2e::store_value(to.personal(), "SELECT count(*) FROM diary"), "0");
    EXPECT_EQ(e2e::store_value(to.personal(), "SELECT count(*) FROM own_foods"), "0");
}

}  // namespace

namespace {

// The person merges as any row does: into a store without one it is
// added, the same one is there already, and another refuses the file.
TEST(NutrdbExport, ThePersonIsRestoredOnceAndNeverReplaced)
{
    Database from;
    from.ok({"me", "--sex", "male", "--age", "44", "--weight", "81.5"});
    from.dir.write("backup.json", from.exported());
    std::string backup = from.dir.file("backup.json");
    Json exported = Json::parse(from.dir.read("backup.json"));
    EXPECT_EQ(exported["person"]["sex"], "male");
    EXPECT_EQ(exported["person"]["age_years"], 44);
    EXPECT_EQ(exported["person"]["weight_kg"], 81.5);

    Database to;
    e2e::Run first = to.nutrdb({"restore", "--format", "json", backup});
    ASSERT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(nlohmann::json::parse(first.out)["added"]["person"], 1);
    EXPECT_EQ(to.exported(), from.exported());
    to.ok({"me", "--weight", "80"});
    std::string before = to.exported();
    e2e::Run other = to.nutrdb({"restore", backup});
    EXPECT_EQ(other.code, 2);
    EXPECT_NE(other.err.find("/person"), std::string::npos) << other.err;
    EXPECT_EQ(to.exported(), before);

    // A person outside the tables is no person to restore.
    Json bad = exported;
    bad["person"]["sex"] = "";
    bad["person"]["pregnant"] = 2;
    to.dir.write("bad.json", bad.dump());
    Database fresh;
    e2e::Run refused = fresh.nutrdb({"restore", to.dir.file("bad.json")});
    EXPECT_EQ(refused.code, 2);
    EXPECT_NE(refused.err.find("/person"), std::string::npos) << refused.err;
    EXPECT_FALSE(fresh.dir.exists("personal.sqlite"));
}

}  // namespace
