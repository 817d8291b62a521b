/*
 * Turns a fault in a table into a message with its file name and line number, and ends the run.
 */
#include "table_errors.h"

#include <cstdarg>
#include <cstdio>

void fail_table(const SrFile *file)
{
    // The exit code separates a failed read from bad content.
    fail(file->read_failed ? EXIT_FILE : EXIT_BAD, "%s:%ld: %s\n", file->table->file_name,
         file->line_number, file->error);
}

void fail_line(const SrFile *file, const char *format, ...)
{
    char text[SR_ERROR_SIZE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    fail(EXIT_BAD, "%s:%ld: %s\n", file->table->file_name, file->line_number, text);
}
