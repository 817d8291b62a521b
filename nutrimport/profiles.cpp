#include "profiles.h"

#include <sqlite3.h>
#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "errors.h"

// The power of ten of a unit of mass, in grams; 1 for a unit that is not one.
static int mass_exponent(const char *unit)
{
    static const struct {
        const char *unit;
        int exponent;
    } units[] = {{"g", 0}, {"mg", -3}, {"\xc2\xb5g", -6}};
    for (const auto &u : units)
        if (strcmp(unit, u.unit) == 0)
            return u.exponent;
    return 1;
}

bool convert_profile_amount(const char *amount, const char *from, const char *to, double *out)
{
    int shift = 0;
    if (strcmp(from, to) != 0) {
        int a = mass_exponent(from);
        int b = mass_exponent(to);
        if (a > 0 || b > 0)
            return false;
        shift = a - b;
    }
    // strtod rounds the decimal number once, so "0.9e3" is 900 exactly.
    char text[64];
    if (snprintf(text, sizeof text, "%se%d", amount, shift) >= static_cast<int>(sizeof text))
        return false;
    char *end;
    *out = strtod(text, &end);
    return *end == '\0';
}

int match_profile_nutrient(const ProfileAmount &row, const StoreNutrient *list, int count)
{
    for (int i = 0; i < count; i++) {
        if (row.number != 0 ? list[i].number == row.number
                            : strcasecmp(list[i].code, row.code) == 0)
            return i;
    }
    return -1;
}

namespace
{

struct Writer {
    sqlite3 *db;
    const char *path;

    [[noreturn]] void fail_sql(const char *what)
    {
        fail(EXIT_FILE, "cannot write %s (%s): %s\n", path, what, sqlite3_errmsg(db));
    }

    sqlite3_stmt *prepare(const char *sql)
    {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &s, nullptr) != SQLITE_OK)
            fail_sql("prepare");
        return s;
    }

    void text(sqlite3_stmt *s, int i, const char *value)
    {
        if (sqlite3_bind_text(s, i, value, -1, SQLITE_STATIC) != SQLITE_OK)
            fail_sql("bind");
    }

    void step(sqlite3_stmt *s, const char *what)
    {
        if (sqlite3_step(s) != SQLITE_DONE)
            fail_sql(what);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
    }
};

}  // namespace

void write_profiles(sqlite3 *db, const char *path)
{
    Writer w = {db, path};

    // The store's nutrients, with their codes and units kept as text.
    std::vector<StoreNutrient> nutrients;
    std::vector<std::string> texts;
    sqlite3_stmt *s = w.prepare("SELECT id, number, code, unit FROM nutrients ORDER BY id");
    int r;
    while ((r = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char *code = sqlite3_column_text(s, 2);
        const unsigned char *unit = sqlite3_column_text(s, 3);
        texts.push_back(code ? reinterpret_cast<const char *>(code) : "");
        texts.push_back(unit ? reinterpret_cast<const char *>(unit) : "");
        nutrients.push_back(
            {sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1), nullptr, nullptr});
    }
    if (r != SQLITE_DONE)
        w.fail_sql("nutrients");
    sqlite3_finalize(s);
    for (size_t i = 0; i < nutrients.size(); i++) {
        nutrients[i].code = texts[2 * i].c_str();
        nutrients[i].unit = texts[2 * i + 1].c_str();
    }

    sqlite3_stmt *profile = w.prepare(
        "INSERT INTO profiles(id, name, title, population, source) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt *amount = w.prepare(
        "INSERT INTO profile_amounts(profile, nutrient, amount, kind, note) "
        "VALUES (?, ?, ?, ?, ?)");
    for (int p = 0; p < PROFILE_COUNT; p++) {
        const Profile &pr = profiles[p];
        if (sqlite3_bind_int(profile, 1, p + 1) != SQLITE_OK)
            w.fail_sql("bind");
        w.text(profile, 2, pr.name);
        w.text(profile, 3, pr.title);
        w.text(profile, 4, pr.population);
        w.text(profile, 5, pr.source);
        w.step(profile, "profile");
        for (int a = 0; a < pr.amount_count; a++) {
            const ProfileAmount &row = pr.amounts[a];
            int n =
                match_profile_nutrient(row, nutrients.data(), static_cast<int>(nutrients.size()));
            if (n < 0)
                continue;
            const StoreNutrient &nu = nutrients[static_cast<size_t>(n)];
            double value;
            if (!convert_profile_amount(row.amount, row.unit, nu.unit, &value)) {
                warn("profile %s: %s is in %s in the store, not %s: left out\n", pr.name,
                     row.nutrient, nu.unit, row.unit);
                continue;
            }
            if (sqlite3_bind_int(amount, 1, p + 1) != SQLITE_OK ||
                sqlite3_bind_int64(amount, 2, nu.id) != SQLITE_OK ||
                sqlite3_bind_double(amount, 3, value) != SQLITE_OK)
                w.fail_sql("bind");
            w.text(amount, 4, row.kind);
            w.text(amount, 5, row.note);
            w.step(amount, "profile amount");
        }
    }
    sqlite3_finalize(profile);
    sqlite3_finalize(amount);
}
