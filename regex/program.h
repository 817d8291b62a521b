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
#ifndef NUTR_REGEX_PROGRAM_H
#define NUTR_REGEX_PROGRAM_H

#include "regex.h"

#include <cstddef>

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

// Whether text character c is one the plain, starred or ranged character,
// any character or set at e takes.  The terminating zero never is.
inline bool re_takes(const unsigned char *e, unsigned char c)
{
    switch (*e & ~RE_RANGE) {
    case RE_CHAR:
        return c != 0 && c == e[1];
    case RE_ANY:
        return c != 0;
    case RE_SET:
        return c != 0 && ((e[1 + ((c & 127) >> 3)] >> (c & 7)) & 1) != 0;
    }
    return false;
}

#endif
