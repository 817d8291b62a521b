#include "reference_write.h"

#include <fcntl.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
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
    "CREATE TABLE life_stages(id INTEGER PRIMARY KEY, name TEXT NOT NULL UNIQUE,\n"
    "  sex TEXT NOT NULL, condition TEXT NOT NULL, from_months INTEGER NOT NULL,\n"
    "  to_months INTEGER NOT NULL);\n"
    "CREATE TABLE intakes(stage INTEGER NOT NULL REFERENCES life_stages(id),\n"
    "  seq INTEGER NOT NULL, nutrient INTEGER REFERENCES nutrients(id), number INTEGER,\n"
    "  code TEXT NOT NULL, name TEXT NOT NULL, unit TEXT NOT NULL, kind TEXT NOT NULL,\n"
    "  amount REAL NOT NULL, scope TEXT NOT NULL, note TEXT NOT NULL, source TEXT NOT NULL,\n"
    "  PRIMARY KEY(stage, seq)) WITHOUT ROWID;\n"
    "CREATE TABLE energy_shares(stage INTEGER NOT NULL REFERENCES life_stages(id),\n"
    "  seq INTEGER NOT NULL, nutrient TEXT NOT NULL, low REAL NOT NULL, high REAL NOT NULL,\n"
    "  source TEXT NOT NULL, PRIMARY KEY(stage, seq)) WITHOUT ROWID;\n"
    "CREATE VIRTUAL TABLE name_search USING fts5(name, content='names', content_rowid='id',\n"
    "  tokenize='unicode61 remove_diacritics 2');\n";

const char group_sql[] = "INSERT INTO groups(code, name, file_number) VALUES (?, ?, ?)";
const char nutrient_sql[] =
    "INSERT INTO nutrients(id, number, code, name, unit) VALUES (?, ?, ?, ?, ?)";
const char profile_sql[] =
    "INSERT INTO profiles(id, name, title, population, source) VALUES (?, ?, ?, ?, ?)";
const char profile_amount_sql[] =
    "INSERT INTO profile_amounts(profile, nutrient, amount, kind, note) VALUES (?, ?, ?, ?, ?)";
const char life_stage_sql[] =
    "INSERT INTO life_stages(id, name, sex, condition, from_months, to_months)"
    " VALUES (?, ?, ?, ?, ?, ?)";
const char intake_sql[] =
    "INSERT INTO intakes(stage, seq, nutrient, number, code, name, unit, kind, amount, scope,"
    " note, source) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
const char energy_share_sql[] =
    "INSERT INTO energy_shares(stage, seq, nutrient, low, high, source) VALUES (?, ?, ?, ?, ?, ?)";

// A value of a row that waits to go in; a text is kept in its batch's
// texts, from at, length bytes.
struct Value {
    enum Kind { NONE, INTEGER, REAL, TEXT } kind;
    union {
        long integer;
        double real;
        struct {
            unsigned at;
            unsigned length;
        } text;
    };
};

// The rows of the tables that hold nearly all of a store's rows go in
// many to a statement, as many as 900 parameters take (below the 999
// that older SQLite libraries allow): the amounts 300 to a statement make
// a whole import of SR26 0.64x the time of one with a statement a row
// (bench/README.md).  Rows go in in the order they were given, each
// table's waiting rows before a row of another, so that the file is the
// one that a row to a statement would have made.
struct Batch {
    const char *table_and_columns;   // "amounts(food, nutrient, amount)"
    int columns;
    std::vector<Value> values;
    std::string texts;
    // The statements by their number of rows: a full batch's, and those
    // of rows cut short by a row of another table.
    std::map<int, std::unique_ptr<Statement>> statements;

    int rows_per_statement() const { return 900 / columns; }
};

enum BatchName { AMOUNTS, FOODS, NAMES, PORTIONS, BATCH_COUNT };

struct Written {
    Connection c;
    std::string source;
    long nutrient_count = 0;
    long figureless_from = 0;   // the first nutrient the source has no figures of
    long profile_count = 0;
    long life_stage_count = 0;
    long intake_count = 0;        // the seq of the last figure of a group
    long energy_share_count = 0;
    Batch batches[BATCH_COUNT] = {
        {"amounts(food, nutrient, amount)", 3, {}, {}, {}},
        {"foods(record, source, source_key, name, folded_name, group_code)", 6, {}, {}, {}},
        {"names(food, kind, name)", 3, {}, {}, {}},
        {"portions(food, seq, amount, description, grams)", 5, {}, {}, {}},
    };
    Batch *waiting = nullptr;   // the batch whose rows wait, if any
};
Written *store;

std::string insert_sql(const Batch &b, int rows)
{
    std::string row = "(?";
    for (int i = 1; i < b.columns; i++)
        row += ", ?";
    row += ")";
    std::string sql = std::string("INSERT INTO ") + b.table_and_columns + " VALUES " + row;
    for (int i = 1; i < rows; i++)
        sql += ", " + row;
    return sql;
}

// Writes the rows that wait.
void flush_rows()
{
    Batch *b = store->waiting;
    if (!b)
        return;
    store->waiting = nullptr;
    int rows = static_cast<int>(b->values.size()) / b->columns;
    std::unique_ptr<Statement> &prepared_rows = b->statements[rows];
    if (!prepared_rows)
        prepared_rows.reset(new Statement(store->c, insert_sql(*b, rows).c_str()));
    Statement &s = *prepared_rows;
    for (size_t i = 0; i < b->values.size(); i++) {
        const Value &v = b->values[i];
        int at = static_cast<int>(i) + 1;
        switch (v.kind) {
        case Value::NONE:
            break;
        case Value::INTEGER:
            s.bind(at, v.integer);
            break;
        case Value::REAL:
            s.bind(at, v.real);
            break;
        case Value::TEXT:
            s.bind(at, b->texts.data() + v.text.at, v.text.length);
            break;
        }
    }
    s.run();
    b->values.clear();
    b->texts.clear();
}

// Adds a row to a batch: its values follow, by add_value.
Batch &begin_row(BatchName name)
{
    Batch &b = store->batches[name];
    if (store->waiting != &b)
        flush_rows();
    store->waiting = &b;
    return b;
}

void end_row(Batch &b)
{
    if (static_cast<int>(b.values.size()) == b.columns * b.rows_per_statement())
        flush_rows();
}

void add_value(Batch &b, long v)
{
    Value value;
    value.kind = Value::INTEGER;
    value.integer = v;
    b.values.push_back(value);
}

void add_value(Batch &b, double v)
{
    Value value;
    value.kind = Value::REAL;
    value.real = v;
    b.values.push_back(value);
}

void add_value(Batch &b, const char *v)
{
    Value value;
    value.kind = Value::TEXT;
    size_t length = strlen(v);
    value.text.at = static_cast<unsigned>(b.texts.size());
    value.text.length = static_cast<unsigned>(length);
    b.texts.append(v, length);
    b.values.push_back(value);
}

void add_none(Batch &b)
{
    Value value;
    value.kind = Value::NONE;
    value.integer = 0;
    b.values.push_back(value);
}

// A statement of a row that goes in alone, run once its values are bound.
Statement &row(const char *sql)
{
    assert(store);
    flush_rows();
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

long add_figureless_nutrient(int number, const char *code, const char *name, const char *unit)
{
    long id = add_nutrient(number, code, name, unit);
    if (!store->figureless_from) {
        store->figureless_from = id;
        Statement s(store->c, "INSERT INTO meta(key, value) VALUES ('figureless_nutrients_from', ?1)");
        s.bind(1, std::to_string(id));
        s.run();
    }
    return id;
}

void add_food(int record, const char *key, const char *name, const char *folded_name,
              const char *group_code)
{
    Batch &b = begin_row(FOODS);
    add_value(b, static_cast<long>(record));
    add_value(b, store->source.c_str());
    add_value(b, key);
    add_value(b, name);
    add_value(b, folded_name);
    add_value(b, group_code);
    end_row(b);
}

void add_amount(int record, long nutrient, double amount)
{
    Batch &b = begin_row(AMOUNTS);
    add_value(b, static_cast<long>(record));
    add_value(b, nutrient);
    add_value(b, amount);
    end_row(b);
}

void add_portion(int record, int seq, double amount, const char *description, double grams)
{
    Batch &b = begin_row(PORTIONS);
    add_value(b, static_cast<long>(record));
    add_value(b, static_cast<long>(seq));
    if (amount >= 0)
        add_value(b, amount);
    else
        add_none(b);
    add_value(b, description);
    add_value(b, grams);
    end_row(b);
}

void add_name(int record, const char *kind, const char *name)
{
    if (name[0] == '\0')
        return;
    Batch &b = begin_row(NAMES);
    add_value(b, static_cast<long>(record));
    add_value(b, kind);
    add_value(b, name);
    end_row(b);
}

const std::string &written_source() { return store->source; }

std::vector<Nutrient> written_nutrients()
{
    assert(store);
    flush_rows();
    return nutrients_in(store->c);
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

long add_life_stage(const LifeStage &stage)
{
    Statement &s = row(life_stage_sql);
    long id = ++store->life_stage_count;
    s.bind(1, id);
    s.bind(2, stage.name);
    s.bind(3, stage.sex);
    s.bind(4, stage.condition);
    s.bind(5, stage.from_months);
    s.bind(6, stage.to_months);
    s.run();
    return id;
}

void add_intake(long stage, const Intake &intake)
{
    Statement &s = row(intake_sql);
    s.bind(1, stage);
    s.bind(2, ++store->intake_count);
    if (intake.nutrient > 0)
        s.bind(3, intake.nutrient);
    if (intake.number > 0)
        s.bind(4, intake.number);
    s.bind(5, intake.code);
    s.bind(6, intake.name);
    s.bind(7, intake.unit);
    s.bind(8, intake.kind);
    s.bind(9, intake.amount);
    s.bind(10, intake.scope);
    s.bind(11, intake.note);
    s.bind(12, intake.source);
    s.run();
}

void add_energy_share(long stage, const EnergyShareRange &range)
{
    Statement &s = row(energy_share_sql);
    s.bind(1, stage);
    s.bind(2, ++store->energy_share_count);
    s.bind(3, range.nutrient);
    s.bind(4, range.low);
    s.bind(5, range.high);
    s.bind(6, range.source);
    s.run();
}

void finish_reference_store()
{
    flush_rows();
    execute(store->c, "INSERT INTO name_search(name_search) VALUES ('rebuild');");
    execute(store->c, "COMMIT;");
    for (Batch &b : store->batches)
        b.statements.clear();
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
