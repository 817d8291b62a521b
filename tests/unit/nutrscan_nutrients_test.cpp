// The nutrient table as built in, and its two lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "format.h"
#include "nutrient_numbers.h"
#include "nutrients.h"

namespace {

TEST(FindNutrient, FirstRowHoldingTheNumberOrTheCount)
{
    struct Case {
        int number;
        int row;
    } cases[] = {
        {203, 0},  {204, 1},  {654, 79}, {900, 80}, {998, 81}, {999, 82},
        {0, 83},   {700, 83}, {-1, 83},
        // Compared whole, never cut to 16 bits: 65739 is 203 + 65536.
        {65739, 83}, {203 - 65536, 83}, {65536 + 900, 83},
    };
    for (const Case &c : cases)
        EXPECT_EQ(find_nutrient(c.number), c.row) << c.number;
}

// The numbers an importer writes nutrient lines for are the table's rows
// but those nutrscan works out itself.
TEST(NutrientTable, DataLinesGiveEveryRowButTheWorkedOutOnes)
{
    std::set<int> rows, data;
    for (const NutrientEntry &e : nutrient_table) {
        if (e.number != 900 && e.number != 998 && e.number != 999)
            rows.insert(e.number);
    }
    for (short n : data_nutrient_numbers)
        data.insert(n);
    EXPECT_EQ(data, rows);
    EXPECT_EQ(data.size(), static_cast<size_t>(DATA_NUTRIENT_COUNT));
}

TEST(FindNutrient, EveryRowIsFoundByItsOwnNumber)
{
    for (int i = 0; i < NUTRIENT_COUNT; i++)
        EXPECT_EQ(find_nutrient(nutrient_table[i].number), i) << nutrient_table[i].number;
}

// The report reads these rows without asking whether they are there.
TEST(NutrientTable, HoldsEveryNumberTheReportNames)
{
    std::set<int> named = {NUTRIENT_PROTEIN,     NUTRIENT_FAT,     NUTRIENT_CARBOHYDRATE,
                           NUTRIENT_ENERGY_KCAL, NUTRIENT_ALCOHOL, NUTRIENT_TOTAL_WEIGHT};
    for (const AminoAcidSum &s : amino_acid_sums)
        named.insert({s.sum, s.first, s.second});
    for (int number : named)
        EXPECT_LT(find_nutrient(number), NUTRIENT_COUNT) << number;
}

TEST(FindListPosition, BuiltInPositions)
{
    struct Case {
        int position;
        int row;
    } cases[] = {
        {1, 0},    // Protein
        {40, 81},  // Methionine+Cystine, right after Cystine
        {41, 39},  // Phenylalanine
        {43, 82},  // Phenylalanine+Tyrosine
        {82, 79},  // Lignoceric acid
        {83, -1},  // free
        {0, 80},   // the first row not listed: Total Weight
        {-1, -1},
        {65537, -1},  // not cut to 16 bits
    };
    for (const Case &c : cases)
        EXPECT_EQ(find_list_position(c.position), c.row) << c.position;
}

TEST(FindListPosition, PositionsOneToEightyTwoEachOnce)
{
    std::set<int> seen;
    for (int i = 0; i < NUTRIENT_COUNT; i++) {
        int order = nutrient_table[i].list_order;
        if (nutrient_table[i].number == 900) {
            EXPECT_EQ(order, 0);
            continue;
        }
        EXPECT_GE(order, 1) << nutrient_table[i].number;
        EXPECT_LE(order, 82) << nutrient_table[i].number;
        EXPECT_TRUE(seen.insert(order).second) << "position " << order << " twice";
    }
    EXPECT_EQ(seen.size(), 82u);
}

TEST(FindListPosition, TwoRowsAtOnePositionGiveTheLowerRow)
{
    int16_t saved = nutrient_table[50].list_order;
    nutrient_table[50].list_order = 3;  // Cholesterol joins Carbohydrate
    EXPECT_EQ(find_list_position(3), 2);
    nutrient_table[50].list_order = saved;
    EXPECT_EQ(find_list_position(3), 2);
    EXPECT_EQ(find_list_position(53), 50);
}

TEST(NutrientTable, LabelsAreNameAndUnitBlankFilled)
{
    struct Case {
        int number;
        const char *label;
    } cases[] = {
        {203, "Protein                 Gms "},
        {205, "Carbohydrate, by diff.  Gms "},
        {208, "Food energy             KCal"},
        {268, "Food energy             KJ  "},
        {318, "Vitamin A               IU  "},
        {392, "Vitamin A               Re  "},
        {417, "Folacin                 Mcg "},
        {645, "Ttl monounsaturated fat Gms "},
        {900, "Total Weight            Gms "},
        {999, "Phenylalanine+Tyrosine  Gms "},
    };
    for (const Case &c : cases)
        EXPECT_STREQ(nutrient_table[find_nutrient(c.number)].label, c.label);

    const std::set<std::string> units = {"Gms ", "KCal", "KJ  ", "Mg  ", "Mcg ", "IU  ", "Re  "};
    for (const NutrientEntry &row : nutrient_table) {
        ASSERT_EQ(strlen(row.label), static_cast<size_t>(LABEL_SIZE)) << row.number;
        EXPECT_NE(row.label[0], ' ') << row.number;
        EXPECT_EQ(units.count(std::string(row.label + 24)), 1u) << row.label;
        EXPECT_EQ(row.amount, 0.0) << row.number;
    }
}

TEST(NutrientTable, DailyAmountsOfAnAdultMan)
{
    struct Case {
        int number;
        double rda;
    } cases[] = {
        {203, 63},   {204, 96.6}, {205, 470}, {207, 0},  {208, 2900}, {291, 30},
        {301, 800},  {303, 10},   {315, 3.5}, {318, 0},  {392, 1000}, {405, 1.7},
        {418, 2},    {501, 0.28}, {606, 32.2}, {618, 6.4}, {619, 1.6}, {900, 0},
        {998, 1.03}, {999, 1.11},
    };
    for (const Case &c : cases)
        EXPECT_EQ(nutrient_table[find_nutrient(c.number)].rda, c.rda) << c.number;
}

TEST(AminoReference, NineEssentialAminoAcidsOfTheTable)
{
    const int numbers[AMINO_REFERENCE_COUNT] = {512, 503, 504, 505, 998, 999, 502, 501, 510};
    for (int i = 0; i < AMINO_REFERENCE_COUNT; i++) {
        EXPECT_EQ(amino_reference[i].number, numbers[i]);
        EXPECT_LT(find_nutrient(amino_reference[i].number), NUTRIENT_COUNT);
    }
}

}  // namespace
