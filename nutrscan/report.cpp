/*
 * Prints the amounts in the nutrient table as energy shares, followed by a short summary or by a
 * full listing with protein scores. print_nutrient_report reads the main amounts once and hands
 * them down; other values are looked up by nutrient number when needed. The full report also
 * writes to the shared tables: the amino acid sums go into nutrient_table first, since both the
 * protein rating and the listing read them, and the rating then updates amino_reference.
 */
#include "report.h"

#include <cstdint>
#include <cstdio>

#include "nutrient_numbers.h"
#include "nutrients.h"
#include "nutrition.h"

// Shares and ratios to percent.
static const double PERCENT = 100.0;

// The number must be one the table holds: find_nutrient answers NUTRIENT_COUNT for any other, and
// that index lies one past the last row.
static NutrientEntry &row_of(int number)
{
    return nutrient_table[find_nutrient(number)];
}

// Every division of the report goes through the library's quotient: a
// division by zero counts as 0.
static double quotient(double numerator, double denominator)
{
    return nutrition_quotient(numerator, denominator);
}

// Advances the two-column cell counter and returns the value it had; the
// counter wraps within 16 bits, keeping its parity.
static int16_t take_cell(int16_t &column_count)
{
    int16_t taken = column_count;
    // 32767 is odd and -32768 is even, so left and right cells go on alternating across the wrap.
    column_count = taken == INT16_MAX ? INT16_MIN : static_cast<int16_t>(taken + 1);
    return taken;
}

static void print_energy_distribution(double P, double F, double E, double C, double A)
{
    EnergyShares shares = energy_shares(P, F, E, C, A);
    double f = shares.fat, p = shares.protein, c = shares.carbohydrate, a = shares.alcohol;
    printf("%-3.1f%% Cals from fat, ", f * PERCENT);
    printf("%-3.1f%% Cals from protein, ", p * PERCENT);
    printf("%-3.1f%% Cals from carbs.\n", c * PERCENT);
    if (a > 0.0)
        printf("%-3.1f%% Cals from alcohol.\n", a * PERCENT);
}

static void print_short_summary(double P, double F, double E, double C, double A)
{
    printf("%s: %8.3f  ", row_of(NUTRIENT_ENERGY_KCAL).label, E);
    printf("%s: %8.3f\n", row_of(NUTRIENT_PROTEIN).label, P);
    printf("%s: %8.3f  ", row_of(NUTRIENT_CARBOHYDRATE).label, C);
    printf("%s: %8.3f\n", row_of(NUTRIENT_FAT).label, F);
    if (A > 0.0)
        printf("%s: %8.3f\n", row_of(NUTRIENT_ALCOHOL).label, A);
}

static void fill_amino_acid_sum(const AminoAcidSum &s)
{
    row_of(s.sum).amount = amino_acid_sum(row_of(s.first).amount, row_of(s.second).amount,
                                          row_of(s.sum).amount);
}

// Rates the protein against the amino acids' shares of the daily amounts
// in force, which each reference row reached takes as its mg per g of
// protein.  Without a daily amount of protein nothing can be rated.
static_assert(AMINO_REFERENCE_COUNT == AMINO_ACID_COUNT,
              "the reference rows are the amino acids the score rates, one for one");

static ProteinQuality rate_food_protein(double P)
{
    double protein_rda = row_of(NUTRIENT_PROTEIN).rda;
    if (protein_rda == 0.0)
        return ProteinQuality{false, 0.0, 0.0, 0.0, -1, 0};
    double amounts[AMINO_ACID_COUNT];
    double references[AMINO_ACID_COUNT];
    for (int i = 0; i < AMINO_REFERENCE_COUNT; i++) {
        const NutrientEntry &row = row_of(amino_reference[i].number);
        amounts[i] = row.amount;
        // Grams times 1000 over grams of protein gives mg per g: with the built-in amounts,
        // histidine comes to 0.69 * 1000 / 63, about 10.95.
        references[i] = quotient(row.rda * 1000.0, protein_rda);
    }
    ProteinQuality q = rate_protein(P, amounts, references);
    for (int i = 0; i < q.rated; i++)
        amino_reference[i].mg_per_g_protein = references[i];
    return q;
}

static void print_scores(const ProteinQuality &q, double P, int wide_layout)
{
    const NutrientEntry &limiting = row_of(amino_reference[q.limiting].number);
    printf("Protein Score: %3.0f, ", protein_score(q));
    printf("%2.0f%% ideal", ideal_percent(q, P));
    double protein_rda = row_of(NUTRIENT_PROTEIN).rda;
    // The limiting acid's share of its daily amount is divided by the protein's share of its own:
    // half the acid's daily amount with all of the protein's gives 0.50.
    printf(". EAA score: %4.2f. ",
           quotient(quotient(limiting.amount, limiting.rda), quotient(P, protein_rda)));
    if (!wide_layout)
        fputs("\n", stdout);
    // A label is 24 characters of name and 4 of unit, so 22 characters leave the unit out and
    // still hold all of Phenylalanine+Tyrosine.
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
        // The 11 blanks stand in for the percent column, so a left cell takes 49 columns with or
        // without a daily amount and the right cell stays aligned.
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

    for (const AminoAcidSum &s : amino_acid_sums)
        fill_amino_acid_sum(s);
    ProteinQuality quality = rate_food_protein(P);

    // A position above NUTRIENT_COUNT, which an RDA file can set, is never reached, and of two
    // rows sharing a position only the first is listed.
    for (int position = 1; position <= NUTRIENT_COUNT; position++) {
        int k = find_list_position(position);
        if (k < 0 || nutrient_table[k].amount < 0.0)
            continue;
        // Skipped rows take no cell, so the count alone decides the side: an even count prints a
        // left cell, an odd one a right cell that ends the line.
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
    double P = row_of(NUTRIENT_PROTEIN).amount;
    double F = row_of(NUTRIENT_FAT).amount;
    double E = row_of(NUTRIENT_ENERGY_KCAL).amount;
    double C = row_of(NUTRIENT_CARBOHYDRATE).amount;
    double A = row_of(NUTRIENT_ALCOHOL).amount;
    if (A < 0.0)
        A = 0.0;

    if (E != 0.0)
        print_energy_distribution(P, F, E, C, A);
    if (full_report)
        print_full_report(P, column_count, wide_layout);
    else
        print_short_summary(P, F, E, C, A);
}
