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

// The part a word and its singular share, and its plural too (apples:
// apple; berries and berry: berr), which the search asks for as the
// beginning of a word.
std::string word_stem(const std::string &word);

// A word of a search with what else finds it: its other spellings and
// the everyday names it stands for (see everyday_words.h).
struct SearchWord {
    std::string word;
    std::vector<std::string> spellings;             // the word first
    std::vector<std::string> singulars;             // of the spellings
    std::vector<std::vector<std::string>> everyday;  // most likely first
    std::vector<std::vector<std::string>> everyday_singulars;
};
std::vector<SearchWord> search_words(const std::vector<std::string> &words);

// The FTS5 query for words: each word, or its beginning, or its plural
// ("apples" asks for apple*), or another spelling of it, or the whole of
// an everyday name it stands for, all of them in one name, in any
// order.  Empty when words holds none.
std::string search_query(const std::vector<std::string> &words);

// A food the search found: its name and the other names that matched.
using Candidate = foodstore::FoundFood;

// How well a food answers the words; lower sorts first, field by field.
struct Rank {
    int partial_words;   // words matched only by the beginning of a word of the name
    int head;            // 0: the head of the name is the words; 1: it holds others too; 2: none of them
    int everyday;        // below 0 where the name begins with an everyday name of a word, the likelier the lower
    int brand;           // 1 for a brand-name or restaurant product
    int form;            // 0 to 2: the plainer (raw, whole, plain ...) the lower; 3: a product (canned, dried, mix ...)
    int fewer_head_words;  // minus the number of words the head holds ("Apple juice" before "Juice, apple")
    int fewer_portions;  // minus the number of household portions
    size_t length;       // of the name, in bytes
    long record;
};

// The best rank over the names that matched, and over each of IFCT's
// local names in a list of them; a name that does not hold every word
// (as the words are compared here) counts as matched by beginnings.
// The head of a name is what comes before its first comma, or its first
// two parts where the first is a class ("Fish, salmon": salmon).
Rank rank_candidate(const Candidate &candidate, const std::vector<SearchWord> &words);
bool rank_before(const Rank &a, const Rank &b);

// The foods found for words in the order of their ranks; stable, so that
// foods that rank alike (own foods have no record number to tell them
// apart) keep the order they were found in.
std::vector<Candidate> ranked(const std::vector<Candidate> &found, const std::vector<std::string> &words);

// A brand-name product: a USDA name with a word in capitals (KRAFT,
// CHOBANI; USDA, NFS and the like aside), or a food of the fast-food or
// restaurant groups.
bool is_brand_name(const std::string &name, const std::string &group_code);

// The name's words are the search words exactly, in order.
bool names_exactly(const std::string &name, const std::vector<std::string> &words);

#endif
