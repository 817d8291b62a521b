// The Dietary Reference Intakes of the store, end to end: an import reads
// them from data/intakes (or NUTR_INTAKES_DIR) into a store of either
// source, and a slip in those files stops it at its line.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace
{

const std::string STORE = "foods.sqlite";

std::string shipped(const std::string &file)
{
    return e2e::slurp(e2e::source_dir() + "/data/intakes/" + file);
}

// The figure of a group for a nutrient by its tagname and kind:
// "amount|unit|nutrient's number in the store", "" for none.
std::string figure(const std::string &store, const std::string &group, const std::string &code,
                   const std::string &kind)
{
    std::vector<std::string> r = e2e::store_rows(
        store, "SELECT i.amount, i.unit, CASE WHEN " E2E_FIGURED_NUTRIENT " THEN ifnull(n.number, '-') ELSE '-' END"
               " FROM intakes i"
               " JOIN life_stages g ON g.id = i.stage LEFT JOIN nutrients n ON n.id = i.nutrient"
               " WHERE g.name = '" + group + "' AND i.code = '" + code + "' AND i.kind = '" +
                   kind + "'");
    if (r.size() > 1)
        return "more than one figure";
    return r.empty() ? "" : r[0];
}

// A fresh import of each small source holds every group, the energy
// shares of all but the infants, and each figure in the unit of the
// store's nutrient, or in the tables' where the source lacks it.
TEST(IntakesStoreTest, FreshImportOfEachFixture)
{
    if (e2e::nutrimport().empty())
        GTEST_SKIP() << "nutrimport not built";
    struct Figure {
        const char *fixture, *group, *code, *kind, *want;
    } figures[] = {
        {"sr-mini", "females 31-50", "CA", "RDA", "1000.0|mg|301"},
        {"sr-mini", "males over 70", "VITD", "RDA", "20.0|\xc2\xb5g|-"},  // the fixture lacks it
        {"sr-mini", "children 1-3", "NA", "CDRR", "1200.0|mg|-"},
        {"sr-mini", "lactation 19-30", "PROCNT", "RDA", "71.0|g|203"},
        {"sr-mini", "infants 0-6 months", "PROCNT", "AI", "9.1|g|203"},
        {"sr-mini", "infants 0-6 months", "PROCNT", "RDA", ""},
        {"sr-mini", "males 19-30", "CLD", "UL", "3600.0|mg|-"},  // in the daily values' unit
        {"ifct-mini", "males 19-30", "CU", "RDA", "0.9|mg|312"},   // given as 900 µg
        {"ifct-mini", "pregnancy 14-18", "P", "UL", "3500.0|mg|305"},  // given as 3.5 g
        {"ifct-mini", "females 19-30", "FE", "RDA", "18.0|mg|303"},
    };
    std::vector<std::string> groups;
    for (const std::string &line : e2e::store_rows(e2e::source_dir() + "/data/db/" + STORE,
                                                   "SELECT name FROM life_stages ORDER BY id"))
        groups.push_back(line);
    ASSERT_EQ(groups.size(), 22u);
    for (const char *fixture : {"sr-mini", "ifct-mini"}) {
        e2e::TempDir work;
        std::string db = work.path() + "/db";
        e2e::Options o;
        o.env = {"NUTR_INTAKES_DIR"};
        e2e::Run r = e2e::run(e2e::nutrimport(),
                              {e2e::source_dir() + "/tests/fixtures/" + fixture, db},
                              work.path(), o);
        ASSERT_EQ(r.code, 0) << r.err;
        std::string store = db + "/" + STORE;
        EXPECT_EQ(e2e::store_rows(store, "SELECT name FROM life_stages ORDER BY id"), groups);
        // Three ranges for each of the 20 groups from a year on.
        EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM energy_shares"), "60");
        EXPECT_EQ(e2e::store_value(store,
                                   "SELECT count(*) FROM energy_shares s JOIN life_stages g"
                                   " ON g.id = s.stage WHERE g.name LIKE 'infants%'"),
                  "0");
        for (const Figure &f : figures) {
            if (std::string(f.fixture) != fixture)
                continue;
            EXPECT_EQ(figure(store, f.group, f.code, f.kind), f.want)
                << fixture << " " << f.group << " " << f.code << " " << f.kind;
        }
    }
}

// A slip in the files stops the import with the file and line, and
// leaves nothing behind.
TEST(IntakeFilesTest, ASlipStopsTheImport)
{
    if (e2e::nutrimport().empty())
        GTEST_SKIP() << "nutrimport not built";
    const std::string stages = shipped("life_stages.csv");
    const std::string shares = shipped("energy_shares.csv");
    const std::string intakes = shipped("intakes.csv");
    const std::string head = intakes.substr(0, intakes.find('\n') + 1);
    const std::string head_fields = head.substr(0, head.size() - 1);
    // A row of 22 groups: selenium's RDA from a year on.
    const std::string empty_infants = ",,";
    const std::string twenty = "20,30,40,55,55,55,55,55,40,55,55,55,55,55,60,60,60,70,70,70";
    const std::string selenium = "317,SE,Selenium,\xc2\xb5g,RDA,,,a table," + empty_infants + twenty + "\n";
    auto row = [&](const std::string &start) { return start + empty_infants + twenty + "\n"; };
    struct Case {
        const char *what;
        std::string file, contents;
        int code;
        std::string err;  // after "nutrimport: DIR/"
    } cases[] = {
        {"a bad figure", "intakes.csv",
         head + selenium + "317,SE,Selenium,\xc2\xb5g,UL,,,a table,45,6O," + twenty + "\n", 2,
         "intakes.csv:3: bad amount \"6O\""},
        {"an unknown group column", "intakes.csv",
         head_fields.substr(0, head_fields.rfind(',')) + ",lactation 51-70\n" + selenium, 2,
         "intakes.csv:1: unknown group \"lactation 51-70\""},
        {"a group without its column", "intakes.csv",
         head_fields.substr(0, head_fields.rfind(',')) + "\n" + row("317,SE,Selenium,\xc2\xb5g,RDA,,,t,").substr(0, row("317,SE,Selenium,\xc2\xb5g,RDA,,,t,").rfind(',')) + "\n",
         2, "intakes.csv:1: no column for the group \"lactation 31-50\""},
        {"a group's column twice", "intakes.csv",
         head_fields.substr(0, head_fields.rfind(',')) + ",lactation 19-30\n" + selenium, 2,
         "intakes.csv:1: a second column for \"lactation 19-30\""},
        {"an unknown kind", "intakes.csv", head + row("317,SE,Selenium,\xc2\xb5g,RNI,,,t,"), 2,
         "intakes.csv:2: unknown kind \"RNI\""},
        {"an unknown unit", "intakes.csv", head + row("317,SE,Selenium,mcg,RDA,,,t,"), 2,
         "intakes.csv:2: unknown unit \"mcg\""},
        {"a second target", "intakes.csv",
         head + selenium + "317,SE,Selenium,\xc2\xb5g,AI,,,t,15,20,20" + std::string(19, ',') + "\n",
         2, "intakes.csv:3: a second target for children 1-3 of \"Selenium\""},
        {"a scope for a target", "intakes.csv",
         head + row("317,SE,Selenium,\xc2\xb5g,RDA,supplements,,t,"), 2,
         "intakes.csv:2: a scope for a target \"supplements\""},
        {"no source", "intakes.csv", head + row("317,SE,Selenium,\xc2\xb5g,RDA,,,,"), 2,
         "intakes.csv:2: no source for \"Selenium\""},
        {"no code", "intakes.csv", head + row("317,,Selenium,\xc2\xb5g,RDA,,,t,"), 2,
         "intakes.csv:2: bad code \"\""},
        // USDA's tagnames tell a number that names another nutrient.
        {"a number of another nutrient", "intakes.csv",
         head + row("301,ZN,Zinc,mg,RDA,,,t,"), 2,
         "intakes.csv:2: nutrient 301 is CA in the store, not ZN"},
        {"a row without figures", "intakes.csv",
         head + "317,SE,Selenium,\xc2\xb5g,RDA,,,t" + std::string(22, ',') + "\n", 2,
         "intakes.csv:2: no figures for \"Selenium\""},
        {"a missing field", "intakes.csv", head + "317,SE,Selenium\n", 2,
         "intakes.csv:2: 3 fields, not 30"},
        {"a bad age", "life_stages.csv", stages + "adults over 100,,,1200,1200\n", 2,
         "life_stages.csv:24: bad age \"1200\""},
        {"a pregnancy of males", "life_stages.csv",
         "name,sex,condition,from_months,to_months\npregnant men,male,pregnancy,168,228\n", 2,
         "life_stages.csv:2: a pregnancy or lactation not of females \"male\""},
        {"an unknown share", "energy_shares.csv", shares + "alcohol,19,,0,10,t\n", 2,
         "energy_shares.csv:11: unknown nutrient \"alcohol\""},
        {"a range that overlaps", "energy_shares.csv", shares + "fat,30,,20,35,t\n", 2,
         "energy_shares.csv:11: a second range for males 31-50 of \"fat\""},
        {"a range upside down", "energy_shares.csv", shares + "fat,1,4,40,30,t\n", 2,
         "energy_shares.csv:11: bad share \"40-30\""},
        {"another header", "energy_shares.csv", "nutrient,low,high\nfat,20,35\n", 2,
         "energy_shares.csv:1: the header is not the one expected"},
        {"no groups", "life_stages.csv", "", 1, "life_stages.csv: No such file or directory"},
    };
    for (const Case &c : cases) {
        e2e::TempDir dir, work;
        e2e::Files files = {{"life_stages.csv", stages},
                            {"energy_shares.csv", shares},
                            {"intakes.csv", head + selenium}};
        if (c.code == 1)
            files.erase(c.file);
        else
            files[c.file] = c.contents;
        dir.write(files);
        e2e::Options o;
        o.env = {"NUTR_INTAKES_DIR=" + dir.path()};
        e2e::Run r = e2e::run(e2e::nutrimport(),
                              {e2e::source_dir() + "/tests/fixtures/sr-mini", work.path() + "/db"},
                              work.path(), o);
        EXPECT_EQ(r.code, c.code) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        std::string want = "nutrimport: " + std::string(c.code == 1 ? "cannot open " : "") +
                           dir.path() + "/" + c.err + (c.code == 1 ? "" : "\n");
        EXPECT_EQ(r.err.substr(0, want.size()), want) << c.what << ": " << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
        EXPECT_EQ(e2e::entries(work.path()), std::set<std::string>()) << c.what;
    }
}

// The intakes of NUTR_INTAKES_DIR are the store's, and only they.
TEST(IntakeFilesTest, TheDirectoryOfTheVariable)
{
    if (e2e::nutrimport().empty())
        GTEST_SKIP() << "nutrimport not built";
    const std::string intakes = shipped("intakes.csv");
    e2e::TempDir dir, work;
    dir.write({{"life_stages.csv", shipped("life_stages.csv")},
               {"energy_shares.csv", shipped("energy_shares.csv")},
               {"intakes.csv", intakes.substr(0, intakes.find('\n') + 1) +
                                   ",MO,Molybdenum,mg,UL,,,there,,,0.3" + std::string(19, ',') +
                                   "\n"}});
    e2e::Options o;
    o.env = {"NUTR_INTAKES_DIR=" + dir.path()};
    std::string db = work.path() + "/db";
    e2e::Run r = e2e::run(e2e::nutrimport(), {e2e::source_dir() + "/tests/fixtures/ifct-mini", db},
                          work.path(), o);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(e2e::store_rows(db + "/" + STORE,
                              "SELECT g.name, i.code, i.kind, i.amount, i.unit, i.source"
                              " FROM intakes i JOIN life_stages g ON g.id = i.stage"),
              std::vector<std::string>{"children 1-3|MO|UL|300.0|\xc2\xb5g|there"});
}

}  // namespace
