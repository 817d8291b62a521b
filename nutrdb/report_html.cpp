// The page of report: the days' figures against the goals as HTML that
// needs nothing from elsewhere (inline style and SVG, no script).  It
// holds no time of its making, so that the same diary and dates give
// the same bytes.
#include "report_html.h"

#include <algorithm>
#include <cassert>
#include <cstdio>

#include "output.h"
#include "shown.h"

using namespace diary;

namespace report_html {

namespace {

// The width of every chart, in pixels: it fits a page of A4 or Letter
// printed at the browser's usual scale.
constexpr double CHART_WIDTH = 1100;

// Text from the user's data or the store, safe in HTML's text and in an
// attribute's value: control bytes shown as shown() shows them, then
// the characters that mean something to HTML as references.
std::string html(const std::string &text)
{
    std::string out;
    for (char c : shown(text)) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string fixed(double v, int decimals)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

// What names a nutrient in the page's attributes, for a program that
// reads it: its number, else its code (the store's nutrients without a
// number have codes of their own).
std::string nutrient_key(const Nutrient &n)
{
    return n.number ? std::to_string(n.number) : html(n.code);
}

// What a cell of the heat map says of a nutrient on a day.
enum CellClass { BELOW, WITHIN, ABOVE, NO_FIGURE, NO_ENTRIES };
const char *const cell_class_names[] = {"below", "within", "above", "none", "empty"};

CellClass cell_class(const Day &day, const NutrientLine *l)
{
    if (day.entries.empty())
        return NO_ENTRIES;
    if (!l || !l->present)
        return NO_FIGURE;
    if (l->over_upper)
        return ABOVE;
    return l->amount < l->goal.target && !l->goal.target_is_limit ? BELOW : WITHIN;
}

const NutrientLine *line_on(const Page &p, size_t day, int nutrient_id)
{
    auto l = p.lines[day].find(nutrient_id);
    return l == p.lines[day].end() ? nullptr : &p.reports[day].lines[l->second];
}

// The energy of a day, false when it has no entries or no figure.
bool day_energy(const Page &p, size_t day, double *kcal)
{
    const NutrientLine *l = line_on(p, day, p.energy_id);
    *kcal = l && l->present ? l->amount : 0;
    return !p.days[day].entries.empty() && l && l->present;
}

// The weekday of a date, "Mon", by Tomohiko Sakamoto's rule for the
// Gregorian calendar.
std::string weekday(const std::string &date)
{
    static const int month_offsets[] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    static const char *const names[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    int y = std::stoi(date.substr(0, 4)), m = std::stoi(date.substr(5, 2)), d = std::stoi(date.substr(8, 2));
    if (m < 3)
        y--;
    return names[(y + y / 4 - y / 100 + y / 400 + month_offsets[m - 1] + d) % 7];
}

}  // namespace

Page page_of(const std::vector<Nutrient> &nutrients, int energy_id, const Goals &goals,
             const std::string &title, std::vector<Day> days, std::vector<Report> reports)
{
    assert(!days.empty() && days.size() == reports.size());
    Page p;
    p.title = title;
    p.from = days.front().date;
    p.to = days.back().date;
    p.goals = goals;
    p.energy_id = energy_id;
    p.days = std::move(days);
    p.reports = std::move(reports);
    Totals sum;
    for (size_t d = 0; d < p.days.size(); d++) {
        const Day &day = p.days[d];
        p.weekdays.push_back(weekday(day.date));
        p.lines.emplace_back();
        for (size_t i = 0; i < p.reports[d].lines.size(); i++)
            p.lines.back()[p.reports[d].lines[i].nutrient.id] = i;
        if (day.entries.empty())
            continue;
        p.counted++;
        p.entries += day.entries.size();
        for (const auto &x : day.totals.amounts)
            sum.amounts[x.first] += x.second;
    }
    for (const Nutrient &n : nutrients) {
        auto g = goals.goals.find(n.id);
        if (g == goals.goals.end() || !g->second.has_target || g->second.target <= 0)
            continue;
        bool any = false;
        for (size_t d = 0; d < p.days.size(); d++) {
            const NutrientLine *l = line_on(p, d, n.id);
            any = any || (!p.days[d].entries.empty() && l && l->present);
        }
        if (!any) {
            if (p.counted > 0)
                p.without_figures.push_back(n);
            continue;
        }
        p.rows.push_back(n);
        double average = sum.amounts[n.id] / p.counted;
        if (average < g->second.target && !g->second.target_is_limit)
            p.short_nutrients.push_back({n, g->second, average, sum.amounts[n.id], {}});
    }
    if (goals.has_energy) {
        p.has_energy_goal = true;
        p.energy_goal = goals.energy_kcal;
        p.energy_goal_source = "the energy requirement of " + goals.name;
    } else {
        auto g = goals.goals.find(p.energy_id);
        if (p.energy_id && g != goals.goals.end() && g->second.has_target && g->second.target > 0) {
            p.has_energy_goal = true;
            p.energy_goal = g->second.target;
            p.energy_goal_source = "the energy figure of " + goals.name;
        }
    }
    // The shortest first.
    std::stable_sort(p.short_nutrients.begin(), p.short_nutrients.end(),
                     [](const Shortfall &a, const Shortfall &b) {
                         return a.average / a.goal.target < b.average / b.goal.target;
                     });
    return p;
}

namespace {

// The page's parts.

const char style[] =
    "body{font-family:sans-serif;color:#111;background:#fff;margin:24px;max-width:1120px}\n"
    "h1{font-size:24px;margin:0 0 8px}h2{font-size:18px;margin:28px 0 6px;border-bottom:1px solid #999}\n"
    "h3{font-size:15px;margin:16px 0 4px}p{margin:4px 0}\n"
    // A chart narrows to the page or the window, keeping its shape.
    "svg{display:block;margin:6px 0;max-width:100%;height:auto}svg text{font-family:sans-serif}\n"
    "table{border-collapse:collapse;margin:4px 0 10px}\n"
    "td,th{border:1px solid #bbb;padding:2px 8px;text-align:left;font-size:13px}\n"
    "td.n{text-align:right}td.food{max-width:300px}\n"
    ".short{display:inline-block;vertical-align:top;width:540px;margin-right:16px}\n"
    ".key{display:inline-block;width:28px;height:14px;border:1px solid #333;vertical-align:middle;margin:0 4px 0 12px}\n"
    ".key-below{background:repeating-linear-gradient(45deg,#fee0b6 0 3px,#b35806 3px 4px)}\n"
    ".key-within{background:#d9f0d3}.key-above{background:#762a83}\n"
    ".key-fat{background:#e6ab02}.key-protein{background:#1b9e77}\n"
    ".key-carbohydrate{background:#7570b3}.key-alcohol{background:#888}\n"
    "@media print{body{margin:0;max-width:none}*{-webkit-print-color-adjust:exact;print-color-adjust:exact}\n"
    "svg,.short,tr{break-inside:avoid}h2,h3{break-after:avoid}.short{width:48%}}\n";

// The opening of a chart of width by height pixels, which the style
// lets narrow; label says what it shows, for a reader of the page who
// does not see it.
std::string svg_start(const char *id, double width, double height, const char *label)
{
    std::string w = fixed(width, 0), h = fixed(height, 0);
    return std::string("<svg id=\"") + id + "\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w +
           "\" height=\"" + h + "\" viewBox=\"0 0 " + w + " " + h + "\" role=\"img\" aria-label=\"" + label +
           "\">\n";
}

// The x of each day's slot in a chart whose days begin at left.
struct Slots {
    double left, width;
    double x(size_t day) const { return left + width * day; }
    double middle(size_t day) const { return x(day) + width / 2; }
};

// The dates under a chart's days: the weekday and the day for a week or
// two, the day of the month for more, none where they would not fit.
std::string date_labels(const Page &p, const Slots &s, double y)
{
    std::string out;
    bool two_lines = p.days.size() <= 14;
    for (size_t d = 0; d < p.days.size(); d++) {
        if (s.width < 14)
            break;
        const std::string &date = p.days[d].date;
        std::string x = fixed(s.middle(d), 1);
        if (two_lines) {
            out += "<text x=\"" + x + "\" y=\"" + fixed(y, 1) + "\" font-size=\"12\" text-anchor=\"middle\">" +
                   p.weekdays[d] + "</text>";
            out += "<text x=\"" + x + "\" y=\"" + fixed(y + 14, 1) +
                   "\" font-size=\"12\" text-anchor=\"middle\">" + date.substr(5) + "</text>\n";
        } else {
            out += "<text x=\"" + x + "\" y=\"" + fixed(y, 1) + "\" font-size=\"10\" text-anchor=\"middle\">" +
                   date.substr(8) + "</text>\n";
        }
    }
    return out;
}

// "no entries" across a day's slot of a bar chart.
std::string no_entries_mark(const Slots &s, size_t day, double bottom)
{
    double x = s.middle(day);
    // Where the words would crowd, a dash on the axis.
    if (s.width < 40)
        return "<text class=\"no-entries\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(bottom - 4, 1) +
               "\" font-size=\"11\" fill=\"#555\" text-anchor=\"middle\">&ndash;</text>\n";
    return "<text class=\"no-entries\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(bottom - 8, 1) +
           "\" font-size=\"11\" fill=\"#555\" transform=\"rotate(-90 " + fixed(x, 1) + " " +
           fixed(bottom - 8, 1) + ")\" dominant-baseline=\"middle\">no entries</text>\n";
}

// "?" on the axis of a day whose entries have no figures for the chart.
std::string no_figures_mark(const Page &p, const Slots &s, size_t day, double bottom)
{
    return "<text class=\"no-figures\" data-date=\"" + p.days[day].date + "\" x=\"" + fixed(s.middle(day), 1) + "\" y=\"" + fixed(bottom - 4, 1) +
           "\" font-size=\"12\" fill=\"#555\" text-anchor=\"middle\">?<title>no figures</title></text>\n";
}

// A step between the lines of a scale from 0 to top: about five of them.
double scale_step(double top)
{
    for (double base = 1;; base *= 10)
        for (double f : {1.0, 2.0, 5.0})
            if (top / (base * f) <= 6)
                return base * f;
}

std::string energy_chart(const Page &p)
{
    const double height = 320, top = 24, bottom = 260;
    double highest = p.has_energy_goal ? p.energy_goal : 0;
    for (size_t d = 0; d < p.days.size(); d++) {
        double kcal;
        if (day_energy(p, d, &kcal))
            highest = std::max(highest, kcal);
    }
    double ymax = std::max(highest * 1.12, 100.0);
    Slots s = {70, (CHART_WIDTH - 80) / p.days.size()};
    auto y = [&](double kcal) { return bottom - (bottom - top) * kcal / ymax; };
    std::string out = svg_start("energy", CHART_WIDTH, height, "Energy by day");
    double step = scale_step(ymax);
    for (double v = 0; v <= ymax; v += step) {
        out += "<line x1=\"" + fixed(s.left, 1) + "\" x2=\"" + fixed(CHART_WIDTH - 10, 1) + "\" y1=\"" +
               fixed(y(v), 1) + "\" y2=\"" + fixed(y(v), 1) + "\" stroke=\"#ddd\"/>";
        out += "<text x=\"" + fixed(s.left - 6, 1) + "\" y=\"" + fixed(y(v) + 4, 1) +
               "\" font-size=\"11\" text-anchor=\"end\">" + fixed(v, 0) + "</text>\n";
    }
    out += "<text x=\"14\" y=\"" + fixed((top + bottom) / 2, 1) + "\" font-size=\"12\" transform=\"rotate(-90 14 " +
           fixed((top + bottom) / 2, 1) + ")\" text-anchor=\"middle\">kcal</text>\n";
    for (size_t d = 0; d < p.days.size(); d++) {
        double kcal;
        if (p.days[d].entries.empty()) {
            out += no_entries_mark(s, d, bottom);
            continue;
        }
        if (!day_energy(p, d, &kcal)) {
            out += no_figures_mark(p, s, d, bottom);
            continue;
        }
        double bar = std::min(s.width * 0.7, 90.0), x = s.x(d) + (s.width - bar) / 2;
        out += "<rect class=\"bar\" data-date=\"" + p.days[d].date + "\" data-kcal=\"" + fixed(kcal, 1) +
               "\" x=\"" + fixed(x, 1) + "\" y=\"" + fixed(y(kcal), 1) + "\" width=\"" + fixed(bar, 1) +
               "\" height=\"" + fixed(bottom - y(kcal), 1) + "\" fill=\"#4a7ab5\"><title>" + p.days[d].date +
               ": " + fixed(kcal, 0) + " kcal</title></rect>";
        if (s.width >= 30)
            out += "<text x=\"" + fixed(s.middle(d), 1) + "\" y=\"" + fixed(y(kcal) - 4, 1) +
                   "\" font-size=\"11\" text-anchor=\"middle\">" + fixed(kcal, 0) + "</text>";
        out += "\n";
    }
    if (p.has_energy_goal) {
        double gy = y(p.energy_goal);
        out += "<line class=\"goal\" x1=\"" + fixed(s.left, 1) + "\" x2=\"" + fixed(CHART_WIDTH - 10, 1) +
               "\" y1=\"" + fixed(gy, 1) + "\" y2=\"" + fixed(gy, 1) +
               "\" stroke=\"#c00\" stroke-width=\"2\" stroke-dasharray=\"8 4\"/>";
        out += "<text x=\"" + fixed(CHART_WIDTH - 12, 1) + "\" y=\"" + fixed(gy - 5, 1) +
               "\" font-size=\"12\" fill=\"#c00\" text-anchor=\"end\">goal " + fixed(p.energy_goal, 0) +
               " kcal</text>\n";
    }
    out += "<line x1=\"" + fixed(s.left, 1) + "\" x2=\"" + fixed(CHART_WIDTH - 10, 1) + "\" y1=\"" +
           fixed(bottom, 1) + "\" y2=\"" + fixed(bottom, 1) + "\" stroke=\"#333\"/>\n";
    out += date_labels(p, s, bottom + 18);
    return out + "</svg>\n";
}

std::string heat_map(const Page &p)
{
    const double label = 230, row = 22, head = 40;
    double cell = std::min(60.0, (CHART_WIDTH - label - 10) / p.days.size());
    double height = head + row * p.rows.size() + 8;
    Slots s = {label, cell};
    // As wide as its cells, so that a short period is not drawn smaller.
    double width = label + cell * p.days.size() + 10;
    std::string out = svg_start("heatmap", width, height, "% of target by nutrient and day") +
                      "<defs><pattern id=\"below-hatch\" width=\"6\" height=\"6\" patternUnits=\"userSpaceOnUse\" "
                      "patternTransform=\"rotate(45)\"><rect width=\"6\" height=\"6\" fill=\"#fee0b6\"/>"
                      "<rect width=\"1.5\" height=\"6\" fill=\"#b35806\"/></pattern></defs>\n";
    out += date_labels(p, s, 16);
    for (size_t r = 0; r < p.rows.size(); r++) {
        const Nutrient &n = p.rows[r];
        double y = head + row * r;
        out += "<text x=\"" + fixed(label - 8, 1) + "\" y=\"" + fixed(y + row / 2 + 4, 1) +
               "\" font-size=\"12\" text-anchor=\"end\">" + html(n.name) + "</text>\n";
        for (size_t d = 0; d < p.days.size(); d++) {
            const NutrientLine *l = line_on(p, d, n.id);
            CellClass c = cell_class(p.days[d], l);
            double percent = c <= ABOVE ? 100 * l->amount / l->goal.target : 0;
            static const char *const fills[] = {"url(#below-hatch)", "#d9f0d3", "#762a83", "#f4f4f4", "#fff"};
            out += "<rect class=\"cell " + std::string(cell_class_names[c]) + "\" data-date=\"" +
                   p.days[d].date + "\" data-nutrient=\"" + nutrient_key(n) + "\"";
            if (c <= ABOVE)
                out += " data-percent=\"" + fixed(percent, 1) + "\"";
            out += " x=\"" + fixed(s.x(d) + 1, 1) + "\" y=\"" + fixed(y + 1, 1) + "\" width=\"" +
                   fixed(cell - 2, 1) + "\" height=\"" + fixed(row - 2, 1) + "\" fill=\"" + fills[c] +
                   "\" stroke=\"#999\" stroke-width=\"0.5\"><title>" + html(n.name) + ", " + p.days[d].date + ": ";
            if (c <= ABOVE)
                out += fixed(percent, 0) + "% of " + show_amount(l->goal.target) + " " + html(n.unit) +
                       (c == ABOVE ? ", above the upper limit of " + show_amount(l->goal.upper) : "");
            else
                out += c == NO_ENTRIES ? "no entries" : "no figure";
            out += "</title></rect>";
            // The figure, which says the class in black and white too: the
            // cells above the upper limit have a mark beside it.
            if (cell >= 26) {
                std::string figure = c == NO_ENTRIES ? "&ndash;" : c == NO_FIGURE ? "?"
                                     : percent >= 1000 ? "999+" : fixed(percent, 0);
                if (c == ABOVE)
                    figure += "!";
                out += "<text x=\"" + fixed(s.middle(d), 1) + "\" y=\"" + fixed(y + row / 2 + 4, 1) +
                       "\" font-size=\"" + (cell >= 36 ? "11" : "9") + "\" text-anchor=\"middle\"" +
                       (c == ABOVE ? " fill=\"#fff\" font-weight=\"bold\""
                        : c == BELOW ? " paint-order=\"stroke\" stroke=\"#fff\" stroke-width=\"3\""
                                     : "") +
                       ">" + figure + "</text>";
            }
            out += "\n";
        }
    }
    return out + "</svg>\n";
}

const char *const share_names[] = {"fat", "protein", "carbohydrate", "alcohol"};
const char *const share_fills[] = {"#e6ab02", "#1b9e77", "#7570b3", "#888"};

bool outside_range(const Goals &g, int share, double percent)
{
    return g.has_share_ranges && share < SHARE_RANGES &&
           (percent < g.share_range[share][0] || percent > g.share_range[share][1]);
}

std::string shares_chart(const Page &p)
{
    const double height = 300, top = 16, bottom = 250;
    Slots s = {70, (CHART_WIDTH - 80) / p.days.size()};
    auto y = [&](double percent) { return bottom - (bottom - top) * percent / 100; };
    std::string out = svg_start("shares", CHART_WIDTH, height, "Energy shares by day");
    for (int v = 0; v <= 100; v += 20)
        out += "<text x=\"" + fixed(s.left - 6, 1) + "\" y=\"" + fixed(y(v) + 4, 1) +
               "\" font-size=\"11\" text-anchor=\"end\">" + std::to_string(v) + "%</text>\n";
    for (size_t d = 0; d < p.days.size(); d++) {
        const Report &r = p.reports[d];
        if (p.days[d].entries.empty()) {
            out += no_entries_mark(s, d, bottom);
            continue;
        }
        if (!r.has_shares) {
            out += no_figures_mark(p, s, d, bottom);
            continue;
        }
        double bar = std::min(s.width * 0.7, 90.0), x = s.x(d) + (s.width - bar) / 2, below = 0;
        for (int i = 0; i < 4; i++) {
            double share = r.shares[i];
            if (share <= 0)
                continue;
            bool outside = outside_range(p.goals, i, share);
            out += "<rect class=\"share " + std::string(share_names[i]) + (outside ? " outside" : "") +
                   "\" data-date=\"" + p.days[d].date + "\" data-percent=\"" + fixed(share, 1) + "\" x=\"" +
                   fixed(x, 1) + "\" y=\"" + fixed(y(below + share), 1) + "\" width=\"" + fixed(bar, 1) +
                   "\" height=\"" + fixed(y(below) - y(below + share), 1) + "\" fill=\"" + share_fills[i] +
                   "\" stroke=\"" + (outside ? "#000" : "#fff") + "\" stroke-width=\"" +
                   (outside ? "2.5" : "0.5") + "\"><title>" + p.days[d].date + ": " + share_names[i] + " " +
                   fixed(share, 1) + "% of energy" + (outside ? ", outside its acceptable range" : "") +
                   "</title></rect>";
            if (s.width >= 30 && y(below) - y(below + share) >= 14)
                out += "<text x=\"" + fixed(s.middle(d), 1) + "\" y=\"" + fixed((y(below) + y(below + share)) / 2 + 4, 1) +
                       "\" font-size=\"11\" fill=\"#fff\" text-anchor=\"middle\" font-weight=\"bold\">" +
                       std::string(1, static_cast<char>(share_names[i][0] - 'a' + 'A')) + " " +
                       fixed(share, 0) + (outside ? "!" : "") + "</text>";
            below += share;
        }
        out += "\n";
    }
    out += "<line x1=\"" + fixed(s.left, 1) + "\" x2=\"" + fixed(CHART_WIDTH - 10, 1) + "\" y1=\"" +
           fixed(bottom, 1) + "\" y2=\"" + fixed(bottom, 1) + "\" stroke=\"#333\"/>\n";
    out += date_labels(p, s, bottom + 18);
    return out + "</svg>\n";
}

// "2027-01-02", "2027-01-02 and 2027-01-05", "A, B and C".
std::string listed(const std::vector<std::string> &items)
{
    std::string out;
    for (size_t i = 0; i < items.size(); i++)
        out += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    return out;
}

std::string plural(size_t n, const std::string &one, const std::string &many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string page_html(const Page &p)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
                      "<title>Food diary " + p.from + " to " + p.to + "</title>\n<style>\n" + style +
                      "</style>\n</head>\n<body>\n";
    out += "<h1>Food diary, " + p.from + " to " + p.to + "</h1>\n";
    out += "<p>Measured against " + html(p.title) + ".</p>\n";
    // The days without entries, a run of three or more as its first and
    // last.
    std::vector<std::string> empty_days;
    for (size_t d = 0; d < p.days.size(); d++) {
        if (!p.days[d].entries.empty())
            continue;
        size_t last = d;
        while (last + 1 < p.days.size() && p.days[last + 1].entries.empty())
            last++;
        if (last >= d + 2) {
            empty_days.push_back(p.days[d].date + " to " + p.days[last].date);
            d = last;
        } else {
            empty_days.push_back(p.days[d].date);
        }
    }
    out += "<p>" + plural(p.days.size(), "day", "days") + ", " + std::to_string(p.counted) + " with entries (" +
           plural(p.entries, "entry", "entries") + ").</p>\n";
    out += "<p class=\"empty-days\">" +
           (empty_days.empty() ? std::string("Every day has entries.")
                               : "No entries on " + listed(empty_days) + ".") + "</p>\n";
    if (p.counted == 0)
        return out + "<p>There is nothing more to show.</p>\n</body>\n</html>\n";

    out += "<h2>Energy</h2>\n";
    out += "<p>" + (p.has_energy_goal ? "The line is the goal of " + fixed(p.energy_goal, 0) + " kcal, " +
                                            html(p.energy_goal_source) + "."
                                      : std::string("The goals give no energy figure.")) + "</p>\n";
    out += energy_chart(p);

    out += "<h2>Nutrients against their targets</h2>\n";
    out += "<p>Each cell is the day's % of the target.<span class=\"key key-below\"></span>below the target "
           "(hatched)<span class=\"key key-within\"></span>at or above it<span class=\"key key-above\"></span>"
           "above the upper limit (dark, figure marked !); ? is a day whose foods have no figure.</p>\n";
    if (!p.without_figures.empty()) {
        std::vector<std::string> names;
        for (const Nutrient &n : p.without_figures)
            names.push_back(html(n.name));
        out += "<p>No food of these days has a figure for " + listed(names) + ".</p>\n";
    }
    out += heat_map(p);

    out += "<h2>Energy shares</h2>\n<p>";
    for (int i = 0; i < 4; i++)
        out += "<span class=\"key key-" + std::string(share_names[i]) + "\"></span>" + share_names[i];
    out += "</p>\n<p>";
    if (p.goals.has_share_ranges) {
        std::vector<std::string> ranges;
        for (int i = 0; i < SHARE_RANGES; i++)
            ranges.push_back(std::string(share_names[i]) + " " + fixed(p.goals.share_range[i][0], 0) + "&ndash;" +
                             fixed(p.goals.share_range[i][1], 0) + "%");
        out += "Acceptable ranges: " + listed(ranges) + "; a share outside its range is outlined and marked !.";
    } else {
        out += "The goals give no acceptable ranges of the shares.";
    }
    out += "</p>\n" + shares_chart(p);

    out += "<h2>Short nutrients and the foods that gave most of them</h2>\n";
    if (p.short_nutrients.empty())
        out += "<p>No nutrient's average over the days with entries is below its target.</p>\n";
    else
        out += "<p>The nutrients whose average over the " + plural(p.counted, "day", "days") +
               " with entries is below the target, the shortest first, each with the foods that gave most "
               "of it over the period and their share of it.</p>\n";
    for (const Shortfall &s : p.short_nutrients) {
        const std::string unit = html(s.nutrient.unit);
        out += "<div class=\"short\" data-nutrient=\"" + nutrient_key(s.nutrient) + "\"><h3>" + html(s.nutrient.name) +
               ": " + show_amount(s.average) + " " + unit + " a day, " +
               fixed(100 * s.average / s.goal.target, 0) + "% of " + show_amount(s.goal.target) + " " + unit +
               "</h3>\n<table>\n<tr><th>Food</th><th>Meals</th><th>Over the period</th><th>Share</th></tr>\n";
        for (const Contribution &c : s.foods) {
            std::vector<std::string> meals;
            for (const std::string &m : c.meals)
                meals.push_back(m.empty() ? "(no meal)" : html(m));
            out += "<tr><td class=\"food\">" + html(c.name) + "</td><td>" + listed(meals) + "</td><td class=\"n\">" +
                   show_amount(c.amount) + " " + unit + "</td><td class=\"n share\">" +
                   fixed(100 * c.amount / s.total, 0) + "%</td></tr>\n";
        }
        out += "</table></div>\n";
    }
    return out + "</body>\n</html>\n";
}


}  // namespace report_html
