// plan: the amounts of a list of foods that make a day's eating meet the
// goals of reports, found by linear programming.  Each food's grams are a
// column between its least and its most; each nutrient chosen gives a
// row between its target and its upper limit, energy a row within 5% of
// the day's energy.  The plan is the one of least total weight: the
// simplex method ends at a corner of the feasible amounts, where at most
// as many foods as there are rows have more than their least, so a plan
// names few foods.  The totals a plan shows are worked out again from its
// rounded grams by the code of show, never taken from the solver.
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <cerrno>

#include "commands.h"
#include "errors.h"
#include "log.h"
#include "nutrient_numbers.h"
#include "places.h"
#include "plan_lp.h"
#include "replace.h"
#include "shown.h"
#include "text.h"

namespace {

// The most of a food a plan takes where its line gives no most: more
// than a day's helping of anything a person eats.
constexpr double DEFAULT_MOST_GRAMS = 1000.0;
// Energy may be this part above or below the day's energy.
constexpr double ENERGY_SLACK = 0.05;
// Whole grams whose sums miss a bound narrow it for a new solve; after
// this many the grams are given as solved.
constexpr int ROUNDING_TRIES = 8;

struct PlanFood {
    Food food;
    long line;
    double least, most;
    std::map<int, double> per_100g;
    std::vector<Portion> portions;
};

// A bound on the day's sum of a nutrient, the planned foods' and the
// entries kept.
struct Bound {
    Nutrient nutrient;
    bool has_low = false, has_high = false;
    double low = 0, high = 0;
};

[[noreturn]] void bad_line(const std::string &path, long line, const std::string &message)
{
    fail(EXIT_BAD, "%s:%ld: %s\n", shown(path).c_str(), line, shown(message).c_str());
}

// MIN or MAX of a line: empty for none, else an amount as show reads it.
bool grams_of(const std::string &path, long line, const std::string &text, const PlanFood &f, double &grams)
{
    if (text.empty())
        return false;
    AmountChoice a = choose_amount({text}, f.portions);
    if (!a.ok)
        bad_line(path, line, a.error);
    if (!(a.grams >= 0 && std::isfinite(a.grams)))
        bad_line(path, line, "an amount of 0 g or more, not \"" + text + "\"");
    grams = a.grams;
    return true;
}

// FOOD or FOOD | MIN | MAX.
PlanFood food_line(Store &store, const std::string &path, long line, const std::string &text)
{
    std::vector<std::string> fields;
    for (size_t at = 0;;) {
        size_t bar = text.find('|', at);
        fields.push_back(trimmed(text.substr(at, bar == std::string::npos ? std::string::npos : bar - at)));
        if (bar == std::string::npos)
            break;
        at = bar + 1;
    }
    if (fields.size() != 1 && fields.size() != 3)
        bad_line(path, line, "a line is FOOD or FOOD | MIN | MAX, not " + std::to_string(fields.size()) + " fields");
    const std::string &food_text = fields[0];
    if (food_text.empty())
        bad_line(path, line, "a line is FOOD or FOOD | MIN | MAX, and this one has no food");
    PlanFood f;
    f.line = line;
    std::string why = listed_food_fault(store, food_text, f.food);
    if (!why.empty())
        bad_line(path, line, why);
    f.portions = food_portions_of(store, f.food);
    f.least = 0.0;
    f.most = DEFAULT_MOST_GRAMS;
    if (fields.size() == 3) {
        bool has_most = grams_of(path, line, fields[2], f, f.most);
        if (grams_of(path, line, fields[1], f, f.least) && !has_most)
            f.most = std::max(f.least, DEFAULT_MOST_GRAMS);
        if (f.least > f.most)
            bad_line(path, line, "the least of " + f.food.name + " (" + fields[1] + ") is more than its most (" +
                                     fields[2] + ")");
    }
    f.per_100g = food_amounts_of(store, f.food);
    return f;
}

std::vector<PlanFood> read_foods_file(Store &store, const std::string &path)
{
    std::vector<PlanFood> foods;
    std::map<std::pair<std::string, std::string>, long> listed;   // a food's source and key, its line
    char block[65536], buf[LINE_BUFFER_SIZE];
    TextReader text;
    if (!open_text(text, path.c_str(), block, sizeof block))
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(errno));
    for (long line = 1;; line++) {
        int length = 0;
        LineRead got = read_line(text, buf, sizeof buf, &length);
        if (got == LINE_END)
            break;
        if (got == LINE_LONG)
            bad_line(path, line, "a line of more than " + std::to_string(LINE_MAX_CHARS) + " characters");
        std::string s = trimmed(std::string(buf, static_cast<size_t>(length)));
        if (!s.empty() && s.back() == '\n')
            s = trimmed(s.substr(0, s.size() - 1));
        if (s.empty() || s[0] == '#')
            continue;
        PlanFood f = food_line(store, path, line, s);
        auto first = listed.insert({{f.food.source, f.food.source_key}, line});
        if (!first.second)
            bad_line(path, line, food_id(f.food) + " is listed already (on line " +
                                     std::to_string(first.first->second) + ")");
        foods.push_back(std::move(f));
    }
    bool failed = text.failed;
    int error = errno;
    close_text(text);
    if (failed)
        fail(EXIT_FILE, "can't read %s: %s\n", shown(path).c_str(), error_text(error));
    if (foods.empty())
        fail(EXIT_BAD, "%s: a plan needs a food (FOOD or FOOD | MIN | MAX)\n", shown(path).c_str());
    return foods;
}

const Nutrient *energy_nutrient(const std::vector<Nutrient> &nutrients)
{
    for (const Nutrient &n : nutrients)
        if (n.number == NUTRIENT_ENERGY_KCAL && n.unit == "kcal")
            return &n;
    return nullptr;
}

// The bound of a nutrient: at least its target, at most its upper limit
// where that limit applies to all intake; false when it has neither.  A
// target above the limit is goals no plan can meet, a usage error.
bool bound_of(const Nutrient &n, const Goals &goals, Bound &b)
{
    b = Bound();
    b.nutrient = n;
    auto g = goals.goals.find(n.id);
    if (g == goals.goals.end())
        return false;
    const Goal &goal = g->second;
    if (goal.has_upper && goal.upper_flags) {
        b.has_high = true;
        b.high = goal.upper;
    }
    if (goal.has_target && goal.target_is_limit) {
        b.high = b.has_high ? std::min(b.high, goal.target) : goal.target;
        b.has_high = true;
    } else if (goal.has_target) {
        b.has_low = true;
        b.low = goal.target;
    }
    if (b.has_low && b.has_high && b.low > b.high)
        fail(EXIT_BAD, "%s's target in %s, %g %s, is above its upper limit, %g %s\n", shown(n.name).c_str(),
             shown(goals_title(goals)).c_str(), b.low, shown(n.unit).c_str(), b.high, shown(n.unit).c_str());
    return b.has_low || b.has_high;
}

// The nutrients chosen: those named, else every one with a target or an
// upper limit that marks amounts.  Energy has a bound of its own.
std::vector<Bound> chosen_bounds(const std::vector<Nutrient> &nutrients, const Goals &goals,
                                 const std::string &list, const Nutrient *energy)
{
    std::vector<Bound> bounds;
    Bound b;
    if (list.empty()) {
        for (const Nutrient &n : nutrients)
            if ((!energy || n.id != energy->id) && bound_of(n, goals, b))
                bounds.push_back(b);
        return bounds;
    }
    for (size_t at = 0; at <= list.size();) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos)
            comma = list.size();
        std::string word = trimmed(list.substr(at, comma - at));
        at = comma + 1;
        if (word.empty())
            fail(EXIT_BAD, "--nutrients takes nutrients one comma apart, not \"%s\"\n", shown(list).c_str());
        const Nutrient *n = nullptr;
        std::string why = nutrient_fault(nutrients, word, n);
        if (!why.empty())
            fail(EXIT_BAD, "%s\n", shown(why).c_str());
        if (energy && n->id == energy->id)
            continue;
        if (!bound_of(*n, goals, b))
            fail(EXIT_BAD, "%s has neither a target nor an upper limit in %s\n", shown(n->name).c_str(),
                 shown(goals_title(goals)).c_str());
        bool again = false;
        for (const Bound &c : bounds)
            again = again || c.nutrient.id == n->id;
        if (!again)
            bounds.push_back(b);
    }
    return bounds;
}

// The day's energy: --energy, else the person's requirement, else the
// profile's figure for energy.
double energy_goal(const Args &a, const Goals &goals, const Nutrient *energy)
{
    if (!a.energy.empty()) {
        double kcal = 0;
        if (read_number(a.energy, &kcal) != a.energy.size() || !(kcal > 0) || !std::isfinite(kcal))
            usage_error("plan", "--energy takes kcal, a number more than 0, not \"" + a.energy + "\"");
        return kcal;
    }
    if (goals.has_energy && goals.energy_kcal > 0)
        return goals.energy_kcal;
    if (energy) {
        auto g = goals.goals.find(energy->id);
        if (g != goals.goals.end() && g->second.has_target && g->second.target > 0)
            return g->second.target;
    }
    fail(EXIT_BAD, "%s gives no energy for a day: give --energy KCAL, or set the person's data\n",
         shown(goals_title(goals)).c_str());
}

// Whole grams within a food's least and most, where there are whole grams
// between them.
double rounded_grams(double grams, const PlanFood &f)
{
    double g = std::round(grams);
    if (g > f.most)
        g = std::floor(f.most);
    if (g < f.least)
        g = std::ceil(f.least);
    return g >= f.least && g <= f.most ? g : grams;
}

// The amount of a nutrient in a report, 0 when no entry gives it.
double report_amount(const Report &r, int id)
{
    for (const NutrientLine &l : r.lines)
        if (l.nutrient.id == id)
            return l.present ? l.amount : 0.0;
    return 0.0;
}

// How far an amount is past its bound's low and high, 0 within; the last
// bits of a sum's rounding aside.
double short_of(const Bound &b, double amount)
{
    return b.has_low && amount < b.low - 1e-9 * std::fabs(b.low) ? b.low - amount : 0.0;
}
double over(const Bound &b, double amount)
{
    return b.has_high && amount > b.high + 1e-9 * std::fabs(b.high) ? amount - b.high : 0.0;
}

struct Plan {
    bool feasible = false;
    std::vector<double> grams;
    Report report;
    std::vector<size_t> unmet;   // the bounds missed by the nearest plan
};

// The report of the day with the planned grams: the kept entries' totals
// and each food's amounts, as show and log sum them.
Report day_report(const std::vector<Nutrient> &nutrients, const Goals &goals, const Totals &kept,
                  const std::vector<PlanFood> &foods, const std::vector<double> &grams)
{
    Totals totals = kept;
    for (size_t i = 0; i < foods.size(); i++)
        if (grams[i] > 0)
            add_to_totals(totals, foods[i].per_100g, grams[i]);
    return make_report(nutrients, totals, goals);
}

// A column for each food, of cost 1 a gram, and a row for each bound,
// less what the entries kept hold already.
LinearProgram program_of(const std::vector<PlanFood> &foods, const std::vector<Bound> &bounds, const Totals &kept)
{
    LinearProgram lp;
    for (const PlanFood &f : foods) {
        lp.low.push_back(f.least);
        lp.high.push_back(f.most);
        lp.cost.push_back(1.0);
    }
    for (const Bound &b : bounds) {
        LpRow r;
        auto k = kept.amounts.find(b.nutrient.id);
        double already = k != kept.amounts.end() ? k->second : 0.0;
        r.has_low = b.has_low;
        r.low = b.low - already;
        r.has_high = b.has_high;
        r.high = b.high - already;
        for (size_t j = 0; j < foods.size(); j++) {
            auto a = foods[j].per_100g.find(b.nutrient.id);
            if (a != foods[j].per_100g.end() && a->second != 0)
                r.terms.push_back({static_cast<int>(j), a->second / 100.0});
        }
        lp.rows.push_back(r);
    }
    return lp;
}

// The bounds the planned grams miss, each with how much by; empty when
// every sum is within its bounds.
std::vector<std::pair<size_t, double>> missed_bounds(const Plan &plan, const std::vector<Bound> &bounds)
{
    std::vector<std::pair<size_t, double>> missed;
    for (size_t i = 0; i < bounds.size(); i++) {
        double amount = report_amount(plan.report, bounds[i].nutrient.id);
        double by = std::max(short_of(bounds[i], amount), over(bounds[i], amount));
        if (by > 0)
            missed.push_back({i, by});
    }
    return missed;
}

// The most that whole grams can move a row's sum from the solved grams:
// rounding moves a food's grams by half a gram, or by less than one where
// its least or most is no whole number, and leaves a food of 0 g alone.
double rounding_reach(const LpRow &row, const std::vector<double> &x)
{
    double reach = 0;
    for (const auto &t : row.terms)
        if (x[static_cast<size_t>(t.first)] > 0)
            reach += std::fabs(t.second);
    return reach;
}

Plan make_plan(const std::vector<Nutrient> &nutrients, const Goals &goals, const Totals &kept,
               const std::vector<PlanFood> &foods, const std::vector<Bound> &bounds)
{
    Plan plan;
    LinearProgram lp = program_of(foods, bounds, kept);
    // The program for glpsol, replacing the file named whole.
    if (const char *path = getenv("NUTRDB_PLAN_LP")) {
        std::string text;
        if (!lp_text(lp, text))
            fail(EXIT_FILE, "can't write out the linear program: %s\n", error_text(errno));
        replace_file_with(path, text);
    }
    LpSolver solver(lp);
    std::vector<double> x, first;
    LpOutcome outcome = solver.solve(x);
    if (outcome == LP_FAILED)
        fail(EXIT_FILE, "the solver could not work out a plan of these foods\n");
    first = x;
    // Whole grams may take a sum a little past a bound: that bound is
    // narrowed by as far as rounding can move its sum, and the program
    // solved again.  Where that finds no whole grams in a few tries, the
    // grams are as first solved.
    std::vector<double> margin(bounds.size(), 0.0);
    for (int tries = 0; outcome == LP_SOLVED && tries < ROUNDING_TRIES; tries++) {
        plan.grams.clear();
        for (size_t i = 0; i < foods.size(); i++)
            plan.grams.push_back(rounded_grams(x[i], foods[i]));
        plan.report = day_report(nutrients, goals, kept, foods, plan.grams);
        std::vector<std::pair<size_t, double>> missed = missed_bounds(plan, bounds);
        if (missed.empty()) {
            plan.feasible = true;
            return plan;
        }
        bool empty = false;
        for (const auto &m : missed) {
            size_t i = m.first;
            margin[i] = std::max(margin[i] + m.second, rounding_reach(lp.rows[i], x));
            LpRow r = lp.rows[i];
            r.low += margin[i];
            r.high -= margin[i];
            empty = empty || (r.has_low && r.has_high && r.low > r.high);
            if (!empty)
                solver.set_row_bounds(i, r);
        }
        if (empty || solver.solve(x) != LP_SOLVED)
            break;
    }
    if (outcome == LP_SOLVED) {
        plan.grams = first;
        plan.report = day_report(nutrients, goals, kept, foods, plan.grams);
        plan.feasible = missed_bounds(plan, bounds).empty();
    }
    if (plan.feasible)
        return plan;
    // The nearest plan misses each bound's figure as little as it can, a
    // miss counted in parts of the figure, so that a nutrient of a few µg
    // weighs as much as one of grams.
    lp = program_of(foods, bounds, kept);
    std::vector<double> scale, below, above;
    for (const Bound &b : bounds) {
        double figure = std::max(std::fabs(b.has_low ? b.low : 0.0), std::fabs(b.has_high ? b.high : 0.0));
        scale.push_back(figure > 0 ? figure : 1.0);
    }
    if (solve_elastic(lp, scale, x, below, above) != LP_SOLVED)
        fail(EXIT_FILE, "the solver could not work out a plan of these foods\n");
    plan.grams = x;
    plan.report = day_report(nutrients, goals, kept, foods, plan.grams);
    // A bound is missed where the solver misses it by more than its
    // tolerance or the sums of the grams miss it at all; where none is,
    // the solver's first answer was out by its tolerance only, and these
    // grams are the plan.
    std::vector<std::pair<size_t, double>> missed = missed_bounds(plan, bounds);
    for (size_t i = 0, m = 0; i < bounds.size(); i++) {
        bool summed = m < missed.size() && missed[m].first == i;
        m += summed ? 1 : 0;
        if (summed || below[i] > 1e-7 * scale[i] || above[i] > 1e-7 * scale[i])
            plan.unmet.push_back(i);
    }
    plan.feasible = plan.unmet.empty();
    return plan;
}

// "1.5 cup (354 g)": the first of the food's portions that the grams make
// half of or more, up to twenty, in a number of them rounded to
// hundredths; else the grams.
std::string portion_shown(const PlanFood &f, double grams)
{
    char text[128];
    for (const Portion &p : f.portions) {
        double unit = p.amount > 0 ? p.amount : 1.0;
        double count = grams / p.grams * unit;
        if (!(p.grams > 0) || count < 0.5 || count > 20)
            continue;
        snprintf(text, sizeof text, "%.2f", count);
        std::string n = text;
        n.erase(n.find_last_not_of('0') + 1);
        if (n.back() == '.')
            n.pop_back();
        return n + " " + p.description + " (" + csv_number(grams) + " g)";
    }
    return csv_number(grams) + " g";
}

nlohmann::json bound_value(bool has, double value)
{
    return has ? nlohmann::json(value) : nlohmann::json(nullptr);
}

nlohmann::json unmet_json(const Bound &b, double amount)
{
    return {{"number", b.nutrient.number ? nlohmann::json(b.nutrient.number) : nlohmann::json(nullptr)},
            {"code", b.nutrient.code},
            {"name", b.nutrient.name},
            {"unit", b.nutrient.unit},
            {"target", bound_value(b.has_low, b.low)},
            {"upper_limit", bound_value(b.has_high, b.high)},
            {"nearest", amount},
            {"short", short_of(b, amount)},
            {"over", over(b, amount)}};
}

std::string bound_text(bool has, double value)
{
    return has ? show_amount(value) : "";
}

void write_plan(Format format, const Goals &goals, const std::vector<PlanFood> &foods,
                const std::vector<Bound> &bounds, const Plan &plan, const diary::Day &kept, double kcal)
{
    const Bound &energy = bounds.back();
    double energy_amount = report_amount(plan.report, energy.nutrient.id);
    if (format == FORMAT_JSON) {
        nlohmann::json portions = nlohmann::json::array(), totals = nlohmann::json::array(),
                       unmet = nlohmann::json::array();
        for (size_t i = 0; plan.feasible && i < foods.size(); i++)
            if (plan.grams[i] > 0)
                portions.push_back({{"id", food_id(foods[i].food)}, {"name", foods[i].food.name},
                                    {"grams", plan.grams[i]}, {"portion", portion_shown(foods[i], plan.grams[i])}});
        for (size_t i = 0; plan.feasible && i < bounds.size(); i++) {
            const Bound &b = bounds[i];
            totals.push_back({{"number", b.nutrient.number ? nlohmann::json(b.nutrient.number) : nlohmann::json(nullptr)},
                              {"code", b.nutrient.code},
                              {"name", b.nutrient.name},
                              {"unit", b.nutrient.unit},
                              {"amount", report_amount(plan.report, b.nutrient.id)},
                              {"target", bound_value(b.has_low, b.low)},
                              {"upper_limit", bound_value(b.has_high, b.high)}});
        }
        for (size_t i : plan.unmet)
            unmet.push_back(unmet_json(bounds[i], report_amount(plan.report, bounds[i].nutrient.id)));
        nlohmann::json doc = {{"feasible", plan.feasible},
                              {"profile", goals_profile(goals)},
                              {"kept_entries", kept.entries.size()},
                              {"energy_goal_kcal", kcal},
                              {"portions", portions},
                              {"totals", totals},
                              {"energy_kcal", plan.feasible ? nlohmann::json(energy_amount) : nlohmann::json(nullptr)},
                              {"unmet", unmet}};
        if (goals.person)
            doc["targets"] = goals.name;
        write_json(doc);
        return;
    }
    if (format == FORMAT_CSV) {
        Table t;
        if (!plan.feasible) {
            t.columns = {{"number", false, false}, {"code", false, false},   {"nutrient", false, false},
                         {"unit", false, false},   {"target", false, false}, {"upper_limit", false, false},
                         {"nearest", false, false}, {"short", false, false}, {"over", false, false}};
            for (size_t i : plan.unmet) {
                const Bound &b = bounds[i];
                double amount = report_amount(plan.report, b.nutrient.id);
                t.rows.push_back({b.nutrient.number ? std::to_string(b.nutrient.number) : "", b.nutrient.code,
                                  b.nutrient.name, b.nutrient.unit, b.has_low ? csv_number(b.low) : "",
                                  b.has_high ? csv_number(b.high) : "", csv_number(amount),
                                  csv_number(short_of(b, amount)), csv_number(over(b, amount))});
            }
            write_csv(t);
            return;
        }
        t.columns = {{"id", false, false}, {"name", false, false}, {"grams", false, false}, {"portion", false, false}};
        for (size_t i = 0; i < foods.size(); i++)
            if (plan.grams[i] > 0)
                t.rows.push_back({food_id(foods[i].food), foods[i].food.name, csv_number(plan.grams[i]),
                                  portion_shown(foods[i], plan.grams[i])});
        write_csv(t);
        return;
    }
    size_t n = kept.entries.size();
    std::string against = goals_title(goals) + (n == 0 ? ""
                                                : n == 1 ? ", with the entry of " + kept.date + " kept"
                                                         : ", with the " + std::to_string(n) + " entries of " +
                                                               kept.date + " kept");
    if (!plan.feasible) {
        write_words("No plan of these foods meets " + against + "; the nearest misses:");
        Table t;
        t.columns = {{"Nutrient", false, true}, {"Unit", false, false}, {"Target", true, false},
                     {"Upper limit", true, false}, {"Nearest", true, false}, {"Missed by", true, false}};
        for (size_t i : plan.unmet) {
            const Bound &b = bounds[i];
            double amount = report_amount(plan.report, b.nutrient.id);
            double s = short_of(b, amount), o = over(b, amount);
            t.rows.push_back({b.nutrient.name, b.nutrient.unit, bound_text(b.has_low, b.low),
                              bound_text(b.has_high, b.high), show_amount(amount),
                              s > 0 ? show_amount(s) + " short" : show_amount(o) + " over"});
        }
        write_table(t, output_width());
        return;
    }
    write_words("A day's plan against " + against + ":");
    Table f;
    f.columns = {{"Food", false, true}, {"ID", false, false}, {"Amount", true, false}};
    for (size_t i = 0; i < foods.size(); i++)
        if (plan.grams[i] > 0)
            f.rows.push_back({foods[i].food.name, food_id(foods[i].food), portion_shown(foods[i], plan.grams[i])});
    write_table(f, output_width());
    write_line("");
    char line[160];
    snprintf(line, sizeof line, "Energy: %s kcal, %.1f%% of %s kcal (%s-%s)", show_amount(energy_amount).c_str(),
             100 * energy_amount / kcal, show_amount(kcal).c_str(), show_amount(energy.low).c_str(),
             show_amount(energy.high).c_str());
    write_words(line);
    Table t;
    t.columns = {{"Nutrient", false, true}, {"Unit", false, false}, {"Amount", true, false},
                 {"Target", true, false}, {"Upper limit", true, false}};
    for (size_t i = 0; i + 1 < bounds.size(); i++) {
        const Bound &b = bounds[i];
        t.rows.push_back({b.nutrient.name, b.nutrient.unit, show_amount(report_amount(plan.report, b.nutrient.id)),
                          bound_text(b.has_low, b.low), bound_text(b.has_high, b.high)});
    }
    write_table(t, output_width());
}

}  // namespace

void run_plan(const std::vector<std::string> &args)
{
    Args a = parse_args("plan", args, {"foods", "keep", "energy", "nutrients", "profile", "format"});
    if (!a.words.empty())
        usage_error("plan", "plan takes its foods from a file: --foods FILE");
    if (a.foods.empty())
        usage_error("plan", "plan needs --foods FILE");
    Store store;
    open_store(store, database_dir());
    read_personal(store);
    // The targets of the day planned: the person's age then.
    struct tm day = a.keep.empty() ? diary::today() : diary::parse_date(a.keep, "plan");
    Goals goals = report_goals(store, a.profile, diary::date_text(day));
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    const Nutrient *energy = energy_nutrient(nutrients);
    if (!energy)
        fail(EXIT_BAD, "this database has no energy in kcal to plan a day by\n");
    std::vector<Bound> bounds = chosen_bounds(nutrients, goals, a.nutrients, energy);
    double kcal = energy_goal(a, goals, energy);
    Bound e;
    e.nutrient = *energy;
    e.has_low = e.has_high = true;
    e.low = kcal * (1 - ENERGY_SLACK);
    e.high = kcal * (1 + ENERGY_SLACK);
    bounds.push_back(e);   // energy last, as the table gives it apart

    diary::Day kept;
    if (!a.keep.empty()) {
        diary::EntryFoods entry_foods(store, nutrients);
        kept = diary::days_from(store, entry_foods, day, day)[0];
    }
    std::vector<PlanFood> foods = read_foods_file(store, a.foods);
    std::string none;
    // Left to choose, a nutrient none of the foods has a figure of (iodine
    // in USDA's foods) is no bound a plan could meet: it is left out.
    if (a.nutrients.empty()) {
        std::vector<Bound> kept_bounds;
        for (size_t i = 0; i < bounds.size(); i++) {
            bool any = i + 1 == bounds.size() || kept.totals.counts.count(bounds[i].nutrient.id);
            for (const PlanFood &f : foods)
                any = any || f.per_100g.count(bounds[i].nutrient.id);
            if (any)
                kept_bounds.push_back(bounds[i]);
            else
                none += (none.empty() ? "" : ", ") + bounds[i].nutrient.name;
        }
        bounds = kept_bounds;
    }
    // A nutrient that most foods lack counts as none in them, which may
    // make a plan that holds more than it says: one line names them all.
    std::string lacked;
    for (size_t i = 0; i + 1 < bounds.size(); i++) {
        size_t lacking = 0;
        for (const PlanFood &f : foods)
            lacking += f.per_100g.count(bounds[i].nutrient.id) ? 0 : 1;
        if (lacking * 2 > foods.size())
            lacked += (lacked.empty() ? "" : ", ") + bounds[i].nutrient.name + " (" + std::to_string(lacking) +
                      " of " + std::to_string(foods.size()) + ")";
    }
    // One line tells of both.
    if (!none.empty() || !lacked.empty())
        warn("%s%s%s\n", none.empty() ? "" : ("no food has a figure of, and the plan leaves out: " + shown(none)).c_str(),
             none.empty() || lacked.empty() ? "" : "; ",
             lacked.empty() ? "" : ("most of the foods lack, and count as 0: " + shown(lacked)).c_str());
    Plan plan = make_plan(nutrients, goals, kept.totals, foods, bounds);
    write_plan(a.format, goals, foods, bounds, plan, kept, kcal);
    close_store(store);
    if (!plan.feasible)
        fail(EXIT_FILE, "no plan of these foods meets %zu of its bounds\n", plan.unmet.size());
}
