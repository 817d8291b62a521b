// The page of nutrdb report: the figures of a run of days of the diary
// against the goals, and the HTML page that shows them.  Nothing here
// reads a store, so that a page can be made of days made by hand.
#ifndef NUTRDB_REPORT_HTML_H
#define NUTRDB_REPORT_HTML_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "log.h"

namespace report_html {

// A food of the diary and what it gave of a nutrient over the period.
struct Contribution {
    std::string name;
    std::set<std::string> meals;
    double amount = 0;
};

// A nutrient whose average over the days with entries is below its
// target, with the foods that gave it, most first.
struct Shortfall {
    Nutrient nutrient;
    Goal goal;
    double average;
    double total;                         // over the period
    std::vector<Contribution> foods;
};

// What the page shows, worked out once for its parts.
struct Page {
    std::string from, to;
    std::string title;                    // of the goals
    std::vector<std::string> weekdays;    // of each day, "Mon"
    Goals goals;
    std::vector<diary::Day> days;
    std::vector<Report> reports;          // of each day
    std::vector<std::map<int, size_t>> lines;   // of each day: its report's line of each nutrient id
    int counted = 0;                      // the days with entries
    size_t entries = 0;
    std::vector<Nutrient> rows;           // of the heat map
    std::vector<Nutrient> without_figures;  // with a target, but no figure on any day
    int energy_id = 0;
    bool has_energy_goal = false;
    double energy_goal = 0;
    std::string energy_goal_source;
    std::vector<Shortfall> short_nutrients;
};

// The figures of the days, from the first to the last, with the report
// of each (make_report against the goals), and the title of the goals
// (goals_title); the foods of the short nutrients are left for the
// caller to add, from the store.
Page page_of(const std::vector<Nutrient> &nutrients, int energy_id, const Goals &goals,
             const std::string &title, std::vector<diary::Day> days, std::vector<Report> reports);
std::string page_html(const Page &page);

}  // namespace report_html

#endif
