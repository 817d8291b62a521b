// The ids nutrdb prints and reads: a source's own key (usda:01123,
// ifct:A001), a record number written as such (record:1001), and a bare
// number that never names another food than the one its source gives it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

using nlohmann::json;

// A database directory holding a copy of one of the bundled stores.
struct Database {
    e2e::TempDir dir;
    std::string store;
    explicit Database(const std::string &bundled)
        : store(e2e::source_dir() + "/data/" + bundled + "/foods.sqlite")
    {
        dir.write("foods.sqlite", e2e::slurp(store));
    }
    e2e::Run nutrdb(const std::vector<std::string> &args) const
    {
        e2e::Options o;
        o.env.push_back("NUTRDB=" + dir.path());
        return e2e::run(e2e::nutrdb(), args, dir.path(), o);
    }
};

const Database &usda()
{
    static Database db("db");
    return db;
}

const Database &ifct()
{
    static Database db("db-ifct");
    return db;
}

// The first line of show: the food's name and its id.
std::string heading(const Database &db, const std::string &food)
{
    e2e::Run r = db.nutrdb({"show", food});
    EXPECT_EQ(r.code, 0) << food << ": " << r.err;
    std::vector<std::string> lines = e2e::lines_of(r.out);
    return lines.empty() ? "" : lines[0];
}

TEST(NutrdbIds, EachWayOfNamingAFoodGivesItsSourceKey)
{
    struct Case {
        const Database &db;
        std::string food;
        std::string heading;
    } cases[] = {
        // USDA's numbers, with or without their leading zero, bare or prefixed.
        {usda(), "1123", "Egg, whole, raw, fresh (usda:01123)"},
        {usda(), "01123", "Egg, whole, raw, fresh (usda:01123)"},
        {usda(), "usda:1123", "Egg, whole, raw, fresh (usda:01123)"},
        {usda(), "USDA:01123", "Egg, whole, raw, fresh (usda:01123)"},
        // 19003 is corn chips to USDA, while the text database gives the
        // record 19003 to a milk dessert, USDA's 42131.
        {usda(), "usda:19003", "Snacks, corn-based, extruded, chips, plain (usda:19003)"},
        {usda(), "record:19003", "Milk dessert, frozen, milk-fat free, chocolate (usda:42131)"},
        // A record number that is no USDA number names its food.
        {usda(), "99003", "Snacks, corn-based, extruded, chips, plain (usda:19003)"},
        // IFCT's codes are never numbers: a bare number is a record number.
        {ifct(), "1001", "Amaranth seed, black (ifct:A001)"},
        {ifct(), "ifct:a001", "Amaranth seed, black (ifct:A001)"},
        {ifct(), "IFCT:A003", "Bajra (ifct:A003)"},
        {ifct(), "record:1003", "Bajra (ifct:A003)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(heading(c.db, c.food), c.heading) << c.food;
}

TEST(NutrdbIds, IdsThatNameNothingAreRefused)
{
    struct Case {
        const Database &db;
        std::string food;
        std::string says;
    } cases[] = {
        {usda(), "usda:abc", "not an id: \"usda:abc\" (such as usda:01123)"},
        {usda(), "usda:123456", "not an id: \"usda:123456\""},
        {usda(), "usda:", "not an id: \"usda:\""},
        {usda(), "record:x", "not an id: \"record:x\" (a record number is record:1001)"},
        {usda(), "record:0", "not an id: \"record:0\""},
        {usda(), "ifct:1001", "not an id: \"ifct:1001\" (such as ifct:A001)"},
        {usda(), "ifct:A001", "no food ifct:A001 in this database, which is made from USDA"},
        {usda(), "usda:00002", "no food usda:00002 in this database"},
        {usda(), "record:7", "no food record:7 in this database"},
        {usda(), "7", "no food has the number 7, as a USDA number or as a record number"},
        {ifct(), "usda:01001", "no food usda:01001 in this database, which is made from Indian"},
        {ifct(), "7", "no food has the record number 7"},
    };
    for (const Case &c : cases) {
        e2e::Run r = c.db.nutrdb({"show", c.food});
        EXPECT_EQ(r.code, 2) << c.food;
        EXPECT_EQ(r.out, "") << c.food;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << c.food << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.food << ": " << r.err;
    }
}

// Every number that is USDA's for one food and the record number of
// another is refused with both foods listed, by show and log add alike.
TEST(NutrdbIds, ANumberOfTwoFoodsIsNeverAPick)
{
    std::vector<std::string> twofold = e2e::store_rows(
        usda().store,
        "SELECT a.source_key, a.name, b.source_key, b.name FROM foods a JOIN foods b"
        " ON b.record = CAST(a.source_key AS INTEGER) AND b.record <> a.record ORDER BY a.source_key");
    ASSERT_EQ(twofold.size(), 29u);
    for (const std::string &row : twofold) {
        std::vector<std::string> f;
        for (size_t at = 0, bar; at <= row.size(); at = bar + 1) {
            bar = row.find('|', at);
            if (bar == std::string::npos)
                bar = row.size();
            f.push_back(row.substr(at, bar - at));
        }
        ASSERT_EQ(f.size(), 4u) << row;
        std::string number = std::to_string(std::stol(f[0]));
        e2e::Run r = usda().nutrdb({"show", number});
        EXPECT_EQ(r.code, 2) << number;
        EXPECT_EQ(r.out, "");
        std::vector<std::string> lines = e2e::lines_of(r.err);
        ASSERT_EQ(lines.size(), 4u) << r.err;
        EXPECT_EQ(lines[1].compare(0, 12, "usda:" + f[0] + "  "), 0) << lines[1];
        EXPECT_NE(lines[1].find("its USDA number"), std::string::npos) << lines[1];
        EXPECT_EQ(lines[2].compare(0, 12, "usda:" + f[2] + "  "), 0) << lines[2];
        EXPECT_NE(lines[2].find("its record number"), std::string::npos) << lines[2];
        EXPECT_EQ(lines[3], "nutrdb: " + number +
                                " is the USDA number of one food and the record number of another;"
                                " name one by its id");
    }
    e2e::Run add = usda().nutrdb({"log", "add", "19003", "10"});
    EXPECT_EQ(add.code, 2);
    EXPECT_FALSE(usda().dir.exists("personal.sqlite"));
}

TEST(NutrdbIds, FindGivesIdsInEveryFormat)
{
    e2e::Run t = usda().nutrdb({"find", "--limit", "2", "butter"});
    ASSERT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(e2e::lines_of(t.out),
              (std::vector<std::string>{"Id          Name                  Source",
                                        "usda:01001  Butter, salted        usda-sr",
                                        "usda:01145  Butter, without salt  usda-sr",
                                        e2e::lines_of(t.out).back()}));
    e2e::Run c = usda().nutrdb({"find", "--format", "csv", "--limit", "1", "butter"});
    EXPECT_EQ(c.out, "id,name,source\r\nusda:01001,\"Butter, salted\",usda-sr\r\n");
    json j = json::parse(usda().nutrdb({"find", "--format", "json", "corn", "chips", "plain", "extruded"}).out);
    ASSERT_GE(j["foods"].size(), 1u);
    EXPECT_EQ(j["foods"][0]["id"], "usda:19003");
    EXPECT_EQ(j["foods"][0]["record"], 99003);
    json i = json::parse(ifct().nutrdb({"find", "--format", "json", "bajra"}).out);
    EXPECT_EQ(i["foods"][0]["id"], "ifct:A003");
    EXPECT_EQ(i["foods"][0]["record"], 1003);
}

// What the diary keeps is the source's key, whatever the food was named by.
TEST(NutrdbIds, TheDiaryKeepsTheSourceKey)
{
    Database db("db");
    for (std::string food : {"usda:19003", "99003", "record:19003"}) {
        e2e::Run r = db.nutrdb({"log", "add", "--format", "json", "--date", "2024-01-01", food, "10"});
        ASSERT_EQ(r.code, 0) << food << ": " << r.err;
        json j = json::parse(r.out);
        EXPECT_EQ(j["food"]["id"], food == "record:19003" ? "usda:42131" : "usda:19003") << food;
    }
    EXPECT_EQ(e2e::store_rows(db.dir.file("personal.sqlite"),
                              "SELECT food_source, food_key FROM diary ORDER BY id"),
              (std::vector<std::string>{"usda-sr|19003", "usda-sr|19003", "usda-sr|42131"}));
}

}  // namespace
