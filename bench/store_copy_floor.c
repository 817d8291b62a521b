/* store_copy_floor: the least that writing a store can take - the rows of
 * a finished store copied into a new file, one INSERT ... SELECT a table,
 * all in one transaction, the indexes and the full-text index built after
 * the rows, one fsync, then a rename over the target, as an import puts
 * its database in place.  No text is read or parsed and no value bound, so
 * its time is the write-only limit that the bench figure of nutrimport
 * stands beside.
 *
 *   store_copy_floor SOURCE.sqlite TARGET.sqlite
 *
 * The schema comes from the source itself, so the copy follows any change
 * of the store's tables. */
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static sqlite3 *db;

static int fail(const char *what)
{
    fprintf(stderr, "store_copy_floor: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no store");
    return 1;
}

static int exec(const char *sql)
{
    return sqlite3_exec(db, sql, NULL, NULL, NULL) == SQLITE_OK;
}

/* Runs sql once for each row of query, with %w in sql standing for the
 * row's first column as a quoted name (each time it stands); or, with sql
 * NULL, runs the row's first column itself (a schema entry's text).  The
 * statements are collected first and run after the query, since a change
 * of the schema while it reads the schema would end it. */
static int for_each(const char *query, const char *sql)
{
    sqlite3_stmt *s;
    if (sqlite3_prepare_v2(db, query, -1, &s, NULL) != SQLITE_OK)
        return 0;
    char *all = sqlite3_mprintf("%s", "");
    int r = SQLITE_ERROR;
    while (all && (r = sqlite3_step(s)) == SQLITE_ROW) {
        const char *column = (const char *)sqlite3_column_text(s, 0);
        char *text = sql ? sqlite3_mprintf(sql, column, column) : sqlite3_mprintf("%s", column);
        char *more = text ? sqlite3_mprintf("%s%s;\n", all, text) : NULL;
        sqlite3_free(text);
        sqlite3_free(all);
        all = more;
    }
    int ok = all != NULL && r == SQLITE_DONE;
    sqlite3_finalize(s);
    ok = ok && exec(all);
    sqlite3_free(all);
    return ok;
}

/* The tables of the source that hold rows of their own: not SQLite's, not
 * a virtual table, not the shadow tables that one keeps its index in. */
#define OWN_TABLES                                                                         \
    "FROM src.sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite\\_%' "    \
    "ESCAPE '\\' AND NOT EXISTS (SELECT 1 FROM src.sqlite_master v WHERE v.type = 'table' " \
    "AND v.sql LIKE 'CREATE VIRTUAL TABLE%' AND m.name LIKE v.name || '\\_%' ESCAPE '\\')"

int main(int argc, char **argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: store_copy_floor SOURCE.sqlite TARGET.sqlite\n");
        return 2;
    }
    char temp[4096];
    if (snprintf(temp, sizeof temp, "%s.tmp", argv[2]) >= (int)sizeof temp)
        return fail("target name too long");
    if (unlink(temp) != 0 && access(temp, F_OK) == 0)
        return fail("cannot remove the old temporary file");
    if (sqlite3_open_v2(temp, &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        NULL) != SQLITE_OK)
        return fail("open");
    /* The settings that let a store be written fastest: no journal, no
     * sync but the one at the end, no mutexes.  A page cache larger than
     * SQLite's default made the copy no faster. */
    if (!exec("PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF;"))
        return fail("pragma");
    sqlite3_stmt *attach;
    if (sqlite3_prepare_v2(db, "ATTACH ? AS src", -1, &attach, NULL) != SQLITE_OK)
        return fail("attach");
    char *uri = sqlite3_mprintf("file:%s?mode=ro", argv[1]);
    if (!uri || sqlite3_bind_text(attach, 1, uri, -1, sqlite3_free) != SQLITE_OK ||
        sqlite3_step(attach) != SQLITE_DONE)
        return fail("attach the source");
    sqlite3_finalize(attach);

    sqlite3_stmt *version;
    if (sqlite3_prepare_v2(db, "PRAGMA src.user_version", -1, &version, NULL) != SQLITE_OK ||
        sqlite3_step(version) != SQLITE_ROW)
        return fail("user_version");
    char set_version[64];
    snprintf(set_version, sizeof set_version, "PRAGMA main.user_version = %d",
             sqlite3_column_int(version, 0));
    sqlite3_finalize(version);

    if (!exec(set_version) || !exec("BEGIN") ||
        /* The tables first, as the source has them, then their rows in the
         * order of their keys, then the indexes and the search index. */
        !for_each("SELECT m.sql " OWN_TABLES " ORDER BY m.rowid", NULL) ||
        !for_each("SELECT m.name " OWN_TABLES " AND m.sql NOT LIKE 'CREATE VIRTUAL TABLE%' "
                  "ORDER BY m.rowid",
                  "INSERT INTO main.\"%w\" SELECT * FROM src.\"%w\"") ||
        !for_each("SELECT sql FROM src.sqlite_master WHERE type = 'index' AND sql IS NOT NULL "
                  "ORDER BY rowid",
                  NULL) ||
        !for_each("SELECT name FROM src.sqlite_master WHERE type = 'table' AND "
                  "sql LIKE 'CREATE VIRTUAL TABLE%' ORDER BY rowid",
                  "INSERT INTO main.\"%w\"(\"%w\") VALUES ('rebuild')") ||
        !exec("COMMIT"))
        return fail("copy");
    if (sqlite3_close(db) != SQLITE_OK)
        return fail("close");
    db = NULL;
    int fd = open(temp, O_RDONLY);
    if (fd < 0 || fsync(fd) != 0 || close(fd) != 0 || rename(temp, argv[2]) != 0) {
        unlink(temp);
        return fail("cannot put the copy in place");
    }
    return 0;
}
