// log: the food diary in the store, a day or a run of days against a
// profile; what its actions share, and the choice of action.
#include "log.h"

#include <cstdio>

#include "errors.h"
#include "nutrient_numbers.h"
#include "places.h"

namespace diary {

std::string date_text(const struct tm &t)
{
    char buf[48];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

namespace {

// Noon of a day, so that a change of clocks never moves it to another day.
struct tm day_of(int year, int month, int day)
{
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = 12;
    t.tm_isdst = -1;
    mktime(&t);
    return t;
}

}  // namespace

struct tm today()
{
    time_t now = time(nullptr);
    struct tm t;
    localtime_r(&now, &t);
    return day_of(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

struct tm plus_days(struct tm t, int days)
{
    return day_of(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + days);
}

// parse_args refuses an empty value, so empty is only an option left out.
struct tm parse_date(const std::string &text)
{
    if (text.empty() || text == "today")
        return today();
    if (text == "yesterday")
        return plus_days(today(), -1);
    int y, m, d;
    char end;
    if (text.size() == 10 && sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &end) == 3 &&
        text[4] == '-' && text[7] == '-' && y >= 1900 && m >= 1 && m <= 12 && d >= 1 && d <= 31) {
        struct tm t = day_of(y, m, d);
        if (date_text(t) == text)
            return t;
    }
    usage_error("log", "not a date: \"" + text + "\" (YYYY-MM-DD, today or yesterday)");
}

EntryFoods::EntryFoods(Store &s, const std::vector<Nutrient> &nutrients) : store(s), energy_id(0)
{
    for (const Nutrient &n : nutrients)
        if (n.number == NUTRIENT_ENERGY_KCAL)
            energy_id = n.id;
}

EntryFoods::Known &EntryFoods::of(const DiaryEntry &e)
{
    auto key = std::make_pair(e.food_source, e.food_key);
    auto found = known.find(key);
    if (found == known.end()) {
        Known k = {false, {}, false, 0.0};
        k.there = !e.food_key.empty() &&
                  food_by_key(store.reference, e.food_source, e.food_key, k.food);
        found = known.emplace(key, k).first;
    }
    return found->second;
}

const Food *EntryFoods::food(const DiaryEntry &e)
{
    Known &k = of(e);
    return k.there ? &k.food : nullptr;
}

std::string EntryFoods::name(const DiaryEntry &e)
{
    Known &k = of(e);
    return k.there ? k.food.name : e.food_name + " (not in this database)";
}

bool EntryFoods::energy(const DiaryEntry &e, double *kcal)
{
    Known &k = of(e);
    *kcal = k.kcal * e.grams / 100.0;
    return k.has_kcal;
}

// Each food's amounts are read once and added for all of its entries, so
// that what the run holds grows with the entries it shows, not with
// their foods' figures.
std::vector<Day> days_from(Store &store, EntryFoods &foods, const struct tm &from,
                           const struct tm &to)
{
    std::vector<DiaryEntry> entries =
        diary_entries(store.personal, store.reference, date_text(from), date_text(to));
    std::vector<Day> days;
    for (struct tm d = from; date_text(d) <= date_text(to); d = plus_days(d, 1))
        days.push_back({date_text(d), {}, {}});
    // The days and grams of each food's entries; entries come in date
    // order, as the days do.
    std::map<long, std::vector<std::pair<size_t, double>>> uses;
    std::map<long, EntryFoods::Known *> known;
    size_t at = 0;
    for (DiaryEntry &e : entries) {
        while (at < days.size() && days[at].date != e.date)
            at++;
        if (at == days.size())
            break;
        days[at].totals.entries++;
        EntryFoods::Known &k = foods.of(e);
        if (k.there) {
            uses[k.food.record].push_back({at, e.grams});
            known[k.food.record] = &k;
        }
        days[at].entries.push_back(std::move(e));
    }
    for (const auto &use : uses) {
        std::map<int, double> amounts = food_amounts(store.reference, use.first);
        EntryFoods::Known *k = known[use.first];
        auto energy = amounts.find(foods.energy_id);
        k->has_kcal = energy != amounts.end();
        k->kcal = k->has_kcal ? energy->second : 0.0;
        for (const auto &day_grams : use.second) {
            Totals &t = days[day_grams.first].totals;
            for (const auto &a : amounts) {
                t.amounts[a.first] += a.second * day_grams.second / 100.0;
                t.counts[a.first]++;
            }
        }
    }
    return days;
}

nlohmann::json entry_json(EntryFoods &foods, const DiaryEntry &e)
{
    double kcal;
    bool has_kcal = foods.energy(e, &kcal);
    const Food *f = foods.food(e);
    nlohmann::json food = {{"record", nullptr},
                           {"name", f ? f->name : e.food_name},
                           {"source", e.food_source},
                           {"source_key", e.food_key},
                           {"in_database", f != nullptr}};
    if (f)
        food["record"] = f->record;
    nlohmann::json j = {{"id", e.id},
                        {"date", e.date},
                        {"meal", e.meal},
                        {"food", food},
                        {"food_entered", e.food_entered},
                        {"amount_entered", e.amount_entered},
                        {"portion", e.portion},
                        {"grams", e.grams},
                        {"energy_kcal", nullptr}};
    if (has_kcal)
        j["energy_kcal"] = kcal;
    return j;
}

}  // namespace diary

using namespace diary;

void run_log(const std::vector<std::string> &args)
{
    Args a = parse_args("log", args, {"date", "week", "from", "to", "meal", "profile", "format"});
    std::string action = a.words.empty() ? "list" : a.words[0];
    if (action == "add") {
        if (a.week || !a.from.empty() || !a.to.empty())
            usage_error("log", "log add takes one --date");
        add_entry(a);
        return;
    }
    if (action == "remove") {
        remove_entry(a);
        return;
    }
    if (action != "list")
        usage_error("log", "no log action \"" + action + "\"; use add, list or remove");
    if (a.words.size() > 1)
        usage_error("log", "log list takes options only");
    if (!a.meal.empty())
        usage_error("log", "--meal goes with log add");
    bool range = !a.from.empty() || !a.to.empty();
    if (range && (a.from.empty() || a.to.empty()))
        usage_error("log", "--from and --to go together");
    if (range && (a.week || !a.date.empty()))
        usage_error("log", "--from and --to take the place of --date and --week");
    struct tm from, to;
    if (range) {
        from = parse_date(a.from);
        to = parse_date(a.to);
    } else {
        to = parse_date(a.date);
        from = a.week ? plus_days(to, -6) : to;
    }
    if (date_text(from) > date_text(to))
        usage_error("log", "--from " + date_text(from) + " comes after --to " + date_text(to));
    if (date_text(plus_days(from, MAX_DAYS)) <= date_text(to))
        usage_error("log", "a listing covers at most " + std::to_string(MAX_DAYS) + " days");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Profile profile = find_profile(store, a.profile);
    if (range || a.week)
        list_days(store, a, profile, from, to);
    else
        list_day(store, a, profile, from);
    close_store(store);
}
