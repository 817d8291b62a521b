// The words people use for foods where the sources say otherwise: other
// spellings of a word (IFCT's local names spell one dal four ways), and
// the names a source gives the food an everyday word means (USDA has no
// plain "pasta", but spaghetti and macaroni).
#ifndef NUTRDB_EVERYDAY_WORDS_H
#define NUTRDB_EVERYDAY_WORDS_H

#include <string>
#include <vector>

// The other spellings of a word, which find what it finds and count as
// the word itself: toor gives tuvar, tur, arhar and tuver.
std::vector<std::string> other_spellings(const std::string &word);

// The beginnings of the source's names of the food an everyday word
// means, most likely first, each as its words: pasta gives {spaghetti},
// {macaroni}; bacon gives {pork, cured, bacon}.  A phrase of two words
// counts where the search holds both ("ground" with "beef"), and its
// names go with each of them.  Empty for a word the sources use as
// people do.
std::vector<std::vector<std::string>> everyday_names(const std::string &word,
                                                      const std::vector<std::string> &search);

#endif
