// The diary as a person uses it: a day by meal with each meal's totals,
// the CSV of a day's entries, an entry edited, a day or a meal copied to
// another day, and the entries of a food found again.  The figures are
// worked out here from the store's own amounts per 100 g.
#include <sqlite3.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

using nlohmann::json;

const std::string bundled_store = e2e::source_dir() + "/data/db/foods.sqlite";

// The foods of the days below, by record number.
const long EGG = 1123, BUTTER = 1001, APPLE = 9003;

struct Database {
    e2e::TempDir dir;
    Database() { dir.write("foods.sqlite", e2e::slurp(bundled_store)); }
    std::string path() const { return dir.path(); }
};

e2e::Run nutrdb(const Database &db, const std::vector<std::string> &args,
                e2e::Options o = e2e::Options())
{
    o.env.push_back("NUTRDB=" + db.path());
    return e2e::run(e2e::nutrdb(), args, db.path(), o);
}

json ok_json(const Database &db, std::vector<std::string> args)
{
    args.insert(args.end(), {"--format", "json"});
    e2e::Run r = nutrdb(db, args);
    EXPECT_EQ(r.code, 0) << args[1] << ": " << r.err;
    return r.code == 0 ? json::parse(r.out) : json();
}

json day(const Database &db, const std::string &date)
{
    return ok_json(db, {"log", "--date", date});
}

// A food's amount of a nutrient (by its number) per 100 g, in the store.
double per_100g(const Database &db, long record, int number)
{
    return e2e::store_number(db.dir.file("foods.sqlite"),
                             "SELECT a.amount FROM amounts a JOIN nutrients n ON n.id = a.nutrient"
                             " WHERE a.food = " + std::to_string(record) +
                                 " AND n.number = " + std::to_string(number));
}

// An entry of the personal store whose food no database has: what an
// import of another source leaves of an entry.
void add_entry_of_a_food_not_there(const Database &db, const std::string &date,
                                   const std::string &meal, const std::string &name)
{
    sqlite3 *store;
    ASSERT_EQ(sqlite3_open(db.dir.file("personal.sqlite").c_str(), &store), SQLITE_OK);
    sqlite3_stmt *s;
    ASSERT_EQ(sqlite3_prepare_v2(store,
                                 "INSERT INTO diary(date, meal, food_source, food_key, food_name,"
                                 " food_entered, amount_entered, portion, grams)"
                                 " VALUES(?1, ?2, 'ifct2017', 'Z999', ?3, 'x', '30', '30 g', 30)",
                                 -1, &s, nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, date.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 2, meal.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(store);
}

// One day: 1 egg and 4 butter at breakfast, 2 butter without a meal, 3
// apple at lunch, 5 at lunch a food this database lacks.
void write_day(const Database &db)
{
    const std::vector<std::vector<std::string>> adds = {
        {"--meal", "breakfast", "1123", "2", "large"},
        {"1001", "14"},
        {"--meal", "lunch", "9003", "200"},
        {"--meal", "breakfast", "1001", "5"},
    };
    for (std::vector<std::string> args : adds) {
        args.insert(args.begin(), {"log", "add", "--date", "2024-03-01"});
        ASSERT_EQ(nutrdb(db, args).code, 0);
    }
    add_entry_of_a_food_not_there(db, "2024-03-01", "lunch", "Cr\xC3\xA8me fra\xC3\xAE" "che");
}

const json *nutrient(const json &list, int number)
{
    for (const json &n : list)
        if (n["number"] == number)
            return &n;
    return nullptr;
}

std::vector<long> ids_of(const json &entries)
{
    std::vector<long> ids;
    for (const json &e : entries)
        ids.push_back(e["id"].get<long>());
    return ids;
}

TEST(NutrdbDiary, ADayByMealWithEachMealsTotals)
{
    Database db;
    write_day(db);
    json d = day(db, "2024-03-01");
    // The entries as before, in number order, and by meal in the order of
    // each meal's first entry.
    EXPECT_EQ(ids_of(d["entries"]), (std::vector<long>{1, 2, 3, 4, 5}));
    ASSERT_EQ(d["meals"].size(), 3u) << d["meals"].dump(1);
    EXPECT_EQ(d["meals"][0]["meal"], "breakfast");
    EXPECT_EQ(d["meals"][1]["meal"], "");
    EXPECT_EQ(d["meals"][2]["meal"], "lunch");
    EXPECT_EQ(ids_of(d["meals"][0]["entries"]), (std::vector<long>{1, 4}));
    EXPECT_EQ(ids_of(d["meals"][1]["entries"]), (std::vector<long>{2}));
    EXPECT_EQ(ids_of(d["meals"][2]["entries"]), (std::vector<long>{3, 5}));

    struct Case {
        size_t meal;
        int number;
        double amount;
        int missing;
    } cases[] = {
        {0, 208, per_100g(db, EGG, 208) * 100 / 100 + per_100g(db, BUTTER, 208) * 5 / 100, 0},
        {0, 203, per_100g(db, EGG, 203) + per_100g(db, BUTTER, 203) * 5 / 100, 0},
        {0, 204, per_100g(db, EGG, 204) + per_100g(db, BUTTER, 204) * 5 / 100, 0},
        {1, 208, per_100g(db, BUTTER, 208) * 14 / 100, 0},
        {1, 205, per_100g(db, BUTTER, 205) * 14 / 100, 0},
        // The food not in the database is missing from lunch, not 0.
        {2, 208, per_100g(db, APPLE, 208) * 2, 1},
        {2, 291, per_100g(db, APPLE, 291) * 2, 1},
    };
    for (const Case &c : cases) {
        const json *n = nutrient(d["meals"][c.meal]["totals"], c.number);
        ASSERT_NE(n, nullptr) << c.meal << " " << c.number;
        EXPECT_NEAR((*n)["amount"].get<double>(), c.amount, 1e-9) << c.meal << " " << c.number;
        EXPECT_EQ((*n)["missing_entries"], c.missing) << c.meal << " " << c.number;
    }
    // A meal holds the few columns of a day, and the meals add up to it.
    for (const json &m : d["meals"])
        EXPECT_LE(m["totals"].size(), 5u);
    double energy = 0;
    for (const json &m : d["meals"])
        energy += (*nutrient(m["totals"], 208))["amount"].get<double>();
    EXPECT_NEAR((*nutrient(d["totals"], 208))["amount"].get<double>(), energy, 1e-9);

    // The table: the entries of a meal together, then a line for each meal
    // (at a width that leaves each heading on one line).
    e2e::Options wide;
    wide.env = {"COLUMNS=120"};
    e2e::Run t = nutrdb(db, {"log", "--date", "2024-03-01"}, wide);
    ASSERT_EQ(t.code, 0) << t.err;
    std::vector<std::string> lines = e2e::lines_of(t.out);
    ASSERT_GT(lines.size(), 12u);
    EXPECT_EQ(lines[0], "2024-03-01: 5 entries");
    std::string order;
    for (size_t i = 2; i < 7; i++)
        order += lines[i].substr(0, 2);
    EXPECT_EQ(order, " 1 4 2 3 5");
    EXPECT_NE(lines[6].find("Cr\xC3\xA8me fra\xC3\xAE" "che (not in this database)"), std::string::npos);
    EXPECT_NE(lines[6].find("missing"), std::string::npos) << lines[6];
    EXPECT_EQ(lines[8], "By meal:");
    EXPECT_EQ(lines[9].compare(0, 16, "Meal       Entri"), 0) << lines[9];
    EXPECT_EQ(lines[10].compare(0, 18, "breakfast        2"), 0) << lines[10];
    EXPECT_EQ(lines[11].compare(0, 18, "(no meal)        1"), 0) << lines[11];
    EXPECT_EQ(lines[12].compare(0, 18, "lunch            2"), 0) << lines[12];

    // A meal whose every entry lacks a figure shows it as missing.
    add_entry_of_a_food_not_there(db, "2024-03-02", "snack", "Gone");
    json other = day(db, "2024-03-02");
    ASSERT_EQ(other["meals"].size(), 1u);
    const json *none = nutrient(other["meals"][0]["totals"], 208);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ((*none)["amount"], nullptr);
    EXPECT_EQ((*none)["missing_entries"], 1);
    std::string listed = nutrdb(db, {"log", "--date", "2024-03-02"}).out;
    EXPECT_NE(listed.find("snack        1      missing"), std::string::npos) << listed;
}

TEST(NutrdbDiary, TheCsvOfADayGivesEachEntrysEnergyOrEveryNutrient)
{
    Database db;
    write_day(db);
    auto rows = e2e::read_csv(nutrdb(db, {"log", "--format", "csv", "--date", "2024-03-01"}).out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "date", "meal", "food_id", "food",
                                                 "food_entered", "amount_entered", "portion",
                                                 "grams", "energy_kcal"}));
    const double kcal[] = {per_100g(db, EGG, 208), per_100g(db, BUTTER, 208) * 0.14,
                           per_100g(db, APPLE, 208) * 2, per_100g(db, BUTTER, 208) * 0.05};
    for (size_t i = 0; i < 4; i++)
        EXPECT_NEAR(std::stod(rows[i + 1][9]), kcal[i], 1e-3 * kcal[i]) << i;
    EXPECT_EQ(rows[5][9], "");   // a food not in the database has no energy

    // With every nutrient: a row for each entry and each nutrient some
    // food of the day has, empty where the entry's food lacks it.
    e2e::Run all = nutrdb(db, {"log", "--format", "csv", "--nutrients", "all", "--date", "2024-03-01"});
    ASSERT_EQ(all.code, 0) << all.err;
    rows = e2e::read_csv(all.out);
    long nutrients = std::lround(e2e::store_number(
        db.dir.file("foods.sqlite"),
        "SELECT count(DISTINCT nutrient) FROM amounts WHERE food IN (1123, 1001, 9003)"));
    ASSERT_EQ(rows.size(), 1 + 5 * static_cast<size_t>(nutrients));
    EXPECT_EQ(std::vector<std::string>(rows[0].begin() + 9, rows[0].end()),
              (std::vector<std::string>{"number", "code", "nutrient", "unit", "amount"}));
    int found = 0;
    for (const auto &row : rows) {
        if (row[0] == "3" && row[9] == "203") {
            EXPECT_NEAR(std::stod(row[13]), per_100g(db, APPLE, 203) * 2, 1e-6);
            found++;
        }
        if (row[0] == "5") {
            EXPECT_EQ(row[13], "") << row[11];
            found++;
        }
    }
    EXPECT_EQ(found, 1 + nutrients);

    const std::vector<std::vector<std::string>> refused = {
        {"log", "--nutrients", "all", "--date", "2024-03-01"},
        {"log", "--nutrients", "all", "--format", "json"},
        {"log", "--nutrients", "all", "--format", "csv", "--week"},
        {"log", "--nutrients", "protein", "--format", "csv"},
    };
    for (const auto &args : refused) {
        e2e::Run r = nutrdb(db, args);
        EXPECT_EQ(r.code, 2) << args[2];
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    }
}

TEST(NutrdbDiary, AnEditChangesWhatItIsGivenAndKeepsTheRest)
{
    Database db;
    write_day(db);
    json before = day(db, "2024-03-01")["entries"][0];
    // The amount by show's grammar against the egg's portions.
    json edited = ok_json(db, {"log", "edit", "1", "3", "large"});
    EXPECT_EQ(edited["id"], 1);
    double large = e2e::store_number(db.dir.file("foods.sqlite"),
                                     "SELECT grams FROM portions WHERE food = 1123 AND description = 'large'");
    EXPECT_DOUBLE_EQ(edited["grams"].get<double>(), 3 * large);
    EXPECT_EQ(edited["portion"], "3 large");
    EXPECT_EQ(edited["amount_entered"], "3 large");
    EXPECT_NEAR(edited["energy_kcal"].get<double>(), per_100g(db, EGG, 208) * 3 * large / 100, 1e-9);
    json after = day(db, "2024-03-01")["entries"][0];
    for (const char *kept : {"id", "date", "meal", "food", "food_entered"})
        EXPECT_EQ(after[kept], before[kept]) << kept;
    EXPECT_EQ(after["grams"], edited["grams"]);

    // The meal and the date, the amount kept; an empty meal is none.
    e2e::Run moved = nutrdb(db, {"log", "edit", "1", "--meal", "", "--date", "2024-03-04"});
    ASSERT_EQ(moved.code, 0) << moved.err;
    EXPECT_EQ(moved.out, "Entry 1 on 2024-03-04: 3 large of Egg, whole, raw, fresh (150 g)\n");
    json later = day(db, "2024-03-04");
    ASSERT_EQ(later["entries"].size(), 1u);
    EXPECT_EQ(later["entries"][0]["meal"], "");
    EXPECT_EQ(later["entries"][0]["grams"], edited["grams"]);
    EXPECT_EQ(day(db, "2024-03-01")["entries"].size(), 4u);

    // An entry whose food the database lacks changes its meal, not its
    // amount.
    json snack = ok_json(db, {"log", "edit", "5", "--meal", "snack"});
    EXPECT_EQ(snack["meal"], "snack");
    EXPECT_EQ(snack["grams"], 30);

    struct Refused {
        std::vector<std::string> args;
        const char *message;
    } refused[] = {
        {{"log", "edit", "5", "50"}, "is not in this database: its meal and date can change, not its amount"},
        {{"log", "edit", "99", "--meal", "tea"}, "the diary has no entry 99"},
        {{"log", "edit", "1", "1", "bucket"}, "no portion \"bucket\""},
        {{"log", "edit", "1"}, "log edit needs an amount, --meal or --date"},
        {{"log", "edit", "01", "--meal", "x"}, "not an entry number: \"01\""},
        {{"log", "edit", "1", "--date", "2024-02-30"}, "not a date"},
        {{"log", "edit", "1", "--week"}, "unknown option --week"},
    };
    // Every file as a reading run leaves it, the journals of a read
    // among them.
    day(db, "2024-03-01");
    e2e::Files files = db.dir.files();
    for (const Refused &r : refused) {
        e2e::Run run = nutrdb(db, r.args);
        EXPECT_EQ(run.code, 2) << r.message;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(e2e::lines_of(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(db.dir.files() == files);

    // A change whose confirmation cannot be written does not stand.
    e2e::Options full;
    full.stdout_path = "/dev/full";
    e2e::Run lost = nutrdb(db, {"log", "edit", "1", "1", "large"}, full);
    EXPECT_EQ(lost.code, 1);
    EXPECT_NE(lost.err.find("The entry is not changed."), std::string::npos) << lost.err;
    EXPECT_EQ(day(db, "2024-03-04"), later);
}

TEST(NutrdbDiary, AnEditOfADiaryNotMadeYetWritesNothing)
{
    Database db;
    e2e::Run r = nutrdb(db, {"log", "edit", "1", "--meal", "lunch"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.err, "nutrdb: the diary has no entry 1\n");
    EXPECT_FALSE(db.dir.exists("personal.sqlite"));
}

TEST(NutrdbDiary, ACopyOfADayOrAMealMakesNewEntries)
{
    Database db;
    write_day(db);
    json original = day(db, "2024-03-01");
    e2e::Run copied = nutrdb(db, {"log", "copy", "--from", "2024-03-01", "--meal", "breakfast",
                                  "--to", "2024-03-08"});
    ASSERT_EQ(copied.code, 0) << copied.err;
    EXPECT_EQ(copied.out,
              "Entry 6 on 2024-03-08: 2 large of Egg, whole, raw, fresh (100 g)\n"
              "Entry 7 on 2024-03-08: 5 g of Butter, salted (5 g)\n");
    json d = day(db, "2024-03-08");
    ASSERT_EQ(ids_of(d["entries"]), (std::vector<long>{6, 7}));
    for (size_t i = 0; i < 2; i++) {
        const json &from = original["meals"][0]["entries"][i];
        for (const char *same : {"meal", "food", "food_entered", "amount_entered", "portion", "grams"})
            EXPECT_EQ(d["entries"][i][same], from[same]) << same;
    }
    EXPECT_EQ(day(db, "2024-03-01"), original);

    // The whole day, to today when no day is given, entries of foods not
    // in the database among them; and the entries without a meal.
    json all = ok_json(db, {"log", "copy", "--from", "2024-03-01"});
    EXPECT_EQ(ids_of(all["entries"]), (std::vector<long>{8, 9, 10, 11, 12}));
    json today = day(db, all["to"]);
    EXPECT_EQ(ids_of(today["entries"]), (std::vector<long>{8, 9, 10, 11, 12}));
    EXPECT_EQ(today["entries"][4]["food"]["in_database"], false);
    json unnamed = ok_json(db, {"log", "copy", "--from", "2024-03-01", "--meal", "", "--to", "2024-03-09"});
    ASSERT_EQ(unnamed["entries"].size(), 1u);
    EXPECT_EQ(unnamed["entries"][0]["food"]["record"], BUTTER);

    struct Refused {
        std::vector<std::string> args;
        const char *message;
    } refused[] = {
        {{"log", "copy", "--from", "2024-02-01"}, "no entries on 2024-02-01 to copy"},
        {{"log", "copy", "--from", "2024-03-01", "--meal", "tea"},
         "no entries of the meal \"tea\" on 2024-03-01 to copy"},
        {{"log", "copy", "--from", "2024-03-09", "--meal", "lunch"}, "no entries of the meal"},
        {{"log", "copy", "--to", "2024-03-09"}, "log copy needs --from"},
        {{"log", "copy", "--from", "2024-03-01", "extra"}, "log copy takes options only"},
    };
    // Every file as a reading run leaves it, the journals of a read
    // among them.
    day(db, "2024-03-01");
    e2e::Files files = db.dir.files();
    for (const Refused &r : refused) {
        e2e::Run run = nutrdb(db, r.args);
        EXPECT_EQ(run.code, 2) << r.message;
        EXPECT_EQ(e2e::lines_of(run.err).size(), 1u) << run.err;
        EXPECT_NE(run.err.find(r.message), std::string::npos) << run.err;
    }
    EXPECT_TRUE(db.dir.files() == files);

    e2e::Options closed;
    closed.close_stdout = true;
    e2e::Run lost = nutrdb(db, {"log", "copy", "--from", "2024-03-01", "--to", "2024-03-10"}, closed);
    EXPECT_EQ(lost.code, 1);
    EXPECT_NE(lost.err.find("The entries are not copied."), std::string::npos) << lost.err;
    EXPECT_EQ(day(db, "2024-03-10")["entries"].size(), 0u);
}

TEST(NutrdbDiary, FindGivesTheEntriesOfAFoodNewestFirst)
{
    Database db;
    write_day(db);
    // A later day with a smaller number than an earlier one's.
    ASSERT_EQ(nutrdb(db, {"log", "add", "--date", "2024-04-02", "1001", "10"}).code, 0);   // 6
    ASSERT_EQ(nutrdb(db, {"log", "add", "--date", "2024-02-20", "1001", "7"}).code, 0);    // 7
    struct Case {
        std::vector<std::string> words;
        std::vector<long> ids;
    } cases[] = {
        {{"butter"}, {6, 4, 2, 7}},
        {{"SALTED", "Butter"}, {6, 4, 2, 7}},
        {{"butter salted"}, {6, 4, 2, 7}},
        {{"apples"}, {3}},
        {{"butter", "egg"}, {}},
        {{"creme"}, {5}},   // by the name the entry keeps, accents aside
        {{"eg"}, {1}},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"log", "find"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        json found = ok_json(db, args);
        EXPECT_EQ(ids_of(found["entries"]), c.ids) << c.words[0];
        EXPECT_EQ(found["count"], c.ids.size()) << c.words[0];
    }
    json two = ok_json(db, {"log", "find", "--limit", "2", "butter"});
    EXPECT_EQ(ids_of(two["entries"]), (std::vector<long>{6, 4}));
    EXPECT_EQ(two["count"], 4);

    e2e::Run t = nutrdb(db, {"log", "find", "--limit", "1", "butter"});
    ASSERT_EQ(t.code, 0) << t.err;
    EXPECT_EQ(t.out,
              "ID  Date        Meal  Food            Portion  Grams\n"
              " 6  2024-04-02        Butter, salted  10 g      10.0\n"
              "1 of 4 entries match (--limit 0 shows all)\n");
    EXPECT_EQ(nutrdb(db, {"log", "find", "egg"}).out.substr(0, 3), "ID ");
    EXPECT_EQ(e2e::lines_of(nutrdb(db, {"log", "find", "pear"}).out),
              (std::vector<std::string>{"0 entries match"}));
    auto rows = e2e::read_csv(nutrdb(db, {"log", "find", "--format", "csv", "apple"}).out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][0], "3");
    EXPECT_EQ(rows[1][1], "2024-03-01");
    EXPECT_EQ(rows[1][2], "lunch");
    EXPECT_EQ(rows[1][8], "200");

    for (const std::vector<std::string> &args :
         {std::vector<std::string>{"log", "find"}, {"log", "find", "--", "-+-"},
          {"log", "find", "--date", "2024-03-01", "egg"}}) {
        e2e::Run r = nutrdb(db, args);
        EXPECT_EQ(r.code, 2) << args.back();
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
    }
}

}  // namespace
