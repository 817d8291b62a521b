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

struct Store {
    std::string dir;
    ReferenceStore reference;
    PersonalStore personal;
    int lock = -1;   // the database directory's update lock, while changing
};

// Opens the stores of DIR to read: no reference store ends the run with
// the advice to make one; a personal store not made yet is empty.
void open_store(Store &store, const std::string &dir);
void close_store(Store &store);

// Turns the read of the personal store into the one change of the run,
// under the database directory's update lock (fooddb's take_update_lock),
// which an import holds while it replaces the reference store; the
// change stands at commit_change, else close_store takes it back.
void begin_change(Store &store);
void commit_change(Store &store);

// Every food one of whose names holds every word, unranked.
std::vector<Candidate> find_candidates(Store &store, const std::vector<std::string> &words);

#endif
