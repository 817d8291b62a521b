// Finding foods by the words of their names: the words a search is made
// of, the full-text query that finds the candidates, and the order in
// which the candidates are shown, so that the food a person means comes
// first.
#ifndef NUTRDB_RANK_H
#define NUTRDB_RANK_H

#include <string>
#include <vector>

#include "reference.h"

// The words of a text: runs of letters and digits (and of any non-ASCII
// character), lower case, with the accents of Latin letters taken off
// ("Crème" gives "creme").
std::vector<std::string> name_words(const std::string &text);

// The singular a plural word stands for: berries -> berry,
// tomatoes -> tomato, peaches -> peach, apples -> apple; other words as
// they are.
std::string singular(const std::string &word);

// The FTS5 query for words: each word, or its beginning, or its plural
// ("apples" asks for apple*), all of them in one name, in any order.
// Empty when words holds none.
std::string search_query(const std::vector<std::string> &words);

// A food the search found: its name and the other names that matched.
using Candidate = foodstore::FoundFood;

// How well a food answers the words; lower sorts first, field by field.
struct Rank {
    int partial_words;   // words matched only by the beginning of a word of the name
    int not_first;       // 0 when the name begins with the first word
    int brand;           // 1 for a brand-name or restaurant product
    int fewer_portions;  // minus the number of household portions
    size_t length;       // of the name, in bytes
    long record;
};

// The best rank over the names that matched; a name that does not hold
// every word (as the words are compared here) counts as matched by
// beginnings.
Rank rank_candidate(const Candidate &candidate, const std::vector<std::string> &words);
bool rank_before(const Rank &a, const Rank &b);

// A brand-name product: a USDA name with a word in capitals (KRAFT,
// CHOBANI; USDA, NFS and the like aside), or a food of the fast-food or
// restaurant groups.
bool is_brand_name(const std::string &name, const std::string &group_code);

// The name's words are the search words exactly, in order.
bool names_exactly(const std::string &name, const std::vector<std::string> &words);

#endif
