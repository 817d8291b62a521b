// Reading a foods.sqlite store back in the end-to-end tests.
#ifndef NUTR_TESTS_STORE_H
#define NUTR_TESTS_STORE_H

#include <string>
#include <vector>

namespace e2e {

// Every row a query gives, its columns as SQLite writes them as text,
// joined by "|" (NULL for none); "cannot open PATH" or "error: MESSAGE"
// as the only row where the store or the query fails.
std::vector<std::string> store_rows(const std::string &path, const std::string &sql);

// The first column of the first row of a query, as text; "cannot open
// PATH" or "error: MESSAGE" where the store cannot be read, the query
// fails or gives no value.
std::string store_value(const std::string &path, const std::string &sql);

// The same as a number, at the store's full precision; NaN where there is
// none.
double store_number(const std::string &path, const std::string &sql);

}  // namespace e2e

#endif
