#include "intakes.h"

#include <strings.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>

#include "fooddb/errors.h"
#include "fooddb/shared_data.h"
#include "profiles.h"
#include "reference_write.h"

std::string intakes_dir()
{
    return data_dir_of("intakes", "NUTR_INTAKES_DIR", "the dietary reference intakes");
}

namespace
{

const int MONTHS_PER_YEAR = 12;

struct TableFile {
    std::string path;
    std::vector<CsvRecord> records;   // the header first

    [[noreturn]] void bad(const CsvRecord &r, const char *what, const std::string &value) const
    {
        fail(EXIT_BAD, "%s:%ld: %s \"%s\"\n", path.c_str(), r.line, what, value.c_str());
    }
};

// The records of dir/name after its header, which must begin with
// header; each record has as many fields as the header.
TableFile read_table(const std::string &dir, const char *name,
                     const std::vector<std::string> &header, std::vector<std::string> *rest)
{
    TableFile t{dir + "/" + name, read_csv_records(dir + "/" + name)};
    const CsvRecord head = t.records[0];
    if (head.fields.size() < header.size() ||
        !std::equal(header.begin(), header.end(), head.fields.begin()) ||
        (!rest && head.fields.size() != header.size()))
        fail(EXIT_BAD, "%s:%ld: the header is not the one expected\n", t.path.c_str(), head.line);
    if (rest)
        rest->assign(head.fields.begin() + static_cast<long>(header.size()), head.fields.end());
    for (const CsvRecord &r : t.records)
        if (r.fields.size() != head.fields.size())
            fail(EXIT_BAD, "%s:%ld: %zu fields, not %zu\n", t.path.c_str(), r.line,
                 r.fields.size(), head.fields.size());
    if (t.records.size() == 1)
        fail(EXIT_BAD, "%s: no rows\n", t.path.c_str());
    return t;
}

// The records of a table after its header.
std::vector<CsvRecord> rows(const TableFile &t)
{
    return std::vector<CsvRecord>(t.records.begin() + 1, t.records.end());
}

// A whole number of at most six digits, for ages.
bool read_count(const std::string &s, int *out)
{
    if (!all_of(s, "0123456789") || s.size() > 6)
        return false;
    *out = atoi(s.c_str());
    return true;
}

std::vector<foodstore::LifeStage> read_stages(const std::string &dir)
{
    TableFile t = read_table(dir, "life_stages.csv",
                             {"name", "sex", "condition", "from_months", "to_months"}, nullptr);
    std::vector<foodstore::LifeStage> stages;
    std::set<std::string> names;
    for (const CsvRecord &r : rows(t)) {
        const std::vector<std::string> &f = r.fields;
        foodstore::LifeStage g = {0, f[0], f[1], f[2], 0, 0};
        if (g.name.empty() || !names.insert(g.name).second)
            t.bad(r, "an empty or repeated group", g.name);
        if (!is_one_of(g.sex, {"", "male", "female"}))
            t.bad(r, "unknown sex", g.sex);
        if (!is_one_of(g.condition, {"", "pregnancy", "lactation"}))
            t.bad(r, "unknown condition", g.condition);
        if (!g.condition.empty() && g.sex != "female")
            t.bad(r, "a pregnancy or lactation not of females", g.sex);
        if (!read_count(f[3], &g.from_months))
            t.bad(r, "bad age", f[3]);
        if (!read_count(f[4], &g.to_months) || (g.to_months != 0 && g.to_months <= g.from_months))
            t.bad(r, "bad age", f[4]);
        stages.push_back(g);
    }
    return stages;
}

const std::vector<std::string> INTAKE_HEADER = {"number", "code", "nutrient", "unit",
                                                "kind",   "scope", "note",   "source"};

bool is_upper_limit(const std::string &kind) { return kind == "UL" || kind == "CDRR"; }

void read_figures(const std::string &dir, IntakeTables *tables)
{
    std::vector<std::string> groups;
    TableFile t = read_table(dir, "intakes.csv", INTAKE_HEADER, &groups);
    tables->file = t.path;
    const CsvRecord &head = t.records[0];

    // Each group has its column, so that a figure cannot go to another
    // group's by a slip in the order of the columns.
    std::map<std::string, size_t> stage_of_name;
    for (size_t i = 0; i < tables->stages.size(); i++)
        stage_of_name[tables->stages[i].name] = i;
    std::vector<size_t> stage_of_column;
    std::set<size_t> seen_columns;
    for (const std::string &g : groups) {
        auto it = stage_of_name.find(g);
        if (it == stage_of_name.end())
            t.bad(head, "unknown group", g);
        if (!seen_columns.insert(it->second).second)
            t.bad(head, "a second column for", g);
        stage_of_column.push_back(it->second);
    }
    if (seen_columns.size() != tables->stages.size())
        for (const foodstore::LifeStage &g : tables->stages)
            if (!seen_columns.count(stage_of_name[g.name]))
                t.bad(head, "no column for the group", g.name);

    tables->figures.assign(tables->stages.size(), {});
    // A group has one target and one upper limit of a nutrient.
    std::set<std::pair<size_t, std::string>> targets, limits;
    for (const CsvRecord &r : rows(t)) {
        const std::vector<std::string> &f = r.fields;
        IntakeFigure row = {0, f[1], f[2], f[3], f[4], f[5], f[6], f[7], "", r.line};
        if (!f[0].empty() && (f[0].size() != 3 || !all_of(f[0], "0123456789") || f[0][0] == '0'))
            t.bad(r, "bad nutrient number", f[0]);
        row.number = f[0].empty() ? 0 : atoi(f[0].c_str());
        // Every figure has its tagname, so that a store without USDA's
        // numbers, or without the nutrient, still knows what it is of.
        if (!all_of(row.code, "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_+"))
            t.bad(r, "bad code", row.code);
        if (row.nutrient.empty())
            t.bad(r, "no nutrient name", row.nutrient);
        if (!is_one_of(row.unit, {"g", "mg", "\xc2\xb5g"}))
            t.bad(r, "unknown unit", row.unit);
        if (!is_one_of(row.kind, {"RDA", "AI", "UL", "CDRR"}))
            t.bad(r, "unknown kind", row.kind);
        if (!row.scope.empty() && !is_upper_limit(row.kind))
            t.bad(r, "a scope for a target", row.scope);
        if (row.source.empty())
            t.bad(r, "no source for", row.nutrient);
        std::string key = row.code;
        bool any = false;
        for (size_t c = 0; c < groups.size(); c++) {
            const std::string &amount = f[INTAKE_HEADER.size() + c];
            if (amount.empty())
                continue;
            if (!is_profile_amount(amount))
                t.bad(r, "bad amount", amount);
            size_t stage = stage_of_column[c];
            auto &kinds = is_upper_limit(row.kind) ? limits : targets;
            if (!kinds.insert({stage, key}).second)
                t.bad(r, ("a second " + std::string(is_upper_limit(row.kind) ? "upper limit" : "target") +
                          " for " + tables->stages[stage].name + " of")
                             .c_str(),
                      row.nutrient);
            IntakeFigure figure = row;
            figure.amount = amount;
            tables->figures[stage].push_back(figure);
            any = true;
        }
        if (!any)
            t.bad(r, "no figures for", row.nutrient);
    }
}

void read_shares(const std::string &dir, IntakeTables *tables)
{
    TableFile t = read_table(dir, "energy_shares.csv",
                             {"nutrient", "from_years", "to_years", "low", "high", "source"},
                             nullptr);
    tables->shares.assign(tables->stages.size(), {});
    for (const CsvRecord &r : rows(t)) {
        const std::vector<std::string> &f = r.fields;
        if (!is_one_of(f[0], {"fat", "carbohydrate", "protein"}))
            t.bad(r, "unknown nutrient", f[0]);
        int from = 0, to = 0;
        if (!read_count(f[1], &from))
            t.bad(r, "bad age", f[1]);
        if (!f[2].empty() && (!read_count(f[2], &to) || to <= from))
            t.bad(r, "bad age", f[2]);
        if (!is_profile_amount(f[3]) || !is_profile_amount(f[4]))
            t.bad(r, "bad share", f[3] + "-" + f[4]);
        double low = atof(f[3].c_str()), high = atof(f[4].c_str());
        if (low >= high || high > 100)
            t.bad(r, "bad share", f[3] + "-" + f[4]);
        if (f[5].empty())
            t.bad(r, "no source for", f[0]);
        // A group takes the range of the age it begins at, as the tables
        // give pregnancy and lactation 14-18 the range of 4-18.
        for (size_t i = 0; i < tables->stages.size(); i++) {
            int begins = tables->stages[i].from_months;
            if (begins < from * MONTHS_PER_YEAR || (to != 0 && begins >= to * MONTHS_PER_YEAR))
                continue;
            for (const foodstore::EnergyShareRange &e : tables->shares[i])
                if (e.nutrient == f[0])
                    t.bad(r, ("a second range for " + tables->stages[i].name + " of").c_str(),
                          f[0]);
            tables->shares[i].push_back({f[0], low, high, f[5]});
        }
    }
}

}  // namespace

IntakeTables read_intake_tables(const std::string &dir)
{
    IntakeTables tables;
    tables.stages = read_stages(dir);
    read_figures(dir, &tables);
    read_shares(dir, &tables);
    return tables;
}

void write_intakes()
{
    IntakeTables tables = read_intake_tables(intakes_dir());

    std::vector<StoreNutrient> nutrients = store_nutrients_written();
    bool codes_are_tagnames = foodstore::written_source() == foodstore::USDA_SR_SOURCE;

    for (size_t i = 0; i < tables.stages.size(); i++) {
        long stage = foodstore::add_life_stage(tables.stages[i]);
        for (const IntakeFigure &f : tables.figures[i]) {
            ProfileAmount as_profile = {f.number, f.code, f.nutrient, f.amount, f.unit,
                                        f.kind,   f.note, f.line};
            size_t n = match_or_add_nutrient(as_profile, nutrients);
            foodstore::Intake intake = {0,      f.number, f.code, f.nutrient, f.unit, f.kind,
                                        0,      f.scope,  f.note, f.source};
            {
                const StoreNutrient &nu = nutrients[n];
                // A number that names another nutrient would put the
                // figure where no one looks for it, and a wrong one where
                // they do.
                if (codes_are_tagnames && f.number != 0 && !nu.code.empty() &&
                    strcasecmp(f.code.c_str(), nu.code.c_str()) != 0)
                    fail(EXIT_BAD, "%s:%ld: nutrient %d is %s in the store, not %s\n",
                         tables.file.c_str(), f.line, f.number, nu.code.c_str(), f.code.c_str());
                intake.nutrient = static_cast<int>(nu.id);
                intake.unit = nu.unit;
            }
            if (!convert_profile_amount(f.amount.c_str(), f.unit.c_str(), intake.unit.c_str(),
                                        &intake.amount))
                fail(EXIT_BAD, "%s:%ld: %s is in %s in the store, not %s\n", tables.file.c_str(),
                     f.line, f.nutrient.c_str(), intake.unit.c_str(), f.unit.c_str());
            foodstore::add_intake(stage, intake);
        }
        for (const foodstore::EnergyShareRange &e : tables.shares[i])
            foodstore::add_energy_share(stage, e);
    }
}
