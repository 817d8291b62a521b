#include "sqlite.h"

#include <sys/stat.h>

#include <cassert>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstring>

#include "errors.h"
#include "replace.h"
#include "text.h"

namespace foodstore {

Connection::~Connection()
{
    // A run that ends through fail leaves by exit, not here; a connection
    // that goes out of scope unclosed is closed without a word.
    prepared.clear();
    if (db)
        sqlite3_close(db);
}

void store_failed(const Connection &c)
{
    if (!c.db)
        fail(EXIT_FILE, "%s: out of memory\n", c.path.c_str());
    // A failed read or write says what the system said of it.
    int err = sqlite3_system_errno(c.db);
    if ((sqlite3_extended_errcode(c.db) & 0xff) == SQLITE_IOERR && err != 0)
        fail(EXIT_FILE, "%s: %s (%s)\n", c.path.c_str(), sqlite3_errmsg(c.db), error_text(err));
    fail(EXIT_FILE, "%s: %s\n", c.path.c_str(), sqlite3_errmsg(c.db));
}

namespace {

// How a store opened to read can be read.  A write to it that was cut
// short in rollback mode leaves a journal that only a writer can take
// back.  A store kept with a write-ahead log is read through the index of
// the log beside it, which its first reader makes; where the user may not
// make it, in a directory they may only read, and there is no log or
// journal, every change stands in the file itself and no one can be
// writing it (a writer makes the log first), so the file is read as it
// is, in place.
enum class Readable { AS_IT_IS, ONCE_ROLLED_BACK, IN_PLACE };

Readable how_readable(sqlite3 *db, const std::string &path)
{
    int rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK)
        return Readable::AS_IT_IS;
    int code = sqlite3_extended_errcode(db);
    if (code == SQLITE_READONLY_ROLLBACK)
        return Readable::ONCE_ROLLED_BACK;
    int primary = code & 0xff;
    if (primary != SQLITE_READONLY && primary != SQLITE_CANTOPEN)
        return Readable::AS_IT_IS;   // the failure is the store's, and said at its first use
    struct stat st;
    for (const char *beside : {"-wal", "-journal"})
        if (!(lstat((path + beside).c_str(), &st) != 0 && errno == ENOENT))
            return Readable::AS_IT_IS;
    return Readable::IN_PLACE;
}

// The file as a URI that SQLite opens without looking for a log or a lock.
std::string immutable_uri(const std::string &path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char ch : path) {
        if (std::isalnum(ch) || std::strchr("/-._~", ch)) {
            uri += static_cast<char>(ch);
        } else {
            uri += '%';
            uri += hex[ch >> 4];
            uri += hex[ch & 15];
        }
    }
    return uri + "?immutable=1";
}

}  // namespace

bool open_connection(Connection &c, const std::string &path, OpenMode mode)
{
    c.path = path;
    // A store that is written is reached through links of the user's own
    // only (the rule of every file the programs write), and opened where
    // they lead, so that no link planted meanwhile is followed.
    std::string target = path;
    if (mode != OPEN_READ) {
        char resolved[PATH_MAX];
        if (!resolve_own_links(path.c_str(), resolved, sizeof resolved)) {
            if (errno == EPERM)
                fail(EXIT_FILE, "%s is a link of another user's; it is not followed\n",
                     path.c_str());
            fail(EXIT_FILE, "%s: %s\n", path.c_str(), error_text(errno));
        }
        target = resolved;
    }
    if (mode != OPEN_CREATE) {
        struct stat st;
        if (stat(target.c_str(), &st) != 0) {
            if (errno == ENOENT)
                return false;
            fail(EXIT_FILE, "%s: %s\n", path.c_str(), error_text(errno));
        }
        if (!S_ISREG(st.st_mode))
            fail(EXIT_FILE, "%s: %s\n", path.c_str(), error_text(E_NOT_REGULAR));
    }
    int flags = SQLITE_OPEN_NOMUTEX | (mode == OPEN_READ ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    if (mode == OPEN_CREATE)
        flags |= SQLITE_OPEN_CREATE;
    if (mode != OPEN_READ)
        flags |= SQLITE_OPEN_NOFOLLOW;
    if (sqlite3_open_v2(target.c_str(), &c.db, flags, nullptr) != SQLITE_OK)
        store_failed(c);
    sqlite3_extended_result_codes(c.db, 1);
    Readable how = mode == OPEN_READ ? how_readable(c.db, target) : Readable::AS_IT_IS;
    if (how == Readable::ONCE_ROLLED_BACK) {
        // One connection that may write takes the journal back, if the
        // file lets it.
        Connection writer;
        open_connection(writer, path, OPEN_WRITE);
        execute(writer, "SELECT count(*) FROM sqlite_master");
        close_connection(writer);
    } else if (how == Readable::IN_PLACE) {
        sqlite3_close(c.db);
        c.db = nullptr;
        if (sqlite3_open_v2(immutable_uri(target).c_str(), &c.db,
                            SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_READONLY | SQLITE_OPEN_URI,
                            nullptr) != SQLITE_OK)
            store_failed(c);
        sqlite3_extended_result_codes(c.db, 1);
    }
    // Parallel runs wait for each other's writes rather than fail.
    sqlite3_busy_timeout(c.db, 60000);
    return true;
}

void close_connection(Connection &c)
{
    c.prepared.clear();
    if (c.db && sqlite3_close(c.db) != SQLITE_OK)
        store_failed(c);
    c.db = nullptr;
}

void execute(Connection &c, const char *sql)
{
    if (sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        store_failed(c);
}

Statement::Statement(Connection &c, const char *sql) : connection_(c)
{
    if (sqlite3_prepare_v2(c.db, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
        // The code's own SQL always compiles against the schema; a file
        // that is no store of ours, or a damaged one, may not.
        store_failed(c);
    }
    assert(stmt_);
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

bool Statement::step()
{
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        store_failed(connection_);
    sqlite3_reset(stmt_);
    return false;
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

Statement &prepared(Connection &c, const char *sql)
{
    auto found = c.prepared.find(sql);
    if (found != c.prepared.end()) {
        found->second->reset();
        return *found->second;
    }
    std::unique_ptr<Statement> &s = c.prepared[sql];
    s.reset(new Statement(c, sql));
    return *s;
}

}  // namespace foodstore
