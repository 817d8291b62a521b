// The data files and the loading of one food record for the portion.
#ifndef NUTRSCAN_RECORDS_H
#define NUTRSCAN_RECORDS_H

// Loads the food of the current index line, prints its header lines and
// its report.
void load_food_record();

// Closes the data file the last food came from, if one is open.
void close_data_file();

// A food was loaded and reported in this run.
extern bool food_shown;

#endif
