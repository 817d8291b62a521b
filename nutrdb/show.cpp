// show and profiles, and the report of nutrients that show and log print.
#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "ids.h"
#include "log.h"
#include "nutrient_numbers.h"
#include "nutrition.h"
#include "places.h"
#include "shown.h"

namespace {

// The number of a nutrient's row, or -1 when the store has none.
const NutrientLine *line_of(const Report &r, int number)
{
    for (const NutrientLine &l : r.lines)
        if (l.nutrient.number == number)
            return &l;
    return nullptr;
}

std::string amino_acid_name(const Report &r, int number)
{
    if (number == NUTRIENT_METHIONINE_CYSTINE)
        return "Methionine + cystine";
    if (number == NUTRIENT_PHENYLALANINE_TYROSINE)
        return "Phenylalanine + tyrosine";
    const NutrientLine *l = line_of(r, number);
    return l ? l->nutrient.name : std::to_string(number);
}

// The amount of a scored amino acid, negative when missing; the store has
// no rows for the sums, so they come from their parts.
double amino_acid_amount(const Report &r, int number)
{
    for (const AminoAcidSum &s : amino_acid_sums)
        if (number == s.sum)
            return amino_acid_sum(amount_of(r, s.first), amount_of(r, s.second), -1.0);
    return amount_of(r, number);
}

void work_out_energy_and_protein(Report &r)
{
    double P = amount_of(r, NUTRIENT_PROTEIN), F = amount_of(r, NUTRIENT_FAT);
    double C = amount_of(r, NUTRIENT_CARBOHYDRATE), E = amount_of(r, NUTRIENT_ENERGY_KCAL);
    double A = amount_of(r, NUTRIENT_ALCOHOL);
    if (A < 0.0)
        A = 0.0;
    r.has_shares = P >= 0 && F >= 0 && C >= 0 && E > 0;
    if (r.has_shares) {
        EnergyShares s = energy_shares(P, F, E, C, A);
        r.shares[0] = 100 * s.fat;
        r.shares[1] = 100 * s.protein;
        r.shares[2] = 100 * s.carbohydrate;
        r.shares[3] = 100 * s.alcohol;
    }
    r.has_score = false;
    if (P <= 0)
        return;
    double amounts[AMINO_ACID_COUNT];
    for (int i = 0; i < AMINO_ACID_COUNT; i++)
        amounts[i] = amino_acid_amount(r, scored_amino_acids[i]);
    ProteinQuality q = rate_protein(P, amounts, who_2007_pattern);
    if (!q.scored)
        return;
    r.has_score = true;
    r.score = protein_score(q);
    r.ideal = ideal_percent(q, P);
    r.limiting = amino_acid_name(r, scored_amino_acids[q.limiting]);
}

std::string percent_text(double v)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.1f%%", v);
    return buf;
}

// Which section of a report a nutrient stands in, the first rule that
// fits deciding: by the USDA number of a nutrient that has one (the
// numbers of NUTR_DEF of USDA SR26), else by its code (IFCT 2017's own
// nutrients have no number), a code ending in * standing for every code
// that begins so.  The rest is "other".  nutrdb(1) lists the same rules.
struct SectionRule {
    int first, last;      // a range of numbers; 0 for a rule of codes
    const char *codes;    // blank-separated, lower case
    NutrientSection section;
};
const SectionRule section_rules[] = {
    {262, 263, "", SECTION_OTHER},            // caffeine, theobromine
    {203, 299, "", SECTION_MAIN},             // protein ... fibre, sugars, water, alcohol, energy
    {301, 317, "", SECTION_MINERALS},         // calcium ... selenium
    {337, 338, "", SECTION_OTHER},            // lycopene, lutein + zeaxanthin
    {454, 454, "", SECTION_OTHER},            // betaine
    {318, 499, "", SECTION_VITAMINS},         // vitamin A and the carotenes ... vitamin K, folate
    {573, 578, "", SECTION_VITAMINS},         // vitamin E and B12 added
    {501, 599, "", SECTION_AMINO_ACIDS},      // tryptophan ... hydroxyproline
    {601, 699, "", SECTION_LIPIDS},           // cholesterol, fatty acids, sterols
    {851, 859, "", SECTION_LIPIDS},           // further fatty acids
    {0, 0, "cho choavldf fib* fsugar olsac rafs stas vers ajgs", SECTION_MAIN},
    {0, 0, "vit* cartoid carot xantp cartbeq cartg doh25 toctr", SECTION_VITAMINS},
    {0, 0, "mnrl* cr mo co ni li al as cd pb hg", SECTION_MINERALS},
    {0, 0, "fa* f0* f1* f2*", SECTION_LIPIDS},
    {0, 0, "amiac*", SECTION_AMINO_ACIDS},
};

// The code is one of the blank-separated codes, or begins as one that
// ends in * does.
bool code_in(const std::string &code, const char *codes)
{
    std::string word;
    for (const char *c = codes;; c++) {
        if (*c != ' ' && *c != '\0') {
            word += *c;
            continue;
        }
        bool begins = !word.empty() && word.back() == '*';
        size_t length = begins ? word.size() - 1 : word.size();
        if (!word.empty() && (begins ? code.compare(0, length, word, 0, length) == 0 : code == word))
            return true;
        word.clear();
        if (*c == '\0')
            return false;
    }
}

const char *const section_titles[SECTION_COUNT] = {
    "Energy and main nutrients", "Vitamins", "Minerals", "Lipids", "Amino acids", "Other"};

bool is_goal(const NutrientLine &l)
{
    return l.goal.has_target || l.goal.has_upper;
}

// What report_table shows of a line unless every one is asked for.
bool shown_briefly(const NutrientLine &l)
{
    return is_goal(l) || nutrient_section(l.nutrient) == SECTION_MAIN;
}

}  // namespace

NutrientSection nutrient_section(const Nutrient &n)
{
    std::string code = lower_case(n.code);
    for (const SectionRule &r : section_rules)
        if (r.first > 0 ? n.number >= r.first && n.number <= r.last
                        : n.number == 0 && code_in(code, r.codes))
            return r.section;
    return SECTION_OTHER;
}

const char *section_key(NutrientSection section)
{
    static const char *const keys[SECTION_COUNT] = {"main",   "vitamins",    "minerals",
                                                    "lipids", "amino_acids", "other"};
    return keys[section];
}

int nutrients_left_out(const Report &r)
{
    int n = 0;
    for (const NutrientLine &l : r.lines)
        n += shown_briefly(l) ? 0 : 1;
    return n;
}

double amount_of(const Report &r, int number)
{
    const NutrientLine *l = line_of(r, number);
    return l && l->present ? l->amount : -1.0;
}

void add_to_totals(Totals &t, const std::map<int, double> &per_100g, double grams, const std::set<int> &in_part)
{
    t.entries++;
    for (const auto &a : per_100g) {
        t.amounts[a.first] += amount_in(a.second, grams);
        t.counts[a.first] += in_part.count(a.first) ? 0 : 1;
    }
}

Report make_report(const std::vector<Nutrient> &nutrients, const Totals &t, const Goals &goals)
{
    Report r = {};
    for (const Nutrient &n : nutrients) {
        auto count = t.counts.find(n.id);
        auto g = goals.goals.find(n.id);
        bool present = count != t.counts.end();
        if (!present && g == goals.goals.end())
            continue;
        NutrientLine l = {n, present, present ? t.amounts.at(n.id) : 0.0,
                          g != goals.goals.end() ? g->second : Goal(),
                          t.entries - (present ? count->second : 0), false};
        l.over_upper = present && l.goal.has_upper && l.goal.upper_flags && l.amount > l.goal.upper;
        r.lines.push_back(l);
    }
    work_out_energy_and_protein(r);
    r.goals = goals.name;
    r.person = goals.person;
    r.has_energy_goal = goals.has_energy;
    r.energy_goal = goals.energy_kcal;
    r.has_share_ranges = goals.has_share_ranges;
    for (int i = 0; i < SHARE_RANGES; i++)
        for (int j = 0; j < 2; j++)
            r.share_range[i][j] = goals.share_range[i][j];
    return r;
}

Table report_table(const Report &report, const std::string &goals, bool bars, bool every)
{
    // The lines by section, the goals' first in each, else in the store's
    // order.
    Report r = report;
    r.lines.clear();
    std::vector<size_t> starts;
    for (int section = 0; section < SECTION_COUNT; section++) {
        size_t start = r.lines.size();
        for (bool goal : {true, false})
            for (const NutrientLine &l : report.lines)
                if (nutrient_section(l.nutrient) == section && is_goal(l) == goal &&
                    (every || shown_briefly(l)))
                    r.lines.push_back(l);
        if (r.lines.size() > start)
            starts.push_back(start);
    }
    Table t;
    for (size_t start : starts)
        t.titles[start] = section_titles[nutrient_section(r.lines[start].nutrient)];
    bool any_missing = false, any_target = false, any_upper = false, any_over = false, any_supplement = false;
    for (const NutrientLine &l : r.lines) {
        any_missing = any_missing || (l.present && l.missing > 0);
        any_target = any_target || l.goal.has_target;
        any_upper = any_upper || l.goal.has_upper;
        any_over = any_over || l.over_upper;
        any_supplement = any_supplement || (l.goal.has_upper && !l.goal.upper_flags);
    }
    t.columns = {{"Nutrient", false, true}, {"Unit", false, false}, {"Amount", true, false}};
    // On a narrow screen the target goes first, which the % stands for,
    // then the count of the entries that lack a nutrient, which CSV and
    // JSON keep.
    if (any_target)
        t.columns.push_back({"Target", true, false, 2});
    t.columns.push_back({"% " + goals, !bars, false});
    // The mark of an amount above its limit, which reads without colour.
    if (any_over)
        t.columns.push_back({"", false, false});
    if (any_upper)
        t.columns.push_back({"Upper limit", true, false});
    if (any_missing)
        t.columns.push_back({"Missing in", true, false, 1});
    for (const NutrientLine &l : r.lines) {
        const Goal &g = l.goal;
        bool percent = l.present && g.has_target && g.target > 0;
        double p = percent ? 100 * l.amount / g.target : 0;
        std::vector<std::string> row = {l.nutrient.name, l.nutrient.unit,
                                        l.present ? show_amount(l.amount) : "missing"};
        std::vector<Colour> colours(3, NO_COLOUR);
        if (any_target) {
            row.push_back(g.has_target ? show_amount(g.target) : "");
            colours.push_back(NO_COLOUR);
        }
        row.push_back(percent ? show_percent(p, bars) : "");
        colours.push_back(percent ? goal_colour(p, l.over_upper) : NO_COLOUR);
        if (any_over) {
            row.push_back(l.over_upper ? "!" : "");
            colours.push_back(l.over_upper ? RED : NO_COLOUR);
        }
        if (any_upper) {
            row.push_back(!g.has_upper ? "" : show_amount(g.upper) + (g.upper_flags ? "" : " *"));
            colours.push_back(l.over_upper ? RED : NO_COLOUR);
        }
        if (any_missing) {
            row.push_back(!l.present || l.missing == 0 ? ""
                          : r.ingredients ? std::to_string(l.missing) + " of " + std::to_string(r.ingredients)
                                          : std::to_string(l.missing));
            colours.push_back(NO_COLOUR);
        }
        t.rows.push_back(row);
        t.colours.push_back(colours);
    }
    if (any_over)
        t.notes.push_back("! over the upper limit: above the most a day that is likely to do no harm");
    if (any_supplement)
        t.notes.push_back("* a limit of supplements or synthetic forms only, which the amounts of foods "
                          "never reach");
    return t;
}

Table report_csv(const Report &r)
{
    Table t;
    t.columns = {{"number", false, false},          {"code", false, false},
                 {"nutrient", false, false},        {"unit", false, false},
                 {"amount", false, false},          {"daily_amount", false, false},
                 {"percent_daily", false, false},   {"missing_entries", false, false},
                 {"target_kind", false, false},     {"upper_limit", false, false},
                 {"upper_limit_kind", false, false}, {"upper_limit_note", false, false},
                 {"over_upper_limit", false, false}, {"section", false, false}};
    for (const NutrientLine &l : r.lines) {
        const Goal &g = l.goal;
        t.rows.push_back({l.nutrient.number ? std::to_string(l.nutrient.number) : "", l.nutrient.code,
                          l.nutrient.name, l.nutrient.unit, l.present ? csv_number(l.amount) : "",
                          g.has_target ? csv_number(g.target) : "",
                          l.present && g.has_target && g.target > 0
                              ? csv_number(100 * l.amount / g.target)
                              : "",
                          std::to_string(l.missing), g.has_target ? g.kind : "",
                          g.has_upper ? csv_number(g.upper) : "", g.has_upper ? g.upper_kind : "",
                          g.has_upper ? g.upper_note : "", l.over_upper ? "1" : "0",
                          section_key(nutrient_section(l.nutrient))});
    }
    return t;
}

nlohmann::json report_json(const Report &r)
{
    nlohmann::json lines = nlohmann::json::array();
    for (const NutrientLine &l : r.lines) {
        const Goal &g = l.goal;
        nlohmann::json j = {{"number", nullptr},
                            {"code", l.nutrient.code},
                            {"name", l.nutrient.name},
                            {"unit", l.nutrient.unit},
                            {"amount", nullptr},
                            {"daily_amount", nullptr},
                            {"percent_daily", nullptr},
                            {"missing_entries", l.missing},
                            {"target_kind", nullptr},
                            {"upper_limit", nullptr},
                            {"upper_limit_kind", nullptr},
                            {"upper_limit_note", nullptr},
                            {"over_upper_limit", l.over_upper},
                            {"section", section_key(nutrient_section(l.nutrient))}};
        if (l.nutrient.number)
            j["number"] = l.nutrient.number;
        if (l.present)
            j["amount"] = l.amount;
        if (g.has_target) {
            j["daily_amount"] = g.target;
            j["target_kind"] = g.kind;
        }
        if (l.present && g.has_target && g.target > 0)
            j["percent_daily"] = 100 * l.amount / g.target;
        if (g.has_upper) {
            j["upper_limit"] = g.upper;
            j["upper_limit_kind"] = g.upper_kind;
            if (!g.upper_note.empty())
                j["upper_limit_note"] = g.upper_note;
        }
        lines.push_back(j);
    }
    nlohmann::json shares = nullptr;
    if (r.has_shares)
        shares = {{"fat", r.shares[0]}, {"protein", r.shares[1]}, {"carbohydrate", r.shares[2]},
                  {"alcohol", r.shares[3]}};
    nlohmann::json score = nullptr;
    if (r.has_score)
        score = {{"score", r.score}, {"ideal_percent", r.ideal},
                 {"limiting_amino_acid", r.limiting}, {"pattern", "WHO/FAO/UNU 2007, adults"}};
    nlohmann::json doc = {{"nutrients", lines}, {"energy_shares", shares}, {"protein_score", score}};
    if (r.has_energy_goal) {
        const NutrientLine *e = line_of(r, NUTRIENT_ENERGY_KCAL);
        nlohmann::json energy = {{"kcal", nullptr}, {"requirement_kcal", r.energy_goal},
                                 {"percent", nullptr}};
        if (e && e->present) {
            energy["kcal"] = e->amount;
            if (r.energy_goal > 0)
                energy["percent"] = 100 * e->amount / r.energy_goal;
        }
        doc["energy"] = energy;
    }
    if (r.has_share_ranges) {
        const char *names[SHARE_RANGES] = {"fat", "protein", "carbohydrate"};
        nlohmann::json ranges = nlohmann::json::object();
        for (int i = 0; i < SHARE_RANGES; i++)
            ranges[names[i]] = {r.share_range[i][0], r.share_range[i][1]};
        doc["energy_share_ranges"] = ranges;
    }
    return doc;
}

std::string shares_line(const Report &r)
{
    if (!r.has_shares)
        return "";
    // Each share with its acceptable range where the person's targets give one.
    auto share = [&](int i, const char *name) {
        std::string text = percent_text(r.shares[i]) + " from " + name;
        if (r.has_share_ranges) {
            char range[64];
            snprintf(range, sizeof range, " (%g-%g%%)", r.share_range[i][0], r.share_range[i][1]);
            text += range;
        }
        return text;
    };
    std::string line = "Energy: " + share(SHARE_FAT, "fat") + ", " + share(SHARE_PROTEIN, "protein") +
                       ", " + share(SHARE_CARBOHYDRATE, "carbohydrate");
    if (r.shares[3] > 0)
        line += ", " + percent_text(r.shares[3]) + " from alcohol";
    return line;
}

std::string energy_line(const Report &r)
{
    if (!r.has_energy_goal || r.energy_goal <= 0)
        return "";
    double kcal = amount_of(r, NUTRIENT_ENERGY_KCAL);
    if (kcal < 0)
        return "";
    return "Of the day's energy: " + show_amount(kcal) + " kcal, " + percent_text(100 * kcal / r.energy_goal) +
           " of the " + show_amount(r.energy_goal) + " kcal a day of " + r.goals;
}

std::string score_line(const Report &r)
{
    if (!r.has_score)
        return "";
    char buf[256];
    snprintf(buf, sizeof buf, "Protein score: %.0f, %.0f%% of ideal; limiting amino acid: %s"
             " (WHO 2007 adult pattern)", r.score, r.ideal, r.limiting.c_str());
    return buf;
}

Profile find_profile(Store &store, const std::string &name)
{
    std::string known;
    for (const Profile &p : store_profiles(store.reference)) {
        if (p.name == name)
            return p;
        known += (known.empty() ? "" : ", ") + p.name;
    }
    fail(EXIT_BAD, "no profile \"%s\"; the store has %s\n", shown(name).c_str(),
         shown(known).c_str());
}

// The grams a user's amount stands for, or the reason and the food's
// portions on one line, exit 2.
AmountChoice amount_for(Store &store, const Food &food, const std::vector<std::string> &words)
{
    std::vector<Portion> portions = food_portions_of(store, food);
    AmountChoice a = choose_amount(words, portions);
    if (a.ok)
        return a;
    std::string list;
    for (size_t i = 0; i < portions.size(); i++) {
        char grams[64];
        snprintf(grams, sizeof grams, " (%g g)", portions[i].grams);
        list += (i ? "; " : "") + std::string("-") + std::to_string(i + 1) + " " +
                (portions[i].amount > 0 ? csv_number(portions[i].amount) + " " : "") +
                portions[i].description + grams;
    }
    if (list.empty())
        fail(EXIT_BAD, "%s; %s has no household portions: give grams, oz, lb or kg\n",
             a.error.c_str(), shown(food.name).c_str());
    fail(EXIT_BAD, "%s; the portions of %s: %s\n", a.error.c_str(), shown(food.name).c_str(),
         shown(list).c_str());
}

void run_show(const std::vector<std::string> &args)
{
    Args a = parse_args("show", args, {"profile", "format", "all"});
    if (a.words.empty())
        usage_error("show", "show needs a food");
    Store store;
    open_store(store, database_dir());
    Goals goals = report_goals(store, a.profile, diary::date_text(diary::today()));
    Food food = resolve_food(store, a.words[0]);
    std::vector<std::string> amount_words(a.words.begin() + 1, a.words.end());
    AmountChoice amount = amount_for(store, food, amount_words);

    // A recipe's figures say how many of its ingredients gave each.
    bool recipe = food.source == foodstore::RECIPE_SOURCE;
    Dish dish = {};
    Totals totals;
    if (recipe) {
        dish = recipe_dish(store, food);
        totals = dish_part(dish, amount.grams);
    } else {
        add_to_totals(totals, food_amounts_of(store, food), amount.grams);
    }
    Report report = make_report(store_nutrients(store.reference), totals, goals);
    report.ingredients = recipe ? dish.totals.entries : 0;
    if (a.format == FORMAT_JSON) {
        nlohmann::json doc = {{"food", food_json(food)},
                              {"portion", {{"description", amount.portion}, {"grams", amount.grams}}},
                              {"profile", goals.person ? nullptr : nlohmann::json(goals.name)}};
        if (goals.person)
            doc["targets"] = goals.name;
        if (recipe)
            doc["recipe"] = {{"ingredients", dish.totals.entries}, {"servings", dish.servings},
                             {"grams", dish.grams}};
        doc.update(report_json(report));
        write_json(doc);
    } else if (a.format == FORMAT_CSV) {
        write_csv(report_csv(report));
    } else {
        char grams[64];
        snprintf(grams, sizeof grams, "%g g", amount.grams);
        int width = output_width();
        write_text(shown(food.name + " (" + food_id(food) + ")"), width);
        write_text("Portion: " + shown(amount.portion) +
                   (amount.portion == grams ? "" : " = " + std::string(grams)), width);
        for (const std::string &line : {energy_line(report), shares_line(report), score_line(report)})
            if (!line.empty())
                write_text(line, width);
        write_line("");
        write_table(report_table(report, goals.person ? "target" : goals.name, output_is_terminal(), a.all),
                    width);
        int left_out = a.all ? 0 : nutrients_left_out(report);
        if (left_out > 0)
            write_text("\n" + std::to_string(left_out) + " more nutrient" + (left_out == 1 ? "" : "s") +
                       " without a target or an upper limit: --all shows every one", width);
    }
    close_store(store);
}

void run_profiles(const std::vector<std::string> &args)
{
    Args a = parse_args("profiles", args, {"format"});
    if (!a.words.empty())
        usage_error("profiles", "profiles takes no arguments");
    Store store;
    open_store(store, database_dir());
    std::vector<Profile> profiles = store_profiles(store.reference);
    if (a.format == FORMAT_JSON) {
        nlohmann::json list = nlohmann::json::array();
        for (const Profile &p : profiles)
            list.push_back({{"name", p.name}, {"title", p.title}, {"population", p.population},
                            {"source", p.source}});
        write_json({{"profiles", list}});
    } else {
        Table t;
        t.columns = {{"Name", false, false}, {"Title", false, true}, {"Population", false, true}};
        for (const Profile &p : profiles)
            t.rows.push_back({p.name, p.title, p.population});
        if (a.format == FORMAT_CSV)
            write_csv(t);
        else
            write_table(t, output_width());
    }
    close_store(store);
}
