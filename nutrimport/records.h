// The USDA release's records of the text database, and what every import
// shares about the files of a database.
#ifndef NUTRIMPORT_RECORDS_H
#define NUTRIMPORT_RECORDS_H

#include "format.h"

// The data file that a food of the food group code goes to: the group's
// first two digits from 01 to 21, 99 for every other group.
int file_number_of_group(long group_code);

// The override file of a fresh database: comment lines alone, whose first
// six characters hold no number, so that tabulix takes none of them.
extern const char OVERRIDE_FILE_TEXT[];

// Hands one record per food of the release (release.h) to the text
// database (textdb.h).
void write_data_files();

#endif
