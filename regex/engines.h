// How a search is made: the map of regex/.
//
//   regex.h            the public entries: compile, re_step, re_plan and
//                      re_matches, re_needed_texts and re_needed_run
//   program.h          the compiled program: element codes and layout
//   compile.cpp        the pattern compiler
//   walk.cpp           the one walk: backtracking exactly as the matching
//                      rules say, element by element, every repeat
//                      longest first, with the memo of the plan's engine.
//                      With the memo off (the plain walk) it states the
//                      answers, the match positions and the group marks;
//                      building with -DNUTR_PLAIN_WALK=ON makes it the
//                      only engine.  Without back-references the memo is
//                      a bit per element and text position, so a search
//                      costs at most O(program x text) tries of the rest
//                      after a repeat.  A match may start at any place.
//   backref_walk.cpp   the memo for programs with back-references:
//                      failures keyed also by the group texts that later
//                      back-references read (a rest without a repeat is
//                      not remembered), within a bound of work; and
//                      the yes-or-no search, which tries the start
//                      positions side by side and the repeats both
//                      shortest first and longest first, with a growing
//                      allowance, so it finds a match wherever a short or
//                      a long choice of group texts gives one quickly.
//   search.cpp         re_step, re_advance and re_matches; the one
//                      choice of how a program is searched (re_choose),
//                      its plan, and the search as the plan says.
//   analysis.cpp       what every match holds: the pieces a text must
//                      have a place for, re_needed_texts, re_needed_run.
//
// Every engine is the plain walk with tries left out that cannot succeed,
// so each gives the walk's answer; re_step's engines also try what is left
// in the walk's order, and so give its match and marks.
#ifndef NUTR_REGEX_ENGINES_H
#define NUTR_REGEX_ENGINES_H

#include "program.h"
#include "regex.h"

#include <climits>
#include <cstdint>

enum ReEngine { RE_ENGINE_PLAIN_WALK, RE_ENGINE_MEMO_WALK, RE_ENGINE_BACKREF_WALK };

// The one choice of how a program is searched: the engine (the memo of
// its walk), its work limit, the order of its tries and whether its pieces
// are looked for first, written into plan.  positions: whether the search
// must give the leftmost match and its marks (re_step) or only yes or no
// (re_matches).
void re_choose(const unsigned char *program, bool positions, RePlan *plan);

// The elements a walk of the program can reach: up to its RE_END, or up
// to a byte that is no element, where every walk fails.
inline const unsigned char *re_next_element(const unsigned char *e)
{
    int size = re_element_size(*e);
    return size == 0 || *e == RE_END ? nullptr : e + size;
}

// Bits of the bit memo of walk.cpp: one per element byte and
// text position covered.  Rows and positions beyond it are walked
// without the memo.
constexpr int RE_MEMO_BITS = 1 << 19;
// Failures the back-reference engine remembers in one search, and the
// texts it keeps them for (positions are stored in 16 bits).  Some
// patterns of four groups and a few stars meet a hundred thousand on one
// name; the table (2.9 MB) is touched only by searches that keep them.
constexpr int RE_FAILURES = 1 << 16;
constexpr ptrdiff_t RE_FAILURE_TEXT = 32767;
// Tries of the rest of the program the back-reference engine makes for
// one text before it gives up.  Some 20 ns each: a search gives up well
// within a second.
constexpr long RE_WORK_LIMIT = 1L << 22;

// A failure the back-reference engine met: the walk from element at
// position failed with these group texts (or marks) in force.
struct ReFailure {
    uint32_t search;  // the search it belongs to; others are empty
    uint16_t element;
    int16_t position;
    int16_t mark[RE_MAX_GROUPS];
    int16_t length[RE_MAX_GROUPS];
};

// The state of one search, whichever engine makes it.
struct ReSearch {
    const char *text;
    const unsigned char *program;
    const RePlan *plan;
    // The marks of the walk so far; on success, those of the match.
    const char *start[RE_MAX_GROUPS];
    const char *end[RE_MAX_GROUPS];
    const char *match_start;
    const char *match_end;
    // Tries left before the search gives up, and whether it did.
    long work_left;
    bool out_of_work;
    // The order in which a repeat tries the rest (longest first but in
    // re_backref_matches).
    bool shortest_first;

    // Whether the memo of the search's engine is set up.
    bool memo_ready;
    // walk.cpp: bit row * memo_width + position is set when the walk
    // from the element at byte row failed at that position.
    ptrdiff_t memo_rows;
    ptrdiff_t memo_width;
    uint64_t memo[RE_MEMO_BITS / 64];

    // backref_walk.cpp: for each element byte, the groups whose start and
    // end marks the rest of the program reads and whether the rest holds
    // a repeat, and the failures met.
    ptrdiff_t program_length;
    uint16_t reads_start[4 * RE_PROGRAM_SIZE];
    uint16_t reads_end[4 * RE_PROGRAM_SIZE];
    bool repeats_after[4 * RE_PROGRAM_SIZE];
    uint32_t serial;
    ReFailure failures[RE_FAILURES];
};

// Sets s up for a search of text with the planned program.
void re_begin_search(ReSearch *s, const char *text, const RePlan *plan);

// Searches text as the plan says, in s: the answer, with the match and
// its marks in s when the plan keeps the walk's order; sets re_gave_up.
bool re_search_text(ReSearch *s, const char *text, const RePlan *plan);


// The pieces of the planned program, written into the plan, and whether
// text has a place for every one of them (see analysis.cpp).
void re_plan_pieces(RePlan *plan);
bool re_holds_pieces(const RePlan *plan, const char *text);

// The walk searches s->text as re_step does, with the memo of the plan's
// engine: 1 with the match in s, or 0.  The plain walk and the
// back-reference memo give up when s->work_left runs out, setting
// s->out_of_work.
int re_walk_search(ReSearch *s);
int re_walk(ReSearch *s, const char *p, const unsigned char *e);
// The walk from e at p after a repeat, unless the failure memo with group
// texts knows it fails; counts against s->work_left.
int re_backref_try(ReSearch *s, const char *p, const unsigned char *e);
// The length of the text group g holds; a group not closed holds none.
ptrdiff_t re_held(const ReSearch *s, int g);
// Yes or no only, in whatever order finds a match soonest.
bool re_backref_matches(ReSearch *s);

#endif
