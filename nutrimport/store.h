// The reference store of the database being built (the store library's
// reference_write.h writes its rows): made in the build directory, and
// finished with the daily-amount profiles.
#ifndef NUTRIMPORT_STORE_H
#define NUTRIMPORT_STORE_H

// Creates the store in the database directory being built and starts
// the one transaction that fills it.
void store_begin(const char *source, const char *source_name);
// Adds the daily-amount profiles, commits, builds the search index,
// closes the store and writes it out to the disk.
void store_finish();

// The store's part of a USDA import: every food, nutrient, value, weight
// and food group of the release that read_release (release.h) read.
void write_usda_store();

#endif
