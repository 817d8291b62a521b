// gaps: the nutrients a run of days falls short of or goes over, each with
// how far, and the foods that close each shortfall best for their energy.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"

namespace {

using nlohmann::json;

const json *by_code(const json &list, const std::string &code)
{
    for (const json &n : list)
        if (n["code"] == code)
            return &n;
    return nullptr;
}

struct Diary {
    e2e::ScratchDatabase db;
    Diary()
    {
        EXPECT_EQ(db.nutrdb({"me", "--sex", "female", "--age", "35", "--weight", "62", "--height", "168",
                             "--activity", "active"})
                      .code,
                  0);
        // Two days: milk and bread, then Brazil nuts, far above selenium's
        // upper limit on average.
        for (const std::vector<std::string> &entry : std::vector<std::vector<std::string>>{
                 {"--date", "2024-05-01", "01077", "500g"},
                 {"--date", "2024-05-01", "18069", "100g"},
                 {"--date", "2024-05-02", "12078", "3", "oz"},
                 {"--date", "2024-05-02", "01077", "250g"}}) {
            std::vector<std::string> args = {"log", "add"};
            args.insert(args.end(), entry.begin(), entry.end());
            e2e::Run r = db.nutrdb(args);
            EXPECT_EQ(r.code, 0) << r.err;
        }
    }
};

TEST(NutrdbGaps, ShortfallsAndExcessesOfTheDailyAverage)
{
    Diary d;
    json gaps = d.db.ok_json({"gaps", "--from", "2024-04-30", "--to", "2024-05-02"});
    EXPECT_EQ(gaps["days"], 3);
    EXPECT_EQ(gaps["days_with_entries"], 2);
    EXPECT_EQ(gaps["targets"], "females 31-50");
    // The average as log gives it for the same days.
    json log = d.db.ok_json({"log", "--from", "2024-04-30", "--to", "2024-05-02"});
    const json &average = log["average"]["totals"];

    const json *iron = by_code(gaps["gaps"], "FE");
    ASSERT_NE(iron, nullptr) << gaps.dump(1);
    double iron_average = (*by_code(average, "FE"))["amount"].get<double>();
    EXPECT_NEAR((*iron)["average"].get<double>(), iron_average, 1e-9);
    EXPECT_EQ((*iron)["gap"], "below target");
    EXPECT_NEAR((*iron)["by"].get<double>(), 18 - iron_average, 1e-9);
    EXPECT_NEAR((*iron)["percent_target"].get<double>(), 100 * iron_average / 18, 1e-9);

    const json *se = by_code(gaps["gaps"], "SE");
    ASSERT_NE(se, nullptr);
    EXPECT_EQ((*se)["gap"], "above upper limit");
    double se_average = (*by_code(average, "SE"))["amount"].get<double>();
    EXPECT_NEAR((*se)["by"].get<double>(), se_average - 400, 1e-9);
    EXPECT_FALSE(se->contains("foods_all"));

    // Calcium: 750 g of milk a day and bread meet no 1,000 mg? Whatever the
    // figures, a nutrient at or above its target and within its limit is
    // no gap.
    for (const json &n : average) {
        if (n["amount"].is_null() || n["daily_amount"].is_null() || n["code"] == "ENERC_KCAL" ||
            n["code"] == "ENERC_KJ")
            continue;
        bool short_of = n["amount"].get<double>() < n["daily_amount"].get<double>();
        bool over = n["over_upper_limit"].get<bool>();
        EXPECT_EQ(by_code(gaps["gaps"], n["code"]) != nullptr, short_of || over) << n["code"];
    }
}

// The foods suggested for a shortfall are those with most of it per
// 100 kcal, as show gives their figures: among the foods logged, and
// among all.
TEST(NutrdbGaps, SuggestionsAreTheRichestPer100Kcal)
{
    Diary d;
    json gaps = d.db.ok_json({"gaps", "--date", "2024-05-01"});
    const json *iron = by_code(gaps["gaps"], "FE");
    ASSERT_NE(iron, nullptr);
    const json &all = (*iron)["foods_all"];
    ASSERT_EQ(all.size(), 5u);
    double last = INFINITY;
    for (const json &f : all) {
        json shown = d.db.ok_json({"show", f["id"].get<std::string>(), "100g"});
        double fe = e2e::shown_amount(shown, "FE"), kcal = e2e::shown_amount(shown, "ENERC_KCAL");
        ASSERT_GT(kcal, 0) << f["id"];
        EXPECT_NEAR(f["amount_per_100kcal"].get<double>(), fe * 100 / kcal, 1e-9 * fe) << f["id"];
        EXPECT_LE(f["amount_per_100kcal"].get<double>(), last);
        last = f["amount_per_100kcal"].get<double>();
    }
    // Logged in the last 30 days: milk, bread and the nuts, the bread first
    // (far more iron for its energy than milk).
    const json &logged = (*iron)["foods_logged"];
    ASSERT_GE(logged.size(), 2u);
    for (const json &f : logged) {
        std::string id = f["id"];
        EXPECT_TRUE(id == "usda:01077" || id == "usda:18069" || id == "usda:12078") << id;
    }
}

TEST(NutrdbGaps, EveryFormatAndBadUsage)
{
    Diary d;
    e2e::Run table = d.db.nutrdb({"gaps", "--from", "2024-05-01", "--to", "2024-05-02"});
    ASSERT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("against the targets of females 31-50"), std::string::npos) << table.out;
    EXPECT_NE(table.out.find("over the limit"), std::string::npos) << table.out;
    e2e::Run csv = d.db.nutrdb({"gaps", "--format", "csv", "--date", "2024-05-01"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    std::vector<std::vector<std::string>> rows = e2e::read_csv(csv.out);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "number");
    e2e::Run empty = d.db.nutrdb({"gaps", "--date", "2020-01-01"});
    EXPECT_EQ(empty.code, 0);
    EXPECT_NE(empty.out.find("No entries"), std::string::npos);
    for (const std::vector<std::string> &bad : std::vector<std::vector<std::string>>{
             {"gaps", "--from", "2024-05-01"},
             {"gaps", "--date", "2024-13-01"},
             {"gaps", "--week", "--from", "2024-05-01", "--to", "2024-05-02"},
             {"gaps", "iron"},
             {"gaps", "--profile", "nonesuch"}}) {
        e2e::Run r = d.db.nutrdb(bad);
        EXPECT_EQ(r.code, 2) << bad[1];
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    }
}

}  // namespace

namespace {

// Against the daily values, those to stay below (saturated fat,
// cholesterol, sodium) are no shortfall, and are a gap once passed.
TEST(NutrdbGaps, DailyValuesToStayBelowAreLimits)
{
    e2e::ScratchDatabase db;
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-01", "01077", "200g"}).code, 0);
    json gaps = db.ok_json({"gaps", "--date", "2024-05-01"});
    EXPECT_EQ(gaps["profile"], "fda-dv-2016");
    for (const char *code : {"NA", "FASAT", "CHOLE"})
        EXPECT_EQ(by_code(gaps["gaps"], code), nullptr) << code;
    EXPECT_NE(by_code(gaps["gaps"], "CA"), nullptr);
    // 10 g of table salt holds some 3,900 mg of sodium.
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2024-05-02", "02047", "10g"}).code, 0);
    gaps = db.ok_json({"gaps", "--date", "2024-05-02"});
    const json *na = by_code(gaps["gaps"], "NA");
    ASSERT_NE(na, nullptr);
    EXPECT_EQ((*na)["gap"], "above upper limit");
    EXPECT_EQ((*na)["upper_limit"], 2300);
}

}  // namespace
