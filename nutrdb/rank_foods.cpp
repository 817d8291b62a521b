// rank: the foods richest, or poorest, in a nutrient.
#include "rank_foods.h"

#include <algorithm>
#include <cstdio>

#include "commands.h"
#include "errors.h"
#include "ids.h"
#include "nutrient_numbers.h"
#include "places.h"
#include "shown.h"

namespace {

// A food that may be ranked, with what its amounts are worked out from.
struct Contender {
    Food food;
    bool has_amount = false;
    double amount = 0;        // per 100 g, or in the whole dish of a recipe
    bool has_energy = false;
    double energy = 0;        // the same of energy in kcal
    double dish_grams = 0;    // a recipe's weight, 0 for any other food
    bool has_portion = false;
    Portion portion = {0.0, "", 0.0};
    bool in_part = false;
};

// What grams of the food hold of an amount of it, by the same sums as
// show: a food's per 100 g as amount_in takes it, a recipe's dish as
// dish_part scales it.
double in_grams(const Contender &c, double amount, double grams)
{
    return c.dish_grams > 0 ? amount * (grams / c.dish_grams) : amount_in(amount, grams);
}

bool wanted(const RankQuery &q, const Food &food, bool own)
{
    if (q.among && !q.among->count(food_id(food)))
        return false;
    if (q.groups && (own || !q.groups->count(food.group)))
        return false;
    return true;
}

void add_own_foods(Store &store, const RankQuery &q, int energy, std::vector<Contender> &found)
{
    read_personal(store);
    for (const foodstore::OwnFood &own : own_foods(store.personal)) {
        Food f = {0, own.name, foodstore::OWN_FOOD_SOURCE, std::to_string(own.id), ""};
        if (!wanted(q, f, true))
            continue;
        Contender c;
        c.food = f;
        std::map<int, double> amounts = food_amounts_of(store, f);
        auto a = amounts.find(q.nutrient.id), e = amounts.find(energy);
        c.has_amount = a != amounts.end();
        c.amount = c.has_amount ? a->second : 0;
        c.has_energy = e != amounts.end();
        c.energy = c.has_energy ? e->second : 0;
        std::vector<Portion> portions = food_portions_of(store, f);
        c.has_portion = !portions.empty();
        if (c.has_portion)
            c.portion = portions[0];
        found.push_back(c);
    }
    for (const foodstore::Recipe &r : recipes(store.personal)) {
        Food f;
        if (!recipe_food(store, std::to_string(r.id), f) || !wanted(q, f, true))
            continue;
        Dish dish = recipe_dish(store, f);
        Contender c;
        c.food = f;
        c.dish_grams = dish.grams;
        auto count = dish.totals.counts.find(q.nutrient.id);
        c.has_amount = count != dish.totals.counts.end();
        c.amount = c.has_amount ? dish.totals.amounts.at(q.nutrient.id) : 0;
        c.in_part = c.has_amount && count->second < dish.totals.entries;
        c.has_energy = dish.totals.counts.count(energy) > 0;
        c.energy = c.has_energy ? dish.totals.amounts.at(energy) : 0;
        std::vector<Portion> portions = food_portions_of(store, f);
        c.has_portion = !portions.empty();
        if (c.has_portion)
            c.portion = portions[0];
        found.push_back(c);
    }
}

void add_reference_foods(Store &store, const RankQuery &q, int energy, std::vector<Contender> &found)
{
    // A food without a portion of the source's has the person's first as
    // its first, as show numbers them.
    std::map<std::pair<std::string, std::string>, Portion> own_first;
    if (q.per == PER_PORTION) {
        read_personal(store);
        own_first = first_own_portions(store.personal);
    }
    std::vector<foodstore::RankRow> rows = rank_rows(store.reference, q.nutrient.id, energy, q.per == PER_PORTION);
    found.reserve(found.size() + rows.size());
    for (foodstore::RankRow &r : rows) {
        if (!wanted(q, r.food, false))
            continue;
        Contender c;
        c.food = std::move(r.food);
        c.has_amount = r.has_amount;
        c.amount = r.amount;
        c.has_energy = r.has_energy;
        c.energy = r.energy;
        c.has_portion = r.has_portion;
        c.portion = r.portion;
        if (!c.has_portion) {
            auto own = own_first.find({c.food.source, c.food.source_key});
            if (own != own_first.end()) {
                c.has_portion = true;
                c.portion = own->second;
            }
        }
        found.push_back(c);
    }
}

int energy_id(Store &store)
{
    for (const Nutrient &n : store_nutrients(store.reference))
        if (n.number == NUTRIENT_ENERGY_KCAL)
            return n.id;
    return -1;
}

}  // namespace

std::vector<RankedFood> rank_foods(Store &store, const RankQuery &q, RankCounts &counts)
{
    counts = RankCounts();
    int energy = energy_id(store);
    std::vector<Contender> found;
    if (q.source.empty() || q.source == reference_source(store.reference))
        add_reference_foods(store, q, energy, found);
    if (q.source.empty() || q.source == foodstore::OWN_FOOD_SOURCE)
        add_own_foods(store, q, energy, found);

    std::vector<RankedFood> ranked;
    ranked.reserve(found.size());
    for (Contender &c : found) {
        if (!c.has_amount) {
            counts.without_value++;
            continue;
        }
        RankedFood r = {std::move(c.food), 0.0, 100.0, false, {0.0, "", 0.0}, c.in_part};
        if (q.per == PER_100KCAL) {
            double kcal = c.has_energy ? in_grams(c, c.energy, 100.0) : 0.0;
            if (!(kcal > 0)) {
                counts.without_energy++;
                continue;
            }
            r.grams = 100.0 * 100.0 / kcal;
        } else if (q.per == PER_PORTION) {
            if (!c.has_portion) {
                counts.without_portion++;
                continue;
            }
            r.grams = c.portion.grams;
            r.has_portion = true;
            r.portion = c.portion;
        }
        r.amount = in_grams(c, c.amount, r.grams);
        ranked.push_back(std::move(r));
    }
    // The order is total, so that a run gives the same list every time.
    std::sort(ranked.begin(), ranked.end(), [&](const RankedFood &a, const RankedFood &b) {
        if (a.amount != b.amount)
            return q.lowest ? a.amount < b.amount : a.amount > b.amount;
        if (a.food.name != b.food.name)
            return a.food.name < b.food.name;
        return food_id(a.food) < food_id(b.food);
    });
    return ranked;
}

namespace {

const char *basis_name(RankBasis per)
{
    return per == PER_100KCAL ? "100kcal" : per == PER_PORTION ? "portion" : "100g";
}

// The options only rank has, taken out before those every command shares
// are read: --lowest, and --group, --per and --source with a value each
// (parse_args reads --per as food add's weight and --source without
// telling one left out from one given empty).  The values of the shared
// options are passed over, so that "--limit --lowest" stays a value.
struct RankOptions {
    bool lowest = false;
    std::optional<std::string> group;
    std::string per;
    std::optional<std::string> source;
};

std::vector<std::string> take_rank_options(const std::vector<std::string> &args, RankOptions &o)
{
    static const std::vector<std::string> with_values = {"--limit", "--format"};
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string &a = args[i];
        if (a == "--") {
            rest.insert(rest.end(), args.begin() + static_cast<long>(i), args.end());
            break;
        }
        if (a == "--lowest") {
            o.lowest = true;
            continue;
        }
        bool taken = false;
        for (const char *name : {"group", "per", "source"}) {
            std::string flag = std::string("--") + name, value;
            if (a == flag) {
                if (i + 1 >= args.size())
                    usage_error("rank", flag + " needs a value");
                value = args[++i];
            } else if (a.compare(0, flag.size() + 1, flag + "=") == 0) {
                value = a.substr(flag.size() + 1);
            } else {
                continue;
            }
            if (flag == "--group")
                o.group = value;
            else if (flag == "--per")
                o.per = value;
            else
                o.source = value;
            taken = true;
            break;
        }
        if (taken)
            continue;
        rest.push_back(a);
        if (std::find(with_values.begin(), with_values.end(), a) != with_values.end() && i + 1 < args.size())
            rest.push_back(args[++i]);
    }
    return rest;
}

// The names of the groups whose names hold every word, case aside; none
// ends the run with the groups listed.
std::set<std::string> groups_named(Store &store, const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    for (char ch : text + " ") {
        if (ch == ' ' || ch == '\t') {
            if (!word.empty())
                words.push_back(lower_case(word));
            word.clear();
        } else {
            word += ch;
        }
    }
    if (words.empty())
        usage_error("rank", "--group needs words of a food group's name");
    std::set<std::string> named;
    std::string all;
    for (const foodstore::FoodGroup &g : food_groups(store.reference)) {
        std::string name = lower_case(g.name);
        bool holds = true;
        for (const std::string &w : words)
            holds = holds && name.find(w) != std::string::npos;
        if (holds)
            named.insert(g.name);
        all += (all.empty() ? "" : "; ") + g.name;
    }
    if (named.empty())
        fail(EXIT_BAD, "no food group of this database holds \"%s\"; its groups: %s\n", shown(text).c_str(),
             shown(all).c_str());
    return named;
}

// The code of the source --source names, "" for every food.
std::string source_code(const std::optional<std::string> &given)
{
    if (!given)
        return "";
    const std::string &name = *given;
    if (name == "usda")
        return foodstore::USDA_SR_SOURCE;
    if (name == "ifct")
        return foodstore::IFCT_SOURCE;
    if (name == "own")
        return foodstore::OWN_FOOD_SOURCE;
    usage_error("rank", "--source takes usda, ifct or own, not \"" + name + "\"");
}

RankBasis basis_of(const std::string &per)
{
    if (per == "100g")
        return PER_100G;
    if (per == "100kcal")
        return PER_100KCAL;
    if (per == "portion")
        return PER_PORTION;
    usage_error("rank", "--per takes 100g, 100kcal or portion, not \"" + per + "\"");
}

std::string left_out_text(const RankCounts &counts)
{
    std::string text;
    auto add = [&](long n, const char *what) {
        if (n > 0)
            text += (text.empty() ? "; left out: " : ", ") + std::to_string(n) + " " + what;
    };
    add(counts.without_value, "without a value");
    add(counts.without_energy, "without energy");
    add(counts.without_portion, "without a portion");
    return text;
}

nlohmann::json rank_json(const RankQuery &q, const std::vector<RankedFood> &ranked, size_t count_shown,
                         const RankCounts &counts)
{
    const Nutrient &n = q.nutrient;
    nlohmann::json foods = nlohmann::json::array();
    for (size_t i = 0; i < count_shown; i++) {
        const RankedFood &r = ranked[i];
        foods.push_back({{"rank", i + 1}, {"id", food_id(r.food)}, {"name", r.food.name},
                         {"source", r.food.source},
                         {"group", r.food.group.empty() ? nlohmann::json(nullptr) : nlohmann::json(r.food.group)},
                         {"amount", r.amount}, {"unit", n.unit}, {"grams", r.grams},
                         {"portion", r.has_portion ? nlohmann::json(portion_text(r.portion)) : nullptr},
                         {"in_part", r.in_part}});
    }
    nlohmann::json nutrient = {{"number", nullptr}, {"code", n.code}, {"name", n.name}, {"unit", n.unit}};
    if (n.number)
        nutrient["number"] = n.number;
    return {{"nutrient", nutrient}, {"per", basis_name(q.per)}, {"lowest", q.lowest},
            {"count", ranked.size()}, {"foods", foods}, {"without_value", counts.without_value},
            {"without_energy", counts.without_energy}, {"without_portion", counts.without_portion}};
}

Table rank_csv(const RankQuery &q, const std::vector<RankedFood> &ranked, size_t count_shown)
{
    Table t;
    t.columns = {{"rank", false, false},   {"id", false, false},   {"name", false, false},
                 {"amount", false, false}, {"unit", false, false}, {"portion", false, false},
                 {"grams", false, false},  {"in_part", false, false}};
    for (size_t i = 0; i < count_shown; i++) {
        const RankedFood &r = ranked[i];
        t.rows.push_back({std::to_string(i + 1), food_id(r.food), r.food.name, csv_number(r.amount),
                          q.nutrient.unit, r.has_portion ? portion_text(r.portion) : "", csv_number(r.grams),
                          r.in_part ? "1" : "0"});
    }
    return t;
}

// The nutrient and the basis above the table, the foods ranked and those
// left out below it.
void write_rank_table(const RankQuery &q, const std::vector<RankedFood> &ranked, size_t count_shown,
                      const RankCounts &counts)
{
    const Nutrient &n = q.nutrient;
    const char *per = q.per == PER_100KCAL ? "per 100 kcal" : q.per == PER_PORTION ? "per portion" : "per 100 g";
    write_words(shown(n.name + " (" + n.unit + ") " + per + ", " + (q.lowest ? "lowest" : "highest") + " first"));
    Table t;
    t.columns = {{"Rank", true, false}, {"Id", false, false}, {"Name", false, true}, {"Amount", true, false}};
    if (q.per == PER_PORTION)
        t.columns.push_back({"Portion", false, false});
    bool in_part = false;
    for (size_t i = 0; i < count_shown; i++) {
        const RankedFood &r = ranked[i];
        t.rows.push_back({std::to_string(i + 1), food_id(r.food), r.food.name,
                          show_amount(r.amount) + " " + n.unit + (r.in_part ? " *" : "")});
        if (q.per == PER_PORTION)
            t.rows.back().push_back(portion_text(r.portion));
        in_part = in_part || r.in_part;
    }
    if (count_shown > 0)
        write_table(t, output_width());
    std::string line = count_shown < ranked.size()
                           ? std::to_string(count_shown) + " of " + std::to_string(ranked.size()) +
                                 " foods ranked (--limit 0 shows all)"
                           : std::to_string(ranked.size()) + (ranked.size() == 1 ? " food" : " foods") + " ranked";
    write_words(line + left_out_text(counts));
    if (in_part)
        write_words("* some of the recipe's ingredients lack it");
}

}  // namespace

void run_rank(const std::vector<std::string> &args)
{
    RankOptions o;
    o.per = "100g";
    std::vector<std::string> rest = take_rank_options(args, o);
    Args a = parse_args("rank", rest, {"limit", "format"});
    if (a.words.empty())
        usage_error("rank", "rank needs a nutrient");
    RankQuery q;
    q.per = basis_of(o.per);
    q.lowest = o.lowest;
    q.source = source_code(o.source);

    Store store;
    open_store(store, database_dir());
    const Nutrient *named = nullptr;
    std::vector<Nutrient> nutrients = store_nutrients(store.reference);
    std::string fault = nutrient_fault(nutrients, joined(a.words), named);
    if (!fault.empty())
        fail(EXIT_BAD, "%s\n", shown(fault).c_str());
    q.nutrient = *named;
    if (o.group)
        q.groups = groups_named(store, *o.group);
    std::string held = reference_source(store.reference);
    if (!q.source.empty() && q.source != foodstore::OWN_FOOD_SOURCE && q.source != held)
        warn("this database is made from %s and holds no foods of %s\n",
             shown(reference_source_name(store.reference)).c_str(), shown(*o.source).c_str());

    RankCounts counts;
    std::vector<RankedFood> ranked = rank_foods(store, q, counts);
    long limit = a.limit;
    if (limit < 0)
        // The line that names the nutrient stands above the table.
        limit = a.format == FORMAT_TABLE ? screen_rows() - 1 : 0;
    size_t count_shown = limit == 0 ? ranked.size() : std::min(ranked.size(), static_cast<size_t>(limit));
    if (a.format == FORMAT_JSON)
        write_json(rank_json(q, ranked, count_shown, counts));
    else if (a.format == FORMAT_CSV)
        write_csv(rank_csv(q, ranked, count_shown));
    else
        write_rank_table(q, ranked, count_shown, counts);
    close_store(store);
}
