#include "personal.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>

#include "errors.h"
#include "format.h"
#include "replace.h"
#include "text.h"

namespace foodstore {

namespace {

const char schema[] =
    "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    "CREATE TABLE IF NOT EXISTS diary(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " date TEXT NOT NULL, meal TEXT NOT NULL, food_source TEXT NOT NULL,"
    " food_key TEXT NOT NULL, food_name TEXT NOT NULL, food_entered TEXT NOT NULL,"
    " amount_entered TEXT NOT NULL, portion TEXT NOT NULL, grams REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS diary_by_date ON diary(date, id);";

// Version 2 adds the own foods, their amounts and names to search, and
// the own portions of any food.
const char own_foods_schema[] =
    "CREATE TABLE IF NOT EXISTS own_foods(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE COLLATE NOCASE);"
    "CREATE TABLE IF NOT EXISTS own_amounts(food INTEGER NOT NULL REFERENCES own_foods(id),"
    " number INTEGER, code TEXT NOT NULL, unit TEXT NOT NULL, amount REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS own_amounts_by_food ON own_amounts(food);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS own_food_search USING fts5(name,"
    " tokenize = 'unicode61 remove_diacritics 2');"
    "CREATE TABLE IF NOT EXISTS own_portions(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " food_source TEXT NOT NULL, food_key TEXT NOT NULL, amount REAL,"
    " description TEXT NOT NULL, grams REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS own_portions_by_food ON own_portions(food_source, food_key, id);";

// Version 3 adds the recipes, their ingredients and names to search.
const char recipes_schema[] =
    "CREATE TABLE IF NOT EXISTS recipes(id INTEGER PRIMARY KEY AUTOINCREMENT,"
    " name TEXT NOT NULL UNIQUE COLLATE NOCASE, servings REAL NOT NULL, cooked_grams REAL);"
    "CREATE TABLE IF NOT EXISTS recipe_ingredients(recipe INTEGER NOT NULL REFERENCES recipes(id),"
    " food_source TEXT NOT NULL, food_key TEXT NOT NULL, food_name TEXT NOT NULL,"
    " food_entered TEXT NOT NULL, amount_entered TEXT NOT NULL, grams REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS recipe_ingredients_by_recipe ON recipe_ingredients(recipe);"
    "CREATE INDEX IF NOT EXISTS recipe_ingredients_by_food"
    " ON recipe_ingredients(food_source, food_key);"
    "CREATE VIRTUAL TABLE IF NOT EXISTS recipe_search USING fts5(name,"
    " tokenize = 'unicode61 remove_diacritics 2');";

// Version 4 adds the part of each nutrient a recipe's cooking keeps.
const char retention_schema[] =
    "CREATE TABLE IF NOT EXISTS recipe_retention(recipe INTEGER NOT NULL REFERENCES recipes(id),"
    " number INTEGER, code TEXT NOT NULL, fraction REAL NOT NULL);"
    "CREATE INDEX IF NOT EXISTS recipe_retention_by_recipe ON recipe_retention(recipe);";

// Version 5 adds the person, one row.
const char person_schema[] =
    "CREATE TABLE IF NOT EXISTS person(id INTEGER PRIMARY KEY CHECK (id = 1),"
    " sex TEXT NOT NULL, born TEXT NOT NULL, age_years REAL, age_on TEXT NOT NULL,"
    " weight_kg REAL, height_cm REAL, activity TEXT NOT NULL, pregnant INTEGER NOT NULL,"
    " lactating INTEGER NOT NULL);";

// Whether the statement, its values bound, gives a row; it is left reset.
bool gives_row(Statement &s)
{
    bool found = s.step();
    s.reset();
    return found;
}

// The integer of the statement's one row (a count), 0 for none; it is
// left reset.
long integer_of(Statement &s)
{
    long n = s.step() ? s.integer(0) : 0;
    s.reset();
    return n;
}

std::string path_in(const std::string &dir) { return dir + "/" + PERSONAL_STORE_FILE_NAME; }

std::string journal_mode(Connection &c)
{
    Statement s(c, "PRAGMA journal_mode");
    return s.step() ? s.text(0) : std::string();
}

// The version a store gives, 0 for one just made.
long store_version(PersonalStore &store)
{
    Statement s(store.c, "PRAGMA user_version");
    return s.step() ? s.integer(0) : 0;
}

// True when the store has been made, at that version or a later one:
// what that version added can be read.
bool made_at(PersonalStore &store, long version)
{
    return store.c.db && store_version(store) >= version;
}

void check_version(PersonalStore &store)
{
    long version = store_version(store);
    if (version > PERSONAL_SCHEMA_VERSION)
        fail(EXIT_FILE, "%s was made by a later version of nutrdb (version %ld); it is left as it is\n",
             store.c.path.c_str(), version);
}

// The columns of a diary entry, in the order entry_of_row reads them.
#define SELECT_DIARY                                                                  \
    "SELECT id, date, meal, food_source, food_key, food_name, food_entered,"         \
    " amount_entered, portion, grams FROM diary"

// The entries of the diary older versions kept in the reference store,
// their foods named by source and key through the store's foods.
#define SELECT_LEGACY_DIARY                                                           \
    "SELECT d.id, d.date, d.meal, coalesce(f.source, ''), coalesce(f.source_key, ''),"\
    " coalesce(f.name, '(record ' || d.food || ')'), d.food_entered, d.amount_entered,"\
    " d.portion, d.grams FROM diary d LEFT JOIN foods f ON f.record = d.food"

const char legacy_sql[] =
    SELECT_LEGACY_DIARY " WHERE d.date >= ?1 AND d.date <= ?2 ORDER BY d.date, d.id";

const char legacy_by_id_sql[] = SELECT_LEGACY_DIARY " WHERE d.id = ?1";

DiaryEntry entry_of_row(Statement &s)
{
    return {s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4), s.text(5),
            s.text(6),    s.text(7), s.text(8), s.real(9)};
}

void move_legacy_diary(PersonalStore &store, ReferenceStore &reference)
{
    Statement done(store.c, "SELECT 1 FROM meta WHERE key = 'legacy_diary'");
    if (done.step())
        return;
    if (reference.c.db && reference_has_diary(reference)) {
        Statement &from = prepared(reference.c, legacy_sql);
        from.bind(1, DIARY_START);
        from.bind(2, DIARY_END);
        while (from.step())
            add_diary_entry(store, entry_of_row(from));
    }
    Statement mark(store.c, "INSERT INTO meta(key, value) VALUES('legacy_diary', 'moved')");
    mark.run();
}

}  // namespace

bool reference_has_diary(ReferenceStore &reference)
{
    Statement &s = prepared(reference.c,
                            "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'diary'");
    return gives_row(s);
}

void open_personal(PersonalStore &store, const std::string &dir)
{
    if (!open_connection(store.c, path_in(dir), OPEN_READ))
        return;
    execute(store.c, "BEGIN");
    check_version(store);
}

void begin_personal_change(PersonalStore &store, const std::string &dir, ReferenceStore &reference)
{
    std::string path = path_in(dir);
    open_connection(store.c, path, OPEN_CREATE);
    store.writing = true;
    // WAL stays set in the file once it is.  SQLite does not wait for the
    // lock its change takes, so a store just made is set by one run at a
    // time, under the directory's update lock.
    if (journal_mode(store.c) != "wal") {
        int lock = take_update_lock(path.c_str());
        if (lock < 0)
            fail(EXIT_FILE, "can't lock %s: %s\n", dir.c_str(), error_text(errno));
        Statement mode(store.c, "PRAGMA journal_mode = WAL");
        if (!mode.step() || mode.text(0) != "wal")
            fail(EXIT_FILE, "%s: cannot keep a write-ahead log here\n", path.c_str());
        mode.reset();
        release_update_lock(lock);
    }
    // IMMEDIATE takes the write lock first, so that parallel runs queue up
    // instead of failing on a read lock turned into a write lock.
    execute(store.c, "BEGIN IMMEDIATE");
    check_version(store);
    long version = store_version(store);
    if (version < PERSONAL_SCHEMA_VERSION) {
        if (version < 1)
            execute(store.c, schema);
        if (version < 2)
            execute(store.c, own_foods_schema);
        if (version < 3)
            execute(store.c, recipes_schema);
        if (version < 4)
            execute(store.c, retention_schema);
        if (version < 5)
            execute(store.c, person_schema);
        char sql[64];
        snprintf(sql, sizeof sql, "PRAGMA user_version = %d", PERSONAL_SCHEMA_VERSION);
        execute(store.c, sql);
    }
    move_legacy_diary(store, reference);
}

void commit_personal_change(PersonalStore &store)
{
    assert(store.writing);
    execute(store.c, "COMMIT");
    store.writing = false;
}

void undo_personal_change(PersonalStore &store)
{
    assert(store.writing);
    execute(store.c, "ROLLBACK");
    store.writing = false;
}

void close_personal(PersonalStore &store)
{
    if (!store.c.db)
        return;
    if (store.writing)
        undo_personal_change(store);
    else if (!sqlite3_get_autocommit(store.c.db))
        execute(store.c, "COMMIT");
    close_connection(store.c);
}

long add_diary_entry(PersonalStore &store, const DiaryEntry &e)
{
    assert(store.writing);
    Statement &s = prepared(store.c,
        "INSERT INTO diary(id, date, meal, food_source, food_key, food_name, food_entered,"
        " amount_entered, portion, grams) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    if (e.id > 0)
        s.bind(1, e.id);
    s.bind(2, e.date);
    s.bind(3, e.meal);
    s.bind(4, e.food_source);
    s.bind(5, e.food_key);
    s.bind(6, e.food_name);
    s.bind(7, e.food_entered);
    s.bind(8, e.amount_entered);
    s.bind(9, e.portion);
    s.bind(10, e.grams);
    s.run();
    return static_cast<long>(sqlite3_last_insert_rowid(store.c.db));
}

bool remove_diary_entry(PersonalStore &store, long id)
{
    assert(store.writing);
    Statement &s = prepared(store.c, "DELETE FROM diary WHERE id = ?1");
    s.bind(1, id);
    s.run();
    return sqlite3_changes(store.c.db) > 0;
}

bool update_diary_entry(PersonalStore &store, const DiaryEntry &e)
{
    assert(store.writing);
    Statement &s = prepared(store.c,
        "UPDATE diary SET date = ?2, meal = ?3, amount_entered = ?4, portion = ?5, grams = ?6"
        " WHERE id = ?1");
    s.bind(1, e.id);
    s.bind(2, e.date);
    s.bind(3, e.meal);
    s.bind(4, e.amount_entered);
    s.bind(5, e.portion);
    s.bind(6, e.grams);
    s.run();
    return sqlite3_changes(store.c.db) > 0;
}

bool diary_entry(PersonalStore &store, ReferenceStore &reference, long id, DiaryEntry &entry)
{
    bool made = made_at(store, 1);
    Statement *s = nullptr;
    if (made)
        s = &prepared(store.c, SELECT_DIARY " WHERE id = ?1");
    else if (reference_has_diary(reference))
        s = &prepared(reference.c, legacy_by_id_sql);
    if (!s)
        return false;
    s->bind(1, id);
    bool found = s->step();
    if (found) {
        entry = entry_of_row(*s);
        s->reset();
    }
    return found;
}

std::vector<DiaryEntry> diary_entries(PersonalStore &store, ReferenceStore &reference,
                                      const std::string &from, const std::string &to)
{
    std::vector<DiaryEntry> entries;
    // A store is made, and the old diary moved in, by one transaction.
    bool made = made_at(store, 1);
    Statement *s = nullptr;
    if (made)
        s = &prepared(store.c, SELECT_DIARY " WHERE date >= ?1 AND date <= ?2 ORDER BY date, id");
    else if (reference_has_diary(reference))
        s = &prepared(reference.c, legacy_sql);
    if (!s)
        return entries;
    s->bind(1, from);
    s->bind(2, to);
    while (s->step())
        entries.push_back(entry_of_row(*s));
    return entries;
}

// The own foods and portions.

namespace {

bool has_own_foods(PersonalStore &store)
{
    return made_at(store, 2);
}

// Removes the own portions of the own food or recipe of the number.
void remove_own_portions(PersonalStore &store, const char *source, long id)
{
    Statement &s = prepared(store.c, "DELETE FROM own_portions WHERE food_source = ?1 AND food_key = ?2");
    s.bind(1, source);
    s.bind(2, std::to_string(id));
    s.run();
}

}  // namespace

namespace {

void insert_own_amounts(PersonalStore &store, long id, const std::vector<OwnAmount> &amounts)
{
    Statement &amount = prepared(store.c,
        "INSERT INTO own_amounts(food, number, code, unit, amount) VALUES(?1, ?2, ?3, ?4, ?5)");
    for (const OwnAmount &a : amounts) {
        amount.bind(1, id);
        if (a.number)
            amount.bind(2, static_cast<long>(a.number));
        else
            amount.bind_null(2);
        amount.bind(3, a.code);
        amount.bind(4, a.unit);
        amount.bind(5, a.amount);
        amount.run();
    }
}

// An own food of number id, or of the next number for 0.
long insert_own_food(PersonalStore &store, long number, const std::string &name,
                     const std::vector<OwnAmount> &amounts)
{
    assert(store.writing);
    Statement &food = prepared(store.c, "INSERT INTO own_foods(id, name) VALUES(?1, ?2)");
    if (number > 0)
        food.bind(1, number);
    food.bind(2, name);
    food.run();
    long id = static_cast<long>(sqlite3_last_insert_rowid(store.c.db));
    Statement &search = prepared(store.c, "INSERT INTO own_food_search(rowid, name) VALUES(?1, ?2)");
    search.bind(1, id);
    search.bind(2, name);
    search.run();
    insert_own_amounts(store, id, amounts);
    return id;
}

}  // namespace

long add_own_food(PersonalStore &store, const std::string &name,
                  const std::vector<OwnAmount> &amounts)
{
    return insert_own_food(store, 0, name, amounts);
}

void replace_own_food(PersonalStore &store, const OwnFood &food, const std::vector<OwnAmount> &amounts)
{
    assert(store.writing);
    Statement &name = prepared(store.c, "UPDATE own_foods SET name = ?2 WHERE id = ?1");
    name.bind(1, food.id);
    name.bind(2, food.name);
    name.run();
    Statement &search = prepared(store.c, "UPDATE own_food_search SET name = ?2 WHERE rowid = ?1");
    search.bind(1, food.id);
    search.bind(2, food.name);
    search.run();
    Statement &removal = prepared(store.c, "DELETE FROM own_amounts WHERE food = ?1");
    removal.bind(1, food.id);
    removal.run();
    insert_own_amounts(store, food.id, amounts);
}

bool own_food_name_taken(PersonalStore &store, const std::string &name, long except)
{
    if (!has_own_foods(store))
        return false;
    Statement &s = prepared(store.c, "SELECT 1 FROM own_foods WHERE name = ?1 AND id != ?2");
    s.bind(1, name);
    s.bind(2, except);
    return gives_row(s);
}

bool own_food(PersonalStore &store, long id, OwnFood &food)
{
    if (!has_own_foods(store))
        return false;
    Statement &s = prepared(store.c, "SELECT id, name FROM own_foods WHERE id = ?1");
    s.bind(1, id);
    if (!s.step())
        return false;
    food = {s.integer(0), s.text(1)};
    s.reset();
    return true;
}

std::vector<OwnFood> own_foods(PersonalStore &store)
{
    std::vector<OwnFood> foods;
    if (!has_own_foods(store))
        return foods;
    Statement &s = prepared(store.c, "SELECT id, name FROM own_foods ORDER BY id");
    while (s.step())
        foods.push_back({s.integer(0), s.text(1)});
    return foods;
}

std::vector<OwnAmount> own_food_amounts(PersonalStore &store, long id)
{
    std::vector<OwnAmount> amounts;
    if (!has_own_foods(store))
        return amounts;
    Statement &s = prepared(store.c,
        "SELECT number, code, unit, amount FROM own_amounts WHERE food = ?1 ORDER BY rowid");
    s.bind(1, id);
    while (s.step())
        amounts.push_back({s.null(0) ? 0 : static_cast<int>(s.integer(0)), s.text(1), s.text(2),
                           s.real(3)});
    return amounts;
}

std::vector<OwnFood> search_own_foods(PersonalStore &store, const std::string &query)
{
    std::vector<OwnFood> found;
    if (!has_own_foods(store))
        return found;
    Statement &s = prepared(store.c,
        "SELECT f.id, f.name FROM own_food_search JOIN own_foods f ON f.id = own_food_search.rowid"
        " WHERE own_food_search MATCH ?1 ORDER BY f.id");
    s.bind(1, query);
    while (s.step())
        found.push_back({s.integer(0), s.text(1)});
    return found;
}

void remove_own_food(PersonalStore &store, long id)
{
    assert(store.writing);
    const char *const removals[] = {
        "DELETE FROM own_amounts WHERE food = ?1",
        "DELETE FROM own_food_search WHERE rowid = ?1",
        "DELETE FROM own_foods WHERE id = ?1",
    };
    for (const char *sql : removals) {
        Statement &s = prepared(store.c, sql);
        s.bind(1, id);
        s.run();
    }
    remove_own_portions(store, OWN_FOOD_SOURCE, id);
}

long diary_entries_of(PersonalStore &store, const std::string &source, const std::string &key)
{
    if (!made_at(store, 1))
        return 0;
    Statement &s = prepared(store.c,
        "SELECT count(*) FROM diary WHERE food_source = ?1 AND food_key = ?2");
    s.bind(1, source);
    s.bind(2, key);
    return integer_of(s);
}

void add_own_portion(PersonalStore &store, const std::string &source, const std::string &key,
                     const Portion &p)
{
    assert(store.writing);
    Statement &s = prepared(store.c,
        "INSERT INTO own_portions(food_source, food_key, amount, description, grams)"
        " VALUES(?1, ?2, ?3, ?4, ?5)");
    s.bind(1, source);
    s.bind(2, key);
    if (p.amount > 0)
        s.bind(3, p.amount);
    s.bind(4, p.description);
    s.bind(5, p.grams);
    s.run();
}

std::vector<Portion> own_portions(PersonalStore &store, const std::string &source,
                                  const std::string &key)
{
    std::vector<Portion> portions;
    if (!has_own_foods(store))
        return portions;
    Statement &s = prepared(store.c,
        "SELECT amount, description, grams FROM own_portions"
        " WHERE food_source = ?1 AND food_key = ?2 ORDER BY id");
    s.bind(1, source);
    s.bind(2, key);
    while (s.step())
        portions.push_back({s.null(0) ? 0.0 : s.real(0), s.text(1), s.real(2)});
    return portions;
}

// The recipes.

namespace {

bool has_recipes(PersonalStore &store)
{
    return made_at(store, 3);
}

// The retention of the recipe of the number, in the order it was given.
std::vector<Retained> retention_of(PersonalStore &store, long id)
{
    std::vector<Retained> found;
    if (!made_at(store, 4))
        return found;
    Statement &s = prepared(store.c,
        "SELECT number, code, fraction FROM recipe_retention WHERE recipe = ?1 ORDER BY rowid");
    s.bind(1, id);
    while (s.step())
        found.push_back({s.null(0) ? 0 : static_cast<int>(s.integer(0)), s.text(1), s.real(2)});
    return found;
}

// A recipe of a row of id, name, servings and cooked_grams, with its
// retention.
Recipe recipe_of_row(PersonalStore &store, Statement &s)
{
    Recipe r = {s.integer(0), s.text(1), s.real(2), s.null(3) ? 0.0 : s.real(3)};
    r.retention = retention_of(store, r.id);
    return r;
}

void add_retention(PersonalStore &store, long id, const std::vector<Retained> &retention)
{
    Statement &s = prepared(store.c,
        "INSERT INTO recipe_retention(recipe, number, code, fraction) VALUES(?1, ?2, ?3, ?4)");
    for (const Retained &r : retention) {
        s.bind(1, id);
        if (r.number)
            s.bind(2, static_cast<long>(r.number));
        else
            s.bind_null(2);
        s.bind(3, r.code);
        s.bind(4, r.fraction);
        s.run();
    }
}

void remove_retention(PersonalStore &store, long id)
{
    Statement &s = prepared(store.c, "DELETE FROM recipe_retention WHERE recipe = ?1");
    s.bind(1, id);
    s.run();
}

void add_ingredients(PersonalStore &store, long id, const std::vector<Ingredient> &ingredients)
{
    Statement &s = prepared(store.c,
        "INSERT INTO recipe_ingredients(recipe, food_source, food_key, food_name, food_entered,"
        " amount_entered, grams) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    for (const Ingredient &i : ingredients) {
        s.bind(1, id);
        s.bind(2, i.food_source);
        s.bind(3, i.food_key);
        s.bind(4, i.food_name);
        s.bind(5, i.food_entered);
        s.bind(6, i.amount_entered);
        s.bind(7, i.grams);
        s.run();
    }
}

void remove_ingredients(PersonalStore &store, long id)
{
    Statement &s = prepared(store.c, "DELETE FROM recipe_ingredients WHERE recipe = ?1");
    s.bind(1, id);
    s.run();
}

}  // namespace

namespace {

// A recipe of the number r.id, or of the next number for 0.
long insert_recipe(PersonalStore &store, const Recipe &r, const std::vector<Ingredient> &ingredients)
{
    assert(store.writing);
    Statement &s = prepared(store.c,
        "INSERT INTO recipes(id, name, servings, cooked_grams) VALUES(?1, ?2, ?3, ?4)");
    if (r.id > 0)
        s.bind(1, r.id);
    s.bind(2, r.name);
    s.bind(3, r.servings);
    if (r.cooked_grams > 0)
        s.bind(4, r.cooked_grams);
    else
        s.bind_null(4);
    s.run();
    long id = static_cast<long>(sqlite3_last_insert_rowid(store.c.db));
    Statement &search = prepared(store.c, "INSERT INTO recipe_search(rowid, name) VALUES(?1, ?2)");
    search.bind(1, id);
    search.bind(2, r.name);
    search.run();
    add_ingredients(store, id, ingredients);
    add_retention(store, id, r.retention);
    return id;
}

}  // namespace

long add_recipe(PersonalStore &store, const Recipe &r, const std::vector<Ingredient> &ingredients)
{
    Recipe next = r;
    next.id = 0;
    return insert_recipe(store, next, ingredients);
}

void replace_recipe(PersonalStore &store, const Recipe &r, const std::vector<Ingredient> &ingredients)
{
    assert(store.writing);
    Statement &s = prepared(store.c, "UPDATE recipes SET servings = ?2, cooked_grams = ?3 WHERE id = ?1");
    s.bind(1, r.id);
    s.bind(2, r.servings);
    if (r.cooked_grams > 0)
        s.bind(3, r.cooked_grams);
    else
        s.bind_null(3);
    s.run();
    remove_ingredients(store, r.id);
    add_ingredients(store, r.id, ingredients);
    remove_retention(store, r.id);
    add_retention(store, r.id, r.retention);
}

bool recipe_name_taken(PersonalStore &store, const std::string &name)
{
    if (!has_recipes(store))
        return false;
    Statement &s = prepared(store.c, "SELECT 1 FROM recipes WHERE name = ?1");
    s.bind(1, name);
    return gives_row(s);
}

bool recipe(PersonalStore &store, long id, Recipe &r)
{
    if (!has_recipes(store))
        return false;
    Statement &s = prepared(store.c, "SELECT id, name, servings, cooked_grams FROM recipes WHERE id = ?1");
    s.bind(1, id);
    if (!s.step())
        return false;
    r = recipe_of_row(store, s);
    s.reset();
    return true;
}

std::vector<Recipe> recipes(PersonalStore &store)
{
    std::vector<Recipe> found;
    if (!has_recipes(store))
        return found;
    Statement &s = prepared(store.c, "SELECT id, name, servings, cooked_grams FROM recipes ORDER BY id");
    while (s.step())
        found.push_back(recipe_of_row(store, s));
    return found;
}

std::vector<Ingredient> recipe_ingredients(PersonalStore &store, long id)
{
    std::vector<Ingredient> found;
    if (!has_recipes(store))
        return found;
    Statement &s = prepared(store.c,
        "SELECT food_source, food_key, food_name, food_entered, amount_entered, grams"
        " FROM recipe_ingredients WHERE recipe = ?1 ORDER BY rowid");
    s.bind(1, id);
    while (s.step())
        found.push_back({s.text(0), s.text(1), s.text(2), s.text(3), s.text(4), s.real(5)});
    return found;
}

std::vector<Recipe> search_recipes(PersonalStore &store, const std::string &query)
{
    std::vector<Recipe> found;
    if (!has_recipes(store))
        return found;
    Statement &s = prepared(store.c,
        "SELECT r.id, r.name, r.servings, r.cooked_grams FROM recipe_search"
        " JOIN recipes r ON r.id = recipe_search.rowid WHERE recipe_search MATCH ?1 ORDER BY r.id");
    s.bind(1, query);
    while (s.step())
        found.push_back(recipe_of_row(store, s));
    return found;
}

void remove_recipe(PersonalStore &store, long id)
{
    assert(store.writing);
    remove_ingredients(store, id);
    remove_retention(store, id);
    for (const char *sql : {"DELETE FROM recipe_search WHERE rowid = ?1", "DELETE FROM recipes WHERE id = ?1"}) {
        Statement &s = prepared(store.c, sql);
        s.bind(1, id);
        s.run();
    }
    remove_own_portions(store, RECIPE_SOURCE, id);
}

long recipes_using(PersonalStore &store, const std::string &source, const std::string &key)
{
    if (!has_recipes(store))
        return 0;
    Statement &s = prepared(store.c,
        "SELECT count(DISTINCT recipe) FROM recipe_ingredients WHERE food_source = ?1 AND food_key = ?2");
    s.bind(1, source);
    s.bind(2, key);
    return integer_of(s);
}

// Export and restore.

namespace {

const char *const numbered_tables[] = {"diary", "own_foods", "recipes"};

long &given_of(NumbersGiven &given, const std::string &table)
{
    return table == "diary" ? given.diary : table == "own_foods" ? given.own_foods : given.recipes;
}

}  // namespace

PersonalRows every_personal_row(PersonalStore &store, ReferenceStore &reference)
{
    PersonalRows rows;
    if (made_at(store, 1)) {
        Statement &s = prepared(store.c, SELECT_DIARY " ORDER BY id");
        while (s.step())
            rows.diary.push_back(entry_of_row(s));
        // AUTOINCREMENT keeps the highest number each table has given.
        Statement &given = prepared(store.c, "SELECT name, seq FROM sqlite_sequence");
        while (given.step())
            for (const char *table : numbered_tables)
                if (given.text(0) == table)
                    given_of(rows.given, table) = given.integer(1);
    } else {
        rows.diary = diary_entries(store, reference, DIARY_START, DIARY_END);
        std::sort(rows.diary.begin(), rows.diary.end(),
                  [](const DiaryEntry &a, const DiaryEntry &b) { return a.id < b.id; });
        if (!rows.diary.empty())
            rows.given.diary = rows.diary.back().id;
    }
    for (const OwnFood &f : own_foods(store))
        rows.own_foods.push_back({f, own_food_amounts(store, f.id)});
    for (const Recipe &r : recipes(store))
        rows.recipes.push_back({r, recipe_ingredients(store, r.id)});
    if (has_own_foods(store)) {
        Statement &s = prepared(store.c,
            "SELECT food_source, food_key, amount, description, grams FROM own_portions ORDER BY id");
        while (s.step())
            rows.portions.push_back({s.text(0), s.text(1), {s.null(2) ? 0.0 : s.real(2), s.text(3), s.real(4)}});
    }
    rows.has_person = read_person(store, rows.person);
    return rows;
}

void restore_own_food(PersonalStore &store, const OwnFood &food, const std::vector<OwnAmount> &amounts)
{
    assert(food.id > 0);
    insert_own_food(store, food.id, food.name, amounts);
}

void restore_recipe(PersonalStore &store, const Recipe &recipe, const std::vector<Ingredient> &ingredients)
{
    assert(recipe.id > 0);
    insert_recipe(store, recipe, ingredients);
}

void keep_numbers_given(PersonalStore &store, const NumbersGiven &given)
{
    assert(store.writing);
    NumbersGiven wanted = given;
    for (const char *table : numbered_tables) {
        long number = given_of(wanted, table);
        // A table that has given no number yet has no row to raise.
        Statement &raise = prepared(store.c,
            "UPDATE sqlite_sequence SET seq = max(seq, ?2) WHERE name = ?1");
        raise.bind(1, table);
        raise.bind(2, number);
        raise.run();
        if (sqlite3_changes(store.c.db) == 0 && number > 0) {
            Statement &insert = prepared(store.c, "INSERT INTO sqlite_sequence(name, seq) VALUES(?1, ?2)");
            insert.bind(1, table);
            insert.bind(2, number);
            insert.run();
        }
    }
}

bool read_person(PersonalStore &store, Person &person)
{
    if (!made_at(store, 5))
        return false;
    Statement &s = prepared(store.c,
        "SELECT sex, born, age_years, age_on, weight_kg, height_cm, activity, pregnant,"
        " lactating FROM person WHERE id = 1");
    if (!s.step())
        return false;
    person.sex = s.text(0);
    person.born = s.text(1);
    person.age_years = s.null(2) ? -1 : s.real(2);
    person.age_on = s.text(3);
    person.weight_kg = s.null(4) ? 0 : s.real(4);
    person.height_cm = s.null(5) ? 0 : s.real(5);
    person.activity = s.text(6);
    person.pregnant = static_cast<int>(s.integer(7));
    person.lactating = static_cast<int>(s.integer(8));
    s.reset();
    return true;
}

void write_person(PersonalStore &store, const Person &p)
{
    assert(store.writing);
    Statement &s = prepared(store.c,
        "INSERT OR REPLACE INTO person(id, sex, born, age_years, age_on, weight_kg, height_cm,"
        " activity, pregnant, lactating) VALUES (1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9)");
    s.bind(1, p.sex);
    s.bind(2, p.born);
    if (p.age_years >= 0)
        s.bind(3, p.age_years);
    else
        s.bind_null(3);
    s.bind(4, p.age_on);
    if (p.weight_kg > 0)
        s.bind(5, p.weight_kg);
    else
        s.bind_null(5);
    if (p.height_cm > 0)
        s.bind(6, p.height_cm);
    else
        s.bind_null(6);
    s.bind(7, p.activity);
    s.bind(8, static_cast<long>(p.pregnant));
    s.bind(9, static_cast<long>(p.lactating));
    s.run();
}

std::map<std::pair<std::string, std::string>, Portion> first_own_portions(PersonalStore &store)
{
    std::map<std::pair<std::string, std::string>, Portion> first;
    if (!has_own_foods(store))
        return first;
    Statement &s = prepared(store.c,
        "SELECT food_source, food_key, amount, description, grams FROM own_portions ORDER BY id");
    while (s.step())
        first.insert({{s.text(0), s.text(1)}, {s.null(2) ? 0.0 : s.real(2), s.text(3), s.real(4)}});
    return first;
}

}  // namespace foodstore
