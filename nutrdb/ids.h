// The ids by which nutrdb names a food, printed and read in one place.
// An id is a source's own key, which stays the food's across releases and
// is the one the source's tables give:
//   usda:01123    USDA's NDB number, five digits (usda:1123 reads the same)
//   ifct:A001     IFCT 2017's code
//   own:3         a food of the person's own, by its number in the
//                 personal store
//   recipe:2      a recipe of the person's, by its number there, which
//                 own foods do not share
//   record:1001   a record number of the text database, which an import
//                 may give to another food
#ifndef NUTRDB_IDS_H
#define NUTRDB_IDS_H

#include <string>

#include "reference.h"

// What an id names: a source's key, or a record number.
struct FoodId {
    bool by_record;
    long record;            // with by_record
    std::string source;     // else: the store's code of the source ("usda-sr", "own", "recipe")
    std::string key;        // and its key, as the store keeps it ("01123")
};

// The id of the food a source names by key: "usda:01123".  A source
// without a prefix of its own (a store of another importer) gives
// "SOURCE:KEY".
std::string food_id(const std::string &source, const std::string &key);
std::string food_id(const foodstore::Food &food);
std::string record_id(long record);

// Reads "PREFIX:KEY" for the prefixes above, case aside in the prefix and
// in an IFCT code.  False for text that is no id (no known prefix); then
// error is empty.  False with error set for a known prefix whose key is
// malformed ("usda:abc").
bool parse_food_id(const std::string &text, FoodId &id, std::string &error);

// A bare number, as a person types a USDA number or a record number:
// digits only, at most nine.
bool bare_number(const std::string &text);
// The key a bare number is in a source that numbers its foods (the NDB
// number, zero-padded to five digits); false where the source's keys are
// never numbers (IFCT), or the number is too long to be one.
bool number_as_key(const std::string &source, const std::string &number, std::string &key);

#endif
