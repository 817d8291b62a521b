// The Dietary Reference Intakes as the bundled stores hold them, checked
// against figures typed here from the published summary tables; the
// estimated energy requirement against figures worked here from the
// equations; and the group a person belongs to at the edges of the ages.
#include "dietary_reference.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "reference.h"

namespace
{

using foodstore::Intake;
using foodstore::LifeStage;
using foodstore::ReferenceStore;

const std::string USDA_DB = NUTR_SOURCE_DIR "/data/db";
const std::string IFCT_DB = NUTR_SOURCE_DIR "/data/db-ifct";

// The amount in grams of an amount in a unit of mass.
double in_grams(double amount, const std::string &unit)
{
    if (unit == "g")
        return amount;
    if (unit == "mg")
        return amount / 1e3;
    if (unit == "\xc2\xb5g")
        return amount / 1e6;
    ADD_FAILURE() << "not a unit of mass: " << unit;
    return NAN;
}

const char *const GROUPS[] = {
    "infants 0-6 months", "infants 7-12 months", "children 1-3",    "children 4-8",
    "males 9-13",         "males 14-18",         "males 19-30",     "males 31-50",
    "males 51-70",        "males over 70",       "females 9-13",    "females 14-18",
    "females 19-30",      "females 31-50",       "females 51-70",   "females over 70",
    "pregnancy 14-18",    "pregnancy 19-30",     "pregnancy 31-50", "lactation 14-18",
    "lactation 19-30",    "lactation 31-50",
};

// The bundled store of dir, open for the length of a test.
struct OpenStore {
    ReferenceStore store;
    std::vector<LifeStage> stages;
    explicit OpenStore(const std::string &dir)
    {
        EXPECT_TRUE(foodstore::open_reference(store, dir)) << dir;
        stages = foodstore::store_life_stages(store);
    }
    ~OpenStore() { foodstore::close_reference(store); }

    std::vector<Intake> intakes(const std::string &group)
    {
        for (const LifeStage &g : stages)
            if (g.name == group)
                return foodstore::store_intakes(store, g.id);
        ADD_FAILURE() << "no group " << group;
        return {};
    }
};

bool is_upper_limit(const Intake &i) { return i.kind == "UL" || i.kind == "CDRR"; }

TEST(DietaryReferenceStore, TheGroupsInTheTablesOrder)
{
    OpenStore s(USDA_DB);
    ASSERT_TRUE(foodstore::store_has_intakes(s.store));
    ASSERT_EQ(s.stages.size(), sizeof GROUPS / sizeof *GROUPS);
    for (size_t i = 0; i < s.stages.size(); i++)
        EXPECT_EQ(s.stages[i].name, GROUPS[i]);
    // Ages in months: the first group of the men, of the pregnancies, and
    // the one without an end.
    EXPECT_EQ(s.stages[4].sex, "male");
    EXPECT_EQ(s.stages[4].from_months, 9 * 12);
    EXPECT_EQ(s.stages[4].to_months, 14 * 12);
    EXPECT_EQ(s.stages[16].condition, "pregnancy");
    EXPECT_EQ(s.stages[16].sex, "female");
    EXPECT_EQ(s.stages[16].from_months, 14 * 12);
    EXPECT_EQ(s.stages[9].to_months, 0);
    EXPECT_EQ(s.stages[2].sex, "");
}

// Figures of the summary tables, in the tables' units: the store holds
// each in the unit of its nutrient.
struct Figure {
    const char *group, *code, *kind;
    double amount;
    const char *unit;
};

// Typed from the DRI summary tables of the National Academies (RDA and AI
// for vitamins, elements and macronutrients; UL for vitamins and
// elements; calcium and vitamin D as of 2011, sodium and potassium as of
// 2019).
const Figure FIGURES[] = {
    {"infants 0-6 months", "VITA_RAE", "AI", 400, "\xc2\xb5g"},
    {"infants 0-6 months", "VITD", "AI", 10, "\xc2\xb5g"},
    {"infants 0-6 months", "FE", "AI", 0.27, "mg"},
    {"infants 0-6 months", "MN", "AI", 0.003, "mg"},
    {"infants 0-6 months", "FAT", "AI", 31, "g"},
    {"infants 0-6 months", "PROCNT", "AI", 9.1, "g"},
    {"infants 0-6 months", "VITD", "UL", 25, "\xc2\xb5g"},
    {"infants 0-6 months", "FLD", "UL", 0.7, "mg"},
    {"infants 7-12 months", "FE", "RDA", 11, "mg"},
    {"infants 7-12 months", "ZN", "RDA", 3, "mg"},
    {"infants 7-12 months", "PROCNT", "RDA", 11.0, "g"},
    {"infants 7-12 months", "NA", "AI", 370, "mg"},
    {"infants 7-12 months", "K", "AI", 860, "mg"},
    {"infants 7-12 months", "CA", "UL", 1500, "mg"},
    {"children 1-3", "CA", "RDA", 700, "mg"},
    {"children 1-3", "VITD", "UL", 63, "\xc2\xb5g"},
    {"children 1-3", "NA", "CDRR", 1200, "mg"},
    {"children 1-3", "FIBTG", "AI", 19, "g"},
    {"children 1-3", "MG", "UL", 65, "mg"},
    {"children 4-8", "CU", "RDA", 440, "\xc2\xb5g"},
    {"children 4-8", "NA", "CDRR", 1500, "mg"},
    {"children 4-8", "CU", "UL", 3000, "\xc2\xb5g"},
    {"children 4-8", "VITK1", "AI", 55, "\xc2\xb5g"},
    {"males 9-13", "VITA_RAE", "RDA", 600, "\xc2\xb5g"},
    {"males 9-13", "NA", "CDRR", 1800, "mg"},
    {"males 9-13", "RETOL", "UL", 1700, "\xc2\xb5g"},
    {"males 9-13", "CA", "UL", 3000, "mg"},
    {"males 14-18", "MG", "RDA", 410, "mg"},
    {"males 14-18", "PROCNT", "RDA", 52, "g"},
    {"males 14-18", "ZN", "UL", 34, "mg"},
    {"males 19-30", "VITC", "RDA", 90, "mg"},
    {"males 19-30", "K", "AI", 3400, "mg"},
    {"males 19-30", "MG", "RDA", 400, "mg"},
    {"males 19-30", "FOLAC", "UL", 1000, "\xc2\xb5g"},
    {"males 31-50", "MG", "RDA", 420, "mg"},
    {"males 31-50", "FLD", "AI", 4, "mg"},
    {"males 31-50", "CHOLN", "UL", 3.5, "g"},
    {"males 51-70", "VITB6A", "RDA", 1.7, "mg"},
    {"males 51-70", "FIBTG", "AI", 30, "g"},
    {"males 51-70", "CA", "UL", 2000, "mg"},
    {"males over 70", "VITD", "RDA", 20, "\xc2\xb5g"},
    {"males over 70", "CA", "RDA", 1200, "mg"},
    {"males over 70", "P", "UL", 3, "g"},
    {"males over 70", "CLD", "AI", 1.8, "g"},
    {"females 9-13", "F18D3", "AI", 1.0, "g"},
    {"females 9-13", "MN", "AI", 1.6, "mg"},
    {"females 14-18", "FE", "RDA", 15, "mg"},
    {"females 14-18", "ZN", "RDA", 9, "mg"},
    {"females 14-18", "VITC", "RDA", 65, "mg"},
    {"females 19-30", "FE", "RDA", 18, "mg"},
    {"females 19-30", "MG", "RDA", 310, "mg"},
    {"females 19-30", "FE", "UL", 45, "mg"},
    {"females 31-50", "FIBTG", "AI", 25, "g"},
    {"females 31-50", "K", "AI", 2600, "mg"},
    {"females 31-50", "NA", "CDRR", 2300, "mg"},
    {"females 51-70", "CA", "RDA", 1200, "mg"},
    {"females 51-70", "FE", "RDA", 8, "mg"},
    {"females over 70", "FIBTG", "AI", 21, "g"},
    {"females over 70", "VITD", "RDA", 20, "\xc2\xb5g"},
    {"pregnancy 14-18", "CA", "RDA", 1300, "mg"},
    {"pregnancy 14-18", "VITA_RAE", "RDA", 750, "\xc2\xb5g"},
    {"pregnancy 14-18", "RETOL", "UL", 2800, "\xc2\xb5g"},
    {"pregnancy 19-30", "FOLDFE", "RDA", 600, "\xc2\xb5g"},
    {"pregnancy 19-30", "FE", "RDA", 27, "mg"},
    {"pregnancy 19-30", "K", "AI", 2900, "mg"},
    {"pregnancy 31-50", "MG", "RDA", 360, "mg"},
    {"pregnancy 31-50", "CHOCDF", "RDA", 175, "g"},
    {"pregnancy 31-50", "PROCNT", "RDA", 71, "g"},
    {"lactation 14-18", "FE", "RDA", 10, "mg"},
    {"lactation 14-18", "K", "AI", 2500, "mg"},
    {"lactation 19-30", "VITA_RAE", "RDA", 1300, "\xc2\xb5g"},
    {"lactation 19-30", "CHOCDF", "RDA", 210, "g"},
    {"lactation 31-50", "FE", "RDA", 9, "mg"},
    {"lactation 31-50", "VITC", "RDA", 120, "mg"},
    {"lactation 31-50", "BIOT", "AI", 35, "\xc2\xb5g"},
    {"lactation 31-50", "ID", "RDA", 290, "\xc2\xb5g"},
};

// The figure of a group's list for a nutrient and kind, by its tagname.
const Intake *find_intake(const std::vector<Intake> &list, const std::string &code,
                          const std::string &kind)
{
    const Intake *found = nullptr;
    for (const Intake &i : list)
        if (strcasecmp(i.code.c_str(), code.c_str()) == 0 && i.kind == kind) {
            EXPECT_EQ(found, nullptr) << "two figures of " << code << " " << kind;
            found = &i;
        }
    return found;
}

TEST(DietaryReferenceStore, FiguresOfThePublishedTables)
{
    OpenStore s(USDA_DB);
    std::set<std::string> groups;
    for (const Figure &f : FIGURES) {
        std::vector<Intake> list = s.intakes(f.group);
        const Intake *i = find_intake(list, f.code, f.kind);
        ASSERT_NE(i, nullptr) << f.group << " " << f.code << " " << f.kind;
        EXPECT_NEAR(in_grams(i->amount, i->unit), in_grams(f.amount, f.unit),
                    in_grams(f.amount, f.unit) * 1e-12)
            << f.group << " " << f.code << " " << f.kind << ": " << i->amount << " " << i->unit;
        EXPECT_FALSE(i->source.empty()) << f.code;
        groups.insert(f.group);
    }
    EXPECT_EQ(groups.size(), sizeof GROUPS / sizeof *GROUPS) << "a group without a checked figure";
}

// Each figure goes to the store's nutrient of its number, in that
// nutrient's unit; where the source lacks it, to a nutrient without
// figures that the import adds (from the id the store notes on), in the
// unit of the first profile or table that names it.  The limits that
// apply to supplements or synthetic forms say so.
TEST(DietaryReferenceStore, NutrientsUnitsAndScopes)
{
    OpenStore s(USDA_DB);
    std::map<int, foodstore::Nutrient> by_id;
    for (const foodstore::Nutrient &n : foodstore::store_nutrients(s.store))
        by_id[n.id] = n;
    std::vector<Intake> list = s.intakes("females 31-50");
    long figureless = foodstore::figureless_nutrients_from(s.store);
    ASSERT_GT(figureless, 0);
    for (const Intake &i : list) {
        ASSERT_TRUE(by_id.count(i.nutrient)) << i.code;
        if (i.nutrient < figureless) {
            EXPECT_EQ(by_id[i.nutrient].number, i.number) << i.code;
        }
        EXPECT_EQ(by_id[i.nutrient].unit, i.unit) << i.code;
    }
    struct Case {
        const char *code, *kind;
        int number;  // 0: the store has none
        const char *unit, *scope_begins;
    } cases[] = {
        {"CU", "RDA", 312, "mg", ""},   // the table's 900 µg
        {"P", "UL", 305, "mg", ""},     // the table's 4 g
        {"CHOLN", "UL", 421, "mg", ""}, // the table's 3.5 g
        {"BIOT", "AI", 0, "\xc2\xb5g", ""},
        {"CLD", "AI", 0, "mg", ""},     // the table's 2.3 g, in the daily values' unit
        {"CR", "AI", 0, "\xc2\xb5g", ""},
        {"MO", "RDA", 0, "\xc2\xb5g", ""},
        {"ID", "UL", 0, "\xc2\xb5g", ""},
        {"VITA_RAE", "RDA", 320, "\xc2\xb5g", ""},
        {"RETOL", "UL", 319, "\xc2\xb5g", ""},
        {"FOLDFE", "RDA", 435, "\xc2\xb5g", ""},
        {"FOLAC", "UL", 431, "\xc2\xb5g", "synthetic folic acid"},
        {"MG", "UL", 304, "mg", "supplements"},
        {"NIA", "UL", 406, "mg", "synthetic niacin"},
        {"TOCPHA", "UL", 323, "mg", "supplemental"},
        {"MG", "RDA", 304, "mg", ""},
        {"VITC", "UL", 401, "mg", ""},
    };
    for (const Case &c : cases) {
        const Intake *i = find_intake(list, c.code, c.kind);
        ASSERT_NE(i, nullptr) << c.code << " " << c.kind;
        EXPECT_EQ(i->number, c.number) << c.code;
        EXPECT_EQ(i->nutrient < figureless, c.number != 0) << c.code;
        EXPECT_EQ(i->unit, c.unit) << c.code;
        EXPECT_EQ(i->scope.substr(0, strlen(c.scope_begins)), c.scope_begins) << c.code;
        EXPECT_EQ(i->scope.empty(), *c.scope_begins == '\0') << c.code << ": " << i->scope;
    }
    const Intake *niacin = find_intake(list, "NIA", "RDA");
    ASSERT_NE(niacin, nullptr);
    EXPECT_NE(niacin->note.find("NE"), std::string::npos) << niacin->note;
    const Intake *folate = find_intake(list, "FOLDFE", "RDA");
    ASSERT_NE(folate, nullptr);
    EXPECT_NE(folate->note.find("DFE"), std::string::npos) << folate->note;
}

// Every nutrient of the tables, for every group the tables give it for:
// a target for each (fat only for infants, fiber for all but them), upper
// limits where set, targets before limits, and no limit below its target.
TEST(DietaryReferenceStore, EveryGroupHasEveryNutrient)
{
    const std::set<std::string> targets = {
        "VITA_RAE", "VITC",  "VITD", "TOCPHA", "VITK1", "THIA",  "RIBF",  "NIA",
        "VITB6A",   "FOLDFE", "VITB12", "PANTAC", "BIOT", "CHOLN", "CA",    "CR",
        "CU",       "FLD",   "ID",   "FE",     "MG",    "MN",    "MO",    "P",
        "SE",       "ZN",    "K",    "NA",     "CLD",   "CHOCDF", "F18D2", "F18D3",
        "PROCNT"};
    // The limits the tables set from 1 year on; for infants only some.
    const std::set<std::string> limits = {
        "RETOL", "VITC", "VITD", "TOCPHA", "NIA", "VITB6A", "FOLAC", "CHOLN", "CA", "CU",
        "FLD",   "ID",   "FE",   "MG",     "MN",  "MO",     "P",     "SE",    "ZN", "NA", "CLD"};
    const std::set<std::string> infant_limits = {"RETOL", "VITD", "CA", "FLD", "FE", "SE", "ZN"};
    OpenStore s(USDA_DB);
    int compared = 0;
    for (const LifeStage &g : s.stages) {
        bool infant = g.to_months != 0 && g.to_months <= 12;
        std::set<std::string> want_targets = targets;
        want_targets.insert(infant ? "FAT" : "FIBTG");
        std::set<std::string> got_targets, got_limits;
        bool limits_begun = false;
        std::map<std::string, double> target_grams;
        for (const Intake &i : foodstore::store_intakes(s.store, g.id)) {
            if (is_upper_limit(i)) {
                limits_begun = true;
                EXPECT_TRUE(got_limits.insert(i.code).second) << g.name << " " << i.code;
                EXPECT_EQ(i.kind, i.code == "NA" ? "CDRR" : "UL") << g.name << " " << i.code;
                // Vitamin A's limit is of retinol, folate's of folic acid:
                // other measures than their targets'.  A limit of
                // supplements alone may be below the target of all intake
                // (magnesium's 350 mg).
                if (target_grams.count(i.code) && i.scope.empty()) {
                    EXPECT_GE(in_grams(i.amount, i.unit), target_grams[i.code])
                        << g.name << " " << i.code;
                    compared++;
                }
            } else {
                EXPECT_FALSE(limits_begun) << g.name << ": a target after the limits";
                EXPECT_TRUE(got_targets.insert(i.code).second) << g.name << " " << i.code;
                // Infants 7-12 months have an RDA of iron, zinc and
                // protein; infants otherwise only AIs.
                bool infant_rda = g.from_months == 6 &&
                                  (i.code == "FE" || i.code == "ZN" || i.code == "PROCNT");
                if (infant) {
                    EXPECT_EQ(i.kind, infant_rda ? "RDA" : "AI") << g.name << " " << i.code;
                }
                target_grams[i.code] = in_grams(i.amount, i.unit);
            }
            EXPECT_GT(i.amount, 0) << g.name << " " << i.code;
        }
        EXPECT_EQ(got_targets, want_targets) << g.name;
        EXPECT_EQ(got_limits, infant ? infant_limits : limits) << g.name;
    }
    EXPECT_GT(compared, 22 * 5);
}

// The energy shares: none for infants, the ranges of 1-3, 4-18 and adults.
TEST(DietaryReferenceStore, EnergyShares)
{
    struct Case {
        const char *group;
        double fat_low, fat_high, carbohydrate_low, carbohydrate_high, protein_low, protein_high;
    } cases[] = {
        {"children 1-3", 30, 40, 45, 65, 5, 20},     {"children 4-8", 25, 35, 45, 65, 10, 30},
        {"males 14-18", 25, 35, 45, 65, 10, 30},     {"females 9-13", 25, 35, 45, 65, 10, 30},
        {"pregnancy 14-18", 25, 35, 45, 65, 10, 30}, {"males 19-30", 20, 35, 45, 65, 10, 35},
        {"females over 70", 20, 35, 45, 65, 10, 35}, {"lactation 31-50", 20, 35, 45, 65, 10, 35},
    };
    OpenStore s(USDA_DB);
    std::map<std::string, int> id;
    for (const LifeStage &g : s.stages)
        id[g.name] = g.id;
    for (const Case &c : cases) {
        std::vector<foodstore::EnergyShareRange> r = foodstore::store_energy_shares(s.store, id[c.group]);
        ASSERT_EQ(r.size(), 3u) << c.group;
        std::map<std::string, std::pair<double, double>> got;
        for (const foodstore::EnergyShareRange &e : r) {
            got[e.nutrient] = {e.low, e.high};
            EXPECT_FALSE(e.source.empty());
        }
        EXPECT_EQ(got["fat"], std::make_pair(c.fat_low, c.fat_high)) << c.group;
        EXPECT_EQ(got["carbohydrate"], std::make_pair(c.carbohydrate_low, c.carbohydrate_high))
            << c.group;
        EXPECT_EQ(got["protein"], std::make_pair(c.protein_low, c.protein_high)) << c.group;
    }
    for (const char *infants : {"infants 0-6 months", "infants 7-12 months"})
        EXPECT_TRUE(foodstore::store_energy_shares(s.store, id[infants]).empty()) << infants;
}

// The IFCT store: its own nutrients by number, biotin, chromium and
// molybdenum by their tagnames, and none for what it lacks.
TEST(DietaryReferenceStore, TheIfctStore)
{
    OpenStore s(IFCT_DB);
    ASSERT_EQ(s.stages.size(), sizeof GROUPS / sizeof *GROUPS);
    std::vector<Intake> list = s.intakes("males 19-30");
    struct Case {
        const char *code, *kind;
        bool in_store;
        double amount;
        const char *unit;
    } cases[] = {
        {"CU", "RDA", true, 0.9, "mg"},
        {"BIOT", "AI", true, 30, "\xc2\xb5g"},
        {"CR", "AI", true, 35, "\xc2\xb5g"},
        {"MO", "UL", true, 2000, "\xc2\xb5g"},
        {"VITA_RAE", "RDA", false, 900, "\xc2\xb5g"},
        {"FOLDFE", "RDA", false, 400, "\xc2\xb5g"},
        {"CHOLN", "UL", false, 3500, "mg"},
        {"RETOL", "UL", true, 3000, "\xc2\xb5g"},
        {"NA", "CDRR", true, 2300, "mg"},
    };
    for (const Case &c : cases) {
        const Intake *i = find_intake(list, c.code, c.kind);
        ASSERT_NE(i, nullptr) << c.code;
        long figureless = foodstore::figureless_nutrients_from(s.store);
        EXPECT_EQ(figureless == 0 || i->nutrient < figureless, c.in_store) << c.code;
        EXPECT_EQ(i->unit, c.unit) << c.code;
        EXPECT_DOUBLE_EQ(i->amount, c.amount) << c.code;
    }
}

// A store of version 2 has no intakes and is still read; one of a
// version after this one's is not.
TEST(DietaryReferenceStore, AStoreOfVersionTwo)
{
    char dir[] = "/tmp/nutr_unit_dri_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    std::string path = std::string(dir) + "/foods.sqlite";
    {
        std::ifstream in(USDA_DB + "/foods.sqlite", std::ios::binary);
        std::ofstream out(path, std::ios::binary);
        out << in.rdbuf();
        ASSERT_TRUE(out.good());
    }
    auto set_version = [&](const char *sql) {
        foodstore::Connection c;
        ASSERT_TRUE(foodstore::open_connection(c, path, foodstore::OPEN_WRITE));
        foodstore::execute(c, sql);
        foodstore::close_connection(c);
    };
    set_version("DROP TABLE intakes; DROP TABLE energy_shares; DROP TABLE life_stages;"
                " UPDATE meta SET value = '2' WHERE key = 'schema_version';"
                " PRAGMA user_version = 2;");
    {
        ReferenceStore store;
        ASSERT_TRUE(foodstore::open_reference(store, dir));
        EXPECT_FALSE(foodstore::store_has_intakes(store));
        EXPECT_TRUE(foodstore::store_life_stages(store).empty());
        EXPECT_TRUE(foodstore::store_intakes(store, 1).empty());
        EXPECT_TRUE(foodstore::store_energy_shares(store, 1).empty());
        EXPECT_FALSE(foodstore::store_profiles(store).empty());
        foodstore::close_reference(store);
    }
    set_version("UPDATE meta SET value = '4' WHERE key = 'schema_version'; PRAGMA user_version = 4;");
    EXPECT_EXIT(
        {
            ReferenceStore store;
            foodstore::open_reference(store, dir);
            exit(0);
        },
        testing::ExitedWithCode(1), "not a food store of version 3");
    unlink(path.c_str());
    rmdir(dir);
}

// The group of a person at the edges of the ages and conditions.
TEST(LifeStageOf, TheEdgesOfTheGroups)
{
    struct Case {
        bool female;
        int months;
        const char *condition;
        const char *group;  // "" for none
    } cases[] = {
        {false, 0, "", "infants 0-6 months"},
        {true, 5, "", "infants 0-6 months"},
        {false, 6, "", "infants 7-12 months"},  // in the seventh month
        {true, 11, "", "infants 7-12 months"},
        {false, 12, "", "children 1-3"},
        {true, 47, "", "children 1-3"},
        {false, 48, "", "children 4-8"},
        {true, 107, "", "children 4-8"},
        {false, 108, "", "males 9-13"},
        {true, 108, "", "females 9-13"},
        {true, 18 * 12 + 11, "", "females 14-18"},
        {true, 19 * 12, "", "females 19-30"},
        {false, 18 * 12 + 11, "", "males 14-18"},
        {false, 19 * 12, "", "males 19-30"},
        {false, 50 * 12 + 11, "", "males 31-50"},
        {false, 51 * 12, "", "males 51-70"},
        {false, 70 * 12 + 11, "", "males 51-70"},
        {false, 71 * 12, "", "males over 70"},
        {true, 70 * 12, "", "females 51-70"},
        {true, 71 * 12, "", "females over 70"},
        {true, 105 * 12, "", "females over 70"},
        {true, 14 * 12, "pregnancy", "pregnancy 14-18"},
        {true, 13 * 12 + 11, "pregnancy", ""},
        {true, 25 * 12, "pregnancy", "pregnancy 19-30"},
        {true, 50 * 12 + 11, "pregnancy", "pregnancy 31-50"},
        {true, 51 * 12, "pregnancy", ""},
        {true, 60 * 12, "pregnancy", ""},
        {false, 30 * 12, "pregnancy", ""},
        {true, 18 * 12 + 11, "lactation", "lactation 14-18"},
        {true, 31 * 12, "lactation", "lactation 31-50"},
        {true, 13 * 12, "lactation", ""},
        {false, 30 * 12, "lactation", ""},
        {true, 6, "lactation", ""},
    };
    OpenStore s(USDA_DB);
    ASSERT_FALSE(s.stages.empty());
    for (const Case &c : cases) {
        int i = foodstore::life_stage_of(s.stages, c.female, c.months, c.condition);
        std::string got = i < 0 ? "" : s.stages[static_cast<size_t>(i)].name;
        EXPECT_EQ(got, c.group) << (c.female ? "female " : "male ") << c.months << " months "
                                << c.condition;
    }
    EXPECT_EQ(foodstore::life_stage_of({}, true, 300, ""), -1);
}

// The estimated energy requirement: each figure worked here from the
// equations of the 2005 DRI report on macronutrients (weight kg, height
// m, age in completed years; the activity coefficients by level).
TEST(EstimatedEnergyRequirement, EveryKindOfEquation)
{
    struct Case {
        const char *who;
        PersonFigures p;
        double kcal;
    } cases[] = {
        {"infant 2 months", {false, 2, 5.5, 58, ACTIVITY_SEDENTARY, 0, 0}, 89 * 5.5 - 100 + 175},
        {"infant 3 months", {true, 3, 6.0, 60, ACTIVITY_SEDENTARY, 0, 0}, 89 * 6.0 - 100 + 175},
        {"infant 5 months", {true, 5, 7.0, 64, ACTIVITY_SEDENTARY, 0, 0}, 89 * 7.0 - 100 + 56},
        {"infant 9 months", {false, 9, 9.0, 72, ACTIVITY_ACTIVE, 0, 0}, 89 * 9.0 - 100 + 22},
        {"toddler 20 months", {true, 20, 11.0, 84, ACTIVITY_VERY, 0, 0}, 89 * 11.0 - 100 + 20},
        {"toddler 35 months", {false, 35, 13.5, 94, ACTIVITY_LOW, 0, 0}, 89 * 13.5 - 100 + 20},
        {"boy 3", {false, 36, 14.0, 95, ACTIVITY_SEDENTARY, 0, 0},
         88.5 - 61.9 * 3 + 1.00 * (26.7 * 14.0 + 903 * 0.95) + 20},
        {"boy 5", {false, 5 * 12 + 4, 19.0, 110, ACTIVITY_ACTIVE, 0, 0},
         88.5 - 61.9 * 5 + 1.26 * (26.7 * 19.0 + 903 * 1.10) + 20},
        {"girl 5", {true, 5 * 12, 18.0, 108, ACTIVITY_LOW, 0, 0},
         135.3 - 30.8 * 5 + 1.16 * (10.0 * 18.0 + 934 * 1.08) + 20},
        {"girl 8 years 11 months", {true, 8 * 12 + 11, 27.0, 130, ACTIVITY_VERY, 0, 0},
         135.3 - 30.8 * 8 + 1.56 * (10.0 * 27.0 + 934 * 1.30) + 20},
        {"girl 9", {true, 9 * 12, 28.0, 132, ACTIVITY_VERY, 0, 0},
         135.3 - 30.8 * 9 + 1.56 * (10.0 * 28.0 + 934 * 1.32) + 25},
        {"boy 15", {false, 15 * 12 + 7, 60.0, 172, ACTIVITY_VERY, 0, 0},
         88.5 - 61.9 * 15 + 1.42 * (26.7 * 60.0 + 903 * 1.72) + 25},
        {"girl 15", {true, 15 * 12, 55.0, 163, ACTIVITY_SEDENTARY, 0, 0},
         135.3 - 30.8 * 15 + 1.00 * (10.0 * 55.0 + 934 * 1.63) + 25},
        {"boy 18 years 11 months", {false, 18 * 12 + 11, 68.0, 178, ACTIVITY_LOW, 0, 0},
         88.5 - 61.9 * 18 + 1.13 * (26.7 * 68.0 + 903 * 1.78) + 25},
        {"man 19", {false, 19 * 12, 68.0, 178, ACTIVITY_LOW, 0, 0},
         662 - 9.53 * 19 + 1.11 * (15.91 * 68.0 + 539.6 * 1.78)},
        {"man 30 sedentary", {false, 30 * 12 + 11, 70.0, 175, ACTIVITY_SEDENTARY, 0, 0},
         662 - 9.53 * 30 + 1.00 * (15.91 * 70.0 + 539.6 * 1.75)},
        {"man 30 low active", {false, 30 * 12 + 11, 70.0, 175, ACTIVITY_LOW, 0, 0},
         662 - 9.53 * 30 + 1.11 * (15.91 * 70.0 + 539.6 * 1.75)},
        {"man 30 active", {false, 30 * 12 + 11, 70.0, 175, ACTIVITY_ACTIVE, 0, 0},
         662 - 9.53 * 30 + 1.25 * (15.91 * 70.0 + 539.6 * 1.75)},
        {"man 30 very active", {false, 30 * 12 + 11, 70.0, 175, ACTIVITY_VERY, 0, 0},
         662 - 9.53 * 30 + 1.48 * (15.91 * 70.0 + 539.6 * 1.75)},
        {"woman 30 sedentary", {true, 30 * 12, 60.0, 165, ACTIVITY_SEDENTARY, 0, 0},
         354 - 6.91 * 30 + 1.00 * (9.36 * 60.0 + 726 * 1.65)},
        {"woman 30 low active", {true, 30 * 12, 60.0, 165, ACTIVITY_LOW, 0, 0},
         354 - 6.91 * 30 + 1.12 * (9.36 * 60.0 + 726 * 1.65)},
        {"woman 30 active", {true, 30 * 12, 60.0, 165, ACTIVITY_ACTIVE, 0, 0},
         354 - 6.91 * 30 + 1.27 * (9.36 * 60.0 + 726 * 1.65)},
        {"woman 30 very active", {true, 30 * 12, 60.0, 165, ACTIVITY_VERY, 0, 0},
         354 - 6.91 * 30 + 1.45 * (9.36 * 60.0 + 726 * 1.65)},
        {"man 75", {false, 75 * 12 + 6, 72.0, 170, ACTIVITY_LOW, 0, 0},
         662 - 9.53 * 75 + 1.11 * (15.91 * 72.0 + 539.6 * 1.70)},
        {"woman 75", {true, 75 * 12, 58.0, 158, ACTIVITY_SEDENTARY, 0, 0},
         354 - 6.91 * 75 + 1.00 * (9.36 * 58.0 + 726 * 1.58)},
        {"pregnant 28, first trimester", {true, 28 * 12, 62.0, 165, ACTIVITY_LOW, 1, 0},
         354 - 6.91 * 28 + 1.12 * (9.36 * 62.0 + 726 * 1.65) + 0},
        {"pregnant 28, second trimester", {true, 28 * 12, 62.0, 165, ACTIVITY_LOW, 2, 0},
         354 - 6.91 * 28 + 1.12 * (9.36 * 62.0 + 726 * 1.65) + 340},
        {"pregnant 28, third trimester", {true, 28 * 12, 62.0, 165, ACTIVITY_LOW, 3, 0},
         354 - 6.91 * 28 + 1.12 * (9.36 * 62.0 + 726 * 1.65) + 452},
        {"pregnant 17, second trimester", {true, 17 * 12, 57.0, 162, ACTIVITY_ACTIVE, 2, 0},
         135.3 - 30.8 * 17 + 1.31 * (10.0 * 57.0 + 934 * 1.62) + 25 + 340},
        {"lactating 32, first six months", {true, 32 * 12, 64.0, 166, ACTIVITY_ACTIVE, 0, 1},
         354 - 6.91 * 32 + 1.27 * (9.36 * 64.0 + 726 * 1.66) + 330},
        {"lactating 32, second six months", {true, 32 * 12, 64.0, 166, ACTIVITY_ACTIVE, 0, 2},
         354 - 6.91 * 32 + 1.27 * (9.36 * 64.0 + 726 * 1.66) + 400},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(estimated_energy_requirement(c.p), c.kcal, 1e-9) << c.who;
}

}  // namespace
