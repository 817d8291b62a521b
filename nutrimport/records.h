// The database files: the data files with one record per food, the name
// override file and the index, laid out as nutrscan and tabulix read them.
#ifndef NUTRIMPORT_RECORDS_H
#define NUTRIMPORT_RECORDS_H

#include "format.h"

// The data file that a food of the food group code goes to: the group's
// first two digits from 01 to 21, 99 for every other group.
int file_number_of_group(long group_code);
// The override file of a fresh database: comment lines alone, whose first
// six characters hold no number, so that tabulix takes none of them.
extern const char OVERRIDE_FILE_TEXT[];

// True for the name of a file that an import writes.
bool is_database_file(const char *name);

// Totals of the import, for the summary.
struct ImportTotals {
    int foods_per_file[DATA_FILE_COUNT];
    long values;
    long portions;
};
extern ImportTotals totals;

// Streams NUT_DATA.txt and writes one record per food into the data files.
void write_data_files(const char *sr_dir);
void write_override_file();
// Writes the index as tabulix writes it from the data files just written.
void write_index();
// Writes every file of the database out to the disk and closes it.
void close_database_files();
void print_summary();

#endif
