// gaps: the nutrients whose daily average over some days of the diary is
// below its target or above its upper limit, and for each shortfall the
// foods that would close it best for their energy: among those the person
// logged lately, and among all.
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "log.h"
#include "nutrient_numbers.h"
#include "places.h"
#include "rank_foods.h"
#include "shown.h"

using namespace diary;

namespace {

// The foods suggested for each shortfall, and the days before a period's
// end whose foods count as the person's own choices.
const size_t SUGGESTIONS = 5;
const int RECENT_DAYS = 30;
// Among all foods, those of less energy than this in 100 g are not
// suggested: with next to no energy a food gives nearly any amount per
// 100 kcal (sugar-free drinks, seasonings), and no one eats 100 kcal of
// them.  Brand-name products are left to the person's own choices.
const double LEAST_KCAL_PER_100G = 20;

struct Gap {
    NutrientLine line;
    bool short_of;       // below target; else above the upper limit
    double by;           // how far, in the nutrient's unit
    double percent;      // of target, the average's
    std::vector<RankedFood> recent, all;
};

// The energy is measured against the person's requirement, not as a gap.
bool is_energy(const Nutrient &n)
{
    return n.number == NUTRIENT_ENERGY_KCAL || n.number == NUTRIENT_ENERGY_KJ;
}

std::vector<RankedFood> best_for(Store &store, const Nutrient &n, const std::set<std::string> *among)
{
    RankQuery q;
    q.nutrient = n;
    q.per = PER_100KCAL;
    if (among)
        q.among = *among;
    RankCounts counts;
    std::vector<RankedFood> foods = rank_foods(store, q, counts);
    // A food without any of the nutrient closes nothing.
    std::vector<RankedFood> best;
    for (const RankedFood &f : foods) {
        if (best.size() == SUGGESTIONS || !(f.amount > 0))
            break;
        bool everyday = f.grams * LEAST_KCAL_PER_100G <= 100 * 100 &&
                        !is_brand_name(f.food.name, "");
        if (among || everyday)
            best.push_back(f);
    }
    return best;
}

nlohmann::json foods_json(const std::vector<RankedFood> &foods)
{
    nlohmann::json list = nlohmann::json::array();
    for (const RankedFood &f : foods)
        list.push_back({{"id", food_id(f.food)}, {"name", f.food.name}, {"amount_per_100kcal", f.amount},
                        {"grams_per_100kcal", f.grams}});
    return list;
}

}  // namespace

void run_gaps(const std::vector<std::string> &args)
{
    Args a = parse_args("gaps", args, {"date", "week", "from", "to", "profile", "format"});
    if (!a.words.empty())
        usage_error("gaps", "gaps takes options only, not \"" + a.words[0] + "\"");
    struct tm from, to;
    period_of(a, "gaps", from, to);
    Store store;
    open_store(store, database_dir());
    open_diary(store);
    Goals goals = report_goals(store, a.profile, date_text(to));
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    EntryFoods foods(store, nutrients);

    // The daily average over the days with entries, as log gives it.
    std::vector<Day> days_of = days_from(store, foods, from, to);
    int counted = 0, days = static_cast<int>(days_of.size());
    Totals sum = daily_average(days_of, counted);
    Report average = make_report(nutrients, sum, goals);

    // The foods of the last days, as the person eats them.
    std::set<std::string> recent;
    for (const DiaryEntry &e : diary_entries(store.personal, store.reference,
                                             date_text(plus_days(to, -(RECENT_DAYS - 1))), date_text(to))) {
        const Food *f = foods.food(e);
        if (f)
            recent.insert(food_id(*f));
    }

    std::vector<Gap> gaps;
    if (counted > 0) {
        for (const NutrientLine &l : average.lines) {
            if (is_energy(l.nutrient) || !l.present)
                continue;
            Gap g = {l, false, 0, 0, {}, {}};
            if (l.goal.has_target && !l.goal.target_is_limit && l.goal.target > 0 && l.amount < l.goal.target) {
                g.short_of = true;
                g.by = l.goal.target - l.amount;
            } else if (l.over_upper) {
                g.by = l.amount - l.goal.upper;
            } else {
                continue;
            }
            g.percent = l.goal.has_target && l.goal.target > 0 ? 100 * l.amount / l.goal.target : 0;
            if (g.short_of) {
                g.recent = best_for(store, l.nutrient, &recent);
                g.all = best_for(store, l.nutrient, nullptr);
            }
            gaps.push_back(g);
        }
    }

    double kcal = amount_of(average, NUTRIENT_ENERGY_KCAL);
    bool has_kcal = kcal >= 0;

    if (a.format == FORMAT_JSON) {
        nlohmann::json list = nlohmann::json::array();
        for (const Gap &g : gaps) {
            nlohmann::json j = {{"number", nullptr},
                                {"code", g.line.nutrient.code},
                                {"name", g.line.nutrient.name},
                                {"unit", g.line.nutrient.unit},
                                {"average", g.line.amount},
                                {"target", nullptr},
                                {"upper_limit", nullptr},
                                {"gap", g.short_of ? "below target" : "above upper limit"},
                                {"by", g.by},
                                {"percent_target", nullptr},
                                {"missing_entries", g.line.missing}};
            if (g.line.nutrient.number)
                j["number"] = g.line.nutrient.number;
            if (g.line.goal.has_target) {
                j["target"] = g.line.goal.target;
                j["percent_target"] = g.percent;
            }
            if (g.line.goal.has_upper)
                j["upper_limit"] = g.line.goal.upper;
            if (g.short_of) {
                j["foods_logged"] = foods_json(g.recent);
                j["foods_all"] = foods_json(g.all);
            }
            list.push_back(j);
        }
        nlohmann::json energy = {{"average_kcal", has_kcal ? nlohmann::json(kcal) : nlohmann::json(nullptr)},
                                 {"requirement_kcal", goals.has_energy ? nlohmann::json(goals.energy_kcal)
                                                                       : nlohmann::json(nullptr)}};
        nlohmann::json doc = {{"from", date_text(from)},
                              {"to", date_text(to)},
                              {"days", days},
                              {"days_with_entries", counted},
                              {"profile", goals_profile(goals)},
                              {"targets", goals.person ? nlohmann::json(goals.name) : nlohmann::json(nullptr)},
                              {"energy", energy},
                              {"gaps", list}};
        write_json(doc);
        close_store(store);
        return;
    }
    if (a.format == FORMAT_CSV) {
        Table t;
        t.columns = {{"number", false, false},   {"code", false, false},        {"nutrient", false, false},
                     {"unit", false, false},     {"average", false, false},     {"target", false, false},
                     {"upper_limit", false, false}, {"gap", false, false},      {"by", false, false},
                     {"percent_target", false, false}, {"suggested_from", false, false},
                     {"rank", false, false},     {"food_id", false, false},     {"food", false, false},
                     {"amount_per_100kcal", false, false}};
        for (const Gap &g : gaps) {
            std::vector<std::string> row = {
                g.line.nutrient.number ? std::to_string(g.line.nutrient.number) : "",
                g.line.nutrient.code,
                g.line.nutrient.name,
                g.line.nutrient.unit,
                csv_number(g.line.amount),
                g.line.goal.has_target ? csv_number(g.line.goal.target) : "",
                g.line.goal.has_upper ? csv_number(g.line.goal.upper) : "",
                g.short_of ? "below target" : "above upper limit",
                csv_number(g.by),
                g.line.goal.has_target ? csv_number(g.percent) : ""};
            // A row for each food suggested, after a row of the gap alone.
            std::vector<std::string> alone = row;
            alone.insert(alone.end(), {"", "", "", "", ""});
            t.rows.push_back(alone);
            for (int set = 0; set < 2; set++) {
                const std::vector<RankedFood> &list = set == 0 ? g.recent : g.all;
                for (size_t i = 0; i < list.size(); i++) {
                    std::vector<std::string> r = row;
                    r.insert(r.end(), {set == 0 ? "logged" : "all", std::to_string(i + 1), food_id(list[i].food),
                                       list[i].food.name, csv_number(list[i].amount)});
                    t.rows.push_back(r);
                }
            }
        }
        write_csv(t);
        close_store(store);
        return;
    }
    std::string days_text = date_text(from) == date_text(to) ? date_text(from)
                                                             : date_text(from) + " to " + date_text(to);
    write_words("Gaps of " + days_text + ": the daily average of " + std::to_string(counted) + " day" +
               (counted == 1 ? "" : "s") + " with entries,");
    write_words("measured against " + goals_title(goals) + ".");
    if (counted == 0) {
        write_words("No entries in these days.");
        close_store(store);
        return;
    }
    if (has_kcal && goals.has_energy && goals.energy_kcal > 0) {
        char line[160];
        snprintf(line, sizeof line, "Energy: %s kcal a day, %.0f%% of the %s kcal of %s", show_amount(kcal).c_str(),
                 100 * kcal / goals.energy_kcal, show_amount(goals.energy_kcal).c_str(), goals.name.c_str());
        write_words(line);
    }
    if (gaps.empty()) {
        write_words("Every nutrient with a target meets it, and none is above its upper limit.");
        close_store(store);
        return;
    }
    write_line("");
    Table t;
    t.columns = {{"Nutrient", false, true}, {"Unit", false, false},        {"Average", true, false},
                 {"Target", true, false},   {"Upper limit", true, false}, {"Gap", false, false}};
    for (const Gap &g : gaps) {
        char gap[96];
        if (g.short_of)
            snprintf(gap, sizeof gap, "%s short (%.0f%%)", show_amount(g.by).c_str(), g.percent);
        else
            snprintf(gap, sizeof gap, "%s over the limit", show_amount(g.by).c_str());
        t.rows.push_back({g.line.nutrient.name, g.line.nutrient.unit, show_amount(g.line.amount),
                          g.line.goal.has_target ? show_amount(g.line.goal.target) : "",
                          !g.line.goal.has_upper    ? ""
                          : g.line.goal.upper_flags ? show_amount(g.line.goal.upper)
                                                    : show_amount(g.line.goal.upper) + " *",
                          gap});
    }
    write_table(t, output_width());
    write_line("");
    write_words("The foods that close each shortfall best, per 100 kcal of them:");
    Table best;
    best.columns = {{"Nutrient", false, true}, {"Among", false, false}, {"Id", false, false},
                    {"Food", false, true},     {"Amount", true, false}};
    for (const Gap &g : gaps) {
        if (!g.short_of)
            continue;
        for (int set = 0; set < 2; set++) {
            const std::vector<RankedFood> &list = set == 0 ? g.recent : g.all;
            const char *among = set == 0 ? "yours" : "all";
            if (list.empty())
                best.rows.push_back({g.line.nutrient.name, among, "", "none", ""});
            for (const RankedFood &f : list)
                best.rows.push_back({g.line.nutrient.name, among, food_id(f.food), f.food.name,
                                     show_amount(f.amount) + " " + g.line.nutrient.unit});
        }
    }
    write_table(best, output_width());
    write_words("(yours: the foods of the diary's last " + std::to_string(RECENT_DAYS) +
               " days; all: foods of at least 20 kcal in 100 g, brand names aside; * a limit of"
               " supplements or synthetic forms only, which foods are not measured against)");
    close_store(store);
}
