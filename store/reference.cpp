#include "reference.h"

#include <cstdlib>

#include "errors.h"
#include "format.h"

namespace foodstore {

namespace {

[[noreturn]] void damaged(ReferenceStore &store, const std::string &what)
{
    fail(EXIT_FILE, "%s is damaged: %s; make the database again (nutrdb import)\n",
         store.c.path.c_str(), what.c_str());
}

// The food of a row whose group may be missing: a group the store lacks
// is damage, not a food without a group.
Food food_of_row(ReferenceStore &store, Statement &s)
{
    if (s.null(4))
        damaged(store, "food " + std::to_string(s.integer(0)) + " names the group \"" +
                           s.text(5) + "\", which it lacks");
    return {s.integer(0), s.text(1), s.text(2), s.text(3), s.text(4)};
}

// The columns of a food, in the order food_of_row reads them.
#define SELECT_FOOD                                                                        \
    "SELECT f.record, f.name, f.source, f.source_key, g.name, f.group_code FROM foods f" \
    " LEFT JOIN groups g ON g.code = f.group_code"

const char food_sql[] = SELECT_FOOD " WHERE f.record = ?1";
const char food_key_sql[] = SELECT_FOOD " WHERE f.source = ?1 AND f.source_key = ?2";

}  // namespace

bool open_reference(ReferenceStore &store, const std::string &dir)
{
    store.dir = dir;
    std::string path = dir + "/" + STORE_FILE_NAME;
    if (!open_connection(store.c, path, OPEN_READ))
        return false;
    execute(store.c, "BEGIN");
    Statement version(store.c, "SELECT value FROM meta WHERE key = 'schema_version'");
    store.version = version.step() ? static_cast<int>(version.integer(0)) : 0;
    if (store.version < OLDEST_READ_REFERENCE_SCHEMA_VERSION ||
        store.version > REFERENCE_SCHEMA_VERSION)
        fail(EXIT_FILE, "%s: not a food store of version %d\n", path.c_str(),
             REFERENCE_SCHEMA_VERSION);
    return true;
}

void close_reference(ReferenceStore &store)
{
    if (!store.c.db)
        return;
    execute(store.c, "COMMIT");
    close_connection(store.c);
}

namespace {

std::string meta_value(ReferenceStore &store, const char *key)
{
    Statement &s = prepared(store.c, "SELECT value FROM meta WHERE key = ?1");
    s.bind(1, key);
    std::string value = s.step() ? s.text(0) : std::string();
    s.reset();
    return value;
}

}  // namespace

std::string reference_source(ReferenceStore &store)
{
    return meta_value(store, "source");
}

std::string reference_source_name(ReferenceStore &store)
{
    return meta_value(store, "source_name");
}

std::vector<FoundFood> search_foods(ReferenceStore &store, const std::string &query)
{
    std::vector<FoundFood> found;
    Statement &s = prepared(store.c,
        "SELECT f.record, f.name, f.group_code, n.name,"
        " (SELECT count(*) FROM portions p WHERE p.food = f.record), f.source, f.source_key"
        " FROM name_search JOIN names n ON n.id = name_search.rowid"
        " JOIN foods f ON f.record = n.food WHERE name_search MATCH ?1"
        " ORDER BY f.record");
    s.bind(1, query);
    while (s.step()) {
        long record = s.integer(0);
        if (found.empty() || found.back().record != record)
            found.push_back({record, s.text(1), {}, s.text(2), static_cast<int>(s.integer(4)),
                             s.text(5), s.text(6)});
        found.back().matched.push_back(s.text(3));
    }
    return found;
}

bool food_by_record(ReferenceStore &store, long record, Food &food)
{
    Statement &s = prepared(store.c, food_sql);
    s.bind(1, record);
    if (!s.step())
        return false;
    food = food_of_row(store, s);
    s.reset();
    return true;
}

bool food_by_key(ReferenceStore &store, const std::string &source, const std::string &key,
                 Food &food)
{
    Statement &s = prepared(store.c, food_key_sql);
    s.bind(1, source);
    s.bind(2, key);
    if (!s.step())
        return false;
    food = food_of_row(store, s);
    s.reset();
    return true;
}

std::vector<Portion> food_portions(ReferenceStore &store, long record)
{
    std::vector<Portion> portions;
    Statement &s = prepared(store.c,
                            "SELECT amount, description, grams FROM portions WHERE food = ?1 ORDER BY seq");
    s.bind(1, record);
    while (s.step())
        portions.push_back({s.null(0) ? 0.0 : s.real(0), s.text(1), s.real(2)});
    return portions;
}

std::vector<Nutrient> nutrients_in(Connection &c)
{
    std::vector<Nutrient> nutrients;
    Statement &s = prepared(c, "SELECT id, number, code, name, unit FROM nutrients ORDER BY id");
    while (s.step())
        nutrients.push_back({static_cast<int>(s.integer(0)),
                             s.null(1) ? 0 : static_cast<int>(s.integer(1)), s.text(2), s.text(3),
                             s.text(4)});
    return nutrients;
}

std::vector<Nutrient> store_nutrients(ReferenceStore &store) { return nutrients_in(store.c); }

long figureless_nutrients_from(ReferenceStore &store)
{
    std::string from = meta_value(store, "figureless_nutrients_from");
    return strtol(from.c_str(), nullptr, 10);
}

std::map<int, double> food_amounts(ReferenceStore &store, long record)
{
    std::map<int, double> amounts;
    Statement &s = prepared(store.c, "SELECT nutrient, amount FROM amounts WHERE food = ?1");
    s.bind(1, record);
    while (s.step())
        amounts[static_cast<int>(s.integer(0))] = s.real(1);
    return amounts;
}

std::vector<Profile> store_profiles(ReferenceStore &store)
{
    std::vector<Profile> profiles;
    Statement &s = prepared(store.c, "SELECT id, name, title, population, source FROM profiles ORDER BY id");
    while (s.step())
        profiles.push_back(
            {static_cast<int>(s.integer(0)), s.text(1), s.text(2), s.text(3), s.text(4)});
    return profiles;
}

std::map<int, double> profile_amounts(ReferenceStore &store, int profile)
{
    std::map<int, double> amounts;
    Statement &s = prepared(store.c, "SELECT nutrient, amount FROM profile_amounts WHERE profile = ?1");
    s.bind(1, profile);
    while (s.step())
        amounts[static_cast<int>(s.integer(0))] = s.real(1);
    return amounts;
}

std::vector<ProfileFigure> profile_figures(ReferenceStore &store, int profile)
{
    std::vector<ProfileFigure> figures;
    Statement &s = prepared(store.c, "SELECT nutrient, amount, kind, note FROM profile_amounts"
                                     " WHERE profile = ?1 ORDER BY nutrient");
    s.bind(1, profile);
    while (s.step())
        figures.push_back({static_cast<int>(s.integer(0)), s.real(1), s.text(2), s.text(3)});
    return figures;
}

bool store_has_intakes(ReferenceStore &store) { return store.version >= 3; }

std::vector<LifeStage> store_life_stages(ReferenceStore &store)
{
    std::vector<LifeStage> stages;
    if (!store_has_intakes(store))
        return stages;
    Statement &s = prepared(store.c,
        "SELECT id, name, sex, condition, from_months, to_months FROM life_stages ORDER BY id");
    while (s.step())
        stages.push_back({static_cast<int>(s.integer(0)), s.text(1), s.text(2), s.text(3),
                          static_cast<int>(s.integer(4)), static_cast<int>(s.integer(5))});
    return stages;
}

std::vector<Intake> store_intakes(ReferenceStore &store, int stage)
{
    std::vector<Intake> intakes;
    if (!store_has_intakes(store))
        return intakes;
    Statement &s = prepared(store.c,
        "SELECT nutrient, number, code, name, unit, kind, amount, scope, note, source"
        " FROM intakes WHERE stage = ?1 ORDER BY kind IN ('UL', 'CDRR'), seq");
    s.bind(1, stage);
    while (s.step())
        intakes.push_back({s.null(0) ? 0 : static_cast<int>(s.integer(0)),
                           s.null(1) ? 0 : static_cast<int>(s.integer(1)), s.text(2), s.text(3),
                           s.text(4), s.text(5), s.real(6), s.text(7), s.text(8), s.text(9)});
    return intakes;
}

std::vector<EnergyShareRange> store_energy_shares(ReferenceStore &store, int stage)
{
    std::vector<EnergyShareRange> shares;
    if (!store_has_intakes(store))
        return shares;
    Statement &s = prepared(store.c,
        "SELECT nutrient, low, high, source FROM energy_shares WHERE stage = ?1 ORDER BY seq");
    s.bind(1, stage);
    while (s.step())
        shares.push_back({s.text(0), s.real(1), s.real(2), s.text(3)});
    return shares;
}

int life_stage_of(const std::vector<LifeStage> &stages, bool female, int age_months,
                  const std::string &condition)
{
    const char *sex = female ? "female" : "male";
    for (size_t i = 0; i < stages.size(); i++) {
        const LifeStage &g = stages[i];
        if ((g.sex.empty() || g.sex == sex) && g.condition == condition &&
            age_months >= g.from_months && (g.to_months == 0 || age_months < g.to_months))
            return static_cast<int>(i);
    }
    return -1;
}

namespace {

// The food's columns come first, in the order food_of_row reads them,
// then the amounts and the first portion.
#define RANK_COLUMNS \
    "SELECT f.record, f.name, f.source, f.source_key, g.name, f.group_code, a.amount, e.amount, "
#define RANK_FROM                                                                                   \
    " FROM foods f LEFT JOIN groups g ON g.code = f.group_code"                                    \
    " LEFT JOIN amounts a ON a.food = f.record AND a.nutrient = ?1"                                \
    " LEFT JOIN amounts e ON e.food = f.record AND e.nutrient = ?2"

const char rank_sql[] = RANK_COLUMNS "p.amount, p.description, p.grams" RANK_FROM
    " LEFT JOIN portions p ON p.food = f.record"
    "  AND p.seq = (SELECT min(q.seq) FROM portions q WHERE q.food = f.record)"
    " ORDER BY f.record";
// Without the first portions, which take a third of the time, for the
// rankings that need none.
const char rank_without_portions_sql[] = RANK_COLUMNS "NULL, NULL, NULL" RANK_FROM " ORDER BY f.record";

}  // namespace

std::vector<RankRow> rank_rows(ReferenceStore &store, int nutrient, int energy, bool portions)
{
    Statement &s = prepared(store.c, portions ? rank_sql : rank_without_portions_sql);
    s.bind(1, nutrient);
    s.bind(2, energy);
    std::vector<RankRow> rows;
    while (s.step()) {
        RankRow r = {food_of_row(store, s), !s.null(6), s.null(6) ? 0.0 : s.real(6), !s.null(7),
                     s.null(7) ? 0.0 : s.real(7), !s.null(10), {0.0, "", 0.0}};
        if (r.has_portion)
            r.portion = {s.null(8) ? 0.0 : s.real(8), s.text(9), s.real(10)};
        rows.push_back(std::move(r));
    }
    return rows;
}

std::vector<FoodGroup> food_groups(ReferenceStore &store)
{
    std::vector<FoodGroup> groups;
    Statement &s = prepared(store.c, "SELECT code, name FROM groups ORDER BY code");
    while (s.step())
        groups.push_back({s.text(0), s.text(1)});
    return groups;
}

std::vector<std::string> all_names(ReferenceStore &store)
{
    std::vector<std::string> names;
    Statement &s = prepared(store.c, "SELECT name FROM names");
    while (s.step())
        names.push_back(s.text(0));
    return names;
}

}  // namespace foodstore
