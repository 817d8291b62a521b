// The one way the programs talk to SQLite: a connection to a store file
// and the statements run on it.  Every failure SQLite reports ends the
// run with one message, "FILE: what SQLite says", and exit code 1; what
// cannot happen (a statement of the code's own that does not compile) is
// an assert.
#ifndef STORE_SQLITE_H
#define STORE_SQLITE_H

#include <sqlite3.h>

#include <map>
#include <memory>
#include <string>

namespace foodstore {

class Statement;

struct Connection {
    sqlite3 *db = nullptr;
    std::string path;
    // Statements prepared once for the run, by their text's address.
    std::map<const char *, std::unique_ptr<Statement>> prepared;

    Connection() = default;
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;
    ~Connection();
};

enum OpenMode {
    OPEN_READ,     // an existing file, never written
    OPEN_WRITE,    // an existing file
    OPEN_CREATE,   // made when missing
};

// Opens path without SQLite's own mutexes (each connection is used by
// one thread).  False with errno ENOENT when a file to read or write is
// not there; other failures end the run.
bool open_connection(Connection &c, const std::string &path, OpenMode mode);
// Finalizes the prepared statements and closes; a failure ends the run.
void close_connection(Connection &c);

[[noreturn]] void store_failed(const Connection &c);
// Runs SQL of the code's own, statements without results.
void execute(Connection &c, const char *sql);

class Statement {
public:
    Statement(Connection &c, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    void bind(int i, long value) { check(sqlite3_bind_int64(stmt_, i, value)); }
    void bind(int i, int value) { check(sqlite3_bind_int64(stmt_, i, value)); }
    void bind(int i, double value) { check(sqlite3_bind_double(stmt_, i, value)); }
    void bind(int i, const std::string &value)
    {
        check(sqlite3_bind_text(stmt_, i, value.data(), static_cast<int>(value.size()),
                                SQLITE_TRANSIENT));
    }
    void bind(int i, const char *value)
    {
        check(sqlite3_bind_text(stmt_, i, value, -1, SQLITE_TRANSIENT));
    }
    // Bytes that stay as they are until the statement has run.
    void bind(int i, const char *value, size_t length)
    {
        check(sqlite3_bind_text(stmt_, i, value, static_cast<int>(length), SQLITE_STATIC));
    }
    void bind_null(int i) { check(sqlite3_bind_null(stmt_, i)); }

    // True while there is a row; the end or a failure resets the
    // statement, so that it can be run again.
    bool step();
    // Runs a statement that gives no rows.
    void run()
    {
        while (step()) {
        }
    }
    // Back to its start with no values bound, for another run.
    void reset();

    long integer(int i) { return static_cast<long>(sqlite3_column_int64(stmt_, i)); }
    double real(int i) { return sqlite3_column_double(stmt_, i); }
    bool null(int i) { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }
    std::string text(int i)
    {
        const unsigned char *t = sqlite3_column_text(stmt_, i);
        return t ? std::string(reinterpret_cast<const char *>(t),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, i)))
                 : std::string();
    }

private:
    void check(int rc)
    {
        if (rc != SQLITE_OK)
            store_failed(connection_);
    }
    Connection &connection_;
    sqlite3_stmt *stmt_ = nullptr;
};

// The statement of this text, prepared at its first use in the run and
// reset, with no values bound, at each later one.
Statement &prepared(Connection &c, const char *sql);

}  // namespace foodstore

#endif
