#include "nutrients.h"

// The built-in daily amounts are those of a 79 kg adult man.  Rows 998 and
// 999 are sums the full report fills from their two parts, listed right
// after them; Total Weight (900) is not listed.  Every amount starts at 0.
NutrientEntry nutrient_table[NUTRIENT_COUNT] = {
    {203, 1, 63.0, "Protein                 Gms ", 0.0},
    {204, 2, 96.6, "Total lipid (fat)       Gms ", 0.0},
    {205, 3, 470.0, "Carbohydrate, by diff.  Gms ", 0.0},
    {207, 4, 0.0, "Ash                     Gms ", 0.0},
    {208, 5, 2900.0, "Food energy             KCal", 0.0},
    {221, 6, 0.0, "Alcohol                 Gms ", 0.0},
    {255, 7, 0.0, "Water                   Gms ", 0.0},
    {262, 8, 0.0, "Caffeine                Mg  ", 0.0},
    {263, 9, 0.0, "Theobromine             Mg  ", 0.0},
    {268, 10, 0.0, "Food energy             KJ  ", 0.0},
    {291, 11, 30.0, "Total dietary fiber     Gms ", 0.0},
    {301, 12, 800.0, "Calcium                 Mg  ", 0.0},
    {303, 13, 10.0, "Iron                    Mg  ", 0.0},
    {304, 14, 350.0, "Magnesium               Mg  ", 0.0},
    {305, 15, 800.0, "Phosphorus              Mg  ", 0.0},
    {306, 16, 2000.0, "Potassium               Mg  ", 0.0},
    {307, 17, 500.0, "Sodium                  Mg  ", 0.0},
    {309, 18, 15.0, "Zinc                    Mg  ", 0.0},
    {312, 19, 2.0, "Copper                  Mg  ", 0.0},
    {315, 20, 3.5, "Manganese               Mg  ", 0.0},
    {318, 21, 0.0, "Vitamin A               IU  ", 0.0},
    {323, 22, 10.0, "Alpha tocopherol        Mg  ", 0.0},
    {340, 23, 10.0, "Total tocopherol        Mg  ", 0.0},
    {392, 24, 1000.0, "Vitamin A               Re  ", 0.0},
    {401, 25, 60.0, "Ascorbic acid           Mg  ", 0.0},
    {404, 26, 1.5, "Thiamin                 Mg  ", 0.0},
    {405, 27, 1.7, "Riboflavin              Mg  ", 0.0},
    {406, 28, 19.0, "Niacin                  Mg  ", 0.0},
    {410, 29, 5.0, "Pantothenic acid        Mg  ", 0.0},
    {415, 30, 2.0, "Vitamin B6              Mg  ", 0.0},
    {417, 31, 200.0, "Folacin                 Mcg ", 0.0},
    {418, 32, 2.0, "Vitamin B12             Mcg ", 0.0},
    {501, 33, 0.28, "Tryptophan              Gms ", 0.0},
    {502, 34, 0.55, "Threonine               Gms ", 0.0},
    {503, 35, 0.79, "Isoleucine              Gms ", 0.0},
    {504, 36, 1.11, "Leucine                 Gms ", 0.0},
    {505, 37, 0.95, "Lysine                  Gms ", 0.0},
    {506, 38, 0.0, "Methionine              Gms ", 0.0},
    {507, 39, 0.0, "Cystine                 Gms ", 0.0},
    {508, 41, 0.0, "Phenylalanine           Gms ", 0.0},
    {509, 42, 0.0, "Tyrosine                Gms ", 0.0},
    {510, 44, 0.79, "Valine                  Gms ", 0.0},
    {511, 45, 0.0, "Arginine                Gms ", 0.0},
    {512, 46, 0.69, "Histidine               Gms ", 0.0},
    {513, 47, 0.0, "Alanine                 Gms ", 0.0},
    {514, 48, 0.0, "Aspartic acid           Gms ", 0.0},
    {515, 49, 0.0, "Glutamic acid           Gms ", 0.0},
    {516, 50, 0.0, "Glycine                 Gms ", 0.0},
    {517, 51, 0.0, "Proline                 Gms ", 0.0},
    {518, 52, 0.0, "Serine                  Gms ", 0.0},
    {601, 53, 0.0, "Cholesterol             Mg  ", 0.0},
    {606, 54, 32.2, "Total saturated fat     Gms ", 0.0},
    {607, 55, 0.0, "Butyric acid            Gms ", 0.0},
    {608, 56, 0.0, "Capriic acid            Gms ", 0.0},
    {609, 57, 0.0, "Caprylic acid           Gms ", 0.0},
    {610, 58, 0.0, "Capric acid             Gms ", 0.0},
    {611, 59, 0.0, "Lauric acid             Gms ", 0.0},
    {612, 60, 0.0, "Myristic acid           Gms ", 0.0},
    {613, 61, 0.0, "Palmitic acid           Gms ", 0.0},
    {614, 62, 0.0, "Stearic acid            Gms ", 0.0},
    {615, 63, 0.0, "Arachidic acid          Gms ", 0.0},
    {617, 64, 0.0, "Oleic acid              Gms ", 0.0},
    {618, 65, 6.4, "Linoleic acid           Gms ", 0.0},
    {619, 66, 1.6, "Linolenic acid          Gms ", 0.0},
    {620, 67, 0.0, "Eicosatetraenoic acid   Gms ", 0.0},
    {621, 68, 0.0, "Docosahexaenoic acid    Gms ", 0.0},
    {624, 69, 0.0, "Behenic acid            Gms ", 0.0},
    {625, 70, 0.0, "Myristoleic acid        Gms ", 0.0},
    {626, 71, 0.0, "Palmitoleic acid        Gms ", 0.0},
    {627, 72, 0.0, "Stearidonic acid        Gms ", 0.0},
    {628, 73, 0.0, "Gadoleic acid           Gms ", 0.0},
    {629, 74, 0.0, "Eicosapentaenoic acid   Gms ", 0.0},
    {630, 75, 0.0, "Docosenoic acid         Gms ", 0.0},
    {631, 76, 0.0, "Dodecapentaenoic acid   Gms ", 0.0},
    {636, 77, 0.0, "Phytosterols            Mg  ", 0.0},
    {645, 78, 0.0, "Ttl monounsaturated fat Gms ", 0.0},
    {646, 79, 0.0, "Ttl polyunsaturated fat Gms ", 0.0},
    {652, 80, 0.0, "Pentadecanoic acid      Gms ", 0.0},
    {653, 81, 0.0, "Heptadecanoic acid      Gms ", 0.0},
    {654, 82, 0.0, "Lignoceric acid         Gms ", 0.0},
    {900, 0, 0.0, "Total Weight            Gms ", 0.0},
    {998, 40, 1.03, "Methionine+Cystine      Gms ", 0.0},
    {999, 43, 1.11, "Phenylalanine+Tyrosine  Gms ", 0.0},
};

// The essential amino acids the protein score weighs, in the order the
// score visits them.  The report sets each reference from the daily
// amounts in force before it reads it, so the starting pattern is never
// used as such.
AminoReferenceRow amino_reference[AMINO_REFERENCE_COUNT] = {
    {512, 11.0},  // Histidine
    {503, 13.0},  // Isoleucine
    {504, 19.0},  // Leucine
    {505, 16.0},  // Lysine
    {998, 17.0},  // Methionine+Cystine
    {999, 19.0},  // Phenylalanine+Tyrosine
    {502, 9.0},   // Threonine
    {501, 5.0},   // Tryptophan
    {510, 13.0},  // Valine
};

// The number is compared whole: a number beyond 16 bits names no row.
static int search_nutrient(int number)
{
    for (int i = 0; i < NUTRIENT_COUNT; i++) {
        if (nutrient_table[i].number == number)
            return i;
    }
    return NUTRIENT_COUNT;
}

// The first row of each number below NUMBER_LOOKUP_SIZE, NUTRIENT_COUNT
// for a number that no row holds; built at the first lookup.  Every food
// shown looks up the number of each of its nutrient lines.
constexpr int NUMBER_LOOKUP_SIZE = 1000;
static short row_of_number[NUMBER_LOOKUP_SIZE];
static bool row_of_number_built;

int find_nutrient(int number)
{
    if (number < 0 || number >= NUMBER_LOOKUP_SIZE)
        return search_nutrient(number);
    if (!row_of_number_built) {
        for (int n = 0; n < NUMBER_LOOKUP_SIZE; n++)
            row_of_number[n] = NUTRIENT_COUNT;
        // From the last row up, so that the first row of a number stays.
        for (int i = NUTRIENT_COUNT - 1; i >= 0; i--) {
            int n = nutrient_table[i].number;
            if (n >= 0 && n < NUMBER_LOOKUP_SIZE)
                row_of_number[n] = static_cast<short>(i);
        }
        row_of_number_built = true;
    }
    // The rows' numbers are not meant to change; should one have changed
    // all the same, the search gives the answer.
    int row = row_of_number[number];
    if (row < NUTRIENT_COUNT && nutrient_table[row].number == number)
        return row;
    return search_nutrient(number);
}

int find_list_position(int position)
{
    for (int i = 0; i < NUTRIENT_COUNT; i++) {
        if (nutrient_table[i].list_order == position)
            return i;
    }
    return -1;
}
