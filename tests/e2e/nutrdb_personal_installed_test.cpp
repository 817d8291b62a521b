// What is the person's own, through the installed nutrdb as a new user
// runs it: own foods and portions, recipes, the diary by meal, every kind
// of id and fractions of amounts, export and restore, and an import that
// keeps them all; each command in each of its formats.  The figures are
// worked out here from the store's own amounts per 100 g and portions.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"
#include "installed_user.h"
#include "store.h"

namespace {

using nlohmann::json;
using e2e::User;
using Rows = std::vector<std::vector<std::string>>;

const std::string fixtures = e2e::source_dir() + "/tests/fixtures";

const char EGG[] = "01123";      // Egg, whole, raw, fresh
const char RICE[] = "20044";     // Rice, white, long-grain, regular, raw, enriched
const char BUTTER[] = "01001";   // Butter, salted

// A user with a database of the bundled USDA store.
struct Person : User {
    Person() { init_ok = nutrdb({"init", home("db")}).code == 0; }
    bool init_ok = false;
    std::string store() const { return home("db/foods.sqlite"); }
    // What 100 g of a USDA food holds of a nutrient (by its code): NaN
    // where the store gives none.
    double per_100g(const std::string &key, const std::string &code) const
    {
        return e2e::store_number(store(),
                                 "SELECT a.amount FROM amounts a JOIN foods f ON f.record = a.food"
                                 " JOIN nutrients n ON n.id = a.nutrient WHERE f.source = 'usda-sr'"
                                 " AND f.source_key = '" + key + "' AND n.code = '" + code + "'");
    }
    // The same by the nutrient's name and unit, which some nutrients
    // without a code or of one code need.
    double per_100g(const std::string &key, const std::string &name, const std::string &unit) const
    {
        return e2e::store_number(store(),
                                 "SELECT a.amount FROM amounts a JOIN foods f ON f.record = a.food"
                                 " JOIN nutrients n ON n.id = a.nutrient WHERE f.source = 'usda-sr'"
                                 " AND f.source_key = '" + key + "' AND n.name = '" + name +
                                     "' AND n.unit = '" + unit + "'");
    }
    // The grams of a USDA food's portion whose description begins so.
    double portion(const std::string &key, const std::string &description) const
    {
        return e2e::store_number(store(),
                                 "SELECT p.grams FROM portions p JOIN foods f ON f.record = p.food"
                                 " WHERE f.source = 'usda-sr' AND f.source_key = '" + key +
                                     "' AND p.description LIKE '" + description + "%' ORDER BY p.seq");
    }
};

// A nutrient of a JSON list of them, by its code; null when not listed.
json nutrient(const json &list, const std::string &code)
{
    for (const json &n : list)
        if (n["code"] == code)
            return n;
    return json();
}

// The amount of a nutrient of a JSON list of them: NaN when missing.
double amount(const json &list, const std::string &code)
{
    json n = nutrient(list, code);
    return n.is_object() && n["amount"].is_number() ? n["amount"].get<double>() : NAN;
}

// The CSV row of show whose code (second field) is this; empty when none.
std::vector<std::string> csv_row(const Rows &rows, const std::string &code, size_t column = 1)
{
    for (const auto &row : rows)
        if (row.size() > column && row[column] == code)
            return row;
    return {};
}

double number(const std::string &field)
{
    try {
        return std::stod(field);
    } catch (const std::exception &) {
        return NAN;
    }
}

// A table's line cut into its columns, at runs of two blanks or more.
std::vector<std::string> columns(const std::string &line)
{
    std::vector<std::string> cells;
    std::string cell;
    size_t blanks = 0;
    for (char c : line) {
        if (c == ' ') {
            blanks++;
            continue;
        }
        if (blanks >= 2 && !cell.empty()) {
            cells.push_back(cell);
            cell.clear();
        } else if (blanks == 1 && !cell.empty()) {
            cell += ' ';
        }
        blanks = 0;
        cell += c;
    }
    if (!cell.empty())
        cells.push_back(cell);
    return cells;
}

// The first line of a table that begins with these words.
std::string line_of(const std::string &table, const std::string &start)
{
    for (const std::string &line : e2e::lines_of(table))
        if (line.compare(0, start.size(), start) == 0)
            return line;
    return "";
}

// The columns of the line of a table whose first two are a nutrient's
// name and unit; none when there is no such line.
std::vector<std::string> nutrient_row(const std::string &table, const std::string &name,
                                      const std::string &unit)
{
    for (const std::string &line : e2e::lines_of(table)) {
        std::vector<std::string> cells = columns(line);
        if (cells.size() >= 3 && cells[0] == name && cells[1] == unit)
            return cells;
    }
    return {};
}

// A figure as the confirmations and CSV give it: at most six digits.
std::string figure(double value)
{
    std::ostringstream s;
    s << value;
    return s.str();
}

// CSV gives a figure to six significant digits.
#define EXPECT_CSV(text, exact)                                                          \
    do {                                                                                 \
        double exact_ = (exact);                                                         \
        EXPECT_NEAR(number(text), exact_, std::fabs(exact_) * 1e-5 + 1e-9) << (text);   \
    } while (0)

// Half of the last digit of a figure as a table shows it (to three
// significant digits, or fewer where it has three decimals): how far it
// may be from the exact one.
double half_digit(const std::string &text)
{
    size_t point = text.find('.');
    double unit = 1;
    if (point == std::string::npos) {
        // Whole digits past the third are rounded too.
        size_t digits = text.size();
        for (size_t i = 3; i < digits; i++)
            unit *= 10;
    } else {
        for (size_t i = point + 1; i < text.size(); i++)
            unit /= 10;
    }
    return unit / 2;
}

#define EXPECT_SHOWN(text, exact)                                                        \
    do {                                                                                 \
        std::string text_ = (text);                                                      \
        EXPECT_NEAR(number(text_), (exact), half_digit(text_) + 1e-9) << "shown " << text_; \
    } while (0)

// --- Own foods and portions -------------------------------------------------

TEST(InstalledPersonal, OwnFoodsAddedEditedListedAndRemovedInEveryFormat)
{
    Person user;
    ASSERT_TRUE(user.init_ok);
    // A 40 g bar: 836.8 kJ of energy as kcal is 200 kcal, 500 a 100 g; 95 mg
    // of sodium is 237.5 mg; 0.4 µg of B-12 is 1 µg.
    EXPECT_EQ(user.ok({"food", "add", "Oat bar", "--per", "1 bar=40g", "ENERC_KCAL=836.8kJ", "protein=4g",
                       "sodium=95mg", "vitamin b-12=0.4ug"}),
              "Own food own:1: Oat bar, 4 nutrients per 100 g, 1 portion\n");
    // Per 100 g; energy in kJ is the nutrient kept in kJ; 0.12 g of calcium is 120 mg.
    json kefir = user.ok_json({"food", "add", "Kefir", "energy=175.7kJ", "protein=3.3g", "calcium=0.12g"});
    EXPECT_EQ(kefir["food"]["id"], "own:2");
    EXPECT_EQ(kefir["food"]["source"], "own");
    EXPECT_EQ(kefir["food"]["record"], nullptr);
    EXPECT_EQ(kefir["nutrients"], 3);
    EXPECT_EQ(kefir["portions"], 0);

    struct Figure {
        std::string food, code;
        double per_100g;
    } figures[] = {
        {"own:1", "ENERC_KCAL", 500}, {"own:1", "PROCNT", 10}, {"own:1", "NA", 237.5},
        {"own:1", "VITB12", 1},       {"own:2", "ENERC_KJ", 175.7}, {"own:2", "PROCNT", 3.3},
        {"own:2", "CA", 120},
    };
    for (const Figure &f : figures) {
        json shown = user.ok_json({"show", f.food});
        EXPECT_NEAR(amount(shown["nutrients"], f.code), f.per_100g, 1e-9) << f.food << " " << f.code;
        std::vector<std::string> row = csv_row(user.ok_csv({"show", f.food}), f.code);
        ASSERT_EQ(row.size(), 14u) << f.code;
        EXPECT_CSV(row[4], f.per_100g);
    }
    // What the label does not give is missing, never 0.
    EXPECT_TRUE(std::isnan(amount(user.ok_json({"show", "own:1"})["nutrients"], "ENERC_KJ")));
    EXPECT_TRUE(std::isnan(amount(user.ok_json({"show", "own:2"})["nutrients"], "ENERC_KCAL")));
    // The bar by its portion: the label's figures again.
    json bar = user.ok_json({"show", "oat bar", "1", "bar"});
    EXPECT_EQ(bar["portion"], json({{"description", "1 bar"}, {"grams", 40.0}}));
    EXPECT_NEAR(amount(bar["nutrients"], "ENERC_KCAL"), 200, 1e-9);
    EXPECT_NEAR(amount(bar["nutrients"], "NA"), 95, 1e-9);
    std::string table = user.ok({"show", "own:1", "1 bar"});
    EXPECT_EQ(e2e::lines_of(table)[0], "Oat bar (own:1)");
    EXPECT_EQ(e2e::lines_of(table)[1], "Portion: 1 bar = 40 g");
    std::vector<std::string> sodium = nutrient_row(table, "Sodium, Na", "mg");
    ASSERT_GE(sodium.size(), 3u) << table;
    EXPECT_SHOWN(sodium[2], 95);

    // From a file: CSV with CRLF line ends, then JSON.
    std::string csv = user.write("foods.csv",
                                 "name,per,energy,protein,calcium,portions\r\n"
                                 "Oat crisp,1 bar=40g,190kcal,4g,50mg,\r\n"
                                 "\"Soup, lentil\",1 cup=250g,150kcal,9g,,1 bowl=400g; half cup=125g\r\n");
    EXPECT_EQ(user.ok({"food", "add", "--from", csv}),
              "Own food own:3: Oat crisp, 3 nutrients per 100 g, 1 portion\n"
              "Own food own:4: Soup, lentil, 2 nutrients per 100 g, 3 portions\n");
    std::string file = user.write("foods.json",
                                  "[{\"name\": \"Rye bread\", \"per\": \"1 slice=30g\",\n"
                                  "  \"nutrients\": {\"energy\": \"77.4 kcal\", \"protein\": \"2.7 g\","
                                  " \"iron\": \"900 ug\"}},\n"
                                  " {\"name\": \"Skyr\", \"nutrients\": {\"protein\": \"11 g\", \"fat\": null},\n"
                                  "  \"portions\": [{\"description\": \"1 pot\", \"amount\": \"150g\"}]}]\n");
    json from = user.ok_json({"food", "add", "--from", file});
    ASSERT_EQ(from["foods"].size(), 2u) << from.dump(1);
    EXPECT_EQ(from["foods"][0]["food"]["id"], "own:5");
    EXPECT_EQ(from["foods"][0]["food"]["name"], "Rye bread");
    EXPECT_EQ(from["foods"][0]["nutrients"], 3);
    EXPECT_EQ(from["foods"][0]["portions"], 1);
    EXPECT_EQ(from["foods"][1]["food"]["id"], "own:6");
    EXPECT_EQ(from["foods"][1]["nutrients"], 1);
    EXPECT_EQ(from["foods"][1]["portions"], 1);
    struct Filed {
        std::string food, code;
        double per_100g;
    } filed[] = {
        {"own:3", "ENERC_KCAL", 190 * 100 / 40.0}, {"own:3", "CA", 50 * 100 / 40.0},
        {"own:4", "ENERC_KCAL", 150 * 100 / 250.0}, {"own:4", "PROCNT", 9 * 100 / 250.0},
        {"own:4", "CA", NAN},                      {"own:5", "ENERC_KCAL", 77.4 * 100 / 30},
        {"own:5", "FE", 0.9 * 100 / 30},           {"own:6", "PROCNT", 11},
        {"own:6", "FAT", NAN},
    };
    for (const Filed &f : filed) {
        double got = amount(user.ok_json({"show", f.food})["nutrients"], f.code);
        if (std::isnan(f.per_100g)) {
            EXPECT_TRUE(std::isnan(got)) << f.food << " " << f.code << ": " << got;
        } else {
            EXPECT_NEAR(got, f.per_100g, 1e-9) << f.food << " " << f.code;
        }
    }
    EXPECT_DOUBLE_EQ(user.ok_json({"show", "own:4", "half cup"})["portion"]["grams"].get<double>(), 125);
    EXPECT_DOUBLE_EQ(user.ok_json({"show", "own:6", "2 pot"})["portion"]["grams"].get<double>(), 300);

    // Edited in place: a new name, a figure changed, one made missing.
    EXPECT_EQ(user.ok({"food", "edit", "own:2", "--name", "Kefir, plain", "protein=3.5g", "calcium="}),
              "Own food own:2 changed: Kefir, plain, 2 nutrients per 100 g, 0 portions\n");
    // A figure per one of the food's portions: 15 g a 150 g pot is 10 g.
    json skyr = user.ok_json({"food", "edit", "own:6", "--per", "pot", "protein=15g", "--portion", "spoon=15g"});
    EXPECT_EQ(skyr["food"]["id"], "own:6");
    EXPECT_EQ(skyr["nutrients"], 1);
    EXPECT_EQ(skyr["portions"], 2);
    json plain = user.ok_json({"show", "own:2"});
    EXPECT_EQ(plain["food"]["name"], "Kefir, plain");
    EXPECT_NEAR(amount(plain["nutrients"], "PROCNT"), 3.5, 1e-9);
    EXPECT_NEAR(amount(plain["nutrients"], "ENERC_KJ"), 175.7, 1e-9);
    EXPECT_TRUE(std::isnan(amount(plain["nutrients"], "CA")));
    EXPECT_NEAR(amount(user.ok_json({"show", "own:6"})["nutrients"], "PROCNT"), 10, 1e-9);
    EXPECT_EQ(user.nutrdb({"food", "edit", "own:6", "protein=1g", "procnt=2g"}).code, 2);

    // Portions of one's own, of a reference food and of an own food.
    double large = user.portion(EGG, "large");
    ASSERT_GT(large, 0);
    // Numbered on from the source's portions.
    std::string next = e2e::store_value(user.store(), "SELECT count(*) + 1 FROM portions WHERE food = 1123");
    EXPECT_EQ(user.ok({"portion", "add", "usda:01123", "half dozen", "6", "large"}),
              "Portion -" + next + " of Egg, whole, raw, fresh (usda:01123): half dozen (" + figure(6 * large) +
                  " g)\n");
    EXPECT_DOUBLE_EQ(user.ok_json({"show", "1123", "-" + next})["portion"]["grams"].get<double>(), 6 * large);
    EXPECT_DOUBLE_EQ(user.ok_json({"show", "1123", "half dozen"})["portion"]["grams"].get<double>(), 6 * large);
    json two = user.ok_json({"portion", "add", "own:1", "2 bars", "80g"});
    EXPECT_EQ(two["food"]["id"], "own:1");
    EXPECT_EQ(two["portion"], json({{"amount", 2.0}, {"description", "bars"}, {"grams", 80.0}}));
    EXPECT_NEAR(amount(user.ok_json({"show", "own:1", "3 bars"})["nutrients"], "PROCNT"), 12, 1e-9);

    // The list, in every format.
    struct Listed {
        std::string id, name;
        int nutrients, portions;
    } listed[] = {
        {"own:1", "Oat bar", 4, 2},  {"own:2", "Kefir, plain", 2, 0},  {"own:3", "Oat crisp", 3, 1},
        {"own:4", "Soup, lentil", 2, 3}, {"own:5", "Rye bread", 3, 1}, {"own:6", "Skyr", 1, 2},
    };
    const size_t n = sizeof listed / sizeof listed[0];
    json list = user.ok_json({"food", "list"});
    Rows rows = user.ok_csv({"food", "list"});
    std::vector<std::string> lines = e2e::lines_of(user.ok({"food", "list"}));
    ASSERT_EQ(list["foods"].size(), n);
    ASSERT_EQ(rows.size(), n + 1);
    ASSERT_EQ(lines.size(), n + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "nutrients", "portions"}));
    for (size_t i = 0; i < n; i++) {
        const Listed &l = listed[i];
        EXPECT_EQ(list["foods"][i]["id"], l.id);
        EXPECT_EQ(list["foods"][i]["name"], l.name);
        EXPECT_EQ(list["foods"][i]["nutrients"], l.nutrients);
        EXPECT_EQ(list["foods"][i]["portions"].size(), static_cast<size_t>(l.portions)) << l.id;
        EXPECT_EQ(rows[i + 1], (std::vector<std::string>{l.id, l.name, std::to_string(l.nutrients),
                                                         std::to_string(l.portions)}));
        EXPECT_EQ(columns(lines[i + 1]), (std::vector<std::string>{l.id, l.name, std::to_string(l.nutrients),
                                                                    std::to_string(l.portions)}));
    }
    EXPECT_EQ(list["foods"][0]["portions"], json({"1 bar (40 g)", "2 bars (80 g)"}));

    // Removed, with its portions; its number is never given again.
    EXPECT_EQ(user.ok({"food", "remove", "own:5"}), "Own food own:5 removed: Rye bread\n");
    EXPECT_EQ(user.ok_json({"food", "remove", "own:6"}), json({{"removed", "own:6"}}));
    EXPECT_EQ(user.nutrdb({"show", "own:6", "pot"}).code, 2);
    EXPECT_EQ(user.ok_json({"food", "add", "Rye bread", "protein=9g"})["food"]["id"], "own:7");
    EXPECT_EQ(user.ok_json({"food", "list"})["foods"].size(), n - 1);
}

// --- Recipes ------------------------------------------------------------------

// Egg, rice and one and a half of the bar of 200 kcal a 40 g bar, cooked
// to 500 g in two servings.
const char fried_rice[] =
    "# Egg fried rice\n"
    "usda:01123 | 2 large\n"
    "Rice, white, long-grain, regular, raw, enriched | 200g\n"
    "\n"
    "own:1 | 1 1/2 bar\n"
    "servings: 2\n"
    "cooked weight: 500 g\n"
    "portion: 1 bowl=300g\n";

// The bar of the recipe: per 100 g, 500 kcal and 10 g of protein.
void add_bar(const User &user)
{
    user.ok({"food", "add", "Oat bar", "--per", "1 bar=40g", "ENERC_KCAL=836.8kJ", "protein=4g"});
}

// The dish's figures, worked out from the ingredients' per 100 g.
struct Dish {
    double egg_g, rice_g, bar_g, grams, kcal, protein, fat, water;
    explicit Dish(const Person &p)
    {
        egg_g = 2 * p.portion(EGG, "large");
        rice_g = 200;
        bar_g = 1.5 * 40;
        grams = 500;
        kcal = (p.per_100g(EGG, "ENERC_KCAL") * egg_g + p.per_100g(RICE, "ENERC_KCAL") * rice_g) / 100 +
               500 * bar_g / 100;
        protein = (p.per_100g(EGG, "PROCNT") * egg_g + p.per_100g(RICE, "PROCNT") * rice_g) / 100 +
                  10 * bar_g / 100;
        fat = (p.per_100g(EGG, "FAT") * egg_g + p.per_100g(RICE, "FAT") * rice_g) / 100;
        // Cooked to more than its ingredients weigh: the difference is water taken up.
        water = (p.per_100g(EGG, "WATER") * egg_g + p.per_100g(RICE, "WATER") * rice_g) / 100 +
                (grams - (egg_g + rice_g + bar_g));
    }
};

TEST(InstalledPersonal, RecipesWithServingsACookedWeightAndARecipeWithinInEveryFormat)
{
    Person user;
    ASSERT_TRUE(user.init_ok);
    add_bar(user);
    Dish dish(user);
    ASSERT_DOUBLE_EQ(dish.egg_g, 100);
    ASSERT_FALSE(std::isnan(dish.kcal + dish.protein + dish.fat + dish.water));

    EXPECT_EQ(user.ok({"recipe", "add", "Egg fried rice", "--from", user.write("rice.txt", fried_rice)}),
              "Recipe recipe:1: Egg fried rice, 3 ingredients, 2 servings of 250 g, 1 portion\n");
    // Within another: a bowl of the dish and half a cup of egg.
    double half_cup = user.portion(EGG, "cup") / 2;
    ASSERT_GT(half_cup, 0);
    json plate = user.ok_json({"recipe", "add", "Rice plate", "--from",
                               user.write("plate.txt", "recipe:1 | 1 bowl\nusda:01123 | ½ cup\nservings: 1\n")});
    EXPECT_EQ(plate["food"]["id"], "recipe:2");
    EXPECT_EQ(plate["food"]["source"], "recipe");
    EXPECT_EQ(plate["ingredients"], 2);
    EXPECT_DOUBLE_EQ(plate["servings"].get<double>(), 1);
    EXPECT_DOUBLE_EQ(plate["grams"].get<double>(), 300 + half_cup);
    EXPECT_DOUBLE_EQ(plate["serving_grams"].get<double>(), 300 + half_cup);
    EXPECT_EQ(plate["portions"], 0);

    // A serving is half the dish, in every format.
    json serving = user.ok_json({"show", "recipe:1", "1 serving"});
    EXPECT_EQ(serving["food"]["id"], "recipe:1");
    EXPECT_EQ(serving["portion"], json({{"description", "1 serving"}, {"grams", 250.0}}));
    EXPECT_EQ(serving["recipe"], json({{"ingredients", 3}, {"servings", 2.0}, {"grams", 500.0}}));
    struct Share {
        std::string code;
        double amount;
        int missing;   // ingredients without it
    } shares[] = {
        {"ENERC_KCAL", dish.kcal / 2, 0},
        {"PROCNT", dish.protein / 2, 0},
        {"FAT", dish.fat / 2, 1},
        {"WATER", dish.water / 2, 1},
    };
    Rows rows = user.ok_csv({"show", "recipe:1", "1 serving"});
    std::string table = user.ok({"show", "recipe:1", "1 serving"});
    EXPECT_EQ(e2e::lines_of(table)[0], "Egg fried rice (recipe:1)");
    EXPECT_EQ(e2e::lines_of(table)[1], "Portion: 1 serving = 250 g");
    for (const Share &s : shares) {
        json n = nutrient(serving["nutrients"], s.code);
        EXPECT_NEAR(n["amount"].get<double>(), s.amount, 1e-9) << s.code;
        EXPECT_EQ(n["missing_entries"], s.missing) << s.code;
        std::vector<std::string> row = csv_row(rows, s.code);
        ASSERT_EQ(row.size(), 14u) << s.code;
        EXPECT_CSV(row[4], s.amount);
        EXPECT_EQ(row[7], std::to_string(s.missing)) << s.code;
        std::vector<std::string> cells =
            nutrient_row(table, n["name"].get<std::string>(), n["unit"].get<std::string>());
        ASSERT_GE(cells.size(), 3u) << s.code << "\n" << table;
        EXPECT_SHOWN(cells[2], s.amount);
        if (s.missing) {
            EXPECT_EQ(cells.back(), std::to_string(s.missing) + " of 3") << s.code;
        }
    }
    // The bowl, and the dish within the plate.
    EXPECT_NEAR(amount(user.ok_json({"show", "recipe:1", "bowl"})["nutrients"], "ENERC_KCAL"),
                dish.kcal * 300 / 500, 1e-9);
    double plate_kcal = dish.kcal * 300 / 500 + user.per_100g(EGG, "ENERC_KCAL") * half_cup / 100;
    json whole = user.ok_json({"show", "rice plate", "1 serving"});
    EXPECT_DOUBLE_EQ(whole["portion"]["grams"].get<double>(), 300 + half_cup);
    EXPECT_NEAR(amount(whole["nutrients"], "ENERC_KCAL"), plate_kcal, 1e-9);
    // 100 g of the plate.
    EXPECT_NEAR(amount(user.ok_json({"show", "recipe:2"})["nutrients"], "ENERC_KCAL"),
                plate_kcal * 100 / (300 + half_cup), 1e-9);

    // recipe show, in every format.
    json shown = user.ok_json({"recipe", "show", "recipe:1"});
    EXPECT_EQ(shown["food"]["name"], "Egg fried rice");
    EXPECT_DOUBLE_EQ(shown["servings"].get<double>(), 2);
    EXPECT_DOUBLE_EQ(shown["ingredients_grams"].get<double>(), 360);
    EXPECT_DOUBLE_EQ(shown["cooked_grams"].get<double>(), 500);
    EXPECT_DOUBLE_EQ(shown["grams"].get<double>(), 500);
    struct Ingredient {
        std::string id, name, entered, amount;
        double grams;
    } ingredients[] = {
        {"usda:01123", "Egg, whole, raw, fresh", "usda:01123", "2 large", dish.egg_g},
        {"usda:20044", "Rice, white, long-grain, regular, raw, enriched",
         "Rice, white, long-grain, regular, raw, enriched", "200g", 200},
        {"own:1", "Oat bar", "own:1", "1 1/2 bar", 60},
    };
    ASSERT_EQ(shown["ingredients"].size(), 3u);
    rows = user.ok_csv({"recipe", "show", "recipe:1"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"food_id", "name", "amount", "grams"}));
    table = user.ok({"recipe", "show", "recipe:1"});
    EXPECT_EQ(e2e::lines_of(table)[0], "Egg fried rice (recipe:1)");
    for (size_t i = 0; i < 3; i++) {
        const Ingredient &g = ingredients[i];
        const json &j = shown["ingredients"][i];
        EXPECT_EQ(j["food"], json({{"id", g.id}, {"name", g.name}, {"in_database", true}}));
        EXPECT_EQ(j["food_entered"], g.entered);
        EXPECT_EQ(j["amount_entered"], g.amount);
        EXPECT_DOUBLE_EQ(j["grams"].get<double>(), g.grams);
        ASSERT_EQ(rows[i + 1].size(), 4u);
        EXPECT_EQ(rows[i + 1][0], g.id);
        EXPECT_EQ(rows[i + 1][1], g.name);
        EXPECT_EQ(rows[i + 1][2], g.amount);
        EXPECT_DOUBLE_EQ(number(rows[i + 1][3]), g.grams);
        std::vector<std::string> cells = columns(line_of(table, g.id + " "));
        EXPECT_EQ(cells, (std::vector<std::string>{g.id, g.name, g.amount, rows[i + 1][3]})) << table;
    }
    EXPECT_EQ(shown["portions"], json::parse(R"([{"amount": 1.0, "description": "serving", "grams": 250.0},
                                                 {"amount": 1.0, "description": "bowl", "grams": 300.0}])"));
    json inner = user.ok_json({"recipe", "show", "recipe:2"});
    EXPECT_EQ(inner["cooked_grams"], nullptr);
    EXPECT_EQ(inner["ingredients"][0]["food"]["id"], "recipe:1");
    EXPECT_EQ(inner["ingredients"][1]["amount_entered"], "½ cup");
    EXPECT_DOUBLE_EQ(inner["ingredients"][1]["grams"].get<double>(), half_cup);

    // recipe list, in every format.
    json list = user.ok_json({"recipe", "list"});
    ASSERT_EQ(list["recipes"].size(), 2u);
    EXPECT_EQ(list["recipes"][0], json({{"id", "recipe:1"}, {"name", "Egg fried rice"}, {"ingredients", 3},
                                        {"servings", 2.0}, {"grams", 500.0},
                                        {"portions", {"1 serving (250 g)", "1 bowl (300 g)"}}}));
    EXPECT_EQ(list["recipes"][1]["id"], "recipe:2");
    EXPECT_DOUBLE_EQ(list["recipes"][1]["grams"].get<double>(), 300 + half_cup);
    rows = user.ok_csv({"recipe", "list"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "ingredients", "servings", "grams", "portions"}));
    EXPECT_EQ(rows[1], (std::vector<std::string>{"recipe:1", "Egg fried rice", "3", "2", "500", "2"}));
    EXPECT_EQ(rows[2][1], "Rice plate");
    EXPECT_DOUBLE_EQ(number(rows[2][4]), 300 + half_cup);
    std::vector<std::string> lines = e2e::lines_of(user.ok({"recipe", "list"}));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(columns(lines[1]), (std::vector<std::string>{"recipe:1", "Egg fried rice", "3", "2", "500 g", "2"}));
    EXPECT_EQ(columns(lines[2])[0], "recipe:2");

    // Neither is ever among its own ingredients.
    e2e::Run cycle = user.nutrdb({"recipe", "edit", "recipe:1", "--from",
                                  user.write("cycle.txt", "recipe:2 | 10 g\nservings: 1\n")});
    EXPECT_EQ(cycle.code, 2);
    EXPECT_EQ(e2e::lines_of(cycle.err).size(), 1u) << cycle.err;
}

// --- The diary ----------------------------------------------------------------

// The columns of the table of meals, by their codes.
const char *const meal_codes[] = {"ENERC_KCAL", "PROCNT", "FAT", "CHOCDF", "FIBTG"};

TEST(InstalledPersonal, TheDiaryByMealEditedCopiedAndFoundInEveryFormat)
{
    Person user;
    ASSERT_TRUE(user.init_ok);
    add_bar(user);
    user.ok({"recipe", "add", "Egg fried rice", "--from", user.write("rice.txt", fried_rice)});
    Dish dish(user);
    double large = user.portion(EGG, "large"), tbsp = user.portion(BUTTER, "tbsp");
    ASSERT_GT(large * tbsp, 0);

    EXPECT_EQ(user.ok({"log", "add", "--date", "2024-03-01", "--meal", "breakfast", "own:1", "1", "bar"}),
              "Entry 1 on 2024-03-01: 1 bar of Oat bar (40 g)\n");
    json egg = user.ok_json({"log", "add", "--date", "2024-03-01", "--meal", "breakfast", "1123", "1 1/2 large"});
    EXPECT_EQ(egg["id"], 2);
    EXPECT_EQ(egg["food"]["id"], "usda:01123");
    EXPECT_EQ(egg["portion"], "1 1/2 large");
    EXPECT_DOUBLE_EQ(egg["grams"].get<double>(), 1.5 * large);
    json rice = user.ok_json({"log", "add", "--date", "2024-03-01", "--meal", "lunch", "recipe:1", "1 serving"});
    EXPECT_EQ(rice["food"]["id"], "recipe:1");
    EXPECT_EQ(rice["meal"], "lunch");
    EXPECT_DOUBLE_EQ(rice["grams"].get<double>(), 250);
    user.ok({"log", "add", "--date", "2024-03-01", "record:1001", "1", "tbsp"});

    // Each entry's figures, and so each meal's, from the foods' per 100 g.
    auto usda = [&](const char *key, double grams) {
        std::map<std::string, double> m;
        for (const char *code : meal_codes)
            m[code] = user.per_100g(key, code) * grams / 100;
        return m;
    };
    std::map<std::string, double> bar = {{"ENERC_KCAL", 200}, {"PROCNT", 4}};
    std::map<std::string, double> eggs = usda(EGG, 1.5 * large), butter = usda(BUTTER, tbsp);
    std::map<std::string, double> serving = {
        {"ENERC_KCAL", dish.kcal / 2},
        {"PROCNT", dish.protein / 2},
        {"FAT", dish.fat / 2},
        {"CHOCDF", (user.per_100g(EGG, "CHOCDF") * dish.egg_g + user.per_100g(RICE, "CHOCDF") * 200) / 200},
        {"FIBTG", (user.per_100g(EGG, "FIBTG") * dish.egg_g + user.per_100g(RICE, "FIBTG") * 200) / 200},
    };
    struct Meal {
        std::string meal, shown;
        std::vector<const std::map<std::string, double> *> entries;
    } meals[] = {
        {"breakfast", "breakfast", {&bar, &eggs}},
        {"lunch", "lunch", {&serving}},
        {"", "(no meal)", {&butter}},
    };
    auto total = [](const Meal &m, const std::string &code) {
        double sum = 0;
        for (const auto *e : m.entries)
            if (e->count(code))
                sum += e->at(code);
        return sum;
    };

    json day = user.ok_json({"log", "--date", "2024-03-01"});
    ASSERT_EQ(day["entries"].size(), 4u);
    ASSERT_EQ(day["meals"].size(), 3u);
    EXPECT_NEAR(day["entries"][0]["energy_kcal"].get<double>(), 200, 1e-9);
    EXPECT_NEAR(day["entries"][2]["energy_kcal"].get<double>(), dish.kcal / 2, 1e-9);
    EXPECT_EQ(day["entries"][3]["food"]["id"], "usda:01001");
    EXPECT_EQ(day["entries"][3]["food_entered"], "record:1001");
    std::string table = user.ok({"log", "--date", "2024-03-01"});
    EXPECT_EQ(e2e::lines_of(table)[0], "2024-03-01: 4 entries");
    std::string by_meal = table.substr(table.find("\nBy meal:\n"));
    for (size_t i = 0; i < 3; i++) {
        const Meal &m = meals[i];
        const json &j = day["meals"][i];
        EXPECT_EQ(j["meal"], m.meal);
        EXPECT_EQ(j["entries"].size(), m.entries.size()) << m.shown;
        std::vector<std::string> cells = columns(line_of(by_meal.substr(1), m.shown + " "));
        ASSERT_EQ(cells.size(), 7u) << m.shown << "\n" << by_meal;
        EXPECT_EQ(cells[1], std::to_string(m.entries.size()));
        for (size_t c = 0; c < 5; c++) {
            EXPECT_NEAR(amount(j["totals"], meal_codes[c]), total(m, meal_codes[c]), 1e-9)
                << m.shown << " " << meal_codes[c];
            EXPECT_SHOWN(cells[c + 2], total(m, meal_codes[c]));
        }
    }
    // The bar gives no fat: the breakfast's is the egg's, one entry lacking it.
    EXPECT_EQ(nutrient(day["meals"][0]["totals"], "FAT")["missing_entries"], 1);
    EXPECT_NEAR(amount(day["totals"], "PROCNT"), 4 + eggs["PROCNT"] + dish.protein / 2 + butter["PROCNT"], 1e-9);
    EXPECT_NEAR(amount(day["totals"], "ENERC_KCAL"),
                200 + eggs["ENERC_KCAL"] + dish.kcal / 2 + butter["ENERC_KCAL"], 1e-9);
    Rows rows = user.ok_csv({"log", "--date", "2024-03-01"});
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "date", "meal", "food_id", "food", "food_entered",
                                                 "amount_entered", "portion", "grams", "energy_kcal"}));
    EXPECT_EQ(rows[1][3], "own:1");
    EXPECT_NEAR(number(rows[1][9]), 200, 1e-9);
    EXPECT_EQ(rows[3][3], "recipe:1");
    EXPECT_CSV(rows[3][9], dish.kcal / 2);
    EXPECT_EQ(rows[4][2], "");
    EXPECT_NEAR(number(rows[4][8]), tbsp, 1e-9);

    // Edited: the egg's amount and meal; the butter's day.
    EXPECT_EQ(user.ok({"log", "edit", "2", "2", "large", "--meal", "lunch"}),
              "Entry 2 on 2024-03-01: 2 large of Egg, whole, raw, fresh (" + figure(2 * large) + " g)\n");
    json moved = user.ok_json({"log", "edit", "4", "--date", "2024-03-02"});
    EXPECT_EQ(moved["id"], 4);
    EXPECT_EQ(moved["date"], "2024-03-02");
    EXPECT_EQ(moved["amount_entered"], "1 tbsp");
    day = user.ok_json({"log", "--date", "2024-03-01"});
    ASSERT_EQ(day["entries"].size(), 3u);
    EXPECT_DOUBLE_EQ(day["entries"][1]["grams"].get<double>(), 2 * large);
    EXPECT_EQ(day["entries"][1]["meal"], "lunch");
    ASSERT_EQ(day["meals"].size(), 2u);
    EXPECT_NEAR(amount(day["meals"][1]["totals"], "PROCNT"),
                user.per_100g(EGG, "PROCNT") * 2 * large / 100 + dish.protein / 2, 1e-9);

    // Copied: the lunch to one day, the whole day to another.
    std::vector<std::string> copied =
        e2e::lines_of(user.ok({"log", "copy", "--from", "2024-03-01", "--meal", "lunch", "--to", "2024-03-05"}));
    ASSERT_EQ(copied.size(), 2u);
    EXPECT_EQ(copied[0].compare(0, 22, "Entry 5 on 2024-03-05:"), 0) << copied[0];
    EXPECT_EQ(copied[1].compare(0, 22, "Entry 6 on 2024-03-05:"), 0) << copied[1];
    json all = user.ok_json({"log", "copy", "--from", "2024-03-01", "--to", "2024-03-06"});
    EXPECT_EQ(all["from"], "2024-03-01");
    EXPECT_EQ(all["to"], "2024-03-06");
    ASSERT_EQ(all["entries"].size(), 3u);
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(all["entries"][i]["id"], 7 + static_cast<int>(i));
        EXPECT_EQ(all["entries"][i]["food"], day["entries"][i]["food"]);
        EXPECT_EQ(all["entries"][i]["meal"], day["entries"][i]["meal"]);
        EXPECT_EQ(all["entries"][i]["grams"], day["entries"][i]["grams"]);
    }
    e2e::Run none = user.nutrdb({"log", "copy", "--from", "2024-03-01", "--meal", "dinner"});
    EXPECT_EQ(none.code, 2);
    EXPECT_EQ(none.out, "");

    // Found again, newest first, in every format: the bar's entries.
    json found = user.ok_json({"log", "find", "oat", "bar"});
    EXPECT_EQ(found["words"], json({"oat", "bar"}));
    EXPECT_EQ(found["count"], 2);
    ASSERT_EQ(found["entries"].size(), 2u);
    EXPECT_EQ(found["entries"][0]["id"], 7);
    EXPECT_EQ(found["entries"][0]["date"], "2024-03-06");
    EXPECT_EQ(found["entries"][1]["id"], 1);
    rows = user.ok_csv({"log", "find", "oat", "bar"});
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[1][0], "7");
    EXPECT_EQ(rows[2][0], "1");
    EXPECT_EQ(rows[2][4], "Oat bar");
    std::vector<std::string> lines = e2e::lines_of(user.ok({"log", "find", "oat", "bar"}));
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(columns(lines[1])[1], "2024-03-06");
    EXPECT_EQ(lines[3], "2 entries match");
    EXPECT_EQ(user.ok_json({"log", "find", "--limit", "1", "oat", "bar"})["entries"].size(), 1u);

    // Every nutrient of every entry of a day: the lunch's copies, the egg
    // and the dish (whose nutrients are the egg's, the rice's and the
    // bar's), and a bar, which gives two.
    user.ok({"log", "add", "--date", "2024-03-05", "own:1", "1 bar"});
    rows = user.ok_csv({"log", "--date", "2024-03-05", "--nutrients", "all"});
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "date", "meal", "food_id", "food", "food_entered",
                                                 "amount_entered", "portion", "grams", "number", "code",
                                                 "nutrient", "unit", "amount"}));
    // The bar's two are the egg's too.
    ASSERT_FALSE(std::isnan(user.per_100g(EGG, "ENERC_KCAL") + user.per_100g(EGG, "PROCNT")));
    double known = e2e::store_number(user.store(),
                                     "SELECT count(DISTINCT a.nutrient) FROM amounts a JOIN foods f"
                                     " ON f.record = a.food WHERE f.source = 'usda-sr'"
                                     " AND f.source_key IN ('01123', '20044')");
    EXPECT_EQ(static_cast<double>(rows.size() - 1), 3 * known);
    // Each entry's figure by the nutrient's name and unit.
    using Key = std::pair<std::string, std::string>;
    std::map<std::string, std::map<Key, std::string>> entry;
    for (size_t i = 1; i < rows.size(); i++) {
        ASSERT_EQ(rows[i].size(), 14u);
        entry[rows[i][0]][{rows[i][11], rows[i][12]}] = rows[i][13];
    }
    ASSERT_EQ(entry.size(), 3u);
    std::map<Key, std::string> &egg_row = entry["5"], &dish_row = entry["6"], &bar_row = entry["10"];
    EXPECT_EQ(egg_row.size(), static_cast<size_t>(known));
    EXPECT_EQ(dish_row.size(), static_cast<size_t>(known));
    EXPECT_EQ(bar_row.size(), static_cast<size_t>(known));
    const Key protein("Protein", "g"), water("Water", "g"), kcal("Energy", "kcal");
    EXPECT_CSV(dish_row[protein], dish.protein / 2);
    EXPECT_CSV(dish_row[water], dish.water / 2);
    EXPECT_CSV(dish_row[kcal], dish.kcal / 2);
    // The egg's are its own; the bar's are its two, the others an empty
    // field, never a 0.
    for (const auto &r : egg_row) {
        EXPECT_CSV(r.second, user.per_100g(EGG, r.first.first, r.first.second) * 2 * large / 100);
        if (r.first == protein || r.first == kcal)
            continue;
        EXPECT_EQ(bar_row[r.first], "") << r.first.first;
    }
    EXPECT_CSV(bar_row[protein], 4);
    EXPECT_CSV(bar_row[kcal], 200);
}

// --- Ids and amounts ----------------------------------------------------------

TEST(InstalledPersonal, EveryKindOfIdAndFractionsOfAmounts)
{
    Person user;
    ASSERT_TRUE(user.init_ok);
    add_bar(user);
    user.ok({"recipe", "add", "Egg fried rice", "--from", user.write("rice.txt", fried_rice)});

    struct Id {
        std::string given, id, name;
    } ids[] = {
        {"usda:01123", "usda:01123", "Egg, whole, raw, fresh"},
        {"USDA:1123", "usda:01123", "Egg, whole, raw, fresh"},
        {"1123", "usda:01123", "Egg, whole, raw, fresh"},
        {"01123", "usda:01123", "Egg, whole, raw, fresh"},
        {"record:1001", "usda:01001", "Butter, salted"},
        {"own:1", "own:1", "Oat bar"},
        {"recipe:1", "recipe:1", "Egg fried rice"},
    };
    for (const Id &i : ids) {
        json shown = user.ok_json({"show", i.given, "10g"});
        EXPECT_EQ(shown["food"]["id"], i.id) << i.given;
        EXPECT_EQ(shown["food"]["name"], i.name) << i.given;
        EXPECT_EQ(e2e::lines_of(user.ok({"show", i.given, "10g"}))[0], i.name + " (" + i.id + ")") << i.given;
        EXPECT_EQ(user.ok_csv({"show", i.given, "10g"}).size(), shown["nutrients"].size() + 1) << i.given;
    }
    // 19003 is USDA's number of one food and the record number of another.
    std::string other = e2e::store_value(user.store(), "SELECT source_key FROM foods WHERE record = 19003");
    ASSERT_NE(other, "19003");
    ASSERT_EQ(e2e::store_value(user.store(), "SELECT count(*) FROM foods WHERE source_key = '19003'"), "1");
    e2e::Run both = user.nutrdb({"show", "19003"});
    EXPECT_EQ(both.code, 2);
    EXPECT_EQ(both.out, "");
    EXPECT_NE(both.err.find("usda:19003"), std::string::npos) << both.err;
    EXPECT_NE(both.err.find("usda:" + other), std::string::npos) << both.err;
    EXPECT_EQ(user.nutrdb({"log", "add", "19003", "10g"}).code, 2);
    EXPECT_EQ(user.ok_json({"log", "--date", "today"})["entries"].size(), 0u);

    // Fractions, in the heading as typed in ASCII.
    double large = user.portion(EGG, "large"), cup = user.portion(EGG, "cup");
    std::string cup_name = e2e::store_value(user.store(),
                                            "SELECT description FROM portions WHERE food = 1123"
                                            " AND description LIKE 'cup%'");
    struct Fraction {
        std::vector<std::string> amount;
        std::string heading;
        double grams;
    } fractions[] = {
        {{"1 1/2 large"}, "1 1/2 large", 1.5 * large},
        {{"1", "1/2", "large"}, "1 1/2 large", 1.5 * large},
        {{"1½", "large"}, "1 1/2 large", 1.5 * large},
        {{"3/2 large"}, "3/2 large", 1.5 * large},
        {{"½ cup"}, "1/2 " + cup_name, cup / 2},
        {{"¾", "cup"}, "3/4 " + cup_name, cup * 3 / 4},
        {{"1/4 lb"}, "1/4 lb", 453.59237 / 4},
    };
    for (const Fraction &f : fractions) {
        std::vector<std::string> args = {"show", "usda:01123"};
        args.insert(args.end(), f.amount.begin(), f.amount.end());
        json shown = user.ok_json(args);
        EXPECT_EQ(shown["portion"]["description"], f.heading) << f.amount[0];
        EXPECT_NEAR(shown["portion"]["grams"].get<double>(), f.grams, 1e-9) << f.amount[0];
        EXPECT_NEAR(amount(shown["nutrients"], "PROCNT"), user.per_100g(EGG, "PROCNT") * f.grams / 100, 1e-9);
    }
    for (const char *bad : {"1/0 large", "1/2/3 large", "1/2 1/2 large"}) {
        e2e::Run r = user.nutrdb({"show", "usda:01123", bad});
        EXPECT_EQ(r.code, 2) << bad;
        EXPECT_EQ(r.out, "") << bad;
    }
    // In the diary too: a half of the bar.
    json half = user.ok_json({"log", "add", "--date", "2024-03-01", "own:1", "½ bar"});
    EXPECT_DOUBLE_EQ(half["grams"].get<double>(), 20);
    EXPECT_EQ(half["portion"], "1/2 bar");
}

// --- Export, restore and import -----------------------------------------------

// Rows of every kind: own foods with portions, a portion of a reference
// food, a recipe and one within it, a diary with a removed entry.
void fill(const User &user)
{
    add_bar(user);
    user.ok({"food", "add", "Kefir", "energy=175.7kJ", "protein=3.3g", "--portion", "glass=250g"});
    user.ok({"portion", "add", "usda:01123", "half dozen", "6", "large"});
    user.ok({"recipe", "add", "Egg fried rice", "--from", user.write("rice.txt", fried_rice)});
    user.ok({"recipe", "add", "Rice and kefir", "--from",
             user.write("plate.txt", "recipe:1 | 1 bowl\nown:2 | 1 glass\nservings: 1\n")});
    user.ok({"log", "add", "--date", "2024-03-01", "--meal", "breakfast", "own:1", "1", "bar"});
    user.ok({"log", "add", "--date", "2024-03-01", "--meal", "breakfast", "usda:01123", "2", "large"});
    user.ok({"log", "add", "--date", "2024-03-01", "--meal", "lunch", "recipe:2", "1 serving"});
    user.ok({"log", "add", "--date", "2024-03-01", "usda:01001", "1", "tbsp"});
    user.ok({"log", "remove", "2"});
}

TEST(InstalledPersonal, AnExportRestoredIntoAFreshDatabaseExportsTheSameBytes)
{
    Person from;
    ASSERT_TRUE(from.init_ok);
    fill(from);
    std::string first = from.ok({"export"});
    json doc = json::parse(first);
    EXPECT_EQ(doc["format"], "nutrdb-export");
    EXPECT_EQ(doc["version"], 1);
    EXPECT_EQ(doc["numbers_given"], json({{"diary", 4}, {"own_foods", 2}, {"recipes", 2}}));
    ASSERT_EQ(doc["diary"].size(), 3u);
    EXPECT_EQ(doc["diary"][0]["id"], 1);
    EXPECT_EQ(doc["diary"][1]["id"], 3);
    EXPECT_EQ(doc["diary"][1]["food_source"], "recipe");
    EXPECT_EQ(doc["diary"][1]["food_key"], "2");
    EXPECT_EQ(doc["diary"][2]["food_key"], BUTTER);
    ASSERT_EQ(doc["own_foods"].size(), 2u);
    // Kept per 100 g.
    EXPECT_NEAR(amount(doc["own_foods"][0]["amounts"], "ENERC_KCAL"), 500, 1e-9);
    EXPECT_NEAR(amount(doc["own_foods"][0]["amounts"], "PROCNT"), 10, 1e-9);
    ASSERT_EQ(doc["recipes"].size(), 2u);
    EXPECT_EQ(doc["recipes"][0]["cooked_grams"], 500.0);
    EXPECT_EQ(doc["recipes"][1]["cooked_grams"], nullptr);
    EXPECT_EQ(doc["recipes"][0]["ingredients"].size(), 3u);
    // The bar's, the kefir's glass, the egg's half dozen and the dish's bowl.
    EXPECT_EQ(doc["portions"].size(), 4u);
    std::string file = from.write("backup.json", "an older backup" + std::string(5000, '.'));
    EXPECT_EQ(from.ok({"export", file}), "");
    EXPECT_EQ(e2e::slurp(file), first);

    Person to;
    ASSERT_TRUE(to.init_ok);
    EXPECT_EQ(to.ok({"restore", file}),
              "Restored " + file + ": 3 diary entries, 2 own foods, 2 recipes, 4 portions\n");
    EXPECT_EQ(to.ok({"export"}), first);
    // Again: everything there already, nothing changed.
    json again = to.ok_json({"restore", file});
    EXPECT_EQ(again["added"], json({{"diary", 0}, {"own_foods", 0}, {"portions", 0}, {"recipes", 0}, {"person", 0}}));
    EXPECT_EQ(again["already_there"],
              json({{"diary", 3}, {"own_foods", 2}, {"portions", 4}, {"recipes", 2}, {"person", 0}}));
    EXPECT_EQ(to.ok({"export"}), first);
    // What the listings make of the rows is the same in both.
    for (const std::vector<std::string> &listing : std::vector<std::vector<std::string>>{
             {"log", "--date", "2024-03-01"}, {"food", "list"}, {"recipe", "list"}, {"recipe", "show", "recipe:2"}}) {
        EXPECT_EQ(from.ok(listing), to.ok(listing)) << listing[0];
        EXPECT_EQ(from.ok_json(listing), to.ok_json(listing)) << listing[0];
    }
    // The numbers once given stay given.
    EXPECT_EQ(to.ok_json({"log", "add", "usda:01123", "10g"})["id"], 5);
}

TEST(InstalledPersonal, AnImportKeepsOwnFoodsRecipesAndTheDiary)
{
    Person user;
    ASSERT_TRUE(user.init_ok);
    fill(user);
    std::string before = user.ok({"export"});
    json foods = user.ok_json({"food", "list"}), recipes = user.ok_json({"recipe", "list"});

    e2e::Run import = user.nutrdb({"import", fixtures + "/sr-mini"});
    ASSERT_EQ(import.code, 0) << import.err;
    EXPECT_EQ(e2e::store_value(user.store(), "SELECT count(*) FROM foods WHERE source_key IN ('01123', '20044')"),
              "0");
    EXPECT_EQ(e2e::store_value(user.store(), "SELECT count(*) FROM foods WHERE source_key = '01001'"), "1");
    EXPECT_EQ(user.ok({"export"}), before);
    EXPECT_EQ(user.ok_json({"food", "list"}), foods);
    EXPECT_EQ(user.ok_json({"recipe", "list"}), recipes);

    // The own foods keep their figures.
    EXPECT_NEAR(amount(user.ok_json({"show", "own:1", "bar"})["nutrients"], "ENERC_KCAL"), 200, 1e-9);
    // The dish keeps its ingredients' grams; the egg and the rice the
    // release lacks give nothing, and the bar's 60 g give their figures.
    json shown = user.ok_json({"recipe", "show", "recipe:1"});
    ASSERT_EQ(shown["ingredients"].size(), 3u);
    EXPECT_EQ(shown["ingredients"][0]["food"]["in_database"], false);
    EXPECT_EQ(shown["ingredients"][1]["food"]["in_database"], false);
    EXPECT_EQ(shown["ingredients"][2]["food"]["in_database"], true);
    EXPECT_DOUBLE_EQ(shown["ingredients_grams"].get<double>(), 360);
    std::string table = user.ok({"recipe", "show", "recipe:1"});
    EXPECT_NE(table.find("Egg, whole, raw, fresh (not in this database)"), std::string::npos) << table;
    json serving = user.ok_json({"show", "recipe:1", "1 serving"});
    EXPECT_DOUBLE_EQ(serving["portion"]["grams"].get<double>(), 250);
    EXPECT_NEAR(amount(serving["nutrients"], "PROCNT"), 10 * 0.6 / 2, 1e-9);
    EXPECT_EQ(nutrient(serving["nutrients"], "PROCNT")["missing_entries"], 2);

    // The diary: every entry, the one of the food the release lacks as such.
    json day = user.ok_json({"log", "--date", "2024-03-01"});
    ASSERT_EQ(day["entries"].size(), 3u);
    EXPECT_NEAR(day["entries"][0]["energy_kcal"].get<double>(), 200, 1e-9);
    EXPECT_EQ(day["entries"][1]["food"]["id"], "recipe:2");
    EXPECT_EQ(day["entries"][2]["food"]["record"], 1001);
    EXPECT_EQ(day["entries"][2]["food"]["in_database"], true);
    Rows rows = user.ok_csv({"log", "--date", "2024-03-01"});
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][3], "usda:01001");
}

}  // namespace
