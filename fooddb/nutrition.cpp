#include "nutrition.h"

// kcal per gram, and the band of kcal per gram that protein may plausibly
// take before its share is recomputed from its grams.
static const double CARB_KCAL = 3.6;
static const double FAT_KCAL = 8.8;
static const double ALCOHOL_KCAL = 6.94;
static const double PROTEIN_KCAL_LOW = 3.0;
static const double PROTEIN_KCAL_HIGH = 5.0;
static const double PROTEIN_KCAL = 4.0;
// Ratios to percent; grams to milligrams, also the start of the search for
// the lowest amino acid ratio.
static const double PERCENT = 100.0;
static const double MILLI = 1000.0;

const int scored_amino_acids[AMINO_ACID_COUNT] = {512, 503, 504, 505, 998, 999, 502, 501, 510};
const double who_2007_pattern[AMINO_ACID_COUNT] = {15, 30, 59, 45, 22, 38, 23, 6, 39};

double nutrition_quotient(double numerator, double denominator)
{
    if (denominator == 0.0)
        return 0.0;
    return numerator / denominator;
}

EnergyShares energy_shares(double P, double F, double E, double C, double A)
{
    double c = nutrition_quotient(C * CARB_KCAL, E);
    double f = nutrition_quotient(F * FAT_KCAL, E);
    double a = nutrition_quotient(A * ALCOHOL_KCAL, E);
    double p = 1.0 - c - f - a;
    double K = p * E;
    if (!(K >= PROTEIN_KCAL_LOW * P && K <= PROTEIN_KCAL_HIGH * P)) {
        p = nutrition_quotient(P * PROTEIN_KCAL, E);
        double S = c + f + p + a;
        c = nutrition_quotient(c, S);
        f = nutrition_quotient(f, S);
        p = nutrition_quotient(p, S);
        a = nutrition_quotient(a, S);
    }
    return {f, p, c, a};
}

double amino_acid_sum(double first, double second, double kept)
{
    if (!(first > 0.0 || second > 0.0))
        return kept;
    double total = 0.0;
    if (first > 0.0)
        total += first;
    if (second > 0.0)
        total += second;
    return total;
}

ProteinQuality rate_protein(double P, const double amounts[AMINO_ACID_COUNT],
                            const double references[AMINO_ACID_COUNT])
{
    ProteinQuality q = {false, MILLI, 0.0, 0.0, -1, 0};
    if (P == 0.0)
        return q;
    for (int i = 0; i < AMINO_ACID_COUNT; i++) {
        double x = amounts[i];
        if (x < 0.0)
            return q;
        q.rated = i + 1;
        q.reference_sum += references[i];
        q.amino_total += x * MILLI;
        if (references[i] == 0.0)
            continue;
        double ratio = nutrition_quotient(nutrition_quotient(x * MILLI, P), references[i]);
        if (ratio < q.lowest_ratio) {
            q.lowest_ratio = ratio;
            q.limiting = i;
        }
    }
    q.scored = q.limiting >= 0;
    return q;
}

double protein_score(const ProteinQuality &q)
{
    return q.lowest_ratio <= 1.0 ? q.lowest_ratio * PERCENT : PERCENT;
}

double ideal_percent(const ProteinQuality &q, double P)
{
    return nutrition_quotient(q.lowest_ratio * q.reference_sum * PERCENT,
                              nutrition_quotient(q.amino_total, P));
}
