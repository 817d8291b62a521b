// nutrdb report: the page of a run of days, read back as a program reads
// HTML (its tags and their attributes), its figures worked out here from
// the listing of the same days; and the page drawn by a real browser.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <zlib.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e.h"
#include "scratch_database.h"

namespace {

using nlohmann::json;

// The tags of a page in order, each with its attributes (their values as
// they stand, references not replaced) and where its text begins.
struct Tag {
    std::string name;   // "/td" for an end tag
    std::map<std::string, std::string> attributes;
    size_t after;
};

std::vector<Tag> tags_of(const std::string &page)
{
    std::vector<Tag> tags;
    size_t i = 0;
    while ((i = page.find('<', i)) != std::string::npos) {
        Tag t;
        size_t j = i + 1;
        if (page.compare(j, 3, "!--") == 0) {
            i = page.find("-->", j);
            continue;
        }
        while (j < page.size() && (isalnum(static_cast<unsigned char>(page[j])) || page[j] == '/' ||
                                   page[j] == '!' || page[j] == '-'))
            t.name += static_cast<char>(tolower(static_cast<unsigned char>(page[j++])));
        while (j < page.size() && page[j] != '>') {
            if (isspace(static_cast<unsigned char>(page[j])) || page[j] == '/') {
                j++;
                continue;
            }
            std::string name, value;
            while (j < page.size() && !isspace(static_cast<unsigned char>(page[j])) && page[j] != '=' &&
                   page[j] != '>')
                name += static_cast<char>(tolower(static_cast<unsigned char>(page[j++])));
            if (j < page.size() && page[j] == '=') {
                char quote = page[++j];
                EXPECT_TRUE(quote == '"' || quote == '\'') << "unquoted value of " << name;
                size_t end = page.find(quote, j + 1);
                value = page.substr(j + 1, end - j - 1);
                j = end + 1;
            }
            t.attributes[name] = value;
        }
        t.after = j + 1;
        tags.push_back(t);
        i = j;
    }
    return tags;
}

// The text from a tag to the next.
std::string text_after(const std::string &page, const Tag &t)
{
    return page.substr(t.after, page.find('<', t.after) - t.after);
}

bool has_class(const Tag &t, const std::string &name)
{
    auto c = t.attributes.find("class");
    if (c == t.attributes.end())
        return false;
    std::string classes = " " + c->second + " ";
    return classes.find(" " + name + " ") != std::string::npos;
}

// The class the heat map gives a nutrient's line of a day's totals in
// the listing's JSON.
std::string expected_class(const json &day, const json &line)
{
    if (day["entries"] == 0)
        return "empty";
    if (line["amount"].is_null())
        return "none";
    if (line["over_upper_limit"] == true)
        return "above";
    // A daily value to stay below is never fallen short of.
    bool limit = line["target_kind"] == "DV limit";
    return line["amount"].get<double>() < line["daily_amount"].get<double>() && !limit ? "below" : "within";
}

// What names a nutrient in the page: its number, else its code.
std::string nutrient_key(const json &line)
{
    return line["number"].is_null() ? line["code"].get<std::string>() : std::to_string(line["number"].get<int>());
}

const std::string hostile_food = "<script>alert(1)</script> & \"q\" 's";
const std::string hostile_food_html = "&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;q&quot; &#39;s";
const std::string hostile_meal = "<b>\"snack\"</b>";
const std::string hostile_meal_html = "&lt;b&gt;&quot;snack&quot;&lt;/b&gt;";

// Four days, the second without entries: milk, Brazil nuts (above
// selenium's upper limit) and rice on the first, an own food of 200 mg
// of calcium per 100 g in a hostile meal on the third, rice and chicken
// on the fourth.
struct Diary : e2e::ScratchDatabase {
    Diary()
    {
        EXPECT_EQ(nutrdb({"food", "add", hostile_food, "energy=300kcal", "protein=5g", "fat=10g",
                          "carbohydrate=40g", "calcium=200mg"}).code, 0);
        const std::vector<std::vector<std::string>> entries = {
            {"2026-03-01", "breakfast", "usda:01077", "1", "cup"},
            {"2026-03-01", "lunch", "usda:12078", "2", "oz"},
            {"2026-03-01", "lunch", "usda:20045", "2", "cup"},
            {"2026-03-03", hostile_meal, "own:1", "150g"},
            {"2026-03-04", "dinner", "usda:20045", "1", "cup"},
            {"2026-03-04", "dinner", "usda:05064", "200g"},
        };
        for (const std::vector<std::string> &e : entries) {
            std::vector<std::string> args = {"log", "add", "--date", e[0], "--meal", e[1]};
            args.insert(args.end(), e.begin() + 2, e.end());
            e2e::Run r = nutrdb(args);
            EXPECT_EQ(r.code, 0) << r.err;
        }
    }
    std::string page(const std::vector<std::string> &options = {"--from", "2026-03-01", "--to", "2026-03-04"}) const
    {
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), options.begin(), options.end());
        e2e::Run r = nutrdb(args);
        EXPECT_EQ(r.code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        return r.out;
    }
};

TEST(NutrdbReport, TheHeatMapEnergyAndShortNutrientsAreTheListingsFigures)
{
    Diary db;
    std::string page = db.page();
    json listing = db.ok_json({"log", "--from", "2026-03-01", "--to", "2026-03-04"});
    ASSERT_EQ(listing["days"].size(), 4u);
    std::vector<Tag> tags = tags_of(page);

    int svgs = 0;
    std::map<std::pair<std::string, std::string>, const Tag *> cells;   // by date and code
    std::map<std::string, double> bars;                                  // kcal by date
    for (const Tag &t : tags) {
        svgs += t.name == "svg";
        if (t.name == "rect" && has_class(t, "cell"))
            cells[{t.attributes.at("data-date"), t.attributes.at("data-nutrient")}] = &t;
        if (t.name == "rect" && has_class(t, "bar"))
            bars[t.attributes.at("data-date")] = std::stod(t.attributes.at("data-kcal"));
    }
    EXPECT_EQ(svgs, 3) << "one for the energy, the heat map and the shares";

    // The rows: each nutrient with a target and a figure on a day with
    // entries; a cell for each day, of the class its figures give.
    std::set<std::pair<std::string, std::string>> expected;
    std::map<std::string, double> sums;   // by code, over the days with entries
    std::map<std::string, double> targets;
    std::set<std::string> limits;   // daily values to stay below
    int with_entries = 0;
    for (const json &day : listing["days"]) {
        with_entries += day["entries"] != 0;
        for (const json &line : day["totals"])
            if (day["entries"] != 0 && !line["amount"].is_null()) {
                sums[nutrient_key(line)] += line["amount"].get<double>();
                if (!line["daily_amount"].is_null() && line["daily_amount"].get<double>() > 0) {
                    targets[nutrient_key(line)] = line["daily_amount"].get<double>();
                    if (line["target_kind"] == "DV limit")
                        limits.insert(nutrient_key(line));
                }
            }
    }
    ASSERT_EQ(with_entries, 3);
    int checked = 0, above = 0;
    for (const json &day : listing["days"])
        for (const json &line : day["totals"]) {
            std::string code = nutrient_key(line);
            if (!targets.count(code))
                continue;
            std::pair<std::string, std::string> key = {day["date"], code};
            expected.insert(key);
            auto cell = cells.find(key);
            ASSERT_NE(cell, cells.end()) << key.first << " " << code;
            std::string want = expected_class(day, line);
            EXPECT_TRUE(has_class(*cell->second, want))
                << key.first << " " << code << ": " << cell->second->attributes.at("class") << ", not " << want;
            if (want == "below" || want == "within" || want == "above") {
                EXPECT_NEAR(std::stod(cell->second->attributes.at("data-percent")),
                            line["percent_daily"].get<double>(), 0.051)
                    << key.first << " " << code;
            }
            above += want == "above";
            checked++;
        }
    EXPECT_EQ(cells.size(), expected.size());
    EXPECT_GT(checked, 4 * 10);
    EXPECT_EQ(above, 1) << "the Brazil nuts' selenium";

    // A bar of the day's energy on each day with entries.
    for (const json &day : listing["days"]) {
        std::string date = day["date"];
        if (day["entries"] == 0) {
            EXPECT_EQ(bars.count(date), 0u) << date;
            continue;
        }
        for (const json &line : day["totals"])
            if (line["code"] == "ENERC_KCAL") {
                ASSERT_EQ(bars.count(date), 1u) << date;
                EXPECT_NEAR(bars[date], line["amount"].get<double>(), 0.051) << date;
            }
    }
    EXPECT_NE(page.find("No entries on 2026-03-02."), std::string::npos);

    // The short nutrients: those whose average over the days with entries
    // is below the target, each with its foods.  The own food gave 300 mg
    // of the period's calcium.
    std::set<std::string> short_expected, short_shown;
    for (const auto &t : targets)
        if (sums[t.first] / with_entries < t.second && !limits.count(t.first))
            short_expected.insert(t.first);
    const std::string calcium = "301";
    std::string nutrient;
    bool own_food_seen = false;
    for (size_t i = 0; i < tags.size(); i++) {
        const Tag &t = tags[i];
        if (t.name == "div" && has_class(t, "short")) {
            nutrient = t.attributes.at("data-nutrient");
            short_shown.insert(nutrient);
        }
        if (t.name == "td" && has_class(t, "food") && nutrient == calcium && text_after(page, t) == hostile_food_html) {
            own_food_seen = true;
            const Tag *share = nullptr;
            for (size_t j = i + 1; j < tags.size() && tags[j].name != "/tr"; j++)
                if (tags[j].name == "td" && has_class(tags[j], "share"))
                    share = &tags[j];
            ASSERT_NE(share, nullptr);
            char want[16];
            snprintf(want, sizeof want, "%.0f%%", 100 * 300 / sums[calcium]);
            EXPECT_EQ(text_after(page, *share), want);
        }
    }
    EXPECT_EQ(short_shown, short_expected);
    EXPECT_TRUE(short_expected.count(calcium));
    EXPECT_TRUE(own_food_seen);
}

TEST(NutrdbReport, TheUsersTextIsEscapedAndNothingComesFromElsewhere)
{
    Diary db;
    std::string page = db.page();
    EXPECT_NE(page.find(hostile_food_html), std::string::npos);
    EXPECT_NE(page.find(hostile_meal_html), std::string::npos);
    EXPECT_EQ(page.find(hostile_food), std::string::npos);
    EXPECT_EQ(page.find(hostile_meal), std::string::npos);
    for (const Tag &t : tags_of(page)) {
        EXPECT_NE(t.name, "script");
        EXPECT_NE(t.name, "link");
        EXPECT_NE(t.name, "iframe");
        for (const char *name : {"src", "href", "xlink:href", "action"}) {
            auto a = t.attributes.find(name);
            if (a == t.attributes.end())
                continue;
            const std::string &v = a->second;
            EXPECT_TRUE(v.compare(0, 1, "#") == 0) << t.name << " " << name << "=" << v;
        }
        auto style = t.attributes.find("style");
        if (style != t.attributes.end()) {
            EXPECT_EQ(style->second.find("url("), std::string::npos) << style->second;
        }
    }
    // A style sheet may reach out too, through @import or url().
    size_t style = page.find("<style>");
    ASSERT_NE(style, std::string::npos);
    std::string sheet = page.substr(style, page.find("</style>") - style);
    EXPECT_EQ(sheet.find("@import"), std::string::npos);
    EXPECT_EQ(sheet.find("url("), std::string::npos);
    EXPECT_EQ(page.find("http:"), page.find("http://www.w3.org/2000/svg"));
    EXPECT_EQ(page.find("https:"), std::string::npos);
}

TEST(NutrdbReport, ThePageIsTheSameEachRunAndToAFileAsToTheStandardOutput)
{
    Diary db;
    std::string page = db.page();
    EXPECT_EQ(db.page(), page);
    db.dir.write("old.html", "an older page, longer than nothing at all");
    e2e::Run r = db.nutrdb({"report", "--from", "2026-03-01", "--to", "2026-03-04", "-o", db.dir.file("old.html")});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(db.dir.read("old.html"), page);
    ASSERT_EQ(e2e::lines_of(r.out).size(), 1u) << r.out;
    EXPECT_NE(r.out.find(db.dir.file("old.html")), std::string::npos) << r.out;
    e2e::Run nowhere = db.nutrdb({"report", "-o", db.dir.file("no/such/dir/page.html")});
    EXPECT_EQ(nowhere.code, 1);
    EXPECT_EQ(e2e::lines_of(nowhere.err).size(), 1u) << nowhere.err;
}

// A day whose only food has no energy figure has no bar, and a mark
// that says so in the charts of energy and of its shares.
TEST(NutrdbReport, ADayWithoutEnergyFiguresIsMarked)
{
    e2e::ScratchDatabase db;
    ASSERT_EQ(db.nutrdb({"food", "add", "Protein powder", "protein=80g"}).code, 0);
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2026-03-02", "own:1", "30g"}).code, 0);
    ASSERT_EQ(db.nutrdb({"log", "add", "--date", "2026-03-03", "usda:01077", "1", "cup"}).code, 0);
    e2e::Run r = db.nutrdb({"report", "--from", "2026-03-02", "--to", "2026-03-03"});
    ASSERT_EQ(r.code, 0) << r.err;
    std::map<std::string, int> marks, bars;
    for (const Tag &t : tags_of(r.out)) {
        if (t.name == "text" && has_class(t, "no-figures"))
            marks[t.attributes.at("data-date")]++;
        if (t.name == "rect" && has_class(t, "bar"))
            bars[t.attributes.at("data-date")]++;
    }
    EXPECT_EQ(marks, (std::map<std::string, int>{{"2026-03-02", 2}}));
    EXPECT_EQ(bars, (std::map<std::string, int>{{"2026-03-03", 1}}));
}

// -o follows a link of the user's own, replacing the file it leads to;
// a link another user planted is refused, and what it leads to is left
// alone.
TEST(NutrdbReport, TheFileIsReachedOnlyThroughTheUsersOwnLinks)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give a link to another user";
    Diary db;
    const std::string before = "the page before";
    struct Case {
        bool theirs;
        int code;
        bool replaced;
    } cases[] = {{false, 0, true}, {true, 1, false}};
    for (const Case &c : cases) {
        e2e::TempDir dir;
        dir.write("target.html", before);
        ASSERT_EQ(symlink(dir.file("target.html").c_str(), dir.file("link.html").c_str()), 0);
        if (c.theirs) {
            ASSERT_EQ(lchown(dir.file("link.html").c_str(), 12345, static_cast<gid_t>(-1)), 0);
        }
        e2e::Run r = db.nutrdb({"report", "--from", "2026-03-01", "--to", "2026-03-04", "-o", dir.file("link.html")});
        EXPECT_EQ(r.code, c.code) << r.err;
        EXPECT_EQ(dir.read("target.html") != before, c.replaced);
        struct stat st;
        ASSERT_EQ(lstat(dir.file("link.html").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
        if (c.replaced) {
            EXPECT_EQ(dir.read("target.html"), db.page());
        } else {
            EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << r.err;
        }
    }
}

// A reader that has seen enough ends the page quietly, as it does a
// listing; a full disk is an error.
TEST(NutrdbReport, AReaderThatLeavesEndsThePageQuietly)
{
    Diary db;
    e2e::Options gone;
    gone.stdout_reader_gone = true;
    e2e::Run r = db.nutrdb({"report", "--from", "2026-03-01", "--to", "2026-03-04"}, gone);
    EXPECT_EQ(r.code, 128 + SIGPIPE);
    EXPECT_EQ(r.err, "");
    e2e::Options full;
    full.stdout_path = "/dev/full";
    r = db.nutrdb({"report", "--from", "2026-03-01", "--to", "2026-03-04"}, full);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "nutrdb: Can't write to standard output!\n");
}

// The days of each choice of period: the dates of the heat map's cells.
TEST(NutrdbReport, ThePeriodIsTheWeekTheMonthOrTheDaysGiven)
{
    Diary db;
    struct Case {
        std::vector<std::string> options;
        std::string first, last;
        size_t days;
    };
    const Case cases[] = {
        {{"--date", "2026-03-04"}, "2026-02-26", "2026-03-04", 7},
        {{"--week", "--date", "2026-03-04"}, "2026-02-26", "2026-03-04", 7},
        {{"--month", "--date", "2026-03-04"}, "2026-02-03", "2026-03-04", 30},
        {{"--from", "2026-03-01", "--to", "2026-03-03"}, "2026-03-01", "2026-03-03", 3},
        {{"--from", "2026-03-04", "--to", "2026-03-04"}, "2026-03-04", "2026-03-04", 1},
    };
    for (const Case &c : cases) {
        std::string page = db.page(c.options);
        std::set<std::string> dates;
        for (const Tag &t : tags_of(page))
            if (t.name == "rect" && has_class(t, "cell"))
                dates.insert(t.attributes.at("data-date"));
        ASSERT_EQ(dates.size(), c.days) << c.options[0];
        EXPECT_EQ(*dates.begin(), c.first) << c.options[0];
        EXPECT_EQ(*dates.rbegin(), c.last) << c.options[0];
        EXPECT_NE(page.find("<h1>Food diary, " + c.first + " to " + c.last + "</h1>"), std::string::npos);
    }
    // The days without entries, a run of three or more as its ends.
    std::string month = db.page({"--month", "--date", "2026-03-06"});
    EXPECT_NE(month.find("No entries on 2026-02-05 to 2026-02-28, 2026-03-02, 2026-03-05 and 2026-03-06."),
              std::string::npos);
    // A period without entries says so, and draws nothing.
    std::string none = db.page({"--from", "2026-01-01", "--to", "2026-01-02"});
    EXPECT_NE(none.find("No entries on 2026-01-01 and 2026-01-02."), std::string::npos);
    EXPECT_EQ(none.find("<svg"), std::string::npos);
}

TEST(NutrdbReport, BadOptionsAreUsageErrorsWithNothingWritten)
{
    Diary db;
    const std::vector<std::vector<std::string>> cases = {
        {"--week", "--month"},
        {"--from", "2026-03-01"},
        {"--from", "2026-03-04", "--to", "2026-03-01"},
        {"--from", "2026-03-01", "--to", "2026-03-04", "--date", "2026-03-04"},
        {"--from", "2025-01-01", "--to", "2026-03-04"},
        {"--date", "2026-02-30"},
        {"--profile", "no-such-profile"},
        {"-o"},
        {"-o", ""},
        {"--format", "json"},
        {"page.html"},
    };
    for (const std::vector<std::string> &options : cases) {
        std::vector<std::string> args = {"report"};
        args.insert(args.end(), options.begin(), options.end());
        e2e::Run r = db.nutrdb(args);
        EXPECT_EQ(r.code, 2) << options[0];
        EXPECT_EQ(r.out, "") << options[0];
        EXPECT_EQ(e2e::lines_of(r.err).size(), 1u) << options[0] << ": " << r.err;
        // A bad option or date is report's, with its synopsis; a profile
        // the store lacks is told with the profiles it has.
        if (options[0] != "--profile") {
            EXPECT_NE(r.err.find("(usage: nutrdb report "), std::string::npos) << r.err;
        }
    }
    EXPECT_EQ(e2e::entries(db.dir.path()).count("page.html"), 0u);
}

// The browser the page is drawn by: Debian's chromium.
std::string browser()
{
    for (const char *path : {"/usr/bin/chromium", "/usr/bin/chromium-browser"})
        if (access(path, X_OK) == 0)
            return path;
    return "";
}

e2e::Run draw(const e2e::TempDir &dir, const std::vector<std::string> &what)
{
    std::vector<std::string> args = {"--headless", "--no-sandbox", "--disable-gpu",
                                     "--user-data-dir=" + dir.file("profile"), "--no-first-run",
                                     "--window-size=1200,1600"};
    args.insert(args.end(), what.begin(), what.end());
    e2e::Options o;
    o.env = {"HOME=" + dir.path()};
    o.timeout_ms = 120000;
    return e2e::run(browser(), args, dir.path(), o);
}

uint32_t big_endian(const std::string &s, size_t at)
{
    uint32_t v = 0;
    for (size_t i = 0; i < 4; i++)
        v = v << 8 | static_cast<unsigned char>(s[at + i]);
    return v;
}

// A PNG of 8-bit RGB or RGBA, not interlaced, as a browser's screenshot
// is: its size and its pixels as RGB.
struct Picture {
    uint32_t width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

Picture read_png(const std::string &png)
{
    Picture p;
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << "no PNG";
    std::string data;
    int channels = 0;
    for (size_t at = 8; at + 12 <= png.size();) {
        uint32_t length = big_endian(png, at);
        std::string type = png.substr(at + 4, 4);
        if (type == "IHDR") {
            p.width = big_endian(png, at + 8);
            p.height = big_endian(png, at + 12);
            int depth = static_cast<unsigned char>(png[at + 16]);
            int colour = static_cast<unsigned char>(png[at + 17]);
            int interlace = static_cast<unsigned char>(png[at + 20]);
            EXPECT_EQ(depth, 8);
            EXPECT_EQ(interlace, 0);
            EXPECT_TRUE(colour == 2 || colour == 6) << colour;
            channels = colour == 6 ? 4 : 3;
        } else if (type == "IDAT") {
            data += png.substr(at + 8, length);
        }
        at += 12 + length;
    }
    if (channels == 0)
        return p;
    size_t stride = p.width * channels;
    std::vector<unsigned char> raw((stride + 1) * p.height);
    uLongf size = raw.size();
    EXPECT_EQ(uncompress(raw.data(), &size, reinterpret_cast<const Bytef *>(data.data()), data.size()), Z_OK);
    EXPECT_EQ(size, raw.size());
    std::vector<unsigned char> prior(stride, 0), row(stride);
    for (uint32_t y = 0; y < p.height; y++) {
        const unsigned char *line = &raw[y * (stride + 1)];
        int filter = line[0];
        for (size_t x = 0; x < stride; x++) {
            int a = x >= static_cast<size_t>(channels) ? row[x - channels] : 0;
            int b = prior[x];
            int c = x >= static_cast<size_t>(channels) ? prior[x - channels] : 0;
            int predicted = 0;
            switch (filter) {
            case 1: predicted = a; break;
            case 2: predicted = b; break;
            case 3: predicted = (a + b) / 2; break;
            case 4: {
                int pa = abs(b - c), pb = abs(a - c), pc = abs(a + b - 2 * c);
                predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                break;
            }
            default: EXPECT_EQ(filter, 0); break;
            }
            row[x] = static_cast<unsigned char>(line[1 + x] + predicted);
        }
        for (uint32_t x = 0; x < p.width; x++) {
            const unsigned char *px = &row[x * channels];
            p.pixels.push_back(uint32_t(px[0]) << 16 | uint32_t(px[1]) << 8 | px[2]);
        }
        prior = row;
    }
    return p;
}

TEST(NutrdbReport, ABrowserDrawsThePageAndPrintsIt)
{
    if (browser().empty())
        GTEST_SKIP() << "no chromium here to draw the page (.ci/deps test installs it)";
    Diary db;
    e2e::TempDir dir;
    dir.write("page.html", db.page());
    e2e::Run shot = draw(dir, {"--screenshot=" + dir.file("shot.png"), "file://" + dir.file("page.html")});
    ASSERT_FALSE(shot.timed_out);
    ASSERT_EQ(shot.code, 0) << shot.err;
    ASSERT_TRUE(dir.exists("shot.png")) << shot.err;
    Picture p = read_png(dir.read("shot.png"));
    EXPECT_EQ(p.width, 1200u);
    EXPECT_EQ(p.height, 1600u);
    ASSERT_EQ(p.pixels.size(), size_t(p.width) * p.height);
    // The charts' colours are there: the bars' blue, the cells at their
    // target, the dark cell of the selenium above its limit.
    std::set<uint32_t> colours(p.pixels.begin(), p.pixels.end());
    size_t inked = 0;
    for (uint32_t px : p.pixels)
        inked += px != 0xffffff;
    EXPECT_GT(colours.size(), 50u);
    EXPECT_GT(inked, p.pixels.size() / 10);
    for (uint32_t colour : {0x4a7ab5u, 0xd9f0d3u, 0x762a83u})
        EXPECT_TRUE(colours.count(colour)) << std::hex << colour;

    e2e::Run pdf = draw(dir, {"--print-to-pdf=" + dir.file("page.pdf"), "--no-pdf-header-footer",
                              "file://" + dir.file("page.html")});
    ASSERT_FALSE(pdf.timed_out);
    ASSERT_EQ(pdf.code, 0) << pdf.err;
    std::string printed = dir.read("page.pdf");
    EXPECT_EQ(printed.compare(0, 5, "%PDF-"), 0);
    EXPECT_GT(printed.size(), 10000u);

    // What the browser made of the page: every chart there.
    e2e::Run dom = draw(dir, {"--dump-dom", "file://" + dir.file("page.html")});
    ASSERT_EQ(dom.code, 0) << dom.err;
    int svgs = 0;
    for (const Tag &t : tags_of(dom.out))
        svgs += t.name == "svg";
    EXPECT_EQ(svgs, 3);
}

}  // namespace
