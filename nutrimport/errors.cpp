/*
 * Prints messages on standard error behind one prefix; a failure then discards the database being
 * built and ends the run, and the table variants put file name and line in front and finish
 * through fail.
 */
#include "errors.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "dbdir.h"

static void say(const char *format, va_list args)
{
    fputs("nutrimport: ", stderr);
    vfprintf(stderr, format, args);
}

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args);
    va_end(args);
    discard_database();
    exit(code);
}

void warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args);
    va_end(args);
}

void fail_table(const SrFile *file)
{
    fail(file->read_failed ? EXIT_FILE : EXIT_BAD, "%s:%ld: %s\n", file->table->file_name,
         file->line_number, file->error);
}

void fail_line(const SrFile *file, const char *format, ...)
{
    // Formatted first because fail takes arguments, not a va_list; text beyond SR_ERROR_SIZE is
    // cut.
    char text[SR_ERROR_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fail(EXIT_BAD, "%s:%ld: %s\n", file->table->file_name, file->line_number, text);
}
