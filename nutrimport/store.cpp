#include "store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "dbdir.h"
#include "fooddb/errors.h"
#include "fooddb/format.h"
#include "fooddb/text.h"
#include "profiles.h"

static char store_path[PATH_SIZE];
static sqlite3 *db;

enum Statement { GROUP, NUTRIENT, FOOD, PORTION, NAME, STATEMENT_COUNT };
static const char *const statement_sql[STATEMENT_COUNT] = {
    "INSERT INTO groups(code, name, file_number) VALUES (?, ?, ?)",
    "INSERT INTO nutrients(id, number, code, name, unit) VALUES (?, ?, ?, ?, ?)",
    ("INSERT INTO foods(record, source, source_key, name, folded_name, group_code) "
     "VALUES (?, ?, ?, ?, ?, ?)"),
    "INSERT INTO portions(food, seq, amount, description, grams) VALUES (?, ?, ?, ?, ?)",
    "INSERT INTO names(food, kind, name) VALUES (?, ?, ?)",
};
static sqlite3_stmt *statements[STATEMENT_COUNT];

// The amounts, nearly all of a store's rows, go in AMOUNT_BATCH to a
// statement: a whole import of SR26 takes 0.64x the time of one with a
// statement a row (bench/README.md).  A batch's 900 parameters stay below
// the 999 that older SQLite libraries allow.
constexpr int AMOUNT_BATCH = 300;
struct PendingAmount {
    long food;
    long nutrient;
    double amount;
};
static PendingAmount pending[AMOUNT_BATCH];
static int pending_count;
// The statement of a full batch; the last, shorter one gets its own.
static sqlite3_stmt *amount_batch;
static char source_code[32];
static long nutrient_count;

// The schema, as nutrimport-store(5) describes it.
static const char schema[] =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;\n"
    "CREATE TABLE groups(code TEXT PRIMARY KEY, name TEXT NOT NULL,\n"
    "  file_number INTEGER NOT NULL) WITHOUT ROWID;\n"
    "CREATE TABLE nutrients(id INTEGER PRIMARY KEY, number INTEGER, code TEXT NOT NULL,\n"
    "  name TEXT NOT NULL, unit TEXT NOT NULL);\n"
    "CREATE TABLE foods(record INTEGER PRIMARY KEY, source TEXT NOT NULL,\n"
    "  source_key TEXT NOT NULL, name TEXT NOT NULL, folded_name TEXT NOT NULL,\n"
    "  group_code TEXT NOT NULL REFERENCES groups(code), UNIQUE(source, source_key));\n"
    "CREATE TABLE amounts(food INTEGER NOT NULL REFERENCES foods(record),\n"
    "  nutrient INTEGER NOT NULL REFERENCES nutrients(id), amount REAL NOT NULL,\n"
    "  PRIMARY KEY(food, nutrient)) WITHOUT ROWID;\n"
    "CREATE TABLE portions(food INTEGER NOT NULL REFERENCES foods(record),\n"
    "  seq INTEGER NOT NULL, amount REAL, description TEXT NOT NULL, grams REAL NOT NULL,\n"
    "  PRIMARY KEY(food, seq)) WITHOUT ROWID;\n"
    "CREATE TABLE names(id INTEGER PRIMARY KEY, food INTEGER NOT NULL REFERENCES "
    "foods(record),\n"
    "  kind TEXT NOT NULL, name TEXT NOT NULL);\n"
    "CREATE INDEX names_by_food ON names(food);\n"
    "CREATE TABLE profiles(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,\n"
    "  title TEXT NOT NULL, population TEXT NOT NULL, source TEXT NOT NULL);\n"
    "CREATE TABLE profile_amounts(profile INTEGER NOT NULL REFERENCES profiles(id),\n"
    "  nutrient INTEGER NOT NULL REFERENCES nutrients(id), amount REAL NOT NULL,\n"
    "  kind TEXT NOT NULL, note TEXT NOT NULL, PRIMARY KEY(profile, nutrient)) WITHOUT ROWID;\n"
    "CREATE VIRTUAL TABLE name_search USING fts5(name, content='names', content_rowid='id',\n"
    "  tokenize='unicode61 remove_diacritics 2');\n";

[[noreturn]] static void fail_store(const char *what)
{
    fail(EXIT_FILE, "cannot write %s (%s): %s\n", store_path, what,
         db ? sqlite3_errmsg(db) : "out of memory");
}

static void exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        char text[256];
        snprintf(text, sizeof text, "%s", message ? message : "?");
        sqlite3_free(message);
        fail(EXIT_FILE, "cannot write %s: %s\n", store_path, text);
    }
}

static void bind_text(sqlite3_stmt *s, int i, const char *text)
{
    if (sqlite3_bind_text(s, i, text, -1, SQLITE_TRANSIENT) != SQLITE_OK)
        fail_store("bind");
}

static void bind_int(sqlite3_stmt *s, int i, long value)
{
    if (sqlite3_bind_int64(s, i, value) != SQLITE_OK)
        fail_store("bind");
}

static void bind_real(sqlite3_stmt *s, int i, double value)
{
    if (sqlite3_bind_double(s, i, value) != SQLITE_OK)
        fail_store("bind");
}

static void flush_amounts();

static void run(Statement which, const char *what)
{
    // The rows go in in the order they were given, so that the file is
    // the one that a row to a statement would have made.
    flush_amounts();
    sqlite3_stmt *s = statements[which];
    if (sqlite3_step(s) != SQLITE_DONE)
        fail_store(what);
    sqlite3_reset(s);
    sqlite3_clear_bindings(s);
}

static void close_store()
{
    for (sqlite3_stmt *&s : statements) {
        sqlite3_finalize(s);
        s = nullptr;
    }
    sqlite3_finalize(amount_batch);
    amount_batch = nullptr;
    if (db && sqlite3_close(db) != SQLITE_OK)
        fail_store("close");
    db = nullptr;
}

// INSERT INTO amounts of rows rows.
static sqlite3_stmt *prepare_amounts(int rows)
{
    std::string sql = "INSERT INTO amounts(food, nutrient, amount) VALUES (?, ?, ?)";
    for (int i = 1; i < rows; i++)
        sql += ", (?, ?, ?)";
    sqlite3_stmt *s;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &s, nullptr) != SQLITE_OK)
        fail_store("prepare");
    return s;
}

// Writes the pending amounts.
static void flush_amounts()
{
    if (pending_count == 0)
        return;
    sqlite3_stmt *s = pending_count == AMOUNT_BATCH ? amount_batch : prepare_amounts(pending_count);
    for (int i = 0; i < pending_count; i++) {
        bind_int(s, 3 * i + 1, pending[i].food);
        bind_int(s, 3 * i + 2, pending[i].nutrient);
        bind_real(s, 3 * i + 3, pending[i].amount);
    }
    if (sqlite3_step(s) != SQLITE_DONE)
        fail_store("amount");
    if (s == amount_batch)
        sqlite3_reset(s);
    else
        sqlite3_finalize(s);
    pending_count = 0;
}

void store_begin(const char *source, const char *source_name)
{
    database_file_path(STORE_FILE_NAME, store_path);
    snprintf(source_code, sizeof source_code, "%s", source);
    // Only the thread that opens the connection uses it, so it is opened
    // without the mutex that every call on it would take (0.94x for a
    // whole import of SR26, bench/README.md).
    if (sqlite3_open_v2(store_path, &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK)
        fail_store("open");
    // The store is written once, into a directory that a failed import
    // removes: no journal, and one sync at the end.  Its references are
    // not checked row by row (an import of SR26 that checks them takes
    // 1.45x the time): the reading of the source has checked every food
    // and nutrient that a row names, and each is written before the rows
    // that name it; the tests check the references of the stores made.
    exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    char sql[128];
    snprintf(sql, sizeof sql, "PRAGMA user_version = %d;", STORE_SCHEMA_VERSION);
    exec(sql);
    exec("BEGIN;");
    exec(schema);
    for (int i = 0; i < STATEMENT_COUNT; i++)
        if (sqlite3_prepare_v2(db, statement_sql[i], -1, &statements[i], nullptr) != SQLITE_OK)
            fail_store("prepare");
    amount_batch = prepare_amounts(AMOUNT_BATCH);
    pending_count = 0;
    sqlite3_stmt *meta;
    if (sqlite3_prepare_v2(db, "INSERT INTO meta(key, value) VALUES (?, ?)", -1, &meta,
                           nullptr) != SQLITE_OK)
        fail_store("prepare");
    char version[16];
    snprintf(version, sizeof version, "%d", STORE_SCHEMA_VERSION);
    const char *rows[][2] = {{"schema_version", version},
                             {"source", source},
                             {"source_name", source_name}};
    for (auto &row : rows) {
        bind_text(meta, 1, row[0]);
        bind_text(meta, 2, row[1]);
        if (sqlite3_step(meta) != SQLITE_DONE)
            fail_store("meta");
        sqlite3_reset(meta);
    }
    sqlite3_finalize(meta);
    nutrient_count = 0;
}

void store_group(const char *code, const char *name, int file_number)
{
    sqlite3_stmt *s = statements[GROUP];
    bind_text(s, 1, code);
    bind_text(s, 2, name);
    bind_int(s, 3, file_number);
    run(GROUP, "group");
}

long store_nutrient(int number, const char *code, const char *name, const char *unit)
{
    sqlite3_stmt *s = statements[NUTRIENT];
    long id = ++nutrient_count;
    bind_int(s, 1, id);
    if (number > 0)
        bind_int(s, 2, number);
    bind_text(s, 3, code);
    bind_text(s, 4, name);
    bind_text(s, 5, unit);
    run(NUTRIENT, "nutrient");
    return id;
}

void store_food(int record_number, const char *key, const char *name, const char *folded_name,
                const char *group_code)
{
    sqlite3_stmt *s = statements[FOOD];
    bind_int(s, 1, record_number);
    bind_text(s, 2, source_code);
    bind_text(s, 3, key);
    bind_text(s, 4, name);
    bind_text(s, 5, folded_name);
    bind_text(s, 6, group_code);
    run(FOOD, "food");
    store_name(record_number, "name", name);
}

void store_amount(int record_number, long nutrient, double amount)
{
    pending[pending_count++] = {record_number, nutrient, amount};
    if (pending_count == AMOUNT_BATCH)
        flush_amounts();
}

void store_portion(int record_number, int seq, double amount, const char *description,
                   double grams)
{
    sqlite3_stmt *s = statements[PORTION];
    bind_int(s, 1, record_number);
    bind_int(s, 2, seq);
    if (amount >= 0)
        bind_real(s, 3, amount);
    bind_text(s, 4, description);
    bind_real(s, 5, grams);
    run(PORTION, "portion");
}

void store_name(int record_number, const char *kind, const char *name)
{
    if (name[0] == '\0')
        return;
    sqlite3_stmt *s = statements[NAME];
    bind_int(s, 1, record_number);
    bind_text(s, 2, kind);
    bind_text(s, 3, name);
    run(NAME, "name");
}

void store_finish()
{
    flush_amounts();
    write_profiles(db, store_path);
    exec("INSERT INTO name_search(name_search) VALUES ('rebuild');");
    exec("COMMIT;");
    close_store();
    int fd = open_regular(store_path, O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
        int saved = errno;
        if (fd >= 0)
            close(fd);
        fail(EXIT_FILE, "cannot write %s: %s\n", store_path, error_text(saved));
    }
    close(fd);
}
