// The goals that show and log measure amounts against.
#include "targets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "commands.h"
#include "dietary_reference.h"
#include "personal.h"

using foodstore::Person;

const char DEFAULT_PROFILE[] = "fda-dv-2016";
const char UPPER_LIMITS_PROFILE[] = "dri-ul-19-50";

Goals profile_goals(Store &store, const Profile &profile)
{
    Goals g;
    g.name = profile.name;
    for (const foodstore::ProfileFigure &f : profile_figures(store.reference, profile.id)) {
        Goal &goal = g.goals[f.nutrient];
        goal.has_target = true;
        goal.target = f.amount;
        goal.kind = f.kind;
        // A daily value to stay below, or the figure of a profile of upper
        // limits named as the goals: an amount to keep under, never to reach.
        if (f.kind == "DV limit" || f.kind == "UL" || f.kind == "CDRR") {
            goal.target_is_limit = true;
            goal.has_upper = true;
            goal.upper = f.amount;
            goal.upper_kind = f.kind == "DV limit" ? "DV" : f.kind;
            goal.upper_flags = true;
        }
    }
    // The limits are the profile's own rows: each names the nutrient it
    // applies to whole (folic acid, not folate; added vitamin E), so each
    // marks the amounts above it.
    for (const Profile &p : store_profiles(store.reference)) {
        if (p.name != UPPER_LIMITS_PROFILE)
            continue;
        for (const foodstore::ProfileFigure &f : profile_figures(store.reference, p.id)) {
            Goal &goal = g.goals[f.nutrient];
            goal.has_upper = true;
            goal.upper = f.amount;
            goal.upper_kind = f.kind;
            goal.upper_flags = true;
        }
    }
    return g;
}

Goals report_goals(Store &store, const std::string &profile, const std::string &date)
{
    if (profile.empty()) {
        read_personal(store);
        Person person;
        Goals goals;
        std::string why;
        if (read_person(store.personal, person) && person_goals(store, person, date, goals, why))
            return goals;
    }
    return profile_goals(store, find_profile(store, profile.empty() ? DEFAULT_PROFILE : profile));
}

namespace {

// The oldest age the tables are meant for, and the ages of pregnancy
// and lactation they give.
const int MOST_MONTHS = 125 * 12;
const int CONDITION_FROM_MONTHS = 14 * 12;
const double LEAST_KG = 0.5;
const double LEAST_CM = 20;
const int CONDITION_TO_MONTHS = 51 * 12;

bool date_parts(const std::string &d, int &y, int &m, int &day)
{
    char end;
    return d.size() == 10 && sscanf(d.c_str(), "%4d-%2d-%2d%c", &y, &m, &day, &end) == 3;
}

// A day of the calendar as YYYY-MM-DD, from 1900 on, as the diary's dates
// are: a restored file may name any text as a date.
bool real_date(const std::string &d)
{
    int y, m, day;
    if (!date_parts(d, y, m, day) || d[4] != '-' || d[7] != '-' || y < 1900 || m < 1 || m > 12 || day < 1)
        return false;
    static const int days_in[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    char digits[32];
    snprintf(digits, sizeof digits, "%04d-%02d-%02d", y, m, day);
    return d == digits && day <= days_in[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Completed months from one date to a later one; negative when it is earlier.
int months_between(const std::string &from, const std::string &to)
{
    int y1, m1, d1, y2, m2, d2;
    if (!date_parts(from, y1, m1, d1) || !date_parts(to, y2, m2, d2))
        return 0;
    int months = (y2 - y1) * 12 + (m2 - m1);
    if (d2 < d1)
        months--;
    return months;
}

const char *const activities[] = {"sedentary", "low", "active", "very"};

}  // namespace

int person_age_months(const Person &p, const std::string &date)
{
    if (!p.born.empty())
        return months_between(p.born, date);
    if (p.age_years < 0)
        return -1;
    // The age grows from the day it was given.  An age far beyond the
    // tables counts as their oldest, so that the months stay an int.
    double months = std::floor(std::min(p.age_years, MOST_MONTHS / 12.0) * 12 + 1e-9);
    return static_cast<int>(months) + std::max(0, months_between(p.age_on, date));
}

std::string person_fault(const Person &p, const std::string &today)
{
    if (!p.sex.empty() && p.sex != "female" && p.sex != "male")
        return "--sex takes female or male, not \"" + p.sex + "\"";
    if (!p.activity.empty()) {
        bool known = false;
        for (const char *a : activities)
            known = known || p.activity == a;
        if (!known)
            return "--activity takes sedentary, low, active or very, not \"" + p.activity + "\"";
    }
    if (p.pregnant < 0 || p.pregnant > 3)
        return "--pregnant takes a trimester, 1, 2 or 3 (0 for none)";
    if (p.lactating < 0 || p.lactating > 2)
        return "--lactating takes 1 (the first six months) or 2 (the second six months; 0 for none)";
    if (p.pregnant && p.lactating)
        return "the tables give pregnancy or lactation, not both at once";
    if ((p.pregnant || p.lactating) && p.sex != "female")
        return std::string(p.pregnant ? "pregnancy" : "lactation") + " is for --sex female";
    // 0 is a figure not given; a newborn weighs some kilograms and
    // measures some 45 cm, so less than this is no person's.
    if (std::isnan(p.weight_kg) || (p.weight_kg != 0 && (p.weight_kg < LEAST_KG || p.weight_kg > 700)))
        return "--weight takes kilograms, from 0.5 to 700";
    if (std::isnan(p.height_cm) || (p.height_cm != 0 && (p.height_cm < LEAST_CM || p.height_cm > 300)))
        return "--height takes centimetres, from 20 to 300";
    if (!p.born.empty() && !real_date(p.born))
        return "--born takes a date, YYYY-MM-DD, not \"" + p.born + "\"";
    if (!p.born.empty() && p.age_years >= 0)
        return "give --age or --born, not both";
    if (p.age_years * 12 >= MOST_MONTHS)
        return "an age of 125 years or more is outside the tables";
    if (p.age_years >= 0 && !real_date(p.age_on))
        return "an age needs the day it was given, YYYY-MM-DD, not \"" + p.age_on + "\"";
    int age = person_age_months(p, today);
    if (!p.born.empty() && age < 0)
        return "--born " + p.born + " is after today";
    if (age >= MOST_MONTHS)
        return "an age of 125 years or more is outside the tables";
    if ((p.pregnant || p.lactating) && age >= 0 && (age < CONDITION_FROM_MONTHS || age >= CONDITION_TO_MONTHS))
        return std::string("the tables give ") + (p.pregnant ? "pregnancy" : "lactation") +
               " from 14 to 50 years";
    return "";
}

bool person_energy(const Person &p, const std::string &date, double &kcal, std::string &why)
{
    int months = person_age_months(p, date);
    // An infant's or a toddler's is of the weight alone.
    bool weight_alone = months >= 0 && energy_of_weight_alone(months);
    std::vector<std::string> missing;
    if (p.sex.empty() && !weight_alone)
        missing.push_back("--sex");
    if (months < 0)
        missing.push_back("--age or --born");
    if (p.weight_kg <= 0)
        missing.push_back("--weight");
    if (p.height_cm <= 0 && !weight_alone)
        missing.push_back("--height");
    if (p.activity.empty() && !weight_alone)
        missing.push_back("--activity");
    if (!missing.empty()) {
        why = "the energy needs";
        for (size_t i = 0; i < missing.size(); i++)
            why += (i == 0 ? " " : i + 1 == missing.size() ? " and " : ", ") + missing[i];
        return false;
    }
    PersonFigures f = {};
    f.female = p.sex == "female";
    f.age_months = months;
    f.weight_kg = p.weight_kg;
    f.height_cm = p.height_cm;
    f.activity = ACTIVITY_SEDENTARY;
    const Activity levels[] = {ACTIVITY_SEDENTARY, ACTIVITY_LOW, ACTIVITY_ACTIVE, ACTIVITY_VERY};
    for (int i = 0; i < 4; i++)
        if (p.activity == activities[i])
            f.activity = levels[i];
    f.pregnant = p.pregnant;
    f.lactating = p.lactating;
    kcal = estimated_energy_requirement(f);
    // The equations are lines fitted to real people: at a weight and
    // height far below any of them they fall to nothing and below.
    if (!(kcal > 0)) {
        why = "the equations give no energy above 0 for this age, weight and height";
        return false;
    }
    return true;
}

bool person_goals(Store &store, const Person &p, const std::string &date, Goals &g, std::string &why)
{
    int months = person_age_months(p, date);
    // Infants and children to 8 years have targets of either sex.
    if (months < 0 || (p.sex.empty() && months >= 9 * 12)) {
        why = months < 0 ? "the targets need --age or --born" : "the targets need --sex";
        return false;
    }
    if (!store_has_intakes(store.reference)) {
        why = "this database was made by an older import, without the targets of each life stage: "
              "nutrdb import makes it again";
        return false;
    }
    std::vector<foodstore::LifeStage> stages = store_life_stages(store.reference);
    std::string condition = p.pregnant ? "pregnancy" : p.lactating ? "lactation" : "";
    int stage = life_stage_of(stages, p.sex == "female", months, condition);
    if (stage < 0) {
        why = "the tables have no group for this person on " + date;
        return false;
    }
    g = Goals();
    g.name = stages[static_cast<size_t>(stage)].name;
    g.person = true;
    for (const foodstore::Intake &i : store_intakes(store.reference, stages[static_cast<size_t>(stage)].id)) {
        if (i.nutrient == 0)
            continue;
        Goal &goal = g.goals[i.nutrient];
        if (i.kind == "RDA" || i.kind == "AI") {
            goal.has_target = true;
            goal.target = i.amount;
            goal.kind = i.kind;
        } else {
            goal.has_upper = true;
            goal.upper = i.amount;
            goal.upper_kind = i.kind;
            goal.upper_note = i.scope;
            goal.upper_flags = i.scope.empty();
        }
    }
    std::string no_energy;
    g.has_energy = person_energy(p, date, g.energy_kcal, no_energy);
    std::vector<foodstore::EnergyShareRange> ranges =
        store_energy_shares(store.reference, stages[static_cast<size_t>(stage)].id);
    const char *names[SHARE_RANGES] = {"fat", "protein", "carbohydrate"};
    int found = 0;
    for (const foodstore::EnergyShareRange &r : ranges)
        for (int i = 0; i < SHARE_RANGES; i++)
            if (r.nutrient == names[i]) {
                g.share_range[i][0] = r.low;
                g.share_range[i][1] = r.high;
                found++;
            }
    g.has_share_ranges = found == SHARE_RANGES;
    return true;
}

nlohmann::json goals_profile(const Goals &goals)
{
    return goals.person ? nlohmann::json(nullptr) : nlohmann::json(goals.name);
}

std::string goals_title(const Goals &goals)
{
    return goals.person ? "the targets of " + goals.name : goals.name;
}
