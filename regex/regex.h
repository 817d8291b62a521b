// Basic regular expressions compiled into a compact byte program.
//
// re_compile writes a program into a buffer the caller owns; re_step
// answers whether a zero-terminated text holds a match anywhere.  The
// dialect, the element layout and the error numbers are described in
// compile.cpp and in the nutrscan(1) manual page.
#ifndef NUTR_REGEX_H
#define NUTR_REGEX_H

#include <cstddef>

// Size of the program buffer the food search compiles into.
constexpr int RE_PROGRAM_SIZE = 256;
// Groups \( \) a pattern may open, and back-references \1 .. \9.
constexpr int RE_MAX_GROUPS = 9;

// Set when the last compiled pattern began with '^'.
extern bool re_anchored;
// Text positions recorded by the last match.
extern const char *re_group_start[RE_MAX_GROUPS];
extern const char *re_group_end[RE_MAX_GROUPS];
extern const char *re_match_start;
extern const char *re_match_end;

// Compiles pattern (ending at its terminating zero, at delimiter, or at a
// newline) into buffer .. buffer_end.  Returns 0 on success or the error
// number; writes nothing at or past buffer_end.
int re_try_compile(const char *pattern, unsigned char *buffer,
                   unsigned char *buffer_end, int delimiter);

// As re_try_compile, but a bad pattern writes "REGERR! - N" to the
// standard error stream and ends the program with exit code 1.
void re_compile(const char *pattern, unsigned char *buffer,
                unsigned char *buffer_end, int delimiter);

// 1 when the program matches somewhere in text, else 0.
int re_step(const char *text, const unsigned char *program);

// Set when the last re_step gave up on its text before it could answer (a
// pattern with back-references that would need too much work); it then
// returned 0.
extern bool re_gave_up;

// The longest text that every match of the program holds, made only of
// characters that allowed accepts, cut to size - 1 characters; copied
// into text and terminated when size is above 0.  Returns its length: 0
// when there is none, and for a program with a back-reference.
size_t re_needed_text(const unsigned char *program, bool (*allowed)(unsigned char), char *text,
                      size_t size);

// 1 when the program from element on matches text from position on.
int re_advance(const char *position, const unsigned char *element);

#endif
