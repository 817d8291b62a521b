// nutrdb find as a new user meets it: everyday words, other spellings,
// and words misspelt, in every output format.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstring>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

using nlohmann::json;

// A database directory holding a copy of a bundled store, as find only
// reads it.
struct Database {
    e2e::TempDir dir;
    explicit Database(const std::string &store)
    {
        dir.write("foods.sqlite", e2e::slurp(e2e::source_dir() + "/" + store + "/foods.sqlite"));
    }
};

e2e::Run find(const std::vector<std::string> &args, const std::string &store = "data/db")
{
    static Database usda("data/db"), ifct("data/db-ifct");
    const Database &db = store == "data/db" ? usda : ifct;
    std::vector<std::string> all = {"find"};
    all.insert(all.end(), args.begin(), args.end());
    e2e::Options o;
    o.env.push_back("NUTRDB=" + db.dir.path());
    return e2e::run(e2e::nutrdb(), all, db.dir.path(), o);
}

json find_json(const std::vector<std::string> &args, const std::string &store = "data/db")
{
    std::vector<std::string> all = {"--format", "json"};
    all.insert(all.end(), args.begin(), args.end());
    e2e::Run r = find(all, store);
    EXPECT_EQ(r.code, 0) << r.err;
    return json::parse(r.out);
}

// Words that find nothing find what their nearest words find, and say
// so; the foods are those the nearest words find themselves.
TEST(NutrdbFind, SuggestsTheWordsMeant)
{
    struct Case {
        std::vector<std::string> words, meant;
        const char *says;
    } cases[] = {
        {{"brocoli"}, {"broccoli"}, "no food matches \"brocoli\"; did you mean broccoli?"},
        {{"bananna", "raw"}, {"banana", "raw"}, "no food matches \"bananna raw\"; did you mean banana raw?"},
        {{"rasberry"}, {"raspberry"}, "no food matches \"rasberry\"; did you mean raspberry?"},
        {{"bred"}, {"bread"}, "no food matches \"bred\"; did you mean bread?"},
        {{"chiken", "brest"}, {"chicken", "breast"},
         "no food matches \"chiken brest\"; did you mean chicken breast?"},
    };
    for (const Case &c : cases) {
        std::string what = c.words[0];
        std::vector<std::string> limited = {"--limit", "3"};
        limited.insert(limited.end(), c.words.begin(), c.words.end());
        std::vector<std::string> meant = {"--limit", "3"};
        meant.insert(meant.end(), c.meant.begin(), c.meant.end());

        // The table: the line, then the table of the words meant.
        e2e::Run table = find(limited), as_meant = find(meant);
        EXPECT_EQ(table.code, 0) << what;
        EXPECT_EQ(table.err, "") << what;
        EXPECT_EQ(table.out, std::string(c.says) + "\n" + as_meant.out) << what;

        // CSV: the foods alone, the line on standard error.
        limited.insert(limited.begin(), {"--format", "csv"});
        meant.insert(meant.begin(), {"--format", "csv"});
        e2e::Run csv = find(limited);
        EXPECT_EQ(csv.code, 0) << what;
        EXPECT_EQ(csv.out, find(meant).out) << what;
        EXPECT_GT(e2e::read_csv(csv.out).size(), 1u) << what;
        EXPECT_EQ(csv.err, std::string("nutrdb: ") + c.says + "\n") << what;

        // JSON: the words given, the words meant and their foods.
        limited[1] = meant[1] = "json";
        json given = find_json(std::vector<std::string>(limited.begin() + 2, limited.end()));
        json same = find_json(std::vector<std::string>(meant.begin() + 2, meant.end()));
        EXPECT_EQ(given["words"], json(c.words)) << what;
        EXPECT_EQ(given["did_you_mean"], json(c.meant)) << what;
        EXPECT_EQ(given["count"], same["count"]) << what;
        EXPECT_EQ(given["foods"], same["foods"]) << what;
        EXPECT_TRUE(same["did_you_mean"].is_null()) << what;
    }
}

// Nothing near the words: nothing is suggested, and the count is 0.
TEST(NutrdbFind, NoSuggestionWithNothingNear)
{
    for (const std::vector<std::string> &words :
         {std::vector<std::string>{"xyzzyqux"}, {"brocoli", "xyzzyqux"}, {"fig2"}}) {
        e2e::Run table = find(words);
        EXPECT_EQ(table.code, 0) << words[0];
        EXPECT_EQ(table.out, "0 foods match\n") << words[0];
        EXPECT_EQ(table.err, "") << words[0];
        std::vector<std::string> csv_args = {"--format", "csv"};
        csv_args.insert(csv_args.end(), words.begin(), words.end());
        e2e::Run csv = find(csv_args);
        EXPECT_EQ(csv.out, "id,name,source\r\n") << words[0];
        EXPECT_EQ(csv.err, "") << words[0];
        json j = find_json(words);
        EXPECT_TRUE(j["did_you_mean"].is_null()) << words[0];
        EXPECT_EQ(j["count"], 0) << words[0];
        EXPECT_EQ(j["foods"], json::array()) << words[0];
    }
}

// A food named by words is never picked by a guess: the guess is only said.
TEST(NutrdbFind, ShowSaysTheGuessAndPicksNothing)
{
    Database db("data/db");
    e2e::Options o;
    o.env.push_back("NUTRDB=" + db.dir.path());
    e2e::Run r = e2e::run(e2e::nutrdb(), {"show", "brocoli raw"}, db.dir.path(), o);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "nutrdb: no food matches \"brocoli raw\"; did you mean broccoli raw?\n");
}

// The first food for everyday words and other spellings: its name, or
// how its name begins.
TEST(NutrdbFind, FirstFoodOfEverydayWords)
{
    struct Case {
        const char *store;
        std::vector<std::string> words;
        const char *first;
    } cases[] = {
        {"data/db", {"pasta"}, "Spaghetti, cooked, "},
        {"data/db", {"ketchup"}, "Catsup"},
        {"data/db", {"beer"}, "Alcoholic beverage, beer, regular, all"},
        {"data/db", {"rice", "cooked"}, "Rice, white, long-grain, regular, cooked, enriched"},
        {"data/db-ifct", {"toor", "dal"}, "Red gram, dal"},
        {"data/db-ifct", {"tuvar", "dal"}, "Red gram, dal"},
    };
    for (const Case &c : cases) {
        std::vector<std::string> args = {"--limit", "1"};
        args.insert(args.end(), c.words.begin(), c.words.end());
        json j = find_json(args, c.store);
        ASSERT_EQ(j["foods"].size(), 1u) << c.words[0];
        std::string name = j["foods"][0]["name"];
        EXPECT_EQ(name.substr(0, strlen(c.first)), c.first) << c.words[0];
        EXPECT_TRUE(j["did_you_mean"].is_null()) << c.words[0];
    }
}

}  // namespace
