// Every message of nutrimport goes through here.  A failure removes the
// half-built database before the run ends, so the database directory is
// left as it was.
#ifndef NUTRIMPORT_ERRORS_H
#define NUTRIMPORT_ERRORS_H

#include "sr.h"

// Exit codes: 1 when a file cannot be opened, read, written or put in
// place, 2 for bad arguments and for bad content in the release's tables.
constexpr int EXIT_FILE = 1;
constexpr int EXIT_BAD = 2;

// "nutrimport: " and the message on the standard error stream; the run
// ends with code.
[[noreturn]] void fail(int code, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// The same, and the run goes on.
void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));

// The error that the table's reader set, with the file name and the line:
// "nutrimport: FOOD_DES.txt:12: ...".
[[noreturn]] void fail_table(const SrFile *file);

// A fault in the content of the current line of a table.
[[noreturn]] void fail_line(const SrFile *file, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

#endif
