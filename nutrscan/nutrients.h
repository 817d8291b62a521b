// The nutrient table: everything nutrscan knows about nutrients, and the
// amounts of the food or meal being shown.
#ifndef NUTRSCAN_NUTRIENTS_H
#define NUTRSCAN_NUTRIENTS_H

#include <cstdint>

constexpr int NUTRIENT_COUNT = 83;
// A label is the name blank-filled to 24 characters and the unit to 4.
constexpr int LABEL_SIZE = 28;
// The amount of a nutrient the food has no value for; any negative amount
// counts as missing.
constexpr double NO_VALUE = -1.0;

struct NutrientEntry {
    int16_t number;       // as the data, meal and RDA files write it
    int16_t list_order;   // position in the full listing, 0 = not listed
    double rda;           // daily amount in the row's unit, 0 = none
    char label[LABEL_SIZE + 1];
    double amount;        // in the portion or meal shown
};

extern NutrientEntry nutrient_table[NUTRIENT_COUNT];

constexpr int AMINO_REFERENCE_COUNT = 9;

struct AminoReferenceRow {
    int16_t number;
    double mg_per_g_protein;
};

extern AminoReferenceRow amino_reference[AMINO_REFERENCE_COUNT];

// Index of the first row holding number, or NUTRIENT_COUNT.
int find_nutrient(int number);
// Index of the first row listed at position, or -1.
int find_list_position(int position);

#endif
