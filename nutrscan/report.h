#ifndef NUTRSCAN_REPORT_H
#define NUTRSCAN_REPORT_H

#include <cstdint>

// Prints the energy distribution and the short summary, or with
// full_report the full listing and the protein quality lines, from the
// amounts of the nutrient table.  column_count counts the cells of the
// two-column listing across calls.
void print_nutrient_report(int full_report, int16_t &column_count, int wide_layout);

#endif
