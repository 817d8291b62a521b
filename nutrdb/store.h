// The SQLite store of the database (nutrimport-store(5)) as nutrdb reads
// it, and the food diary nutrdb keeps in it.  Every failure of SQLite is
// a message and the end of the run (exit 1).
#ifndef NUTRDB_STORE_H
#define NUTRDB_STORE_H

#include <sqlite3.h>

#include <map>
#include <string>
#include <vector>

#include "amount.h"
#include "rank.h"

struct Store {
    sqlite3 *db = nullptr;
    std::string path;
    int lock = -1;  // the database directory's update lock, when writing
};

// Opens DIR/foods.sqlite, read-only or for writing the diary; for writing
// under the database directory's update lock (fooddb's take_update_lock),
// which an import holds from its look at the diary to its swap, so that no
// entry is written into a store the import is about to put away.
void open_store(Store &store, const std::string &dir, bool writable);
void close_store(Store &store);

struct Food {
    long record;
    std::string name;
    std::string source;
    std::string source_key;
    std::string group;   // the group's name
};

// Every food one of whose names holds every word, unranked.
std::vector<Candidate> find_candidates(Store &store, const std::vector<std::string> &words);
bool food_by_record(Store &store, long record, Food &food);
std::vector<Portion> food_portions(Store &store, long record);

struct Nutrient {
    int id;
    int number;   // 0 when the source's nutrient has none
    std::string code;
    std::string name;
    std::string unit;
};
std::vector<Nutrient> store_nutrients(Store &store);
// Amounts per 100 g by nutrient id; a missing value has no entry.
std::map<int, double> food_amounts(Store &store, long record);

struct Profile {
    int id;
    std::string name;
    std::string title;
    std::string population;
    std::string source;
};
std::vector<Profile> store_profiles(Store &store);
// The daily amounts of a profile by nutrient id.
std::map<int, double> profile_amounts(Store &store, int profile);

struct DiaryEntry {
    long id;
    std::string date;             // YYYY-MM-DD
    std::string meal;
    long food;
    std::string food_entered;     // the words the food was given by
    std::string amount_entered;   // the amount as typed
    std::string portion;          // as the heading of show names it
    double grams;
};

// Adds one entry in one transaction, creating the diary on first use;
// returns its id.  Waits for other runs that write the store.
long add_diary_entry(Store &store, const DiaryEntry &entry);
// Removes an entry in one transaction; false when there is none.
bool remove_diary_entry(Store &store, long id);
// The entries from one date to another, both included, in date and id order.
std::vector<DiaryEntry> diary_entries(Store &store, const std::string &from, const std::string &to);

#endif
