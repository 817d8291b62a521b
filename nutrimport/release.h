// What the import takes from a release, each table read once and checked
// whole before anything is written: its food groups and nutrients, and
// each food with its names, refuse, household weights and values, and the
// place that the food gets in the database.  The text database
// (records.h) and the store (store_usda.cpp) are both written from it.
#ifndef NUTRIMPORT_RELEASE_H
#define NUTRIMPORT_RELEASE_H

#include <cstdint>
#include <string>
#include <vector>

#include "names.h"
#include "records.h"
#include "sr.h"

// Room for a number as the release writes it (Gm_Wgt N 7.1, Refuse N 2).
constexpr int NUMBER_TEXT_SIZE = 16;
// No database holds more foods than its files have serials.
constexpr int MAX_FOODS = DATA_FILE_COUNT * SERIALS_PER_FILE;

// The texts of the release are kept as it writes them, in Latin-1.
struct Group {
    long code;
    std::string description;
};

struct Nutrient {
    long number;
    std::string units;
    std::string tagname;
    std::string description;
};

// A common portion of the text database, as its header writes it.
struct Portion {
    char text[PORTION_TEXT_SIZE];
    char grams[NUMBER_TEXT_SIZE];
};

// A line of WEIGHT.txt; amount is -1 where the release leaves it empty.
struct Weight {
    long seq;
    double amount;
    std::string description;
    double grams;
};

// A line of NUT_DATA.txt: the nutrient number and where the value's text,
// as the release writes it, stands in value_text, length bytes.
struct Value {
    uint32_t text;
    uint16_t number;
    uint8_t length;
};

struct Food {
    long ndb;
    long group;
    int file_number;
    int serial;
    char name[FOOD_NAME_SIZE];
    // As the release writes it; empty when the release leaves it empty.
    char refuse[NUMBER_TEXT_SIZE];
    // The first two household weights, for the header of the record.
    int portion_count;
    Portion portions[2];
    std::string description;
    std::string common_name;
    std::string scientific_name;
    // The food's lines of WEIGHT.txt and NUT_DATA.txt, in the release's
    // order: indexes into weights and values, from first to before end.
    size_t first_weight, weight_end;
    size_t first_value, value_end;
};

// The tables in the release's order: the foods in NDB_No order, as
// FOOD_DES.txt lists them.
extern std::vector<Group> groups;
extern std::vector<Nutrient> nutrients;
extern Food foods[MAX_FOODS];
extern int food_count;
extern std::vector<Weight> weights;
extern std::vector<Value> values;
extern std::vector<char> value_text;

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

// Reads the tables of the release in dir, ending the run at the first
// fault of one.
void read_release(const char *dir);

void read_food_groups(const char *dir);
void read_nutrient_definitions(const char *dir);
void read_foods(const char *dir);
void assign_serials();
void read_weights(const char *dir);
// NUT_DATA.txt, whose values are nearly all of the release.
void read_values(const char *dir);

#endif
