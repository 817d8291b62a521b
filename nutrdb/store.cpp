#include "store.h"

#include <sys/stat.h>

#include "errors.h"
#include "format.h"
#include "replace.h"
#include "text.h"

namespace {

[[noreturn]] void store_failed(Store &store)
{
    fail(EXIT_FILE, "%s: %s\n", store.path.c_str(), sqlite3_errmsg(store.db));
}

// One prepared statement, finalized however the scope is left.
struct Statement {
    Store &store;
    sqlite3_stmt *stmt = nullptr;

    Statement(Store &s, const char *sql) : store(s)
    {
        if (sqlite3_prepare_v2(store.db, sql, -1, &stmt, nullptr) != SQLITE_OK)
            store_failed(store);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, long v) { check(sqlite3_bind_int64(stmt, i, v)); }
    void bind(int i, double v) { check(sqlite3_bind_double(stmt, i, v)); }
    void bind(int i, const std::string &v)
    {
        check(sqlite3_bind_text(stmt, i, v.c_str(), static_cast<int>(v.size()), SQLITE_TRANSIENT));
    }
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            store_failed(store);
    }
    // True while a row is there.
    bool step()
    {
        int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            store_failed(store);
        return false;
    }
    long integer(int i) { return static_cast<long>(sqlite3_column_int64(stmt, i)); }
    double real(int i) { return sqlite3_column_double(stmt, i); }
    bool null(int i) { return sqlite3_column_type(stmt, i) == SQLITE_NULL; }
    std::string text(int i)
    {
        const unsigned char *t = sqlite3_column_text(stmt, i);
        return t ? reinterpret_cast<const char *>(t) : "";
    }
};

void execute(Store &store, const char *sql)
{
    if (sqlite3_exec(store.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        store_failed(store);
}

const char *const diary_schema =
    "CREATE TABLE IF NOT EXISTS diary(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " date TEXT NOT NULL, meal TEXT NOT NULL, food INTEGER NOT NULL REFERENCES foods(record),"
    " food_entered TEXT NOT NULL, amount_entered TEXT NOT NULL, portion TEXT NOT NULL,"
    " grams REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS diary_by_date ON diary(date);";

bool has_diary(Store &store)
{
    Statement s(store, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'diary'");
    return s.step();
}

}  // namespace

void open_store(Store &store, const std::string &dir, bool writable)
{
    store.path = dir + "/" + STORE_FILE_NAME;
    if (writable) {
        store.lock = take_update_lock(store.path.c_str());
        if (store.lock < 0)
            fail(EXIT_FILE, "can't lock %s: %s\n", dir.c_str(), error_text(errno));
    }
    struct stat st;
    if (stat(store.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        fail(EXIT_FILE, "no food store %s; make the database with: nutrdb init\n", store.path.c_str());
    int flags = writable ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(store.path.c_str(), &store.db, flags, nullptr) != SQLITE_OK)
        store_failed(store);
    // Parallel runs wait for each other's writes rather than fail.
    sqlite3_busy_timeout(store.db, 60000);
    Statement version(store, "SELECT value FROM meta WHERE key = 'schema_version'");
    if (!version.step() || version.integer(0) != STORE_SCHEMA_VERSION)
        fail(EXIT_FILE, "%s: not a food store of version %d\n", store.path.c_str(),
             STORE_SCHEMA_VERSION);
    if (writable)
        execute(store, "PRAGMA journal_mode = DELETE");
}

void close_store(Store &store)
{
    if (store.db && sqlite3_close(store.db) != SQLITE_OK)
        store_failed(store);
    store.db = nullptr;
    release_update_lock(store.lock);
    store.lock = -1;
}

std::vector<Candidate> find_candidates(Store &store, const std::vector<std::string> &words)
{
    std::vector<Candidate> found;
    std::string query = search_query(words);
    if (query.empty())
        return found;
    Statement s(store,
                "SELECT f.record, f.name, f.group_code, n.name,"
                " (SELECT count(*) FROM portions p WHERE p.food = f.record)"
                " FROM name_search JOIN names n ON n.id = name_search.rowid"
                " JOIN foods f ON f.record = n.food WHERE name_search MATCH ?1"
                " ORDER BY f.record");
    s.bind(1, query);
    while (s.step()) {
        long record = s.integer(0);
        if (found.empty() || found.back().record != record)
            found.push_back({record, s.text(1), {}, s.text(2), static_cast<int>(s.integer(4))});
        found.back().matched.push_back(s.text(3));
    }
    return found;
}

bool food_by_record(Store &store, long record, Food &food)
{
    Statement s(store, "SELECT f.record, f.name, f.source, f.source_key, g.name FROM foods f"
                       " JOIN groups g ON g.code = f.group_code WHERE f.record = ?1");
    s.bind(1, record);
    if (!s.step())
        return false;
    food = {s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)};
    return true;
}

std::vector<Portion> food_portions(Store &store, long record)
{
    std::vector<Portion> portions;
    Statement s(store, "SELECT amount, description, grams FROM portions WHERE food = ?1 ORDER BY seq");
    s.bind(1, record);
    while (s.step())
        portions.push_back({s.null(0) ? 0.0 : s.real(0), s.text(1), s.real(2)});
    return portions;
}

std::vector<Nutrient> store_nutrients(Store &store)
{
    std::vector<Nutrient> nutrients;
    Statement s(store, "SELECT id, number, code, name, unit FROM nutrients ORDER BY id");
    while (s.step())
        nutrients.push_back({static_cast<int>(s.integer(0)),
                             s.null(1) ? 0 : static_cast<int>(s.integer(1)), s.text(2), s.text(3),
                             s.text(4)});
    return nutrients;
}

std::map<int, double> food_amounts(Store &store, long record)
{
    std::map<int, double> amounts;
    Statement s(store, "SELECT nutrient, amount FROM amounts WHERE food = ?1");
    s.bind(1, record);
    while (s.step())
        amounts[static_cast<int>(s.integer(0))] = s.real(1);
    return amounts;
}

std::vector<Profile> store_profiles(Store &store)
{
    std::vector<Profile> profiles;
    Statement s(store, "SELECT id, name, title, population, source FROM profiles ORDER BY id");
    while (s.step())
        profiles.push_back(
            {static_cast<int>(s.integer(0)), s.text(1), s.text(2), s.text(3), s.text(4)});
    return profiles;
}

std::map<int, double> profile_amounts(Store &store, int profile)
{
    std::map<int, double> amounts;
    Statement s(store, "SELECT nutrient, amount FROM profile_amounts WHERE profile = ?1");
    s.bind(1, static_cast<long>(profile));
    while (s.step())
        amounts[static_cast<int>(s.integer(0))] = s.real(1);
    return amounts;
}

long add_diary_entry(Store &store, const DiaryEntry &e)
{
    // IMMEDIATE takes the write lock first, so that parallel runs queue
    // up instead of failing on a read lock turned into a write lock.
    execute(store, "BEGIN IMMEDIATE");
    execute(store, diary_schema);
    Statement s(store, "INSERT INTO diary(date, meal, food, food_entered, amount_entered,"
                       " portion, grams) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    s.bind(1, e.date);
    s.bind(2, e.meal);
    s.bind(3, e.food);
    s.bind(4, e.food_entered);
    s.bind(5, e.amount_entered);
    s.bind(6, e.portion);
    s.bind(7, e.grams);
    s.step();
    long id = static_cast<long>(sqlite3_last_insert_rowid(store.db));
    execute(store, "COMMIT");
    return id;
}

bool remove_diary_entry(Store &store, long id)
{
    execute(store, "BEGIN IMMEDIATE");
    if (!has_diary(store)) {
        execute(store, "ROLLBACK");
        return false;
    }
    Statement s(store, "DELETE FROM diary WHERE id = ?1");
    s.bind(1, id);
    s.step();
    bool removed = sqlite3_changes(store.db) > 0;
    execute(store, "COMMIT");
    return removed;
}

std::vector<DiaryEntry> diary_entries(Store &store, const std::string &from, const std::string &to)
{
    std::vector<DiaryEntry> entries;
    if (!has_diary(store))
        return entries;
    Statement s(store, "SELECT id, date, meal, food, food_entered, amount_entered, portion, grams"
                       " FROM diary WHERE date >= ?1 AND date <= ?2 ORDER BY date, id");
    s.bind(1, from);
    s.bind(2, to);
    while (s.step())
        entries.push_back({s.integer(0), s.text(1), s.text(2), s.integer(3), s.text(4), s.text(5),
                           s.text(6), s.real(7)});
    return entries;
}
