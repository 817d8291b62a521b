// What every fuzz target of nutrscan and tabulix shares: a scratch
// directory that the code under test reads its files from, the jump back
// from the programs' error helpers, and a watch over the streams the code
// opens.
//
// The programs end the run with exit() on every error.  In the fuzz build
// their error helpers (fooddb's errors.cpp) are replaced here by ones that
// jump back to the target, so error
// paths are fuzzed like the others.  The streams that a run leaves open on
// its way out are closed here, and a stream left open by a call that
// returned normally is a fault.
#ifndef NUTR_FUZZ_HARNESS_H
#define NUTR_FUZZ_HARNESS_H

#include <csetjmp>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace fuzz {

// Where the error helpers jump to, while a guarded call runs.
extern jmp_buf run_end;
extern bool run_end_armed;
// How the last guarded call ended: the exit code the program gave and its
// message (cut to the buffer).
extern int exit_code;
extern char message[4096];

// Runs call; ok becomes false when the call ended the run through an
// error helper, true when it returned.
#define FUZZ_GUARDED(ok, call)                  \
    do {                                        \
        fuzz::exit_code = -1;                   \
        fuzz::message[0] = '\0';                \
        fuzz::run_end_armed = true;             \
        if (setjmp(fuzz::run_end) == 0) {       \
            call;                               \
            ok = true;                          \
        } else {                                \
            ok = false;                         \
        }                                       \
        fuzz::run_end_armed = false;            \
    } while (0)

// Called by the replaced error helpers with their message: keeps it (and
// shows it when NUTR_FUZZ_VERBOSE is set).
void record_message(const char *format, va_list args);

// Called by the replaced error helpers: records how the run ended and
// jumps back.  A failure must carry a message and an exit code of 1 or 2;
// a normal end (from end_run) the code 0.
[[noreturn]] void end_of_run(int code, bool failure);

// Stops the fuzzer with a report: a property of the code did not hold.
[[noreturn]] void fault(const char *what);

// Enters the scratch directory (made on the first call) and removes what
// an earlier input left in it.  leave() goes back to where the process
// started, so that the fuzzer's own files land where it was asked to.
void enter();
void leave();

void write_file(const char *name, const uint8_t *data, size_t size);
void write_text(const char *name, const char *text);
// Reads a whole file into buf (size bytes); the length read, or -1 when
// the file cannot be read or does not fit.
long read_file(const char *name, char *buf, size_t size);
// Names in the directory that begin with prefix, beyond the one called
// exactly prefix.
int count_files_with_prefix(const char *prefix);

// Streams opened with fopen or fdopen since the input began and not yet
// closed; close_open_files() closes them.
int open_files();
void close_open_files();

// Notes the descriptors open now; new_descriptors() counts those opened
// since, close_new_descriptors() closes them and returns how many there
// were.  The code under test reads through descriptors.
void note_descriptors();
int new_descriptors();
int close_new_descriptors();

}  // namespace fuzz

#endif
