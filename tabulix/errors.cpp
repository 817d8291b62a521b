#include "errors.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

static const char *discard_path;

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    // A half-built index must never take the place of a good one.
    if (discard_path != nullptr)
        unlink(discard_path);
    exit(code);
}

void warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

void discard_on_failure(const char *path)
{
    discard_path = path;
}
