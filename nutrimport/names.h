// Food names and portion texts as the database stores them: plain ASCII,
// no double quote, short enough for the readers' buffers.
#ifndef NUTRIMPORT_NAMES_H
#define NUTRIMPORT_NAMES_H

#include <cstddef>

#include "format.h"

// The food name for a long description: upper case, Latin-1 letters
// folded to ASCII, each double quote written as two single quotes, control
// characters as blanks, no comma at the start nor two in a row, at most 119
// bytes cut after a whole word, no blank or comma at the end.  Empty when
// the description holds nothing to show.
void make_food_name(const char *description, char *name);

// The text of a common portion, "AMOUNT DESCRIPTION" ("0.5 cup"), with the
// description's case kept and otherwise the rules of a food name, at most
// 49 bytes.  When both are empty it is the gram weight ("28.35 g").
void make_portion_text(const char *amount, const char *description, const char *grams,
                       char *text);

// A decimal amount written short: ".5" -> "0.5", "1.000" -> "1", "02" -> "2".
// amount is digits with at most one point; out has size bytes.
void short_amount(const char *amount, char *out, size_t size);

#endif
