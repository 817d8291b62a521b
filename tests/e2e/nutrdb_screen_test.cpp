// What nutrdb's tables look like on a screen: they fit its width, their
// headings break between words only, and names cut to fit stay apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "e2e.h"
#include "scratch_database.h"

namespace {

// Two kinds of milk whose names differ only at their end, a diary of a
// few days, two own foods and a recipe whose names do the same.
struct Database : e2e::ScratchDatabase {
    Database()
    {
        for (const char *entry : {"2024-03-01|01079|1 cup", "2024-03-01|01174|1 cup",
                                  "2024-03-02|01123|2 large", "2024-03-03|01079|2 cup"}) {
            std::string e = entry;
            size_t a = e.find('|'), b = e.rfind('|');
            ok({"log", "add", "--date", e.substr(0, a), e.substr(a + 1, b - a - 1), e.substr(b + 1)});
        }
        ok({"food", "add", "Oat drink of the long-named kind, made in small batches, barista",
            "protein=1g"});
        ok({"food", "add", "Oat drink of the long-named kind, made in small batches, unsweetened",
            "protein=1g"});
        dir.write("rice.txt", "usda:20044 | 100 g\nusda:01123 | 1 large\nservings: 2\n");
        ok({"recipe", "add", "Egg fried rice of the house, the way it was made on Sundays", "--from",
            "rice.txt"});
    }
    void ok(const std::vector<std::string> &args) const
    {
        e2e::Run r = nutrdb(args);
        ASSERT_EQ(r.code, 0) << r.err;
    }
    // A run whose standard output and error are a terminal of a width.
    e2e::Run on_terminal(const std::vector<std::string> &args, int columns,
                         std::vector<std::string> env = {}, int rows = 40) const
    {
        e2e::Options o;
        o.pty = true;
        o.output_to_pty = true;
        o.pty_columns = columns;
        o.pty_rows = rows;
        // No pager unless a test names one: the output is to be seen here.
        o.env = {"NUTRDB_PAGER="};
        o.env.insert(o.env.end(), env.begin(), env.end());
        return nutrdb(args, o);
    }
};

// What a terminal shows, line by line.
std::vector<std::string> terminal_lines(const std::string &tty)
{
    std::string text;
    for (size_t i = 0; i < tty.size(); i++)
        if (!(tty[i] == '\r' && i + 1 < tty.size() && tty[i + 1] == '\n'))
            text += tty[i];
    return e2e::lines_of(text);
}

// A line without the terminal's colour sequences (ESC [ ... m).
std::string without_colour(const std::string &line)
{
    std::string out;
    for (size_t i = 0; i < line.size(); i++) {
        if (line[i] == '\033' && i + 1 < line.size() && line[i + 1] == '[') {
            size_t m = line.find('m', i);
            if (m != std::string::npos) {
                i = m;
                continue;
            }
        }
        out += line[i];
    }
    return out;
}

// The characters a line takes on the screen.
size_t columns_of(const std::string &line)
{
    size_t n = 0;
    for (unsigned char c : without_colour(line))
        n += (c & 0xC0) != 0x80;
    return n;
}

std::vector<std::string> words_of(const std::string &line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

const int widths[] = {60, 100, 160};

TEST(NutrdbScreen, EveryListingFitsTheWidthOfTheTerminal)
{
    Database db;
    const std::vector<std::vector<std::string>> listings = {
        {"show", "01079", "1", "cup"},
        {"show", "--all", "01079", "1", "cup"},
        {"find", "milk"},
        {"log", "--date", "2024-03-01"},
        {"log", "--week", "--date", "2024-03-03"},
        {"log", "--from", "2024-03-01", "--to", "2024-03-03"},
        {"log", "find", "milk"},
        {"profiles"},
        {"food", "list"},
        {"recipe", "list"},
        {"me"},
        {"rank", "iron", "--per", "100kcal"},
        {"gaps", "--week", "--date", "2024-03-03"},
    };
    db.ok({"me", "--sex", "female", "--age", "35", "--weight", "62", "--height", "168", "--activity", "active"});
    for (int width : widths)
        for (const auto &args : listings) {
            std::string what = std::to_string(width) + ":";
            for (const std::string &a : args)
                what += " " + a;
            e2e::Run r = db.on_terminal(args, width);
            ASSERT_EQ(r.code, 0) << what << "\n" << r.tty;
            std::vector<std::string> lines = terminal_lines(r.tty);
            EXPECT_GT(lines.size(), 1u) << what;
            for (const std::string &line : lines)
                EXPECT_LE(columns_of(line), static_cast<size_t>(width)) << what << "\n" << line;
        }
}

// The table of days: its headings break between words, and the nutrients
// it leaves out for the width are the last of energy, protein, fat,
// carbohydrate, fibre, sugars, sodium, calcium, iron, potassium and
// vitamin C.
TEST(NutrdbScreen, TheDaysKeepTheirFirstNutrientsAndWholeWords)
{
    Database db;
    const std::set<std::string> heading_words = {
        "Date",   "Entries", "Energy", "kcal", "Protein", "g",    "Total",     "lipid", "Carbohydrate",
        "Fiber", "Sugars",  "Sodium", "mg",   "Calcium", "Iron", "Potassium", "Vitamin", "C"};
    const std::vector<std::string> order = {"Energy",  "Protein", "lipid",   "Carbohydrate",
                                            "Fiber",   "Sugars",  "Sodium",  "Calcium",
                                            "Iron",    "Potassium", "Vitamin"};
    size_t fewest = order.size(), most = 0;
    for (int width : widths) {
        e2e::Run r = db.on_terminal({"log", "--week", "--date", "2024-03-03"}, width);
        ASSERT_EQ(r.code, 0) << r.tty;
        std::vector<std::string> lines = terminal_lines(r.tty);
        std::vector<std::string> heading;
        for (const std::string &line : lines) {
            if (line.compare(0, 4, "2024") == 0)
                break;
            for (const std::string &w : words_of(line)) {
                EXPECT_TRUE(heading_words.count(w)) << width << ": \"" << w << "\" in\n" << r.tty;
                heading.push_back(w);
            }
        }
        ASSERT_FALSE(heading.empty()) << r.tty;
        // Two lines of headings at most, the 7 days and their average.
        size_t table = std::find_if(lines.begin(), lines.end(),
                                    [](const std::string &l) { return l.compare(0, 7, "average") == 0; }) -
                       lines.begin() + 1;
        EXPECT_LE(table, 10u) << "a row wrapped: " << r.tty;
        // The nutrients shown are the first ones of the order.
        size_t shown = 0;
        while (shown < order.size() &&
               std::find(heading.begin(), heading.end(), order[shown]) != heading.end())
            shown++;
        for (size_t i = shown; i < order.size(); i++)
            EXPECT_EQ(std::find(heading.begin(), heading.end(), order[i]), heading.end())
                << width << ": " << order[i] << " without " << order[shown] << "\n" << r.tty;
        EXPECT_GE(shown, 2u) << width << "\n" << r.tty;
        fewest = std::min(fewest, shown);
        most = std::max(most, shown);
    }
    EXPECT_LT(fewest, most) << "the same columns at 60 and 160";
    EXPECT_EQ(most, order.size());
}

// The headings of show's table, on one line or two, hold whole words only.
TEST(NutrdbScreen, TheReportsHeadingsBreakBetweenWords)
{
    Database db;
    const std::set<std::string> words = {"Nutrient", "Unit", "Amount", "Target", "%",
                                         "fda-dv-2016", "Upper", "limit", "!"};
    for (int width : widths) {
        e2e::Run r = db.on_terminal({"show", "12078", "1", "oz"}, width);
        ASSERT_EQ(r.code, 0) << r.tty;
        std::vector<std::string> lines = terminal_lines(r.tty);
        auto blank = std::find(lines.begin(), lines.end(), "");
        auto first = std::find(lines.begin(), lines.end(), "Energy and main nutrients");
        ASSERT_TRUE(blank < first && first != lines.end()) << r.tty;
        EXPECT_LE(first - blank - 1, 2) << width << ": more than two lines of headings\n" << r.tty;
        std::vector<std::string> seen;
        for (auto line = blank + 1; line != first; ++line)
            for (const std::string &w : words_of(*line)) {
                EXPECT_TRUE(words.count(w)) << width << ": \"" << w << "\"\n" << r.tty;
                seen.push_back(w);
            }
        for (const char *w : {"Nutrient", "Amount", "fda-dv-2016", "Upper", "limit"})
            EXPECT_NE(std::find(seen.begin(), seen.end(), w), seen.end()) << width << ": " << w;
    }
}

// Two names that differ at their end only stay apart when cut to fit,
// in the list of own foods and in the day's entries.
TEST(NutrdbScreen, NamesCutToFitStayApart)
{
    Database db;
    db.ok({"log", "add", "--date", "2024-03-04", "own:1", "100g"});
    db.ok({"log", "add", "--date", "2024-03-04", "own:2", "100g"});
    for (const auto &args : std::vector<std::vector<std::string>>{{"food", "list"},
                                                                  {"log", "--date", "2024-03-04"}}) {
        e2e::Run r = db.on_terminal(args, 60);
        ASSERT_EQ(r.code, 0) << r.tty;
        std::vector<std::string> names;
        for (const std::string &line : terminal_lines(r.tty)) {
            size_t at = line.find("Oat");
            if (at == std::string::npos || names.size() == 2)
                continue;
            // The name ends where its column does, two blanks on.
            names.push_back(line.substr(at, line.find("  ", at) - at));
        }
        ASSERT_EQ(names.size(), 2u) << r.tty;
        EXPECT_NE(names[0].find("..."), std::string::npos) << "not cut: " << r.tty;
        EXPECT_NE(names[0], names[1]) << r.tty;
    }
}

// The cells of a line of a table: the texts two or more blanks apart.
std::vector<std::string> cells_of(const std::string &line)
{
    std::vector<std::string> cells;
    size_t i = 0;
    while (i < line.size()) {
        size_t end = line.find("  ", i);
        std::string cell = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
        if (!cell.empty())
            cells.push_back(cell.substr(cell.find_first_not_of(' ')));
        if (end == std::string::npos)
            break;
        i = line.find_first_not_of(' ', end);
    }
    return cells;
}

// show lists the nutrients by section, those with a target or an upper
// limit first in each; without --all only those and the main ones, with
// a line that counts the rest.  CSV gives every nutrient's section.
TEST(NutrdbScreen, ShowListsNutrientsBySection)
{
    Database db;
    const std::vector<std::string> titles = {"Energy and main nutrients", "Vitamins", "Minerals",
                                             "Lipids", "Amino acids", "Other"};
    const std::vector<std::string> keys = {"main", "vitamins", "minerals", "lipids", "amino_acids", "other"};
    std::vector<std::vector<std::string>> csv =
        e2e::read_csv(db.nutrdb({"show", "--format", "csv", "01079", "1", "cup"}).out);
    ASSERT_GT(csv.size(), 100u);
    ASSERT_EQ(csv[0].back(), "section");
    // By name and unit: the section's place and whether it is a goal.
    std::map<std::string, std::pair<size_t, bool>> nutrients;
    size_t briefly = 0;
    for (size_t i = 1; i < csv.size(); i++) {
        const std::vector<std::string> &row = csv[i];
        size_t section = std::find(keys.begin(), keys.end(), row.back()) - keys.begin();
        ASSERT_LT(section, keys.size()) << row.back();
        bool goal = !row[5].empty() || !row[9].empty();
        nutrients[row[2] + "|" + row[3]] = {section, goal};
        briefly += goal || section == 0;
    }
    struct Known {
        const char *code, *section;
    };
    for (const Known &k : std::vector<Known>{{"PROCNT", "main"}, {"FIBTG", "main"}, {"WATER", "main"},
                                             {"VITC", "vitamins"}, {"CHOLN", "vitamins"},
                                             {"CA", "minerals"}, {"SE", "minerals"},
                                             {"CHOLE", "lipids"}, {"FASAT", "lipids"},
                                             {"TRP_G", "amino_acids"}, {"CAFFN", "other"}}) {
        auto row = std::find_if(csv.begin(), csv.end(), [&](const auto &r) { return r[1] == k.code; });
        ASSERT_NE(row, csv.end()) << k.code;
        EXPECT_EQ(row->back(), k.section) << k.code;
    }

    for (bool all : {false, true}) {
        std::vector<std::string> args = {"show", "01079", "1", "cup"};
        if (all)
            args.insert(args.begin() + 1, "--all");
        e2e::Options wide;
        wide.env = {"COLUMNS=200"};
        e2e::Run r = db.nutrdb(args, wide);
        ASSERT_EQ(r.code, 0) << r.err;
        size_t section = titles.size(), rows = 0, last_section = 0;
        bool goals_over = false;
        std::string more;
        for (const std::string &line : e2e::lines_of(r.out)) {
            auto title = std::find(titles.begin(), titles.end(), line);
            if (title != titles.end()) {
                size_t next = title - titles.begin();
                EXPECT_TRUE(section == titles.size() || next > section) << line << " out of order";
                section = next;
                last_section = std::max(last_section, next);
                goals_over = false;
                continue;
            }
            if (line.find("--all shows") != std::string::npos)
                more = line;
            std::vector<std::string> cells = cells_of(line);
            if (section == titles.size() || cells.size() < 3)
                continue;
            auto n = nutrients.find(cells[0] + "|" + cells[1]);
            ASSERT_NE(n, nutrients.end()) << line;
            rows++;
            EXPECT_EQ(n->second.first, section) << line;
            // No goal after a nutrient without one in a section.
            EXPECT_FALSE(goals_over && n->second.second) << line << "\n" << r.out;
            goals_over = goals_over || !n->second.second;
        }
        if (all) {
            EXPECT_EQ(rows, csv.size() - 1) << r.out;
            EXPECT_EQ(last_section, titles.size() - 1);
            EXPECT_EQ(more, "");
        } else {
            EXPECT_EQ(rows, briefly) << r.out;
            EXPECT_EQ(more.compare(0, more.find(' '), std::to_string(csv.size() - 1 - briefly)), 0)
                << more;
        }
    }
}

// IFCT 2017's own nutrients have no USDA number: their codes tell the
// section; those it maps onto a number (protcnt, 203) go by the number.
TEST(NutrdbScreen, TheCodesOfIfctTellTheSectionsOfItsOwnNutrients)
{
    e2e::TempDir dir;
    dir.write("foods.sqlite", e2e::slurp(e2e::source_dir() + "/data/db-ifct/foods.sqlite"));
    e2e::Options o;
    o.env = {"NUTRDB=" + dir.path()};
    e2e::Run r = e2e::run(e2e::nutrdb(), {"show", "--format", "csv", "ifct:A001"}, dir.path(), o);
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, std::string> sections;
    for (const std::vector<std::string> &row : e2e::read_csv(r.out))
        sections[row[1]] = row.back();
    const std::map<std::string, std::string> known = {
        {"choavldf", "main"},       {"fibins", "main"},      {"vitk2", "vitamins"}, {"vitb", "vitamins"},
        {"cr", "minerals"},         {"mnrleq", "minerals"},  {"f11d0", "lipids"},   {"facn3", "lipids"},
        {"amiacne", "amino_acids"}, {"citac", "other"},      {"protcnt", "main"}};
    for (const auto &k : known) {
        auto it = sections.find(k.first);
        ASSERT_NE(it, sections.end()) << k.first;
        EXPECT_EQ(it->second, k.second) << k.first;
    }
}

const std::string ESC = "\033[";

// Colour on a terminal unless NO_COLOR has a value or --color=never says
// otherwise; through a pipe only with --color=always, before or after the
// command; never in CSV or JSON.
TEST(NutrdbScreen, ColourOnATerminalOrWhenAsked)
{
    Database db;
    const std::vector<std::string> show = {"show", "12078", "1", "oz"};
    auto with = [](std::vector<std::string> args, const std::vector<std::string> &more, size_t at) {
        args.insert(args.begin() + static_cast<long>(at), more.begin(), more.end());
        return args;
    };
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        bool terminal;
        bool colour;
    };
    const std::vector<Case> cases = {
        {"terminal", show, {}, true, true},
        {"terminal, NO_COLOR", show, {"NO_COLOR=1"}, true, false},
        {"terminal, NO_COLOR empty", show, {"NO_COLOR="}, true, true},
        {"terminal, --color=never", with(show, {"--color=never"}, 0), {}, true, false},
        {"terminal, --color=always beats NO_COLOR", with(show, {"--color=always"}, 4), {"NO_COLOR=1"}, true, true},
        {"pipe", show, {}, false, false},
        {"pipe, --color", with(show, {"--color"}, 0), {}, false, true},
        {"pipe, --color=always after the command", with(show, {"--color=always"}, 1), {}, false, true},
        {"pipe, --color=auto", with(show, {"--color=auto"}, 0), {}, false, false},
        {"CSV", with(show, {"--color=always", "--format", "csv"}, 1), {}, false, false},
        {"JSON", with(show, {"--color=always", "--format", "json"}, 1), {}, false, false},
        {"JSON on a terminal", with(show, {"--format", "json"}, 1), {}, true, false},
    };
    for (const Case &c : cases) {
        e2e::Run r;
        if (c.terminal) {
            r = db.on_terminal(c.args, 100, c.env);
        } else {
            e2e::Options o;
            o.env = c.env;
            r = db.nutrdb(c.args, o);
        }
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.err << r.tty;
        const std::string &out = c.terminal ? r.tty : r.out;
        EXPECT_EQ(out.find(ESC) != std::string::npos, c.colour) << c.what << "\n" << out;
        // Never a control byte of colour shown as text.
        EXPECT_EQ(out.find("^["), std::string::npos) << c.what;
    }
    EXPECT_EQ(db.nutrdb({"--color=sometimes", "show", "12078"}).code, 2);
    // The arguments of run's program are its own, those of the screen too.
    e2e::Run program = db.nutrdb({"--color=never", "run", "echo", "--color=always", "--no-pager"});
    ASSERT_EQ(program.code, 0) << program.err;
    EXPECT_EQ(program.out, "--color=always --no-pager\n");
}

// 100 g of Brazil nuts: 14.3 g of protein, 29% of 50 g, below the target;
// 1.74 mg of copper, 193% of 0.9 mg and below its limit of 10 mg, within;
// 1917 µg of selenium above its limit of 400 µg.  Each % in its colour,
// the mark "!" beside the selenium's with colour or without.
TEST(NutrdbScreen, EachPercentInTheColourOfItsGoal)
{
    Database db;
    struct Case {
        const char *begins;
        std::string colour;
        bool marked;
    };
    const std::vector<Case> cases = {
        {"Protein  ", ESC + "33m", false}, {"Copper, Cu ", ESC + "32m", false}, {"Selenium, Se ", ESC + "31m", true}};
    for (bool colour : {true, false}) {
        e2e::Options o;
        o.env = {"COLUMNS=120"};
        e2e::Run r = db.nutrdb({colour ? "--color=always" : "--color=never", "show", "12078", "100g"}, o);
        ASSERT_EQ(r.code, 0) << r.err;
        for (const Case &c : cases) {
            std::vector<std::string> lines = e2e::lines_of(r.out);
            auto line = std::find_if(lines.begin(), lines.end(), [&](const std::string &l) {
                return l.compare(0, strlen(c.begins), c.begins) == 0;
            });
            ASSERT_NE(line, lines.end()) << c.begins << "\n" << r.out;
            EXPECT_EQ(line->find(c.colour) != std::string::npos, colour) << *line;
            std::vector<std::string> cells = cells_of(without_colour(*line));
            bool mark = std::find(cells.begin(), cells.end(), "!") != cells.end();
            EXPECT_EQ(mark, c.marked) << *line;
        }
    }
}

// On a terminal each day's amount has a cell of a bar beside it, as high
// as its share of the target (in sevenths of it, a full cell from 100%),
// coloured as the report's %; through a pipe the amounts stand alone.
TEST(NutrdbScreen, TheDaysOnATerminalHaveBars)
{
    Database db;
    // 2 large eggs (100 g): 12.6 g of protein, 25% of 50 g, one whole
    // seventh: the second of the eight blocks, yellow; 143 kcal, 7% of
    // 2000, the lowest.  20 large eggs: 126 g of protein, 251%, a full
    // cell, green.
    db.ok({"log", "add", "--date", "2024-03-04", "01123", "20", "large"});
    const std::string low = "\u2581", two = "\u2582", full = "\u2588";
    e2e::Run r = db.on_terminal({"log", "--week", "--date", "2024-03-04"}, 100);
    ASSERT_EQ(r.code, 0) << r.tty;
    bool egg_day = false, many_eggs = false;
    for (const std::string &line : terminal_lines(r.tty)) {
        std::string plain = without_colour(line);
        if (line.compare(0, 10, "2024-03-02") == 0) {
            egg_day = true;
            EXPECT_NE(plain.find("143 " + low), std::string::npos) << plain;
            EXPECT_NE(plain.find("12.6 " + two), std::string::npos) << plain;
            EXPECT_NE(line.find(ESC + "33m12.6 " + two), std::string::npos) << line;
        }
        if (line.compare(0, 10, "2024-03-04") == 0) {
            many_eggs = true;
            EXPECT_NE(line.find(ESC + "32m126 " + full), std::string::npos) << line;
        }
    }
    EXPECT_TRUE(egg_day && many_eggs) << r.tty;
    e2e::Run piped = db.nutrdb({"log", "--week", "--date", "2024-03-04"});
    ASSERT_EQ(piped.code, 0) << piped.err;
    EXPECT_EQ(piped.out.find("\xE2\x96"), std::string::npos) << piped.out;
    EXPECT_EQ(piped.out.find(ESC), std::string::npos) << piped.out;
}

// The pager: NUTRDB_PAGER, else PAGER, for a listing on a terminal as tall
// as the screen or taller; none for --no-pager, an empty NUTRDB_PAGER or
// "cat", a pipe, a short listing or a change of the diary.
TEST(NutrdbScreen, ALongListingOnATerminalGoesThroughThePager)
{
    Database db;
    // A pager that keeps what it reads, and says which one ran.
    auto pager = [&](const std::string &name) { return "cat > " + db.dir.file(name); };
    const std::vector<std::string> tall = {"show", "--all", "01079", "1", "cup"};
    struct Case {
        const char *what;
        std::vector<std::string> args;
        std::vector<std::string> env;
        int rows;
        const char *paged_by;   // the file of the pager that ran, "" for none
    };
    const std::vector<Case> cases = {
        {"NUTRDB_PAGER", tall, {"NUTRDB_PAGER=" + pager("ours")}, 40, "ours"},
        {"PAGER", tall, {"NUTRDB_PAGER", "PAGER=" + pager("theirs")}, 40, "theirs"},
        {"NUTRDB_PAGER before PAGER", tall, {"NUTRDB_PAGER=" + pager("ours"), "PAGER=" + pager("theirs")}, 40, "ours"},
        {"an empty NUTRDB_PAGER", tall, {"NUTRDB_PAGER=", "PAGER=" + pager("theirs")}, 40, ""},
        {"cat", tall, {"NUTRDB_PAGER= cat ", "PAGER=" + pager("theirs")}, 40, ""},
        {"--no-pager", {"--no-pager", "show", "--all", "01079", "1", "cup"}, {"NUTRDB_PAGER=" + pager("ours")}, 40, ""},
        {"--no-pager after the command", {"show", "--all", "--no-pager", "01079"}, {"NUTRDB_PAGER=" + pager("ours")}, 40, ""},
        {"a short listing", {"profiles"}, {"NUTRDB_PAGER=" + pager("ours")}, 40, ""},
        {"a listing of as many lines as the screen", {"profiles"}, {"NUTRDB_PAGER=" + pager("ours")}, 2, "ours"},
        {"log add", {"log", "add", "--date", "2024-03-05", "01079", "1", "cup"}, {"NUTRDB_PAGER=" + pager("ours")}, 1, ""},
        {"log remove", {"log", "remove", "1"}, {"NUTRDB_PAGER=" + pager("ours")}, 1, ""},
    };
    for (const Case &c : cases) {
        for (const char *file : {"ours", "theirs"})
            if (db.dir.exists(file))
                unlink(db.dir.file(file).c_str());
        e2e::Run r = db.on_terminal(c.args, 100, c.env, c.rows);
        ASSERT_EQ(r.code, 0) << c.what << ": " << r.tty;
        std::string paged = *c.paged_by ? db.dir.read(c.paged_by) : "";
        for (const char *file : {"ours", "theirs"})
            EXPECT_EQ(db.dir.exists(file), std::string(file) == c.paged_by) << c.what << ": " << file;
        if (*c.paged_by) {
            // What the pager read is the listing, as the terminal would
            // have had it, and the terminal had none of it.
            EXPECT_NE(paged.find(c.args[0] == "profiles" ? "fda-dv-2016" : "Vitamin B-12"), std::string::npos)
                << c.what << ": " << paged;
            EXPECT_EQ(r.tty, "") << c.what;
        } else {
            EXPECT_NE(r.tty, "") << c.what;
        }
    }
    // The foods find lists by default fill the screen the output is held
    // for: 30 rows less the heading, the count and the prompt's line.
    e2e::Run found = db.on_terminal({"find", "a"}, 100, {"NUTRDB_PAGER=" + pager("ours")}, 30);
    ASSERT_EQ(found.code, 0) << found.tty;
    EXPECT_FALSE(db.dir.exists("ours"));
    EXPECT_EQ(terminal_lines(found.tty).size(), 29u) << found.tty;
    // Through a pipe: never.
    e2e::Options piped;
    piped.env = {"NUTRDB_PAGER=" + pager("ours"), "LINES=1"};
    e2e::Run r = db.nutrdb(tall, piped);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_FALSE(db.dir.exists("ours"));
    EXPECT_NE(r.out.find("Vitamin B-12"), std::string::npos);
}

// A pager that leaves before it has read the listing, as less does at q,
// ends the run as it would have ended: no message, code 0.  One that
// cannot be run leaves the listing on the terminal.
TEST(NutrdbScreen, APagerThatLeavesEndsTheRunQuietly)
{
    Database db;
    // Some 40 lines, which the pipe holds whole, and a few thousand, which
    // it does not.
    for (const char *limit : {"40", "0"}) {
        e2e::Run r = db.on_terminal({"find", "--limit", limit, "a"}, 100, {"NUTRDB_PAGER=exec <&-"});
        EXPECT_EQ(r.code, 0) << limit << ": " << r.tty.substr(0, 200);
        EXPECT_EQ(r.tty, "") << limit;
    }
    e2e::Run missing = db.on_terminal({"show", "--all", "01079"}, 100, {"NUTRDB_PAGER=no-such-pager-here"});
    EXPECT_EQ(missing.code, 0) << missing.tty;
    EXPECT_NE(missing.tty.find("Vitamin B-12"), std::string::npos) << missing.tty;
}

}  // namespace
