// profiles_gen DIR: writes on the standard output the table of daily-amount
// profiles (profiles_table.cpp) from the files of DIR (data/profiles):
// profiles.csv, a line per profile (name, title, population, source), and
// NAME.csv per profile, a line per figure (number, code, nutrient,
// amount, unit, kind, note).  Every field is checked, so that a slip in
// the files stops the run with "profiles_gen: FILE:LINE: ..." and exit
// code 1 instead of reaching the stores.
#include <dirent.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "csv.h"

namespace
{

struct Row {
    std::string number, code, nutrient, amount, unit, kind, note;
};

struct ProfileFile {
    std::string name, title, population, source;
    std::vector<Row> rows;
};

[[noreturn]] void die(const char *format, ...) __attribute__((format(printf, 1, 2)));

void die(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fputs("profiles_gen: ", stderr);
    vfprintf(stderr, format, args);
    va_end(args);
    exit(1);
}

// Reads every record of dir/name after the header, which must be header.
std::vector<std::vector<std::string>> read_csv(const std::string &dir, const std::string &name,
                                               const std::vector<std::string> &header,
                                               std::vector<long> *lines)
{
    static CsvReader csv;
    std::string path = dir + "/" + name;
    if (!csv_open(csv, path.c_str(), name.c_str()))
        die("cannot open %s\n", path.c_str());
    std::vector<std::vector<std::string>> records;
    int r;
    bool first = true;
    while ((r = csv_next_record(csv)) > 0) {
        std::vector<std::string> fields(csv.fields, csv.fields + csv.field_count);
        if (first) {
            if (fields != header)
                die("%s:%ld: the header is not the one expected\n", name.c_str(), csv.record_line);
            first = false;
            continue;
        }
        if (fields.size() != header.size())
            die("%s:%ld: %d fields, not %zu\n", name.c_str(), csv.record_line, csv.field_count,
                header.size());
        records.push_back(fields);
        lines->push_back(csv.record_line);
    }
    if (r < 0)
        die("%s:%ld: %s\n", name.c_str(), csv.error_line, csv.error);
    if (first)
        die("%s: empty\n", name.c_str());
    csv_close(csv);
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
    std::string whole = s.substr(0, point);
    if (!all_of(whole, "0123456789"))
        return false;
    if (point != std::string::npos && !all_of(s.substr(point + 1), "0123456789"))
        return false;
    return s.find_first_of("123456789") != std::string::npos;
}

void check_row(const std::string &file, long line, const Row &row, std::set<std::string> *seen)
{
    auto bad = [&](const char *what, const std::string &value) {
        die("%s:%ld: %s \"%s\"\n", file.c_str(), line, what, value.c_str());
    };
    if (!row.number.empty() &&
        (!all_of(row.number, "0123456789") || row.number.size() > 3 || row.number[0] == '0'))
        bad("bad nutrient number", row.number);
    if (!row.code.empty() && !all_of(row.code, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_+"))
        bad("bad code", row.code);
    if (row.number.empty() && row.code.empty())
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
    std::string key = row.number.empty() ? row.code : row.number;
    if (!seen->insert(key).second)
        bad("a second figure for", key);
}

std::vector<ProfileFile> read_profiles(const std::string &dir)
{
    std::vector<long> lines;
    std::vector<ProfileFile> out;
    std::set<std::string> names;
    for (const auto &f :
         read_csv(dir, "profiles.csv", {"name", "title", "population", "source"}, &lines)) {
        long line = lines[out.size()];
        if (!all_of(f[0], "abcdefghijklmnopqrstuvwxyz0123456789-") || !names.insert(f[0]).second)
            die("profiles.csv:%ld: bad or repeated name \"%s\"\n", line, f[0].c_str());
        if (f[1].empty() || f[2].empty() || f[3].empty())
            die("profiles.csv:%ld: an empty field\n", line);
        out.push_back({f[0], f[1], f[2], f[3], {}});
    }
    for (ProfileFile &p : out) {
        std::string file = p.name + ".csv";
        std::vector<long> row_lines;
        std::set<std::string> seen;
        for (const auto &f :
             read_csv(dir, file, {"number", "code", "nutrient", "amount", "unit", "kind", "note"},
                      &row_lines)) {
            Row row = {f[0], f[1], f[2], f[3], f[4], f[5], f[6]};
            check_row(file, row_lines[p.rows.size()], row, &seen);
            p.rows.push_back(row);
        }
        if (p.rows.empty())
            die("%s: no figures\n", file.c_str());
    }

    // A file that profiles.csv does not name would be left out unseen.
    DIR *d = opendir(dir.c_str());
    if (!d)
        die("cannot read %s\n", dir.c_str());
    while (const dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".csv") == 0 &&
            name != "profiles.csv" && !names.count(name.substr(0, name.size() - 4)))
            die("%s: not named in profiles.csv\n", name.c_str());
    }
    closedir(d);
    return out;
}

// A C string literal; bytes outside printable ASCII as octal escapes,
// which take at most three digits and so never swallow what follows.
std::string literal(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            char esc[8];
            snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

void put(const std::string &s)
{
    if (fputs(s.c_str(), stdout) == EOF)
        die("cannot write the standard output\n");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        die("usage: profiles_gen DIR\n");
    std::vector<ProfileFile> list = read_profiles(argv[1]);

    put("// The daily-amount profiles of data/profiles, as gen/profiles_gen writes\n"
        "// them (make profiles).  Do not edit: change the files and run it again.\n"
        "#include \"profiles.h\"\n");
    for (size_t p = 0; p < list.size(); p++) {
        put("\n// " + list[p].name + "\nstatic const ProfileAmount amounts_" + std::to_string(p) +
            "[] = {\n");
        for (const Row &r : list[p].rows)
            put("    {" + (r.number.empty() ? "0" : r.number) + ", " + literal(r.code) + ", " +
                literal(r.nutrient) + ", " + literal(r.amount) + ", " + literal(r.unit) + ", " +
                literal(r.kind) + ",\n     " + literal(r.note) + "},\n");
        put("};\n");
    }
    put("\nconst Profile profiles[] = {\n");
    for (size_t p = 0; p < list.size(); p++)
        put("    {" + literal(list[p].name) + ", " + literal(list[p].title) + ",\n     " +
            literal(list[p].population) + ",\n     " + literal(list[p].source) +
            ",\n     amounts_" + std::to_string(p) + ", " + std::to_string(list[p].rows.size()) +
            "},\n");
    put("};\nconst int PROFILE_COUNT = sizeof profiles / sizeof profiles[0];\n");
    if (fflush(stdout) != 0 || ferror(stdout) || fclose(stdout) != 0)
        die("cannot write the standard output\n");
    return 0;
}
