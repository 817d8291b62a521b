// What a report measures a food's or a day's amounts against: the daily
// amounts of a profile, or the person's targets for their life stage,
// each with the upper limit where one is known.
#ifndef NUTRDB_TARGETS_H
#define NUTRDB_TARGETS_H

#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "personal.h"
#include "store.h"

struct Goal {
    bool has_target = false;
    double target = 0;
    std::string kind;          // what the target is: "RDA", "AI", "DV", ...
    // The target is an amount to keep under, not one to reach: a daily
    // value of what a label says to eat less of, or a profile's limit.
    bool target_is_most = false;
    bool has_upper = false;
    double upper = 0;
    std::string upper_kind;    // "UL" or "CDRR"
    std::string upper_note;    // what the limit applies to, where not all intake
    // An amount above the limit is marked: not for a limit of supplements
    // or synthetic forms only, which the amounts in foods never reach.
    bool upper_flags = false;
};

// The share of energy from fat, protein and carbohydrate, as Report's
// shares are ordered.
enum { SHARE_FAT, SHARE_PROTEIN, SHARE_CARBOHYDRATE, SHARE_RANGES };

struct Goals {
    std::string name;             // the profile's name, or the person's group ("females 31-50")
    bool person = false;          // the person's targets, not a profile's
    std::map<int, Goal> goals;    // by the store's nutrient id
    bool has_energy = false;      // the person's energy requirement is known
    double energy_kcal = 0;
    bool has_share_ranges = false;
    double share_range[SHARE_RANGES][2] = {};  // low and high, % of energy
};

// The profile that reports use when no person is set and none is named.
extern const char DEFAULT_PROFILE[];
// The profile whose figures are the upper limits that reports give
// beside a profile's daily amounts.
extern const char UPPER_LIMITS_PROFILE[];

// The goals of a report on a date (YYYY-MM-DD): the profile named
// (profile not empty), else the person's targets where a person is set
// whose life stage is known, else the default profile.  A profile's goals
// have the upper limits of adults 19-50 beside them.
Goals report_goals(Store &store, const std::string &profile, const std::string &date);
// A profile's daily amounts, with those upper limits.
Goals profile_goals(Store &store, const foodstore::Profile &profile);

// The person: why what they said of themselves is outside the tables
// ("" when it is not), as nutrdb me and restore check it.
std::string person_fault(const foodstore::Person &person, const std::string &today);
// Their age in completed months on a date, -1 when not given.
int person_age_months(const foodstore::Person &person, const std::string &date);

// The person's targets on a date: their life stage's, with the energy
// where weight, height and activity are known (the equations that need
// them), and the acceptable shares of energy.  False, with what is
// missing in why, when the life stage cannot be told (no sex or age), or
// the store has no life-stage targets (one made by an older import).
bool person_goals(Store &store, const foodstore::Person &person, const std::string &date, Goals &goals,
                  std::string &why);
// The energy requirement alone; false with why where a figure is missing.
bool person_energy(const foodstore::Person &person, const std::string &date, double &kcal, std::string &why);

// The profile's name for a document's "profile" (null for the person's
// targets), and the words a report's heading names the goals with.
nlohmann::json goals_profile(const Goals &goals);
std::string goals_title(const Goals &goals);

#endif
