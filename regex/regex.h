// Basic regular expressions compiled into a compact byte program.
//
// re_compile writes a program into a buffer the caller owns; re_step
// answers whether a zero-terminated text holds a match anywhere, and
// where; re_matches answers only yes or no, for the food search.  The
// dialect, the element layout and the error numbers are described in
// compile.cpp, program.h and the nutrscan(1) manual page; engines.h is the
// map of how a search is made.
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
// number (compile.cpp lists them) for the caller to report; writes
// nothing at or past buffer_end.
int re_compile(const char *pattern, unsigned char *buffer,
               unsigned char *buffer_end, int delimiter);

// 1 when the program matches somewhere in text, else 0; a match is the
// leftmost one, with the marks plain backtracking gives.
int re_step(const char *text, const unsigned char *program);

// 1 when the program from element on matches text from position on.
int re_advance(const char *position, const unsigned char *element);

// A run of span characters that every match holds, tested by the count
// tests of the plan's piece_chars from first on: at the text's start, at
// its end, or anywhere after the piece before.
struct RePiece {
    int first, count, lead, span;  // lead: the test made first, or -1
    bool at_start, at_end;
};
// A test of a piece's character at offset: one the element takes or,
// where back is above 0, the character back places before it (a
// back-reference to a group the piece holds whole).
struct RePieceChar {
    const unsigned char *element;
    short offset, back;
};

// Pieces a plan holds; a program with more has the first of them tested.
constexpr int RE_MAX_PIECES = RE_PROGRAM_SIZE / 2;

// What a search of one program needs to know about it, worked out once
// by re_plan from the program and re_anchored as the last compile left
// them.  The program must stay unchanged while the plan is used.
struct RePlan {
    const unsigned char *program;
    bool anchored;
    // How it is searched, chosen once by re_choose (engines.h).
    int engine;                   // the memo of the walk
    long work;                    // tries before the search gives up
    bool side_by_side;            // starts tried side by side
    // The pieces every match holds, in order (analysis.cpp).
    int piece_count;
    RePiece pieces[RE_MAX_PIECES];
    RePieceChar piece_chars[RE_PROGRAM_SIZE];
};

void re_plan(const unsigned char *program, RePlan *plan);

// Whether the planned program matches somewhere in text: the answer of
// re_step, without its positions.  It may give up only on a program with
// back-references after a bounded amount of work; it then returns false
// and sets re_gave_up.
bool re_matches(const char *text, const RePlan *plan);

// A set of characters of which every match holds a run: those of the
// element that takes the fewest (and, among those, the longest run)
// among the elements that take a character in every match, with the
// least number of them it takes in a row.  Returns that number, 0 with
// no character set when the program has no such element.
int re_needed_run(const RePlan *plan, bool takes[256]);

// Set when the last re_step or re_matches gave up on its text before it
// could answer; it then returned 0.
extern bool re_gave_up;

// The texts that every match of the planned program holds, made only of
// characters that allowed accepts, each passed to found with its length
// (not terminated), in the order the program takes them.
void re_needed_texts(const RePlan *plan, bool (*allowed)(unsigned char),
                     void (*found)(const char *text, size_t length, void *data), void *data);

#endif
