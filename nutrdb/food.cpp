// food: the person's own foods, their figures as a label gives them,
// kept per 100 g in the personal store.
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
#include "places.h"
#include "shown.h"
#include "text.h"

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

// What input can make a food wrong, for the caller to say as a usage
// error of the command line or at the place of a file that gives it.
struct Refusal {
    std::string why;
};

[[noreturn]] void refuse(const std::string &why) { throw Refusal{why}; }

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

// The nutrients a word may name: the one of its number or tagname, else
// those whose name it begins; none is a refusal.
std::vector<const Nutrient *> nutrients_begun(const std::vector<Nutrient> &nutrients, const std::string &word)
{
    std::string name = lower_case(trimmed(word));
    bool number = !name.empty() && name.find_first_not_of("0123456789") == std::string::npos;
    std::vector<const Nutrient *> begun;
    for (const Nutrient &n : nutrients) {
        if (number ? std::to_string(n.number) == name : !n.code.empty() && lower_case(n.code) == name)
            return {&n};
        if (!number && !name.empty() && lower_case(n.name).compare(0, name.size(), name) == 0)
            begun.push_back(&n);
    }
    if (begun.empty())
        refuse("no nutrient \"" + word + "\" in this database (nutrdb show lists them)");
    return begun;
}

// The one nutrient of candidates whose whole name the word is, where it
// is more than one; more than one left is ambiguous.
const Nutrient &only_nutrient(std::vector<const Nutrient *> begun, const std::string &word)
{
    begun = narrowed(begun, [&](const Nutrient &n) { return lower_case(n.name) == lower_case(trimmed(word)); });
    if (begun.size() == 1)
        return *begun[0];
    std::string list;
    for (const Nutrient *n : begun)
        list += (list.empty() ? "" : "; ") + nutrient_text(*n);
    refuse("\"" + word + "\" names more than one nutrient: " + list + "; name it by its number or tagname");
}

// The nutrient a word names: its number, its tagname, or the beginning of
// its name.  Where a beginning names several, those kept in the figure's
// kind of unit, then the one whose whole name it is, then the one kept in
// the figure's unit, are taken; more than one left is ambiguous.
const Nutrient &nutrient_named(const std::vector<Nutrient> &nutrients, const std::string &word,
                               const Unit &given)
{
    std::vector<const Nutrient *> begun = nutrients_begun(nutrients, word);
    begun = narrowed(begun, [&](const Nutrient &n) {
        const Unit *kept = unit_named(n.unit);
        return kept && kept->kind == given.kind;
    });
    begun = narrowed(begun, [&](const Nutrient &n) { return lower_case(n.name) == lower_case(trimmed(word)); });
    begun = narrowed(begun, [&](const Nutrient &n) { return strcasecmp(n.unit.c_str(), given.name) == 0; });
    return only_nutrient(begun, word);
}

bool same_nutrient(const Nutrient &n, const foodstore::OwnAmount &a)
{
    return n.number == a.number && n.code == a.code;
}

// NUTRIENT=VALUE: the value in the nutrient's unit, per the amount given.
foodstore::OwnAmount figure_of(const std::vector<Nutrient> &nutrients, const std::string &word,
                               const std::string &value_text, double per_grams)
{
    std::string text = word + "=" + value_text;
    std::string value = trimmed(value_text);
    size_t digits_from = !value.empty() && value[0] == '-' ? 1 : 0;
    double figure = 0;
    size_t length = read_number(value.substr(digits_from), &figure);
    if (trimmed(word).empty() || length == 0)
        refuse("not a figure: \"" + text + "\" (NUTRIENT=VALUE UNIT, such as protein=10g)");
    size_t end = digits_from + length;
    if (value[0] == '-')
        refuse("a figure is never negative: \"" + text + "\"");
    if (!std::isfinite(figure))
        refuse("not a finite figure: \"" + text + "\"");
    std::string unit_text = trimmed(value.substr(end));
    if (unit_text.empty())
        refuse("the figure of \"" + text + "\" needs its unit (g, mg, µg, kcal, kJ or IU)");
    const Unit *unit = unit_named(unit_text);
    if (!unit)
        refuse("unknown unit \"" + unit_text + "\" in \"" + text + "\" (g, mg, µg, ug, mcg, kcal, kJ or IU)");
    const Nutrient &n = nutrient_named(nutrients, word, *unit);
    double kept;
    if (!convert_amount(figure, unit->name, n.unit, kept))
        refuse(n.name + " is kept in " + n.unit + ", which " + unit_text + " is no amount of: \"" + text + "\"");
    kept = kept * 100.0 / per_grams;
    if (!std::isfinite(kept))
        refuse("not a finite figure: \"" + text + "\"");
    // No part of a food weighs more than the food: such a figure is a slip
    // of a unit or a digit, and would be taken for a real amount.
    double grams;
    if (convert_amount(kept, n.unit, "g", grams) && grams > 100.0)
        refuse("a nutrient weighs more than the food it is part of: \"" + text + "\"");
    return {n.number, n.code, n.unit, kept};
}

// The grams of an amount: 40g, 1.5 oz, or one of the food's portions.
double grams_of(const std::string &option, const std::string &text, const std::vector<Portion> &portions = {})
{
    AmountChoice a = choose_amount({text}, portions);
    if (!a.ok || !(a.grams > 0))
        refuse(option + " takes a weight such as 40g or 1.5 oz, not \"" + text + "\"");
    return a.grams;
}

// "DESCRIPTION=AMOUNT": the portion it names, which the food's portions
// must not have already.
Portion portion_given(const std::string &option, const std::string &text, const std::vector<Portion> &portions)
{
    size_t equals = text.rfind('=');
    if (equals == std::string::npos)
        refuse(option + " takes DESCRIPTION=AMOUNT, such as \"1 bar=40g\", not \"" + text + "\"");
    Portion portion;
    std::string why = portion_fault(text.substr(0, equals), grams_of(option, text.substr(equals + 1)), portion);
    if (why.empty())
        why = portion_clash(portions, portion);
    if (!why.empty())
        refuse(why);
    return portion;
}

std::string name_given(const std::string &text)
{
    std::string name = trimmed(text);
    if (name_words(name).empty())
        refuse("a food's name needs a word to find it by, not \"" + text + "\"");
    return name;
}

// The grams --per gives the figures for: a weight, one of the food's
// portions, or a new portion "1 bar=40g", which joins new_portions.
double per_grams_of(const std::string &option, const std::string &per, const std::vector<Portion> &had,
                    std::vector<Portion> &new_portions)
{
    if (per.find('=') == std::string::npos)
        return grams_of(option, per, had);
    std::vector<Portion> all = had;
    all.insert(all.end(), new_portions.begin(), new_portions.end());
    new_portions.push_back(portion_given(option, per, all));
    return new_portions.back().grams;
}

// A figure of the same nutrient as one before it is a slip.
void add_figure(std::vector<foodstore::OwnAmount> &amounts, const foodstore::OwnAmount &f, const std::string &text)
{
    for (const foodstore::OwnAmount &g : amounts)
        if (g.number == f.number && g.code == f.code)
            refuse("two figures of one nutrient: \"" + text + "\"");
    amounts.push_back(f);
}

// NUTRIENT=VALUE as one word of the command line.
std::pair<std::string, std::string> figure_word(const std::string &text)
{
    size_t equals = text.rfind('=');
    if (equals == std::string::npos || equals == 0)
        refuse("not a figure: \"" + text + "\" (NUTRIENT=VALUE UNIT, such as protein=10g)");
    return {text.substr(0, equals), text.substr(equals + 1)};
}

// A food that is to be added, as the command line or a file gives it.
struct NewFood {
    std::string name;
    std::vector<foodstore::OwnAmount> amounts;
    std::vector<Portion> portions;
    std::string place;   // where a file gives it, for its messages
};

std::string food_line(const std::string &id, const std::string &name, size_t nutrients, size_t portions)
{
    return "Own food " + id + ": " + shown(name) + ", " + std::to_string(nutrients) + " nutrient" +
           (nutrients == 1 ? "" : "s") + " per 100 g, " + std::to_string(portions) + " portion" +
           (portions == 1 ? "" : "s");
}

// Adds the foods in one change, all of them or, where a name is taken
// (checked before the change, so that a refusal writes nothing, and in
// it, for a food of the same name added in between), none.
void add_foods(Store &store, const std::vector<NewFood> &foods, bool from_file, Format format)
{
    open_diary(store);
    for (int in_change = 0; in_change < 2; in_change++) {
        for (const NewFood &f : foods)
            if (own_food_name_taken(store.personal, f.name)) {
                std::string why = "an own food is named \"" + f.name + "\" already";
                if (f.place.empty())
                    usage_error("food", why);
                fail(EXIT_BAD, "%s: %s\n", shown(f.place).c_str(), shown(why).c_str());
            }
        if (!in_change)
            begin_change(store);
    }
    nlohmann::json added = nlohmann::json::array();
    std::string lines;
    for (const NewFood &f : foods) {
        long id = add_own_food(store.personal, f.name, f.amounts);
        Food food = {0, f.name, foodstore::OWN_FOOD_SOURCE, std::to_string(id), ""};
        for (const Portion &p : f.portions)
            add_own_portion(store.personal, food.source, food.source_key, p);
        added.push_back({{"food", food_json(food)}, {"nutrients", f.amounts.size()},
                         {"portions", f.portions.size()}});
        lines += food_line(food_id(food), f.name, f.amounts.size(), f.portions.size()) + "\n";
    }
    if (format == FORMAT_JSON)
        write_json(from_file ? nlohmann::json{{"foods", added}} : added[0]);
    else
        fputs(lines.c_str(), stdout);
    // The foods stand only once the confirmation is out.
    commit_change_once_told(store, from_file ? "The foods are not added." : "The food is not added.");
    close_store(store);
}

// The file of foods: its bytes, read whole, with an end to what a file
// of foods may weigh, so that a wrong file is refused before it fills
// the memory.
constexpr size_t MAX_FOOD_FILE_BYTES = 16 << 20;

std::string read_food_file(const std::string &path, int &fd)
{
    fd = open_regular(path.c_str(), O_RDONLY);
    if (fd < 0)
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
    std::string bytes;
    char block[65536];
    for (;;) {
        ssize_t n = read(fd, block, sizeof block);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
        if (n == 0)
            break;
        bytes.append(block, static_cast<size_t>(n));
        if (bytes.size() > MAX_FOOD_FILE_BYTES)
            fail(EXIT_BAD, "%s: more than %zu MB, too much for a file of foods\n", shown(path).c_str(),
                 MAX_FOOD_FILE_BYTES >> 20);
    }
    return bytes;
}

[[noreturn]] void bad_place(const std::string &place, const std::string &why)
{
    fail(EXIT_BAD, "%s: %s\n", shown(place).c_str(), shown(why).c_str());
}

// The foods of a CSV file: a heading of name, per, portions (per and
// portions where wanted) and the nutrients, in any order, then a food a
// record.  A blank line is passed over.
std::vector<NewFood> csv_foods(const std::vector<Nutrient> &nutrients, const std::string &path, int fd)
{
    auto csv = std::make_unique<CsvReader>();
    if (lseek(fd, 0, SEEK_SET) != 0)
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
    csv_attach(*csv, fd, path.c_str());
    csv->lenient = true;
    auto next = [&]() { return next_csv_record(*csv, path); };
    auto at = [&]() { return path + ":" + std::to_string(csv->record_line); };
    if (!next())
        bad_place(path, "no heading (name, per, portions and the nutrients) and no foods");
    int name_column = -1, per_column = -1, portions_column = -1;
    std::vector<std::string> heading;
    for (int i = 0; i < csv->field_count; i++) {
        std::string h = trimmed(csv->fields[i]);
        for (const std::string &before : heading)
            if (lower_case(before) == lower_case(h))
                bad_place(at(), "the heading has \"" + h + "\" twice");
        heading.push_back(h);
        if (h.empty())
            bad_place(at(), "column " + std::to_string(i + 1) + " has no heading");
        if (lower_case(h) == "name")
            name_column = i;
        else if (lower_case(h) == "per")
            per_column = i;
        else if (lower_case(h) == "portions")
            portions_column = i;
        else
            try {
                nutrients_begun(nutrients, h);
            } catch (const Refusal &r) {
                bad_place(at(), r.why);
            }
    }
    if (name_column < 0)
        bad_place(at(), "the heading has no name column (name, per, portions and the nutrients)");
    std::vector<NewFood> foods;
    while (next()) {
        if (csv->field_count == 1 && csv->fields[0][0] == '\0')
            continue;
        NewFood f;
        f.place = at();
        if (csv->field_count != static_cast<int>(heading.size()))
            bad_place(f.place, std::to_string(csv->field_count) + " fields where the heading has " +
                                   std::to_string(heading.size()));
        try {
            f.name = name_given(csv->fields[name_column]);
            double per = 100.0;
            std::string per_text = per_column < 0 ? "" : trimmed(csv->fields[per_column]);
            if (!per_text.empty())
                per = per_grams_of("per", per_text, {}, f.portions);
            if (portions_column >= 0) {
                std::string list = csv->fields[portions_column];
                for (size_t from = 0; from <= list.size();) {
                    size_t semicolon = std::min(list.find(';', from), list.size());
                    std::string p = trimmed(list.substr(from, semicolon - from));
                    if (!p.empty())
                        f.portions.push_back(portion_given("portions", p, f.portions));
                    from = semicolon + 1;
                }
            }
            for (size_t i = 0; i < heading.size(); i++) {
                std::string value = trimmed(csv->fields[i]);
                if (static_cast<int>(i) == name_column || static_cast<int>(i) == per_column ||
                    static_cast<int>(i) == portions_column || value.empty())
                    continue;
                add_figure(f.amounts, figure_of(nutrients, heading[i], value, per), heading[i] + "=" + value);
            }
            if (f.amounts.empty())
                refuse(f.name + " has no figure: a food needs one");
        } catch (const Refusal &r) {
            bad_place(f.place, r.why);
        }
        foods.push_back(f);
    }
    return foods;
}

// The place of a part of a JSON file as jq writes it: .[0].nutrients.protein.
std::string json_key_place(const std::string &place, const std::string &key)
{
    bool plain = !key.empty() && !std::isdigit(static_cast<unsigned char>(key[0]));
    for (char c : key)
        plain = plain && (std::isalnum(static_cast<unsigned char>(c)) || c == '_');
    return place + (plain ? "." + key : "[" + nlohmann::json(key).dump() + "]");
}

// A string of a JSON food, "" where it is left out or null.
std::string json_text(const nlohmann::json &j, const std::string &what)
{
    if (j.is_null())
        return "";
    if (!j.is_string())
        refuse(what + " is a string, such as \"10 g\" or \"40g\", not " + j.dump());
    return j.get<std::string>();
}

// The foods of a JSON file: an array of {name, per, nutrients: {NUTRIENT:
// "VALUE UNIT"}, portions: [{description, amount}]}.
std::vector<NewFood> json_foods(const std::vector<Nutrient> &nutrients, const std::string &path,
                                const std::string &bytes)
{
    nlohmann::json all;
    try {
        all = nlohmann::json::parse(bytes);
    } catch (const nlohmann::json::parse_error &e) {
        // The line and column of the byte the parse stopped at.
        size_t end = std::min(e.byte > 0 ? e.byte - 1 : 0, bytes.size());
        long line = 1, column = 1;
        for (size_t i = 0; i < end; i++, column++)
            if (bytes[i] == '\n')
                line++, column = 0;
        bad_place(path + ":" + std::to_string(line), "not JSON at column " + std::to_string(column));
    }
    if (!all.is_array())
        bad_place(path, "a file of foods in JSON is an array of them, [{\"name\": ...}, ...]");
    std::vector<NewFood> foods;
    for (size_t i = 0; i < all.size(); i++) {
        const nlohmann::json &j = all[i];
        std::string at = path + ": .[" + std::to_string(i) + "]";
        std::string place = at;
        try {
            if (!j.is_object())
                refuse("a food is an object, {\"name\": ..., \"nutrients\": {...}}");
            for (auto field = j.begin(); field != j.end(); ++field)
                if (field.key() != "name" && field.key() != "per" && field.key() != "nutrients" &&
                    field.key() != "portions") {
                    place = json_key_place(at, field.key());
                    refuse("no field \"" + field.key() + "\" in a food (name, per, nutrients, portions)");
                }
            NewFood f;
            place = at + ".name";
            if (!j.contains("name"))
                refuse("a food needs its name");
            f.name = name_given(json_text(j["name"], "name"));
            double per = 100.0;
            if (j.contains("per")) {
                place = at + ".per";
                std::string per_text = trimmed(json_text(j["per"], "per"));
                if (!per_text.empty())
                    per = per_grams_of("per", per_text, {}, f.portions);
            }
            if (j.contains("portions") && !j["portions"].is_null()) {
                place = at + ".portions";
                if (!j["portions"].is_array())
                    refuse("portions is an array of {\"description\": ..., \"amount\": ...}");
                for (size_t k = 0; k < j["portions"].size(); k++) {
                    const nlohmann::json &p = j["portions"][k];
                    place = at + ".portions[" + std::to_string(k) + "]";
                    if (!p.is_object() || p.size() != 2 || !p.contains("description") || !p.contains("amount"))
                        refuse("a portion is {\"description\": ..., \"amount\": ...}, not " + p.dump());
                    f.portions.push_back(portion_given(
                        "a portion", json_text(p["description"], "description") + "=" +
                                         json_text(p["amount"], "amount"),
                        f.portions));
                }
            }
            place = at + ".nutrients";
            if (!j.contains("nutrients") || !j["nutrients"].is_object())
                refuse("a food needs its nutrients, {\"protein\": \"10 g\", ...}");
            for (auto n = j["nutrients"].begin(); n != j["nutrients"].end(); ++n) {
                place = json_key_place(at + ".nutrients", n.key());
                std::string value = trimmed(json_text(n.value(), "a figure"));
                if (value.empty())
                    continue;
                add_figure(f.amounts, figure_of(nutrients, n.key(), value, per), n.key() + "=" + value);
            }
            place = at;
            if (f.amounts.empty())
                refuse(f.name + " has no figure: a food needs one");
            f.place = at;
            foods.push_back(f);
        } catch (const Refusal &r) {
            bad_place(place, r.why);
        }
    }
    return foods;
}

void add_foods_from(const Args &a)
{
    if (a.words.size() > 1 || !a.per.empty() || !a.portions.empty())
        usage_error("food", "food add --from FILE takes the foods from the file: no name, figures, --per or "
                            "--portion");
    Store store;
    open_store(store, database_dir());
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    int fd;
    std::string bytes = read_food_file(a.from, fd);
    // JSON begins with [ (or {, which is refused with its reason); nothing
    // of a CSV heading does.
    size_t first = bytes.find_first_not_of(" \t\r\n");
    bool json = first != std::string::npos && (bytes[first] == '[' || bytes[first] == '{');
    std::vector<NewFood> foods = json ? json_foods(nutrients, a.from, bytes) : csv_foods(nutrients, a.from, fd);
    close(fd);
    if (foods.empty())
        bad_place(a.from, "no foods");
    for (size_t i = 0; i < foods.size(); i++)
        for (size_t k = 0; k < i; k++)
            if (strcasecmp(foods[k].name.c_str(), foods[i].name.c_str()) == 0)
                bad_place(foods[i].place, "\"" + foods[i].name + "\" is named in the file already, at " +
                                              foods[k].place);
    add_foods(store, foods, true, a.format);
}

void add_food(const Args &a)
{
    if (!a.from.empty())
        return add_foods_from(a);
    if (a.words.size() < 2)
        usage_error("food", "food add needs a name and figures, or --from FILE");
    try {
        NewFood f;
        f.name = name_given(a.words[1]);
        double per_grams = a.per.empty() ? 100.0 : per_grams_of("--per", a.per, {}, f.portions);
        for (const std::string &p : a.portions)
            f.portions.push_back(portion_given("--portion", p, f.portions));
        Store store;
        open_store(store, database_dir());
        std::vector<Nutrient> nutrients = store_nutrients(store.reference);
        for (size_t i = 2; i < a.words.size(); i++) {
            auto figure = figure_word(a.words[i]);
            add_figure(f.amounts, figure_of(nutrients, figure.first, figure.second, per_grams), a.words[i]);
        }
        if (f.amounts.empty())
            refuse("food add needs a figure, such as protein=10g");
        add_foods(store, {f}, false, a.format);
    } catch (const Refusal &r) {
        usage_error("food", r.why);
    }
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

// NUTRIENT= names a figure the food has, to be made missing: the word is
// read among the food's nutrients first.
size_t figure_to_remove(const std::vector<Nutrient> &nutrients, const std::vector<foodstore::OwnAmount> &amounts,
                        const std::string &word, const std::string &id)
{
    std::vector<const Nutrient *> begun = nutrients_begun(nutrients, word);
    begun = narrowed(begun, [&](const Nutrient &n) {
        for (const foodstore::OwnAmount &a : amounts)
            if (same_nutrient(n, a))
                return true;
        return false;
    });
    const Nutrient &n = only_nutrient(begun, word);
    for (size_t i = 0; i < amounts.size(); i++)
        if (same_nutrient(n, amounts[i]))
            return i;
    refuse(id + " has no figure of " + nutrient_text(n) + " to make missing: \"" + word + "=\"");
}

void edit_food(const Args &a)
{
    if (a.words.size() < 2)
        usage_error("food", "food edit needs an own food's id");
    long number = own_food_number(a.words[1]);
    if (a.words.size() == 2 && !a.per.empty())
        usage_error("food", "--per tells what the figures are given for, and food edit is given none");
    if (a.words.size() == 2 && !a.name_given && a.portions.empty())
        usage_error("food", "food edit needs something to change: --name, --portion or figures");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    std::string key = std::to_string(number), id = food_id(foodstore::OWN_FOOD_SOURCE, key);
    foodstore::OwnFood f;
    if (!own_food(store.personal, number, f))
        fail(EXIT_BAD, "no own food %s\n", id.c_str());
    std::vector<foodstore::OwnAmount> amounts = own_food_amounts(store.personal, number);
    std::vector<Portion> had = own_portions(store.personal, foodstore::OWN_FOOD_SOURCE, key), portions;
    try {
        if (a.name_given)
            f.name = name_given(a.name);
        double per_grams = a.per.empty() ? 100.0 : per_grams_of("--per", a.per, had, portions);
        for (const std::string &p : a.portions) {
            std::vector<Portion> all = had;
            all.insert(all.end(), portions.begin(), portions.end());
            portions.push_back(portion_given("--portion", p, all));
        }
        std::vector<Nutrient> nutrients = store_nutrients(store.reference);
        // Each nutrient is named once in an edit, whether given or removed.
        std::vector<foodstore::OwnAmount> named;
        for (size_t i = 2; i < a.words.size(); i++) {
            auto figure = figure_word(a.words[i]);
            if (trimmed(figure.second).empty()) {
                size_t at = figure_to_remove(nutrients, amounts, figure.first, id);
                add_figure(named, amounts[at], a.words[i]);
                amounts.erase(amounts.begin() + static_cast<long>(at));
                continue;
            }
            foodstore::OwnAmount given = figure_of(nutrients, figure.first, figure.second, per_grams);
            add_figure(named, given, a.words[i]);
            bool replaced = false;
            for (foodstore::OwnAmount &had_amount : amounts)
                if (had_amount.number == given.number && had_amount.code == given.code) {
                    had_amount = given;
                    replaced = true;
                }
            if (!replaced)
                amounts.push_back(given);
        }
        if (amounts.empty())
            refuse(id + " would be left without a figure: a food needs one");
    } catch (const Refusal &r) {
        usage_error("food", r.why);
    }
    // As for an add: checked before the change and in it.
    for (int in_change = 0; in_change < 2; in_change++) {
        foodstore::OwnFood still;
        if (!own_food(store.personal, number, still))
            fail(EXIT_BAD, "no own food %s\n", id.c_str());
        if (own_food_name_taken(store.personal, f.name, number))
            usage_error("food", "an own food is named \"" + f.name + "\" already");
        if (!in_change)
            begin_change(store);
    }
    replace_own_food(store.personal, f, amounts);
    for (const Portion &p : portions)
        add_own_portion(store.personal, foodstore::OWN_FOOD_SOURCE, key, p);
    Food food = {0, f.name, foodstore::OWN_FOOD_SOURCE, key, ""};
    if (a.format == FORMAT_JSON)
        write_json({{"food", food_json(food)}, {"nutrients", amounts.size()},
                    {"portions", had.size() + portions.size()}});
    else
        printf("%s\n", food_line(id + " changed", f.name, amounts.size(), had.size() + portions.size()).c_str());
    commit_change_once_told(store, "The food is not changed.");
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
        lower_case_headings(t);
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
    commit_change_once_told(store, "The food is not removed.");
    close_store(store);
}

}  // namespace

std::string nutrient_fault(const std::vector<Nutrient> &nutrients, const std::string &word, const Nutrient *&named)
{
    try {
        named = &only_nutrient(nutrients_begun(nutrients, word), word);
        return "";
    } catch (const Refusal &r) {
        return r.why;
    }
}

bool next_csv_record(CsvReader &csv, const std::string &path)
{
    int r = csv_next_record(csv);
    if (r < 0)
        fail(csv.read_failed ? EXIT_FILE : EXIT_BAD, "%s:%ld: %s\n", shown(path).c_str(), csv.error_line,
             csv.error);
    return r > 0;
}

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
    Args a = parse_args("food", args, {"per", "portion", "from", "name", "format"});
    std::string action = a.words.empty() ? "list" : a.words[0];
    if (action != "add" && action != "edit" && (!a.per.empty() || !a.portions.empty()))
        usage_error("food", "--per and --portion go with food add and food edit");
    if (action != "add" && !a.from.empty())
        usage_error("food", "--from goes with food add");
    if (action != "edit" && a.name_given)
        usage_error("food", "--name goes with food edit");
    if (action == "add")
        add_food(a);
    else if (action == "edit")
        edit_food(a);
    else if (action == "list")
        list_foods(a);
    else if (action == "remove")
        remove_food(a);
    else
        usage_error("food", "no food action \"" + action + "\"; use add, edit, list or remove");
}
