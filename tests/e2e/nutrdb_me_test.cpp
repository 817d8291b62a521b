// The person and their targets: the Dietary Reference Intakes of their
// life stage, with upper limits, their energy requirement, and the
// reports measured against them.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"

namespace {

using nlohmann::json;

const json *target_of(const json &me, const std::string &code)
{
    for (const json &t : me["targets"])
        if (t["code"] == code)
            return &t;
    return nullptr;
}

struct Figure {
    const char *code;
    double target;      // NAN: none
    const char *kind;
    double upper;       // NAN: none
    bool scoped;        // the limit is of supplements or synthetic forms only
};

struct Person {
    std::vector<std::string> options;
    const char *group;
    double energy_kcal;  // NAN: not known
    std::vector<Figure> figures;
};

// The figures as the National Academies' DRI summary tables give them
// (RDA and AI of vitamins, elements and macronutrients; UL of vitamins
// and elements; calcium and vitamin D as of 2011, sodium and potassium as
// of 2019), typed here from the tables, and the energy worked out by hand
// from the EER equations of the 2005 macronutrient report.
const Person people[] = {
    // 354 - 6.91 x 35 + 1.27 x (9.36 x 62 + 726 x 1.68)
    {{"--sex", "female", "--age", "35", "--weight", "62", "--height", "168", "--activity", "active"},
     "females 31-50",
     354 - 6.91 * 35 + 1.27 * (9.36 * 62 + 726 * 1.68),
     {{"FE", 18, "RDA", 45, false},
      {"CA", 1000, "RDA", 2500, false},
      {"VITC", 75, "RDA", 2000, false},
      {"MG", 320, "RDA", 350, true},
      {"NA", 1500, "AI", 2300, false},
      {"K", 2600, "AI", NAN, false},
      {"FIBTG", 25, "AI", NAN, false},
      {"PROCNT", 46, "RDA", NAN, false},
      {"VITD", 15, "RDA", 100, false},
      {"ZN", 8, "RDA", 40, false},
      {"SE", 55, "RDA", 400, false},
      {"VITA_RAE", 700, "RDA", NAN, false},
      {"VITB12", 2.4, "RDA", NAN, false}}},
    // 662 - 9.53 x 75 + 1.00 x (15.91 x 80 + 539.6 x 1.75)
    {{"--sex", "male", "--age", "75", "--weight", "80", "--height", "175", "--activity", "sedentary"},
     "males over 70",
     662 - 9.53 * 75 + 1.00 * (15.91 * 80 + 539.6 * 1.75),
     {{"VITD", 20, "RDA", 100, false},
      {"CA", 1200, "RDA", 2000, false},
      {"VITB6A", 1.7, "RDA", 100, false},
      {"FIBTG", 30, "AI", NAN, false},
      {"FE", 8, "RDA", 45, false},
      {"MG", 420, "RDA", 350, true},
      {"K", 3400, "AI", NAN, false},
      {"P", 700, "RDA", 3000, false}}},
    // Boys 3-8: 88.5 - 61.9 x 6 + 1.13 x (26.7 x 21 + 903 x 1.16) + 20
    {{"--sex", "male", "--age", "6", "--weight", "21", "--height", "116", "--activity", "low"},
     "children 4-8",
     88.5 - 61.9 * 6 + 1.13 * (26.7 * 21 + 903 * 1.16) + 20,
     {{"FE", 10, "RDA", 40, false},
      {"CA", 1000, "RDA", 2500, false},
      {"VITC", 25, "RDA", 650, false},
      {"ZN", 5, "RDA", 12, false},
      {"NA", 1000, "AI", 1500, false},
      {"PROCNT", 19, "RDA", NAN, false}}},
    // Infants 4-6 months (0.4 years is 4 completed months): 89 x 7.5 - 100 + 56
    {{"--age", "0.4", "--weight", "7.5", "--height", "66", "--activity", "sedentary", "--sex", "female"},
     "infants 0-6 months",
     89 * 7.5 - 100 + 56,
     {{"CA", 200, "AI", 1000, false}, {"FE", 0.27, "AI", 40, false}, {"VITC", 40, "AI", NAN, false},
      {"PROCNT", 9.1, "AI", NAN, false}}},
    // 354 - 6.91 x 28 + 1.27 x (9.36 x 65 + 726 x 1.65) + 340
    {{"--sex", "female", "--age", "28", "--weight", "65", "--height", "165", "--activity", "active",
      "--pregnant", "2"},
     "pregnancy 19-30",
     354 - 6.91 * 28 + 1.27 * (9.36 * 65 + 726 * 1.65) + 340,
     {{"FE", 27, "RDA", 45, false}, {"CA", 1000, "RDA", 2500, false}, {"VITC", 85, "RDA", 2000, false},
      {"ZN", 11, "RDA", 40, false}, {"PROCNT", 71, "RDA", NAN, false}}},
    // 354 - 6.91 x 32 + 1.12 x (9.36 x 60 + 726 x 1.60) + 330
    {{"--sex", "female", "--age", "32", "--weight", "60", "--height", "160", "--activity", "low",
      "--lactating", "1"},
     "lactation 31-50",
     354 - 6.91 * 32 + 1.12 * (9.36 * 60 + 726 * 1.60) + 330,
     {{"FE", 9, "RDA", 45, false}, {"VITC", 120, "RDA", 2000, false}, {"ZN", 12, "RDA", 40, false},
      {"VITA_RAE", 1300, "RDA", NAN, false}}},
    // Without weight and height there is no energy, but there are targets.
    {{"--sex", "male", "--age", "16"},
     "males 14-18",
     NAN,
     {{"CA", 1300, "RDA", 3000, false}, {"FE", 11, "RDA", 45, false}, {"ZN", 11, "RDA", 34, false},
      {"VITC", 75, "RDA", 1800, false}}},
};

TEST(NutrdbMe, TargetsAndEnergyOfEachLifeStage)
{
    for (const Person &p : people) {
        e2e::ScratchDatabase db;
        std::vector<std::string> set = {"me"};
        set.insert(set.end(), p.options.begin(), p.options.end());
        e2e::Run r = db.nutrdb(set);
        ASSERT_EQ(r.code, 0) << p.group << ": " << r.err;
        json me = db.ok_json({"me"});
        EXPECT_EQ(me["group"], p.group);
        if (std::isnan(p.energy_kcal))
            EXPECT_TRUE(me["energy_kcal"].is_null()) << p.group;
        else
            EXPECT_NEAR(me["energy_kcal"].get<double>(), p.energy_kcal, 1e-6) << p.group;
        for (const Figure &f : p.figures) {
            const json *t = target_of(me, f.code);
            ASSERT_NE(t, nullptr) << p.group << " " << f.code;
            if (std::isnan(f.target)) {
                EXPECT_TRUE((*t)["target"].is_null()) << p.group << " " << f.code;
            } else {
                EXPECT_NEAR((*t)["target"].get<double>(), f.target, 1e-9) << p.group << " " << f.code;
                EXPECT_EQ((*t)["kind"], f.kind) << p.group << " " << f.code;
            }
            if (std::isnan(f.upper)) {
                EXPECT_TRUE((*t)["upper_limit"].is_null()) << p.group << " " << f.code;
            } else {
                EXPECT_NEAR((*t)["upper_limit"].get<double>(), f.upper, 1e-9) << p.group << " " << f.code;
                EXPECT_EQ((*t)["upper_limit_note"].is_string(), f.scoped) << p.group << " " << f.code;
            }
        }
    }
}

TEST(NutrdbMe, EnergySharesByAge)
{
    struct Case {
        const char *age;
        double fat[2], carbohydrate[2], protein[2];
    } cases[] = {
        {"2", {30, 40}, {45, 65}, {5, 20}},
        {"10", {25, 35}, {45, 65}, {10, 30}},
        {"40", {20, 35}, {45, 65}, {10, 35}},
    };
    for (const Case &c : cases) {
        e2e::ScratchDatabase db;
        ASSERT_EQ(db.nutrdb({"me", "--sex", "female", "--age", c.age}).code, 0);
        json shares = db.ok_json({"me"})["energy_shares"];
        EXPECT_EQ(shares["fat"], json({c.fat[0], c.fat[1]})) << c.age;
        EXPECT_EQ(shares["carbohydrate"], json({c.carbohydrate[0], c.carbohydrate[1]})) << c.age;
        EXPECT_EQ(shares["protein"], json({c.protein[0], c.protein[1]})) << c.age;
    }
}

// What the person does not say again stays; a new age replaces a date of
// birth; a lactation ends a pregnancy.
TEST(NutrdbMe, WhatIsNotSaidStays)
{
    e2e::ScratchDatabase db;
    ASSERT_EQ(db.nutrdb({"me", "--sex", "female", "--born", "1990-01-15", "--weight", "60"}).code, 0);
    ASSERT_EQ(db.nutrdb({"me", "--height", "165", "--pregnant", "3"}).code, 0);
    json person = db.ok_json({"me"})["person"];
    EXPECT_EQ(person["sex"], "female");
    EXPECT_EQ(person["born"], "1990-01-15");
    EXPECT_EQ(person["weight_kg"], 60);
    EXPECT_EQ(person["height_cm"], 165);
    EXPECT_EQ(person["pregnant"], 3);
    ASSERT_EQ(db.nutrdb({"me", "--age", "40", "--lactating", "2"}).code, 0);
    person = db.ok_json({"me"})["person"];
    EXPECT_TRUE(person["born"].is_null());
    EXPECT_EQ(person["age_years"], 40);
    EXPECT_EQ(person["pregnant"], 0);
    EXPECT_EQ(person["lactating"], 2);
    EXPECT_EQ(db.ok_json({"me"})["group"], "lactation 31-50");
}

// A person outside the tables, or options that can't be read: one line,
// exit 2, nothing written.
TEST(NutrdbMe, APersonOutsideTheTablesIsRefused)
{
    const std::vector<std::vector<std::string>> bad = {
        {"--age", "300"},
        {"--age", "-1"},
        {"--age", "thirty"},
        {"--weight", "0"},
        {"--weight", "-5"},
        {"--weight", "0.0001"},
        {"--weight", "701"},
        {"--height", "5"},
        {"--height", "301"},
        {"--height", "0"},
        {"--sex", "male", "--pregnant", "1"},
        {"--pregnant", "1"},
        {"--sex", "female", "--age", "60", "--pregnant", "2"},
        {"--sex", "female", "--age", "12", "--lactating", "1"},
        {"--sex", "other"},
        {"--activity", "lazy"},
        {"--pregnant", "4"},
        {"--lactating", "3"},
        {"--age", "30", "--born", "1990-01-01"},
        {"--born", "2999-01-01"},
        {"--born", "1990-02-30"},
        {"--sex"},
        {"somebody"},
    };
    for (const std::vector<std::string> &options : bad) {
        e2e::ScratchDatabase db;
        std::vector<std::string> args = {"me"};
        args.insert(args.end(), options.begin(), options.end());
        e2e::Run r = db.nutrdb(args);
        std::string shown = options[0] + " " + (options.size() > 1 ? options[1] : "");
        EXPECT_EQ(r.code, 2) << shown;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << shown << "\n" << r.err;
        EXPECT_EQ(r.out, "") << shown;
        EXPECT_FALSE(db.dir.exists("personal.sqlite")) << shown;
    }
}

// With a person set, reports measure against their targets unless a
// profile is named; without one, against the default profile.
TEST(NutrdbMe, ReportsUseThePersonsTargetsUnlessAProfileIsNamed)
{
    e2e::ScratchDatabase db;
    auto calcium = [](const json &report) {
        for (const json &n : report["nutrients"])
            if (n["code"] == "CA")
                return n["daily_amount"].get<double>();
        return -1.0;
    };
    json before = db.ok_json({"show", "01123"});
    EXPECT_EQ(before["profile"], "fda-dv-2016");
    EXPECT_EQ(calcium(before), 1300);
    ASSERT_EQ(db.nutrdb({"me", "--sex", "female", "--age", "35", "--weight", "62", "--height", "168",
                         "--activity", "active"})
                  .code,
              0);
    json shown = db.ok_json({"show", "01123"});
    EXPECT_TRUE(shown["profile"].is_null());
    EXPECT_EQ(shown["targets"], "females 31-50");
    EXPECT_EQ(calcium(shown), 1000);
    EXPECT_NEAR(shown["energy"]["requirement_kcal"].get<double>(),
                354 - 6.91 * 35 + 1.27 * (9.36 * 62 + 726 * 1.68), 1e-6);
    EXPECT_EQ(shown["energy_share_ranges"]["fat"], json({20, 35}));
    EXPECT_EQ(calcium(db.ok_json({"show", "--profile", "fda-dv-2016", "01123"})), 1300);

    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "01123", "100g"}).code, 0);
    json day = db.ok_json({"log", "--date", "2024-05-01"});
    EXPECT_EQ(day["targets"], "females 31-50");
    e2e::Run table = db.nutrdb({"log", "--date", "2024-05-01"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("Totals against the targets of females 31-50:"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("kcal a day of females 31-50"), std::string::npos) << table.out;
}

}  // namespace
