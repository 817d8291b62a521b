// The named nutrient numbers against the numbers a record's nutrient lines
// may give and the amino acids the protein score rates: a mistyped number
// would name a nutrient no food has, or let a worked-out figure take the
// place of one a source gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "format.h"
#include "nutrient_numbers.h"
#include "nutrition.h"

namespace {

bool is_scored(int number)
{
    return std::count(scored_amino_acids, scored_amino_acids + AMINO_ACID_COUNT, number) == 1;
}

TEST(NutrientNumbers, TheNamedSourceNumbersAreDataNutrients)
{
    const int given[] = {NUTRIENT_PROTEIN,    NUTRIENT_FAT,     NUTRIENT_CARBOHYDRATE,
                         NUTRIENT_ENERGY_KCAL, NUTRIENT_ALCOHOL, NUTRIENT_FIBRE};
    for (int number : given)
        EXPECT_TRUE(is_data_nutrient(number)) << number;
    EXPECT_FALSE(is_data_nutrient(NUTRIENT_TOTAL_WEIGHT));
}

// Each sum is worked out from two amino acids of its own that the data
// give and that are not scored on their own, and it is scored in their
// place.
TEST(NutrientNumbers, EachAminoAcidSumStandsForTwoDataNutrients)
{
    std::set<int> named;
    for (const AminoAcidSum &s : amino_acid_sums) {
        named.insert({s.sum, s.first, s.second});
        EXPECT_FALSE(is_data_nutrient(s.sum)) << s.sum;
        EXPECT_NE(s.sum, NUTRIENT_TOTAL_WEIGHT);
        EXPECT_TRUE(is_scored(s.sum)) << s.sum;
        for (int part : {s.first, s.second}) {
            EXPECT_TRUE(is_data_nutrient(part)) << s.sum << ": " << part;
            EXPECT_FALSE(is_scored(part)) << s.sum << ": " << part;
        }
    }
    EXPECT_EQ(named.size(), static_cast<size_t>(3 * AMINO_ACID_SUM_COUNT));
}

}  // namespace
