#include "profiles.h"

#include <dirent.h>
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
#include "reference_write.h"

std::string profiles_dir()
{
    return data_dir_of("profiles", "NUTR_PROFILES_DIR", "the daily-amount profiles");
}

std::vector<CsvRecord> read_csv_records(const std::string &path)
{
    std::unique_ptr<CsvReader> csv(new CsvReader);
    if (!csv_open(*csv, path.c_str(), path.c_str()))
        fail(EXIT_FILE, "cannot open %s: %s\n", path.c_str(), error_text(errno));
    std::vector<CsvRecord> records;
    int r;
    while ((r = csv_next_record(*csv)) > 0)
        records.push_back({std::vector<std::string>(csv->fields, csv->fields + csv->field_count),
                           csv->record_line});
    if (r < 0)
        fail(csv->read_failed ? EXIT_FILE : EXIT_BAD, "%s:%ld: %s\n", path.c_str(),
             csv->error_line, csv->error);
    csv_close(*csv);
    if (records.empty())
        fail(EXIT_BAD, "%s: empty\n", path.c_str());
    return records;
}

namespace
{

using Record = CsvRecord;

// Every record of path after its header, which must be header.
std::vector<Record> read_csv_file(const std::string &path, const std::vector<std::string> &header)
{
    std::vector<Record> records = read_csv_records(path);
    if (records[0].fields != header)
        fail(EXIT_BAD, "%s:%ld: the header is not the one expected\n", path.c_str(),
             records[0].line);
    records.erase(records.begin());
    for (const Record &r : records)
        if (r.fields.size() != header.size())
            fail(EXIT_BAD, "%s:%ld: %zu fields, not %zu\n", path.c_str(), r.line,
                 r.fields.size(), header.size());
    return records;
}

}  // namespace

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

bool is_profile_amount(const std::string &s)
{
    size_t point = s.find('.');
    if (!all_of(s.substr(0, point), "0123456789"))
        return false;
    if (point != std::string::npos && !all_of(s.substr(point + 1), "0123456789"))
        return false;
    return s.find_first_of("123456789") != std::string::npos;
}

namespace
{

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
    if (!is_profile_amount(row.amount))
        bad("bad amount", row.amount);
    if (!is_one_of(row.unit, {"g", "mg", "\xc2\xb5g", "kcal", "kJ"}))
        bad("unknown unit", row.unit);
    if (!is_one_of(row.kind, {"DV", "DV limit", "RDA", "AI", "UL", "EAR", "PRI", "CDRR", "basis"}))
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

std::vector<StoreNutrient> store_nutrients_written()
{
    std::vector<StoreNutrient> nutrients;
    for (const foodstore::Nutrient &n : foodstore::written_nutrients())
        nutrients.push_back({n.id, n.number, n.code, n.unit, n.name});
    return nutrients;
}

size_t match_or_add_nutrient(const ProfileAmount &row, std::vector<StoreNutrient> &list)
{
    int n = match_profile_nutrient(row, list);
    if (n >= 0)
        return static_cast<size_t>(n);
    // A name the store has in that unit already (IFCT's own vitamin A, say)
    // is told apart by the code, so that a nutrient's name names one.
    std::string name = row.nutrient;
    for (const StoreNutrient &s : list)
        if (strcasecmp(s.name.c_str(), name.c_str()) == 0 && s.unit == row.unit)
            name = row.nutrient + " (" + row.code + ")";
    long id = foodstore::add_figureless_nutrient(row.number, row.code.c_str(), name.c_str(), row.unit.c_str());
    list.push_back({id, row.number, row.code, row.unit, name});
    return list.size() - 1;
}

void write_profiles()
{
    std::vector<Profile> list = read_profiles(profiles_dir());

    std::vector<StoreNutrient> nutrients = store_nutrients_written();
    // USDA's codes are the tagnames the files give beside the numbers;
    // IFCT's are its own column codes, which the files do not give.
    bool codes_are_tagnames = foodstore::written_source() == foodstore::USDA_SR_SOURCE;

    for (const Profile &pr : list) {
        long profile = foodstore::add_profile(pr.name, pr.title, pr.population, pr.source);
        for (const ProfileAmount &row : pr.amounts) {
            const StoreNutrient &nu = nutrients[match_or_add_nutrient(row, nutrients)];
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
            foodstore::add_profile_amount(profile, nu.id, value, row.kind, row.note);
        }
    }
}
