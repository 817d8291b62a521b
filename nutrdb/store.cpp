#include "store.h"

#include <cerrno>

#include "errors.h"
#include "format.h"
#include "replace.h"
#include "text.h"

void open_store(Store &store, const std::string &dir)
{
    store.dir = dir;
    if (!open_reference(store.reference, dir))
        fail(EXIT_FILE, "no food store %s/%s; make the database with: nutrdb init\n", dir.c_str(),
             STORE_FILE_NAME);
    open_personal(store.personal, dir);
}

void close_store(Store &store)
{
    close_personal(store.personal);
    close_reference(store.reference);
    release_update_lock(store.lock);
    store.lock = -1;
}

void begin_change(Store &store)
{
    close_personal(store.personal);
    store.lock = take_update_lock((store.dir + "/" + PERSONAL_STORE_FILE_NAME).c_str());
    if (store.lock < 0)
        fail(EXIT_FILE, "can't lock %s: %s\n", store.dir.c_str(), error_text(errno));
    begin_personal_change(store.personal, store.dir, store.reference);
}

void commit_change(Store &store)
{
    commit_personal_change(store.personal);
}

std::vector<Candidate> find_candidates(Store &store, const std::vector<std::string> &words)
{
    std::string query = search_query(words);
    if (query.empty())
        return {};
    return search_foods(store.reference, query);
}
