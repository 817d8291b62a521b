// Pathological patterns: families that make a plain backtracking matcher
// take exponential or high-polynomial time, searched through nutrscan over
// names of the longest kind.  Every search must end, within the harness's
// bound, with the right foods.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::a_data;
using fixture::a_shown;

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// The index names, each standing for the one record of the data file.
const std::vector<std::string> names = {
    repeat("A", 119),                                              // 0
    repeat("A", 118) + "B",                                        // 1
    repeat("QWERTYUIOPASDFGHJKLZXCVBNM", 5).substr(0, 119),        // 2
    repeat("AB", 59) + "A",                                        // 3
    repeat("A", 60) + repeat("C", 59),                             // 4
    "BUTTER, SALTED",                                              // 5
    "CHEESE, 2% MILKFAT",                                          // 6
};

struct PatternCase {
    std::string family;
    std::string pattern;
    std::vector<int> matches;  // indexes into names
};

// The bound for one search over the seven names: far above what the
// matcher needs for any of them, in a sanitizer build on a busy machine
// too, and far below a hang.
constexpr int BOUND_MS = 45000;

// What the search says when it gives up on n names.
std::string gave_up(size_t n)
{
    return "Warning: the pattern is too complex for " + std::to_string(n) +
           " names; they were passed over.\n";
}

// Runs each case over the names.  Every food that matches is shown, and
// none other.  With may_give_up the matcher may pass over names that do
// not match but would take too long to rule out, and then says how many.
void expect_answers(const std::vector<PatternCase> &cases, bool may_give_up = false)
{
    e2e::TempDir dir;
    std::string index;
    for (const std::string &name : names)
        index += "\"" + name + "\", 0, 1001\n";
    dir.write({{"ah8-01.dat", a_data}, {"ahindex.dat", index}});
    e2e::Options options;
    options.timeout_ms = BOUND_MS;
    for (const PatternCase &c : cases) {
        e2e::Run r = e2e::run(e2e::nutrscan(), {c.pattern}, dir.path(), options);
        EXPECT_FALSE(r.timed_out) << c.family;
        EXPECT_EQ(r.code, 0) << c.family;
        // The foods shown, in the order of the index, each one that matches.
        size_t at = 0;
        size_t found = 0;
        for (int i : c.matches) {
            const std::string food = a_shown(names[static_cast<size_t>(i)]);
            if (r.out.compare(at, food.size(), food) == 0) {
                at += food.size();
                found++;
            }
        }
        EXPECT_EQ(at, r.out.size()) << c.family << ": a food shown that does not match";
        EXPECT_EQ(found, c.matches.size()) << c.family;
        if (!may_give_up || r.err.empty()) {
            EXPECT_EQ(r.err, "") << c.family;
            continue;
        }
        size_t passed = 0;
        for (size_t n = 1; n <= names.size() - c.matches.size(); n++)
            if (r.err == gave_up(n))
                passed = n;
        EXPECT_GT(passed, 0u) << c.family << ": " << r.err;
    }
}

TEST(HostilePatterns, RepeatsRangesAndSets)
{
    expect_answers({
        // As many stars as the program holds: the pattern is "holds a B".
        {"119 stars before a set", repeat("A*", 119) + "[B]", {1, 2, 3, 5}},
        {"dot stars before a missing character", repeat(".*", 60) + "[0]", {}},
        {"alternating stars", repeat("A*B*", 30) + "[C]", {2, 4, 6}},
        {"bounded ranges", repeat("A\\{0,254\\}", 62) + "B", {1, 2, 3, 5}},
        // 59 or more A's in a row, then a B.
        {"open ranges with a minimum", repeat("A\\{1,\\}", 59) + "[B]", {1}},
        {"open ranges of any character", repeat(".\\{0,\\}", 60) + "[B]", {1, 2, 3, 5}},
        {"starred sets holding brackets and a range", repeat("[]A-Z[]*", 14) + "[0-9]", {6}},
        {"ranged sets holding brackets and a range", repeat("[]A-Z[]\\{0,254\\}", 12) + "[0-9]",
         {6}},
        {"ranged sets that must take their minimum", repeat("[A-Z]\\{2,254\\}", 12) + "[0-9]",
         {}},
    });
}

TEST(HostilePatterns, BackReferencesWithRepeats)
{
    expect_answers({
        {"starred back-references", "\\(A*\\)" + repeat("\\1*", 60) + "[B]", {1, 2, 3, 5}},
        {"back-references between stars", "\\(A*\\)" + repeat("A*\\1", 40) + "[B]",
         {1, 2, 3, 5}},
    });
}

// Every way of cutting a name into the groups is a different state for the
// back-references after them, so no memo bounds these; the search must
// still end, and be right about every food it shows.
TEST(HostilePatterns, GroupsCuttingTheName)
{
    expect_answers(
        {
            {"three ranged groups and their back-references, twice",
             repeat("\\(A\\{0,254\\}\\)", 3) + "\\1\\2\\3\\1\\2\\3[B]", {1, 2, 3, 5}},
            {"three groups of stars and their back-references",
             "\\(.*\\)\\(.*\\)\\(.*\\)\\1\\2\\3[0]", {}},
            {"four groups of stars and their back-references",
             "\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\1\\2\\3\\4[B]", {1, 2, 3, 5}},
            {"nine groups of stars and their back-references",
             repeat("\\(.*\\)", 9) + "\\1\\2\\3\\4\\5\\6\\7\\8\\9[0]", {}},
            {"nine groups and starred back-references",
             repeat("\\(A*\\)", 9) + "\\1*\\2*\\3*\\4*\\5*\\6*\\7*\\8*\\9*[B]", {1, 2, 3, 5}},
        },
        true);
}

// A meal must not grow by a search that passed names over: the run ends
// with the warning and exit code 1, and the meal file stays as it was.
TEST(HostilePatterns, MealLeftAloneWhenNamesArePassedOver)
{
    e2e::TempDir dir;
    std::string index;
    for (const std::string &name : names)
        index += "\"" + name + "\", 0, 1001\n";
    dir.write({{"ah8-01.dat", a_data}, {"ahindex.dat", index}});
    // A Q and after it two more, which no name has: the one name with
    // Q's in it has too many ways of cutting the groups to try them all.
    const std::string pattern =
        "\\(Q\\).*\\(.*\\)\\(.*\\)\\(.*\\)\\(.*\\)\\5\\4\\3\\2\\1\\1";
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-m", pattern}, dir.path());
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, gave_up(1));
    EXPECT_FALSE(dir.exists("meal"));

    // A search that passes nothing over adds to the meal.
    e2e::Run ok = e2e::run(e2e::nutrscan(), {"-m", "^BUTTER"}, dir.path());
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.err, "");
    EXPECT_TRUE(dir.exists("meal"));
}

}  // namespace
