#include "report.h"

#include <cstdint>
#include <cstdio>

#include "nutrients.h"

// kcal per gram, and the band of kcal per gram that protein may plausibly
// take before its share is recomputed from its grams.
static const double CARB_KCAL = 3.6;
static const double FAT_KCAL = 8.8;
static const double ALCOHOL_KCAL = 6.94;
static const double PROTEIN_KCAL_LOW = 3.0;
static const double PROTEIN_KCAL_HIGH = 5.0;
static const double PROTEIN_KCAL = 4.0;
// Shares and ratios to percent; grams to milligrams, also the start of the
// search for the lowest amino acid ratio.
static const double PERCENT = 100.0;
static const double MILLI = 1000.0;

static NutrientEntry &row_of(int number)
{
    return nutrient_table[find_nutrient(number)];
}

// Every division of the report goes through here.  A division by zero
// counts as 0; every other quotient is the arithmetic's, infinities and
// NaN included, and prints as printf prints it.
static double quotient(double numerator, double denominator)
{
    if (denominator == 0.0)
        return 0.0;
    return numerator / denominator;
}

// Advances the two-column cell counter and returns the value it had; the
// counter wraps within 16 bits, keeping its parity.
static int16_t take_cell(int16_t &column_count)
{
    int16_t taken = column_count;
    column_count = taken == INT16_MAX ? INT16_MIN : static_cast<int16_t>(taken + 1);
    return taken;
}

static void print_energy_distribution(double P, double F, double E, double C, double A)
{
    double c = quotient(C * CARB_KCAL, E);
    double f = quotient(F * FAT_KCAL, E);
    double a = quotient(A * ALCOHOL_KCAL, E);
    double p = 1.0 - c - f - a;
    double K = p * E;
    if (!(K >= PROTEIN_KCAL_LOW * P && K <= PROTEIN_KCAL_HIGH * P)) {
        p = quotient(P * PROTEIN_KCAL, E);
        double S = c + f + p + a;
        c = quotient(c, S);
        f = quotient(f, S);
        p = quotient(p, S);
        a = quotient(a, S);
    }
    printf("%-3.1f%% Cals from fat, ", f * PERCENT);
    printf("%-3.1f%% Cals from protein, ", p * PERCENT);
    printf("%-3.1f%% Cals from carbs.\n", c * PERCENT);
    if (a > 0.0)
        printf("%-3.1f%% Cals from alcohol.\n", a * PERCENT);
}

static void print_short_summary(double P, double F, double E, double C, double A)
{
    printf("%s: %8.3f  ", row_of(208).label, E);
    printf("%s: %8.3f\n", row_of(203).label, P);
    printf("%s: %8.3f  ", row_of(205).label, C);
    printf("%s: %8.3f\n", row_of(204).label, F);
    if (A > 0.0)
        printf("%s: %8.3f\n", row_of(221).label, A);
}

// A sum row takes the parts that are present; with neither part present
// it keeps its amount.
static void sum_amino_acids(int first, int second, int sum)
{
    double x = row_of(first).amount;
    double y = row_of(second).amount;
    if (x > 0.0 || y > 0.0) {
        double total = 0.0;
        if (x > 0.0)
            total += x;
        if (y > 0.0)
            total += y;
        row_of(sum).amount = total;
    }
}

// What the protein quality pass found; scored is false when it found no
// score to print.
struct ProteinQuality {
    bool scored;
    double lowest_ratio;
    double reference_sum;
    double amino_total;
    int limiting;
};

// Rates each reference amino acid, in milligrams per gram of protein,
// against its share of the daily amounts in force.  An amino acid whose
// reference is 0 cannot be the limiting one.
static ProteinQuality rate_protein(double P)
{
    ProteinQuality q = {false, MILLI, 0.0, 0.0, -1};
    double protein_rda = row_of(203).rda;
    for (int i = 0; i < AMINO_REFERENCE_COUNT; i++) {
        // Without protein, or without a daily amount of it, nothing can
        // be rated.
        if (P == 0.0 || protein_rda == 0.0)
            return q;
        int k = find_nutrient(amino_reference[i].number);
        double x = nutrient_table[k].amount;
        if (x < 0.0)
            return q;
        double reference = quotient(nutrient_table[k].rda * MILLI, protein_rda);
        amino_reference[i].mg_per_g_protein = reference;
        q.reference_sum += reference;
        q.amino_total += x * MILLI;
        if (reference == 0.0)
            continue;
        double ratio = quotient(quotient(x * MILLI, P), reference);
        if (ratio < q.lowest_ratio) {
            q.lowest_ratio = ratio;
            q.limiting = k;
        }
    }
    q.scored = q.limiting >= 0;
    return q;
}

static void print_scores(const ProteinQuality &q, double P, int wide_layout)
{
    double R = q.lowest_ratio;
    const NutrientEntry &limiting = nutrient_table[q.limiting];
    printf("Protein Score: %3.0f, ", R <= 1.0 ? R * PERCENT : PERCENT);
    printf("%2.0f%% ideal",
           quotient(R * q.reference_sum * PERCENT, quotient(q.amino_total, P)));
    printf(". EAA score: %4.2f. ",
           quotient(quotient(limiting.amount, limiting.rda), quotient(P, row_of(203).rda)));
    if (!wide_layout)
        fputs("\n", stdout);
    printf("Limiting Amino Acid: %.22s\n", limiting.label);
}

static void print_cell(const NutrientEntry &row, bool line_end)
{
    if (row.rda != 0.0) {
        double percent = quotient(row.amount * PERCENT, row.rda);
        if (line_end)
            printf("%s:%9.3f  %6.1f%%\n", row.label, row.amount, percent);
        else
            printf("%s:%9.3f  %6.1f%%  ", row.label, row.amount, percent);
    } else {
        if (line_end)
            printf("%s:%9.3f\n", row.label, row.amount);
        else
            printf("%s:%9.3f           ", row.label, row.amount);
    }
}

static void print_full_report(double P, int16_t &column_count, int wide_layout)
{
    if (wide_layout)
        fputs("\nName                    Unit    Amount    %RDA"
              "   Name                    Unit    Amount    %RDA\n",
              stdout);
    else
        fputs("\nName                    Unit    Amount    %RDA\n", stdout);

    sum_amino_acids(506, 507, 998);
    sum_amino_acids(508, 509, 999);
    ProteinQuality quality = rate_protein(P);

    for (int position = 1; position <= NUTRIENT_COUNT; position++) {
        int k = find_list_position(position);
        if (k < 0 || nutrient_table[k].amount < 0.0)
            continue;
        if (wide_layout)
            print_cell(nutrient_table[k], take_cell(column_count) % 2 != 0);
        else
            print_cell(nutrient_table[k], true);
    }
    // An odd count here means the last line holds only a left cell.
    if (wide_layout && take_cell(column_count) % 2 != 0)
        fputs("\n", stdout);

    if (quality.scored)
        print_scores(quality, P, wide_layout);
}

void print_nutrient_report(int full_report, int16_t &column_count, int wide_layout)
{
    double P = row_of(203).amount;
    double F = row_of(204).amount;
    double E = row_of(208).amount;
    double C = row_of(205).amount;
    double A = row_of(221).amount;
    if (A < 0.0)
        A = 0.0;

    if (E != 0.0)
        print_energy_distribution(P, F, E, C, A);
    if (full_report)
        print_full_report(P, column_count, wide_layout);
    else
        print_short_summary(P, F, E, C, A);
}
