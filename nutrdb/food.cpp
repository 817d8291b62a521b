// food: the person's own foods, their figures as a label gives them,
// kept per 100 g in the personal store.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "commands.h"
#include "errors.h"
#include "places.h"
#include "shown.h"

namespace {

enum UnitKind { MASS, ENERGY, INTERNATIONAL_UNITS };

struct Unit {
    const char *name;
    UnitKind kind;
    double size;   // in the kind's first unit: g, kcal, IU
};

// The thermochemical calorie: 1 kcal is 4.184 kJ exactly.
const Unit units[] = {
    {"g", MASS, 1.0},           {"mg", MASS, 1e-3},    {"µg", MASS, 1e-6},
    {"μg", MASS, 1e-6},         {"ug", MASS, 1e-6},    {"mcg", MASS, 1e-6},
    {"kcal", ENERGY, 1.0},      {"kJ", ENERGY, 1.0 / 4.184},
    {"IU", INTERNATIONAL_UNITS, 1.0},
};

const Unit *unit_named(const std::string &name)
{
    for (const Unit &u : units)
        if (strcasecmp(u.name, name.c_str()) == 0)
            return &u;
    return nullptr;
}

std::string lower(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

std::string nutrient_text(const Nutrient &n)
{
    return n.name + " (" + (n.number ? std::to_string(n.number) : n.code) + ", " + n.unit + ")";
}

// The candidates that keep is true of, where there are any; else all.
template <typename Keep>
std::vector<const Nutrient *> narrowed(const std::vector<const Nutrient *> &candidates, Keep keep)
{
    std::vector<const Nutrient *> kept;
    for (const Nutrient *n : candidates)
        if (keep(*n))
            kept.push_back(n);
    return kept.empty() ? candidates : kept;
}

// The nutrient a word names: its number, its tagname, or the beginning of
// its name.  Where a beginning names several, those kept in the figure's
// kind of unit, then the one whose whole name it is, then the one kept in
// the figure's unit, are taken; more than one left is ambiguous.
const Nutrient &nutrient_named(const std::vector<Nutrient> &nutrients, const std::string &word,
                               const Unit &given)
{
    std::string name = lower(trimmed(word));
    bool number = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    std::vector<const Nutrient *> begun;
    for (const Nutrient &n : nutrients) {
        if (number ? std::to_string(n.number) == name : !n.code.empty() && lower(n.code) == name)
            return n;
        if (!number && !name.empty() && lower(n.name).compare(0, name.size(), name) == 0)
            begun.push_back(&n);
    }
    if (begun.empty())
        usage_error("food", "no nutrient \"" + word + "\" in this database (nutrdb show lists them)");
    begun = narrowed(begun, [&](const Nutrient &n) {
        const Unit *kept = unit_named(n.unit);
        return kept && kept->kind == given.kind;
    });
    begun = narrowed(begun, [&](const Nutrient &n) { return lower(n.name) == name; });
    begun = narrowed(begun, [&](const Nutrient &n) { return strcasecmp(n.unit.c_str(), given.name) == 0; });
    if (begun.size() == 1)
        return *begun[0];
    std::string list;
    for (const Nutrient *n : begun)
        list += (list.empty() ? "" : "; ") + nutrient_text(*n);
    usage_error("food", "\"" + word + "\" names more than one nutrient: " + list +
                            "; name it by its number or tagname");
}

// NUTRIENT=VALUE: the value in the nutrient's unit, per the amount given.
foodstore::OwnAmount figure_of(const std::vector<Nutrient> &nutrients, const std::string &text,
                               double per_grams)
{
    size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        usage_error("food", "not a figure: \"" + text + "\" (NUTRIENT=VALUE UNIT, such as protein=10g)");
    std::string value = trimmed(text.substr(equals + 1));
    size_t end = 0;
    if (end < value.size() && value[end] == '-')
        end++;
    size_t digits_from = end;
    bool point = false;
    while (end < value.size() &&
           (std::isdigit(static_cast<unsigned char>(value[end])) || (value[end] == '.' && !point))) {
        point = point || value[end] == '.';
        end++;
    }
    if (end == digits_from || (end == digits_from + 1 && point))
        usage_error("food", "not a figure: \"" + text + "\" (NUTRIENT=VALUE UNIT, such as protein=10g)");
    double figure = strtod(value.substr(0, end).c_str(), nullptr);
    if (figure < 0 || value[0] == '-')
        usage_error("food", "a figure is never negative: \"" + text + "\"");
    if (!std::isfinite(figure))
        usage_error("food", "not a finite figure: \"" + text + "\"");
    std::string unit_text = trimmed(value.substr(end));
    if (unit_text.empty())
        usage_error("food", "the figure of \"" + text + "\" needs its unit (g, mg, µg, kcal, kJ or IU)");
    const Unit *unit = unit_named(unit_text);
    if (!unit)
        usage_error("food", "unknown unit \"" + unit_text + "\" in \"" + text +
                                "\" (g, mg, µg, ug, mcg, kcal, kJ or IU)");
    const Nutrient &n = nutrient_named(nutrients, text.substr(0, equals), *unit);
    double kept;
    if (!convert_amount(figure, unit->name, n.unit, kept))
        usage_error("food", n.name + " is kept in " + n.unit + ", which " + unit_text +
                                " is no amount of: \"" + text + "\"");
    kept = kept * 100.0 / per_grams;
    if (!std::isfinite(kept))
        usage_error("food", "not a finite figure: \"" + text + "\"");
    // No part of a food weighs more than the food: such a figure is a slip
    // of a unit or a digit, and would be taken for a real amount.
    double grams;
    if (convert_amount(kept, n.unit, "g", grams) && grams > 100.0)
        usage_error("food", "a nutrient weighs more than the food it is part of: \"" + text + "\"");
    return {n.number, n.code, n.unit, kept};
}

// The grams of an amount without the food's portions: 40g, 1.5 oz.
double grams_of(const std::string &option, const std::string &text)
{
    AmountChoice a = choose_amount({text}, {});
    if (!a.ok || !(a.grams > 0))
        usage_error("food", option + " takes a weight such as 40g or 1.5 oz, not \"" + text + "\"");
    return a.grams;
}

// "DESCRIPTION=AMOUNT": the portion it names.
Portion portion_given(const std::string &option, const std::string &text)
{
    size_t equals = text.rfind('=');
    if (equals == std::string::npos)
        usage_error("food", option + " takes DESCRIPTION=AMOUNT, such as \"1 bar=40g\", not \"" + text + "\"");
    return portion_from("food", text.substr(0, equals), grams_of(option, text.substr(equals + 1)));
}

// The own food an id names: own:N.
long own_food_number(const std::string &text)
{
    FoodId id;
    std::string error;
    if (!parse_food_id(text, id, error) || id.by_record || id.source != foodstore::OWN_FOOD_SOURCE)
        usage_error("food", error.empty() ? "an own food is named by its id, such as own:3, not \"" + text + "\""
                                          : error);
    return strtol(id.key.c_str(), nullptr, 10);
}

void add_food(const Args &a)
{
    if (a.words.size() < 2)
        usage_error("food", "food add needs a name and figures");
    std::string name = trimmed(a.words[1]);
    if (name_words(name).empty())
        usage_error("food", "a food's name needs a word to find it by, not \"" + a.words[1] + "\"");
    double per_grams = 100.0;
    std::vector<Portion> portions;
    if (!a.per.empty()) {
        if (a.per.find('=') != std::string::npos) {
            portions.push_back(portion_given("--per", a.per));
            per_grams = portions.back().grams;
        } else {
            per_grams = grams_of("--per", a.per);
        }
    }
    for (const std::string &p : a.portions) {
        Portion portion = portion_given("--portion", p);
        check_new_portion("food", portions, portion);
        portions.push_back(portion);
    }
    Store store;
    open_store(store, database_dir());
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    std::vector<foodstore::OwnAmount> amounts;
    for (size_t i = 2; i < a.words.size(); i++) {
        foodstore::OwnAmount f = figure_of(nutrients, a.words[i], per_grams);
        for (const foodstore::OwnAmount &g : amounts)
            if (g.number == f.number && g.code == f.code)
                usage_error("food", "two figures of one nutrient: \"" + a.words[i] + "\"");
        amounts.push_back(f);
    }
    if (amounts.empty())
        usage_error("food", "food add needs a figure, such as protein=10g");
    // Checked before the change, so that a refusal writes nothing, and in
    // it, for a food of the same name added in between.
    open_diary(store);
    for (int in_change = 0; in_change < 2; in_change++) {
        if (own_food_name_taken(store.personal, name))
            usage_error("food", "an own food is named \"" + name + "\" already");
        if (!in_change)
            begin_change(store);
    }
    long id = add_own_food(store.personal, name, amounts);
    Food food = {0, name, foodstore::OWN_FOOD_SOURCE, std::to_string(id), ""};
    for (const Portion &p : portions)
        add_own_portion(store.personal, food.source, food.source_key, p);
    if (a.format == FORMAT_JSON)
        write_json({{"food", food_json(food)}, {"nutrients", amounts.size()}, {"portions", portions.size()}});
    else
        printf("Own food %s: %s, %zu nutrient%s per 100 g, %zu portion%s\n", food_id(food).c_str(),
               shown(name).c_str(), amounts.size(), amounts.size() == 1 ? "" : "s", portions.size(),
               portions.size() == 1 ? "" : "s");
    // The food stands only once the confirmation is out.
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The food is not added.\n");
    commit_change(store);
    close_store(store);
}

void list_foods(const Args &a)
{
    if (a.words.size() > 1)
        usage_error("food", "food list takes options only");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Table t;
    t.columns = {{"Id", false, false}, {"Name", false, true}, {"Nutrients", true, false},
                 {"Portions", true, false}};
    nlohmann::json list = nlohmann::json::array();
    for (const foodstore::OwnFood &f : own_foods(store.personal)) {
        Food food = {0, f.name, foodstore::OWN_FOOD_SOURCE, std::to_string(f.id), ""};
        size_t nutrients = own_food_amounts(store.personal, f.id).size();
        std::vector<Portion> portions = own_portions(store.personal, food.source, food.source_key);
        nlohmann::json shown_portions = nlohmann::json::array();
        for (const Portion &p : portions)
            shown_portions.push_back(portion_text(p));
        list.push_back({{"id", food_id(food)}, {"name", f.name}, {"nutrients", nutrients},
                        {"portions", shown_portions}});
        t.rows.push_back({food_id(food), f.name, std::to_string(nutrients), std::to_string(portions.size())});
    }
    if (a.format == FORMAT_JSON) {
        write_json({{"foods", list}});
    } else if (a.format == FORMAT_CSV) {
        for (Column &c : t.columns)
            c.heading = lower(c.heading);
        write_csv(t);
    } else if (t.rows.empty()) {
        write_line("No own foods (nutrdb food add makes one)");
    } else {
        write_table(t, output_width());
    }
    close_store(store);
}

void remove_food(const Args &a)
{
    if (a.words.size() != 2)
        usage_error("food", "food remove needs one own food's id");
    long number = own_food_number(a.words[1]);
    Store store;
    open_store(store, database_dir());
    std::string key = std::to_string(number);
    std::string id = food_id(foodstore::OWN_FOOD_SOURCE, key);
    foodstore::OwnFood f;
    // As for an add: checked before the change and in it.
    open_diary(store);
    for (int in_change = 0; in_change < 2; in_change++) {
        if (!own_food(store.personal, number, f))
            fail(EXIT_BAD, "no own food %s\n", id.c_str());
        long uses = diary_entries_of(store.personal, foodstore::OWN_FOOD_SOURCE, key);
        if (uses > 0)
            fail(EXIT_FILE, "%s (%s) is kept: %ld diary entr%s use%s it\n", id.c_str(), f.name.c_str(),
                 uses, uses == 1 ? "y" : "ies", uses == 1 ? "s" : "");
        if (long in = recipes_using(store.personal, foodstore::OWN_FOOD_SOURCE, key))
            fail(EXIT_FILE, "%s (%s) is kept: %ld recipe%s use%s it\n", id.c_str(), f.name.c_str(), in,
                 in == 1 ? "" : "s", in == 1 ? "s" : "");
        if (!in_change)
            begin_change(store);
    }
    remove_own_food(store.personal, number);
    if (a.format == FORMAT_JSON)
        write_json({{"removed", id}});
    else
        printf("Own food %s removed: %s\n", id.c_str(), shown(f.name).c_str());
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The food is not removed.\n");
    commit_change(store);
    close_store(store);
}

}  // namespace

bool convert_amount(double value, const std::string &from, const std::string &to, double &converted)
{
    const Unit *f = unit_named(from), *t = unit_named(to);
    if (!f || !t || f->kind != t->kind)
        return false;
    converted = f == t ? value : value * f->size / t->size;
    return true;
}

void run_food(const std::vector<std::string> &args)
{
    Args a = parse_args("food", args, {"per", "portion", "format"});
    std::string action = a.words.empty() ? "list" : a.words[0];
    if (action != "add" && (!a.per.empty() || !a.portions.empty()))
        usage_error("food", "--per and --portion go with food add");
    if (action == "add")
        add_food(a);
    else if (action == "list")
        list_foods(a);
    else if (action == "remove")
        remove_food(a);
    else
        usage_error("food", "no food action \"" + action + "\"; use add, list or remove");
}
