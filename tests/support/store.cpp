/*
 * Runs one SQL query on an SQLite file opened read-only and returns its rows, its first value or
 * its first number, reporting failure through the result instead of throwing. The three functions
 * each build a local Query, which opens the file and prepares the statement, then releases both on
 * return.
 */
#include "store.h"

#include <sqlite3.h>

#include <cmath>

namespace e2e {

namespace {

// A query of a store opened for reading; ready() when it can be stepped,
// else why() says what failed.
class Query {
public:
    Query(const std::string &path, const std::string &sql)
    {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            why_ = "cannot open " + path;
        else if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &s_, nullptr) != SQLITE_OK)
            why_ = std::string("error: ") + sqlite3_errmsg(db_);
    }
    ~Query()
    {
        // The statement goes first, since sqlite3_close refuses a connection that still has one.
        // Both calls accept null, which covers a constructor that failed.
        sqlite3_finalize(s_);
        sqlite3_close(db_);
    }
    Query(const Query &) = delete;
    Query &operator=(const Query &) = delete;

    bool ready() const { return s_ != nullptr; }
    const std::string &why() const { return why_; }
    bool next() { return sqlite3_step(s_) == SQLITE_ROW; }
    sqlite3_stmt *row() { return s_; }
    std::string error() const { return std::string("error: ") + sqlite3_errmsg(db_); }

private:
    sqlite3 *db_ = nullptr;
    sqlite3_stmt *s_ = nullptr;
    std::string why_;
};

}  // namespace

std::vector<std::string> store_rows(const std::string &path, const std::string &sql)
{
    Query q(path, sql);
    if (!q.ready())
        return {q.why()};
    std::vector<std::string> out;
    while (q.next()) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(q.row()); i++) {
            const unsigned char *t = sqlite3_column_text(q.row(), i);
            line += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char *>(t) : "NULL");
        }
        out.push_back(line);
    }
    return out;
}

std::string store_value(const std::string &path, const std::string &sql)
{
    Query q(path, sql);
    if (!q.ready())
        return q.why();
    // A missing row and a NULL in the first column both end here.
    if (!q.next() || sqlite3_column_text(q.row(), 0) == nullptr)
        return q.error();
    return reinterpret_cast<const char *>(sqlite3_column_text(q.row(), 0));
}

double store_number(const std::string &path, const std::string &sql)
{
    Query q(path, sql);
    // NaN equals no number, not even itself, so an equality check on a missing value fails.
    return q.ready() && q.next() ? sqlite3_column_double(q.row(), 0) : NAN;
}

}  // namespace e2e
