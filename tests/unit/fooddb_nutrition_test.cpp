// The energy shares and the protein score, against figures worked out by
// hand: kcal per gram 3.6 carbohydrate, 8.8 fat, 6.94 alcohol, protein's
// share by difference while it comes to 3 to 5 kcal a gram, else 4 kcal a
// gram and the four shares scaled to add up to 1; the score is the lowest
// ratio of an amino acid's mg per g of protein to its reference.
#include <gtest/gtest.h>

#include <cmath>

#include "nutrition.h"

namespace {

TEST(NutritionQuotient, ADivisorOfZeroGivesZero)
{
    EXPECT_EQ(nutrition_quotient(1, 4), 0.25);
    EXPECT_EQ(nutrition_quotient(7, 0), 0.0);
    EXPECT_EQ(nutrition_quotient(-7, 0), 0.0);
    EXPECT_EQ(nutrition_quotient(0, 0), 0.0);
    EXPECT_TRUE(std::isinf(nutrition_quotient(1e308, 1e-308)));
}

TEST(NutritionEnergyShares, TableOfFoods)
{
    struct Case {
        const char *what;
        double protein, fat, energy, carbohydrate, alcohol;
        double fat_share, protein_share, carbohydrate_share, alcohol_share;
    } cases[] = {
        // 72 kcal carbohydrate, 88 fat of 200: protein 40 kcal for 10 g, 4 a gram.
        {"protein in the band", 10, 10, 200, 20, 0, 0.44, 0.20, 0.36, 0},
        // 18 kcal carbohydrate of 48 leaves 30 kcal, 3 a gram for 10 g: stands.
        {"lowest edge of the band", 10, 0, 48, 5, 0, 0, 0.625, 0.375, 0},
        // 30 kcal for 10.5 g is below 3 a gram: 42 kcal of protein,
        // then 18 and 42 of 60.
        {"below the band", 10.5, 0, 48, 5, 0, 0, 0.7, 0.3, 0},
        // 18 kcal carbohydrate of 36 leaves 18, 5 a gram for 3.6 g: stands.
        {"highest edge of the band", 3.6, 0, 36, 5, 0, 0, 0.5, 0.5, 0},
        // 18 kcal for 3.5 g is above 5 a gram: 14 kcal of protein, 18 and 14 of 32.
        {"above the band", 3.5, 0, 36, 5, 0, 0, 14.0 / 32, 18.0 / 32, 0},
        // 36 + 44 + 69.4 kcal of 169.4 leave 20 kcal for 5 g.
        {"with alcohol", 5, 5, 169.4, 10, 10, 44 / 169.4, 20 / 169.4, 36 / 169.4, 69.4 / 169.4},
        // A missing energy (negative): the difference is out of the band
        // whatever it is, so the shares are 40, 88 and 36 kcal of 164.
        {"energy missing", 10, 10, -1, 10, 0, 88.0 / 164, 40.0 / 164, 36.0 / 164, 0},
        // Energy but nothing that gives it: protein's 100% by difference
        // is out of the band [0, 0], and the scaling divides by 0.
        {"energy from nothing", 0, 0, 100, 0, 0, 0, 0, 0, 0},
        // No energy: every share divides by 0; protein's difference (all
        // of 0 kcal) is out of the band for 10 g.
        {"no energy", 10, 5, 0, 5, 0, 0, 0, 0, 0},
        // No energy and no protein: 0 kcal is in the band [0, 0], so the
        // difference stands.
        {"no energy, no protein", 0, 0, 0, 0, 0, 0, 1, 0, 0},
    };
    for (const Case &c : cases) {
        EnergyShares s = energy_shares(c.protein, c.fat, c.energy, c.carbohydrate, c.alcohol);
        EXPECT_NEAR(s.fat, c.fat_share, 1e-12) << c.what;
        EXPECT_NEAR(s.protein, c.protein_share, 1e-12) << c.what;
        EXPECT_NEAR(s.carbohydrate, c.carbohydrate_share, 1e-12) << c.what;
        EXPECT_NEAR(s.alcohol, c.alcohol_share, 1e-12) << c.what;
    }
}

TEST(NutritionAminoAcidSum, PartsThatArePresent)
{
    struct Case {
        double first, second, kept, sum;
    } cases[] = {
        {0.2, 0.3, -1, 0.5},
        {0.2, -1, -1, 0.2},   // cystine missing: methionine alone
        {-1, 0.3, -1, 0.3},
        {0, 0.3, -1, 0.3},
        {0, 0, -1, -1},       // neither above 0: the sum stays missing
        {-1, -1, -1, -1},
        {0, -1, 7, 7},        // and keeps what it had
    };
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(amino_acid_sum(c.first, c.second, c.kept), c.sum)
            << c.first << " + " << c.second;
}

// The order the score visits the amino acids in, by nutrient number:
// histidine, isoleucine, leucine, lysine, methionine + cystine,
// phenylalanine + tyrosine, threonine, tryptophan, valine.
TEST(NutritionProteinScore, TheOrderAndTheAdultPattern)
{
    const int order[] = {512, 503, 504, 505, 998, 999, 502, 501, 510};
    // WHO Technical Report Series 935 (2007), table 23, adults, mg per g protein.
    const double pattern[] = {15, 30, 59, 45, 22, 38, 23, 6, 39};
    for (int i = 0; i < AMINO_ACID_COUNT; i++) {
        EXPECT_EQ(scored_amino_acids[i], order[i]) << i;
        EXPECT_EQ(who_2007_pattern[i], pattern[i]) << i;
    }
}

TEST(NutritionProteinScore, TableOfFoods)
{
    const double ones[AMINO_ACID_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
    const double zeros[AMINO_ACID_COUNT] = {};
    const double no_leucine[AMINO_ACID_COUNT] = {1, 1, 0, 1, 1, 1, 1, 1, 1};
    struct Case {
        const char *what;
        double protein;
        double amounts[AMINO_ACID_COUNT];   // grams
        const double *references;
        bool scored;
        int limiting;   // when scored
        int rated;
        double score;
        double ideal;
    } cases[] = {
        // 10 g of protein with twice the pattern of each amino acid but
        // lysine, which has half (22.5 mg/g of 45): ratio 0.5.  The
        // amino acids come to 4865 mg, 486.5 mg/g; the pattern to 277 mg/g:
        // ideal 0.5 * 277 / 486.5.
        {"lysine limiting",
         10, {0.3, 0.6, 1.18, 0.225, 0.44, 0.76, 0.46, 0.12, 0.78}, who_2007_pattern,
         true, 3, 9, 50, 100 * 0.5 * 277 / 486.5},
        // Tryptophan at 1.5 times (9 mg/g of 6), the rest twice: the score
        // stops at 100, the ideal does not: 1.5 * 277 / 551.
        {"above the pattern",
         10, {0.3, 0.6, 1.18, 0.9, 0.44, 0.76, 0.46, 0.09, 0.78}, who_2007_pattern,
         true, 7, 9, 100, 100 * 1.5 * 277 / 551},
        // Leucine and threonine equally low (250 mg/g of 1): leucine, the
        // first, is named.  4000 mg of amino acids, references 9.
        {"a tie names the first",
         1, {0.5, 0.5, 0.25, 0.5, 0.5, 0.5, 0.25, 0.5, 0.5}, ones,
         true, 2, 9, 100, 100 * 250 * 9 / 4000.0},
        // A reference of 0 cannot limit: leucine is lowest but its ratio
        // is not taken; the next lowest (375 mg/g) limits.  Ideal: 375 * 8
        // over 4125.
        {"a reference of 0",
         1, {0.5, 0.5, 0.25, 0.5, 0.5, 0.5, 0.375, 0.5, 0.5}, no_leucine,
         true, 6, 9, 100, 100 * 375 * 8 / 4125.0},
        // No amino acid at all: every ratio 0, the first limits; the ideal
        // divides by 0 mg.
        {"every amino acid 0",
         10, {0, 0, 0, 0, 0, 0, 0, 0, 0}, who_2007_pattern, true, 0, 9, 0, 0},
        // No protein: nothing is rated.
        {"protein 0",
         0, {0.3, 0.6, 1.18, 0.9, 0.44, 0.76, 0.46, 0.12, 0.78}, who_2007_pattern,
         false, -1, 0, 0, 0},
        // Methionine + cystine missing: the rating stops there, after four.
        {"an amino acid missing",
         10, {0.3, 0.6, 1.18, 0.9, -1, 0.76, 0.46, 0.12, 0.78}, who_2007_pattern,
         false, -1, 4, 0, 0},
        {"the last one missing",
         10, {0.3, 0.6, 1.18, 0.9, 0.44, 0.76, 0.46, 0.12, -1}, who_2007_pattern,
         false, -1, 8, 0, 0},
        // Every reference 0: nothing can limit, so there is no score.
        {"no reference",
         10, {0.3, 0.6, 1.18, 0.9, 0.44, 0.76, 0.46, 0.12, 0.78}, zeros,
         false, -1, 9, 0, 0},
        // A missing protein (negative) does not stop the rating: every
        // ratio is negative, the lowest that of the smallest reference,
        // tryptophan: -100 mg/g over 6.
        {"protein missing",
         -1, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, who_2007_pattern,
         true, 7, 9, -100 * 100 / 6.0, 100 * (-100 / 6.0) * 277 / -900},
    };
    for (const Case &c : cases) {
        ProteinQuality q = rate_protein(c.protein, c.amounts, c.references);
        EXPECT_EQ(q.scored, c.scored) << c.what;
        EXPECT_EQ(q.rated, c.rated) << c.what;
        if (!c.scored)
            continue;
        EXPECT_EQ(q.limiting, c.limiting) << c.what;
        EXPECT_NEAR(protein_score(q), c.score, 1e-9) << c.what;
        EXPECT_NEAR(ideal_percent(q, c.protein), c.ideal, 1e-9) << c.what;
    }
}

}  // namespace
