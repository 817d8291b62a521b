// The report's page of days made by hand against a person's targets:
// the energy requirement as the goal, the shares against their ranges,
// the heat map's classes at their edges, the weekdays under the days.
// Only the page is under test here: the days' reports are made as
// make_report makes them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "report_html.h"

namespace {

using Attributes = std::map<std::string, std::string>;

// The attributes of each element of a kind, in the page's order.
std::vector<Attributes> elements(const std::string &page, const std::string &name)
{
    std::vector<Attributes> found;
    const std::regex attribute("([a-z-]+)=\"([^\"]*)\"");
    for (size_t at = page.find("<" + name + " "); at != std::string::npos;
         at = page.find("<" + name + " ", at + 1)) {
        std::string tag = page.substr(at, page.find('>', at) - at);
        Attributes a;
        for (std::sregex_iterator i(tag.begin(), tag.end(), attribute), end; i != end; ++i)
            a[(*i)[1]] = (*i)[2];
        found.push_back(a);
    }
    return found;
}

enum { ENERGY = 1, PROTEIN, FAT, CARBOHYDRATE, CALCIUM };

const std::vector<Nutrient> nutrients = {
    {ENERGY, 208, "ENERC_KCAL", "Energy", "kcal"},
    {PROTEIN, 203, "PROCNT", "Protein", "g"},
    {FAT, 204, "FAT", "Total lipid (fat)", "g"},
    {CARBOHYDRATE, 205, "CHOCDF", "Carbohydrate, by difference", "g"},
    {CALCIUM, 301, "CA", "Calcium, Ca", "mg"},
};

Goals person()
{
    Goals g;
    g.name = "females 31-50";
    g.person = true;
    g.has_energy = true;
    g.energy_kcal = 2400;
    g.has_share_ranges = true;
    const double ranges[SHARE_RANGES][2] = {{20, 35}, {10, 35}, {45, 65}};
    for (int i = 0; i < SHARE_RANGES; i++)
        for (int j = 0; j < 2; j++)
            g.share_range[i][j] = ranges[i][j];
    g.goals[PROTEIN].has_target = true;
    g.goals[PROTEIN].target = 115;
    Goal &ca = g.goals[CALCIUM];
    ca.has_target = true;
    ca.target = 1000;
    ca.has_upper = true;
    ca.upper = 2500;
    ca.upper_flags = true;
    return g;
}

// A day of one entry with these amounts, and its report as make_report
// gives it: a line for each nutrient with an amount or a goal, marked
// over the upper limit where it is above one that marks it; the shares
// of energy from fat, protein, carbohydrate and alcohol as given.
struct Made {
    diary::Day day;
    Report report = {};   // as make_report begins it
};

Made made(const std::string &date, const std::map<int, double> &amounts, std::vector<double> shares = {})
{
    Made m;
    m.day.date = date;
    Goals goals = person();
    if (!amounts.empty()) {
        m.day.entries.push_back({1, date, "lunch", "usda", "01001", "Butter", "butter", "100g", "100 g", 100});
        m.day.totals.entries = 1;
    }
    for (const Nutrient &n : nutrients) {
        auto a = amounts.find(n.id);
        auto g = goals.goals.find(n.id);
        if (a == amounts.end() && g == goals.goals.end())
            continue;
        NutrientLine l = {n, a != amounts.end(), a != amounts.end() ? a->second : 0,
                          g != goals.goals.end() ? g->second : Goal(), 0, false};
        l.over_upper = l.present && l.goal.has_upper && l.goal.upper_flags && l.amount > l.goal.upper;
        m.report.lines.push_back(l);
        if (l.present) {
            m.day.totals.amounts[n.id] = l.amount;
            m.day.totals.counts[n.id] = 1;
        }
    }
    m.report.has_shares = shares.size() == 4;
    for (size_t i = 0; i < shares.size(); i++)
        m.report.shares[i] = shares[i];
    return m;
}

report_html::Page page_of(const std::vector<Made> &made_days)
{
    std::vector<diary::Day> days;
    std::vector<Report> reports;
    for (const Made &m : made_days) {
        days.push_back(m.day);
        reports.push_back(m.report);
    }
    return report_html::page_of(nutrients, ENERGY, person(), "the targets of females 31-50", days, reports);
}

// Monday: 45% of the energy from fat and 40% from carbohydrate, both
// outside their ranges, protein the 15% they leave; half the calcium.
// Tuesday: no entries.  Wednesday: fat 27%, carbohydrate 50%, protein
// 23%, all within; calcium above its upper limit, protein exactly at its
// target.
std::string page()
{
    return report_html::page_html(page_of({
        made("2026-05-04", {{ENERGY, 2000}, {PROTEIN, 75}, {FAT, 100}, {CARBOHYDRATE, 200}, {CALCIUM, 500}},
             {45, 15, 40, 0}),
        made("2026-05-05", {}),
        made("2026-05-06", {{ENERGY, 2000}, {PROTEIN, 115}, {FAT, 60}, {CARBOHYDRATE, 250}, {CALCIUM, 3000}},
             {27, 23, 50, 0}),
    }));
}

TEST(ReportPage, SharesOutsideTheirRangesAreMarked)
{
    struct Case {
        std::string date, share;
        double percent;
        bool outside;
    } cases[] = {
        {"2026-05-04", "fat", 45, true},
        {"2026-05-04", "carbohydrate", 40, true},
        {"2026-05-04", "protein", 15, false},
        {"2026-05-06", "fat", 27, false},
        {"2026-05-06", "carbohydrate", 50, false},
        {"2026-05-06", "protein", 23, false},
    };
    std::vector<Attributes> rects = elements(page(), "rect");
    for (const Case &c : cases) {
        int seen = 0;
        for (const Attributes &a : rects) {
            std::string cls = a.count("class") ? a.at("class") : "";
            if (cls.compare(0, 6 + c.share.size(), "share " + c.share) != 0 || a.at("data-date") != c.date)
                continue;
            seen++;
            EXPECT_NEAR(std::stod(a.at("data-percent")), c.percent, 0.05) << c.date << " " << c.share;
            EXPECT_EQ(cls.find(" outside") != std::string::npos, c.outside) << c.date << " " << c.share;
        }
        EXPECT_EQ(seen, 1) << c.date << " " << c.share;
    }
    std::string p = page();
    EXPECT_NE(p.find("Acceptable ranges: fat 20&ndash;35%, protein 10&ndash;35% and carbohydrate 45&ndash;65%"),
              std::string::npos);
}

TEST(ReportPage, ThePersonsEnergyRequirementIsTheGoal)
{
    std::string p = page();
    EXPECT_NE(p.find("Measured against the targets of females 31-50."), std::string::npos);
    EXPECT_NE(p.find("the goal of 2400 kcal, the energy requirement of females 31-50"), std::string::npos);
    EXPECT_NE(p.find(">goal 2400 kcal<"), std::string::npos);
    int goal_lines = 0;
    for (const Attributes &a : elements(p, "line"))
        goal_lines += a.count("class") && a.at("class") == "goal";
    EXPECT_EQ(goal_lines, 1);
    EXPECT_NE(p.find("No entries on 2026-05-05."), std::string::npos);
}

TEST(ReportPage, CellsAreBelowWithinOrAboveTheirLimits)
{
    const std::map<std::pair<std::string, std::string>, std::pair<std::string, double>> expected = {
        {{"2026-05-04", "301"}, {"cell below", 50}},
        {{"2026-05-05", "301"}, {"cell empty", -1}},
        {{"2026-05-06", "301"}, {"cell above", 300}},
        {{"2026-05-04", "203"}, {"cell below", 100.0 * 75 / 115}},
        {{"2026-05-05", "203"}, {"cell empty", -1}},
        {{"2026-05-06", "203"}, {"cell within", 100}},
    };
    std::map<std::pair<std::string, std::string>, std::pair<std::string, double>> cells;
    for (const Attributes &a : elements(page(), "rect"))
        if (a.count("class") && a.at("class").compare(0, 5, "cell ") == 0)
            cells[{a.at("data-date"), a.at("data-nutrient")}] = {
                a.at("class"), a.count("data-percent") ? std::stod(a.at("data-percent")) : -1};
    ASSERT_EQ(cells.size(), expected.size());
    for (const auto &e : expected) {
        ASSERT_TRUE(cells.count(e.first)) << e.first.first << " " << e.first.second;
        EXPECT_EQ(cells[e.first].first, e.second.first) << e.first.first << " " << e.first.second;
        EXPECT_NEAR(cells[e.first].second, e.second.second, 0.1) << e.first.first << " " << e.first.second;
    }
}

// 2026-05-04 is a Monday; 2024 is a leap year, 2100 not.
TEST(ReportPage, EachDayHasItsWeekday)
{
    struct Case {
        std::vector<std::string> dates, weekdays;
    } cases[] = {
        {{"2026-05-04", "2026-05-05", "2026-05-06"}, {"Mon", "Tue", "Wed"}},
        {{"2024-02-28", "2024-02-29", "2024-03-01"}, {"Wed", "Thu", "Fri"}},
        {{"2100-02-28", "2100-03-01"}, {"Sun", "Mon"}},
        {{"2026-12-31", "2027-01-01"}, {"Thu", "Fri"}},
    };
    for (const Case &c : cases) {
        std::vector<Made> days;
        for (const std::string &d : c.dates)
            days.push_back(made(d, {{ENERGY, 1000}}));
        report_html::Page p = page_of(days);
        EXPECT_EQ(p.weekdays, c.weekdays) << c.dates[0];
    }
}

}  // namespace
