// The name override file "ah8-man.dat": names that take the place of a
// food's data-file name in the index.
#ifndef TABULIX_OVERRIDES_H
#define TABULIX_OVERRIDES_H

#include "format.h"

constexpr int MAX_OVERRIDES = 800;       // name slots; 799 lines per file
constexpr int OVERRIDE_NAME_MAX = 76;    // characters of a name

// One line of the override file, read by its columns: the record number
// from columns 1 to 6 only, the name from column 8 to the end of the line.
struct OverrideLine {
    long record_number;
    char *name;   // inside the line; line end and trailing blanks cut off
};

// Reads a line as read_line stored it; the line is cut in place.
OverrideLine read_override_columns(char *line);

// Loads the override names of one data file's file number, replacing
// those of the file before.  The override file (path) is opened at the first load
// and kept open until close_overrides; each later load reads it again from
// its start.  A line whose name the index could not give
// back as it stands (one holding a double quote before a comma) is passed
// over like a line of another file.  Ends the run when the override file
// cannot be opened or read, a name is too long or the file number has too
// many lines.
void load_overrides(int file_number, const char *path = OVERRIDE_FILE_NAME);

// Closes the override file (a run that ends through fail closes it too);
// the next load opens it again.
void close_overrides();

// The override name of serial in the file last loaded, or nullptr when
// the food keeps its own name.
const char *override_name(int serial);

#endif
