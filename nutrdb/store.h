// The two stores of a database directory as nutrdb uses them: the
// reference store it only reads and the personal store it keeps the
// diary in (both in the store library).  A run reads each through one
// transaction.
#ifndef NUTRDB_STORE_H
#define NUTRDB_STORE_H

#include <string>
#include <vector>

#include "personal.h"
#include "rank.h"
#include "reference.h"

// The stores' rows as nutrdb's own.
using foodstore::DiaryEntry;
using foodstore::Food;
using foodstore::Nutrient;
using foodstore::Portion;
using foodstore::Profile;

struct Store {
    std::string dir;
    foodstore::ReferenceStore reference;
    foodstore::PersonalStore personal;
};

// Opens the reference store of DIR to read: none ends the run with the
// advice to make one.
void open_store(Store &store, const std::string &dir);
// Opens the personal store to read too; one not made yet is empty.
void open_diary(Store &store);
void close_store(Store &store);

// Turns the read of the personal store into the one change of the run,
// which waits for other changes (never for an import, which does not
// touch the personal store); the change stands at commit_change, else
// close_store takes it back.
void begin_change(Store &store);
void commit_change(Store &store);
// The change stands once its confirmation is written to standard output;
// else the run ends, code 1, with "Can't write to standard output!" and
// not_done, and the change is taken back.
void commit_change_once_told(Store &store, const char *not_done);

// Every food one of whose names holds every word, unranked.
std::vector<Candidate> find_candidates(Store &store, const std::vector<std::string> &words);

#endif
