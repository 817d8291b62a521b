#include "reference_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "errors.h"
#include "text.h"

namespace foodstore {

namespace {

// The schema, as nutrimport-store(5) describes it.
const char schema[] =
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

const char group_sql[] = "INSERT INTO groups(code, name, file_number) VALUES (?, ?, ?)";
const char nutrient_sql[] =
    "INSERT INTO nutrients(id, number, code, name, unit) VALUES (?, ?, ?, ?, ?)";
const char food_sql[] =
    "INSERT INTO foods(record, source, source_key, name, folded_name, group_code) "
    "VALUES (?, ?, ?, ?, ?, ?)";
const char portion_sql[] =
    "INSERT INTO portions(food, seq, amount, description, grams) VALUES (?, ?, ?, ?, ?)";
const char name_sql[] = "INSERT INTO names(food, kind, name) VALUES (?, ?, ?)";
const char profile_sql[] =
    "INSERT INTO profiles(id, name, title, population, source) VALUES (?, ?, ?, ?, ?)";
const char profile_amount_sql[] =
    "INSERT INTO profile_amounts(profile, nutrient, amount, kind, note) VALUES (?, ?, ?, ?, ?)";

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

struct Written {
    Connection c;
    std::string source;
    long nutrient_count = 0;
    long profile_count = 0;
    PendingAmount pending[AMOUNT_BATCH];
    int pending_count = 0;
    // The statement of a full batch; the last, shorter one gets its own.
    std::unique_ptr<Statement> amount_batch;
};
Written *store;

// INSERT INTO amounts of rows rows.
std::string amounts_sql(int rows)
{
    std::string sql = "INSERT INTO amounts(food, nutrient, amount) VALUES (?, ?, ?)";
    for (int i = 1; i < rows; i++)
        sql += ", (?, ?, ?)";
    return sql;
}

// Writes the pending amounts.
void flush_amounts()
{
    if (store->pending_count == 0)
        return;
    std::unique_ptr<Statement> last;
    if (store->pending_count < AMOUNT_BATCH)
        last.reset(new Statement(store->c, amounts_sql(store->pending_count).c_str()));
    Statement &s = last ? *last : *store->amount_batch;
    for (int i = 0; i < store->pending_count; i++) {
        s.bind(3 * i + 1, store->pending[i].food);
        s.bind(3 * i + 2, store->pending[i].nutrient);
        s.bind(3 * i + 3, store->pending[i].amount);
    }
    s.run();
    store->pending_count = 0;
}

// A statement of rows other than amounts, run once its values are
// bound: the rows go in in the order they were given, so that the file
// is the one that a row to a statement would have made.
Statement &row(const char *sql)
{
    assert(store);
    flush_amounts();
    return prepared(store->c, sql);
}

}  // namespace

void begin_reference_store(const std::string &path, const char *source, const char *source_name)
{
    assert(!store);
    store = new Written;
    store->source = source;
    open_connection(store->c, path, OPEN_CREATE);
    // References are not checked row by row (an import of SR26 that checks
    // them takes 1.45x the time): the reading of the source has checked
    // every food and nutrient that a row names; the tests check the
    // references of the stores made.
    execute(store->c, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;");
    char sql[128];
    snprintf(sql, sizeof sql, "PRAGMA user_version = %d;", REFERENCE_SCHEMA_VERSION);
    execute(store->c, sql);
    execute(store->c, "BEGIN;");
    execute(store->c, schema);
    store->amount_batch.reset(new Statement(store->c, amounts_sql(AMOUNT_BATCH).c_str()));
    char version[16];
    snprintf(version, sizeof version, "%d", REFERENCE_SCHEMA_VERSION);
    const char *rows[][2] = {
        {"schema_version", version}, {"source", source}, {"source_name", source_name}};
    Statement meta(store->c, "INSERT INTO meta(key, value) VALUES (?, ?)");
    for (auto &r : rows) {
        meta.bind(1, r[0]);
        meta.bind(2, r[1]);
        meta.run();
    }
}

void add_group(const char *code, const char *name, int file_number)
{
    Statement &s = row(group_sql);
    s.bind(1, code);
    s.bind(2, name);
    s.bind(3, file_number);
    s.run();
}

long add_nutrient(int number, const char *code, const char *name, const char *unit)
{
    Statement &s = row(nutrient_sql);
    long id = ++store->nutrient_count;
    s.bind(1, id);
    if (number > 0)
        s.bind(2, number);
    s.bind(3, code);
    s.bind(4, name);
    s.bind(5, unit);
    s.run();
    return id;
}

void add_food(int record, const char *key, const char *name, const char *folded_name,
              const char *group_code)
{
    Statement &s = row(food_sql);
    s.bind(1, record);
    s.bind(2, store->source);
    s.bind(3, key);
    s.bind(4, name);
    s.bind(5, folded_name);
    s.bind(6, group_code);
    s.run();
    add_name(record, "name", name);
}

void add_amount(int record, long nutrient, double amount)
{
    store->pending[store->pending_count++] = {record, nutrient, amount};
    if (store->pending_count == AMOUNT_BATCH)
        flush_amounts();
}

void add_portion(int record, int seq, double amount, const char *description, double grams)
{
    Statement &s = row(portion_sql);
    s.bind(1, record);
    s.bind(2, seq);
    if (amount >= 0)
        s.bind(3, amount);
    s.bind(4, description);
    s.bind(5, grams);
    s.run();
}

void add_name(int record, const char *kind, const char *name)
{
    if (name[0] == '\0')
        return;
    Statement &s = row(name_sql);
    s.bind(1, record);
    s.bind(2, kind);
    s.bind(3, name);
    s.run();
}

const std::string &written_source() { return store->source; }

std::vector<Nutrient> written_nutrients()
{
    std::vector<Nutrient> nutrients;
    Statement &s = row("SELECT id, number, code, name, unit FROM nutrients ORDER BY id");
    while (s.step())
        nutrients.push_back({static_cast<int>(s.integer(0)),
                             s.null(1) ? 0 : static_cast<int>(s.integer(1)), s.text(2), s.text(3),
                             s.text(4)});
    return nutrients;
}

long add_profile(const std::string &name, const std::string &title, const std::string &population,
                 const std::string &source)
{
    Statement &s = row(profile_sql);
    long id = ++store->profile_count;
    s.bind(1, id);
    s.bind(2, name);
    s.bind(3, title);
    s.bind(4, population);
    s.bind(5, source);
    s.run();
    return id;
}

void add_profile_amount(long profile, long nutrient, double amount, const std::string &kind,
                        const std::string &note)
{
    Statement &s = row(profile_amount_sql);
    s.bind(1, profile);
    s.bind(2, nutrient);
    s.bind(3, amount);
    s.bind(4, kind);
    s.bind(5, note);
    s.run();
}

void finish_reference_store()
{
    flush_amounts();
    execute(store->c, "INSERT INTO name_search(name_search) VALUES ('rebuild');");
    execute(store->c, "COMMIT;");
    store->amount_batch.reset();
    std::string path = store->c.path;
    close_connection(store->c);
    delete store;
    store = nullptr;
    int fd = open_regular(path.c_str(), O_RDONLY);
    if (fd < 0 || fsync(fd) != 0) {
        int saved = errno;
        if (fd >= 0)
            close(fd);
        fail(EXIT_FILE, "%s: %s\n", path.c_str(), error_text(saved));
    }
    if (close(fd) != 0)
        fail(EXIT_FILE, "%s: %s\n", path.c_str(), error_text(errno));
}

}  // namespace foodstore
