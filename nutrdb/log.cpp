// log: the food diary in the store, a day or a run of days against a
// profile; what its actions share, and the choice of action.
#include "log.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "nutrient_numbers.h"
#include "places.h"
#include "shown.h"

namespace diary {

// The year comes first and each part is padded with zeros, so comparing two of these texts as
// strings orders them as dates: "2024-03-05" sorts before "2024-11-01". days_from and run_log
// compare dates this way, and the same form goes to diary_entries and into each stored entry.
std::string date_text(const struct tm &t)
{
    // Three ints of at most 11 characters, two dashes and the closing null come to 36 bytes, so
    // even odd values are not cut off.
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
    // -1 leaves it to mktime to find out whether summer time holds on that day; a fixed 0 would
    // shift the hour on summer days.
    t.tm_isdst = -1;
    // mktime also brings fields that are out of range back into the calendar, in place: January 32
    // becomes February 1, and day 0 of a month the last day of the month before. plus_days and the
    // check in parse_date both depend on this.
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

long day_number(const struct tm &t)
{
    // Days from 1 March of year 0 of the proleptic Gregorian calendar, so
    // that a leap day ends its year.
    long y = t.tm_year + 1900L, m = t.tm_mon + 1L;
    if (m <= 2) {
        y--;
        m += 12;
    }
    return 365 * y + y / 4 - y / 100 + y / 400 + (153 * (m - 3) + 2) / 5 + t.tm_mday;
}

// Works for negative counts and across months and years, as day_of sorts out the day number:
// 2024-03-01 with -1 asks for March 0 and gets 2024-02-29. Adding multiples of 86400 seconds
// instead would go wrong where a day has 23 or 25 hours.
struct tm plus_days(struct tm t, int days)
{
    return day_of(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday + days);
}

// parse_args refuses an empty value, so empty is only an option left out.
struct tm parse_date(const std::string &text, const std::string &command)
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
    usage_error(command, "not a date: \"" + text + "\" (YYYY-MM-DD, today or yesterday)");
}

long entry_number(const std::string &number)
{
    // Plain decimal digits, as the listings give it: no sign, no blank, no
    // leading zero, and within range rather than cut down to it.
    bool digits = !number.empty() && number[0] != '0' &&
                  number.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    long id = digits ? strtol(number.c_str(), nullptr, 10) : 0;
    if (!digits || errno == ERANGE)
        usage_error("log", "not an entry number: \"" + number + "\"");
    return id;
}

namespace {

const int day_columns[] = {NUTRIENT_ENERGY_KCAL, NUTRIENT_PROTEIN, NUTRIENT_FAT,
                           NUTRIENT_CARBOHYDRATE, NUTRIENT_FIBRE};

}  // namespace

EntryFoods::EntryFoods(Store &s, const std::vector<Nutrient> &nutrients) : store(s), energy_id(0)
{
    for (int number : day_columns)
        for (const Nutrient &n : nutrients)
            if (n.number == number)
                columns.push_back(n);
    for (const Nutrient &n : nutrients)
        if (n.number == NUTRIENT_ENERGY_KCAL)
            energy_id = n.id;
}

EntryFoods::Known &EntryFoods::of(const DiaryEntry &e)
{
    auto key = std::make_pair(e.food_source, e.food_key);
    auto found = known.find(key);
    if (found == known.end()) {
        Known k = {false, {}, false, {}};
        // The person's own foods as much as the reference store's.
        FoodId id = {false, 0, e.food_source, e.food_key};
        k.there = !e.food_key.empty() && food_by_id(store, id, k.food);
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

void EntryFoods::keep(Known &k, const std::map<int, double> &amounts)
{
    for (const Nutrient &n : columns) {
        auto found = amounts.find(n.id);
        if (found != amounts.end())
            k.figures[n.id] = found->second;
    }
    k.read = true;
}

bool EntryFoods::amount(const DiaryEntry &e, int nutrient_id, double *value)
{
    Known &k = of(e);
    if (k.there && !k.read)
        keep(k, food_amounts_of(store, k.food));
    auto found = k.figures.find(nutrient_id);
    *value = found != k.figures.end() ? amount_in(found->second, e.grams) : 0.0;
    return found != k.figures.end();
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
    // By day numbers, not the dates' texts, which stop ordering after 9999.
    for (long n = 0; n <= day_number(to) - day_number(from); n++)
        days.push_back({date_text(plus_days(from, static_cast<int>(n))), {}, {}});
    // The days and grams of each food's entries; entries come in date
    // order, as the days do.
    std::map<EntryFoods::Known *, std::vector<std::pair<size_t, double>>> uses;
    size_t at = 0;
    for (DiaryEntry &e : entries) {
        while (at < days.size() && days[at].date != e.date)
            at++;
        if (at == days.size())
            break;
        days[at].totals.entries++;
        EntryFoods::Known &k = foods.of(e);
        if (k.there)
            uses[&k].push_back({at, e.grams});
        days[at].entries.push_back(std::move(e));
    }
    for (const auto &use : uses) {
        // A recipe's entry lacks what any of its ingredients lacks.
        std::set<int> in_part;
        std::map<int, double> amounts = food_amounts_in_part(store, use.first->food, in_part);
        foods.keep(*use.first, amounts);
        for (const auto &day_grams : use.second) {
            Totals &t = days[day_grams.first].totals;
            for (const auto &a : amounts) {
                t.amounts[a.first] += amount_in(a.second, day_grams.second);
                t.counts[a.first] += in_part.count(a.first) ? 0 : 1;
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
    nlohmann::json food = {{"id", nullptr},
                           {"record", nullptr},
                           {"name", f ? f->name : e.food_name},
                           {"source", e.food_source},
                           {"source_key", e.food_key},
                           {"in_database", f != nullptr}};
    if (!e.food_key.empty())
        food["id"] = food_id(e.food_source, e.food_key);
    if (f && f->record > 0)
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

std::string entry_line(EntryFoods &foods, const DiaryEntry &e)
{
    char grams[64];
    snprintf(grams, sizeof grams, " (%g g)", e.grams);
    return "Entry " + std::to_string(e.id) + " on " + e.date + ": " + shown(e.portion) + " of " +
           shown(foods.name(e)) + grams;
}

void period_of(const Args &a, const std::string &command, struct tm &from, struct tm &to)
{
    bool range = !a.from.empty() || !a.to.empty();
    if (range && (a.from.empty() || a.to.empty()))
        usage_error(command, "--from and --to go together");
    if (range && (a.week || !a.date.empty()))
        usage_error(command, "--from and --to take the place of --date and --week");
    if (range) {
        from = parse_date(a.from, command);
        to = parse_date(a.to, command);
    } else {
        to = parse_date(a.date, command);
        from = a.week ? plus_days(to, -6) : to;
    }
    if (date_text(from) > date_text(to))
        usage_error(command, "--from " + date_text(from) + " comes after --to " + date_text(to));
    if (day_number(to) - day_number(from) >= MAX_DAYS)
        usage_error(command, "a listing covers at most " + std::to_string(MAX_DAYS) + " days");
}

}  // namespace diary

using namespace diary;

namespace {

// The listing of a day or of a run of days.
void list(const Args &a)
{
    if (a.words.size() > 1)
        usage_error("log", "log list takes options only");
    if (a.meal_given)
        usage_error("log", "--meal goes with log add, edit and copy");
    bool range = !a.from.empty() || !a.to.empty();
    if (!a.nutrients.empty() && (range || a.week || a.format != FORMAT_CSV))
        usage_error("log", "--nutrients goes with the CSV of one day");
    struct tm from, to;
    period_of(a, "log", from, to);
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Goals goals = report_goals(store, a.profile, date_text(to));
    if (range || a.week)
        list_days(store, a, goals, from, to);
    else
        list_day(store, a, goals, from);
    close_store(store);
}

void add(const Args &a)
{
    if (a.week || !a.from.empty() || !a.to.empty())
        usage_error("log", "log add takes one --date");
    add_entry(a);
}

struct Action {
    const char *name;
    void (*run)(const Args &a);
    // Its options; any other of log's is unknown to it.
    std::vector<std::string> options;
};

const Action actions[] = {
    {"list", list, {"date", "week", "from", "to", "meal", "profile", "format", "nutrients"}},
    {"add", add, {"date", "week", "from", "to", "meal", "profile", "format"}},
    {"edit", edit_entry, {"date", "meal", "format"}},
    {"copy", copy_entries, {"from", "to", "meal", "format"}},
    {"remove", remove_entry, {"date", "week", "from", "to", "meal", "profile", "format"}},
    {"find", find_entries, {"limit", "format"}},
};

}  // namespace

void run_log(const std::vector<std::string> &args)
{
    // The words are read with every option of log, to find the action;
    // then again with the action's own.
    Args any = parse_args("log", args,
                          {"date", "week", "from", "to", "meal", "profile", "format", "limit",
                           "nutrients"});
    std::string name = any.words.empty() ? "list" : any.words[0];
    for (const Action &action : actions) {
        if (name == action.name) {
            action.run(parse_args("log", args, action.options));
            return;
        }
    }
    usage_error("log", "no log action \"" + name + "\"; use add, list, edit, copy, remove or find");
}
