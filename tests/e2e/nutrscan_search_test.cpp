// The food search: matching index names, portions and the interactive
// question.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "e2e.h"
#include "fixture_db.h"

namespace {

using fixture::beans;
using fixture::cheese;
using fixture::salted;
using fixture::snack;
using fixture::whipped;

// Searches the fixture database for names, with and without a portion, and then drives the
// question that -i asks before each food. Questions go to standard error and reports to standard
// output, so each stream can be compared whole. The interactive tests send their answers through a
// pipe, by way of ask, or as keys on a pseudo-terminal, where the terminal's state after the run
// is checked as well. Foods are visited in index order, which fixes the order of questions and
// reports.
struct SearchCase {
    std::vector<std::string> args;
    std::string out;
};

TEST(Search, FindsEveryMatchingName)
{
    // Patterns are basic regular expressions that ignore case. The one with \1 needs BUTTER twice
    // in the same name, which no food has; [AEIOU]D$ finds the names ending in ED.
    const std::vector<SearchCase> cases = {
        {{"BUTTER"}, beans + salted + whipped},
        {{"butter"}, beans + salted + whipped},
        {{"^BUTTER"}, salted + whipped},
        {{"R, S"}, salted},
        // The index holds two commas; the name is read with one.
        {{"SE, B"}, cheese},
        {{"SE,, B"}, ""},
        {{"ZZZ"}, ""},
        {{"^$"}, ""},
        {{"."}, beans + salted + whipped + cheese + snack},
        {{"BAR$"}, snack},
        {{"\\(BUTTER\\).*\\1"}, ""},
        {{"[AEIOU]D$"}, salted + whipped},
    };
    // One directory serves all the cases, so a file left by any of the searches would show in the
    // count at the end.
    e2e::TempDir dir;
    fixture::write(dir);
    for (const SearchCase &c : cases) {
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path());
        // A pattern that matches nothing is no error: the exit code is 0 and both streams stay
        // empty.
        EXPECT_EQ(r.code, 0) << c.args[0];
        EXPECT_EQ(r.err, "") << c.args[0];
        EXPECT_EQ(r.out, c.out) << c.args[0];
    }
    // Nothing was written beside the database.
    EXPECT_EQ(dir.files().size(), 4u);
}

TEST(Search, PortionChoices)
{
    struct PortionCase {
        std::string portion;
        std::string mean_line;
    };
    // A negative portion loses its fraction and then picks a common weight: -1.7 becomes choice 1,
    // 40 grams, and -2.9 becomes choice 2, 28.35 grams. -0.5 becomes 0, which picks none, so it
    // stays a portion of -0.50 grams. Both 65535 and -65537 would turn into -1 in 16 bits and
    // wrongly give 40 grams.
    const std::vector<PortionCase> cases = {
        {"50", "Mean value per 50.00 grams edible part;  0.0% refuse \n"},
        {"0", "Mean value per  0.00 grams edible part;  0.0% refuse \n"},
        {"-1", "Mean value per 40.00 grams edible part;  0.0% refuse \n"},
        {"-1.7", "Mean value per 40.00 grams edible part;  0.0% refuse \n"},
        {"-2", "Mean value per 28.35 grams edible part;  0.0% refuse \n"},
        {"-2.9", "Mean value per 28.35 grams edible part;  0.0% refuse \n"},
        {"-0.5", "Mean value per -0.50 grams edible part;  0.0% refuse \n"},
        {"12.5g", "Mean value per 12.50 grams edible part;  0.0% refuse \n"},
        // Beyond the range of a 16-bit choice: a plain portion, never a
        // wrapped-around common one.
        {"65535", "Mean value per 65535.00 grams edible part;  0.0% refuse \n"},
        {"-65537", "Mean value per -65537.00 grams edible part;  0.0% refuse \n"},
        {"1e10", "Mean value per 10000000000.00 grams edible part;  0.0% refuse \n"},
    };
    e2e::TempDir dir;
    fixture::write(dir);
    for (const PortionCase &c : cases) {
        e2e::Run r = e2e::run(e2e::nutrscan(), {"SNACK", c.portion}, dir.path());
        EXPECT_EQ(r.code, 0) << c.portion;
        // The report opens with a line end, so the search starts at 1 to find the end of the name
        // line instead.
        size_t nl = r.out.find('\n', 1);
        // Going on without a line end would make nl + 1 wrap to 0 and compare the wrong text.
        ASSERT_NE(nl, std::string::npos) << c.portion;
        EXPECT_EQ(r.out.substr(nl + 1, c.mean_line.size()), c.mean_line) << c.portion;
    }
}

TEST(Search, CommonPortionScalesEveryValue)
{
    e2e::TempDir dir;
    fixture::write(dir);
    e2e::Run r = e2e::run(e2e::nutrscan(), {"SALTED", "-2"}, dir.path());
    EXPECT_EQ(r.code, 0);
    // Choice 2 is the cup of 227 grams, so values per 100 grams are multiplied by 2.27: protein
    // 0.85 gives about 1.929. The carbohydrate figure of -1.000 is not scaled, or it would read
    // -2.270.
    EXPECT_EQ(r.out,
              "\nBUTTER, SALTED\n"
              "Mean value per 227.00 grams edible part;  0.0% refuse \n"
              "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
              "Food energy             KCal:    0.000  Protein                 Gms :    1.929\n"
              "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :  184.120\n");
}

// Runs nutrscan -i on every BUTTER with the answers piped in.
e2e::Run ask(const e2e::TempDir &dir, const std::string &answers,
             std::vector<std::string> extra = {})
{
    std::vector<std::string> args = {"-i"};
    args.insert(args.end(), extra.begin(), extra.end());
    // The pattern goes last, after -i and the extra options.
    args.push_back("BUTTER");
    e2e::Options o;
    o.input = answers;
    return e2e::run(e2e::nutrscan(), args, dir.path(), o);
}

const std::string Q_BEANS = "List BEANS, BUTTER? \n";
const std::string Q_SALTED = "List BUTTER, SALTED? \n";
const std::string Q_WHIPPED = "List BUTTER, WHIPPED? \n";

TEST(Interactive, AnswersThroughAPipe)
{
    struct AskCase {
        std::string keys;
        std::string err;
        std::string out;
    };
    // Each character answers one question, and a line end is no exception: in "n\ny" it counts as
    // a no for salted butter, leaving the y for whipped.
    const std::vector<AskCase> cases = {
        {"yyy", Q_BEANS + Q_SALTED + Q_WHIPPED, beans + salted + whipped},
        {"YnY", Q_BEANS + Q_SALTED + Q_WHIPPED, beans + whipped},
        {"n\ny", Q_BEANS + Q_SALTED + Q_WHIPPED, whipped},
        {"q", Q_BEANS, ""},
        {"yQ", Q_BEANS + Q_SALTED, beans},
        // p at the first match asks about it again.
        {"pyq", Q_BEANS + Q_BEANS + Q_SALTED, beans},
        // p at the third asks about the second, then the first.
        {"nnppyny", Q_BEANS + Q_SALTED + Q_WHIPPED + Q_SALTED + Q_BEANS + Q_SALTED + Q_WHIPPED,
         beans + whipped},
        {"nnPPPyyy", Q_BEANS + Q_SALTED + Q_WHIPPED + Q_SALTED + Q_BEANS + Q_BEANS + Q_SALTED +
                         Q_WHIPPED,
         beans + salted + whipped},
        // The input ends: as q.
        {"", Q_BEANS, ""},
        {"y", Q_BEANS + Q_SALTED, beans},
    };
    e2e::TempDir dir;
    fixture::write(dir);
    for (const AskCase &c : cases) {
        e2e::Run r = ask(dir, c.keys);
        EXPECT_EQ(r.code, 0) << c.keys;
        EXPECT_EQ(r.err, c.err) << c.keys;
        EXPECT_EQ(r.out, c.out) << c.keys;
    }
}

TEST(Interactive, QuitAddsTheLastFoodToTheMeal)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // Quitting at the first question leaves no food shown, so there is nothing to add.
    e2e::Run r = ask(dir, "q", {"-mlunch"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, Q_BEANS);
    // Nothing shown: no meal is made.
    EXPECT_FALSE(dir.exists("lunch"));

    // Beans are refused, salted butter is shown, and the q at whipped butter ends the run; the
    // meal gets the salted butter.
    r = ask(dir, "nyq", {"-mlunch"});
    EXPECT_EQ(r.code, 0);
    std::string meal = dir.read("lunch");
    EXPECT_EQ(std::count(meal.begin(), meal.end(), '\n'), 83);
    // Protein comes first, with the 0.85 grams that 100 grams of salted butter hold.
    EXPECT_EQ(meal.substr(0, 18), "203,      0.85000\n");
}

TEST(Interactive, TypedOnATerminal)
{
    e2e::TempDir dir;
    fixture::write(dir);
    e2e::Options o;
    o.pty = true;
    // No key is followed by Enter, so a program waiting for a whole line would hang and time out.
    // The p at whipped butter goes back to salted, which was already shown and is not reported
    // again.
    o.keys = {"n", "Y", "p", "q"};
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-i", "BUTTER"}, dir.path(), o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, Q_BEANS + Q_SALTED + Q_WHIPPED + Q_SALTED);
    EXPECT_EQ(r.out, salted);
    // Each key was echoed by the terminal, and the terminal is as it was.
    EXPECT_EQ(r.tty, "nYpq");
    EXPECT_TRUE(r.tty_restored);
}

TEST(Interactive, TerminalHangUpActsAsQuit)
{
    e2e::TempDir dir;
    fixture::write(dir);
    e2e::Options o;
    o.pty = true;
    o.keys = {"y"};
    e2e::Run r = e2e::run(e2e::nutrscan(), {"-i", "BUTTER"}, dir.path(), o);
    EXPECT_FALSE(r.timed_out);
    // The end of the terminal counts as the answer q to the second question, so the run ends
    // normally with the beans already shown.
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.err, Q_BEANS + Q_SALTED);
    EXPECT_EQ(r.out, beans);
}

TEST(Interactive, SignalDuringTheQuestionRestoresTheTerminal)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        e2e::TempDir dir;
        fixture::write(dir);
        e2e::Options o;
        o.pty = true;
        // The y shows one food before the signal comes. Without it there would be nothing to add,
        // and the missing meal would prove nothing.
        o.keys = {"y"};
        o.signal_at_prompt = sig;
        e2e::Run r = e2e::run(e2e::nutrscan(), {"-i", "-m", "BUTTER"}, dir.path(), o);
        EXPECT_FALSE(r.timed_out) << sig;
        // The usual shell code for a signal, such as 130 for SIGINT, which is 2.
        EXPECT_EQ(r.code, 128 + sig) << sig;
        EXPECT_TRUE(r.tty_restored) << sig;
        // The run ended by the signal adds nothing to the meal.
        EXPECT_FALSE(dir.exists("meal")) << sig;
    }
}

TEST(Interactive, ColumnCountIsResetAtTheQuestion)
{
    e2e::TempDir dir;
    fixture::write(dir);
    // The short report never leaves a line end owing: each header is the
    // single-blank-line form, and none is added at the end.
    e2e::Run r = ask(dir, "yy", {"-R"});
    EXPECT_EQ(r.code, 0);
    // 15 characters cover one line end, the 13 of the name and its line end; a second blank line
    // in front would shift them.
    EXPECT_EQ(r.out.substr(0, 15), "\nBEANS, BUTTER\n");
}

}  // namespace
