// nutrdb, the front end, run as a user runs it: init, find, show, log,
// profiles and run, in every output format, with bad and ambiguous input,
// parallel diary writes and a diary write killed halfway.
#include <signal.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e.h"
#include "store.h"

namespace {

using nlohmann::json;

const std::string bundled_store = e2e::source_dir() + "/data/db/foods.sqlite";

// A database directory holding a copy of the bundled store, which the
// diary tests write.
struct Database {
    e2e::TempDir dir;
    Database() { dir.write("foods.sqlite", e2e::slurp(bundled_store)); }
    std::string path() const { return dir.path(); }
};

e2e::Run nutrdb(const std::vector<std::string> &args, const std::string &db,
                std::vector<std::string> env = {})
{
    e2e::Options o;
    o.env = std::move(env);
    o.env.push_back("NUTRDB=" + db);
    return e2e::run(e2e::nutrdb(), args, db, o);
}

// A copy of the bundled store for the commands meant only to read, so
// that a fault never reaches the sources.
e2e::Run reading(const std::vector<std::string> &args, std::vector<std::string> env = {})
{
    static Database shared;
    return nutrdb(args, shared.path(), std::move(env));
}

TEST(NutrdbHelp, EveryWayOfAskingExitsZero)
{
    const std::vector<std::vector<std::string>> asks = {
        {"help"}, {"--help"}, {"-h"}, {"help", "show"}, {"find", "--help"}, {"show", "--help"},
        {"log", "--help"}, {"init", "--help"}, {"run", "--help"}, {"profiles", "--help"},
    };
    for (const auto &args : asks) {
        e2e::Run r = reading(args);
        EXPECT_EQ(r.code, 0) << args[0];
        EXPECT_EQ(r.out.compare(0, 13, "usage: nutrdb"), 0) << args[0] << ": " << r.out;
        EXPECT_EQ(r.err, "") << args[0];
    }
    e2e::Run v = reading({"--version"});
    EXPECT_EQ(v.code, 0);
    EXPECT_EQ(v.out.compare(0, 7, "nutrdb "), 0);
}

// Bad input: one line on standard error, nothing on standard output.
TEST(NutrdbErrors, BadInputIsOneLineAndACode)
{
    struct Case {
        std::vector<std::string> args;
        int code;
        const char *says;
    } cases[] = {
        {{}, 2, "no command given"},
        {{"frobnicate"}, 2, "no command \"frobnicate\""},
        {{"help", "frobnicate"}, 2, "no command \"frobnicate\""},
        {{"find"}, 2, "find needs words"},
        {{"find", "--limit", "ten", "egg"}, 2, "--limit takes a number"},
        {{"find", "--limit"}, 2, "--limit needs a value"},
        {{"find", "--colour", "egg"}, 2, "unknown option --colour"},
        {{"show", "--format", "xml", "1123"}, 2, "unknown format \"xml\""},
        {{"show"}, 2, "show needs a food"},
        {{"show", "xyzzyqux"}, 2, "no food matches \"xyzzyqux\""},
        {{"show", "99999999"}, 2, "no food has the record number 99999999"},
        {{"show", "1123", "large", "eggs", "please"}, 2, "no portion \"large eggs please\""},
        {{"show", "1123", "1oz", "extra"}, 2, "the portions of Egg, whole, raw, fresh: -1 1 large (50 g)"},
        {{"show", "--profile", "keto", "1123"}, 2, "no profile \"keto\"; the store has fda-dv-2016,"},
        {{"log", "--date", "2024-02-30"}, 2, "not a date: \"2024-02-30\""},
        {{"log", "--from", "2024-01-02"}, 2, "--from and --to go together"},
        {{"log", "--from", "2024-01-05", "--to", "2024-01-02"}, 2, "comes after --to"},
        {{"log", "eat"}, 2, "no log action \"eat\""},
        {{"log", "add", "1123"}, 2, "log add needs a food and an amount"},
        {{"log", "remove", "x"}, 2, "not an entry number"},
        {{"run"}, 2, "run needs a program"},
        {{"init", "--from", "cnf"}, 2, "--from takes usda or ifct"},
        // Words with control bytes: still one line, the bytes shown.
        {{"show", "xyzzy\nqux"}, 2, "no food matches \"xyzzy^Jqux\""},
        {{"show", "1123", "2\nlarge"}, 2, "no portion \"^Jlarge\""},
        {{"show", "--profile", "k\x1b[2J", "1123"}, 2, "no profile \"k^[[2J\""},
        {{"log", "--date", "2024\n01-01"}, 2, "not a date: \"2024^J01-01\""},
        {{"find", "--format", "x\ry", "egg"}, 2, "unknown format \"x^My\""},
    };
    for (const Case &c : cases) {
        e2e::Run r = reading(c.args);
        std::string name = c.args.empty() ? "(none)" : c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : "");
        EXPECT_EQ(r.code, c.code) << name << ": " << r.err;
        EXPECT_EQ(r.out, "") << name;
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << name << ": " << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << name << ": " << r.err;
        EXPECT_EQ(r.err.compare(0, 8, "nutrdb: "), 0) << name;
    }
    // Files: a directory without a database, a store that is no store.
    e2e::TempDir empty;
    e2e::Options o;
    o.env = {"NUTRDB=" + empty.path() + "/none"};
    e2e::Run r = e2e::run(e2e::nutrdb(), {"find", "egg"}, empty.path(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("no database in"), std::string::npos) << r.err;
    empty.write("foods.sqlite", "not a database at all, just text\n");
    r = nutrdb({"find", "egg"}, empty.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
}

TEST(NutrdbFind, TheFoodMeantComesFirst)
{
    struct Case {
        std::vector<std::string> words;
        const char *expected;
        size_t within;
    } cases[] = {
        {{"chicken", "breast"}, "Chicken, broilers or fryers, breast, ", 10},
        {{"butter"}, "Butter, salted", 3},
        {{"egg"}, "Egg, whole, raw, fresh", 3},
        {{"apple", "raw"}, "Apples, raw, with skin", 3},
        {{"raw", "apples"}, "Apples, raw, with skin", 3},
        {{"BREAST", "Chicken"}, "Chicken, broilers or fryers, breast, ", 10},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"find", "--format", "json", "--limit", "10"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        e2e::Run r = reading(args);
        ASSERT_EQ(r.code, 0) << r.err;
        json j = json::parse(r.out);
        bool seen = false;
        for (size_t i = 0; i < c.within && i < j["foods"].size(); i++)
            seen = seen || j["foods"][i]["name"].get<std::string>().compare(
                               0, strlen(c.expected), c.expected) == 0;
        EXPECT_TRUE(seen) << c.words[0] << ": " << j["foods"].dump(1);
    }
}

TEST(NutrdbFind, AccentsCaseAndPluralsFindTheSameFoods)
{
    auto count = [](std::vector<std::string> words) {
        std::vector<std::string> args = {"find", "--format", "json"};
        args.insert(args.end(), words.begin(), words.end());
        e2e::Run r = reading(args);
        EXPECT_EQ(r.code, 0) << r.err;
        return json::parse(r.out)["count"].get<long>();
    };
    EXPECT_GT(count({"creme"}), 0);
    EXPECT_EQ(count({"crème"}), count({"creme"}));
    EXPECT_EQ(count({"CRÈME"}), count({"creme"}));
    EXPECT_EQ(count({"eggs"}), count({"egg"}));
    EXPECT_EQ(count({"apples", "raw"}), count({"apple", "raw"}));
    EXPECT_EQ(count({"zzqqxx"}), 0);
}

TEST(NutrdbFind, TableCsvAndJsonAgree)
{
    e2e::Run j = reading({"find", "--format", "json", "--limit", "5", "butter"});
    e2e::Run c = reading({"find", "--format", "csv", "--limit", "5", "butter"});
    e2e::Run t = reading({"find", "--limit", "5", "butter"});
    ASSERT_EQ(j.code, 0);
    ASSERT_EQ(c.code, 0);
    ASSERT_EQ(t.code, 0);
    json doc = json::parse(j.out);
    auto rows = e2e::read_csv(c.out);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"id", "name", "source"}));
    ASSERT_EQ(doc["foods"].size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        EXPECT_EQ(rows[i + 1][0], doc["foods"][i]["id"]);
        EXPECT_EQ(rows[i + 1][1], doc["foods"][i]["name"]);
    }
    std::vector<std::string> lines = e2e::lines_of(t.out);
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[6], "5 of " + std::to_string(doc["count"].get<long>()) +
                            " foods match (--limit 0 shows all)");
    // A narrow terminal width cuts the names, never the lines' count.
    e2e::Run narrow = reading({"find", "--limit", "5", "chicken", "breast"}, {"COLUMNS=40"});
    std::vector<std::string> table = e2e::lines_of(narrow.out);
    ASSERT_EQ(table.size(), 7u);
    for (size_t i = 0; i + 1 < table.size(); i++)
        EXPECT_LE(table[i].size(), 40u) << table[i];
}

TEST(NutrdbShow, APortionsFiguresAreThoseOfTheStore)
{
    struct Case {
        std::vector<std::string> amount;
        double grams;
        const char *portion;
    } cases[] = {
        {{}, 100, "100 g"},
        {{"150g"}, 150, "150 g"},
        {{"2", "large"}, 100, "2 large"},
        {{"-2"}, 56, "1 extra large"},
        {{"1oz"}, 28.349523125, "1 oz"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"show", "--format", "json", "egg, whole, raw, fresh"};
        args.insert(args.end(), c.amount.begin(), c.amount.end());
        e2e::Run r = reading(args);
        ASSERT_EQ(r.code, 0) << c.portion << ": " << r.err;
        json j = json::parse(r.out);
        EXPECT_EQ(j["food"]["id"], "usda:01123");
        EXPECT_EQ(j["food"]["record"], 1123);
        EXPECT_EQ(j["portion"]["description"], c.portion);
        EXPECT_DOUBLE_EQ(j["portion"]["grams"].get<double>(), c.grams);
        EXPECT_EQ(j["profile"], "fda-dv-2016");
        size_t with_amount = 0;
        for (const json &n : j["nutrients"]) {
            std::string where = "FROM amounts a JOIN nutrients n ON n.id = a.nutrient"
                                " WHERE a.food = 1123 AND n.code = '" +
                                n["code"].get<std::string>() + "' AND n.name = '" +
                                n["name"].get<std::string>() + "'";
            double per_100g = e2e::store_number(bundled_store, "SELECT a.amount " + where);
            if (n["amount"].is_null()) {
                // Missing is missing, never 0.
                EXPECT_TRUE(std::isnan(per_100g)) << n["name"];
                EXPECT_FALSE(n["daily_amount"].is_null()) << n["name"];
            } else {
                with_amount++;
                EXPECT_NEAR(n["amount"].get<double>(), per_100g * c.grams / 100, 1e-9) << n["name"];
                // 100 g is the store's figure itself, to the last bit.
                if (c.grams == 100) {
                    EXPECT_EQ(n["amount"].get<double>(), per_100g) << n["name"];
                }
            }
        }
        EXPECT_EQ(with_amount,
                  static_cast<size_t>(e2e::store_number(bundled_store,
                                                   "SELECT count(*) FROM amounts WHERE food = 1123")));
        // Egg: every essential amino acid present.
        EXPECT_FALSE(j["protein_score"].is_null());
        json s = j["energy_shares"];
        EXPECT_NEAR(s["fat"].get<double>() + s["protein"].get<double>() +
                        s["carbohydrate"].get<double>() + s["alcohol"].get<double>(),
                    100, 0.5);
    }
}

TEST(NutrdbShow, ProfilesChangeThePercentages)
{
    e2e::Run p = reading({"profiles", "--format", "json"});
    ASSERT_EQ(p.code, 0);
    json profiles = json::parse(p.out)["profiles"];
    ASSERT_GE(profiles.size(), 2u);
    EXPECT_EQ(profiles[0]["name"], "fda-dv-2016");
    auto csv = e2e::read_csv(reading({"profiles", "--format", "csv"}).out);
    EXPECT_EQ(csv.size(), profiles.size() + 1);
    e2e::Run men = reading({"show", "--format", "csv", "--profile", "dri-men-19-50", "1123"});
    ASSERT_EQ(men.code, 0) << men.err;
    auto rows = e2e::read_csv(men.out);
    ASSERT_GT(rows.size(), 1u);
    EXPECT_EQ(rows[0][0], "number");
    for (size_t i = 1; i < rows.size(); i++) {
        if (rows[i][0] == "203") {
            EXPECT_EQ(rows[i][5], "56");   // the men's RDA of protein
        }
        ASSERT_EQ(rows[i].size(), rows[0].size());
    }
}

TEST(NutrdbShow, WordsOfSeveralFoodsAreNeverASilentPick)
{
    e2e::Run r = reading({"show", "egg"});
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    std::vector<std::string> lines = e2e::lines_of(r.err);
    ASSERT_GT(lines.size(), 2u);
    EXPECT_EQ(lines[0].compare(0, 2, "Id"), 0) << lines[0];
    EXPECT_NE(r.err.find("usda:01123  Egg, whole, raw, fresh"), std::string::npos);
    EXPECT_NE(lines.back().find("foods match \"egg\"; name one by its id"), std::string::npos);
    // The whole name picks its food.
    e2e::Run whole = reading({"show", "Egg, whole, raw, fresh", "large"});
    EXPECT_EQ(whole.code, 0) << whole.err;
    EXPECT_EQ(e2e::lines_of(whole.out)[0], "Egg, whole, raw, fresh (usda:01123)");
    EXPECT_EQ(e2e::lines_of(whole.out)[1], "Portion: 1 large = 50 g");
}

// The diary entries of a day, as log --format json gives them.
json day(const Database &db, const std::string &date)
{
    e2e::Run r = nutrdb({"log", "--format", "json", "--date", date}, db.path());
    EXPECT_EQ(r.code, 0) << r.err;
    return json::parse(r.out);
}

TEST(NutrdbLog, EntriesTotalsAndDays)
{
    Database db;
    EXPECT_EQ(day(db, "2024-03-01")["entries"].size(), 0u);
    struct Add {
        std::vector<std::string> args;
        double grams;
    } adds[] = {
        {{"--date", "2024-03-01", "--meal", "breakfast", "1123", "2", "large"}, 100},
        {{"--date", "2024-03-01", "Butter, salted", "1", "tbsp"}, 14.2},
        {{"--date", "2024-03-02", "9003", "200g"}, 200},
    };
    for (const Add &a : adds) {
        std::vector<std::string> args = {"log", "add"};
        args.insert(args.end(), a.args.begin(), a.args.end());
        e2e::Run r = nutrdb(args, db.path());
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out.compare(0, 6, "Entry "), 0) << r.out;
    }
    json d = day(db, "2024-03-01");
    ASSERT_EQ(d["entries"].size(), 2u);
    EXPECT_EQ(d["entries"][0]["meal"], "breakfast");
    EXPECT_EQ(d["entries"][0]["food_entered"], "1123");
    EXPECT_EQ(d["entries"][0]["amount_entered"], "2 large");
    EXPECT_EQ(d["entries"][0]["portion"], "2 large");
    EXPECT_DOUBLE_EQ(d["entries"][1]["grams"].get<double>(), 14.2);
    for (const json &n : d["totals"]) {
        if (n["number"] == 203) {
            double expected = 12.56 * 100 / 100 + 0.85 * 14.2 / 100;
            EXPECT_NEAR(n["amount"].get<double>(), expected, 1e-9);
            EXPECT_EQ(n["missing_entries"], 0);
        }
    }

    e2e::Run range = nutrdb({"log", "--format", "json", "--from", "2024-02-29", "--to", "2024-03-02"},
                            db.path());
    ASSERT_EQ(range.code, 0) << range.err;
    json r = json::parse(range.out);
    ASSERT_EQ(r["days"].size(), 3u);
    EXPECT_EQ(r["days"][0]["date"], "2024-02-29");
    EXPECT_EQ(r["days"][0]["entries"], 0);
    EXPECT_EQ(r["days"][1]["entries"], 2);
    EXPECT_EQ(r["average"]["days"], 2);

    auto csv = e2e::read_csv(nutrdb({"log", "--format", "csv", "--date", "2024-03-01"}, db.path()).out);
    ASSERT_EQ(csv.size(), 3u);
    EXPECT_EQ(csv[2][4], "Butter, salted");
    EXPECT_EQ(csv[2][6], "1 tbsp");

    e2e::Run table = nutrdb({"log", "--week", "--date", "2024-03-02"}, db.path());
    EXPECT_EQ(table.code, 0) << table.err;
    EXPECT_NE(table.out.find("average"), std::string::npos);

    long id = d["entries"][0]["id"];
    e2e::Run removed = nutrdb({"log", "remove", std::to_string(id)}, db.path());
    EXPECT_EQ(removed.code, 0) << removed.err;
    EXPECT_EQ(day(db, "2024-03-01")["entries"].size(), 1u);
    e2e::Run again = nutrdb({"log", "remove", std::to_string(id)}, db.path());
    EXPECT_EQ(again.code, 2);
    EXPECT_EQ(e2e::lines_of(again.err).size(), 1u);

    // An ambiguous food or a bad portion writes nothing.
    e2e::Files before = db.dir.files();
    EXPECT_EQ(nutrdb({"log", "add", "egg", "1", "large"}, db.path()).code, 2);
    EXPECT_EQ(nutrdb({"log", "add", "1123", "1", "bucket"}, db.path()).code, 2);
    EXPECT_TRUE(db.dir.files() == before);
}

// A run of nutrdb in the background on the database in db.
pid_t spawn_nutrdb(const std::vector<std::string> &args, const std::string &db)
{
    return e2e::start(e2e::nutrdb(), args, db, {"NUTRDB=" + db});
}

using e2e::wait_for;

TEST(NutrdbLog, ParallelAddsKeepEveryEntry)
{
    Database db;
    const int runs = 8;
    std::vector<pid_t> pids;
    for (int i = 0; i < runs; i++)
        pids.push_back(spawn_nutrdb({"log", "add", "--date", "2024-05-05", "1123",
                                     std::to_string(10 + i) + "g"},
                                    db.path()));
    for (pid_t pid : pids)
        EXPECT_EQ(wait_for(pid), 0);
    json d = day(db, "2024-05-05");
    ASSERT_EQ(d["entries"].size(), static_cast<size_t>(runs));
    double grams = 0;
    for (const json &e : d["entries"])
        grams += e["grams"].get<double>();
    EXPECT_DOUBLE_EQ(grams, 10 * runs + runs * (runs - 1) / 2);
}

// A writer of the personal store that dies halfway through its
// transaction, after its pages reached the disk: in a child that kills
// itself there.
void die_while_writing(const std::string &store)
{
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        sqlite3 *db;
        if (sqlite3_open(store.c_str(), &db) != SQLITE_OK)
            _exit(1);
        // A cache of one page spills every change into the log at once.
        sqlite3_exec(db, "PRAGMA cache_size = 1; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        for (int i = 0; i < 500; i++)
            sqlite3_exec(db,
                         "INSERT INTO diary(date, meal, food_source, food_key, food_name,"
                         " food_entered, amount_entered, portion, grams) VALUES('2024-06-01', '',"
                         " 'usda-sr', '01123', 'x', 'x', 'x', 'x', 1)",
                         nullptr, nullptr, nullptr);
        raise(SIGKILL);
    }
    EXPECT_EQ(wait_for(pid), 128 + SIGKILL);
}

TEST(NutrdbLog, ReadersAndWritersCarryOnAfterAWriterDied)
{
    Database db;
    ASSERT_EQ(nutrdb({"log", "add", "--date", "2024-06-01", "1123", "50"}, db.path()).code, 0);
    json before = day(db, "2024-06-01");
    die_while_writing(db.dir.file("personal.sqlite"));
    EXPECT_EQ(day(db, "2024-06-01"), before);
    // A user who may only read the files reads them too (root is made
    // nobody for that, since permissions do not hold root back).
    if (geteuid() == 0) {
        die_while_writing(db.dir.file("personal.sqlite"));
        ASSERT_EQ(chmod(db.path().c_str(), 0755), 0);
        for (const auto &f : db.dir.files())
            ASSERT_EQ(chmod(db.dir.file(f.first).c_str(), 0644), 0);
        e2e::Options as_nobody;
        as_nobody.env = {"NUTRDB=" + db.path()};
        e2e::Run r = e2e::run("/usr/bin/setpriv",
                              {"--reuid=65534", "--regid=65534", "--clear-groups", e2e::nutrdb(),
                               "log", "--format", "json", "--date", "2024-06-01"},
                              db.path(), as_nobody);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(json::parse(r.out), before);
    }
    // A writer stopped by a limit on the size of the files it writes is
    // one message and changes nothing.
    e2e::Options limited;
    limited.env = {"NUTRDB=" + db.path()};
    e2e::Run full = e2e::run("/bin/sh",
                             {"-c", "ulimit -f 1; exec \"$0\" \"$@\"", e2e::nutrdb(), "log", "add",
                              "--date", "2024-06-01", "--meal", std::string(4000, 'm'), "1001", "14"},
                             db.path(), limited);
    EXPECT_EQ(full.code, 1) << full.err;
    EXPECT_EQ(e2e::lines_of(full.err).size(), 1u) << full.err;
    EXPECT_EQ(day(db, "2024-06-01"), before);
    // And the diary takes the next entry.
    EXPECT_EQ(nutrdb({"log", "add", "--date", "2024-06-01", "1001", "14"}, db.path()).code, 0);
    EXPECT_EQ(day(db, "2024-06-01")["entries"].size(), 2u);
}

// One database directory before init: the files in it.
struct InitCase {
    const char *name;
    e2e::Files files;
    const char *file_named;
};

TEST(NutrdbInit, RefusesADirectoryThatHoldsADatabaseFile)
{
    const std::vector<InitCase> cases = {
        {"an edited data file without its index",
         {{"ah8-01.dat", "01001,\"MY BUTTER\",0,\"1 pat\",5,\"1 tbsp\",14,0\n"}}, "ah8-01.dat"},
        {"an index alone", {{"ahindex.dat", "\"BUTTER\", 0, 1001\n"}}, "ahindex.dat"},
        {"an alias file", {{"ah8-abbr.dat", "\"BS\" \"BUTTER, SALTED\"\n"}}, "ah8-abbr.dat"},
        {"a name override file", {{"ah8-man.dat", " 1001 SALTED BUTTER\n"}}, "ah8-man.dat"},
        {"a meal", {{"meal", "1.0\n"}}, "meal"},
        {"a store with a diary", {{"foods.sqlite", "SQLite format 3"}}, "foods.sqlite"},
    };
    for (const InitCase &c : cases) {
        for (bool by_argument : {false, true}) {
            e2e::TempDir home;
            std::string db = home.file("db");
            ASSERT_EQ(mkdir(db.c_str(), 0755), 0);
            for (const auto &f : c.files)
                home.write("db/" + f.first, f.second);
            e2e::Options o;
            o.env = {"HOME=" + home.path(), "XDG_CONFIG_HOME"};
            std::vector<std::string> args = {"init"};
            if (by_argument)
                args.push_back(db);
            else
                o.env.push_back("NUTRDB=" + db);
            e2e::Run r = e2e::run(e2e::nutrdb(), args, home.path(), o);
            EXPECT_EQ(r.code, 1) << c.name;
            EXPECT_EQ(r.err, "nutrdb: " + db + " already holds a database (" + c.file_named +
                                 "); nothing is changed\n")
                << c.name;
            EXPECT_EQ(r.out, "") << c.name;
            e2e::Files after;
            for (const auto &f : c.files)
                after[f.first] = e2e::slurp(db + "/" + f.first);
            EXPECT_EQ(after, c.files) << c.name;
            // Nothing was added either, nor remembered.
            struct stat st;
            EXPECT_NE(stat((db + "/rda").c_str(), &st), 0) << c.name;
            EXPECT_NE(stat((db + "/ah8-02.dat").c_str(), &st), 0) << c.name;
            EXPECT_FALSE(home.exists(".config")) << c.name;
        }
    }

    // An RDA directory counts too.
    e2e::TempDir home;
    std::string db = home.file("db");
    ASSERT_EQ(mkdir(db.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((db + "/rda").c_str(), 0755), 0);
    e2e::Options o;
    o.env = {"HOME=" + home.path(), "NUTRDB=" + db};
    e2e::Run r = e2e::run(e2e::nutrdb(), {"init"}, home.path(), o);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "nutrdb: " + db + " already holds a database (rda); nothing is changed\n");
}

TEST(NutrdbInit, MakesADatabaseThatLaterCommandsFind)
{
    for (const char *source : {"usda", "ifct"}) {
        e2e::TempDir home;
        e2e::Options o;
        o.env = {"HOME=" + home.path(), "XDG_CONFIG_HOME=" + home.path() + "/config", "NUTRDB",
                 "PATH=/usr/bin:/bin"};
        std::string db = home.file("mine");
        e2e::Run r = e2e::run(e2e::nutrdb(), {"init", "--from", source, db}, home.path(), o);
        ASSERT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.out, "Food database ready in " + db + "\n");
        EXPECT_TRUE(home.exists("mine/ahindex.dat")) << source;
        EXPECT_TRUE(home.exists("mine/foods.sqlite")) << source;
        EXPECT_EQ(e2e::slurp(home.path() + "/config/nutrdb/database"), db + "\n");

        // Without NUTRDB, from another directory.
        e2e::Run found = e2e::run(e2e::nutrdb(), {"find", "--format", "json", "rice"}, "/", o);
        ASSERT_EQ(found.code, 0) << found.err;
        EXPECT_GT(json::parse(found.out)["count"].get<long>(), 0) << source;
        // run: nutrscan inside the database, found beside nutrdb.
        e2e::Run scan = e2e::run(e2e::nutrdb(), {"run", "nutrscan", "RICE"}, "/", o);
        EXPECT_EQ(scan.code, 0) << scan.err;
        EXPECT_NE(scan.out.find("RICE"), std::string::npos) << source;
        e2e::Run missing = e2e::run(e2e::nutrdb(), {"run", "no-such-program-here"}, "/", o);
        EXPECT_EQ(missing.code, 127);
    }
}

// What a run wrote to the terminal, in lines, with the terminal's line
// ends taken back to the program's.
std::vector<std::string> terminal_lines(const e2e::Run &r)
{
    std::string text;
    for (size_t i = 0; i < r.tty.size(); i++)
        if (!(r.tty[i] == '\r' && i + 1 < r.tty.size() && r.tty[i + 1] == '\n'))
            text += r.tty[i];
    return e2e::lines_of(text);
}

// A run of nutrdb whose standard output and error are a terminal of a
// given width, without colour or a pager.
e2e::Run on_terminal(const std::vector<std::string> &args, const std::string &db, int columns,
                     std::vector<std::string> env = {})
{
    e2e::Options o;
    o.pty = true;
    o.output_to_pty = true;
    o.pty_columns = columns;
    o.pty_rows = 40;
    o.env = {"NO_COLOR=1", "NUTRDB_PAGER="};
    o.env.insert(o.env.end(), env.begin(), env.end());
    o.env.push_back("NUTRDB=" + db);
    return e2e::run(e2e::nutrdb(), args, db, o);
}

size_t columns_of(const std::string &line)
{
    size_t n = 0;
    for (unsigned char c : line)
        n += (c & 0xC0) != 0x80;
    return n;
}

const std::string full_cell = "\u2588";

TEST(NutrdbTerminal, TheTableFitsTheTerminalNotColumns)
{
    Database db;
    // The terminal is 50 wide; COLUMNS says otherwise and is not asked.
    e2e::Run t = on_terminal({"find", "--limit", "6", "chicken", "breast"}, db.path(), 50,
                             {"COLUMNS=200"});
    ASSERT_EQ(t.code, 0) << t.tty;
    std::vector<std::string> lines = terminal_lines(t);
    ASSERT_EQ(lines.size(), 8u) << t.tty;
    bool cut = false;
    for (const std::string &line : lines) {
        EXPECT_LE(columns_of(line), 50u) << line;
        cut = cut || line.find("...") != std::string::npos;
    }
    EXPECT_TRUE(cut) << "no name was cut to fit: " << t.tty;
    // A pipe takes COLUMNS, and gives the same table for the same width.
    e2e::Run piped = nutrdb({"find", "--limit", "6", "chicken", "breast"}, db.path(), {"COLUMNS=50"});
    EXPECT_EQ(e2e::lines_of(piped.out), lines);

    // The report of a portion, its bars included, fits a narrow terminal too.
    e2e::Run show = on_terminal({"show", "1123", "2", "large"}, db.path(), 60);
    ASSERT_EQ(show.code, 0) << show.tty;
    std::vector<std::string> report = terminal_lines(show);
    size_t heading = 0;
    while (heading < report.size() && report[heading].compare(0, 8, "Nutrient") != 0)
        heading++;
    ASSERT_LT(heading, report.size()) << show.tty;
    for (size_t i = heading; i < report.size(); i++)
        EXPECT_LE(columns_of(report[i]), 60u) << report[i];
}

TEST(NutrdbTerminal, PercentBarsOnATerminalOnly)
{
    Database db;
    e2e::Run t = on_terminal({"show", "1123", "2", "large"}, db.path(), 120);
    ASSERT_EQ(t.code, 0) << t.tty;
    e2e::Run piped = nutrdb({"show", "1123", "2", "large"}, db.path(), {"COLUMNS=120"});
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out.find("\xE2\x96"), std::string::npos) << "a bar in a pipe: " << piped.out;
    // 2 large eggs: 12.56 g of protein, 25% of 50 g, two cells and a half
    // of ten; 372 mg of cholesterol, 124% of 300 mg, a full bar.
    bool protein = false, cholesterol = false;
    for (const std::string &line : terminal_lines(t)) {
        if (line.compare(0, 9, "Protein  ") == 0) {
            protein = true;
            EXPECT_NE(line.find("25%  " + full_cell + full_cell + "\u258C"), std::string::npos) << line;
            EXPECT_EQ(line.find(full_cell + full_cell + full_cell), std::string::npos) << line;
        }
        if (line.compare(0, 11, "Cholesterol") == 0) {
            cholesterol = true;
            std::string ten;
            for (int i = 0; i < 10; i++)
                ten += full_cell;
            EXPECT_NE(line.find("124% " + ten), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(protein && cholesterol) << t.tty;
    // And in the diary's totals.
    ASSERT_EQ(nutrdb({"log", "add", "--date", "2024-07-01", "1123", "2", "large"}, db.path()).code, 0);
    e2e::Run log = on_terminal({"log", "--date", "2024-07-01"}, db.path(), 120);
    EXPECT_NE(log.tty.find("25%  " + full_cell + full_cell + "\u258C"), std::string::npos) << log.tty;
    e2e::Run log_piped = nutrdb({"log", "--date", "2024-07-01"}, db.path());
    EXPECT_EQ(log_piped.out.find("\xE2\x96"), std::string::npos) << log_piped.out;
}

TEST(NutrdbTerminal, ANameWithControlBytesIsShownSafely)
{
    Database db;
    // A name as an edited or foreign store may hold it: an escape that
    // sets the terminal's title, a bell, a carriage return and line end,
    // a tab and the control character CSI (U+009B) in UTF-8.
    const std::string name = "Egg\x1b]0;owned\x07, whole\r\nraw\tfresh \xC2\x9B" "2J end";
    const std::string safe = "Egg^[]0;owned^G, whole^M^Jraw^Ifresh \xEF\xBF\xBD" "2J end";
    sqlite3 *store;
    ASSERT_EQ(sqlite3_open(db.dir.file("foods.sqlite").c_str(), &store), SQLITE_OK);
    sqlite3_stmt *s;
    ASSERT_EQ(sqlite3_prepare_v2(store, "UPDATE foods SET name = ?1 WHERE record = 1123", -1, &s,
                                 nullptr),
              SQLITE_OK);
    sqlite3_bind_text(s, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(s), SQLITE_DONE);
    sqlite3_finalize(s);
    sqlite3_close(store);
    ASSERT_EQ(nutrdb({"log", "add", "--date", "2024-07-02", "1123", "50"}, db.path()).code, 0);

    auto has_raw_control = [](const std::string &text) {
        for (size_t i = 0; i < text.size(); i++) {
            unsigned char c = static_cast<unsigned char>(text[i]);
            if ((c < 32 && c != '\n' && c != '\r') || c == 127 ||
                (c == 0xC2 && i + 1 < text.size() &&
                 (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80))
                return true;
        }
        return false;
    };
    struct Case {
        std::vector<std::string> args;
        std::string line;   // a line the terminal shows
        bool table;         // that line is a row of a table
    } cases[] = {
        {{"show", "1123"}, safe + " (usda:01123)", false},
        {{"find", "--limit", "40", "egg", "whole", "raw", "fresh"}, "usda:01123  " + safe + "  usda-sr",
         true},
        {{"log", "--date", "2024-07-02"}, " 1        " + safe + "  50 g      50.0  71.5", true},
    };
    for (const Case &c : cases) {
        e2e::Run t = on_terminal(c.args, db.path(), 200);
        EXPECT_EQ(t.code, 0) << c.args[0] << ": " << t.tty;
        EXPECT_FALSE(has_raw_control(t.tty)) << c.args[0] << ": " << t.tty;
        std::vector<std::string> lines = terminal_lines(t);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.line), lines.end())
            << c.args[0] << ": " << t.tty;
        if (!c.table)
            continue;
        // A narrow terminal cuts the shown name, not the line.
        e2e::Run narrow = on_terminal(c.args, db.path(), 40);
        for (const std::string &line : terminal_lines(narrow))
            if (line.find("usda:01123") != std::string::npos || line.find("50 g") != std::string::npos) {
                EXPECT_LE(columns_of(line), 40u) << c.args[0] << ": " << line;
            }
    }
    // The name is the store's, byte for byte, in CSV and JSON.
    e2e::Run j = nutrdb({"find", "--format", "json", "--limit", "0", "egg", "whole", "raw", "fresh"},
                        db.path());
    bool kept = false;
    json found = json::parse(j.out);
    for (const json &f : found["foods"])
        kept = kept || f["name"] == name;
    EXPECT_TRUE(kept) << j.out;
    e2e::Run c = nutrdb({"log", "--format", "csv", "--date", "2024-07-02"}, db.path());
    auto rows = e2e::read_csv(c.out);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1][4], name);
}

}  // namespace
