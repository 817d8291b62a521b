// How every program of the database starts, reports and ends: one family
// of messages, the work that must be undone however a run ends (a
// temporary file, the terminal's settings), and the standard streams made
// safe to use.
#ifndef FOODDB_ERRORS_H
#define FOODDB_ERRORS_H

#include <signal.h>

// Exit codes: 1 when a file cannot be opened, read, written or put in
// place, 2 for bad arguments and for bad content in a file read.
constexpr int EXIT_FILE = 1;
constexpr int EXIT_BAD = 2;

// First thing in main.  Takes descriptors 0 to 2 on /dev/null where they
// are closed, so that no file the run opens stands in for a standard
// stream; ignores SIGPIPE and SIGXFSZ, so that a closed pipe or a file
// size limit is a failed write that the run reports; makes SIGINT,
// SIGTERM, SIGHUP and SIGQUIT run the cleanups before they end the
// program; and, where standard output or standard error is a terminal,
// shows the control bytes written to it (tab and newline aside) as ^X.
// prefix comes before every message of fail and warn ("" for none);
// options is 0 or MESSAGES_SHOWN.
void start_program(const char *prefix, int options = 0);

// A message of fail and warn shows each control byte of its text as
// shown() does (shown.h) wherever standard error goes, a pipe or a file
// as well as a terminal; only the line end that closes it stays one.
// Without it the bytes are written as they are.
constexpr int MESSAGES_SHOWN = 1;

// From then on a standard output whose reader has gone (a closed pipe, as
// with "| head") ends the run quietly: no message, the cleanups, and the
// end by SIGPIPE that grep and git have, even where the caller of the
// program ignored the signal.  For a run that only reports; any other
// failed write stays the message of end_program.
void end_quietly_when_reader_leaves();

// The message on the standard error stream, and the run ends with code.
[[noreturn]] void fail(int code, const char *format, ...) __attribute__((format(printf, 2, 3)));

// The message on the standard error stream; the run goes on.
void warn(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Ends the run with code after the cleanups, once the standard output is
// written out; when it cannot be, "Can't write to standard output!" is
// the message and the code at least 1.
[[noreturn]] void end_program(int code);

// Writes out what the standard output holds, for a run whose change
// stands only once its confirmation is written; false when it cannot be,
// and then what was not written is dropped, for the caller's own message
// (end_program adds none).
bool standard_output_written();

// Work that every end of the run does, in the reverse order of its
// registration: at end_program, at fail and at a signal that ends the
// program, so it must be safe in a signal handler.  Up to 8 at a time.
using Cleanup = void (*)();
void add_cleanup(Cleanup cleanup);
void remove_cleanup(Cleanup cleanup);

// Holds off the signals that end the run (INT, TERM, HUP, QUIT), keeping
// the mask before in *before for release_ending_signals: for work that a
// signal must find either not begun or done, such as making a file and
// noting it for removal.
void hold_ending_signals(sigset_t *before);
void release_ending_signals(const sigset_t *before);

#endif
