// nutrimport on IFCT 2017 and the store of either source, end to end: the
// hand-made table of tests/fixtures/ifct-mini imported, read by tabulix
// and nutrscan, its faults leaving the database directory as it was; and,
// where the shared sources are present, the bundled databases against a
// fresh import of each, the store compared by an ordered dump of its
// content.
#include <sqlite3.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

const std::string STORE = "foods.sqlite";

bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool starts_with(const std::string &s, const std::string &start)
{
    return s.compare(0, start.size(), start) == 0;
}

// Every row of every table of the store, in key order, one line each;
// the schema, and every entry of the search index.
std::string dump(const std::string &path)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return "cannot open " + path;
    }
    // The index's terms, each with the row, column and place it is found
    // at, through a table of the connection's own.
    if (sqlite3_exec(db,
                     "CREATE VIRTUAL TABLE temp.terms USING fts5vocab(main, name_search, "
                     "'instance')",
                     nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::string why = std::string("error: ") + sqlite3_errmsg(db);
        sqlite3_close(db);
        return why;
    }
    static const char *const queries[] = {
        "PRAGMA user_version",
        "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name",
        "SELECT * FROM meta ORDER BY key",
        "SELECT * FROM groups ORDER BY code",
        "SELECT * FROM nutrients ORDER BY id",
        "SELECT * FROM foods ORDER BY record",
        "SELECT * FROM amounts ORDER BY food, nutrient",
        "SELECT * FROM portions ORDER BY food, seq",
        "SELECT * FROM names ORDER BY id",
        "SELECT * FROM profiles ORDER BY id",
        "SELECT * FROM profile_amounts ORDER BY profile, nutrient",
        "SELECT * FROM life_stages ORDER BY id",
        "SELECT * FROM intakes ORDER BY stage, seq",
        "SELECT * FROM energy_shares ORDER BY stage, seq",
        "SELECT * FROM temp.terms ORDER BY term, doc, col, offset",
    };
    std::string out;
    for (const char *q : queries) {
        out += std::string(q) + "\n";
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, q, -1, &s, nullptr) != SQLITE_OK) {
            out += std::string("error: ") + sqlite3_errmsg(db) + "\n";
            continue;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < sqlite3_column_count(s); i++) {
                if (i)
                    out += "|";
                if (sqlite3_column_type(s, i) == SQLITE_FLOAT) {
                    char text[32];
                    snprintf(text, sizeof text, "%.17g", sqlite3_column_double(s, i));
                    out += text;
                } else if (sqlite3_column_type(s, i) == SQLITE_NULL) {
                    out += "NULL";
                } else {
                    out += reinterpret_cast<const char *>(sqlite3_column_text(s, i));
                }
            }
            out += "\n";
        }
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return out;
}

const std::string MINI = e2e::source_dir() + "/tests/fixtures/ifct-mini";

class IfctMiniTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (e2e::nutrimport().empty())
            GTEST_SKIP() << "nutrimport not built";
    }
    e2e::TempDir tmp;
    std::string db = tmp.path() + "/db";
};

TEST_F(IfctMiniTest, ImportReadByTabulixAndNutrscan)
{
    e2e::Run r = e2e::run(e2e::nutrimport(), {MINI, db}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "5 foods in 22 files (01: 1, 02: 0, 03: 0, 04: 0, 05: 0, 06: 0, 07: 0, 08: 0, "
              "09: 0, 10: 0, 11: 0, 12: 1, 13: 0, 14: 0, 15: 0, 16: 1, 17: 0, 18: 0, 19: 1, "
              "20: 1, 21: 0, 99: 0), 215 values, 0 portions\n");
    std::string index = e2e::slurp(db + "/ahindex.dat");
    EXPECT_EQ(index,
              "\"COCONUT OIL\", 0, 20001\n"
              "\"CAT FISH, TACHYSURUS THALASSINUS\", 0, 16009\n"
              "\"MILK, WHOLE, COW\", 0, 12002\n"
              "\"BAJRA\", 0, 1003\n"
              "\"CAT FISH, TANDANUS TANDANUS\", 0, 19001\n");

    if (!e2e::tabulix().empty()) {
        e2e::TempDir copy;
        e2e::Files files;
        for (const char *f : {"ah8-01.dat", "ah8-12.dat", "ah8-16.dat", "ah8-19.dat",
                              "ah8-20.dat", "ah8-man.dat"})
            files[f] = e2e::slurp(db + "/" + f);
        copy.write(files);
        e2e::Run t = e2e::run(e2e::tabulix(), {}, copy.path());
        EXPECT_EQ(t.code, 0) << t.err;
        EXPECT_EQ(copy.read("ahindex.dat"), index);
    }
    if (!e2e::nutrscan().empty()) {
        e2e::Run n = e2e::run(e2e::nutrscan(), {"-R", "^MILK, WHOLE, COW$"}, db);
        EXPECT_EQ(n.code, 0) << n.err;
        EXPECT_NE(n.out.find("Ascorbic acid           Mg  :    2.010"), std::string::npos) << n.out;
        EXPECT_NE(n.out.find("Food energy             KCal:   72.900"), std::string::npos) << n.out;
        EXPECT_NE(n.out.find("Carbohydrate, by diff.  Gms :    4.940"), std::string::npos) << n.out;
        EXPECT_NE(n.out.find("Protein Score: "), std::string::npos) << n.out;
        // The oil has no measured energy: no energy line, no false 0.
        n = e2e::run(e2e::nutrscan(), {"-R", "^COCONUT OIL$"}, db);
        EXPECT_EQ(n.code, 0) << n.err;
        EXPECT_EQ(n.out.find("Food energy"), std::string::npos) << n.out;
        EXPECT_NE(n.out.find("Lauric acid             Gms :   49.570"), std::string::npos) << n.out;
    }

    std::string store = db + "/" + STORE;
    EXPECT_EQ(e2e::store_value(store, "PRAGMA user_version"), "3");
    EXPECT_EQ(e2e::store_value(store, "SELECT value FROM meta WHERE key = 'schema_version'"), "3");
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM foods"), "5");
    EXPECT_EQ(e2e::store_value(store, "SELECT a.amount FROM amounts a JOIN nutrients n ON n.id = a.nutrient "
                           "WHERE a.food = 12002 AND n.number = 401"),
              "2.01");
    EXPECT_EQ(e2e::store_value(store, "SELECT unit FROM nutrients WHERE code = 'se'"), "\xc2\xb5g");
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM amounts a JOIN nutrients n ON n.id = a.nutrient "
                           "WHERE a.food = 20001 AND n.code = 'enerc'"),
              "0");
    // Local names are searched, with or without their accents.
    EXPECT_EQ(e2e::store_value(store, "SELECT n.food FROM name_search s JOIN names n ON n.id = s.rowid "
                           "WHERE name_search MATCH 'doodh'"),
              "12002");
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM name_search WHERE name_search MATCH 'cat'"), "2");
}

TEST_F(IfctMiniTest, FaultLeavesTheDatabaseAlone)
{
    ASSERT_EQ(e2e::run(e2e::nutrimport(), {MINI, db}, tmp.path()).code, 0);
    e2e::TempDir bad;
    std::string good = e2e::slurp(MINI + "/compositions.csv");
    bad.write("compositions.csv", good.substr(0, good.size() - 40));
    std::string before = dump(db + "/" + STORE) + e2e::slurp(db + "/ahindex.dat");
    e2e::Run r = e2e::run(e2e::nutrimport(), {bad.path(), db}, tmp.path());
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nutrimport: compositions.csv:6: the file ends inside a record, without a "
                     "newline\n");
    EXPECT_EQ(dump(db + "/" + STORE) + e2e::slurp(db + "/ahindex.dat"), before);
}

// What SQLite itself finds wrong with a store: the references that do not
// hold, and the faults of its file.  Empty for a sound store.
std::vector<std::string> store_faults(const std::string &path)
{
    std::vector<std::string> faults = e2e::store_rows(path, "PRAGMA foreign_key_check");
    for (const std::string &row : e2e::store_rows(path, "PRAGMA integrity_check"))
        if (row != "ok")
            faults.push_back(row);
    return faults;
}

// Every row of a fresh store names foods and nutrients that are there,
// which the import sees to without checks of SQLite's while it writes.
TEST(StoreTest, EveryReferenceHolds)
{
    if (e2e::nutrimport().empty())
        GTEST_SKIP() << "nutrimport not built";
    for (const char *fixture : {"sr-mini", "ifct-mini"}) {
        e2e::TempDir tmp;
        std::string db = tmp.path() + "/db";
        e2e::Run r = e2e::run(e2e::nutrimport(),
                              {e2e::source_dir() + "/tests/fixtures/" + fixture, db}, tmp.path());
        ASSERT_EQ(r.code, 0) << fixture << ": " << r.err;
        std::string store = db + "/" + STORE;
        EXPECT_EQ(store_faults(store), std::vector<std::string>{}) << fixture;
        // Each table has rows, so that a check of none is no pass.
        for (const char *table : {"foods", "amounts", "names", "profile_amounts"})
            EXPECT_NE(e2e::store_value(store, std::string("SELECT count(*) FROM ") + table), "0")
                << fixture << " " << table;
    }
}

// The bundled databases against fresh imports of the shared sources.
struct Bundled {
    const char *source;
    const char *bundled;
    int foods;
    int files;
};

class BundledTest : public ::testing::TestWithParam<Bundled> {};

TEST_P(BundledTest, IsAFreshImport)
{
    const Bundled &b = GetParam();
    std::string src = e2e::shared_dir() + "/" + b.source;
    if (e2e::nutrimport().empty())
        GTEST_SKIP() << "nutrimport not built";
    if (!is_dir(src))
        GTEST_SKIP() << src << " not present";
    e2e::TempDir tmp;
    std::string db = tmp.path() + "/db";
    e2e::Options o;
    o.timeout_ms = 120000;
    e2e::Run r = e2e::run(e2e::nutrimport(), {src, db}, tmp.path(), o);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(starts_with(r.out, std::to_string(b.foods) + " foods in 22 files")) << r.out;

    std::string bundled = e2e::source_dir() + "/" + b.bundled;
    e2e::TempDir fresh_copy;
    e2e::Files fresh;
    for (int i = 1; i <= 22; i++) {
        char name[16];
        snprintf(name, sizeof name, "ah8-%02d.dat", i == 22 ? 99 : i);
        fresh[name] = e2e::slurp(db + "/" + name);
        EXPECT_TRUE(fresh[name] == e2e::slurp(bundled + "/" + name)) << name << " differs";
    }
    fresh["ah8-man.dat"] = e2e::slurp(db + "/ah8-man.dat");
    EXPECT_EQ(fresh["ah8-man.dat"], e2e::slurp(bundled + "/ah8-man.dat"));
    std::string index = e2e::slurp(db + "/ahindex.dat");
    EXPECT_TRUE(index == e2e::slurp(bundled + "/ahindex.dat")) << "ahindex.dat differs";
    EXPECT_TRUE(dump(db + "/" + STORE) == dump(bundled + "/" + STORE)) << "the store differs";
    EXPECT_EQ(store_faults(db + "/" + STORE), std::vector<std::string>{});

    if (!e2e::tabulix().empty()) {
        fresh_copy.write(fresh);
        e2e::Run t = e2e::run(e2e::tabulix(), {}, fresh_copy.path());
        EXPECT_EQ(t.code, 0) << t.err;
        EXPECT_TRUE(fresh_copy.read("ahindex.dat") == index) << "tabulix writes another index";
    }
    EXPECT_EQ(e2e::store_value(db + "/" + STORE, "SELECT count(*) FROM foods"), std::to_string(b.foods));
}

INSTANTIATE_TEST_SUITE_P(Sources, BundledTest,
                         ::testing::Values(Bundled{"usda-sr26", "data/db", 8463, 22},
                                           Bundled{"ifct2017", "data/db-ifct", 542, 22}));

// Every row of WEIGHT.txt and NUT_DATA.txt is in the USDA store.
TEST(UsdaStoreTest, EveryWeightAndValue)
{
    std::string src = e2e::shared_dir() + "/usda-sr26";
    if (!is_dir(src))
        GTEST_SKIP() << src << " not present";
    std::string store = e2e::source_dir() + "/data/db/" + STORE;
    auto lines = [](const std::string &text) {
        size_t n = 0;
        for (char c : text)
            n += c == '\n';
        return std::to_string(n);
    };
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM portions"), lines(e2e::slurp(src + "/WEIGHT.txt")));
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM amounts"), lines(e2e::slurp(src + "/NUT_DATA.txt")));
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM nutrients n WHERE " E2E_FIGURED_NUTRIENT),
              lines(e2e::slurp(src + "/NUTR_DEF.txt")));
    // A banana's eight weights, in the release's order.
    EXPECT_EQ(e2e::store_value(store, "SELECT count(*) FROM portions p JOIN foods f ON f.record = p.food "
                           "WHERE f.source_key = '09040'"),
              "8");
    // Its selenium, which the text database leaves out, as NUT_DATA.txt has it.
    std::string data = e2e::slurp(src + "/NUT_DATA.txt");
    size_t at = data.find("~09040~^~317~^");
    ASSERT_NE(at, std::string::npos);
    double want = atof(data.c_str() + at + 14);
    EXPECT_EQ(atof(e2e::store_value(store, "SELECT a.amount FROM amounts a JOIN nutrients n ON n.id = "
                                "a.nutrient JOIN foods f ON f.record = a.food WHERE "
                                "f.source_key = '09040' AND n.number = 317").c_str()),
              want);
}

}  // namespace
