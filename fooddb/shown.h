// Text from a user or a store as a message or a table shows it: one line
// that no byte of it can disturb.
#ifndef FOODDB_SHOWN_H
#define FOODDB_SHOWN_H

#include <string>

// The text with each control byte (below 32, and 127) shown as a caret
// and the letter it stands for (^J for a line end, ^[ for escape), and
// each control character of the range U+0080 to U+009F, and each byte
// that is no part of a UTF-8 character, as U+FFFD.
std::string shown(const std::string &text);

#endif
