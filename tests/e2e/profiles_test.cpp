// The daily-amount profiles shipped in data/rda: each one loads without an
// error, lists its rows in its own order, gives the percentages of its
// reference figures and rates protein against its amino acid pattern.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

// One food with a value for every nutrient of the table, so that every
// row a profile names is listed.  Per gram of protein (10 g) its amino
// acids are His 20, Ile 27, Leu 80, Lys 60, Met+Cys 30, Phe+Tyr 55,
// Thr 21.85, Trp 9 and Val 50 mg: 0.9 of the WHO 2007 adult isoleucine,
// and 0.874 of the FAO 2013 threonine, so the two patterns name different
// limiting amino acids.
const std::vector<std::pair<int, std::string>> FOOD = {
    {203, "10"},     {204, "5"},      {205, "20"},     {207, "1.25"},   {208, "150"},
    {221, "0"},      {255, "62.5"},   {262, "3.5"},    {263, "7.25"},   {268, "627.6"},
    {291, "4.5"},    {301, "43"},     {303, "2.75"},   {304, "31.5"},   {305, "118"},
    {306, "390"},    {307, "240"},    {309, "1.9"},    {312, "0.45"},   {315, "0.72"},
    {318, "333"},    {323, "1.1"},    {340, "2.2"},    {392, "44"},     {401, "12.5"},
    {404, "0.11"},   {405, "0.22"},   {406, "3.3"},    {410, "0.8"},    {415, "0.34"},
    {417, "56"},     {418, "0.6"},    {501, "0.09"},   {502, "0.2185"}, {503, "0.27"},
    {504, "0.8"},    {505, "0.6"},    {506, "0.2"},    {507, "0.1"},    {508, "0.3"},
    {509, "0.25"},   {510, "0.5"},    {511, "0.61"},   {512, "0.2"},    {513, "0.41"},
    {514, "0.93"},   {515, "1.7"},    {516, "0.38"},   {517, "0.66"},   {518, "0.47"},
    {601, "35"},     {606, "1.8"},    {607, "0.01"},   {608, "0.02"},   {609, "0.03"},
    {610, "0.04"},   {611, "0.05"},   {612, "0.06"},   {613, "0.07"},   {614, "0.08"},
    {615, "0.09"},   {617, "1.1"},    {618, "0.9"},    {619, "0.12"},   {620, "0.13"},
    {621, "0.14"},   {624, "0.15"},   {625, "0.16"},   {626, "0.17"},   {627, "0.18"},
    {628, "0.19"},   {629, "0.21"},   {630, "0.22"},   {631, "0.23"},   {636, "12"},
    {645, "1.4"},    {646, "1.2"},    {652, "0.24"},   {653, "0.25"},   {654, "0.26"},
};

std::string data_file()
{
    std::string s = "01001,\"TEST FOOD\"," + std::to_string(FOOD.size()) +
                    ",\"1 cup\",200,\"1 oz\",28.35,0\n";
    for (const auto &[number, value] : FOOD)
        s += std::to_string(number) + "," + value + "\n";
    return s;
}

// The amount the report shows for a nutrient of the food at 100 grams.
double amount(int number)
{
    if (number == 998)
        return amount(506) + amount(507);
    if (number == 999)
        return amount(508) + amount(509);
    for (const auto &[n, value] : FOOD)
        if (n == number)
            return strtod(value.c_str(), nullptr) * 100.0 / 100.0;
    ADD_FAILURE() << "no value for nutrient " << number;
    return 0;
}

std::string profile_path(const std::string &name)
{
    return e2e::source_dir() + "/data/rda/" + name;
}

// A nutrient line of a profile, as the profile itself gives it.
struct ProfileRow {
    int number;
    int position;
    double rda;
    std::string label;
};

// Reads the nutrient lines of a profile the way its format describes them:
// the number, position and daily amount before the first three commas, the
// label between the next two double quotes.
std::vector<ProfileRow> read_profile(const std::string &name)
{
    std::vector<ProfileRow> rows;
    std::istringstream in(e2e::slurp(profile_path(name)));
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        size_t c1 = line.find(',');
        size_t c2 = line.find(',', c1 + 1);
        size_t c3 = line.find(',', c2 + 1);
        size_t q1 = line.find('"', c3 + 1);
        size_t q2 = line.find('"', q1 + 1);
        if (c3 == std::string::npos || q2 == std::string::npos) {
            ADD_FAILURE() << name << ": not a nutrient line: " << line;
            continue;
        }
        rows.push_back({atoi(line.c_str()), static_cast<int>(strtod(line.c_str() + c1 + 1, nullptr)),
                        strtod(line.c_str() + c2 + 1, nullptr), line.substr(q1 + 1, q2 - q1 - 1)});
    }
    return rows;
}

std::string cell(const std::string &label, double value, double rda)
{
    char buf[128];
    if (rda != 0)
        snprintf(buf, sizeof buf, "%s:%9.3f  %6.1f%%\n", label.c_str(), value, value * 100.0 / rda);
    else
        snprintf(buf, sizeof buf, "%s:%9.3f\n", label.c_str(), value);
    return buf;
}

// The listing the rows of a profile make, in their list order.
std::string expected_listing(std::vector<ProfileRow> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const ProfileRow &a, const ProfileRow &b) { return a.position < b.position; });
    std::string s;
    for (const ProfileRow &r : rows)
        s += cell(r.label, amount(r.number), r.rda);
    return s;
}

// An amino acid pattern in mg per g of protein, in the order the protein
// score visits the amino acids.
struct Pattern {
    double mg_per_g[9];
};
const int REFERENCE[9] = {512, 503, 504, 505, 998, 999, 502, 501, 510};
const char *const REFERENCE_NAME[9] = {"Histidine", "Isoleucine", "Leucine",
                                        "Lysine", "Methionine+Cystine", "Phenylalanine+Tyrosine",
                                        "Threonine", "Tryptophan", "Valine"};
const Pattern WHO_2007 = {{15, 30, 59, 45, 22, 38, 23, 6, 39}};
const Pattern FAO_2013 = {{16, 30, 61, 48, 23, 41, 25, 6.6, 40}};

// The protein quality lines of the narrow report for the food against a
// pattern, worked out from the pattern itself.
std::string expected_scores(const Pattern &pattern)
{
    double P = amount(203);
    double lowest = 1000, reference_sum = 0, food_sum = 0;
    int limiting = -1;
    for (int i = 0; i < 9; i++) {
        double mg_per_g = amount(REFERENCE[i]) * 1000 / P;
        double ratio = mg_per_g / pattern.mg_per_g[i];
        reference_sum += pattern.mg_per_g[i];
        food_sum += mg_per_g;
        if (ratio < lowest) {
            lowest = ratio;
            limiting = i;
        }
    }
    char buf[256];
    snprintf(buf, sizeof buf,
             "Protein Score: %3.0f, %2.0f%% ideal. EAA score: %4.2f. \n"
             "Limiting Amino Acid: %-22s\n",
             lowest <= 1 ? lowest * 100 : 100.0, lowest * reference_sum * 100 / food_sum, lowest,
             REFERENCE_NAME[limiting]);
    return buf;
}

struct Report {
    e2e::Run run;
    std::string listing;  // the nutrient lines, after the heading
    std::string scores;   // from "Protein Score:" on
};

// Runs nutrscan with each profile in turn after -R, over the one-food
// database, with the profiles copied beside it.
Report full_report(const std::vector<std::string> &profiles)
{
    e2e::TempDir dir;
    dir.write({{"ah8-01.dat", data_file()}, {"ahindex.dat", "\"TEST FOOD\", 0, 1001\n"}});
    std::vector<std::string> args;
    for (const std::string &p : profiles) {
        dir.write(p, e2e::slurp(profile_path(p)));
        args.push_back("-R" + p);
    }
    args.push_back("TEST");
    Report r;
    r.run = e2e::run(e2e::nutrscan(), args, dir.path());
    const std::string heading = "\nName                    Unit    Amount    %RDA\n";
    size_t start = r.run.out.find(heading);
    if (start == std::string::npos)
        return r;
    start += heading.size();
    size_t scores = r.run.out.find("Protein Score:", start);
    r.listing = r.run.out.substr(start, scores == std::string::npos ? std::string::npos : scores - start);
    if (scores != std::string::npos)
        r.scores = r.run.out.substr(scores);
    return r;
}

struct ProfileCase {
    std::string file;
    const Pattern *pattern;
    size_t rows;             // nutrient lines in the file
    std::string first_rows;  // labels of the first three listed rows
};

const std::vector<ProfileCase> PROFILES = {
    {"fda-dv-2016.rda", &FAO_2013, 82, "Protein Total lipid (fat) Carbohydrate, by diff."},
    {"dri-men-19-50.rda", &WHO_2007, 82, "Protein Total lipid (fat) Carbohydrate, by diff."},
    {"dri-women-19-50.rda", &WHO_2007, 82, "Protein Total lipid (fat) Carbohydrate, by diff."},
    {"aa-who-2007-adult.rda", &WHO_2007, 21, "Protein Histidine Isoleucine"},
    {"aa-fao-2013-older-child-adult.rda", &FAO_2013, 21, "Protein Histidine Isoleucine"},
};

// The first words of the first three lines of a listing.
std::string first_rows(const std::string &listing)
{
    std::istringstream in(listing);
    std::string line, names;
    for (int i = 0; i < 3 && std::getline(in, line); i++)
        names += (i ? " " : "") + line.substr(0, line.find("  "));
    return names;
}

TEST(Profiles, EachLoadsAndListsItsRowsInItsOrder)
{
    if (e2e::nutrscan().empty())
        GTEST_SKIP() << "nutrscan not built";
    for (const ProfileCase &c : PROFILES) {
        SCOPED_TRACE(c.file);
        std::vector<ProfileRow> rows = read_profile(c.file);
        EXPECT_EQ(rows.size(), c.rows);
        Report r = full_report({c.file});
        EXPECT_EQ(r.run.code, 0);
        EXPECT_EQ(r.run.err, "");
        // Every row the file names, at its position, with its label and
        // daily amount: a position given twice or outside 1 to 83 would
        // leave a row out, a misread line would show another figure.
        EXPECT_EQ(r.listing, expected_listing(rows));
        EXPECT_EQ(first_rows(r.listing), c.first_rows);
        EXPECT_EQ(r.listing.find("Total Weight"), std::string::npos);
        EXPECT_EQ(r.scores, expected_scores(*c.pattern));
    }
}

// Percentages against the published figures, written here independently
// of the files.
struct FigureCase {
    std::string file;
    int number;
    std::string label;
    double daily;  // 0: listed without a percentage
};

const std::vector<FigureCase> FIGURES = {
    {"fda-dv-2016.rda", 203, "Protein                 Gms ", 50},
    {"fda-dv-2016.rda", 208, "Food energy             KCal", 2000},
    {"fda-dv-2016.rda", 204, "Total lipid (fat)       Gms ", 78},
    {"fda-dv-2016.rda", 301, "Calcium                 Mg  ", 1300},
    {"fda-dv-2016.rda", 307, "Sodium                  Mg  ", 2300},
    {"fda-dv-2016.rda", 406, "Niacin                  Mg  ", 16},
    {"fda-dv-2016.rda", 417, "Folacin                 Mcg ", 400},
    {"fda-dv-2016.rda", 606, "Total saturated fat     Gms ", 20},
    {"fda-dv-2016.rda", 318, "Vitamin A               IU  ", 0},
    {"fda-dv-2016.rda", 392, "Vitamin A               Re  ", 0},
    {"fda-dv-2016.rda", 505, "Lysine                  Gms ", 48 * 50 / 1000.0},
    {"dri-men-19-50.rda", 203, "Protein                 Gms ", 56},
    {"dri-men-19-50.rda", 303, "Iron                    Mg  ", 8},
    {"dri-men-19-50.rda", 304, "Magnesium               Mg  ", 420},
    {"dri-men-19-50.rda", 307, "Sodium                  Mg  ", 1500},
    {"dri-men-19-50.rda", 618, "Linoleic acid           Gms ", 17},
    {"dri-men-19-50.rda", 208, "Food energy             KCal", 0},
    {"dri-men-19-50.rda", 392, "Vitamin A               Re  ", 0},
    {"dri-men-19-50.rda", 503, "Isoleucine              Gms ", 30 * 56 / 1000.0},
    {"dri-women-19-50.rda", 203, "Protein                 Gms ", 46},
    {"dri-women-19-50.rda", 303, "Iron                    Mg  ", 18},
    {"dri-women-19-50.rda", 304, "Magnesium               Mg  ", 320},
    {"dri-women-19-50.rda", 401, "Ascorbic acid           Mg  ", 75},
    {"dri-women-19-50.rda", 619, "Linolenic acid          Gms ", 1.1},
    {"dri-women-19-50.rda", 318, "Vitamin A               IU  ", 0},
    {"dri-women-19-50.rda", 502, "Threonine               Gms ", 23 * 46 / 1000.0},
    {"aa-who-2007-adult.rda", 203, "Protein                 Gms ", 50},
    {"aa-who-2007-adult.rda", 501, "Tryptophan              Gms ", 6 * 50 / 1000.0},
    {"aa-fao-2013-older-child-adult.rda", 501, "Tryptophan              Gms ", 6.6 * 50 / 1000.0},
    {"aa-fao-2013-older-child-adult.rda", 506, "Methionine              Gms ", 0},
};

TEST(Profiles, PercentagesOfTheReferenceFigures)
{
    if (e2e::nutrscan().empty())
        GTEST_SKIP() << "nutrscan not built";
    std::map<std::string, Report> reports;
    for (const FigureCase &c : FIGURES) {
        SCOPED_TRACE(c.file + " " + std::to_string(c.number));
        if (!reports.count(c.file))
            reports[c.file] = full_report({c.file});
        const Report &r = reports[c.file];
        std::string line = cell(c.label, amount(c.number), c.daily);
        EXPECT_NE(r.listing.find(line), std::string::npos)
            << "expected " << line << "in\n"
            << r.listing;
    }
}

// Each load lists only the rows of its own file; daily amounts that a
// later file names replace those of an earlier one.
TEST(Profiles, LoadedOneAfterAnother)
{
    if (e2e::nutrscan().empty())
        GTEST_SKIP() << "nutrscan not built";
    struct Case {
        std::vector<std::string> files;
        std::string listed;  // the file whose rows are listed
        const Pattern *pattern;
    };
    const std::vector<Case> cases = {
        // The amino acid profile after a full profile: its protein view,
        // rated against its pattern.
        {{"fda-dv-2016.rda", "aa-who-2007-adult.rda"}, "aa-who-2007-adult.rda", &WHO_2007},
        {{"dri-women-19-50.rda", "aa-fao-2013-older-child-adult.rda"},
         "aa-fao-2013-older-child-adult.rda", &FAO_2013},
        // A full profile after it names protein and the amino acids again.
        {{"aa-who-2007-adult.rda", "fda-dv-2016.rda"}, "fda-dv-2016.rda", &FAO_2013},
        {{"aa-fao-2013-older-child-adult.rda", "dri-men-19-50.rda"}, "dri-men-19-50.rda",
         &WHO_2007},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files[0] + " then " + c.files[1]);
        Report r = full_report(c.files);
        EXPECT_EQ(r.run.code, 0);
        EXPECT_EQ(r.run.err, "");
        EXPECT_EQ(r.listing, expected_listing(read_profile(c.listed)));
        EXPECT_EQ(r.scores, expected_scores(*c.pattern));
    }
}

}  // namespace
