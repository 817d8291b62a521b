// The reference store, foods.sqlite: what an import makes from a source
// (every food with every amount and household portion the source gives,
// its names in a full-text index, the daily-amount profiles), replaced
// as a whole by the next import and only read by everything else.  Its
// schema is in nutrimport-store(5).
#ifndef STORE_REFERENCE_H
#define STORE_REFERENCE_H

#include <map>
#include <string>
#include <vector>

#include "sqlite.h"

namespace foodstore {

// The version of the schema, as PRAGMA user_version and meta.schema_version
// give it.  A store of version 2 is read too (it has no intakes, which
// came with version 3); a store of any other version is not read.
constexpr int REFERENCE_SCHEMA_VERSION = 3;
constexpr int OLDEST_READ_REFERENCE_SCHEMA_VERSION = 2;

// The codes of the sources an import makes a store from, as Food.source
// and meta.source give them.
constexpr char USDA_SR_SOURCE[] = "usda-sr";
constexpr char IFCT_SOURCE[] = "ifct2017";

struct Food {
    long record;
    std::string name;
    std::string source;       // the source's code: "usda-sr", "ifct2017"
    std::string source_key;   // the source's own key: the NDB number, the IFCT code
    std::string group;        // the group's name
};

// A household portion as the source lists it: "1 cup, chopped" is the
// amount 1 and the description "cup, chopped", weighing grams.
struct Portion {
    double amount;   // 0 when the source gives none
    std::string description;
    double grams;
};

struct Nutrient {
    int id;
    int number;   // 0 when the source's nutrient has none
    std::string code;
    std::string name;
    std::string unit;
};

struct Profile {
    int id;
    std::string name;
    std::string title;
    std::string population;
    std::string source;
};

// A food the full-text search found, with the names of it that matched.
struct FoundFood {
    long record;                       // 0 for a food of the person's own
    std::string name;                  // the food's name as the source spells it
    std::vector<std::string> matched;  // the names that hold every word, the food's own among them or not
    std::string group_code;
    int portions;                      // household portions the source gives
    std::string source = "";           // the source's code and key, as Food has them
    std::string key = "";
};

// A group of the Dietary Reference Intakes: an age range of one sex, or
// of both, with pregnancy or lactation or neither.
struct LifeStage {
    int id;
    std::string name;        // "females 31-50"
    std::string sex;         // "female", "male", or "" (infants, children 1-8)
    std::string condition;   // "", "pregnancy" or "lactation"
    int from_months;         // the age it begins at, in months
    int to_months;           // the age it ends before, in months; 0 for none (over 70)
};

// A figure of the Dietary Reference Intakes for a group: a target (RDA,
// else AI) or an upper limit (UL, or sodium's CDRR).
struct Intake {
    int nutrient;            // the store's nutrient id, 0 where the store has none
    int number;              // USDA number, 0 for none
    std::string code;        // INFOODS tagname
    std::string name;        // as the tables name it ("Vitamin C")
    std::string unit;        // the store nutrient's unit, else the source's
    std::string kind;        // "RDA", "AI", "UL" or "CDRR"
    double amount;
    // For an upper limit that applies to supplements or synthetic forms
    // only: what it applies to ("supplements", "synthetic folic acid",
    // ...); "" when it applies to all intake.
    std::string scope;
    // What the figure measures where the data measure otherwise ("µg DFE",
    // "mg NE; the data give preformed niacin").
    std::string note;
    std::string source;      // the document and table
};

// An acceptable range of a macronutrient's share of energy (AMDR).
struct EnergyShareRange {
    std::string nutrient;    // "fat", "carbohydrate", "protein"
    double low, high;        // % of energy
    std::string source;
};

struct ReferenceStore {
    Connection c;
    std::string dir;
    int version = 0;   // of its schema
};

// Opens DIR/foods.sqlite to read, inside one read transaction that lasts
// until close_reference: every query of the run sees the same store.
// False when there is no such file; a file of another version, or one
// that cannot be read, ends the run.
bool open_reference(ReferenceStore &store, const std::string &dir);
void close_reference(ReferenceStore &store);

// The code of the source the store was made from ("usda-sr"), and its name.
std::string reference_source(ReferenceStore &store);
std::string reference_source_name(ReferenceStore &store);

// Every food one of whose names matches the FTS5 query, in record order.
std::vector<FoundFood> search_foods(ReferenceStore &store, const std::string &query);
// False when no food has that record number, or that key of the source.
bool food_by_record(ReferenceStore &store, long record, Food &food);
bool food_by_key(ReferenceStore &store, const std::string &source, const std::string &key,
                 Food &food);
std::vector<Portion> food_portions(ReferenceStore &store, long record);
std::vector<Nutrient> store_nutrients(ReferenceStore &store);
// The nutrients from this id on are those a profile or an intake names but
// the source gives no figures of; 0 when there are none.
long figureless_nutrients_from(ReferenceStore &store);
// The nutrients of the store open on c, in id order, as store_nutrients
// reads them: for the store being written too.
std::vector<Nutrient> nutrients_in(Connection &c);
// Amounts per 100 g by nutrient id; a missing value has no entry.
std::map<int, double> food_amounts(ReferenceStore &store, long record);
std::vector<Profile> store_profiles(ReferenceStore &store);
// The daily amounts of a profile by nutrient id.
std::map<int, double> profile_amounts(ReferenceStore &store, int profile);
// A profile's figure with what it is ("DV", "RDA", "UL", "CDRR", ...) and
// the note of its source.
struct ProfileFigure {
    int nutrient;
    double amount;
    std::string kind;
    std::string note;
};
std::vector<ProfileFigure> profile_figures(ReferenceStore &store, int profile);

// The Dietary Reference Intakes of every life stage (nutrimport-store(5)).
// False for a store of version 2, which has none; the lists are then empty.
bool store_has_intakes(ReferenceStore &store);
// In the order of the tables.
std::vector<LifeStage> store_life_stages(ReferenceStore &store);
// The figures of a group: its targets first, in the tables' order, then
// its upper limits.
std::vector<Intake> store_intakes(ReferenceStore &store, int stage);
std::vector<EnergyShareRange> store_energy_shares(ReferenceStore &store, int stage);

// The index in stages of the group a person belongs to by sex, age in
// completed months and condition ("", "pregnancy" or "lactation"); -1
// when there is none (a pregnant 60-year-old, a pregnant male: the caller
// refuses those).  It is here beside the type rather than with the
// equations of fooddb/dietary_reference.h, since fooddb does not know the
// store's types.
int life_stage_of(const std::vector<LifeStage> &stages, bool female, int age_months,
                  const std::string &condition);

// The foods of the store as a ranking by one nutrient reads them: each
// with its amount of the nutrient and of energy per 100 g, where it has
// them, and its first household portion in the source's order.
struct RankRow {
    Food food;
    bool has_amount;
    double amount;
    bool has_energy;
    double energy;
    bool has_portion;
    Portion portion;
};
// Every food, in record order; nutrient and energy are ids of the store's
// nutrients (one the store lacks finds no amounts); without portions,
// none has its portion.
std::vector<RankRow> rank_rows(ReferenceStore &store, int nutrient, int energy, bool portions);
struct FoodGroup {
    std::string code;
    std::string name;
};
// The source's food groups, in code order.
std::vector<FoodGroup> food_groups(ReferenceStore &store);

// Every name of every food (the names the full-text index holds), for
// the words a search that found nothing may have meant.
std::vector<std::string> all_names(ReferenceStore &store);

}  // namespace foodstore

#endif
