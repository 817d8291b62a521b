// What reports measure amounts against: a profile's daily amounts with
// the upper limits of adults, or the person's own targets.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"

namespace {

using nlohmann::json;

const json *nutrient_of(const json &report, const std::string &code)
{
    for (const json &n : report["nutrients"])
        if (n["code"] == code)
            return &n;
    return nullptr;
}

// An ounce of Brazil nuts holds some 540 µg of selenium, above the 400 µg
// upper limit; its other amounts are below theirs.
TEST(NutrdbTargets, AnAmountAboveItsUpperLimitIsMarkedInEveryFormat)
{
    e2e::ScratchDatabase db;
    json shown = db.ok_json({"show", "12078", "1", "oz"});
    const json *se = nutrient_of(shown, "SE");
    ASSERT_NE(se, nullptr);
    EXPECT_DOUBLE_EQ((*se)["upper_limit"].get<double>(), 400);
    EXPECT_EQ((*se)["upper_limit_kind"], "UL");
    EXPECT_GT((*se)["amount"].get<double>(), 400);
    EXPECT_EQ((*se)["over_upper_limit"], true);
    for (const char *code : {"CA", "FE", "ZN", "CU"}) {
        const json *n = nutrient_of(shown, code);
        ASSERT_NE(n, nullptr) << code;
        EXPECT_FALSE((*n)["upper_limit"].is_null()) << code;
        EXPECT_EQ((*n)["over_upper_limit"], false) << code;
    }
    // A nutrient without a limit has none.
    const json *protein = nutrient_of(shown, "PROCNT");
    ASSERT_NE(protein, nullptr);
    EXPECT_TRUE((*protein)["upper_limit"].is_null());

    e2e::Run csv = db.nutrdb({"show", "--format", "csv", "12078", "1", "oz"});
    ASSERT_EQ(csv.code, 0) << csv.err;
    std::vector<std::vector<std::string>> rows = e2e::read_csv(csv.out);
    ASSERT_FALSE(rows.empty());
    size_t over = 0, limit = 0;
    for (size_t i = 0; i < rows[0].size(); i++) {
        over = rows[0][i] == "over_upper_limit" ? i : over;
        limit = rows[0][i] == "upper_limit" ? i : limit;
    }
    ASSERT_GT(over, 0u);
    int marked = 0;
    for (const std::vector<std::string> &row : rows)
        if (row.size() > over && row[over] == "1") {
            marked++;
            EXPECT_EQ(row[1], "SE");
            EXPECT_EQ(row[limit], "400");
        }
    EXPECT_EQ(marked, 1);

    e2e::Run table = db.nutrdb({"show", "12078", "1", "oz"});
    ASSERT_EQ(table.code, 0) << table.err;
    // The table marks the row with "!" beside its %, and a line after the
    // table tells what the mark means.
    int over_rows = 0, notes = 0;
    for (const std::string &line : e2e::lines_of(table.out)) {
        if (line.compare(0, 7, "! over ") == 0)
            notes++;
        else if (line.find("%  !") != std::string::npos) {
            over_rows++;
            EXPECT_EQ(line.compare(0, 8, "Selenium"), 0) << line;
            EXPECT_EQ(line.substr(line.size() - 5), "  400") << line;
        }
    }
    EXPECT_EQ(over_rows, 1) << table.out;
    EXPECT_EQ(notes, 1) << table.out;
}

}  // namespace
