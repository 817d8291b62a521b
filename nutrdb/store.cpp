#include "store.h"


#include "errors.h"
#include "format.h"
#include "install.h"

void open_store(Store &store, const std::string &dir)
{
    store.dir = dir;
    // What a run killed while it put a new database in place left is
    // finished before anything is read.
    finish_interrupted_install(dir.c_str(), -1);
    if (!open_reference(store.reference, dir))
        fail(EXIT_FILE, "no food store %s/%s; make the database with: nutrdb init\n", dir.c_str(),
             STORE_FILE_NAME);
}

void open_diary(Store &store)
{
    open_personal(store.personal, store.dir);
}

void close_store(Store &store)
{
    close_personal(store.personal);
    close_reference(store.reference);
}

void begin_change(Store &store)
{
    close_personal(store.personal);
    begin_personal_change(store.personal, store.dir, store.reference);
}

void commit_change(Store &store)
{
    commit_personal_change(store.personal);
}

void commit_change_once_told(Store &store, const char *not_done)
{
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! %s\n", not_done);
    commit_change(store);
}

std::vector<Candidate> find_candidates(Store &store, const std::vector<std::string> &words)
{
    std::string query = search_query(words);
    if (query.empty())
        return {};
    return search_foods(store.reference, query);
}
