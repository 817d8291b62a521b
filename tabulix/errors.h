// Every message of tabulix goes through here.
#ifndef TABULIX_ERRORS_H
#define TABULIX_ERRORS_H

// Writes the message to the standard error stream, removes the file
// named by discard_on_failure, if any, and ends the run with code.
[[noreturn]] void fail(int code, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Writes the message to the standard error stream; the run goes on.
void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Names the file that a failing run removes (the index being built), or
// none with nullptr.  The path is kept, not copied.
void discard_on_failure(const char *path);

#endif
