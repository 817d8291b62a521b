// The index file and the food search.
#ifndef NUTRSCAN_SEARCH_H
#define NUTRSCAN_SEARCH_H

#include <cstddef>
#include <cstdio>

#include "text.h"

// A food name of at most 119 characters and its terminator.
constexpr int FOOD_NAME_SIZE = 120;

// The name of the index line being looked at.
extern char food_name[FOOD_NAME_SIZE];
// The fields of that line after its name.
extern FieldReader index_fields;
// The index file, open from the start of the search to the end of the run.
extern FILE *index_file;

// Reads a double-quoted name from the start of line into dest (cut to
// FOOD_NAME_SIZE - 1 characters), leaving fields just behind it.  Returns
// false when the name has no closing double quote; dest then holds what
// the line had.
bool read_quoted_name(char *line, FieldReader &fields, char *dest);

// The longest text of plain characters (letters, digits, blanks and the
// marks -'/&%()) that every name the compiled program matches holds as it
// stands, copied into text (size bytes, cut to fit) and terminated;
// returns its length, 0 when the program has no such text.  The search
// passes over the index lines that lack it.
size_t needed_text(const unsigned char *program, char *text, size_t size);

// Finds every food whose name matches run.food_pattern and shows it.
void search_foods();

// The names the matcher gave up on so far, after a warning on the
// standard error stream that tells how many when there are any.
int names_passed_over();

#endif
