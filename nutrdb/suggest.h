// The words a search that finds nothing may have meant: the words of the
// store's names nearest to the words that find nothing, as edits go.
#ifndef NUTRDB_SUGGEST_H
#define NUTRDB_SUGGEST_H

#include <map>
#include <string>
#include <vector>

// The words of names (as name_words gives them), each with how many of
// the names hold it.
using Vocabulary = std::map<std::string, int>;
Vocabulary vocabulary_of(const std::vector<std::string> &names);

// The number of letters to insert, delete or replace, or of neighbours
// to swap, that turn one word into the other.
size_t edit_distance(const std::string &a, const std::string &b);

// The word of the vocabulary nearest to word: at most one edit away for
// a word of four or five letters, two for a longer one, none for a
// shorter one or one with a digit, which are too short or too exact to
// guess at.  The nearer first, then one with the same first letter, then
// the one more names hold, then the first in alphabetical order.  Empty
// when none is near enough.
std::string nearest_word(const std::string &word, const Vocabulary &vocabulary);

// The words with each that finds nothing in the vocabulary (no word of it
// begins with the word's stem, nor with that of another spelling)
// replaced by its nearest word.  Empty when every word finds something,
// or a word that finds nothing has no word near it.
std::vector<std::string> corrected_words(const std::vector<std::string> &words, const Vocabulary &vocabulary);

#endif
