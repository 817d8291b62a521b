// report: a run of days of the diary as one HTML page (report_html.h):
// the daily energy against the energy goal, a heat map of each
// nutrient's % of its target by day, the daily energy shares, and for
// each nutrient that falls short the foods that gave most of it.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <set>

#include "commands.h"
#include "errors.h"
#include "ids.h"
#include "log.h"
#include "places.h"
#include "replace.h"
#include "report_html.h"
#include "shown.h"
#include "text.h"

using namespace diary;
using namespace report_html;

namespace {

// The days of a month's report, as --week's are 7.
constexpr int MONTH_DAYS = 30;
// The foods named for each nutrient that falls short.
constexpr size_t TOP_FOODS = 5;

// The foods of the period's entries and what each gave of the
// nutrients that fell short.
void find_sources(Store &store, EntryFoods &foods, Page &p)
{
    std::map<std::string, std::map<int, double>> per_100g;   // by food id
    std::vector<std::map<std::string, Contribution>> by_food(p.short_nutrients.size());
    for (const Day &day : p.days)
        for (const DiaryEntry &e : day.entries) {
            const Food *f = foods.food(e);
            if (!f)
                continue;
            std::string id = food_id(*f);
            auto known = per_100g.find(id);
            if (known == per_100g.end()) {
                std::set<int> in_part;
                known = per_100g.emplace(id, food_amounts_in_part(store, *f, in_part)).first;
            }
            for (size_t i = 0; i < p.short_nutrients.size(); i++) {
                auto a = known->second.find(p.short_nutrients[i].nutrient.id);
                if (a == known->second.end())
                    continue;
                Contribution &c = by_food[i][id];
                c.name = f->name;
                c.meals.insert(e.meal);
                c.amount += amount_in(a->second, e.grams);
            }
        }
    for (size_t i = 0; i < p.short_nutrients.size(); i++) {
        std::vector<Contribution> &list = p.short_nutrients[i].foods;
        for (auto &c : by_food[i])
            if (c.second.amount > 0)
                list.push_back(c.second);
        std::stable_sort(list.begin(), list.end(), [](const Contribution &a, const Contribution &b) {
            return a.amount > b.amount;
        });
        if (list.size() > TOP_FOODS)
            list.resize(TOP_FOODS);
    }
}

void write_page(const std::string &text, const std::string &path)
{
    if (path.empty()) {
        // A write that fails leaves its error on the stream, which
        // end_program tells of, once.
        fwrite(text.data(), 1, text.size(), stdout);
        return;
    }
    replace_file_with(path, text);
}

}  // namespace

void run_report(const std::vector<std::string> &args)
{
    // --month and -o are report's own; the rest are read as every
    // command's options are.
    std::vector<std::string> rest;
    bool month = false;
    std::string output;
    bool output_given = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + i, args.end());
            break;
        }
        if (a == "--month") {
            month = true;
        } else if (a == "-o") {
            if (i + 1 >= args.size())
                usage_error("report", "-o needs a file");
            output = args[++i];
            output_given = true;
        } else {
            rest.push_back(a);
        }
    }
    if (output_given && output.empty())
        usage_error("report", "-o needs a file, not \"\"");
    Args a = parse_args("report", rest, {"date", "week", "from", "to", "profile"});
    if (!a.words.empty())
        usage_error("report", "report takes options only");
    bool range = !a.from.empty() || !a.to.empty();
    if (month && (a.week || range))
        usage_error("report", range ? "--from and --to take the place of --month" : "--week or --month, not both");
    struct tm from, to;
    if (month) {
        to = parse_date(a.date, "report");
        from = plus_days(to, 1 - MONTH_DAYS);
    } else {
        // A week when no run of days is given.
        a.week = a.week || !range;
        period_of(a, "report", from, to);
    }
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Goals goals = report_goals(store, a.profile, date_text(to));
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    EntryFoods foods(store, nutrients);
    std::vector<Day> days = days_from(store, foods, from, to);
    std::vector<Report> reports;
    for (const Day &day : days)
        reports.push_back(make_report(nutrients, day.totals, goals));
    Page page = page_of(nutrients, foods.energy_id, goals, goals_title(goals), days, reports);
    find_sources(store, foods, page);
    std::string text = page_html(page);
    close_store(store);
    write_page(text, output);
    if (!output.empty())
        write_line("The report of " + date_text(from) + " to " + date_text(to) + " is in " + shown(output));
}

