// The amount of a food that a user asks for: grams, another unit of
// weight, or one of the food's household portions.
#ifndef NUTRDB_AMOUNT_H
#define NUTRDB_AMOUNT_H

#include <string>
#include <vector>

#include "reference.h"

using foodstore::Portion;

struct AmountChoice {
    bool ok;
    double grams;
    std::string portion;   // what the heading names: "150 g", "2 large", ...
    std::string error;     // when !ok: why, for one line on standard error
};

// Reads the words of an amount (one argument or several, joined by
// blanks).  The grammar, case aside:
//   NUMBER [UNIT]            grams (g, gram, grams), oz, lb, kg and their
//                            long names; no unit means grams
//                            NUMBER is a decimal (150, 0.5), a fraction of
//                            whole numbers (1/2, 3/2) or a vulgar fraction
//                            (U+00BC..U+00BE, U+2150..U+215E), or a whole
//                            number and a fraction less than one after it or
//                            blanks (1 1/2, 1½, 1 ½); the heading shows a
//                            fraction in ASCII, "1 1/2 cup"
//   -N | #N                  the food's Nth portion
//   [NUMBER] DESCRIPTION     the portion whose description is DESCRIPTION
//                            or begins with it, NUMBER times its amount's
//                            unit (1 when left out)
// An empty amount is 100 grams.  A description that begins more than one
// portion's, and none's exactly, is ambiguous and refused.
AmountChoice choose_amount(const std::vector<std::string> &words,
                           const std::vector<Portion> &portions);

// A plain decimal number (digits with at most one point, no sign, no
// exponent) at the start of text: its value and length, 0 for none.  The
// amount grammar's NUMBER is one, and so is a figure of food add.
size_t read_number(const std::string &text, double *value);

// Text in ASCII lower case, and text without the blanks and tabs around
// it, as the amount grammar reads its words; the readers of portions,
// foods and recipes read theirs so too.
std::string lower_case(const std::string &text);
std::string trimmed(const std::string &text);
// The words one blank apart, as an amount or a search typed in several
// arguments is kept.
std::string joined(const std::vector<std::string> &words);

#endif
