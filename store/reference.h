// The reference store, foods.sqlite: what an import makes from a source
// (every food with every amount and household portion the source gives,
// its names in a full-text index, the daily-amount profiles), replaced
// as a whole by the next import and only read by everything else.  Its
// schema is in nutrimport-store(5).
#ifndef STORE_REFERENCE_H
#define STORE_REFERENCE_H

#include <map>
#include <string>
#include <vector>

#include "sqlite.h"

namespace foodstore {

// The version of the schema, as PRAGMA user_version and meta.schema_version
// give it; a store of any other version is not read.
constexpr int REFERENCE_SCHEMA_VERSION = 2;

// The codes of the sources an import makes a store from, as Food.source
// and meta.source give them.
constexpr char USDA_SR_SOURCE[] = "usda-sr";
constexpr char IFCT_SOURCE[] = "ifct2017";

struct Food {
    long record;
    std::string name;
    std::string source;       // the source's code: "usda-sr", "ifct2017"
    std::string source_key;   // the source's own key: the NDB number, the IFCT code
    std::string group;        // the group's name
};

// A household portion as the source lists it: "1 cup, chopped" is the
// amount 1 and the description "cup, chopped", weighing grams.
struct Portion {
    double amount;   // 0 when the source gives none
    std::string description;
    double grams;
};

struct Nutrient {
    int id;
    int number;   // 0 when the source's nutrient has none
    std::string code;
    std::string name;
    std::string unit;
};

struct Profile {
    int id;
    std::string name;
    std::string title;
    std::string population;
    std::string source;
};

// A food the full-text search found, with the names of it that matched.
struct FoundFood {
    long record;                       // 0 for a food of the person's own
    std::string name;                  // the food's name as the source spells it
    std::vector<std::string> matched;  // the names that hold every word, the food's own among them or not
    std::string group_code;
    int portions;                      // household portions the source gives
    std::string source = "";           // the source's code and key, as Food has them
    std::string key = "";
};

struct ReferenceStore {
    Connection c;
    std::string dir;
};

// Opens DIR/foods.sqlite to read, inside one read transaction that lasts
// until close_reference: every query of the run sees the same store.
// False when there is no such file; a file of another version, or one
// that cannot be read, ends the run.
bool open_reference(ReferenceStore &store, const std::string &dir);
void close_reference(ReferenceStore &store);

// The code of the source the store was made from ("usda-sr"), and its name.
std::string reference_source(ReferenceStore &store);
std::string reference_source_name(ReferenceStore &store);

// Every food one of whose names matches the FTS5 query, in record order.
std::vector<FoundFood> search_foods(ReferenceStore &store, const std::string &query);
// False when no food has that record number, or that key of the source.
bool food_by_record(ReferenceStore &store, long record, Food &food);
bool food_by_key(ReferenceStore &store, const std::string &source, const std::string &key,
                 Food &food);
std::vector<Portion> food_portions(ReferenceStore &store, long record);
std::vector<Nutrient> store_nutrients(ReferenceStore &store);
// The nutrients of the store open on c, in id order, as store_nutrients
// reads them: for the store being written too.
std::vector<Nutrient> nutrients_in(Connection &c);
// Amounts per 100 g by nutrient id; a missing value has no entry.
std::map<int, double> food_amounts(ReferenceStore &store, long record);
std::vector<Profile> store_profiles(ReferenceStore &store);
// The daily amounts of a profile by nutrient id.
std::map<int, double> profile_amounts(ReferenceStore &store, int profile);

// Every name of every food (the names the full-text index holds), for
// the words a search that found nothing may have meant.
std::vector<std::string> all_names(ReferenceStore &store);

}  // namespace foodstore

#endif
