// The nutrient numbers that the programs pick out by meaning, named once.
// They are those of the USDA Standard Reference, which the data files, the
// store and the RDA files all use (an IFCT import maps its columns onto
// them).  Tables whose rows are nutrients keep their numbers as data.
#ifndef FOODDB_NUTRIENT_NUMBERS_H
#define FOODDB_NUTRIENT_NUMBERS_H

constexpr int NUTRIENT_PROTEIN = 203;
constexpr int NUTRIENT_FAT = 204;           // total lipid
constexpr int NUTRIENT_CARBOHYDRATE = 205;  // by difference
constexpr int NUTRIENT_ENERGY_KCAL = 208;
constexpr int NUTRIENT_ENERGY_KJ = 268;
constexpr int NUTRIENT_ALCOHOL = 221;
constexpr int NUTRIENT_WATER = 255;
constexpr int NUTRIENT_FIBRE = 291;  // total dietary fibre
constexpr int NUTRIENT_METHIONINE = 506;
constexpr int NUTRIENT_CYSTINE = 507;
constexpr int NUTRIENT_PHENYLALANINE = 508;
constexpr int NUTRIENT_TYROSINE = 509;

// Numbers no source gives a figure for: the programs work them out.  The
// total weight is the grams of the portion or meal shown.
constexpr int NUTRIENT_TOTAL_WEIGHT = 900;
constexpr int NUTRIENT_METHIONINE_CYSTINE = 998;
constexpr int NUTRIENT_PHENYLALANINE_TYROSINE = 999;

// The pairs of amino acids that the protein score rates as one, since its
// pattern gives each pair a single figure: the number of the sum and the
// numbers of its two parts.
struct AminoAcidSum {
    int sum;
    int first;
    int second;
};
constexpr int AMINO_ACID_SUM_COUNT = 2;
constexpr AminoAcidSum amino_acid_sums[AMINO_ACID_SUM_COUNT] = {
    {NUTRIENT_METHIONINE_CYSTINE, NUTRIENT_METHIONINE, NUTRIENT_CYSTINE},
    {NUTRIENT_PHENYLALANINE_TYROSINE, NUTRIENT_PHENYLALANINE, NUTRIENT_TYROSINE},
};

#endif
