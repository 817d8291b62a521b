// What the import takes from a release: its food groups and nutrient
// numbers, and each food with its name, refuse and first two household
// weights, and the place that the food gets in the database.
#ifndef NUTRIMPORT_RELEASE_H
#define NUTRIMPORT_RELEASE_H

#include "names.h"
#include "records.h"
#include "sr.h"

// Room for a number as the release writes it (Gm_Wgt N 7.1, Refuse N 2).
constexpr int NUMBER_TEXT_SIZE = 16;
// No database holds more foods than its files have serials.
constexpr int MAX_FOODS = DATA_FILE_COUNT * SERIALS_PER_FILE;

struct Portion {
    char text[PORTION_TEXT_SIZE];
    char grams[NUMBER_TEXT_SIZE];
};

struct Food {
    long ndb;
    int file_number;
    int serial;
    char name[FOOD_NAME_SIZE];
    // As the release writes it; empty when the release leaves it empty.
    char refuse[NUMBER_TEXT_SIZE];
    int portion_count;
    Portion portions[2];
};

// The foods in NDB_No order, as FOOD_DES.txt lists them.
extern Food foods[MAX_FOODS];
extern int food_count;

// The food of an NDB number of the line just read from file, looked for
// from *at on, since every table lists its lines in NDB_No order; a number
// FOOD_DES.txt lacks is the line's fault and ends the run.
Food *food_of(const SrFile *file, long ndb, int *at);

// A food's record number in the text database.
inline int record_number(const Food *food)
{
    return food->file_number * SERIALS_PER_FILE + food->serial;
}

// Opens a table of the release in dir, ending the run when it cannot.
void open_table(SrFile *file, const char *dir, const SrTable *table);

// The table's readers that end the run at a fault of the table.  Reads
// the next record; false at the table's end, which closes it.
bool next_table_record(SrFile *file);
long table_key(SrFile *file, int field, int digits);
const char *table_text(SrFile *file, int field);
void table_decimal(SrFile *file, int field, bool may_be_empty, char *out, size_t size);

void read_food_groups(const char *dir);
void read_nutrient_definitions(const char *dir);
// True when NUTR_DEF.txt defines the nutrient number.
bool nutrient_defined(long number);
void read_foods(const char *dir);
void assign_serials();
void read_weights(const char *dir);

#endif
