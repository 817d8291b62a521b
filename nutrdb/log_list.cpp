// The listings of log: a day's entries and totals, and the totals of a
// run of days with their average.
#include "errors.h"
#include "log.h"
#include "nutrient_numbers.h"
#include "shown.h"

namespace diary {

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

}  // namespace diary
