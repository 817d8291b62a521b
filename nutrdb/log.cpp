// log: the food diary in the store, a day or a run of days against a
// profile.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "commands.h"
#include "errors.h"
#include "nutrient_numbers.h"
#include "places.h"
#include "shown.h"

namespace {

// The longest run of days one listing covers.
constexpr int MAX_DAYS = 366;

std::string date_text(const struct tm &t)
{
    char buf[48];
    snprintf(buf, sizeof buf, "%04d-%02d-%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
    return buf;
}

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

// YYYY-MM-DD of a real day, today or yesterday; anything else is a usage
// error.  Empty stands for an option left out (parse_args refuses an empty
// value): today.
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

// The reference food of each entry, looked up once a run by its source
// and key; an entry whose food this database lacks keeps its grams and
// its name, and has no amounts.  Of each food's amounts only the energy
// is kept, for the entries' rows.
struct EntryFoods {
    Store &store;
    int energy_id;   // the energy's nutrient id, 0 when the store has none
    struct Known {
        bool there;
        Food food;
        bool has_kcal;
        double kcal;   // per 100 g
    };
    std::map<std::pair<std::string, std::string>, Known> known;

    EntryFoods(Store &s, const std::vector<Nutrient> &nutrients) : store(s), energy_id(0)
    {
        for (const Nutrient &n : nutrients)
            if (n.number == NUTRIENT_ENERGY_KCAL)
                energy_id = n.id;
    }
    Known &of(const DiaryEntry &e)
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
    const Food *food(const DiaryEntry &e)
    {
        Known &k = of(e);
        return k.there ? &k.food : nullptr;
    }
    std::string name(const DiaryEntry &e)
    {
        Known &k = of(e);
        return k.there ? k.food.name : e.food_name + " (not in this database)";
    }
    // The entry's energy, false when its food has no figure for it.
    bool energy(const DiaryEntry &e, double *kcal)
    {
        Known &k = of(e);
        *kcal = k.kcal * e.grams / 100.0;
        return k.has_kcal;
    }
};

struct Day {
    std::string date;
    std::vector<DiaryEntry> entries;
    Totals totals;
};

// The entries of each day from one date to another, with their totals.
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
    std::string typed;
    for (const std::string &w : amount_words)
        typed += (typed.empty() ? "" : " ") + w;
    DiaryEntry e = {0,          date,        a.meal,         food.source, food.source_key,
                    food.name,  a.words[1],  typed,          amount.portion, amount.grams};
    begin_change(store);
    e.id = add_diary_entry(store.personal, e);
    if (a.format == FORMAT_JSON) {
        write_json({{"id", e.id}, {"date", e.date}, {"meal", e.meal}, {"food", food_json(food)},
                    {"portion", e.portion}, {"grams", e.grams}});
    } else {
        printf("Entry %ld on %s: %s of %s (%g g)\n", e.id, e.date.c_str(), shown(e.portion).c_str(),
               shown(food.name).c_str(), e.grams);
    }
    // The entry stands only once the confirmation is out.
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The entry is not added.\n");
    commit_change(store);
    close_store(store);
}

void remove_entry(const Args &a)
{
    if (a.words.size() != 2)
        usage_error("log", "log remove needs one entry number");
    // Plain decimal digits, as the listings give it: no sign, no blank, no
    // leading zero, and within range rather than cut down to it.
    const std::string &number = a.words[1];
    bool digits = !number.empty() && number[0] != '0' &&
                  number.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    long id = digits ? strtol(number.c_str(), nullptr, 10) : 0;
    if (!digits || errno == ERANGE)
        usage_error("log", "not an entry number: \"" + number + "\"");
    Store store;
    open_store(store, database_dir());
    begin_change(store);
    if (!remove_diary_entry(store.personal, id))
        fail(EXIT_BAD, "the diary has no entry %ld\n", id);
    if (a.format != FORMAT_JSON)
        printf("Entry %ld removed\n", id);
    else
        write_json({{"removed", id}});
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The entry is not removed.\n");
    commit_change(store);
    close_store(store);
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

void list_day(Store &store, const Args &a, const Profile &profile, const struct tm &date)
{
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    EntryFoods foods(store, nutrients);
    Day day = days_from(store, foods, date, date)[0];
    Report report = make_report(nutrients, day.totals, profile_amounts(store.reference, profile.id));
    if (a.format == FORMAT_JSON) {
        nlohmann::json list = nlohmann::json::array();
        for (const DiaryEntry &e : day.entries)
            list.push_back(entry_json(foods, e));
        nlohmann::json doc = {{"date", day.date}, {"profile", profile.name}, {"entries", list}};
        nlohmann::json totals = report_json(report);
        doc["totals"] = totals["nutrients"];
        doc["energy_shares"] = totals["energy_shares"];
        doc["protein_score"] = totals["protein_score"];
        write_json(doc);
        return;
    }
    if (a.format == FORMAT_CSV) {
        Table t;
        t.columns = {{"id", false, false},      {"date", false, false},   {"meal", false, false},
                     {"record", false, false},  {"food", false, false},   {"food_entered", false, false},
                     {"amount_entered", false, false}, {"portion", false, false}, {"grams", false, false}};
        for (const DiaryEntry &e : day.entries) {
            const Food *f = foods.food(e);
            t.rows.push_back({std::to_string(e.id), e.date, e.meal,
                              f ? std::to_string(f->record) : "", foods.name(e), e.food_entered,
                              e.amount_entered, e.portion, csv_number(e.grams)});
        }
        write_csv(t);
        return;
    }
    int width = output_width();
    if (day.entries.empty()) {
        write_line("No entries on " + day.date);
        return;
    }
    Table entries;
    entries.columns = {{"ID", true, false},      {"Meal", false, true}, {"Food", false, true},
                       {"Portion", false, true}, {"Grams", true, false}, {"kcal", true, false}};
    for (const DiaryEntry &e : day.entries) {
        double kcal;
        bool has_kcal = foods.energy(e, &kcal);
        entries.rows.push_back({std::to_string(e.id), e.meal, foods.name(e), e.portion,
                                show_amount(e.grams), has_kcal ? show_amount(kcal) : "missing"});
    }
    write_line(day.date + ": " + std::to_string(day.entries.size()) + " entr" +
               (day.entries.size() == 1 ? "y" : "ies"));
    write_table(entries, width);
    write_line("");
    write_line("Totals against " + profile.name + ":");
    for (const std::string &line : {shares_line(report), score_line(report)})
        if (!line.empty())
            write_line(line);
    write_table(report_table(report, profile.name, output_is_terminal()), width);
}

// A few nutrients stand for a day in a listing of days.
const int day_columns[] = {NUTRIENT_ENERGY_KCAL, NUTRIENT_PROTEIN, NUTRIENT_FAT,
                           NUTRIENT_CARBOHYDRATE, NUTRIENT_FIBRE};

void list_days(Store &store, const Args &a, const Profile &profile, const struct tm &from,
               const struct tm &to)
{
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    std::map<int, double> daily = profile_amounts(store.reference, profile.id);
    EntryFoods foods(store, nutrients);
    std::vector<Day> days = days_from(store, foods, from, to);
    Totals sum;
    int counted = 0;
    nlohmann::json list = nlohmann::json::array();
    Table table;
    table.columns = {{"Date", false, false}, {"Entries", true, false}};
    std::vector<const Nutrient *> shown;
    for (int number : day_columns)
        for (const Nutrient &n : nutrients)
            if (n.number == number) {
                shown.push_back(&n);
                table.columns.push_back({n.name + " " + n.unit, true, false});
            }
    for (const Day &day : days) {
        if (a.format == FORMAT_JSON) {
            Report r = make_report(nutrients, day.totals, daily);
            list.push_back({{"date", day.date}, {"entries", day.entries.size()},
                            {"totals", report_json(r)["nutrients"]}});
        }
        std::vector<std::string> row = {day.date, std::to_string(day.entries.size())};
        for (const Nutrient *n : shown) {
            auto c = day.totals.counts.find(n->id);
            row.push_back(c == day.totals.counts.end() ? (day.entries.empty() ? "" : "missing")
                                                       : show_amount(day.totals.amounts.at(n->id)));
        }
        table.rows.push_back(row);
        if (day.entries.empty())
            continue;
        counted++;
        sum.entries += day.totals.entries;
        for (const auto &x : day.totals.amounts)
            sum.amounts[x.first] += x.second;
        for (const auto &x : day.totals.counts)
            sum.counts[x.first] += x.second;
    }
    // The average of the days with entries.
    Totals average = sum;
    for (auto &x : average.amounts)
        x.second /= counted > 0 ? counted : 1;
    Report avg = make_report(nutrients, average, daily);
    if (a.format == FORMAT_JSON) {
        write_json({{"from", date_text(from)},
                    {"to", date_text(to)},
                    {"profile", profile.name},
                    {"days", list},
                    {"average", {{"days", counted}, {"totals", report_json(avg)["nutrients"]}}}});
        return;
    }
    if (a.format == FORMAT_CSV) {
        Table t;
        t.columns = {{"date", false, false},   {"entries", false, false}, {"number", false, false},
                     {"code", false, false},   {"nutrient", false, false}, {"unit", false, false},
                     {"amount", false, false}, {"missing_entries", false, false}};
        for (const Day &day : days) {
            Report r = make_report(nutrients, day.totals, daily);
            for (const NutrientLine &l : r.lines)
                if (!day.entries.empty())
                    t.rows.push_back({day.date, std::to_string(day.entries.size()),
                                      l.nutrient.number ? std::to_string(l.nutrient.number) : "",
                                      l.nutrient.code, l.nutrient.name, l.nutrient.unit,
                                      l.present ? csv_number(l.amount) : "",
                                      std::to_string(l.missing)});
        }
        write_csv(t);
        return;
    }
    std::vector<std::string> row = {"average", std::to_string(counted) + " days"};
    for (const Nutrient *n : shown) {
        auto c = average.counts.find(n->id);
        row.push_back(c == average.counts.end() ? "" : show_amount(average.amounts.at(n->id)));
    }
    table.rows.push_back(row);
    int width = output_width();
    write_table(table, width);
    if (counted == 0)
        return;
    write_line("");
    write_line("Average of the " + std::to_string(counted) + " days with entries against " +
               profile.name + ":");
    write_table(report_table(avg, profile.name, output_is_terminal()), width);
}

}  // namespace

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
