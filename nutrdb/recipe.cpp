// recipe: dishes of the person's own, each a food made of other foods.
// The personal store keeps what the recipe file says (each ingredient's
// food by its id, its grams and its line as typed, the servings and the
// cooked weight); the dish's figures are worked out from its ingredients'
// whenever it is read, so that a new release's figures flow into it.
// The part of a nutrient that cooking keeps, which a retention table
// gives, is kept with the recipe, the table's figures and never its file.
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "commands.h"
#include "csv.h"
#include "errors.h"
#include "format.h"
#include "nutrient_numbers.h"
#include "places.h"
#include "shown.h"
#include "text.h"

using foodstore::Ingredient;
using foodstore::RECIPE_SOURCE;
using foodstore::Retained;

namespace {

std::string grams_text(double grams)
{
    char text[64];
    snprintf(text, sizeof text, "%g g", grams);
    return text;
}

std::string plural(double n, const std::string &one, const std::string &more)
{
    return n == 1 ? one : more;
}

// The recipes whose figures are being worked out, outermost first: one
// met again is among its own ingredients, which a recipe file is never
// let to make, so only a damaged store has it.
std::vector<long> &in_making()
{
    static std::vector<long> recipes;
    return recipes;
}

// Cooking changes a dish's water and nothing else: the weight it loses
// is water gone (boiled off, baked out), the weight it gains water taken
// up (rice, pasta, pulses).  So the water the ingredients hold changes by
// the difference and every other nutrient stays as summed.  A dish can't
// lose more water than its ingredients are known to hold.  Where none of
// them gives its water, a gain leaves the water unknown.
bool cook(Store &store, Totals &totals, double weight, double cooked, std::string &why)
{
    if (!(cooked > 0) || cooked == weight)
        return true;
    int water = -1;
    for (const Nutrient &n : store_nutrients(store.reference))
        if (n.number == NUTRIENT_WATER && n.unit == "g")
            water = n.id;
    auto counted = totals.counts.find(water);
    bool known = counted != totals.counts.end();
    double there = known ? totals.amounts[water] : 0.0;
    double change = cooked - weight;
    // The grams are as typed: a loss that equals the water, but for the
    // last digits of a sum, takes it all.
    if (there + change < -1e-9 * weight) {
        why = "a cooked weight of " + grams_text(cooked) + " is a loss of " + grams_text(-change) +
              " of water, and the ingredients (" + grams_text(weight) + ") hold " +
              grams_text(there) + (known && counted->second < totals.entries ? " as far as they say" : "");
        return false;
    }
    if (known)
        totals.amounts[water] = std::max(0.0, there + change);
    return true;
}

// Cooking keeps a part of some nutrients (vitamins lost to heat, to the
// water poured off): each nutrient of the retention is its fraction of
// the ingredients' sum, a nutrient this store lacks passed over.
void retain(Store &store, Totals &totals, const std::vector<Retained> &retention)
{
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    for (const Retained &r : retention)
        for (const Nutrient &n : nutrients)
            if (is_kept_nutrient(n, r.number, r.code)) {
                auto summed = totals.amounts.find(n.id);
                if (summed != totals.amounts.end())
                    summed->second *= r.fraction;
                break;
            }
}

// The dish of ingredients, false with the reason where its cooked weight
// takes more water than there is.
bool dish_of(Store &store, const std::vector<Ingredient> &ingredients, double servings, double cooked,
             const std::vector<Retained> &retention, Dish &dish, std::string &why)
{
    dish = {{}, 0.0, servings};
    double weight = 0.0;
    for (const Ingredient &i : ingredients) {
        weight += i.grams;
        Food food;
        FoodId id = {false, 0, i.food_source, i.food_key};
        // An ingredient the database no longer has weighs what it did and
        // gives no nutrient, which the coverage of each tells.
        std::set<int> in_part;
        if (food_by_id(store, id, food))
            add_to_totals(dish.totals, food_amounts_in_part(store, food, in_part), i.grams, in_part);
        else
            dish.totals.entries++;
    }
    dish.grams = cooked > 0 ? cooked : weight;
    if (!std::isfinite(weight)) {
        why = "the ingredients weigh more than can be counted";
        return false;
    }
    retain(store, dish.totals, retention);
    return cook(store, dish.totals, weight, cooked, why);
}

long recipe_number(const std::string &key)
{
    return strtol(key.c_str(), nullptr, 10);
}

// Whether the recipe of number uses the recipe of used, itself or
// through the recipes among its ingredients.
bool recipe_uses(Store &store, long number, long used, std::vector<long> &seen)
{
    if (number == used)
        return true;
    if (std::find(seen.begin(), seen.end(), number) != seen.end())
        return false;
    seen.push_back(number);
    for (const Ingredient &i : recipe_ingredients(store.personal, number))
        if (i.food_source == RECIPE_SOURCE && recipe_uses(store, recipe_number(i.food_key), used, seen))
            return true;
    return false;
}

// What a recipe file says.
struct RecipeFile {
    std::string path;
    std::vector<Ingredient> ingredients;
    double servings = 0;
    double cooked_grams = 0;
    long cooked_line = 0;
    std::vector<Retained> retention;
    long retention_line = 0;
    std::vector<std::pair<long, std::string>> portions;   // line, DESCRIPTION=AMOUNT
    Dish dish;
    std::vector<Portion> made_portions;
};

[[noreturn]] void bad_line(const RecipeFile &file, long line, const std::string &message)
{
    if (line > 0)
        fail(EXIT_BAD, "%s:%ld: %s\n", shown(file.path).c_str(), line, shown(message).c_str());
    fail(EXIT_BAD, "%s: %s\n", shown(file.path).c_str(), shown(message).c_str());
}

// The text after "KEY:" at the start of a line, case aside in the key.
bool keyed(const std::string &line, const char *key, std::string &rest)
{
    size_t n = strlen(key);
    if (line.size() < n || strncasecmp(line.c_str(), key, n) != 0)
        return false;
    rest = trimmed(line.substr(n));
    return true;
}

// A weight without portions: 250g, 9 oz.
bool weight_of(const std::string &text, const std::vector<Portion> &portions, double &grams, std::string &why)
{
    AmountChoice a = choose_amount({text}, portions);
    if (!a.ok) {
        why = a.error;
        return false;
    }
    if (!(a.grams > 0 && std::isfinite(a.grams))) {
        why = "a weight of more than 0 g, not \"" + text + "\"";
        return false;
    }
    grams = a.grams;
    return true;
}

// FOOD | AMOUNT: the food an id or words name, and its grams.
Ingredient ingredient_of(Store &store, const RecipeFile &file, long line, const std::string &text,
                         long editing)
{
    size_t bar = text.rfind('|');
    std::string food_text = trimmed(text.substr(0, bar)), amount_text = trimmed(text.substr(bar + 1));
    if (food_text.empty())
        bad_line(file, line, "an ingredient is FOOD | AMOUNT, and this one has no food");
    if (amount_text.empty())
        bad_line(file, line, "an ingredient is FOOD | AMOUNT, and " + food_text + " has no amount");
    Food food;
    std::string why = listed_food_fault(store, food_text, food);
    if (!why.empty())
        bad_line(file, line, why);
    std::vector<long> seen;
    if (food.source == RECIPE_SOURCE && editing > 0 &&
        recipe_uses(store, recipe_number(food.source_key), editing, seen))
        bad_line(file, line, food_id(food) + " is made with " + food_id(RECIPE_SOURCE, std::to_string(editing)) +
                             ", which can't be among its own ingredients");
    double grams;
    if (!weight_of(amount_text, food_portions_of(store, food), grams, why))
        bad_line(file, line, why);
    return {food.source, food.source_key, food.name, food_text, amount_text, grams};
}

// A number of servings: a decimal more than 0.
double servings_of(const RecipeFile &file, long line, const std::string &text)
{
    char *end = nullptr;
    double n = text.empty() ? 0.0 : strtod(text.c_str(), &end);
    bool number = !text.empty() && *end == '\0' && text.find_first_not_of("0123456789.") == std::string::npos;
    if (!number || !(n > 0) || !std::isfinite(n))
        bad_line(file, line, "servings: takes a number more than 0, not \"" + text + "\"");
    return n;
}

// A fraction kept: a decimal from 0 to 1.
bool fraction_of(const std::string &text, double &fraction)
{
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos ||
        text.find_first_of("0123456789") == std::string::npos)
        return false;
    char *end = nullptr;
    fraction = strtod(text.c_str(), &end);
    return *end == '\0' && fraction >= 0 && fraction <= 1;
}

// A retention table, CSV: the heading nutrient,fraction, then a row for
// each nutrient of which cooking keeps a part, the nutrient named as food
// add names one and the part a fraction from 0 to 1.  Its first bad row
// ends the run with code 2, a table that cannot be read with code 1.
std::vector<Retained> read_retention(Store &store, const std::string &path)
{
    int fd = open_regular(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
    auto csv = std::make_unique<CsvReader>();
    csv_attach(*csv, fd, path.c_str());
    csv->lenient = true;
    auto next = [&]() { return next_csv_record(*csv, path); };
    auto bad = [&](const std::string &why) {
        fail(EXIT_BAD, "%s:%ld: %s\n", shown(path).c_str(), csv->record_line, shown(why).c_str());
    };
    if (!next())
        fail(EXIT_BAD, "%s: a retention table needs its heading (nutrient,fraction) and a row\n",
             shown(path).c_str());
    if (csv->field_count != 2 || lower_case(trimmed(csv->fields[0])) != "nutrient" ||
        lower_case(trimmed(csv->fields[1])) != "fraction")
        bad("a retention table's heading is nutrient,fraction");
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    std::vector<Retained> retention;
    std::vector<std::pair<int, long>> given;   // nutrient id, line
    while (next()) {
        if (csv->field_count == 1 && csv->fields[0][0] == '\0')
            continue;
        if (csv->field_count != 2)
            bad("a row is NUTRIENT,FRACTION, not " + std::to_string(csv->field_count) + " fields");
        std::string word = trimmed(csv->fields[0]), value = trimmed(csv->fields[1]);
        const Nutrient *n = nullptr;
        std::string why = nutrient_fault(nutrients, word, n);
        if (!why.empty())
            bad(why);
        if (n->number == NUTRIENT_WATER)
            bad("retention does not apply to water, which a cooked weight changes");
        double fraction;
        if (!fraction_of(value, fraction))
            bad("the part of " + n->name + " kept is a fraction from 0 to 1, not \"" + value + "\"");
        for (const auto &g : given)
            if (g.first == n->id)
                bad(n->name + " is given again (first on line " + std::to_string(g.second) + ")");
        given.push_back({n->id, csv->record_line});
        retention.push_back({n->number, n->code, fraction});
    }
    close(fd);
    if (retention.empty())
        fail(EXIT_BAD, "%s: a retention table needs a row (nutrient,fraction) after its heading\n",
             shown(path).c_str());
    return retention;
}

// A file a recipe file names: beside the recipe file, where it is not
// named from the root.
std::string beside(const std::string &recipe_path, const std::string &name)
{
    size_t slash = recipe_path.rfind('/');
    if (name[0] == '/' || slash == std::string::npos)
        return name;
    return recipe_path.substr(0, slash + 1) + name;
}

// Reads a recipe file whole; its first bad line ends the run with code 2.
// editing is the number of the recipe it is to replace, 0 for a new one.
RecipeFile read_recipe_file(Store &store, const std::string &path, long editing)
{
    RecipeFile file;
    file.path = path;
    char block[65536], buf[LINE_BUFFER_SIZE];
    TextReader text;
    if (!open_text(text, path.c_str(), block, sizeof block))
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
    long line = 0, servings_line = 0;
    for (;;) {
        int length = 0;
        LineRead got = read_line(text, buf, sizeof buf, &length);
        if (got == LINE_END)
            break;
        line++;
        if (got == LINE_LONG)
            bad_line(file, line, "a line of more than " + std::to_string(LINE_MAX_CHARS) + " characters");
        std::string s = trimmed(std::string(buf, static_cast<size_t>(length)));
        if (!s.empty() && s.back() == '\n')
            s = trimmed(s.substr(0, s.size() - 1));
        std::string rest;
        if (s.empty() || s[0] == '#')
            continue;
        if (keyed(s, "servings:", rest)) {
            if (servings_line)
                bad_line(file, line, "servings given again (first on line " + std::to_string(servings_line) + ")");
            file.servings = servings_of(file, line, rest);
            servings_line = line;
        } else if (keyed(s, "cooked weight:", rest)) {
            std::string why;
            if (file.cooked_line)
                bad_line(file, line, "cooked weight given again (first on line " +
                                         std::to_string(file.cooked_line) + ")");
            if (!weight_of(rest, {}, file.cooked_grams, why))
                bad_line(file, line, "cooked weight: takes a weight such as 250g or 9 oz: " + why);
            file.cooked_line = line;
        } else if (keyed(s, "retention:", rest)) {
            if (file.retention_line)
                bad_line(file, line, "retention given again (first on line " +
                                         std::to_string(file.retention_line) + ")");
            if (rest.empty())
                bad_line(file, line, "retention: takes a file, a table of nutrient,fraction");
            file.retention = read_retention(store, beside(path, rest));
            file.retention_line = line;
        } else if (keyed(s, "portion:", rest)) {
            file.portions.push_back({line, rest});
        } else if (s.find('|') != std::string::npos) {
            file.ingredients.push_back(ingredient_of(store, file, line, s, editing));
        } else {
            bad_line(file, line, "neither an ingredient (FOOD | AMOUNT) nor servings:, cooked weight:, "
                                 "retention: or portion:: \"" + s + "\"");
        }
    }
    bool failed = text.failed;
    int error = errno;
    close_text(text);
    if (failed)
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(error));
    if (file.ingredients.empty())
        bad_line(file, 0, "a recipe needs an ingredient (FOOD | AMOUNT)");
    if (!servings_line)
        bad_line(file, 0, "a recipe needs its servings (servings: 4)");
    std::string why;
    if (!dish_of(store, file.ingredients, file.servings, file.cooked_grams, file.retention, file.dish, why))
        bad_line(file, file.cooked_line, why);
    // A portion may be weighed in servings: "1 bowl=1.5 serving".
    for (const auto &p : file.portions) {
        size_t equals = p.second.rfind('=');
        double grams;
        if (equals == std::string::npos)
            bad_line(file, p.first, "portion: takes DESCRIPTION=AMOUNT, such as \"1 bowl=300g\", not \"" +
                                        p.second + "\"");
        if (!weight_of(trimmed(p.second.substr(equals + 1)), {serving_of(file.dish)}, grams, why))
            bad_line(file, p.first, why);
        Portion portion;
        why = portion_fault(p.second.substr(0, equals), grams, portion);
        if (!why.empty())
            bad_line(file, p.first, why);
        std::vector<Portion> before = file.made_portions;
        before.push_back(serving_of(file.dish));
        for (const Portion &q : before)
            if (strcasecmp(q.description.c_str(), portion.description.c_str()) == 0)
                bad_line(file, p.first, "the recipe has a portion \"" + q.description + "\" already");
        file.made_portions.push_back(portion);
    }
    return file;
}

// The recipe an id names: recipe:N.
long recipe_id_number(const std::string &text)
{
    FoodId id;
    std::string error;
    if (!parse_food_id(text, id, error) || id.by_record || id.source != RECIPE_SOURCE)
        usage_error("recipe", error.empty() ? "a recipe is named by its id, such as recipe:2, not \"" + text + "\""
                                            : error);
    return recipe_number(id.key);
}

Food food_of(const foodstore::Recipe &r)
{
    return {0, r.name, RECIPE_SOURCE, std::to_string(r.id), ""};
}

void recipe_add(const Args &a)
{
    if (a.words.size() != 2 || a.from.empty())
        usage_error("recipe", "recipe add needs a name and --from FILE");
    std::string name = trimmed(a.words[1]);
    if (name_words(name).empty())
        usage_error("recipe", "a recipe's name needs a word to find it by, not \"" + a.words[1] + "\"");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    RecipeFile file = read_recipe_file(store, a.from, 0);
    // Checked before the change, so that a refusal writes nothing, and in
    // it, for a recipe of the same name added in between.
    for (int in_change = 0; in_change < 2; in_change++) {
        if (recipe_name_taken(store.personal, name) || own_food_name_taken(store.personal, name))
            usage_error("recipe", "a recipe or own food is named \"" + name + "\" already");
        if (!in_change)
            begin_change(store);
    }
    long id = add_recipe(store.personal, {0, name, file.servings, file.cooked_grams, file.retention},
                         file.ingredients);
    Food food = {0, name, RECIPE_SOURCE, std::to_string(id), ""};
    for (const Portion &p : file.made_portions)
        add_own_portion(store.personal, food.source, food.source_key, p);
    Portion serving = serving_of(file.dish);
    if (a.format == FORMAT_JSON)
        write_json({{"food", food_json(food)}, {"ingredients", file.ingredients.size()},
                    {"servings", file.servings}, {"grams", file.dish.grams}, {"serving_grams", serving.grams},
                    {"portions", file.made_portions.size()}});
    else
        printf("Recipe %s: %s, %zu ingredient%s, %s of %s, %zu portion%s\n", food_id(food).c_str(),
               shown(name).c_str(), file.ingredients.size(), file.ingredients.size() == 1 ? "" : "s",
               (csv_number(file.servings) + plural(file.servings, " serving", " servings")).c_str(),
               grams_text(serving.grams).c_str(), file.made_portions.size(),
               file.made_portions.size() == 1 ? "" : "s");
    commit_change_once_told(store, "The recipe is not added.");
    close_store(store);
}

void recipe_edit(const Args &a)
{
    if (a.words.size() != 2 || a.from.empty())
        usage_error("recipe", "recipe edit needs a recipe's id and --from FILE");
    long number = recipe_id_number(a.words[1]);
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    foodstore::Recipe r;
    std::string id = food_id(RECIPE_SOURCE, std::to_string(number));
    if (!recipe(store.personal, number, r))
        fail(EXIT_BAD, "no recipe %s\n", id.c_str());
    RecipeFile file = read_recipe_file(store, a.from, number);
    begin_change(store);
    // Read again inside the change, where no other run can remove it or
    // make it an ingredient of one of its own before this one is done.
    if (!recipe(store.personal, number, r))
        fail(EXIT_BAD, "no recipe %s\n", id.c_str());
    std::vector<long> seen;
    for (const Ingredient &i : file.ingredients)
        if (i.food_source == RECIPE_SOURCE && recipe_uses(store, recipe_number(i.food_key), number, seen))
            fail(EXIT_BAD, "%s is made with %s, which can't be among its own ingredients\n",
                 food_id(i.food_source, i.food_key).c_str(), id.c_str());
    replace_recipe(store.personal, {number, r.name, file.servings, file.cooked_grams, file.retention},
                   file.ingredients);
    // The portions the recipe has stay; those of the file it lacks are added.
    Food food = food_of(r);
    std::vector<Portion> had = own_portions(store.personal, food.source, food.source_key);
    size_t added = 0;
    for (const Portion &p : file.made_portions)
        if (std::none_of(had.begin(), had.end(), [&](const Portion &q) {
                return strcasecmp(q.description.c_str(), p.description.c_str()) == 0;
            })) {
            add_own_portion(store.personal, food.source, food.source_key, p);
            added++;
        }
    if (a.format == FORMAT_JSON)
        write_json({{"food", food_json(food)}, {"ingredients", file.ingredients.size()},
                    {"servings", file.servings}, {"grams", file.dish.grams},
                    {"serving_grams", serving_of(file.dish).grams}, {"portions_added", added}});
    else
        printf("Recipe %s: %s, now %zu ingredient%s, %s of %s, %zu portion%s added\n", id.c_str(),
               shown(r.name).c_str(), file.ingredients.size(), file.ingredients.size() == 1 ? "" : "s",
               (csv_number(file.servings) + plural(file.servings, " serving", " servings")).c_str(),
               grams_text(serving_of(file.dish).grams).c_str(), added, added == 1 ? "" : "s");
    commit_change_once_told(store, "The recipe is not changed.");
    close_store(store);
}

void recipe_list(const Args &a)
{
    if (a.words.size() > 1)
        usage_error("recipe", "recipe list takes options only");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Table t;
    t.columns = {{"Id", false, false},       {"Name", false, true},  {"Ingredients", true, false},
                 {"Servings", true, false}, {"Weight", true, false}, {"Portions", true, false}};
    nlohmann::json list = nlohmann::json::array();
    for (const foodstore::Recipe &r : recipes(store.personal)) {
        Food food = food_of(r);
        Dish dish = recipe_dish(store, food);
        std::vector<Portion> portions = food_portions_of(store, food);
        nlohmann::json shown_portions = nlohmann::json::array();
        for (const Portion &p : portions)
            shown_portions.push_back(portion_text(p));
        list.push_back({{"id", food_id(food)}, {"name", r.name}, {"ingredients", dish.totals.entries},
                        {"servings", r.servings}, {"grams", dish.grams}, {"portions", shown_portions}});
        t.rows.push_back({food_id(food), r.name, std::to_string(dish.totals.entries), csv_number(r.servings),
                          a.format == FORMAT_CSV ? csv_number(dish.grams) : grams_text(dish.grams),
                          std::to_string(portions.size())});
    }
    if (a.format == FORMAT_JSON) {
        write_json({{"recipes", list}});
    } else if (a.format == FORMAT_CSV) {
        lower_case_headings(t);
        t.columns[4].heading = "grams";
        write_csv(t);
    } else if (t.rows.empty()) {
        write_line("No recipes (nutrdb recipe add makes one)");
    } else {
        write_table(t, output_width());
    }
    close_store(store);
}

void recipe_show(const Args &a)
{
    if (a.words.size() != 2)
        usage_error("recipe", "recipe show needs one recipe's id");
    long number = recipe_id_number(a.words[1]);
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    foodstore::Recipe r;
    std::string id = food_id(RECIPE_SOURCE, std::to_string(number));
    if (!recipe(store.personal, number, r))
        fail(EXIT_BAD, "no recipe %s\n", id.c_str());
    Food food = food_of(r);
    Dish dish = recipe_dish(store, food);
    std::vector<Ingredient> ingredients = recipe_ingredients(store.personal, number);
    std::vector<Portion> portions = food_portions_of(store, food);
    double weight = 0;
    Table t;
    t.columns = {{"Food", false, false}, {"Name", false, true}, {"Amount", false, true}, {"Grams", true, false}};
    nlohmann::json listed = nlohmann::json::array();
    for (const Ingredient &i : ingredients) {
        weight += i.grams;
        Food f;
        FoodId fid = {false, 0, i.food_source, i.food_key};
        bool there = food_by_id(store, fid, f);
        std::string name = there ? f.name : i.food_name + " (not in this database)";
        t.rows.push_back({food_id(i.food_source, i.food_key), name, i.amount_entered, csv_number(i.grams)});
        listed.push_back({{"food", {{"id", food_id(i.food_source, i.food_key)},
                                    {"name", there ? f.name : i.food_name},
                                    {"in_database", there}}},
                          {"food_entered", i.food_entered},
                          {"amount_entered", i.amount_entered},
                          {"grams", i.grams}});
    }
    // The retention by the nutrients of this store, each with its name
    // where the store has it.
    nlohmann::json retention = nlohmann::json::array();
    std::string retention_text;
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    for (const Retained &k : r.retention) {
        std::string name = k.number ? std::to_string(k.number) : k.code;
        bool there = false;
        for (const Nutrient &n : nutrients)
            if (is_kept_nutrient(n, k.number, k.code)) {
                name = n.name;
                there = true;
                break;
            }
        retention.push_back({{"number", k.number ? nlohmann::json(k.number) : nlohmann::json()},
                             {"code", k.code},
                             {"name", there ? nlohmann::json(name) : nlohmann::json()},
                             {"fraction", k.fraction}});
        retention_text += (retention_text.empty() ? "" : "; ") + name + " " + csv_number(k.fraction);
    }
    if (a.format == FORMAT_JSON) {
        nlohmann::json shown_portions = nlohmann::json::array();
        for (const Portion &p : portions)
            shown_portions.push_back({{"amount", p.amount > 0 ? nlohmann::json(p.amount) : nlohmann::json()},
                                      {"description", p.description}, {"grams", p.grams}});
        write_json({{"food", food_json(food)},
                    {"servings", r.servings},
                    {"ingredients_grams", weight},
                    {"cooked_grams", r.cooked_grams > 0 ? nlohmann::json(r.cooked_grams) : nlohmann::json()},
                    {"grams", dish.grams},
                    {"ingredients", listed},
                    {"portions", shown_portions},
                    {"retention", retention}});
    } else if (a.format == FORMAT_CSV) {
        lower_case_headings(t);
        t.columns[0].heading = "food_id";
        write_csv(t);
    } else {
        write_line(shown(r.name + " (" + id + ")"));
        std::string made = csv_number(r.servings) + plural(r.servings, " serving", " servings") + " of " +
                           grams_text(dish.grams / r.servings) + "; ingredients " + grams_text(weight);
        if (r.cooked_grams > 0)
            made += ", cooked " + grams_text(r.cooked_grams);
        write_line(made);
        std::string listed_portions;
        for (const Portion &p : portions)
            listed_portions += (listed_portions.empty() ? "" : "; ") + portion_text(p);
        write_line("Portions: " + shown(listed_portions));
        if (!retention_text.empty())
            write_line("Cooking keeps: " + shown(retention_text));
        write_line("");
        write_table(t, output_width());
    }
    close_store(store);
}

void recipe_remove(const Args &a)
{
    if (a.words.size() != 2)
        usage_error("recipe", "recipe remove needs one recipe's id");
    long number = recipe_id_number(a.words[1]);
    Store store;
    open_store(store, database_dir());
    std::string key = std::to_string(number);
    std::string id = food_id(RECIPE_SOURCE, key);
    foodstore::Recipe r;
    // As for an add: checked before the change and in it.
    open_diary(store);
    for (int in_change = 0; in_change < 2; in_change++) {
        if (!recipe(store.personal, number, r))
            fail(EXIT_BAD, "no recipe %s\n", id.c_str());
        long entries = diary_entries_of(store.personal, RECIPE_SOURCE, key);
        long recipes = recipes_using(store.personal, RECIPE_SOURCE, key);
        if (entries > 0 || recipes > 0) {
            std::string uses;
            if (entries > 0)
                uses = std::to_string(entries) + (entries == 1 ? " diary entry" : " diary entries");
            if (recipes > 0)
                uses += (uses.empty() ? "" : " and ") + std::to_string(recipes) +
                        (recipes == 1 ? " recipe" : " recipes");
            fail(EXIT_FILE, "%s (%s) is kept: %s use%s it\n", id.c_str(), shown(r.name).c_str(), uses.c_str(),
                 entries + recipes == 1 ? "s" : "");
        }
        if (!in_change)
            begin_change(store);
    }
    remove_recipe(store.personal, number);
    if (a.format == FORMAT_JSON)
        write_json({{"removed", id}});
    else
        printf("Recipe %s removed: %s\n", id.c_str(), shown(r.name).c_str());
    commit_change_once_told(store, "The recipe is not removed.");
    close_store(store);
}

}  // namespace

bool recipe_food(Store &store, const std::string &key, Food &food)
{
    read_personal(store);
    foodstore::Recipe r;
    if (!recipe(store.personal, recipe_number(key), r))
        return false;
    food = food_of(r);
    return true;
}

Dish recipe_dish(Store &store, const Food &food)
{
    read_personal(store);
    long number = recipe_number(food.source_key);
    foodstore::Recipe r;
    if (!recipe(store.personal, number, r))
        fail(EXIT_FILE, "%s is gone from the personal store\n", food_id(food).c_str());
    std::vector<long> &making = in_making();
    if (std::find(making.begin(), making.end(), number) != making.end())
        fail(EXIT_FILE, "%s is among its own ingredients in the personal store\n", food_id(food).c_str());
    making.push_back(number);
    Dish dish;
    std::string why;
    bool made = dish_of(store, recipe_ingredients(store.personal, number), r.servings, r.cooked_grams, r.retention,
                        dish, why);
    making.pop_back();
    if (!made)
        fail(EXIT_BAD, "the figures of %s (%s) can't be worked out: %s\n", food_id(food).c_str(),
             shown(r.name).c_str(), why.c_str());
    return dish;
}

std::map<int, double> per_100g_of(const Dish &dish)
{
    std::map<int, double> amounts;
    for (const auto &c : dish.totals.counts)
        amounts[c.first] = dish.totals.amounts.at(c.first) * 100.0 / dish.grams;
    return amounts;
}

std::map<int, double> food_amounts_in_part(Store &store, const Food &food, std::set<int> &in_part)
{
    in_part.clear();
    if (food.source != RECIPE_SOURCE)
        return food_amounts_of(store, food);
    Dish dish = recipe_dish(store, food);
    for (const auto &c : dish.totals.counts)
        if (c.second < dish.totals.entries)
            in_part.insert(c.first);
    return per_100g_of(dish);
}

Portion serving_of(const Dish &dish)
{
    return {1.0, "serving", dish.grams / dish.servings};
}

Totals dish_part(const Dish &dish, double grams)
{
    Totals part = dish.totals;
    for (auto &a : part.amounts)
        a.second *= grams / dish.grams;
    return part;
}

void run_recipe(const std::vector<std::string> &args)
{
    Args a = parse_args("recipe", args, {"from", "format"});
    std::string action = a.words.empty() ? "list" : a.words[0];
    if (action != "add" && action != "edit" && !a.from.empty())
        usage_error("recipe", "--from goes with recipe add and recipe edit");
    if (action == "add")
        recipe_add(a);
    else if (action == "edit")
        recipe_edit(a);
    else if (action == "list")
        recipe_list(a);
    else if (action == "show")
        recipe_show(a);
    else if (action == "remove")
        recipe_remove(a);
    else
        usage_error("recipe", "no recipe action \"" + action + "\"; use add, list, show, edit or remove");
}

std::string listed_food_fault(Store &store, const std::string &text, Food &food)
{
    if (bare_number(text))
        return "a bare number may be a USDA number or a record number: name the food by its id"
               " (usda:" + text + " or record:" + text + ")";
    std::string why;
    std::vector<Candidate> several;
    if (food_named(store, text, food, why, several))
        return "";
    return several.empty() || several.size() > 10 ? why : why + " (nutrdb find " + text + " lists them)";
}
