// The data files and the loading of one food record for the portion.
#ifndef NUTRSCAN_RECORDS_H
#define NUTRSCAN_RECORDS_H

// A common portion's description and its terminator.
constexpr int PORTION_TEXT_SIZE = 50;

// Loads the food of the current index line, prints its header lines and
// its report.
void load_food_record();

// Closes the data file the last food came from, if one is open.
void close_data_file();

#endif
