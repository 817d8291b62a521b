// The SQLite store that an import writes beside the text database: every
// food of the source with every amount and household portion the source
// gives, its names in a full-text index.  nutrscan and tabulix never read
// it; its schema is in nutrimport-store(5).
#ifndef NUTRIMPORT_STORE_H
#define NUTRIMPORT_STORE_H

// Creates the store in the database directory being built and starts
// the one transaction that fills it.
void store_begin(const char *source, const char *source_name);
void store_group(const char *code, const char *name, int file_number);
// Returns the nutrient's id.  number is 0 for a nutrient without one.
long store_nutrient(int number, const char *code, const char *name, const char *unit);
void store_food(int record_number, const char *key, const char *name, const char *folded_name,
                const char *group_code);
void store_amount(int record_number, long nutrient, double amount);
// amount < 0 for a portion without an amount.
void store_portion(int record_number, int seq, double amount, const char *description,
                   double grams);
// A name to search the food by: kind is "name", "local", "scientific"
// or "common".
void store_name(int record_number, const char *kind, const char *name);
// Adds the daily-amount profiles, commits, builds the search index,
// closes the store and writes it out to the disk.
void store_finish();

// The store's part of a USDA import: every food, nutrient, value, weight
// and food group of the release that read_release (release.h) read.
void write_usda_store();

#endif
