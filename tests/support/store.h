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

// An SQL condition on a row n of a reference store's nutrients: the
// source has figures of it (it is none of those the import adds for the
// profiles' and intakes' sake).
#define E2E_FIGURED_NUTRIENT \
    "(n.id < ifnull((SELECT CAST(value AS INTEGER) FROM meta WHERE key = 'figureless_nutrients_from'), 1 << 62))"

}  // namespace e2e

#endif
