#ifndef NUTRSCAN_MEAL_H
#define NUTRSCAN_MEAL_H

// One line per nutrient table row, in table order.
constexpr int MEAL_LINE_COUNT = 83;

// Sets every amount of the nutrient table from the meal file.
void load_meal(const char *path);
// Adds the current amounts to the meal file's totals and leaves the totals
// in the table.
void add_to_meal(const char *path);

#endif
