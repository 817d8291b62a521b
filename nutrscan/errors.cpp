#include "errors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "terminal.h"

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
    end_run(code);
}

static bool output_failed()
{
    return fflush(stdout) != 0 || ferror(stdout);
}

void check_output()
{
    if (output_failed()) {
        fputs("Can't write to standard output!\n", stderr);
        restore_terminal();
        exit(1);
    }
}

void end_run(int code)
{
    restore_terminal();
    if (output_failed()) {
        fputs("Can't write to standard output!\n", stderr);
        if (code == 0)
            code = 1;
    }
    // The stream is written out; nothing is left for exit to lose.
    exit(code);
}

void guard_standard_streams()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1) {
            // Read-only on purpose: output to a closed stream must fail,
            // not vanish.
            int null_fd = open("/dev/null", fd == 2 ? O_WRONLY : O_RDONLY);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}
