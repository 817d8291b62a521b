// nutrdb plan over the bundled database: each plan's sums are worked out
// again from its grams with nutrdb show, one food at a time, and checked
// against the bounds the plan gives; the plans that can't be made say by
// how much each bound is missed.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"

namespace {

using nlohmann::json;

// A list of foods that meets every bound of fda-dv-2016 with its upper
// limits: vitamin D comes from the salmon and the mushrooms.
const char VARIED[] =
    "# grains, pulses, nuts, fish, fruit and vegetables\n"
    "usda:20038\nusda:16070\nusda:15076\nusda:12061\nusda:09040\n"
    "usda:09200 | | 2 large\n"
    "usda:11090\nusda:01117\nusda:11508\nusda:12036\nusda:05064\nusda:11124\n"
    "\n"
    "usda:16033\nusda:01077\nusda:01123\nusda:11457\nusda:15086\nusda:11260\n";

// The same foods, with at least 50 g of oats, at most a large egg (50 g),
// 1 to 2 cups of spinach (30 g each) and 100 to 200 g of salmon.
const char BOUNDED[] =
    "usda:20038 | 50 g |\nusda:16070\nusda:15076\nusda:12061\nusda:09040\n"
    "usda:09200 | | 2 large\n"
    "usda:11090\nusda:01117\nusda:11508\nusda:12036\nusda:05064\nusda:11124\n"
    "usda:16033\nusda:01077\nusda:01123 | | 1 large\nusda:11457 | 1 cup | 2 cup\n"
    "usda:15086 | 100 g | 200 g\nusda:11260\n";

std::string grams_arg(double grams)
{
    char text[64];
    snprintf(text, sizeof text, "%.17g", grams);
    return text;
}

// The sums by nutrient number of foods in grams, each food's amounts as
// nutrdb show gives them.
void add_shown(const e2e::ScratchDatabase &db, const std::string &id, double grams,
               std::map<int, double> &sums)
{
    json shown = db.ok_json({"show", id, grams_arg(grams)});
    for (const json &n : shown["nutrients"])
        if (!n["number"].is_null() && !n["amount"].is_null())
            sums[n["number"].get<int>()] += n["amount"].get<double>();
}

bool within(double amount, const json &low, const json &high)
{
    double slack = 1e-9 * std::max(1.0, std::fabs(amount));
    return (low.is_null() || amount >= low.get<double>() - slack) &&
           (high.is_null() || amount <= high.get<double>() + slack);
}

const json *total_of(const json &plan, int number)
{
    for (const json &t : plan["totals"])
        if (t["number"] == number)
            return &t;
    return nullptr;
}

// The plan's sums are those of its grams (and of the entries kept), each
// within its bounds, energy within 5% of the day's; its grams are whole
// and within each food's least and most.
void expect_plan_meets_bounds(const e2e::ScratchDatabase &db, const json &plan, double kcal,
                              std::map<int, double> sums,
                              const std::map<std::string, std::pair<double, double>> &least_most = {})
{
    ASSERT_TRUE(plan.is_object());
    ASSERT_EQ(plan["feasible"], true) << plan.dump();
    EXPECT_TRUE(plan["unmet"].empty());
    ASSERT_FALSE(plan["portions"].empty());
    for (const json &p : plan["portions"]) {
        double grams = p["grams"].get<double>();
        EXPECT_GT(grams, 0);
        EXPECT_EQ(grams, std::round(grams)) << p["id"];
        auto bounds = least_most.find(p["id"].get<std::string>());
        if (bounds != least_most.end()) {
            EXPECT_GE(grams, bounds->second.first) << p["id"];
            EXPECT_LE(grams, bounds->second.second) << p["id"];
        }
        add_shown(db, p["id"], grams, sums);
    }
    for (const json &t : plan["totals"]) {
        int number = t["number"].get<int>();
        double amount = sums.count(number) ? sums[number] : 0.0;
        EXPECT_NEAR(t["amount"].get<double>(), amount, 1e-9 * std::max(1.0, amount)) << t["name"];
        EXPECT_TRUE(within(amount, t["target"], t["upper_limit"])) << t.dump() << " summed " << amount;
    }
    const json *energy = total_of(plan, 208);
    ASSERT_NE(energy, nullptr);
    EXPECT_DOUBLE_EQ((*energy)["target"].get<double>(), 0.95 * kcal);
    EXPECT_DOUBLE_EQ((*energy)["upper_limit"].get<double>(), 1.05 * kcal);
    EXPECT_DOUBLE_EQ(plan["energy_kcal"].get<double>(), sums[208]);
}

json planned(const e2e::ScratchDatabase &db, const std::string &foods, std::vector<std::string> args)
{
    db.dir.write("foods.txt", foods);
    args.insert(args.begin(), {"plan", "--foods", db.dir.file("foods.txt")});
    return db.ok_json(args);
}

struct PlanCase {
    const char *name;
    const char *foods;
    std::vector<std::string> args;
    double kcal;
    std::map<std::string, std::pair<double, double>> least_most;
};

TEST(NutrdbPlan, EachPlanMeetsItsBoundsAsShowSumsIt)
{
    const PlanCase cases[] = {
        {"every nutrient of the profile", VARIED, {}, 2000, {{"usda:09200", {0, 2 * 184}}}},
        {"least and most of some foods",
         BOUNDED,
         {},
         2000,
         {{"usda:20038", {50, 1000}}, {"usda:01123", {0, 50}}, {"usda:11457", {30, 60}},
          {"usda:15086", {100, 200}}}},
        {"nutrients named, energy given", VARIED, {"--nutrients", "protein,calcium,vitamin c", "--energy", "1800"}, 1800, {}},
        {"another profile", VARIED, {"--profile", "dri-women-19-50", "--energy", "2200", "--nutrients", "203,FE,fiber"},
         2200, {}},
    };
    e2e::ScratchDatabase db;
    for (const PlanCase &c : cases) {
        SCOPED_TRACE(c.name);
        json plan = planned(db, c.foods, c.args);
        expect_plan_meets_bounds(db, plan, c.kcal, {}, c.least_most);
    }
}

TEST(NutrdbPlan, TheDefaultBoundsAreEachTargetAndUpperLimit)
{
    e2e::ScratchDatabase db;
    json plan = planned(db, VARIED, {});
    ASSERT_EQ(plan["feasible"], true);
    // At least the target, no upper limit; at least the target and at most
    // the limit; an upper limit only; a Daily Value that is an amount to
    // eat less than, whose limit is the same figure.
    struct Expected { int number; json target, upper; };
    for (const Expected &e : {Expected{203, 50.0, nullptr}, Expected{317, 55.0, 400.0},
                              Expected{319, nullptr, 3000.0}, Expected{307, nullptr, 2300.0},
                              Expected{601, nullptr, 300.0}}) {
        const json *t = total_of(plan, e.number);
        ASSERT_NE(t, nullptr) << e.number;
        EXPECT_EQ((*t)["target"], e.target) << e.number;
        EXPECT_EQ((*t)["upper_limit"], e.upper) << e.number;
    }
    // A profile of upper limits bounds from above only, by the lesser of
    // its figure and the limit beside it: zinc at most 25 mg (EU), not 40
    // (US); calcium at most 2500 mg, which both give.
    json limits = planned(db, VARIED, {"--profile", "eu-ul-adults", "--energy", "2000"});
    ASSERT_EQ(limits["feasible"], true);
    for (const Expected &e : {Expected{309, nullptr, 25.0}, Expected{301, nullptr, 2500.0}}) {
        const json *t = total_of(limits, e.number);
        ASSERT_NE(t, nullptr) << e.number;
        EXPECT_EQ((*t)["target"], e.target) << e.number;
        EXPECT_EQ((*t)["upper_limit"], e.upper) << e.number;
    }
    // Most of the foods lack fluoride, whose limit they count as untouched:
    // one line says so, and the nutrients most foods have go unnamed.
    e2e::Run r = db.nutrdb({"plan", "--foods", db.dir.file("foods.txt")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    EXPECT_NE(r.err.find("Fluoride, F (14 of 18)"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("Protein"), std::string::npos) << r.err;
    // Nutrients named are the only ones, energy last.
    json named = planned(db, VARIED, {"--nutrients", "protein,calcium"});
    std::vector<int> numbers;
    for (const json &t : named["totals"])
        numbers.push_back(t["number"].get<int>());
    EXPECT_EQ(numbers, (std::vector<int>{203, 301, 208}));
}

// Two cups of milk (244 g each) and a large banana (136 g) eaten already
// are in the day's sums, and the plan makes up the rest.
TEST(NutrdbPlan, TheEntriesOfTheDayKeptArePlannedAround)
{
    e2e::ScratchDatabase db;
    for (std::vector<std::string> add : {std::vector<std::string>{"usda:01077", "2", "cup"},
                                         std::vector<std::string>{"usda:09040", "1", "large"}}) {
        add.insert(add.begin(), {"log", "add", "--date", "2026-12-01"});
        e2e::Run r = db.nutrdb(add);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    std::vector<std::string> args = {"--nutrients", "protein,calcium,potassium", "--keep", "2026-12-01"};
    json plan = planned(db, VARIED, args);
    EXPECT_EQ(plan["kept_entries"], 2);
    std::map<int, double> kept;
    add_shown(db, "usda:01077", 488, kept);
    add_shown(db, "usda:09040", 136, kept);
    expect_plan_meets_bounds(db, plan, 2000, kept);
    std::vector<std::string> table = {"plan", "--foods", db.dir.file("foods.txt")};
    table.insert(table.end(), args.begin(), args.end());
    e2e::Run r = db.nutrdb(table);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(e2e::lines_of(r.out)[0], "A day's plan against fda-dv-2016, with the 2 entries of 2026-12-01 kept:");
    // Without the entries the plan has more to make up.
    json alone = planned(db, VARIED, {"--nutrients", "protein,calcium,potassium"});
    EXPECT_EQ(alone["kept_entries"], 0);
    double planned_kcal = plan["energy_kcal"].get<double>() - kept[208];
    EXPECT_GT(alone["energy_kcal"].get<double>(), planned_kcal + 0.5 * kept[208]);
    // A day without entries keeps none.
    args[3] = "2026-12-02";
    EXPECT_EQ(planned(db, VARIED, args)["kept_entries"], 0);
}

// An own food and a recipe are planned as any other, in their own
// portions: the bar of 40 g, the serving of half the porridge (80 g of
// oats and a cup of milk, 244 g).
TEST(NutrdbPlan, FoodsOfYourOwnArePlannedAsAnyOther)
{
    e2e::ScratchDatabase db;
    db.dir.write("porridge.txt", "usda:20038 | 80 g\nusda:01077 | 1 cup\nservings: 2\n");
    for (const std::vector<std::string> &add :
         {std::vector<std::string>{"recipe", "add", "Porridge", "--from", db.dir.file("porridge.txt")},
          std::vector<std::string>{"food", "add", "Bar", "--per", "1 bar=40g", "protein=10g", "energy=200kcal",
                                   "calcium=300mg"}}) {
        e2e::Run r = db.nutrdb(add);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    json plan = planned(db, "recipe:1 | 1 serving | 3 serving\nown:1 | 1 bar | 2 bar\nusda:09040\nusda:11457\n",
                        {"--nutrients", "protein,calcium,iron"});
    expect_plan_meets_bounds(db, plan, 2000, {},
                             {{"recipe:1", {162, 3 * 162}}, {"own:1", {40, 80}}});
    std::map<std::string, std::string> portions;
    for (const json &p : plan["portions"])
        portions[p["id"]] = p["portion"];
    // Each takes at least its least, so each is in the plan.
    ASSERT_EQ(portions.count("own:1"), 1u);
    ASSERT_EQ(portions.count("recipe:1"), 1u);
    EXPECT_NE(portions["own:1"].find(" bar ("), std::string::npos) << portions["own:1"];
    EXPECT_NE(portions["recipe:1"].find(" serving ("), std::string::npos) << portions["recipe:1"];
}

struct UnmetCase {
    const char *name;
    const char *foods;
    std::vector<std::string> args;
    // The bounds the nearest plan misses, by number, with the grams of
    // the one food it takes, for working out its amounts with show.
    std::vector<int> missed;
    const char *id;
    double grams;
};

// Sugar has no protein, so a plan of sugar is short of all 50 g; 100 g of
// Brazil nuts, the least allowed, hold more than four times selenium's
// upper limit and too little energy for a day, and more of them only goes
// further past the limit, in parts of it, than it comes nearer the energy.
TEST(NutrdbPlan, WithoutAPlanTheBoundsMissedAndByHowMuch)
{
    const UnmetCase cases[] = {
        {"no protein in sugar", "usda:19335\n", {"--nutrients", "protein"}, {203}, nullptr, 0},
        {"too much selenium in the least of a food", "usda:12078 | 100 g |\n", {"--nutrients", "selenium"},
         {317, 208}, "usda:12078", 100},
    };
    e2e::ScratchDatabase db;
    for (const UnmetCase &c : cases) {
        SCOPED_TRACE(c.name);
        db.dir.write("foods.txt", c.foods);
        std::vector<std::string> args = {"plan", "--format", "json", "--foods", db.dir.file("foods.txt")};
        args.insert(args.end(), c.args.begin(), c.args.end());
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        json doc = json::parse(r.out);
        EXPECT_EQ(doc["feasible"], false);
        EXPECT_TRUE(doc["portions"].empty());
        std::map<int, double> sums;
        if (c.id)
            add_shown(db, c.id, c.grams, sums);
        std::vector<int> missed;
        for (const json &u : doc["unmet"]) {
            int number = u["number"].get<int>();
            missed.push_back(number);
            double nearest = sums.count(number) ? sums[number] : 0.0;
            EXPECT_NEAR(u["nearest"].get<double>(), nearest, 1e-9 * std::max(1.0, nearest)) << number;
            double low = u["target"].is_null() ? 0 : u["target"].get<double>();
            double high = u["upper_limit"].is_null() ? INFINITY : u["upper_limit"].get<double>();
            EXPECT_NEAR(u["short"].get<double>(), std::max(0.0, low - nearest), 1e-6) << number;
            EXPECT_NEAR(u["over"].get<double>(), std::max(0.0, nearest - high), 1e-6) << number;
            EXPECT_GT(u["short"].get<double>() + u["over"].get<double>(), 0) << number;
        }
        EXPECT_EQ(missed, c.missed);
    }
    // The figures worked out by hand: all of protein's 50 g, and the
    // selenium of 100 g of Brazil nuts past its 400 µg.
    db.dir.write("foods.txt", "usda:19335\n");
    e2e::Run r = db.nutrdb({"plan", "--format", "json", "--nutrients", "protein", "--foods", db.dir.file("foods.txt")});
    EXPECT_DOUBLE_EQ(json::parse(r.out)["unmet"][0]["short"].get<double>(), 50.0);
    std::map<int, double> nuts;
    add_shown(db, "usda:12078", 100, nuts);
    db.dir.write("foods.txt", "usda:12078 | 100 g |\n");
    r = db.nutrdb({"plan", "--format", "json", "--nutrients", "selenium", "--foods", db.dir.file("foods.txt")});
    EXPECT_NEAR(json::parse(r.out)["unmet"][0]["over"].get<double>(), nuts[317] - 400, 1e-6);
}

// The table and CSV tell the plan the JSON tells.
TEST(NutrdbPlan, EveryFormatGivesThePlan)
{
    e2e::ScratchDatabase db;
    json plan = planned(db, VARIED, {"--nutrients", "protein,calcium"});
    ASSERT_EQ(plan["feasible"], true);
    std::vector<std::string> args = {"plan", "--nutrients", "protein,calcium", "--foods", db.dir.file("foods.txt")};

    // The program as glpsol reads it, the file named replaced whole.
    e2e::Options lp;
    lp.env.push_back("NUTRDB_PLAN_LP=" + db.dir.file("plan.lp"));
    db.dir.write("plan.lp", "an older program, longer than the new one's first line\n");
    ASSERT_EQ(db.nutrdb(args, lp).code, 0);
    std::string program = db.dir.read("plan.lp");
    EXPECT_EQ(program.find("an older program"), std::string::npos);
    EXPECT_NE(program.find("Minimize"), std::string::npos) << program;
    lp.env.back() = "NUTRDB_PLAN_LP=" + db.dir.file("no/such/dir/plan.lp");
    e2e::Run unwritable = db.nutrdb(args, lp);
    EXPECT_EQ(unwritable.code, 1);
    EXPECT_EQ(e2e::lines_of(unwritable.err).size(), 1u) << unwritable.err;

    std::vector<std::string> csv_args = args;
    csv_args.insert(csv_args.begin() + 1, {"--format", "csv"});
    e2e::Run csv = db.nutrdb(csv_args);
    ASSERT_EQ(csv.code, 0) << csv.err;
    std::vector<std::vector<std::string>> rows = e2e::read_csv(csv.out);
    ASSERT_EQ(rows.size(), plan["portions"].size() + 1);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "grams", "portion"}));
    for (size_t i = 0; i < plan["portions"].size(); i++) {
        const json &p = plan["portions"][i];
        EXPECT_EQ(rows[i + 1][0], p["id"]);
        EXPECT_EQ(std::stod(rows[i + 1][2]), p["grams"].get<double>());
        EXPECT_EQ(rows[i + 1][3], p["portion"]);
    }

    e2e::Run table = db.nutrdb(args);
    ASSERT_EQ(table.code, 0) << table.err;
    for (const json &p : plan["portions"]) {
        std::string id = p["id"], portion = p["portion"];
        bool found = false;
        for (const std::string &line : e2e::lines_of(table.out))
            found = found || (line.find(id) != std::string::npos && line.find(portion) != std::string::npos);
        EXPECT_TRUE(found) << id << " " << portion << "\n" << table.out;
    }
    for (const char *text : {"Energy: ", "Protein", "Calcium, Ca"})
        EXPECT_NE(table.out.find(text), std::string::npos) << text;

    // The bounds missed, in a table and in CSV.
    db.dir.write("sugar.txt", "usda:19335\n");
    std::vector<std::string> sugar = {"plan", "--nutrients", "protein", "--foods", db.dir.file("sugar.txt")};
    e2e::Run missed = db.nutrdb(sugar);
    EXPECT_EQ(missed.code, 1);
    EXPECT_NE(missed.out.find("50.0 short"), std::string::npos) << missed.out;
    sugar.insert(sugar.begin() + 1, {"--format", "csv"});
    missed = db.nutrdb(sugar);
    EXPECT_EQ(missed.code, 1);
    rows = e2e::read_csv(missed.out);
    ASSERT_EQ(rows.size(), 2u) << missed.out;
    EXPECT_EQ(rows[1][0], "203");
    EXPECT_EQ(rows[1][7], "50");
    EXPECT_EQ(rows[1][8], "0");
}

struct BadCase {
    const char *name;
    const char *foods;   // nullptr: no file there
    std::vector<std::string> args;
    int code;
    const char *message_begins;   // after "nutrdb: "; FILE stands for the file's path
};

TEST(NutrdbPlan, BadInputIsOneLineAndNoPlan)
{
    const BadCase cases[] = {
        {"a line without a food", "usda:01123\n| 10 g | 20 g\n", {}, 2, "FILE:2: "},
        {"a line that names several foods", "# comment\n\nmilk\n", {}, 2, "FILE:3: "},
        {"a line that names none", "usda:01123\nzzyzx qqq\n", {}, 2, "FILE:2: "},
        {"an id the database lacks", "usda:99999\n", {}, 2, "FILE:1: no food usda:99999"},
        {"a bare number", "1123\n", {}, 2, "FILE:1: a bare number"},
        {"a bad amount", "usda:01123 | 3 bananas |\n", {}, 2, "FILE:1: "},
        {"the least above the most", "usda:01123 | 2 large | 1 large\n", {}, 2, "FILE:1: "},
        {"two fields", "usda:01123 | 10 g\n", {}, 2, "FILE:1: "},
        {"a food listed twice", "usda:01123\nusda:1123\n", {}, 2, "FILE:2: "},
        {"no food at all", "# nothing\n", {}, 2, "FILE: "},
        {"an unknown nutrient", "usda:01123\n", {"--nutrients", "protein,zzyzx"}, 2, ""},
        {"a nutrient without bounds", "usda:01123\n", {"--nutrients", "water"}, 2, "Water"},
        {"no energy for the day", "usda:01123\n", {"--profile", "dri-ul-19-50"}, 2, ""},
        {"a bad energy", "usda:01123\n", {"--energy", "lots"}, 2, "--energy"},
        {"a bad date to keep", "usda:01123\n", {"--keep", "2026-13-01"}, 2, ""},
        {"no foods file", nullptr, {}, 1, "can't read FILE"},
    };
    e2e::ScratchDatabase db;
    std::string path = db.dir.file("foods.txt");
    for (const BadCase &c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(path.c_str());
        if (c.foods)
            db.dir.write("foods.txt", c.foods);
        std::vector<std::string> args = {"plan", "--foods", path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        std::string begins = std::string("nutrdb: ") + c.message_begins;
        size_t file = begins.find("FILE");
        if (file != std::string::npos)
            begins.replace(file, 4, path);
        EXPECT_EQ(r.err.compare(0, begins.size(), begins), 0) << r.err;
    }
    // The energy's message says how to give one.
    db.dir.write("foods.txt", "usda:01123\n");
    e2e::Run r = db.nutrdb({"plan", "--foods", path, "--profile", "dri-ul-19-50"});
    EXPECT_NE(r.err.find("--energy"), std::string::npos) << r.err;
    r = db.nutrdb({"plan"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.err.find("--foods"), std::string::npos) << r.err;
}

}  // namespace
