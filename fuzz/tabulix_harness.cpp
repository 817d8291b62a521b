#include "tabulix_harness.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "errors.h"

// The error helpers of errors.cpp, which the fuzz build leaves out: the
// same messages, codes and removal of the half-built index, but the run
// jumps back to the target instead of ending the process.

static const char *discard_path;

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fuzz::record_message(format, args);
    va_end(args);
    if (discard_path != nullptr)
        unlink(discard_path);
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

void discard_on_failure(const char *path)
{
    discard_path = path;
}

namespace fuzz {

const char *discarded_path()
{
    return discard_path;
}

}  // namespace fuzz
