// The nutrient report: energy distribution, short summary, full listing in
// one and two columns, amino acid sums and protein quality scores.  The
// expected texts are worked out by hand from the formats.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "nutrients.h"
#include "nutrition.h"
#include "nutrscan_table.h"
#include "report.h"

namespace {

const std::vector<AminoReferenceRow> built_in_reference(amino_reference,
                                                        amino_reference + AMINO_REFERENCE_COUNT);

// Everything the report prints to the standard output.
std::string report(int full_report, int16_t &column_count, int wide_layout)
{
    fflush(stdout);
    FILE *capture = tmpfile();
    EXPECT_NE(capture, nullptr);
    int saved = dup(1);
    dup2(fileno(capture), 1);
    print_nutrient_report(full_report, column_count, wide_layout);
    fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::string out;
    rewind(capture);
    int c;
    while ((c = getc(capture)) != EOF)
        out += static_cast<char>(c);
    fclose(capture);
    return out;
}

std::string report(int full_report, int wide_layout)
{
    int16_t column_count = 0;
    return report(full_report, column_count, wide_layout);
}

const std::string narrow_heading = "\nName                    Unit    Amount    %RDA\n";
const std::string wide_heading =
    "\nName                    Unit    Amount    %RDA   Name                    Unit    Amount    %RDA\n";

class Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::copy(built_in_table.begin(), built_in_table.end(), nutrient_table);
        std::copy(built_in_reference.begin(), built_in_reference.end(), amino_reference);
    }

    // A food as the record loading leaves it: every amount missing but
    // the ones given.  Its energy is 0 unless given, so that no
    // distribution line comes before the listing.
    static void food(std::initializer_list<std::pair<int, double>> amounts)
    {
        for (NutrientEntry &entry : nutrient_table)
            entry.amount = NO_VALUE;
        row(208).amount = 0.0;
        for (const auto &a : amounts)
            row(a.first).amount = a.second;
    }

    // Lists only the given nutrients, at positions 1, 2, ...
    static void list_only(std::initializer_list<int> numbers)
    {
        for (NutrientEntry &entry : nutrient_table)
            entry.list_order = 0;
        int16_t position = 1;
        for (int number : numbers)
            row(number).list_order = position++;
    }
};

TEST_F(Report, EnergyDistribution)
{
    struct Case {
        const char *what;
        double P, F, E, C, A;
        const char *distribution;
    } cases[] = {
        {"shares stand", 10, 10, 200, 20, -1,
         "44.0% Cals from fat, 20.0% Cals from protein, 36.0% Cals from carbs.\n"},
        {"protein below 3 kcal/g, recomputed", 10, 5, 100, 10, 0,
         "36.7% Cals from fat, 33.3% Cals from protein, 30.0% Cals from carbs.\n"},
        {"exactly 3 kcal/g stands", 12, 0, 72, 10, 0,
         "0.0% Cals from fat, 50.0% Cals from protein, 50.0% Cals from carbs.\n"},
        {"exactly 5 kcal/g stands", 7.2, 0, 72, 10, 0,
         "0.0% Cals from fat, 50.0% Cals from protein, 50.0% Cals from carbs.\n"},
        {"just below 3 kcal/g", 12.5, 0, 72, 10, 0,
         "0.0% Cals from fat, 58.1% Cals from protein, 41.9% Cals from carbs.\n"},
        {"alcohol line", 15, 0, 200, 20, 10,
         "0.0% Cals from fat, 29.3% Cals from protein, 36.0% Cals from carbs.\n"
         "34.7% Cals from alcohol.\n"},
        // Negative energy: the shares come out as C*3.6, F*8.8, P*4, A*6.94
        // over their sum.
        {"missing energy", 10, 5, -1, 10, -1,
         "36.7% Cals from fat, 33.3% Cals from protein, 30.0% Cals from carbs.\n"},
        {"negative energy with alcohol", 2, 3, -50, 4, 1,
         "47.4% Cals from fat, 14.4% Cals from protein, 25.8% Cals from carbs.\n"
         "12.5% Cals from alcohol.\n"},
        // A fat share of -0 (0 over a negative energy) prints as such.
        {"negative zero", 0, 0, -36, -10, 0,
         "-0.0% Cals from fat, 0.0% Cals from protein, 100.0% Cals from carbs.\n"},
        // Energy but nothing to share it: the sum of the shares is 0.
        {"shares sum to zero", 0, 0, 10, 0, 0,
         "0.0% Cals from fat, 0.0% Cals from protein, 0.0% Cals from carbs.\n"},
        {"no energy, no distribution", 10, 5, 0, 10, 3, ""},
    };
    for (const Case &c : cases) {
        food({{203, c.P}, {204, c.F}, {208, c.E}, {205, c.C}, {221, c.A}});
        std::string out = report(0, 0);
        std::string distribution = out.substr(0, out.find("Food energy "));
        EXPECT_EQ(distribution, c.distribution) << c.what;
    }
}

TEST_F(Report, ShortSummary)
{
    struct Case {
        const char *what;
        double P, F, E, C, A;
        const char *out;
    } cases[] = {
        {"with alcohol", 15, 0, 200, 20, 10,
         "0.0% Cals from fat, 29.3% Cals from protein, 36.0% Cals from carbs.\n"
         "34.7% Cals from alcohol.\n"
         "Food energy             KCal:  200.000  Protein                 Gms :   15.000\n"
         "Carbohydrate, by diff.  Gms :   20.000  Total lipid (fat)       Gms :    0.000\n"
         "Alcohol                 Gms :   10.000\n"},
        {"missing values and no energy", -1, -1, 0, -1, -1,
         "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
         "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n"},
        {"zero alcohol", 1.25, 81.5, 0, 0.125, 0,
         "Food energy             KCal:    0.000  Protein                 Gms :    1.250\n"
         "Carbohydrate, by diff.  Gms :    0.125  Total lipid (fat)       Gms :   81.500\n"},
    };
    for (const Case &c : cases) {
        food({{203, c.P}, {204, c.F}, {208, c.E}, {205, c.C}, {221, c.A}});
        int16_t column_count = 5;
        EXPECT_EQ(report(0, column_count, 1), c.out) << c.what;
        EXPECT_EQ(column_count, 5) << "the short summary leaves the counter alone";
    }
}

// Protein 10% of its daily amount, two nutrients without a daily amount
// (one of them 0), one missing.
void three_cells()
{
    row(203).amount = 6.3;
    row(207).amount = 1.5;
    row(255).amount = 0.0;
}
const std::string protein_cell = "Protein                 Gms :    6.300    10.0%";
const std::string ash_cell = "Ash                     Gms :    1.500";
const std::string water_cell = "Water                   Gms :    0.000";

TEST_F(Report, NarrowListingOneCellALine)
{
    food({});
    three_cells();
    list_only({203, 207, 221, 255});
    int16_t column_count = 4;
    EXPECT_EQ(report(1, column_count, 0),
              narrow_heading + protein_cell + "\n" + ash_cell + "\n" + water_cell + "\n");
    EXPECT_EQ(column_count, 4) << "the narrow listing leaves the counter alone";
}

TEST_F(Report, WideListingCellsAndClosingParity)
{
    struct Case {
        const char *what;
        std::vector<int> listed;
        int16_t count_before;
        std::string out;
        int16_t count_after;
    } cases[] = {
        {"odd number of cells: the last line is closed",
         {203, 207, 221, 255}, 0,
         wide_heading + protein_cell + "  " + ash_cell + "\n" + water_cell + "           \n", 4},
        {"even number of cells: nothing more, counter odd",
         {203, 221, 207}, 0, wide_heading + protein_cell + "  " + ash_cell + "\n", 3},
        {"no cells", {221}, 0, wide_heading, 1},
        {"a left cell without a percentage is as wide as one with",
         {207, 203}, 0, wide_heading + ash_cell + "           " + protein_cell + "\n", 3},
        {"an odd counter starts with a line-ending cell",
         {203}, 1, wide_heading + protein_cell + "\n", 3},
        {"the counter wraps within 16 bits and keeps its parity",
         {203}, 32767, wide_heading + protein_cell + "\n", -32767},
    };
    for (const Case &c : cases) {
        food({});
        three_cells();
        for (NutrientEntry &entry : nutrient_table)
            entry.list_order = 0;
        int16_t position = 1;
        for (int number : c.listed)
            row(number).list_order = position++;
        int16_t column_count = c.count_before;
        EXPECT_EQ(report(1, column_count, 1), c.out) << c.what;
        EXPECT_EQ(column_count, c.count_after) << c.what;
    }
}

TEST_F(Report, ListingFollowsListOrderAndLabels)
{
    food({{507, 0.0}, {506, 0.5}, {508, 0.25}, {509, 0.25}, {510, 1.58}});
    list_only({});
    // The built-in positions 38 to 44, and a short label from an RDA file.
    for (int number : {506, 507, 998, 508, 509, 999, 510})
        row(number).list_order = built_in_table[find_nutrient(number)].list_order;
    snprintf(row(510).label, sizeof row(510).label, "Val");
    EXPECT_EQ(report(1, 0), narrow_heading +
                                "Methionine              Gms :    0.500\n"
                                "Cystine                 Gms :    0.000\n"
                                "Methionine+Cystine      Gms :    0.500    48.5%\n"
                                "Phenylalanine           Gms :    0.250\n"
                                "Tyrosine                Gms :    0.250\n"
                                "Phenylalanine+Tyrosine  Gms :    0.500    45.0%\n"
                                "Val:    1.580   200.0%\n");
}

TEST_F(Report, AminoAcidSums)
{
    struct Case {
        const char *what;
        double first, second, before, sum;
    } cases[] = {
        {"both present", 0.25, 0.5, NO_VALUE, 0.75},
        {"second missing", 0.2, NO_VALUE, NO_VALUE, 0.2},
        {"first missing", NO_VALUE, 0.125, NO_VALUE, 0.125},
        {"one part zero", 0.0, 0.125, NO_VALUE, 0.125},
        {"both zero: the sum keeps its amount", 0.0, 0.0, NO_VALUE, NO_VALUE},
        {"both missing: the sum keeps its amount", NO_VALUE, NO_VALUE, 3.0, 3.0},
        {"a present sum is replaced", 0.25, 0.0, 7.0, 0.25},
    };
    for (const Case &c : cases) {
        food({{506, c.first}, {507, c.second}, {998, c.before},
              {508, c.first}, {509, c.second}, {999, c.before}});
        list_only({});
        report(1, 0);
        EXPECT_EQ(row(998).amount, c.sum) << c.what;
        EXPECT_EQ(row(999).amount, c.sum) << c.what;
    }
    // A short summary leaves the sums alone.
    food({{506, 1.0}, {507, 1.0}});
    report(0, 0);
    EXPECT_EQ(row(998).amount, NO_VALUE);
}

// Daily amounts that make the arithmetic exact: protein 32 g, each
// reference amino acid 1 g, so each reference is 31.25 mg per g of protein
// and, with 8 g of protein, the ratio of an amino acid is 4 times its
// grams.
class ProteinScore : public Report {
protected:
    void SetUp() override
    {
        Report::SetUp();
        row(203).rda = 32;
        for (const AminoReferenceRow &reference : built_in_reference)
            row(reference.number).rda = 1.0;
        list_only({});
    }

    // The nine amounts in the order of the reference table: histidine,
    // isoleucine, leucine, lysine, methionine+cystine,
    // phenylalanine+tyrosine, threonine, tryptophan, valine.  A sum is
    // built from halves of its parts, and stands as given when they are
    // not above 0.
    static void amino_acids(double protein, const double (&amounts)[AMINO_REFERENCE_COUNT])
    {
        food({{203, protein}});
        for (int i = 0; i < AMINO_REFERENCE_COUNT; i++) {
            int number = built_in_reference[i].number;
            row(number).amount = amounts[i];
            if (number == 998) {
                row(506).amount = amounts[i] / 2;
                row(507).amount = amounts[i] / 2;
            } else if (number == 999) {
                row(508).amount = amounts[i] / 2;
                row(509).amount = amounts[i] / 2;
            }
        }
    }
};

// The score names its limiting amino acid by its place in the shared
// order, which must be that of the reference rows.
TEST(ProteinScoreTable, ReferenceRowsInTheOrderTheScoreRates)
{
    for (int i = 0; i < AMINO_ACID_COUNT; i++)
        EXPECT_EQ(built_in_reference[static_cast<size_t>(i)].number, scored_amino_acids[i]) << i;
}

TEST_F(ProteinScore, ScoreLinesNarrowAndWide)
{
    amino_acids(8, {1, 1, 1, 0.1875, 1, 1, 1, 1, 1});
    EXPECT_EQ(report(1, 0), narrow_heading +
                                "Protein Score:  75, 21% ideal. EAA score: 0.75. \n"
                                "Limiting Amino Acid: Lysine                \n");
    int16_t column_count = 0;
    EXPECT_EQ(report(1, column_count, 1),
              wide_heading + "Protein Score:  75, 21% ideal. EAA score: 0.75. "
                             "Limiting Amino Acid: Lysine                \n");
    // The references follow the daily amounts in force.
    for (const AminoReferenceRow &reference : amino_reference)
        EXPECT_EQ(reference.mg_per_g_protein, 31.25) << reference.number;
}

TEST_F(ProteinScore, Scores)
{
    struct Case {
        const char *what;
        double protein;
        double amounts[AMINO_REFERENCE_COUNT];
        const char *scores;
    } cases[] = {
        // Lysine and threonine equally low: lysine comes first in the
        // reference order (though threonine comes first in the table).
        {"tie", 8, {1, 1, 1, 0.1875, 1, 1, 0.1875, 1, 1},
         "Protein Score:  75, 23% ideal. EAA score: 0.75. \n"
         "Limiting Amino Acid: Lysine                \n"},
        {"ratio above 1: the protein score is capped, the EAA score is not", 8,
         {1, 1, 2, 1, 1, 1, 1, 1, 1},
         "Protein Score: 100, 90% ideal. EAA score: 4.00. \n"
         "Limiting Amino Acid: Histidine             \n"},
        // All present and 0: the amino acid total is 0, the ideal share
        // prints as 0.
        {"no amino acids", 8, {0, 0, 0, 0, 0, 0, 0, 0, 0},
         "Protein Score:   0,  0% ideal. EAA score: 0.00. \n"
         "Limiting Amino Acid: Histidine             \n"},
        // Only a protein amount of exactly 0 stops the pass.
        {"missing protein", -1, {1, 1, 1, 0.1875, 1, 1, 1, 1, 1},
         "Protein Score: -3200, 110% ideal. EAA score: -32.00. \n"
         "Limiting Amino Acid: Histidine             \n"},
        {"no protein", 0, {1, 1, 1, 0.1875, 1, 1, 1, 1, 1}, ""},
        // Every ratio at or above the start value: nothing is limiting.
        {"no limiting amino acid", 8, {250, 250, 250, 250, 250, 250, 250, 250, 250}, ""},
        {"lowest ratio just under the start value", 8,
         {250, 250, 250, 250, 250, 250, 250, 249.75, 250},
         "Protein Score: 100, 100% ideal. EAA score: 999.00. \n"
         "Limiting Amino Acid: Tryptophan            \n"},
    };
    for (const Case &c : cases) {
        amino_acids(c.protein, c.amounts);
        EXPECT_EQ(report(1, 0), narrow_heading + c.scores) << c.what;
    }
}

TEST_F(ProteinScore, AnyMissingAminoAcidMeansNoScores)
{
    for (int missing = 0; missing < AMINO_REFERENCE_COUNT; missing++) {
        double amounts[AMINO_REFERENCE_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
        amounts[missing] = NO_VALUE;
        amino_acids(8, amounts);
        EXPECT_EQ(report(1, 0), narrow_heading) << built_in_reference[missing].number;
    }
    // Both parts 0 leave the sum as the record loading left it: missing.
    amino_acids(8, {1, 1, 1, 1, 1, 1, 1, 1, 1});
    row(506).amount = 0.0;
    row(507).amount = 0.0;
    row(998).amount = NO_VALUE;
    EXPECT_EQ(report(1, 0), narrow_heading);
}

TEST_F(ProteinScore, DailyAmountsOfZero)
{
    // An amino acid without a daily amount has a reference of 0 and cannot
    // be the limiting one, though it has the lowest amount.
    row(512).rda = 0;
    amino_acids(8, {0, 1, 1, 0.1875, 1, 1, 1, 1, 1});
    EXPECT_EQ(report(1, 0), narrow_heading +
                                "Protein Score:  75, 21% ideal. EAA score: 0.75. \n"
                                "Limiting Amino Acid: Lysine                \n");
    EXPECT_EQ(amino_reference[0].mg_per_g_protein, 0.0);

    // Without a daily amount for protein nothing can be rated.
    SetUp();
    row(203).rda = 0;
    amino_acids(8, {1, 1, 1, 0.1875, 1, 1, 1, 1, 1});
    EXPECT_EQ(report(1, 0), narrow_heading);

    // Every amino acid without a daily amount: none can be limiting.
    SetUp();
    for (const AminoReferenceRow &reference : built_in_reference)
        row(reference.number).rda = 0;
    amino_acids(8, {1, 1, 1, 0.1875, 1, 1, 1, 1, 1});
    EXPECT_EQ(report(1, 0), narrow_heading);
}

TEST_F(Report, ReferencesFromTheBuiltInDailyAmounts)
{
    food({{203, 10}});
    for (const AminoReferenceRow &reference : built_in_reference)
        row(reference.number).amount = 1.0;
    list_only({});
    report(1, 0);
    const double expected[AMINO_REFERENCE_COUNT] = {10.95, 12.54, 17.62, 15.08, 16.35,
                                                    17.62, 8.73,  4.44,  12.54};
    double sum = 0;
    for (int i = 0; i < AMINO_REFERENCE_COUNT; i++) {
        EXPECT_NEAR(amino_reference[i].mg_per_g_protein, expected[i], 0.005);
        sum += expected[i];
    }
    EXPECT_NEAR(sum, 115.87, 1e-9);
}

TEST_F(Report, BuiltInTableListsEveryPresentNutrient)
{
    // Every amount present: all 82 listed rows, Total Weight not among
    // them; the sums follow their parts.
    for (NutrientEntry &entry : nutrient_table)
        entry.amount = 1.0;
    row(208).amount = 0.0;
    std::string out = report(1, 0);
    std::vector<std::string> lines;
    for (size_t start = 0, end; (end = out.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(out.substr(start, end - start));
    ASSERT_EQ(lines.size(), 2u + 82u + 2u);  // empty line, heading, cells, two score lines
    EXPECT_EQ(lines[2], "Protein                 Gms :    1.000     1.6%");
    EXPECT_EQ(lines[2 + 39], "Methionine+Cystine      Gms :    2.000   194.2%");
    EXPECT_EQ(lines[2 + 42], "Phenylalanine+Tyrosine  Gms :    2.000   180.2%");
    EXPECT_EQ(lines[2 + 81], "Lignoceric acid         Gms :    1.000");
    EXPECT_EQ(out.find("Total Weight"), std::string::npos);
}

}  // namespace

namespace {

// The sign of a NaN is the processor's; the tests compare without it.
std::string unsigned_nan(std::string text)
{
    for (size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at))
        text.erase(at, 1);
    return text;
}

// A figure beyond the range of a double is the arithmetic's, printed as
// printf prints it; only a division by zero gives 0.
TEST_F(Report, FiguresBeyondTheRangeOfADouble)
{
    // Fat energy overflows: fat's share is inf / inf.
    food({{203, 0}, {204, 1e308}, {208, 100}, {205, 0}, {221, 0}});
    std::string out = unsigned_nan(report(0, 0));
    EXPECT_EQ(out.substr(0, out.find("Food energy ")),
              "nan% Cals from fat, 0.0% Cals from protein, 0.0% Cals from carbs.\n");

    // Alcohol energy overflows: every share is over an infinite sum, and
    // alcohol's, inf / inf, is not above 0.
    food({{203, 0}, {204, 0}, {208, 100}, {205, 10}, {221, 1e308}});
    out = unsigned_nan(report(0, 0));
    EXPECT_EQ(out.substr(0, out.find("Food energy ")),
              "0.0% Cals from fat, 0.0% Cals from protein, 0.0% Cals from carbs.\n");

    // A daily amount far below the amount: the percentage is infinite.
    food({{301, 1.0}});
    list_only({301});
    row(301).rda = 1e-320;
    EXPECT_EQ(report(1, 0), narrow_heading + "Calcium                 Mg  :    1.000     inf%\n");
}

TEST_F(ProteinScore, InfiniteAminoAcidIsNotTheLimitingOne)
{
    // Its ratio is infinite, not the lowest; the amino acid total it
    // makes infinite turns the ideal share to 0.
    amino_acids(8, {1e308, 1, 1, 0.1875, 1, 1, 1, 1, 1});
    EXPECT_EQ(report(1, 0), narrow_heading +
                                "Protein Score:  75,  0% ideal. EAA score: 0.75. \n"
                                "Limiting Amino Acid: Lysine                \n");
}

}  // namespace
