// find, and the one way every command turns the words a user gives into
// a food.
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <strings.h>

#include "commands.h"
#include "errors.h"
#include "ids.h"
#include "places.h"
#include "shown.h"
#include "suggest.h"

// How many foods fit the screen below the heading and the count: the
// terminal's rows, else LINES, else 20.
long screen_rows()
{
    long rows = output_rows();
    if (rows <= 0)
        rows = 22;
    return std::max(5L, rows - 3);
}

namespace {

// The words once each, in the order given: a word said again narrows
// nothing.
std::vector<std::string> distinct(const std::vector<std::string> &words)
{
    std::vector<std::string> once;
    for (const std::string &w : words)
        if (std::find(once.begin(), once.end(), w) == once.end())
            once.push_back(w);
    return once;
}

std::string too_many_words(size_t n)
{
    return "a food is named by at most " + std::to_string(MAX_FOOD_WORDS) + " different words, not " +
           std::to_string(n);
}

// The foods a bare number may name, both on standard error, and exit 2.
[[noreturn]] void two_foods(const std::string &number, const Food &by_key, const Food &by_record)
{
    Table t;
    t.columns = {{"Id", false, false}, {"Name", false, true}, {number + " is", false, false}};
    t.rows.push_back({food_id(by_key), by_key.name, "its USDA number"});
    t.rows.push_back({food_id(by_record), by_record.name, "its record number"});
    fflush(stdout);
    write_table(t, output_width(), stderr);
    fail(EXIT_BAD, "%s is the USDA number of one food and the record number of another; name one by its id\n",
         number.c_str());
}

// A bare number: the source's own number of a food, else a record number,
// never one food by the one and another by the other.
Food food_by_number(Store &store, const std::string &number)
{
    std::string source = reference_source(store.reference), key;
    Food by_key, by_record;
    bool numbered = number_as_key(source, number, key);
    bool keyed = numbered && food_by_key(store.reference, source, key, by_key);
    bool recorded = food_by_record(store.reference, strtol(number.c_str(), nullptr, 10), by_record);
    if (keyed && recorded && by_key.record != by_record.record)
        two_foods(number, by_key, by_record);
    if (keyed)
        return by_key;
    if (recorded)
        return by_record;
    if (numbered)
        fail(EXIT_BAD, "no food has the number %s, as a USDA number or as a record number\n",
             number.c_str());
    fail(EXIT_BAD, "no food has the record number %s\n", number.c_str());
}

}  // namespace

void read_personal(Store &store)
{
    if (!store.personal.c.db)
        open_diary(store);
}

namespace {

bool own_food_by_key(Store &store, const std::string &key, Food &food)
{
    read_personal(store);
    foodstore::OwnFood own;
    if (!own_food(store.personal, strtol(key.c_str(), nullptr, 10), own))
        return false;
    food = {0, own.name, foodstore::OWN_FOOD_SOURCE, key, ""};
    return true;
}

}  // namespace

bool food_by_id(Store &store, const FoodId &id, Food &food)
{
    if (id.by_record)
        return food_by_record(store.reference, id.record, food);
    if (id.source == foodstore::OWN_FOOD_SOURCE)
        return own_food_by_key(store, id.key, food);
    if (id.source == foodstore::RECIPE_SOURCE)
        return recipe_food(store, id.key, food);
    return food_by_key(store.reference, id.source, id.key, food);
}

Food candidate_food(Store &store, const Candidate &c)
{
    Food f;
    if (c.source == foodstore::OWN_FOOD_SOURCE)
        own_food_by_key(store, c.key, f);
    else if (c.source == foodstore::RECIPE_SOURCE)
        recipe_food(store, c.key, f);
    else
        food_by_key(store.reference, c.source, c.key, f);
    return f;
}

std::vector<Portion> food_portions_of(Store &store, const Food &food)
{
    std::vector<Portion> portions;
    if (food.record > 0)
        portions = food_portions(store.reference, food.record);
    if (food.source == foodstore::RECIPE_SOURCE)
        portions.push_back(serving_of(recipe_dish(store, food)));
    read_personal(store);
    for (const Portion &p : own_portions(store.personal, food.source, food.source_key))
        portions.push_back(p);
    return portions;
}

bool is_kept_nutrient(const Nutrient &n, int number, const std::string &code)
{
    return number ? n.number == number : n.number == 0 && strcasecmp(n.code.c_str(), code.c_str()) == 0;
}

std::map<int, double> food_amounts_of(Store &store, const Food &food)
{
    if (food.source == foodstore::RECIPE_SOURCE)
        return per_100g_of(recipe_dish(store, food));
    if (food.source != foodstore::OWN_FOOD_SOURCE)
        return food_amounts(store.reference, food.record);
    // An own food's amounts find their nutrient in this store by number,
    // else by code, and come in its unit.
    std::map<int, double> amounts;
    read_personal(store);
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    for (const foodstore::OwnAmount &a :
         own_food_amounts(store.personal, strtol(food.source_key.c_str(), nullptr, 10))) {
        for (const Nutrient &n : nutrients) {
            double converted;
            if (is_kept_nutrient(n, a.number, a.code) && convert_amount(a.amount, a.unit, n.unit, converted)) {
                amounts[n.id] = converted;
                break;
            }
        }
    }
    return amounts;
}

nlohmann::json food_json(const Food &f)
{
    nlohmann::json j = {{"id", food_id(f)}, {"record", nullptr}, {"name", f.name}, {"source", f.source},
                        {"source_key", f.source_key}, {"group", f.group}};
    if (f.record > 0)
        j["record"] = f.record;
    return j;
}

std::vector<Candidate> ranked_foods(Store &store, const std::vector<std::string> &words)
{
    std::vector<Candidate> found = find_candidates(store, words);
    read_personal(store);
    std::string query = search_query(words);
    if (!query.empty())
        for (const foodstore::OwnFood &f : search_own_foods(store.personal, query)) {
            std::string key = std::to_string(f.id);
            int portions = static_cast<int>(own_portions(store.personal, foodstore::OWN_FOOD_SOURCE, key).size());
            found.push_back({0, f.name, {f.name}, "", portions, foodstore::OWN_FOOD_SOURCE, key});
        }
    if (!query.empty())
        for (const foodstore::Recipe &r : search_recipes(store.personal, query)) {
            std::string key = std::to_string(r.id);
            int portions = static_cast<int>(own_portions(store.personal, foodstore::RECIPE_SOURCE, key).size());
            found.push_back({0, r.name, {r.name}, "", portions + 1, foodstore::RECIPE_SOURCE, key});
        }
    return ranked(found, words);
}

namespace {

// The words a search that found nothing may have meant, with the foods
// they find; no words when there are none, or they find nothing either.
std::vector<std::string> words_meant(Store &store, const std::vector<std::string> &words,
                                     std::vector<Candidate> &found)
{
    std::vector<std::string> meant =
        corrected_words(words, vocabulary_of(all_names(store.reference)));
    if (meant.empty())
        return {};
    found = ranked_foods(store, meant);
    return found.empty() ? std::vector<std::string>() : meant;
}

std::string no_food_matches(const std::string &text, const std::vector<std::string> &meant)
{
    return "no food matches \"" + text + "\"" + (meant.empty() ? "" : "; did you mean " + joined(meant) + "?");
}

}  // namespace

Table food_table(Store &store, const std::vector<Candidate> &foods)
{
    Table t;
    t.columns = {{"Id", false, false}, {"Name", false, true}, {"Source", false, false}};
    // Each food is read whole, so that a damaged store says so here too.
    for (const Candidate &c : foods) {
        Food f = candidate_food(store, c);
        t.rows.push_back({food_id(f), f.name, f.source});
    }
    return t;
}

bool food_named(Store &store, const std::string &text, Food &food, std::string &why,
                std::vector<Candidate> &several)
{
    FoodId id;
    if (parse_food_id(text, id, why)) {
        if (food_by_id(store, id, food))
            return true;
        why = "no food " + text + " in this database, which is made from " +
              reference_source_name(store.reference);
        return false;
    }
    if (!why.empty())
        return false;
    std::vector<std::string> words = name_words(text);
    if (words.empty()) {
        why = "no words to find a food by in \"" + text + "\"";
        return false;
    }
    std::vector<std::string> once = distinct(words);
    if (once.size() > MAX_FOOD_WORDS) {
        why = too_many_words(once.size());
        return false;
    }
    std::vector<Candidate> found = ranked_foods(store, once);
    if (found.empty()) {
        // A guess at what was meant is said, never taken.
        std::vector<Candidate> guessed;
        std::vector<std::string> meant = words_meant(store, once, guessed);
        why = no_food_matches(text, meant);
        return false;
    }
    // A name given whole picks its food even where longer names hold its words.
    std::vector<const Candidate *> exact;
    for (const Candidate &c : found)
        if (names_exactly(c.name, words))
            exact.push_back(&c);
    const Candidate *pick = found.size() == 1 ? &found[0] : exact.size() == 1 ? exact[0] : nullptr;
    if (pick) {
        food = candidate_food(store, *pick);
        return true;
    }
    why = std::to_string(found.size()) + " foods match \"" + text + "\"; name one by its id" +
          (found.size() > 10 ? " (nutrdb find shows them all)" : "");
    several = found;
    return false;
}

Food resolve_food(Store &store, const std::string &text)
{
    FoodId id;
    std::string error;
    if (!parse_food_id(text, id, error) && error.empty() && bare_number(text))
        return food_by_number(store, text);
    Food food;
    std::vector<Candidate> several;
    if (food_named(store, text, food, error, several))
        return food;
    if (!several.empty()) {
        std::vector<Candidate> listed(several.begin(), several.begin() + std::min<size_t>(several.size(), 10));
        fflush(stdout);
        write_table(food_table(store, listed), output_width(), stderr);
    }
    fail(EXIT_BAD, "%s\n", shown(error).c_str());
}

void run_find(const std::vector<std::string> &args)
{
    Args a = parse_args("find", args, {"limit", "format"});
    std::vector<std::string> words = distinct(name_words(joined(a.words)));
    if (words.empty())
        usage_error("find", "find needs words of a food's name");
    if (words.size() > MAX_FOOD_WORDS)
        usage_error("find", too_many_words(words.size()));
    Store store;
    open_store(store, database_dir());
    std::vector<Candidate> found = ranked_foods(store, words);
    // Words that find nothing show the foods of the words they may have
    // meant, saying so: in the table's output, as a field of JSON, and on
    // standard error beside CSV, which holds the foods alone.
    std::vector<std::string> meant;
    if (found.empty())
        meant = words_meant(store, words, found);
    std::string guess = no_food_matches(joined(words), meant);
    if (!meant.empty() && a.format == FORMAT_CSV)
        warn("%s\n", guess.c_str());
    long limit = a.limit;
    if (limit < 0)
        limit = a.format == FORMAT_TABLE ? screen_rows() : 0;
    size_t count_shown = limit == 0 ? found.size() : std::min(found.size(), static_cast<size_t>(limit));
    std::vector<Candidate> first(found.begin(), found.begin() + static_cast<long>(count_shown));
    if (a.format == FORMAT_JSON) {
        nlohmann::json foods = nlohmann::json::array();
        for (const Candidate &c : first)
            foods.push_back(food_json(candidate_food(store, c)));
        write_json({{"words", words},
                    {"did_you_mean", meant.empty() ? nlohmann::json(nullptr) : nlohmann::json(meant)},
                    {"count", found.size()},
                    {"foods", foods}});
    } else {
        Table t = food_table(store, first);
        if (a.format == FORMAT_CSV) {
            lower_case_headings(t);
            write_csv(t);
        } else {
            if (!meant.empty())
                printf("%s\n", shown(guess).c_str());
            if (!first.empty())
                write_table(t, output_width());
            if (count_shown < found.size())
                printf("%zu of %zu foods match (--limit 0 shows all)\n", count_shown, found.size());
            else
                printf("%zu food%s match%s\n", found.size(), found.size() == 1 ? "" : "s",
                       found.size() == 1 ? "es" : "");
        }
    }
    close_store(store);
}
