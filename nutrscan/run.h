// The run of nutrscan and its state: what the command line and the
// environment asked for, read by the search, the record loading and the
// report.
#ifndef NUTRSCAN_RUN_H
#define NUTRSCAN_RUN_H

#include <cstdint>

// An alias with its double quotes, and its terminator.
constexpr int ALIAS_TEXT_SIZE = 50;

struct RunState {
    // Counters: an option given twice counts twice; only zero or non-zero
    // matters.
    int16_t full_report;
    int16_t interactive_mode;
    int16_t meal_requested;
    const char *meal_file_name;
    int16_t servings_given;
    double servings;
    int16_t alias_requested;
    char alias_text[ALIAS_TEXT_SIZE];
    int wide_layout;
    // Cells printed in the current two-column listing.
    int16_t column_count;
    char *food_pattern;
    double portion_grams;
    int16_t portion_choice;
};

extern RunState run;

// A food header or the end of the run owes the listing a line end: the
// two-column listing left a cell open, or a short report is under way.
bool extra_line_due();

// The whole run, from the arguments to the end of the program.
[[noreturn]] void run_nutrscan(int argc, char **argv);

// At the end of a search run, and at q: the warning for names the matcher
// gave up on, and with -m the last food shown goes to the meal.  A run
// that passed names over, or showed no food, leaves the meal as it was;
// with -m, one that passed names over fails, and so does one where no name
// matched.
void finish_search();

#endif
