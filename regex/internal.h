// The compiled program: element codes and their bytes, shared by the
// compiler, the matcher and the tests.
//
// A program is a run of elements ending with RE_END.  Each element is a
// code byte followed by its operands:
//
//   RE_GROUP_START  [ 2][n]             n = group 0..8; records where it starts
//   RE_GROUP_END    [24][n]             records where group n ends
//   RE_CHAR         [ 4][c]             one character equal to c
//   RE_ANY          [ 8]                one character, not the end of the text
//   RE_SET          [12][m0]..[m15]     one character whose low seven bits
//                                       select a set bit: code k is bit
//                                       (1 << k % 8) of m[k / 8]; bit 0 of m0
//                                       is never set
//   RE_EOL          [20]                the end of the text
//   RE_BACKREF      [36][n]             the text group n matched, again
//   RE_END          [22]                the match succeeds here
//
// A repeat is a flag OR-ed into the code of the element it applies to:
//
//   RE_STAR  (1)  zero or more:    [ 5][c]  [ 9]  [13][map]  [37][n]
//   RE_RANGE (3)  min to max:      [ 7][c][min][max]  [11][min][max]
//                                  [15][map][min][max]
//
// The counts are unsigned bytes, min 0..254, max min..254 or
// RE_NO_UPPER_BOUND.  Because 3 holds the bit of 1, a range on a starred
// element gives the range code, and '*' after a range changes nothing.
#ifndef NUTR_REGEX_INTERNAL_H
#define NUTR_REGEX_INTERNAL_H

#include "regex.h"

#include <cstddef>
#include <cstdint>

constexpr unsigned char RE_GROUP_START = 2;
constexpr unsigned char RE_CHAR = 4;
constexpr unsigned char RE_ANY = 8;
constexpr unsigned char RE_SET = 12;
constexpr unsigned char RE_EOL = 20;
constexpr unsigned char RE_END = 22;
constexpr unsigned char RE_GROUP_END = 24;
constexpr unsigned char RE_BACKREF = 36;

constexpr unsigned char RE_STAR = 1;
constexpr unsigned char RE_RANGE = 3;

// Bytes of a set's bit map, and bits in it (codes 0..127).
constexpr int RE_SET_BYTES = 16;
// A maximum count byte of 255 means "no upper bound"; the matcher then
// allows this many optional repeats.
constexpr unsigned char RE_NO_UPPER_BOUND = 255;
constexpr int RE_OPEN_RANGE_EXTRA = 20000;

// Bytes an element with this code takes, operands and counts included;
// 0 for a byte that is no element code.
inline int re_element_size(unsigned char code)
{
    switch (code) {
    case RE_ANY: case RE_ANY | RE_STAR: case RE_EOL: case RE_END:
        return 1;
    case RE_CHAR: case RE_CHAR | RE_STAR: case RE_GROUP_START:
    case RE_GROUP_END: case RE_BACKREF: case RE_BACKREF | RE_STAR:
        return 2;
    case RE_ANY | RE_RANGE:
        return 3;
    case RE_CHAR | RE_RANGE:
        return 4;
    case RE_SET: case RE_SET | RE_STAR:
        return 1 + RE_SET_BYTES;
    case RE_SET | RE_RANGE:
        return 3 + RE_SET_BYTES;
    }
    return 0;
}

// Counts every compile, so the matcher knows when tables it keeps about
// a program may be out of date.
extern unsigned re_compile_serial;

// Steps (characters taken by repeats, and tries of what follows them) a
// search makes before the matcher sets its failure memo up; tests set 0
// to run every search with the memo.
extern ptrdiff_t re_memo_after;

// The matcher's working values for a ranged element.
struct ReRange {
    int minimum;
    int extra;  // optional repeats after the minimum
};

// Loads the working values from the two count bytes at counts.
ReRange re_get_range(const unsigned char *counts);

// 1 when the n characters at a equal those at text, also when n is 0.
// Compares byte by byte and stops at the first difference or at the end
// of text, so a short text is never read past its terminating zero.
int re_same_text(const char *a, const char *text, ptrdiff_t n);

// The search plan (plan.cpp): the runs of plain characters and the sets
// that every match holds, in program order.
constexpr int RE_PLAN_PROGRAM = 4 * RE_PROGRAM_SIZE;  // bytes of program looked at
constexpr int RE_PLAN_ITEMS = 32;
constexpr int RE_PLAN_SETS = 8;
constexpr int RE_PLAN_TAKES = 16;  // tables of starred and ranged sets
constexpr int RE_PLAN_RUN = 255;  // characters of one run at most
constexpr int RE_PLAN_WIDTH = 64;  // characters of a fixed-width program at most

struct RePlanItem {
    const char *run;     // zero-terminated characters in a row, or nullptr
    const bool *table;   // for a set: its members by code, and code 0
    int length;          // characters the item takes: of the run, or members
                         // of the set in a row
    int offset;          // from the match start when fixed, else -1
    int guard;           // the run's rarest character, looked for first
    int second;          // the next rarest (a run of two or more), checked with it
    bool pair;           // looked for by both (else by the rarest alone)
    bool common;         // found in most texts: not worth a look first
    int frequency;       // how often its rarest character (a set: any member)
                         // is met, as re_char_frequency counts
    int ranges;          // a set's members as 1 or 2 ranges of codes, or 0
    unsigned char range_low[2];
    unsigned char range_high[2];
    uint64_t lanes_below[2];  // the ranges' ends, in every byte of a word
    uint64_t lanes_above[2];
    // For the 16-byte test: a code c (its low seven bits) is in range r
    // when (c + shift[r]) as a signed byte is below bound[r].
    alignas(16) unsigned char shift[2][16];
    alignas(16) unsigned char bound[2][16];
};

struct RePlan {
    bool usable;    // false: search without the plan
    bool backref;   // a back-reference in the first RE_PROGRAM_SIZE bytes
    bool literal;   // the program is its one run: plain characters only
    bool fixed;     // every element takes one character (or a set number of
                    // them): a match is width characters, each taken by the
                    // table of its place, and the text's end after them
                    // when at_end
    bool at_end;
    int width;
    const bool (*places)[256];
    int count;
    int leading;    // the first items, those with a fixed offset
    int scan;       // the leading item starts are found by, or -1
    int rare;       // an item far rarer than the first looked for, looked
                    // for in the whole text before the others, or -1
    RePlanItem items[RE_PLAN_ITEMS];
};

// The plan of the program, kept while the same bytes come again at the
// same address with no compile in between.
const RePlan *re_plan_for(const unsigned char *program);

// The table by character code (false at 0) of the starred or ranged set
// at e, when program is the one the plan was last worked out for; else
// nullptr.  Valid while that program is searched.
const bool *re_take_table(const unsigned char *program, const unsigned char *e);

// The first position from p on where the item stands, or nullptr.
// *text_end is where the text's terminating zero stands, or nullptr until
// a search needs it and sets it.
const char *re_find_item(const RePlanItem *item, const char *p, const char **text_end);

#endif
