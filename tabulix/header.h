// A data file's header line, as the index needs it: the record number,
// the food's name and the number of nutrient lines that follow.
#ifndef TABULIX_HEADER_H
#define TABULIX_HEADER_H

#include <cstddef>

struct HeaderFields {
    long record_number;
    const char *name;           // inside the line, without its quotes
    size_t name_length;
    long nutrient_line_count;
};

// Takes a header line apart; the line is left as it stands.  Fields end
// at commas, and a run of commas between two fields counts as one.  The
// name runs from the double quote that opens field 2 to the first double
// quote that is followed by a comma, so its own commas stay exactly as
// they stood.  False when the line is no header: field 2 does not open
// with a double quote, the name never closes, no count field follows it,
// or the count is negative.
bool read_header(const char *line, HeaderFields &fields);

#endif
