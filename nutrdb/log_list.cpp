// The listings of log: a day's entries by meal with the meals' and the
// day's totals, the totals of a run of days with their average, and the
// entries of a food, whenever they were.
#include <algorithm>

#include "errors.h"
#include "log.h"
#include "places.h"
#include "rank.h"
#include "shown.h"

namespace diary {

namespace {

// A nutrient's column in the diary's tables: its name up to the first
// comma or bracket ("Carbohydrate, by difference" is "Carbohydrate") and
// its unit.  The columns come in the order of the day's nutrients, which
// is the order they are kept in as the width narrows: the last is left
// out first.
Column column_heading(const Nutrient &n, int place)
{
    std::string name = n.name.substr(0, n.name.find_first_of(",("));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return {(name.empty() ? n.name : name) + " " + n.unit, true, false, place + 1};
}

// A total of the day columns in a table: "missing" where no entry has a
// figure.
std::string column_cell(const Totals &t, const Nutrient &n)
{
    auto c = t.counts.find(n.id);
    return c == t.counts.end() ? "missing" : show_amount(t.amounts.at(n.id));
}

// A total of the days' table on a terminal: the amount and beside it a
// cell of a bar, its height the share of the target in sevenths (a full
// cell from 100%), coloured as the report's %.  report holds the totals
// measured against the goals.
std::string day_bar_cell(const Totals &t, const Report &report, const Nutrient &n, Colour &colour)
{
    std::string cell = column_cell(t, n);
    colour = NO_COLOUR;
    auto l = std::find_if(report.lines.begin(), report.lines.end(),
                          [&](const NutrientLine &x) { return x.nutrient.id == n.id; });
    if (l == report.lines.end() || !l->present || !l->goal.has_target || l->goal.target <= 0)
        return cell;
    static const char *const blocks[] = {"\u2581", "\u2582", "\u2583", "\u2584",
                                         "\u2585", "\u2586", "\u2587", "\u2588"};
    double percent = 100 * l->amount / l->goal.target;
    int level = percent >= 100 ? 7 : percent > 0 ? static_cast<int>(percent * 7 / 100) : 0;
    colour = goal_colour(percent, l->over_upper);
    return cell + " " + blocks[level];
}

// The nutrients of the days' table: those of the day's meals, then as
// the width allows (the last left out first) these.
const int more_days_columns[] = {269, 307, 301, 303, 306, 401};  // sugars, sodium, calcium, iron, potassium, vitamin C

std::vector<Nutrient> days_columns(const EntryFoods &foods, const std::vector<Nutrient> &nutrients)
{
    std::vector<Nutrient> columns = foods.columns;
    for (int number : more_days_columns)
        for (const Nutrient &n : nutrients)
            if (n.number == number)
                columns.push_back(n);
    return columns;
}

// The entries of a day that share a meal, with the totals of the day
// columns.
struct Meal {
    std::string name;   // empty for the entries without one
    std::vector<const DiaryEntry *> entries;
    Totals totals;
};

std::string meal_shown(const std::string &name)
{
    return name.empty() ? "(no meal)" : name;
}

// The meals of a day in the order of their first entries, the entries of
// each in the day's order.
std::vector<Meal> meals_of(EntryFoods &foods, const Day &day)
{
    std::vector<Meal> meals;
    for (const DiaryEntry &e : day.entries) {
        auto m = std::find_if(meals.begin(), meals.end(),
                              [&](const Meal &x) { return x.name == e.meal; });
        if (m == meals.end())
            m = meals.insert(meals.end(), Meal{e.meal, {}, {}});
        m->entries.push_back(&e);
        m->totals.entries++;
        for (const Nutrient &n : foods.columns) {
            double value;
            if (foods.amount(e, n.id, &value)) {
                m->totals.amounts[n.id] += value;
                m->totals.counts[n.id]++;
            }
        }
    }
    return meals;
}

// The columns of an entry in CSV, the day's and log find's alike.
const std::vector<Column> entry_csv_columns = {
    {"id", false, false},     {"date", false, false},           {"meal", false, false},
    {"food_id", false, false}, {"food", false, false},          {"food_entered", false, false},
    {"amount_entered", false, false}, {"portion", false, false}, {"grams", false, false}};

std::vector<std::string> entry_csv_row(EntryFoods &foods, const DiaryEntry &e)
{
    return {std::to_string(e.id),     e.date,          e.meal,
            e.food_key.empty() ? "" : food_id(e.food_source, e.food_key), foods.name(e), e.food_entered,
            e.amount_entered,         e.portion,       csv_number(e.grams)};
}

std::string energy_csv(EntryFoods &foods, const DiaryEntry &e)
{
    double kcal;
    return foods.energy(e, &kcal) ? csv_number(kcal) : "";
}

// The entries of a day in CSV: each with its energy, or with
// --nutrients all one row for each entry and each nutrient that some
// entry of the day has a figure for, empty where the entry's food has
// none.
void day_csv(Store &store, EntryFoods &foods, const std::vector<Nutrient> &nutrients,
             const Day &day, bool every_nutrient)
{
    Table t;
    t.columns = entry_csv_columns;
    if (!every_nutrient) {
        t.columns.push_back({"energy_kcal", false, false});
        for (const DiaryEntry &e : day.entries) {
            t.rows.push_back(entry_csv_row(foods, e));
            t.rows.back().push_back(energy_csv(foods, e));
        }
        write_csv(t);
        return;
    }
    for (const char *heading : {"number", "code", "nutrient", "unit", "amount"})
        t.columns.push_back({heading, false, false});
    std::map<std::string, std::map<int, double>> amounts;   // per 100 g, by food id
    for (const DiaryEntry &e : day.entries)
        if (const Food *f = foods.food(e))
            if (amounts.find(food_id(*f)) == amounts.end())
                amounts[food_id(*f)] = food_amounts_of(store, *f);
    std::vector<const Nutrient *> present;
    for (const Nutrient &n : nutrients)
        if (std::any_of(amounts.begin(), amounts.end(),
                        [&](const auto &food) { return food.second.count(n.id) > 0; }))
            present.push_back(&n);
    for (const DiaryEntry &e : day.entries) {
        std::vector<std::string> entry = entry_csv_row(foods, e);
        const Food *f = foods.food(e);
        for (const Nutrient *n : present) {
            std::string amount;
            if (f) {
                const std::map<int, double> &per_100g = amounts.at(food_id(*f));
                auto a = per_100g.find(n->id);
                if (a != per_100g.end())
                    amount = csv_number(amount_in(a->second, e.grams));
            }
            std::vector<std::string> row = entry;
            row.insert(row.end(), {n->number ? std::to_string(n->number) : "", n->code, n->name,
                                   n->unit, amount});
            t.rows.push_back(row);
        }
    }
    write_csv(t);
}

}  // namespace

void list_day(Store &store, const Args &a, const Goals &goals, const struct tm &date)
{
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    EntryFoods foods(store, nutrients);
    Day day = days_from(store, foods, date, date)[0];
    Report report = make_report(nutrients, day.totals, goals);
    std::vector<Meal> meals = meals_of(foods, day);
    if (a.format == FORMAT_JSON) {
        nlohmann::json list = nlohmann::json::array();
        for (const DiaryEntry &e : day.entries)
            list.push_back(entry_json(foods, e));
        nlohmann::json by_meal = nlohmann::json::array();
        for (const Meal &m : meals) {
            nlohmann::json entries = nlohmann::json::array();
            for (const DiaryEntry *e : m.entries)
                entries.push_back(entry_json(foods, *e));
            Report totals = make_report(foods.columns, m.totals, goals);
            by_meal.push_back({{"meal", m.name},
                               {"entries", entries},
                               {"totals", report_json(totals)["nutrients"]}});
        }
        nlohmann::json doc = {{"date", day.date}, {"profile", goals_profile(goals)}, {"entries", list},
                              {"meals", by_meal}};
        if (goals.person)
            doc["targets"] = goals.name;
        nlohmann::json totals = report_json(report);
        doc["totals"] = totals["nutrients"];
        doc["energy_shares"] = totals["energy_shares"];
        doc["protein_score"] = totals["protein_score"];
        for (const char *key : {"energy", "energy_share_ranges"})
            if (totals.contains(key))
                doc[key] = totals[key];
        write_json(doc);
        return;
    }
    if (a.format == FORMAT_CSV) {
        day_csv(store, foods, nutrients, day, !a.nutrients.empty());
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
    Table subtotals;
    // A meal's name is what tells its row: never cut for the figures.
    subtotals.columns = {{"Meal", false, false}, {"Entries", true, false}};
    for (const Nutrient &n : foods.columns)
        subtotals.columns.push_back(column_heading(n, static_cast<int>(subtotals.columns.size())));
    for (const Meal &m : meals) {
        for (const DiaryEntry *e : m.entries) {
            double kcal;
            bool has_kcal = foods.energy(*e, &kcal);
            entries.rows.push_back({std::to_string(e->id), e->meal, foods.name(*e), e->portion,
                                    show_amount(e->grams),
                                    has_kcal ? show_amount(kcal) : "missing"});
        }
        std::vector<std::string> row = {meal_shown(m.name), std::to_string(m.entries.size())};
        for (const Nutrient &n : foods.columns)
            row.push_back(column_cell(m.totals, n));
        subtotals.rows.push_back(row);
    }
    write_line(day.date + ": " + std::to_string(day.entries.size()) + " entr" +
               (day.entries.size() == 1 ? "y" : "ies"));
    write_table(entries, width);
    write_line("");
    write_line("By meal:");
    write_table(subtotals, width);
    write_line("");
    write_text("Totals against " + goals_title(goals) + ":", width);
    for (const std::string &line : {energy_line(report), shares_line(report), score_line(report)})
        if (!line.empty())
            write_text(line, width);
    write_table(report_table(report, goals.person ? "target" : goals.name, output_is_terminal()), width);
}

Totals daily_average(const std::vector<Day> &days, int &counted)
{
    Totals sum;
    counted = 0;
    for (const Day &day : days) {
        if (day.entries.empty())
            continue;
        counted++;
        sum.entries += day.totals.entries;
        for (const auto &x : day.totals.amounts)
            sum.amounts[x.first] += x.second;
        for (const auto &x : day.totals.counts)
            sum.counts[x.first] += x.second;
    }
    for (auto &x : sum.amounts)
        x.second /= counted > 0 ? counted : 1;
    return sum;
}

void list_days(Store &store, const Args &a, const Goals &goals, const struct tm &from,
               const struct tm &to)
{
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    EntryFoods foods(store, nutrients);
    std::vector<Day> days = days_from(store, foods, from, to);
    int counted = 0;
    Totals average = daily_average(days, counted);
    nlohmann::json list = nlohmann::json::array();
    Table table;
    table.columns = {{"Date", false, false}, {"Entries", true, false}};
    std::vector<Nutrient> columns = days_columns(foods, nutrients);
    for (const Nutrient &n : columns)
        table.columns.push_back(column_heading(n, static_cast<int>(table.columns.size())));
    bool bars = a.format == FORMAT_TABLE && output_is_terminal();
    for (const Day &day : days) {
        if (a.format == FORMAT_JSON) {
            Report r = make_report(nutrients, day.totals, goals);
            list.push_back({{"date", day.date}, {"entries", day.entries.size()},
                            {"totals", report_json(r)["nutrients"]}});
        }
        std::vector<std::string> row = {day.date, std::to_string(day.entries.size())};
        std::vector<Colour> colours(2, NO_COLOUR);
        Report measured = bars ? make_report(columns, day.totals, goals) : Report();
        for (const Nutrient &n : columns) {
            Colour colour = NO_COLOUR;
            row.push_back(day.entries.empty() ? ""
                          : bars              ? day_bar_cell(day.totals, measured, n, colour)
                                              : column_cell(day.totals, n));
            colours.push_back(colour);
        }
        table.rows.push_back(row);
        table.colours.push_back(colours);
    }
    Report avg = make_report(nutrients, average, goals);
    if (a.format == FORMAT_JSON) {
        write_json({{"from", date_text(from)},
                    {"to", date_text(to)},
                    {"profile", goals_profile(goals)},
                    {"days", list},
                    {"average", {{"days", counted}, {"totals", report_json(avg)["nutrients"]}}}});
        return;
    }
    if (a.format == FORMAT_CSV) {
        Table t;
        t.columns = {{"date", false, false},   {"entries", false, false}, {"number", false, false},
                     {"code", false, false},   {"nutrient", false, false}, {"unit", false, false},
                     {"amount", false, false}, {"missing_entries", false, false},
                     {"daily_amount", false, false}, {"upper_limit", false, false},
                     {"over_upper_limit", false, false}};
        for (const Day &day : days) {
            Report r = make_report(nutrients, day.totals, goals);
            for (const NutrientLine &l : r.lines)
                if (!day.entries.empty())
                    t.rows.push_back({day.date, std::to_string(day.entries.size()),
                                      l.nutrient.number ? std::to_string(l.nutrient.number) : "",
                                      l.nutrient.code, l.nutrient.name, l.nutrient.unit,
                                      l.present ? csv_number(l.amount) : "",
                                      std::to_string(l.missing),
                                      l.goal.has_target ? csv_number(l.goal.target) : "",
                                      l.goal.has_upper ? csv_number(l.goal.upper) : "",
                                      l.over_upper ? "1" : "0"});
        }
        write_csv(t);
        return;
    }
    std::vector<std::string> row = {"average", std::to_string(counted) + " days"};
    std::vector<Colour> colours(2, NO_COLOUR);
    for (const Nutrient &n : columns) {
        auto c = average.counts.find(n.id);
        Colour colour = NO_COLOUR;
        row.push_back(c == average.counts.end() ? ""
                      : bars                    ? day_bar_cell(average, avg, n, colour)
                                                : show_amount(average.amounts.at(n.id)));
        colours.push_back(colour);
    }
    table.rows.push_back(row);
    table.colours.push_back(colours);
    if (bars)
        table.notes.push_back("Beside an amount, its share of the target: \u2581 for little, "
                              "\u2588 for all of it or more");
    int width = output_width();
    write_table(table, width);
    if (counted == 0)
        return;
    write_line("");
    write_text("Average of the " + std::to_string(counted) + " days with entries against " +
               goals_title(goals) + ":", width);
    for (const std::string &line : {energy_line(avg), shares_line(avg)})
        if (!line.empty())
            write_text(line, width);
    write_table(report_table(avg, goals.person ? "target" : goals.name, output_is_terminal()), width);
}


namespace {

// A name holds a word as find's search does: a word of the name begins
// with it, or with the part it shares with its singular, so that
// "apples" holds for "apple" and "egg" for "eggs".
bool holds_every_word(const std::string &name, const std::vector<std::string> &words)
{
    std::vector<std::string> own = name_words(name);
    for (const std::string &w : words) {
        std::string one = singular(w);
        size_t n = 0;
        while (n < w.size() && n < one.size() && w[n] == one[n])
            n++;
        std::string stem = w.substr(0, n);
        auto begins = [&](const std::string &o) { return o.compare(0, stem.size(), stem) == 0; };
        if (std::none_of(own.begin(), own.end(), begins))
            return false;
    }
    return true;
}

}  // namespace

void find_entries(const Args &a)
{
    std::vector<std::string> words;
    for (size_t i = 1; i < a.words.size(); i++)
        for (const std::string &w : name_words(a.words[i]))
            if (std::find(words.begin(), words.end(), w) == words.end())
                words.push_back(w);
    if (words.empty())
        usage_error("log", "log find needs a word of a food's name");
    if (words.size() > MAX_FOOD_WORDS)
        usage_error("log", "at most " + std::to_string(MAX_FOOD_WORDS) + " words name a food");
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    EntryFoods foods(store, store_nutrients(store.reference));
    std::vector<DiaryEntry> all =
        diary_entries(store.personal, store.reference, foodstore::DIARY_START, foodstore::DIARY_END);
    // Newest first: the entries come oldest first.
    std::vector<const DiaryEntry *> found;
    for (auto e = all.rbegin(); e != all.rend(); ++e) {
        const Food *f = foods.food(*e);
        if (holds_every_word(f ? f->name : e->food_name, words))
            found.push_back(&*e);
    }
    size_t shown_count = a.limit > 0 ? std::min(found.size(), static_cast<size_t>(a.limit))
                                     : found.size();
    if (a.format == FORMAT_JSON) {
        nlohmann::json list = nlohmann::json::array();
        for (size_t i = 0; i < shown_count; i++)
            list.push_back(entry_json(foods, *found[i]));
        write_json({{"words", words}, {"count", found.size()}, {"entries", list}});
    } else if (a.format == FORMAT_CSV) {
        Table t;
        t.columns = entry_csv_columns;
        t.columns.push_back({"energy_kcal", false, false});
        for (size_t i = 0; i < shown_count; i++) {
            t.rows.push_back(entry_csv_row(foods, *found[i]));
            t.rows.back().push_back(energy_csv(foods, *found[i]));
        }
        write_csv(t);
    } else {
        Table t;
        t.columns = {{"ID", true, false},      {"Date", false, false}, {"Meal", false, true},
                     {"Food", false, true},    {"Portion", false, true}, {"Grams", true, false}};
        for (size_t i = 0; i < shown_count; i++) {
            const DiaryEntry &e = *found[i];
            t.rows.push_back({std::to_string(e.id), e.date, e.meal, foods.name(e), e.portion,
                              show_amount(e.grams)});
        }
        if (shown_count > 0)
            write_table(t, output_width());
        if (shown_count < found.size())
            write_line(std::to_string(shown_count) + " of " + std::to_string(found.size()) +
                       " entries match (--limit 0 shows all)");
        else
            write_line(std::to_string(found.size()) +
                       (found.size() == 1 ? " entry matches" : " entries match"));
    }
    close_store(store);
}

}  // namespace diary
