#include "profiles.h"

#include <dirent.h>
#include <sqlite3.h>
#include <strings.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>

#include "csv.h"
#include "fooddb/errors.h"
#include "fooddb/shared_data.h"
#include "fooddb/text.h"

std::string profiles_dir()
{
    const char *env = getenv("NUTR_PROFILES_DIR");
    if (env && *env)
        return env;
    std::string data = shared_data_dir("profiles");
    if (data.empty())
        fail(EXIT_FILE,
             "cannot find the daily-amount profiles (%s/profiles); set NUTR_PROFILES_DIR\n",
             installed_data_dir());
    return data + "/profiles";
}

namespace
{

// A record of a CSV file and the line it begins on.
struct Record {
    std::vector<std::string> fields;
    long line;
};

// Every record of path after its header, which must be header.
std::vector<Record> read_csv_file(const std::string &path, const std::vector<std::string> &header)
{
    std::unique_ptr<CsvReader> csv(new CsvReader);
    if (!csv_open(*csv, path.c_str(), path.c_str()))
        fail(EXIT_FILE, "cannot open %s: %s\n", path.c_str(), error_text(errno));
    std::vector<Record> records;
    bool first = true;
    int r;
    while ((r = csv_next_record(*csv)) > 0) {
        std::vector<std::string> fields(csv->fields, csv->fields + csv->field_count);
        if (first) {
            first = false;
            if (fields != header)
                fail(EXIT_BAD, "%s:%ld: the header is not the one expected\n", path.c_str(),
                     csv->record_line);
            continue;
        }
        if (fields.size() != header.size())
            fail(EXIT_BAD, "%s:%ld: %d fields, not %zu\n", path.c_str(), csv->record_line,
                 csv->field_count, header.size());
        records.push_back({fields, csv->record_line});
    }
    if (r < 0)
        fail(csv->read_failed ? EXIT_FILE : EXIT_BAD, "%s:%ld: %s\n", path.c_str(),
             csv->error_line, csv->error);
    csv_close(*csv);
    if (first)
        fail(EXIT_BAD, "%s: empty\n", path.c_str());
    return records;
}

bool is_one_of(const std::string &s, const std::vector<const char *> &set)
{
    for (const char *e : set)
        if (s == e)
            return true;
    return false;
}

bool all_of(const std::string &s, const char *chars)
{
    return !s.empty() && s.find_first_not_of(chars) == std::string::npos;
}

// A positive decimal number: digits with at most one point between them.
bool is_amount(const std::string &s)
{
    size_t point = s.find('.');
    if (!all_of(s.substr(0, point), "0123456789"))
        return false;
    if (point != std::string::npos && !all_of(s.substr(point + 1), "0123456789"))
        return false;
    return s.find_first_of("123456789") != std::string::npos;
}

// The figure of a record of file, every field checked, so that a slip in
// the files stops the import at its line instead of reaching the store.
ProfileAmount read_figure(const std::string &file, const Record &record,
                          std::set<std::string> *seen)
{
    const std::vector<std::string> &f = record.fields;
    ProfileAmount row = {0, f[1], f[2], f[3], f[4], f[5], f[6], record.line};
    auto bad = [&](const char *what, const std::string &value) {
        fail(EXIT_BAD, "%s:%ld: %s \"%s\"\n", file.c_str(), record.line, what, value.c_str());
    };
    // A nutrient number has the three digits of USDA's Nutr_No.
    if (!f[0].empty() && (f[0].size() != 3 || !all_of(f[0], "0123456789") || f[0][0] == '0'))
        bad("bad nutrient number", f[0]);
    row.number = f[0].empty() ? 0 : atoi(f[0].c_str());
    if (!row.code.empty() && !all_of(row.code, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_+"))
        bad("bad code", row.code);
    if (row.number == 0 && row.code.empty())
        bad("neither a number nor a code for", row.nutrient);
    if (row.nutrient.empty())
        bad("no nutrient name", row.nutrient);
    if (!is_amount(row.amount))
        bad("bad amount", row.amount);
    if (!is_one_of(row.unit, {"g", "mg", "\xc2\xb5g", "kcal", "kJ"}))
        bad("unknown unit", row.unit);
    if (!is_one_of(row.kind, {"DV", "RDA", "AI", "UL", "EAR", "PRI", "CDRR", "basis"}))
        bad("unknown kind", row.kind);
    if (row.note.empty())
        bad("no note (the source's figure) for", row.nutrient);
    std::string key = f[0].empty() ? row.code : f[0];
    if (!seen->insert(key).second)
        bad("a second figure for", key);
    return row;
}

}  // namespace

std::vector<Profile> read_profiles(const std::string &dir)
{
    std::vector<Profile> out;
    std::set<std::string> names;
    std::string list = dir + "/profiles.csv";
    for (const Record &r : read_csv_file(list, {"name", "title", "population", "source"})) {
        const std::vector<std::string> &f = r.fields;
        // The name is also the name of its file.
        if (!all_of(f[0], "abcdefghijklmnopqrstuvwxyz0123456789-") || !names.insert(f[0]).second)
            fail(EXIT_BAD, "%s:%ld: bad or repeated name \"%s\"\n", list.c_str(), r.line,
                 f[0].c_str());
        if (f[1].empty() || f[2].empty() || f[3].empty())
            fail(EXIT_BAD, "%s:%ld: an empty field\n", list.c_str(), r.line);
        out.push_back({f[0], f[1], f[2], f[3], dir + "/" + f[0] + ".csv", {}});
    }
    if (out.empty())
        fail(EXIT_BAD, "%s: no profiles\n", list.c_str());
    for (Profile &p : out) {
        std::set<std::string> seen;
        for (const Record &r : read_csv_file(
                 p.file, {"number", "code", "nutrient", "amount", "unit", "kind", "note"}))
            p.amounts.push_back(read_figure(p.file, r, &seen));
        if (p.amounts.empty())
            fail(EXIT_BAD, "%s: no figures\n", p.file.c_str());
    }

    // A file that profiles.csv does not name would be left out unseen.
    DIR *d = opendir(dir.c_str());
    if (!d)
        fail(EXIT_FILE, "cannot read %s: %s\n", dir.c_str(), error_text(errno));
    for (;;) {
        errno = 0;
        const dirent *e = readdir(d);
        if (!e) {
            if (errno != 0)
                fail(EXIT_FILE, "cannot read %s: %s\n", dir.c_str(), error_text(errno));
            break;
        }
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0 &&
            name != "profiles.csv" && !names.count(name.substr(0, name.size() - 4)))
            fail(EXIT_BAD, "%s/%s: not named in %s\n", dir.c_str(), name.c_str(), list.c_str());
    }
    closedir(d);
    return out;
}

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

int match_profile_nutrient(const ProfileAmount &row, const std::vector<StoreNutrient> &list)
{
    for (size_t i = 0; i < list.size(); i++) {
        if (row.number != 0 ? list[i].number == row.number
                            : strcasecmp(list[i].code.c_str(), row.code.c_str()) == 0)
            return static_cast<int>(i);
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

// The value of key in the store's meta table, "" for none.
static std::string meta_value(Writer &w, const char *key)
{
    sqlite3_stmt *s = w.prepare("SELECT value FROM meta WHERE key = ?");
    w.text(s, 1, key);
    std::string value;
    int r = sqlite3_step(s);
    if (r == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(s, 0);
        value = text ? reinterpret_cast<const char *>(text) : "";
        r = sqlite3_step(s);
    }
    if (r != SQLITE_DONE)
        w.fail_sql("meta");
    sqlite3_finalize(s);
    return value;
}

void write_profiles(sqlite3 *db, const char *path)
{
    Writer w = {db, path};
    std::vector<Profile> list = read_profiles(profiles_dir());

    std::vector<StoreNutrient> nutrients;
    sqlite3_stmt *s = w.prepare("SELECT id, number, code, unit FROM nutrients ORDER BY id");
    int r;
    while ((r = sqlite3_step(s)) == SQLITE_ROW) {
        const unsigned char *code = sqlite3_column_text(s, 2);
        const unsigned char *unit = sqlite3_column_text(s, 3);
        nutrients.push_back({sqlite3_column_int64(s, 0), sqlite3_column_int(s, 1),
                             code ? reinterpret_cast<const char *>(code) : "",
                             unit ? reinterpret_cast<const char *>(unit) : ""});
    }
    if (r != SQLITE_DONE)
        w.fail_sql("nutrients");
    sqlite3_finalize(s);
    // USDA's codes are the tagnames the files give beside the numbers;
    // IFCT's are its own column codes, which the files do not give.
    bool codes_are_tagnames = meta_value(w, "source") == "usda-sr";

    sqlite3_stmt *profile = w.prepare(
        "INSERT INTO profiles(id, name, title, population, source) VALUES (?, ?, ?, ?, ?)");
    sqlite3_stmt *amount = w.prepare(
        "INSERT INTO profile_amounts(profile, nutrient, amount, kind, note) "
        "VALUES (?, ?, ?, ?, ?)");
    for (size_t p = 0; p < list.size(); p++) {
        const Profile &pr = list[p];
        if (sqlite3_bind_int64(profile, 1, static_cast<sqlite3_int64>(p + 1)) != SQLITE_OK)
            w.fail_sql("bind");
        w.text(profile, 2, pr.name.c_str());
        w.text(profile, 3, pr.title.c_str());
        w.text(profile, 4, pr.population.c_str());
        w.text(profile, 5, pr.source.c_str());
        w.step(profile, "profile");
        for (const ProfileAmount &row : pr.amounts) {
            int n = match_profile_nutrient(row, nutrients);
            if (n < 0)
                continue;
            const StoreNutrient &nu = nutrients[static_cast<size_t>(n)];
            // A number that names another nutrient would put the figure
            // where no one looks for it, and a wrong one where they do.
            if (codes_are_tagnames && row.number != 0 && !row.code.empty() && !nu.code.empty() &&
                strcasecmp(row.code.c_str(), nu.code.c_str()) != 0)
                fail(EXIT_BAD, "%s:%ld: nutrient %d is %s in the store, not %s\n",
                     pr.file.c_str(), row.line, row.number, nu.code.c_str(), row.code.c_str());
            double value;
            if (!convert_profile_amount(row.amount.c_str(), row.unit.c_str(), nu.unit.c_str(),
                                        &value)) {
                warn("profile %s: %s is in %s in the store, not %s: left out\n", pr.name.c_str(),
                     row.nutrient.c_str(), nu.unit.c_str(), row.unit.c_str());
                continue;
            }
            if (sqlite3_bind_int64(amount, 1, static_cast<sqlite3_int64>(p + 1)) != SQLITE_OK ||
                sqlite3_bind_int64(amount, 2, nu.id) != SQLITE_OK ||
                sqlite3_bind_double(amount, 3, value) != SQLITE_OK)
                w.fail_sql("bind");
            w.text(amount, 4, row.kind.c_str());
            w.text(amount, 5, row.note.c_str());
            w.step(amount, "profile amount");
        }
    }
    sqlite3_finalize(profile);
    sqlite3_finalize(amount);
}
