// The changes of the diary: log add, edit, copy and remove, each one
// transaction that stands only once its confirmation is written, and
// each checking what it is given before the personal store is touched,
// so that bad input leaves every file as it was.
#include <cassert>
#include <cstdio>

#include "errors.h"
#include "log.h"
#include "places.h"
#include "shown.h"

namespace diary {

namespace {

// The entries of a day, or those of one of its meals, that log copy
// copies.
std::vector<DiaryEntry> entries_to_copy(Store &store, const std::string &date, const Args &a)
{
    std::vector<DiaryEntry> chosen;
    for (DiaryEntry &e : diary_entries(store.personal, store.reference, date, date))
        if (!a.meal_given || e.meal == a.meal)
            chosen.push_back(std::move(e));
    return chosen;
}

[[noreturn]] void no_entry(long id)
{
    fail(EXIT_BAD, "the diary has no entry %ld\n", id);
}

// The entry numbered id, read before the change and again in it; one
// there is none of is refused.
DiaryEntry existing_entry(Store &store, long id)
{
    DiaryEntry e;
    if (!diary_entry(store.personal, store.reference, id, e))
        no_entry(id);
    return e;
}

[[noreturn]] void nothing_to_copy(const std::string &date, const Args &a)
{
    if (!a.meal_given)
        fail(EXIT_BAD, "no entries on %s to copy\n", date.c_str());
    if (a.meal.empty())
        fail(EXIT_BAD, "no entries without a meal on %s to copy\n", date.c_str());
    fail(EXIT_BAD, "no entries of the meal \"%s\" on %s to copy\n", a.meal.c_str(), date.c_str());
}

}  // namespace

void add_entry(const Args &a)
{
    if (a.words.size() < 3)
        usage_error("log", "log add needs a food and an amount");
    std::string date = date_text(parse_date(a.date));
    Store store;
    open_store(store, database_dir());
    Food food = resolve_food(store, a.words[1]);
    std::vector<std::string> amount_words(a.words.begin() + 2, a.words.end());
    AmountChoice amount = amount_for(store, food, amount_words);
    DiaryEntry e = {0,         date,       a.meal,               food.source,    food.source_key,
                    food.name, a.words[1], joined(amount_words), amount.portion, amount.grams};
    begin_change(store);
    e.id = add_diary_entry(store.personal, e);
    if (a.format == FORMAT_JSON) {
        write_json({{"id", e.id}, {"date", e.date}, {"meal", e.meal}, {"food", food_json(food)},
                    {"portion", e.portion}, {"grams", e.grams}});
    } else {
        printf("Entry %ld on %s: %s of %s (%g g)\n", e.id, e.date.c_str(), shown(e.portion).c_str(),
               shown(food.name).c_str(), e.grams);
    }
    commit_change_once_told(store, "The entry is not added.");
    close_store(store);
}

void edit_entry(const Args &a)
{
    if (a.words.size() < 2)
        usage_error("log", "log edit needs an entry number");
    long id = entry_number(a.words[1]);
    std::vector<std::string> amount_words(a.words.begin() + 2, a.words.end());
    bool new_amount = !amount_words.empty();
    if (!new_amount && !a.meal_given && a.date.empty())
        usage_error("log", "log edit needs an amount, --meal or --date");
    std::string date = a.date.empty() ? "" : date_text(parse_date(a.date));
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    DiaryEntry e = existing_entry(store, id);
    AmountChoice amount = {};
    if (new_amount) {
        // The entry's food as any id finds it, so that an own food's
        // entry takes its portions as the reference foods' do.
        Food food;
        FoodId food_id = {false, 0, e.food_source, e.food_key};
        if (e.food_key.empty() || !food_by_id(store, food_id, food))
            fail(EXIT_BAD,
                 "the food of entry %ld, %s, is not in this database: its meal and date can"
                 " change, not its amount\n",
                 id, e.food_name.c_str());
        amount = amount_for(store, food, amount_words);
    }
    begin_change(store);
    // Read again inside the change, where no other run can remove it
    // before this one is done.
    e = existing_entry(store, id);
    if (new_amount) {
        e.amount_entered = joined(amount_words);
        e.portion = amount.portion;
        e.grams = amount.grams;
    }
    if (a.meal_given)
        e.meal = a.meal;
    if (!date.empty())
        e.date = date;
    bool updated = update_diary_entry(store.personal, e);
    assert(updated);
    (void)updated;
    EntryFoods foods(store, store_nutrients(store.reference));
    if (a.format == FORMAT_JSON)
        write_json(entry_json(foods, e));
    else
        write_line(entry_line(foods, e));
    commit_change_once_told(store, "The entry is not changed.");
    close_store(store);
}

void copy_entries(const Args &a)
{
    if (a.words.size() > 1)
        usage_error("log", "log copy takes options only");
    if (a.from.empty())
        usage_error("log", "log copy needs --from, the day to copy");
    std::string from = date_text(parse_date(a.from));
    std::string to = date_text(parse_date(a.to));
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    if (entries_to_copy(store, from, a).empty())
        nothing_to_copy(from, a);
    begin_change(store);
    std::vector<DiaryEntry> copies = entries_to_copy(store, from, a);
    if (copies.empty())
        nothing_to_copy(from, a);
    for (DiaryEntry &e : copies) {
        e.id = 0;
        e.date = to;
        e.id = add_diary_entry(store.personal, e);
    }
    EntryFoods foods(store, store_nutrients(store.reference));
    if (a.format == FORMAT_JSON) {
        nlohmann::json list = nlohmann::json::array();
        for (const DiaryEntry &e : copies)
            list.push_back(entry_json(foods, e));
        write_json({{"from", from}, {"to", to}, {"entries", list}});
    } else {
        for (const DiaryEntry &e : copies)
            write_line(entry_line(foods, e));
    }
    commit_change_once_told(store, "The entries are not copied.");
    close_store(store);
}

void remove_entry(const Args &a)
{
    if (a.words.size() != 2)
        usage_error("log", "log remove needs one entry number");
    long id = entry_number(a.words[1]);
    Store store;
    open_store(store, database_dir());
    // An entry there is none of is refused before the store is written,
    // or made.
    open_diary(store);
    existing_entry(store, id);
    begin_change(store);
    if (!remove_diary_entry(store.personal, id))
        no_entry(id);
    if (a.format != FORMAT_JSON)
        printf("Entry %ld removed\n", id);
    else
        write_json({{"removed", id}});
    commit_change_once_told(store, "The entry is not removed.");
    close_store(store);
}

}  // namespace diary
