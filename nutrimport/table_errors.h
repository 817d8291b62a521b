// The messages of a fault in a table of the release; every other message
// goes through fail and warn of the database's library, with the prefix
// "nutrimport: ".  A failure removes the half-built database before the
// run ends (dbdir.h), so the database directory is left as it was.
#ifndef NUTRIMPORT_TABLE_ERRORS_H
#define NUTRIMPORT_TABLE_ERRORS_H

#include "errors.h"
#include "sr.h"

// The error that the table's reader set, with the file name and the line:
// "nutrimport: FOOD_DES.txt:12: ...".
[[noreturn]] void fail_table(const SrFile *file);

// A fault in the content of the current line of a table.
[[noreturn]] void fail_line(const SrFile *file, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

#endif
