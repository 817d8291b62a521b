// Faults found by trying the person, the targets, gaps, rank, use and
// where with hostile input: each case here failed once.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"

namespace {

using nlohmann::json;

// An export with no rows but the person given.
std::string export_with_person(const json &person)
{
    json doc = {{"format", "nutrdb-export"},
                {"version", 1},
                {"numbers_given", {{"diary", 0}, {"own_foods", 0}, {"recipes", 0}}},
                {"diary", json::array()},
                {"own_foods", json::array()},
                {"recipes", json::array()},
                {"portions", json::array()},
                {"person", person}};
    return doc.dump();
}

json a_person()
{
    return {{"sex", "female"}, {"born", ""},        {"age_years", 30.0}, {"age_on", "2024-01-01"},
            {"weight_kg", 60.0}, {"height_cm", 165.0}, {"activity", "low"},  {"pregnant", 0},
            {"lactating", 0}};
}

// An age of more years than an int holds in months was taken, and the
// person kept without an age at all.
TEST(NutrdbReview, AnAgeBeyondTheTablesIsRefusedHoweverLarge)
{
    for (const char *age : {"125", "10000000000", "179000000", "99999999999999999999"}) {
        e2e::ScratchDatabase db;
        e2e::Run r = db.nutrdb({"me", "--sex", "female", "--age", age});
        EXPECT_EQ(r.code, 2) << age;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << age << "\n" << r.err;
        EXPECT_EQ(r.out, "") << age;
        EXPECT_FALSE(db.dir.exists("personal.sqlite")) << age;
    }
}

// Pregnancy and lactation given at once were taken as whichever was read
// last; 0 for one beside the other is no contradiction.
TEST(NutrdbReview, PregnancyAndLactationAtOnceAreRefused)
{
    const std::vector<std::string> person = {"me", "--sex", "female", "--age", "30"};
    for (const std::vector<std::string> &both :
         std::vector<std::vector<std::string>>{{"--pregnant", "2", "--lactating", "1"},
                                               {"--lactating", "1", "--pregnant", "2"}}) {
        e2e::ScratchDatabase db;
        std::vector<std::string> args = person;
        args.insert(args.end(), both.begin(), both.end());
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, 2) << both[0];
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        EXPECT_FALSE(db.dir.exists("personal.sqlite")) << both[0];
    }
    e2e::ScratchDatabase db;
    std::vector<std::string> args = person;
    args.insert(args.end(), {"--pregnant", "0", "--lactating", "2"});
    ASSERT_EQ(db.nutrdb(args).code, 0);
    json me = db.ok_json({"me"});
    EXPECT_EQ(me["person"]["lactating"], 2);
    EXPECT_EQ(me["person"]["pregnant"], 0);
}

// A restored person is checked as me checks one: the dates are days of
// the calendar, an age has the day it was given, and an age and a
// birth date do not both stand.
TEST(NutrdbReview, RestoreRefusesAPersonMeWouldRefuse)
{
    struct Case {
        const char *what;
        json change;   // the members replaced in a_person()
    };
    const std::vector<Case> bad = {
        {"an age of 1e308 years", {{"age_years", 1e308}}},
        {"an age of 1e10 years", {{"age_years", 1e10}}},
        {"a birth date that is no date", {{"born", "garbage"}, {"age_years", nullptr}, {"age_on", ""}}},
        {"the 30th of February", {{"born", "2024-02-30"}, {"age_years", nullptr}, {"age_on", ""}}},
        {"a birth date beside an age", {{"born", "1990-01-01"}}},
        {"an age without its day", {{"age_on", ""}}},
        {"an age given on no day", {{"age_on", "2023-13-01"}}},
    };
    for (const Case &c : bad) {
        e2e::ScratchDatabase db;
        json person = a_person();
        person.update(c.change);
        db.dir.write("in.json", export_with_person(person));
        e2e::Run r = db.nutrdb({"restore", db.dir.file("in.json")});
        EXPECT_EQ(r.code, 2) << c.what;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find("/person"), std::string::npos) << c.what << "\n" << r.err;
        EXPECT_TRUE(db.ok_json({"me"})["person"].is_null()) << c.what;
    }

    // A leap day is a day, and the age it gives is shown.
    e2e::ScratchDatabase db;
    json person = a_person();
    person.update({{"born", "2024-02-29"}, {"age_years", nullptr}, {"age_on", ""}});
    db.dir.write("in.json", export_with_person(person));
    e2e::Run r = db.nutrdb({"restore", db.dir.file("in.json")});
    ASSERT_EQ(r.code, 0) << r.err;
    json me = db.ok_json({"me"});
    EXPECT_EQ(me["person"]["born"], "2024-02-29");
    EXPECT_TRUE(me["person"]["age_months"].is_number());
}

}  // namespace

namespace {

// A profile's figure that is an amount to stay under (an upper limit of
// a profile of limits, the daily value of saturated fat, cholesterol or
// sodium) was taken for a target, and gaps suggested eating more of it.
TEST(NutrdbReview, GapsNeverAsksForMoreOfWhatALimitCaps)
{
    struct Case {
        const char *profile;
        std::vector<std::string> short_of;       // gaps below target, among them
        std::vector<std::string> never_short_of;
        std::vector<std::string> over;           // gaps above the upper limit
    };
    // 100 g of raw egg (usda:01123: 12.6 g protein, 3.13 g saturated fat,
    // 372 mg cholesterol, 142 mg sodium, 56 mg calcium) and 10 g of table
    // salt (usda:02047: 3876 mg sodium): sodium above its limit of 2300 mg.
    const std::vector<Case> cases = {
        {"fda-dv-2016", {"PROCNT", "CA"}, {"FASAT", "CHOLE", "NA"}, {"NA"}},
        {"dri-ul-19-50", {}, {"CA", "FE", "NA", "ZN", "VITC"}, {"NA"}},
        {"dri-women-19-50", {"PROCNT", "CA"}, {}, {"NA"}},
    };
    e2e::ScratchDatabase db;
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "usda:01123", "100g"}).code, 0);
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "usda:02047", "10g"}).code, 0);
    for (const Case &c : cases) {
        json doc = db.ok_json({"gaps", "--date", "2024-05-01", "--profile", c.profile});
        std::map<std::string, std::string> gap;
        for (const json &g : doc["gaps"])
            gap[g["code"].get<std::string>()] = g["gap"].get<std::string>();
        for (const std::string &code : c.short_of)
            EXPECT_EQ(gap[code], "below target") << c.profile << " " << code;
        for (const std::string &code : c.never_short_of)
            EXPECT_NE(gap[code], "below target") << c.profile << " " << code;
        for (const std::string &code : c.over)
            EXPECT_EQ(gap[code], "above upper limit") << c.profile << " " << code;
    }
}

}  // namespace

namespace {

// The remembered directory is a line of its file: a directory whose
// name held a line end was remembered cut at it, another directory (or
// none), and told as used.
TEST(NutrdbReview, ADirectoryNamedWithALineEndIsNotRemembered)
{
    e2e::TempDir home;
    std::string db = home.file("db"), odd = home.file("db\nelsewhere");
    std::string config = home.file("config/nutrdb/database");
    ASSERT_EQ(mkdir(odd.c_str(), 0755), 0);
    home.write("db\nelsewhere/foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db/foods.sqlite"));
    ASSERT_EQ(mkdir(db.c_str(), 0755), 0);
    home.write("db/foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db/foods.sqlite"));
    e2e::Options o;
    o.env = {"NUTRDB", "HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.file("config")};
    ASSERT_EQ(e2e::run(e2e::nutrdb(), {"use", db}, home.path(), o).code, 0);
    std::string remembered = e2e::slurp(config);
    ASSERT_EQ(remembered, db + "\n");

    const std::vector<std::vector<std::string>> runs = {
        {"use", odd},
        {"init", home.file("new\none")},
    };
    for (const std::vector<std::string> &args : runs) {
        e2e::Run r = e2e::run(e2e::nutrdb(), args, home.path(), o);
        EXPECT_EQ(r.code, 2) << args[0];
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << args[0] << "\n" << r.err;
        EXPECT_EQ(r.out, "") << args[0];
        EXPECT_EQ(e2e::slurp(config), remembered) << args[0];
    }
    EXPECT_FALSE(home.exists("new\none"));
}

}  // namespace

namespace {

// The energy of infants and toddlers is of their weight alone, yet was
// unknown until sex, height and activity were given too; and the adults'
// equations fell below 0 at a weight and height far below anyone's, an
// energy the reports measured against.
TEST(NutrdbReview, TheEnergyIsKnownFromWhatItsEquationTakesAndAbove0)
{
    struct Case {
        std::vector<std::string> options;
        double kcal;   // NAN: not known
    };
    // 89 x weight - 100 plus the deposition of the completed months:
    // 175 to 3 months, 56 to 6, 22 to 12, 20 to 35.
    const std::vector<Case> cases = {
        {{"--age", "0.25", "--weight", "6"}, 89 * 6.0 - 100 + 175},
        {{"--age", "0.5", "--weight", "7.5"}, 89 * 7.5 - 100 + 56},
        {{"--age", "0.75", "--weight", "9"}, 89 * 9.0 - 100 + 22},
        {{"--age", "2.9", "--weight", "13.5", "--sex", "male"}, 89 * 13.5 - 100 + 20},
        {{"--age", "1"}, NAN},
        // From 3 years the equations need all of the person.
        {{"--age", "3", "--weight", "14", "--sex", "male"}, NAN},
        // 354 - 6.91 x 124 + 1.00 x (9.36 x 1 + 726 x 0.5) is -130.
        {{"--age", "124", "--weight", "1", "--height", "50", "--sex", "female", "--activity", "sedentary"}, NAN},
        // 354 - 6.91 x 100 + 1.00 x (9.36 x 2 + 726 x 0.5) is 44.7.
        {{"--age", "100", "--weight", "2", "--height", "50", "--sex", "female", "--activity", "sedentary"},
         354 - 6.91 * 100 + 1.00 * (9.36 * 2 + 726 * 0.5)},
    };
    for (const Case &c : cases) {
        e2e::ScratchDatabase db;
        std::vector<std::string> args = {"me"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(db.nutrdb(args).code, 0) << c.options[1];
        json me = db.ok_json({"me"});
        if (std::isnan(c.kcal)) {
            EXPECT_TRUE(me["energy_kcal"].is_null()) << c.options[1];
            EXPECT_TRUE(me["no_energy"].is_string()) << c.options[1];
        } else {
            ASSERT_TRUE(me["energy_kcal"].is_number()) << c.options[1] << " " << me.dump();
            EXPECT_NEAR(me["energy_kcal"].get<double>(), c.kcal, 1e-6) << c.options[1];
        }
    }
}

}  // namespace

namespace {

// A usage error names the command's synopsis in its one line: me's was
// of two, and its line end stood in the message as ^J.
TEST(NutrdbReview, EveryUsageErrorIsOneLineWithTheSynopsisWhole)
{
    e2e::ScratchDatabase db;
    const char *commands[] = {"init", "use",    "where",   "find",    "rank", "show",
                              "log",  "food",   "portion", "recipe",  "export", "restore",
                              "me",   "gaps",   "profiles"};
    for (const char *command : commands) {
        e2e::Run r = db.nutrdb({command, "--no-such-option"});
        EXPECT_EQ(r.code, 2) << command;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << command << "\n" << r.err;
        EXPECT_EQ(r.err.find("^J"), std::string::npos) << command << "\n" << r.err;
        EXPECT_NE(r.err.find(std::string("(usage: nutrdb ") + command), std::string::npos) << r.err;
    }
}

}  // namespace

namespace {

// The last days of the calendar a date may name are days as any other:
// a day's listing, a week up to it, its gaps; a run of days is counted
// by days, not by the order of the dates' texts.
TEST(NutrdbReview, TheLastDaysOfTheCalendarAreDaysAsAnyOther)
{
    e2e::ScratchDatabase db;
    struct Case {
        std::vector<std::string> args;
        int code;
    } cases[] = {
        {{"log", "--date", "9999-12-31"}, 0},
        {{"log", "--week", "--date", "9999-12-31"}, 0},
        {{"gaps", "--date", "9999-12-30"}, 0},
        {{"log", "--from", "9999-01-01", "--to", "9999-12-31"}, 0},
        {{"log", "--from", "2024-01-01", "--to", "2024-12-31"}, 0},   // 366 days
        {{"log", "--from", "2024-01-01", "--to", "2025-01-01"}, 2},   // 367
        {{"log", "--from", "9998-12-31", "--to", "9999-12-31"}, 0},   // 366
    };
    for (const Case &c : cases) {
        e2e::Run r = db.nutrdb(c.args);
        EXPECT_EQ(r.code, c.code) << c.args[1] << " " << c.args[2] << ": " << r.err;
    }
    nlohmann::json week = db.ok_json({"log", "--week", "--date", "9999-12-31"});
    ASSERT_EQ(week["days"].size(), 7u);
    EXPECT_EQ(week["days"][0]["date"], "9999-12-25");
    EXPECT_EQ(week["days"][6]["date"], "9999-12-31");
}

}  // namespace
