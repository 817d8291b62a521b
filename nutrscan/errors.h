// Every message that ends a run of nutrscan goes through here.
#ifndef NUTRSCAN_ERRORS_H
#define NUTRSCAN_ERRORS_H

// Writes the message to the standard error stream and ends the run.
[[noreturn]] void fail(int code, const char *format, ...)
    __attribute__((format(printf, 2, 3)));

// Ends the run with code, after the standard output has been written out;
// when it cannot be, the run fails instead.
[[noreturn]] void end_run(int code);

// Writes out the standard output; when it cannot be, the run fails.
void check_output();

// Makes sure descriptors 0, 1 and 2 are taken, so that no file the run
// opens can stand in for a closed standard stream.
void guard_standard_streams();

#endif
