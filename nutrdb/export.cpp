// export and restore: every row of the person's own (the diary, own
// foods, portions and recipes, and the numbers the store has given) as
// one JSON document, and such a document read back into a database's
// personal store.  The document holds the rows as the store keeps them,
// its members in one order, so that an export of a restored store is the
// file it was restored from, byte for byte.
//
// A restore checks the whole file before it writes anything, then merges
// it in one change: a row the store holds already, number and all, is
// skipped; a row whose number is free is added with it; a row whose
// number the store gives to another is refused with the whole file, as
// is an own food or recipe whose name another has.  Into an empty store,
// then, everything is restored as it was.
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <strings.h>

#include "commands.h"
#include "log.h"
#include "errors.h"
#include "places.h"
#include "replace.h"
#include "shown.h"
#include "text.h"

using foodstore::Ingredient;
using foodstore::NumbersGiven;
using foodstore::OwnAmount;
using foodstore::OwnFood;
using foodstore::OwnPortion;
using foodstore::Person;
using foodstore::PersonalRows;
using foodstore::Recipe;
using foodstore::Retained;
using foodstore::OWN_FOOD_SOURCE;
using foodstore::RECIPE_SOURCE;

namespace {

// ordered_json keeps the members in the order they are written.
using Json = nlohmann::ordered_json;

constexpr char EXPORT_FORMAT[] = "nutrdb-export";
constexpr long EXPORT_VERSION = 1;

// The most an own food's or recipe's number can be, as its id reads it.
constexpr long MAX_FOOD_NUMBER = 999999999;

// The export.

// JSON has no infinity or NaN, which only a damaged store can hold.
Json real(double value, const char *what, long row)
{
    if (!std::isfinite(value))
        fail(EXIT_BAD, "the personal store's %s %ld has %g, which an export can't hold\n", what, row, value);
    return value;
}

Json real_or_null(double value, const char *what, long row)
{
    return value > 0 ? real(value, what, row) : Json();
}

Json document_of(const PersonalRows &rows)
{
    Json diary = Json::array();
    for (const DiaryEntry &e : rows.diary)
        diary.push_back({{"id", e.id},
                         {"date", e.date},
                         {"meal", e.meal},
                         {"food_source", e.food_source},
                         {"food_key", e.food_key},
                         {"food_name", e.food_name},
                         {"food_entered", e.food_entered},
                         {"amount_entered", e.amount_entered},
                         {"portion", e.portion},
                         {"grams", real(e.grams, "diary entry", e.id)}});
    Json own_foods = Json::array();
    for (const auto &f : rows.own_foods) {
        Json amounts = Json::array();
        for (const OwnAmount &a : f.second)
            amounts.push_back({{"number", a.number ? Json(a.number) : Json()},
                               {"code", a.code},
                               {"unit", a.unit},
                               {"amount", real(a.amount, "own food", f.first.id)}});
        own_foods.push_back({{"id", f.first.id}, {"name", f.first.name}, {"amounts", amounts}});
    }
    Json recipes = Json::array();
    for (const auto &r : rows.recipes) {
        Json ingredients = Json::array();
        for (const Ingredient &i : r.second)
            ingredients.push_back({{"food_source", i.food_source},
                                   {"food_key", i.food_key},
                                   {"food_name", i.food_name},
                                   {"food_entered", i.food_entered},
                                   {"amount_entered", i.amount_entered},
                                   {"grams", real(i.grams, "recipe", r.first.id)}});
        Json recipe = {{"id", r.first.id},
                       {"name", r.first.name},
                       {"servings", real(r.first.servings, "recipe", r.first.id)},
                       {"cooked_grams", real_or_null(r.first.cooked_grams, "recipe", r.first.id)},
                       {"ingredients", ingredients}};
        // Only a recipe with a retention has the member, so that the
        // export of one without is as it was.
        if (!r.first.retention.empty()) {
            Json retention = Json::array();
            for (const Retained &k : r.first.retention)
                retention.push_back({{"number", k.number ? Json(k.number) : Json()},
                                     {"code", k.code},
                                     {"fraction", real(k.fraction, "recipe", r.first.id)}});
            recipe["retention"] = retention;
        }
        recipes.push_back(recipe);
    }
    Json portions = Json::array();
    long n = 0;
    for (const OwnPortion &p : rows.portions) {
        n++;
        portions.push_back({{"food_source", p.food_source},
                            {"food_key", p.food_key},
                            {"amount", real_or_null(p.portion.amount, "portion", n)},
                            {"description", p.portion.description},
                            {"grams", real(p.portion.grams, "portion", n)}});
    }
    Json person = nullptr;
    if (rows.has_person) {
        const Person &p = rows.person;
        person = {{"sex", p.sex},
                  {"born", p.born},
                  {"age_years", p.age_years >= 0 ? Json(p.age_years) : Json(nullptr)},
                  {"age_on", p.age_on},
                  {"weight_kg", p.weight_kg > 0 ? Json(p.weight_kg) : Json(nullptr)},
                  {"height_cm", p.height_cm > 0 ? Json(p.height_cm) : Json(nullptr)},
                  {"activity", p.activity},
                  {"pregnant", p.pregnant},
                  {"lactating", p.lactating}};
    }
    return {{"format", EXPORT_FORMAT},
            {"version", EXPORT_VERSION},
            {"numbers_given",
             {{"diary", rows.given.diary}, {"own_foods", rows.given.own_foods}, {"recipes", rows.given.recipes}}},
            {"diary", diary},
            {"own_foods", own_foods},
            {"recipes", recipes},
            {"portions", portions},
            {"person", person}};
}

void run_export_to(const std::string &text, const std::string &path)
{
    if (path.empty()) {
        // end_program tells of a standard output that could not be written.
        if (fwrite(text.data(), 1, text.size(), stdout) != text.size())
            fail(EXIT_FILE, "Can't write to standard output!\n");
        return;
    }
    replace_file_with(path, text);
}

// The restore's reading of the file.

// A JSON pointer's token: ~ and / are escaped.
std::string token(const std::string &name)
{
    std::string t;
    for (char c : name)
        t += c == '~' ? "~0" : c == '/' ? "~1" : std::string(1, c);
    return t;
}

struct Reader {
    std::string path;

    [[noreturn]] void bad(const std::string &pointer, const std::string &message) const
    {
        fail(EXIT_BAD, "%s: %s: %s\n", shown(path).c_str(), pointer.empty() ? "the document" : pointer.c_str(),
             shown(message).c_str());
    }
};

// An object's members, each taken once by name; one the reader never
// takes is no member of the export, and refused.
class Object {
public:
    Object(const Reader &reader, const Json &value, const std::string &pointer)
        : reader_(reader), value_(value), pointer_(pointer)
    {
        if (!value.is_object())
            reader.bad(pointer, std::string("an object is wanted, not ") + value.type_name());
    }

    std::string at(const char *name) const { return pointer_ + "/" + token(name); }
    const std::string &pointer() const { return pointer_; }

    const Json &member(const char *name)
    {
        auto found = value_.find(name);
        if (found == value_.end())
            reader_.bad(at(name), "missing");
        taken_.insert(name);
        return *found;
    }

    std::string text(const char *name)
    {
        const Json &v = member(name);
        if (!v.is_string())
            reader_.bad(at(name), std::string("a string is wanted, not ") + v.type_name());
        return v.get<std::string>();
    }

    // A finite number; where more_than_0, more than 0, else at least 0.
    double number(const char *name, bool more_than_0)
    {
        const Json &v = member(name);
        if (!v.is_number())
            reader_.bad(at(name), std::string("a number is wanted, not ") + v.type_name());
        double n = v.get<double>();
        if (!std::isfinite(n) || (more_than_0 ? !(n > 0) : n < 0))
            reader_.bad(at(name), more_than_0 ? "a number more than 0 is wanted" : "a number of at least 0 is wanted");
        return n;
    }

    bool has(const char *name) const { return value_.find(name) != value_.end(); }

    // null, or a number as number() reads it; 0 for null.
    double number_or_null(const char *name)
    {
        return member(name).is_null() ? 0.0 : number(name, true);
    }

    long integer(const char *name, long least, long most)
    {
        const Json &v = member(name);
        if (!v.is_number_integer())
            reader_.bad(at(name), std::string("a whole number is wanted, not ") +
                                      (v.is_number() ? "a fraction" : v.type_name()));
        bool within = v.is_number_unsigned()
                          ? v.get<unsigned long>() <= static_cast<unsigned long>(most) && v.get<long>() >= least
                          : v.get<long>() >= least && v.get<long>() <= most;
        if (!within)
            reader_.bad(at(name), "a whole number from " + std::to_string(least) + " to " +
                                      std::to_string(most) + " is wanted");
        return v.get<long>();
    }

    const Json &array(const char *name)
    {
        const Json &v = member(name);
        if (!v.is_array())
            reader_.bad(at(name), std::string("an array is wanted, not ") + v.type_name());
        return v;
    }

    // Every member is read: any other is refused.
    void done() const
    {
        for (auto it = value_.begin(); it != value_.end(); ++it)
            if (!taken_.count(it.key()))
                reader_.bad(pointer_ + "/" + token(it.key()), "no member of an export of version " +
                                                                  std::to_string(EXPORT_VERSION));
    }

private:
    const Reader &reader_;
    const Json &value_;
    std::string pointer_;
    std::set<std::string> taken_;
};

// What the file holds, as the store keeps it, with the place of each row.
struct Restored {
    PersonalRows rows;
    std::vector<std::string> diary_at, own_foods_at, recipes_at, portions_at;
};

bool real_date(const std::string &d)
{
    if (d.size() != 10 || d[4] != '-' || d[7] != '-')
        return false;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (d[i] < '0' || d[i] > '9')
            return false;
    int year = std::stoi(d.substr(0, 4)), month = std::stoi(d.substr(5, 2)), day = std::stoi(d.substr(8, 2));
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month >= 1 && month <= 12 && day >= 1 && day <= days[month - 1] + (month == 2 && leap);
}

// The numbers of the own foods and recipes the file holds, by key.
struct FileFoods {
    std::set<std::string> own, recipes;
};

// A food named by source and key: one of the file's own foods or
// recipes, a key of the shape its source's are, or a food an older
// version's diary had lost (no source, no key).
void check_food(const Reader &reader, const FileFoods &foods, Object &o)
{
    std::string source = o.text("food_source"), key = o.text("food_key");
    std::string at = o.at("food_key");
    if (source == OWN_FOOD_SOURCE || source == RECIPE_SOURCE) {
        const std::set<std::string> &held = source == OWN_FOOD_SOURCE ? foods.own : foods.recipes;
        if (!held.count(key))
            reader.bad(at, food_id(source, key) + " is no " + (source == OWN_FOOD_SOURCE ? "own food" : "recipe") +
                               " of the file");
        return;
    }
    if (source.empty()) {
        if (!key.empty())
            reader.bad(at, "a food without a source has no key");
        return;
    }
    FoodId id;
    std::string error;
    if (parse_food_id(food_id(source, key), id, error) ? id.by_record || id.key != key : !error.empty())
        reader.bad(at, "\"" + key + "\" is no food key of " + source);
}

std::string name_of(const Reader &reader, Object &o)
{
    std::string name = o.text("name");
    if (name_words(name).empty())
        reader.bad(o.at("name"), "a name needs a word to find it by");
    return name;
}

// The recipes that use recipe number, through any of their ingredients.
bool made_with(const std::map<long, std::vector<long>> &uses, long recipe, long used, std::set<long> &seen)
{
    if (recipe == used)
        return true;
    if (!seen.insert(recipe).second)
        return false;
    auto u = uses.find(recipe);
    if (u != uses.end())
        for (long r : u->second)
            if (made_with(uses, r, used, seen))
                return true;
    return false;
}

Restored read_export(const std::string &path)
{
    Reader reader{path};
    std::string text;
    {
        FILE *f = fopen(path.c_str(), "rb");
        if (!f)
            fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
        char block[65536];
        size_t n;
        while ((n = fread(block, 1, sizeof block, f)) > 0)
            text.append(block, n);
        int error = errno;
        bool failed = ferror(f);
        fclose(f);
        if (failed)
            fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(error));
    }
    Json doc;
    try {
        doc = Json::parse(text);
    } catch (const nlohmann::json::parse_error &e) {
        // The place as line and column, counted to the byte the parser stopped at.
        size_t line = 1, column = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); i++) {
            column = text[i] == '\n' ? 1 : column + 1;
            line += text[i] == '\n';
        }
        std::string what = e.what();
        size_t reason = what.find(": ", what.find("column"));
        fail(EXIT_BAD, "%s:%zu:%zu: not an export: %s\n", shown(path).c_str(), line, column,
             shown(reason == std::string::npos ? what : what.substr(reason + 2)).c_str());
    } catch (const nlohmann::json::exception &e) {
        std::string what = e.what();
        size_t reason = what.find("] ");
        fail(EXIT_BAD, "%s: not an export: %s\n", shown(path).c_str(),
             shown(reason == std::string::npos ? what : what.substr(reason + 2)).c_str());
    }

    Object top(reader, doc, "");
    if (top.text("format") != EXPORT_FORMAT)
        reader.bad(top.at("format"), std::string("not \"") + EXPORT_FORMAT + "\": no export of nutrdb's");
    long version = top.integer("version", 1, MAX_FOOD_NUMBER);
    if (version > EXPORT_VERSION)
        reader.bad(top.at("version"), "version " + std::to_string(version) + ", of a later nutrdb; this one reads " +
                                          std::to_string(EXPORT_VERSION));
    Restored got;
    PersonalRows &rows = got.rows;

    // The foods first, for the rows that name them.
    FileFoods foods;
    const Json &own = top.array("own_foods");
    std::map<std::string, std::string> own_names;
    for (size_t i = 0; i < own.size(); i++) {
        std::string at = top.at("own_foods") + "/" + std::to_string(i);
        Object o(reader, own[i], at);
        long id = o.integer("id", 1, MAX_FOOD_NUMBER);
        if (!foods.own.insert(std::to_string(id)).second)
            reader.bad(o.at("id"), "own:" + std::to_string(id) + " is given twice");
        rows.own_foods.push_back({{id, name_of(reader, o)}, {}});
        got.own_foods_at.push_back(at);
    }
    const Json &recipes = top.array("recipes");
    for (size_t i = 0; i < recipes.size(); i++) {
        std::string at = top.at("recipes") + "/" + std::to_string(i);
        Object o(reader, recipes[i], at);
        long id = o.integer("id", 1, MAX_FOOD_NUMBER);
        if (!foods.recipes.insert(std::to_string(id)).second)
            reader.bad(o.at("id"), "recipe:" + std::to_string(id) + " is given twice");
    }

    // Names are the store's once each, case aside, among own foods and
    // among recipes.
    auto check_names = [&](const std::vector<std::string> &names, const std::vector<std::string> &places) {
        for (size_t i = 0; i < names.size(); i++)
            for (size_t j = 0; j < i; j++)
                if (strcasecmp(names[i].c_str(), names[j].c_str()) == 0)
                    reader.bad(places[i] + "/name", "\"" + names[i] + "\" is the name of " + places[j] + " too");
    };

    for (size_t i = 0; i < own.size(); i++) {
        Object o(reader, own[i], got.own_foods_at[i]);
        o.integer("id", 1, MAX_FOOD_NUMBER);
        name_of(reader, o);
        const Json &amounts = o.array("amounts");
        for (size_t j = 0; j < amounts.size(); j++) {
            Object a(reader, amounts[j], o.at("amounts") + "/" + std::to_string(j));
            int number = a.member("number").is_null() ? 0 : static_cast<int>(a.integer("number", 1, 99999));
            std::string code = a.text("code"), unit = a.text("unit");
            rows.own_foods[i].second.push_back({number, code, unit, a.number("amount", false)});
            a.done();
        }
        o.done();
    }
    std::vector<std::string> names;
    for (const auto &f : rows.own_foods)
        names.push_back(f.first.name);
    check_names(names, got.own_foods_at);

    std::map<long, std::vector<long>> uses;
    names.clear();
    for (size_t i = 0; i < recipes.size(); i++) {
        std::string at = top.at("recipes") + "/" + std::to_string(i);
        Object o(reader, recipes[i], at);
        Recipe r;
        r.id = o.integer("id", 1, MAX_FOOD_NUMBER);
        r.name = name_of(reader, o);
        r.servings = o.number("servings", true);
        r.cooked_grams = o.number_or_null("cooked_grams");
        if (o.has("retention")) {
            const Json &retention = o.array("retention");
            if (retention.empty())
                reader.bad(o.at("retention"), "a retention needs a nutrient (or no member retention)");
            for (size_t j = 0; j < retention.size(); j++) {
                Object k(reader, retention[j], o.at("retention") + "/" + std::to_string(j));
                int number = k.member("number").is_null() ? 0 : static_cast<int>(k.integer("number", 1, 99999));
                std::string code = k.text("code");
                double fraction = k.number("fraction", false);
                if (fraction > 1)
                    reader.bad(k.at("fraction"), "a fraction from 0 to 1 is wanted");
                for (const Retained &before : r.retention)
                    if (before.number == number && before.code == code)
                        reader.bad(k.pointer(), "the nutrient " + code + " is in the retention already");
                r.retention.push_back({number, code, fraction});
                k.done();
            }
        }
        const Json &ingredients = o.array("ingredients");
        if (ingredients.empty())
            reader.bad(o.at("ingredients"), "a recipe needs an ingredient");
        std::vector<Ingredient> kept;
        for (size_t j = 0; j < ingredients.size(); j++) {
            std::string in_at = o.at("ingredients") + "/" + std::to_string(j);
            Object g(reader, ingredients[j], in_at);
            check_food(reader, foods, g);
            Ingredient in = {g.text("food_source"), g.text("food_key"), g.text("food_name"),
                             g.text("food_entered"), g.text("amount_entered"), g.number("grams", true)};
            g.done();
            if (in.food_source == RECIPE_SOURCE) {
                long used = std::stol(in.food_key);
                std::set<long> seen;
                if (made_with(uses, used, r.id, seen))
                    reader.bad(g.at("food_key"), food_id(RECIPE_SOURCE, in.food_key) + " is made with recipe:" +
                                                     std::to_string(r.id) + ", which can't be among its own ingredients");
                uses[r.id].push_back(used);
            }
            kept.push_back(in);
        }
        o.done();
        rows.recipes.push_back({r, kept});
        got.recipes_at.push_back(at);
        names.push_back(r.name);
    }
    check_names(names, got.recipes_at);

    const Json &diary = top.array("diary");
    std::map<long, std::string> entries;
    for (size_t i = 0; i < diary.size(); i++) {
        std::string at = top.at("diary") + "/" + std::to_string(i);
        Object o(reader, diary[i], at);
        DiaryEntry e;
        e.id = o.integer("id", 1, LONG_MAX);
        auto first = entries.emplace(e.id, at);
        if (!first.second)
            reader.bad(o.at("id"), "entry " + std::to_string(e.id) + " is " + first.first->second + " too");
        e.date = o.text("date");
        if (!real_date(e.date))
            reader.bad(o.at("date"), "not a day (YYYY-MM-DD): \"" + e.date + "\"");
        e.meal = o.text("meal");
        check_food(reader, foods, o);
        e.food_source = o.text("food_source");
        e.food_key = o.text("food_key");
        e.food_name = o.text("food_name");
        e.food_entered = o.text("food_entered");
        e.amount_entered = o.text("amount_entered");
        e.portion = o.text("portion");
        e.grams = o.number("grams", true);
        o.done();
        rows.diary.push_back(e);
        got.diary_at.push_back(at);
    }

    const Json &portions = top.array("portions");
    for (size_t i = 0; i < portions.size(); i++) {
        std::string at = top.at("portions") + "/" + std::to_string(i);
        Object o(reader, portions[i], at);
        check_food(reader, foods, o);
        OwnPortion p = {o.text("food_source"), o.text("food_key"),
                        {o.number_or_null("amount"), o.text("description"), o.number("grams", true)}};
        if (p.portion.description.empty())
            reader.bad(o.at("description"), "a portion needs a description");
        for (size_t j = 0; j < rows.portions.size(); j++) {
            const OwnPortion &q = rows.portions[j];
            if (q.food_source == p.food_source && q.food_key == p.food_key &&
                strcasecmp(q.portion.description.c_str(), p.portion.description.c_str()) == 0)
                reader.bad(o.at("description"), "the food has a portion \"" + q.portion.description + "\" at " +
                                                    got.portions_at[j] + " already");
        }
        o.done();
        rows.portions.push_back(p);
        got.portions_at.push_back(at);
    }

    Object given(reader, top.member("numbers_given"), top.at("numbers_given"));
    struct {
        const char *name;
        long *number;
        long highest;
    } kinds[] = {
        {"diary", &rows.given.diary, entries.empty() ? 0 : entries.rbegin()->first},
        {"own_foods", &rows.given.own_foods, 0},
        {"recipes", &rows.given.recipes, 0},
    };
    for (const auto &f : rows.own_foods)
        kinds[1].highest = std::max(kinds[1].highest, f.first.id);
    for (const auto &r : rows.recipes)
        kinds[2].highest = std::max(kinds[2].highest, r.first.id);
    for (auto &k : kinds) {
        *k.number = given.integer(k.name, 0, LONG_MAX);
        if (*k.number < k.highest)
            reader.bad(given.at(k.name), "less than " + std::to_string(k.highest) + ", a number the file holds");
    }
    given.done();
    // An export made before the person was kept has no member for it.
    if (top.has("person") && !top.member("person").is_null()) {
        Object o(reader, top.member("person"), top.at("person"));
        Person &p = rows.person;
        p.sex = o.text("sex");
        p.born = o.text("born");
        p.age_years = o.member("age_years").is_null() ? -1 : o.number("age_years", false);
        p.age_on = o.text("age_on");
        p.weight_kg = o.number_or_null("weight_kg");
        p.height_cm = o.number_or_null("height_cm");
        p.activity = o.text("activity");
        p.pregnant = static_cast<int>(o.integer("pregnant", 0, 3));
        p.lactating = static_cast<int>(o.integer("lactating", 0, 2));
        o.done();
        std::string why = person_fault(p, diary::date_text(diary::today()));
        if (!why.empty())
            reader.bad(top.at("person"), why);
        rows.has_person = true;
    }
    top.done();
    return got;
}

// The restore's merge.

bool same_amounts(const std::vector<OwnAmount> &a, const std::vector<OwnAmount> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].number != b[i].number || a[i].code != b[i].code || a[i].unit != b[i].unit ||
            a[i].amount != b[i].amount)
            return false;
    return true;
}

bool same_retention(const std::vector<Retained> &a, const std::vector<Retained> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].number != b[i].number || a[i].code != b[i].code || a[i].fraction != b[i].fraction)
            return false;
    return true;
}

bool same_ingredients(const std::vector<Ingredient> &a, const std::vector<Ingredient> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); i++)
        if (a[i].food_source != b[i].food_source || a[i].food_key != b[i].food_key ||
            a[i].food_name != b[i].food_name || a[i].food_entered != b[i].food_entered ||
            a[i].amount_entered != b[i].amount_entered || a[i].grams != b[i].grams)
            return false;
    return true;
}

bool same_entry(const DiaryEntry &a, const DiaryEntry &b)
{
    return a.id == b.id && a.date == b.date && a.meal == b.meal && a.food_source == b.food_source &&
           a.food_key == b.food_key && a.food_name == b.food_name && a.food_entered == b.food_entered &&
           a.amount_entered == b.amount_entered && a.portion == b.portion && a.grams == b.grams;
}

[[noreturn]] void taken(const Reader &reader, const std::string &at, const std::string &what)
{
    reader.bad(at, what + ", so the file can't be restored here as it is; restore it into a new database");
}

struct Counts {
    long diary = 0, own_foods = 0, recipes = 0, portions = 0, person = 0;
    long total() const { return diary + own_foods + recipes + portions + person; }
};

bool same_person(const Person &a, const Person &b)
{
    return a.sex == b.sex && a.born == b.born && a.age_years == b.age_years && a.age_on == b.age_on &&
           a.weight_kg == b.weight_kg && a.height_cm == b.height_cm && a.activity == b.activity &&
           a.pregnant == b.pregnant && a.lactating == b.lactating;
}

std::string counted(long n, const char *one, const char *more)
{
    return std::to_string(n) + " " + (n == 1 ? one : more);
}

std::string counts_text(const Counts &c)
{
    return counted(c.diary, "diary entry", "diary entries") + ", " + counted(c.own_foods, "own food", "own foods") +
           ", " + counted(c.recipes, "recipe", "recipes") + ", " + counted(c.portions, "portion", "portions") +
           (c.person ? ", the person" : "");
}

nlohmann::json counts_json(const Counts &c)
{
    return {{"diary", c.diary}, {"own_foods", c.own_foods}, {"recipes", c.recipes}, {"portions", c.portions},
            {"person", c.person}};
}

void run_restore_of(const Args &a, const std::string &path)
{
    Restored file = read_export(path);
    const PersonalRows &rows = file.rows;
    Reader reader{path};
    Store store;
    open_store(store, database_dir());
    begin_change(store);
    foodstore::PersonalStore &personal = store.personal;
    Counts added, there;

    for (size_t i = 0; i < rows.own_foods.size(); i++) {
        const OwnFood &f = rows.own_foods[i].first;
        const std::string &at = file.own_foods_at[i];
        OwnFood had;
        if (own_food(personal, f.id, had)) {
            if (had.name != f.name || !same_amounts(own_food_amounts(personal, f.id), rows.own_foods[i].second))
                taken(reader, at, "own:" + std::to_string(f.id) + " is another food in this database (\"" +
                                      had.name + "\")");
            there.own_foods++;
            continue;
        }
        if (own_food_name_taken(personal, f.name))
            taken(reader, at + "/name", "another own food of this database is named \"" + f.name + "\"");
        restore_own_food(personal, f, rows.own_foods[i].second);
        added.own_foods++;
    }
    for (size_t i = 0; i < rows.recipes.size(); i++) {
        const Recipe &r = rows.recipes[i].first;
        const std::string &at = file.recipes_at[i];
        Recipe had;
        if (recipe(personal, r.id, had)) {
            if (had.name != r.name || had.servings != r.servings || had.cooked_grams != r.cooked_grams ||
                !same_retention(had.retention, r.retention) ||
                !same_ingredients(recipe_ingredients(personal, r.id), rows.recipes[i].second))
                taken(reader, at, "recipe:" + std::to_string(r.id) + " is another recipe in this database (\"" +
                                      had.name + "\")");
            there.recipes++;
            continue;
        }
        if (recipe_name_taken(personal, r.name))
            taken(reader, at + "/name", "another recipe of this database is named \"" + r.name + "\"");
        restore_recipe(personal, r, rows.recipes[i].second);
        added.recipes++;
    }
    for (size_t i = 0; i < rows.portions.size(); i++) {
        const OwnPortion &p = rows.portions[i];
        bool same = false;
        for (const Portion &q : own_portions(personal, p.food_source, p.food_key)) {
            if (strcasecmp(q.description.c_str(), p.portion.description.c_str()) != 0)
                continue;
            if (q.description != p.portion.description || q.amount != p.portion.amount || q.grams != p.portion.grams)
                taken(reader, file.portions_at[i], food_id(p.food_source, p.food_key) + " has another portion \"" +
                                                       q.description + "\" in this database");
            same = true;
        }
        if (same) {
            there.portions++;
            continue;
        }
        add_own_portion(personal, p.food_source, p.food_key, p.portion);
        added.portions++;
    }
    for (size_t i = 0; i < rows.diary.size(); i++) {
        const DiaryEntry &e = rows.diary[i];
        DiaryEntry had;
        if (diary_entry(personal, store.reference, e.id, had)) {
            if (!same_entry(had, e))
                taken(reader, file.diary_at[i], "entry " + std::to_string(e.id) + " is another entry in this database (" +
                                                    had.date + ", " + had.food_name + ")");
            there.diary++;
            continue;
        }
        add_diary_entry(personal, e);
        added.diary++;
    }
    keep_numbers_given(personal, rows.given);
    if (rows.has_person) {
        Person had;
        if (!read_person(personal, had)) {
            write_person(personal, rows.person);
            added.person++;
        } else if (same_person(had, rows.person)) {
            there.person++;
        } else {
            taken(reader, "/person", "this database has another person");
        }
    }

    if (a.format == FORMAT_JSON)
        write_json({{"added", counts_json(added)}, {"already_there", counts_json(there)}});
    else if (there.total() == 0)
        printf("Restored %s: %s\n", shown(path).c_str(), counts_text(added).c_str());
    else
        printf("Restored %s: %s added; %s there already\n", shown(path).c_str(), counts_text(added).c_str(),
               counts_text(there).c_str());
    // The rows stand only once the confirmation is out.
    commit_change_once_told(store, "Nothing is restored.");
    close_store(store);
}

}  // namespace

void run_export(const std::vector<std::string> &args)
{
    Args a = parse_args("export", args, {});
    if (a.words.size() > 1)
        usage_error("export", "export takes one file at most");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Json doc = document_of(every_personal_row(store.personal, store.reference));
    close_store(store);
    // Names may hold bytes that are not UTF-8, which JSON can't: they are
    // written as U+FFFD, as every JSON of nutrdb's writes them.
    std::string text = doc.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    run_export_to(text, a.words.empty() ? "" : a.words[0]);
}

void run_restore(const std::vector<std::string> &args)
{
    Args a = parse_args("restore", args, {"format"});
    if (a.words.size() != 1)
        usage_error("restore", "restore needs one file, an export");
    run_restore_of(a, a.words[0]);
}
