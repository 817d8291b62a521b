#include "tabulix_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "errors.h"

// The error helpers of fooddb/errors.cpp, which the fuzz build leaves out:
// the same messages, codes and cleanups (the removal of a temporary file),
// but the run jumps back to the target instead of ending the process.
// Nothing is done to the process's streams or signals.

constexpr int MAX_CLEANUPS = 8;
static Cleanup cleanups[MAX_CLEANUPS];
static int cleanup_count;

void add_cleanup(Cleanup cleanup)
{
    if (cleanup_count < MAX_CLEANUPS)
        cleanups[cleanup_count++] = cleanup;
}

void remove_cleanup(Cleanup cleanup)
{
    for (int i = cleanup_count - 1; i >= 0; i--) {
        if (cleanups[i] == cleanup) {
            for (int j = i; j + 1 < cleanup_count; j++)
                cleanups[j] = cleanups[j + 1];
            cleanup_count--;
            return;
        }
    }
}

static void run_cleanups()
{
    while (cleanup_count > 0)
        cleanups[--cleanup_count]();
}

void start_program(const char *) {}

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fuzz::record_message(format, args);
    va_end(args);
    run_cleanups();
    fuzz::end_of_run(code, true);
}

void warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    char text[1024];
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (getenv("NUTR_FUZZ_VERBOSE"))
        fputs(text, stderr);
}

void end_program(int code)
{
    run_cleanups();
    fuzz::end_of_run(code, false);
}

namespace fuzz {

// Descriptors below this are watched; a run opens a few at most.
constexpr int WATCHED_DESCRIPTORS = 256;
static bool open_before[WATCHED_DESCRIPTORS];

void note_descriptors()
{
    for (int fd = 0; fd < WATCHED_DESCRIPTORS; fd++)
        open_before[fd] = fcntl(fd, F_GETFD) != -1;
}

int close_new_descriptors()
{
    int n = 0;
    for (int fd = 0; fd < WATCHED_DESCRIPTORS; fd++) {
        if (!open_before[fd] && fcntl(fd, F_GETFD) != -1) {
            close(fd);
            n++;
        }
    }
    return n;
}

}  // namespace fuzz
