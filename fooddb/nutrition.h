// What a food's amounts say about its energy and its protein, worked out
// one way for every program that reports them: the share of the energy
// from fat, protein, carbohydrate and alcohol, and the protein score
// against a pattern of essential amino acids.  Pure arithmetic over the
// caller's figures; nothing here prints or keeps state.
#ifndef FOODDB_NUTRITION_H
#define FOODDB_NUTRITION_H

// A quotient whose denominator is 0 counts as 0; every other quotient is
// the arithmetic's, infinities and NaN included.
double nutrition_quotient(double numerator, double denominator);

// Shares of the food energy, each a fraction (not a percentage).
struct EnergyShares {
    double fat;
    double protein;
    double carbohydrate;
    double alcohol;
};

// From the grams of protein, fat, carbohydrate and alcohol and the energy
// in kcal (the caller leaves out an energy of 0).  Protein's share is what
// the other three leave, unless that puts protein outside 3 to 5 kcal a
// gram; then it is taken from the grams at 4 kcal and all four shares are
// scaled to add up to 1.
EnergyShares energy_shares(double protein, double fat, double energy, double carbohydrate,
                           double alcohol);

// The nine essential amino acids the score weighs, by nutrient number, in
// the order it visits them; of two equally limiting ones the first is
// named.  Two of them are the amino acid sums of nutrient_numbers.h.
constexpr int AMINO_ACID_COUNT = 9;
extern const int scored_amino_acids[AMINO_ACID_COUNT];
// The WHO/FAO/UNU 2007 scoring pattern for adults in mg per g of protein
// (WHO Technical Report Series 935), in the same order.
extern const double who_2007_pattern[AMINO_ACID_COUNT];

// The amount of a sum row from its two parts (negative: missing): the
// parts that are present; with neither present, kept.
double amino_acid_sum(double first, double second, double kept);

struct ProteinQuality {
    bool scored;            // false: protein 0, an amino acid missing, or none rated
    double lowest_ratio;    // the limiting amino acid's mg per g of protein over its reference
    double reference_sum;   // of the references reached, mg per g of protein
    double amino_total;     // of the amino acids reached, mg
    int limiting;           // index into scored_amino_acids, -1 for none
    int rated;              // how many amino acids were reached before a stop
};

// Rates grams of protein whose nine amino acids (grams, in the order of
// scored_amino_acids, negative when missing) against references in mg
// per g of protein.  A protein of exactly 0 or a missing amino acid stops
// the rating with no score; an amino acid whose reference is 0 cannot be
// the limiting one.
ProteinQuality rate_protein(double protein, const double amounts[AMINO_ACID_COUNT],
                            const double references[AMINO_ACID_COUNT]);

// The protein score in percent: the lowest ratio, at most 100.
double protein_score(const ProteinQuality &quality);
// The lowest ratio times the reference sum, in percent of the food's own
// mg of essential amino acids per g of protein.
double ideal_percent(const ProteinQuality &quality, double protein);

#endif
