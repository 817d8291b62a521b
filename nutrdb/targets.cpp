// The goals that show and log measure amounts against.
#include "targets.h"

#include "commands.h"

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

Goals report_goals(Store &store, const std::string &profile)
{
    return profile_goals(store, find_profile(store, profile.empty() ? DEFAULT_PROFILE : profile));
}

nlohmann::json goals_profile(const Goals &goals)
{
    return goals.person ? nlohmann::json(nullptr) : nlohmann::json(goals.name);
}

std::string goals_title(const Goals &goals)
{
    return goals.person ? "the targets of " + goals.name : goals.name;
}
