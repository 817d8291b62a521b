// Own foods from a file, CSV or JSON, all of them added in one change or
// none; and an own food's figures, name and portions changed in place,
// which the diary's entries and recipes of it see.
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

// Three foods as a label gives them:
//   Oat bar per 40 g bar: 836.8 kJ (200 kcal), 4 g protein, 0.05 g
//     calcium, 8 µg selenium; per 100 g 500 kcal, 10 g, 125 mg, 20 µg.
//   Lentil soup per 250 g cup: 150 kcal, 9 g protein, 75 mg calcium; per
//     100 g 60 kcal, 3.6 g, 30 mg; a bowl of 400 g is 240 kcal.
//   Tofu per 100 g: 76 kcal, 8 g protein, 350 mg calcium, 9.9 mcg
//     selenium.
const char three_foods_csv[] =
    "name,per,208,protein,calcium,selenium,portions\n"
    "Oat bar,1 bar=40g,836.8kJ,4g,0.05g,8µg,\n"
    "\"Soup, lentil\",1 cup=250g,150kcal,9 g,75mg,,1 bowl=400g; half cup=125g\n"
    "Tofu,,76kcal,8g,350mg,9.9mcg,\n";

const char three_foods_json[] = R"([
  {"name": "Oat bar", "per": "1 bar=40g",
   "nutrients": {"208": "836.8kJ", "protein": "4g", "calcium": "0.05g", "selenium": "8µg"}},
  {"name": "Soup, lentil", "per": "1 cup=250g",
   "nutrients": {"208": "150kcal", "protein": "9 g", "calcium": "75mg", "selenium": ""},
   "portions": [{"description": "1 bowl", "amount": "400g"}, {"description": "half cup", "amount": "125g"}]},
  {"name": "Tofu", "nutrients": {"ENERC_KCAL": "76kcal", "PROCNT": "8g", "301": "350mg", "SE": "9.9mcg"}}
])";

const char three_foods_added[] =
    "Own food own:1: Oat bar, 4 nutrients per 100 g, 1 portion\n"
    "Own food own:2: Soup, lentil, 3 nutrients per 100 g, 3 portions\n"
    "Own food own:3: Tofu, 4 nutrients per 100 g, 0 portions\n";

void expect_three_foods(const Database &db)
{
    struct Case {
        std::vector<std::string> show;
        double kcal, protein, calcium_mg, selenium_ug;   // NaN: missing
    } cases[] = {
        {{"own:1"}, 500, 10, 125, 20},
        {{"own:1", "1", "bar"}, 200, 4, 50, 8},
        {{"own:2"}, 60, 3.6, 30, NAN},
        {{"own:2", "1", "cup"}, 150, 9, 75, NAN},
        {{"own:2", "bowl"}, 240, 14.4, 120, NAN},
        {{"own:2", "half"}, 75, 4.5, 37.5, NAN},
        {{"own:3"}, 76, 8, 350, 9.9},
        {{"own:3", "250g"}, 190, 20, 875, 24.75},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"show"};
        args.insert(args.end(), c.show.begin(), c.show.end());
        json shown = db.ok_json(args);
        std::string what = c.show[0] + (c.show.size() > 1 ? " " + c.show.back() : "");
        EXPECT_NEAR(amount(shown, "ENERC_KCAL"), c.kcal, 1e-9) << what;
        EXPECT_NEAR(amount(shown, "PROCNT"), c.protein, 1e-9) << what;
        EXPECT_NEAR(amount(shown, "CA"), c.calcium_mg, 1e-9) << what;
        if (std::isnan(c.selenium_ug))
            EXPECT_TRUE(std::isnan(amount(shown, "SE"))) << what;
        else
            EXPECT_NEAR(amount(shown, "SE"), c.selenium_ug, 1e-9) << what;
        // What the label does not give is missing, never 0.
        EXPECT_TRUE(std::isnan(amount(shown, "ENERC_KJ"))) << what;
    }
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT id, name FROM own_foods ORDER BY id"),
              (std::vector<std::string>{"1|Oat bar", "2|Soup, lentil", "3|Tofu"}));
}

TEST(NutrdbFoodFile, ThreeFoodsFromCsv)
{
    Database db;
    db.dir.write("foods.csv", three_foods_csv);
    e2e::Run add = db.nutrdb({"food", "add", "--from", db.dir.file("foods.csv")});
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out, three_foods_added);
    expect_three_foods(db);
}

TEST(NutrdbFoodFile, ThreeFoodsFromJson)
{
    Database db;
    db.dir.write("foods.json", three_foods_json);
    json added = db.ok_json({"food", "add", "--from", db.dir.file("foods.json")});
    ASSERT_EQ(added["foods"].size(), 3u);
    EXPECT_EQ(added["foods"][0]["food"]["id"], "own:1");
    EXPECT_EQ(added["foods"][1]["portions"], 3);
    EXPECT_EQ(added["foods"][2]["food"]["name"], "Tofu");
    EXPECT_EQ(added["foods"][2]["nutrients"], 4);
    expect_three_foods(db);
}

// A spreadsheet's CSV: a byte-order mark, CRLF line ends, the columns in
// another order and headings in capitals, a blank line, no last newline.
TEST(NutrdbFoodFile, CsvAsASpreadsheetSavesIt)
{
    Database db;
    db.dir.write("foods.csv",
                 "\xef\xbb\xbfProtein,NAME,Per\r\n"
                 "5g,Rye bread,50g\r\n"
                 "\r\n"
                 "\"0.5 g\",\"Apple, \"\"Gala\"\"\",");
    e2e::Run add = db.nutrdb({"food", "add", "--from", db.dir.file("foods.csv")});
    ASSERT_EQ(add.code, 0) << add.err;
    EXPECT_EQ(add.out,
              "Own food own:1: Rye bread, 1 nutrient per 100 g, 0 portions\n"
              "Own food own:2: Apple, \"Gala\", 1 nutrient per 100 g, 0 portions\n");
    EXPECT_NEAR(amount(db.ok_json({"show", "own:1"}), "PROCNT"), 10.0, 1e-9);
    EXPECT_NEAR(amount(db.ok_json({"show", "own:2"}), "PROCNT"), 0.5, 1e-9);
}

TEST(NutrdbFoodFile, ABadFileIsRefusedAtItsLineOrPlace)
{
    struct Case {
        const char *file;
        std::string contents;
        std::string err;   // after "nutrdb: " and the file's path
    } cases[] = {
        {"foods.csv", "name,protein\nBar,4g\nRye,4 lb\n", ":3: unknown unit \"lb\" in \"protein=4 lb\""},
        // A record that spans lines is named by the line it begins on.
        {"foods.csv", "name,protein\n\"Oat\nbar\",4 lb\nRye,4g\n", ":2: unknown unit \"lb\""},
        {"foods.csv", "name,protein\n\"Oat\nbar\",4g\nRye,4 lb\n", ":4: unknown unit \"lb\""},
        {"foods.csv", "protein\n4g\n", ":1: the heading has no name column"},
        {"foods.csv", "name,frobnium\nBar,4g\n", ":1: no nutrient \"frobnium\""},
        {"foods.csv", "name,protein,Protein\nBar,4g,5g\n", ":1: the heading has \"Protein\" twice"},
        {"foods.csv", "name,,protein\nBar,,4g\n", ":1: column 2 has no heading"},
        {"foods.csv", "name,protein\nBar,4g\nRye,4g,5\n", ":3: 3 fields where the heading has 2"},
        {"foods.csv", "name,protein,fat\nBar,,\n", ":2: Bar has no figure: a food needs one"},
        {"foods.csv", "name,protein\n,4g\n", ":2: a food's name needs a word"},
        {"foods.csv", "name,protein,203\nBar,4g,5g\n", ":2: two figures of one nutrient: \"203=5g\""},
        {"foods.csv", "name,protein\nBar,4g\nbar,5g\n", ":3: \"bar\" is named in the file already, at "},
        {"foods.csv", "name,per,protein\nBar,0g,4g\n", ":2: per takes a weight such as 40g"},
        {"foods.csv", "name,per,protein\nBar,40g,50g\n", ":2: a nutrient weighs more than the food"},
        {"foods.csv", "name,protein,portions\nBar,4g,1 bar\n", ":2: portions takes DESCRIPTION=AMOUNT"},
        {"foods.csv", "name,per,protein,portions\nBar,1 bar=40g,4g,Bar=30g\n",
         ":2: the food has a portion \"bar\" already"},
        {"foods.csv", "name,protein\nBar,4g\n\"Rye,4g\n", ":3: the double quote that opens field 1 never closes"},
        {"foods.csv", "name,protein\n", ": no foods"},
        {"foods.csv", "", ": no heading"},
        {"foods.json", "[]", ": no foods"},
        {"foods.json", "{\"name\": \"Bar\", \"nutrients\": {\"protein\": \"4g\"}}",
         ": a file of foods in JSON is an array of them"},
        {"foods.json", "[\n {\"name\": \"Bar\",\n }]", ":3: not JSON at column 2"},
        {"foods.json", "[{\"name\": \"Bar\", \"nutrient\": {\"protein\": \"4g\"}}]",
         ": .[0].nutrient: no field \"nutrient\" in a food"},
        {"foods.json", "[{\"nutrients\": {\"protein\": \"4g\"}}]", ": .[0].name: a food needs its name"},
        {"foods.json", "[{\"name\": 7, \"nutrients\": {\"protein\": \"4g\"}}]", ": .[0].name: name is a string"},
        {"foods.json", "[{\"name\": \"Bar\"}]", ": .[0].nutrients: a food needs its nutrients"},
        {"foods.json", "[{\"name\": \"Bar\", \"nutrients\": {\"protein\": 4}}]",
         ": .[0].nutrients.protein: a figure is a string"},
        {"foods.json",
         "[{\"name\": \"Bar\", \"nutrients\": {\"protein\": \"4g\"}},"
         " {\"name\": \"Rye\", \"nutrients\": {\"vitamin c\": \"3 lb\"}}]",
         ": .[1].nutrients[\"vitamin c\"]: unknown unit \"lb\""},
        {"foods.json", "[{\"name\": \"Bar\", \"nutrients\": {\"protein\": null}}]",
         ": .[0]: Bar has no figure: a food needs one"},
        {"foods.json", "[{\"name\": \"Bar\", \"per\": \"40\", \"nutrients\": {\"protein\": \"50g\"}}]",
         ": .[0].nutrients.protein: a nutrient weighs more than the food"},
        {"foods.json",
         "[{\"name\": \"Bar\", \"nutrients\": {\"protein\": \"4g\"}, \"portions\":"
         " [{\"description\": \"1 bar\", \"amount\": \"40g\"}, {\"description\": \"bar\", \"amount\": \"30g\"}]}]",
         ": .[0].portions[1]: the food has a portion \"bar\" already"},
        {"foods.json", "[{\"name\": \"Bar\", \"nutrients\": {\"protein\": \"4g\"}, \"portions\": [\"1 bar=40g\"]}]",
         ": .[0].portions[0]: a portion is {\"description\": ..., \"amount\": ...}"},
        {"foods.json", "[{\"name\": \"Bar\", \"nutrients\": {\"protein\": \"4g\"}}, {\"name\": \"BAR\","
                       " \"nutrients\": {\"protein\": \"4g\"}}]",
         ": .[1]: \"BAR\" is named in the file already, at "},
    };
    for (const Case &c : cases) {
        Database db;
        db.dir.write(c.file, c.contents);
        e2e::Run r = db.nutrdb({"food", "add", "--from", c.file});
        EXPECT_EQ(r.code, 2) << c.contents;
        EXPECT_EQ(r.out, "") << c.contents;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        std::string says = std::string("nutrdb: ") + c.file + c.err;
        EXPECT_EQ(r.err.compare(0, says.size(), says), 0) << c.contents << "\n" << r.err;
        EXPECT_FALSE(db.dir.exists("personal.sqlite")) << c.contents;
    }
}

TEST(NutrdbFoodFile, AllFoodsOfAFileOrNone)
{
    Database db;
    ASSERT_EQ(db.nutrdb({"food", "add", "Tofu", "protein=8g"}).code, 0);
    db.dir.write("foods.csv", three_foods_csv);
    // Its third food's name is taken: the two before it are not added.
    e2e::Run r = db.nutrdb({"food", "add", "--from", "foods.csv"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nutrdb: foods.csv:4: an own food is named \"Tofu\" already\n");
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT id, name FROM own_foods"),
              std::vector<std::string>{"1|Tofu"});
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM own_amounts"), "1");
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM own_portions"), "0");
    // Once the name is free, the file's foods follow on from the numbers
    // given.
    ASSERT_EQ(db.nutrdb({"food", "remove", "own:1"}).code, 0);
    e2e::Run again = db.nutrdb({"food", "add", "--from", "foods.csv"});
    ASSERT_EQ(again.code, 0) << again.err;
    EXPECT_EQ(e2e::lines_of(again.out)[0], "Own food own:2: Oat bar, 4 nutrients per 100 g, 1 portion");
    EXPECT_EQ(e2e::lines_of(again.out)[2], "Own food own:4: Tofu, 4 nutrients per 100 g, 0 portions");
}

TEST(NutrdbFoodFile, FilesThatCannotBeReadOrArgumentsThatDoNotFit)
{
    Database db;
    e2e::Run missing = db.nutrdb({"food", "add", "--from", "none.csv"});
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.err, "nutrdb: can't read none.csv: No such file or directory\n");
    e2e::Run directory = db.nutrdb({"food", "add", "--from", "."});
    EXPECT_EQ(directory.code, 1);
    std::string unreadable = "nutrdb: can't read .: ";
    EXPECT_EQ(directory.err.compare(0, unreadable.size(), unreadable), 0) << directory.err;
    db.dir.write("foods.csv", three_foods_csv);
    struct Case {
        std::vector<std::string> args;
        std::string says;
    } cases[] = {
        {{"food", "add", "Bar", "--from", "foods.csv"}, "food add --from FILE takes the foods from the file"},
        {{"food", "add", "--per", "40g", "--from", "foods.csv"}, "food add --from FILE takes the foods"},
        {{"food", "list", "--from", "foods.csv"}, "--from goes with food add"},
        {{"food", "add", "Bar", "--name", "Rye", "protein=4g"}, "--name goes with food edit"},
    };
    for (const Case &c : cases) {
        e2e::Run r = db.nutrdb(c.args);
        EXPECT_EQ(r.code, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));
}

// Tofu, 76 kcal and 8 g protein per 100 g, 200 g of it logged: 152 kcal
// and 16 g; once it is 80 kcal and 10 g, the entry is 160 kcal and 20 g.
TEST(NutrdbFoodFile, AnEditIsSeenByTheDiaryAndRecipes)
{
    Database db;
    ASSERT_EQ(db.nutrdb({"food", "add", "Tofu", "energy=76kcal", "protein=8g", "calcium=350mg"}).code, 0);
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "own:1", "200g"}).code, 0);
    db.dir.write("stir fry.txt", "own:1 | 200g\nservings: 2\n");
    ASSERT_EQ(db.nutrdb({"recipe", "add", "Tofu stir fry", "--from", "stir fry.txt"}).code, 0);
    EXPECT_NEAR(db.ok_json({"log", "--date", "2024-05-01"})["entries"][0]["energy_kcal"].get<double>(), 152.0,
                1e-9);

    e2e::Run edit = db.nutrdb({"food", "edit", "own:1", "--name", "Grandma's bean curd", "energy=80kcal", "protein=10g",
                               "calcium=", "--portion", "1 block=400g"});
    ASSERT_EQ(edit.code, 0) << edit.err;
    EXPECT_EQ(edit.out, "Own food own:1 changed: Grandma's bean curd, 2 nutrients per 100 g, 1 portion\n");

    json day = db.ok_json({"log", "--date", "2024-05-01"});
    ASSERT_EQ(day["entries"].size(), 1u);
    EXPECT_EQ(day["entries"][0]["food"]["id"], "own:1");
    EXPECT_EQ(day["entries"][0]["food"]["name"], "Grandma's bean curd");
    EXPECT_NEAR(day["entries"][0]["energy_kcal"].get<double>(), 160.0, 1e-9);
    EXPECT_NEAR(amount(json{{"nutrients", day["totals"]}}, "PROCNT"), 20.0, 1e-9);
    EXPECT_TRUE(std::isnan(amount(json{{"nutrients", day["totals"]}}, "CA")));
    // A serving of the stir fry is 100 g of tofu.
    json serving = db.ok_json({"show", "recipe:1", "1 serving"});
    EXPECT_NEAR(amount(serving, "ENERC_KCAL"), 80.0, 1e-9);
    EXPECT_NEAR(amount(serving, "PROCNT"), 10.0, 1e-9);
    // A block is 400 g: 320 kcal.  The name is found by its new words.
    EXPECT_NEAR(amount(db.ok_json({"show", "grandma curd", "block"}), "ENERC_KCAL"), 320.0, 1e-9);
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT code, amount FROM own_amounts ORDER BY rowid"),
              (std::vector<std::string>{"ENERC_KCAL|80.0", "PROCNT|10.0"}));

    // --per an amount or one of the food's portions: 40 g of protein per
    // 400 g block is 10 g per 100 g; 100 mg of sodium per 50 g, 200 mg.
    ASSERT_EQ(db.nutrdb({"food", "edit", "own:1", "--per", "block", "protein=40g"}).code, 0);
    ASSERT_EQ(db.nutrdb({"food", "edit", "own:1", "--per", "50g", "sodium=100mg"}).code, 0);
    json shown = db.ok_json({"show", "own:1"});
    EXPECT_NEAR(amount(shown, "PROCNT"), 10.0, 1e-9);
    EXPECT_NEAR(amount(shown, "NA"), 200.0, 1e-9);
    EXPECT_NEAR(amount(shown, "ENERC_KCAL"), 80.0, 1e-9);
}

TEST(NutrdbFoodFile, ABadEditChangesNothing)
{
    Database db;
    ASSERT_EQ(db.nutrdb({"food", "add", "Tofu", "energy=76kcal", "protein=8g", "--portion", "1 block=400g"}).code,
              0);
    ASSERT_EQ(db.nutrdb({"food", "add", "Tempeh", "protein=19g"}).code, 0);
    struct Case {
        std::vector<std::string> args;
        int code;
        std::string says;
    } cases[] = {
        {{"own:1", "--name", "TEMPEH"}, 2, "an own food is named \"TEMPEH\" already"},
        {{"own:1", "--name", " -- "}, 2, "a food's name needs a word"},
        {{"own:1", "sodium="}, 2, "own:1 has no figure of Sodium, Na (307, mg) to make missing"},
        {{"own:1", "frobnium="}, 2, "no nutrient \"frobnium\""},
        {{"own:1", "energy=", "protein="}, 2, "own:1 would be left without a figure"},
        {{"own:1", "protein=9g", "203=10g"}, 2, "two figures of one nutrient: \"203=10g\""},
        {{"own:1", "protein=", "procnt=9g"}, 2, "two figures of one nutrient: \"procnt=9g\""},
        {{"own:1", "protein=4 lb"}, 2, "unknown unit \"lb\""},
        {{"own:1", "--per", "40g", "protein=50g"}, 2, "a nutrient weighs more than the food"},
        {{"own:1", "--per", "40g"}, 2, "--per tells what the figures are given for"},
        {{"own:1", "--per", "slab", "protein=4g"}, 2, "--per takes a weight"},
        {{"own:1", "--portion", "Block=300g"}, 2, "the food has a portion \"block\" already"},
        {{"own:1"}, 2, "food edit needs something to change"},
        {{"usda:01123", "protein=4g"}, 2, "an own food is named by its id"},
        {{"own:9", "protein=4g"}, 2, "no own food own:9"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"food", "edit"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, c.code) << c.says;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT id, name FROM own_foods ORDER BY id"),
              (std::vector<std::string>{"1|Tofu", "2|Tempeh"}));
    EXPECT_EQ(e2e::store_rows(db.personal(), "SELECT food, code, amount FROM own_amounts ORDER BY rowid"),
              (std::vector<std::string>{"1|ENERC_KCAL|76.0", "1|PROCNT|8.0", "2|PROCNT|19.0"}));
    EXPECT_EQ(e2e::store_value(db.personal(), "SELECT count(*) FROM own_portions"), "1");
    // A name of its own, another case of it, is no other food's.
    e2e::Run recased = db.nutrdb({"food", "edit", "own:1", "--name", "TOFU"});
    EXPECT_EQ(recased.code, 0) << recased.err;
    EXPECT_EQ(db.ok_json({"food", "list"})["foods"][0]["name"], "TOFU");
}

}  // namespace
