// The foods richest, or poorest, in one nutrient: per 100 g, per 100 kcal
// or per a food's first household portion, among every food there is or
// among a given few, with the figures show gives.
#ifndef NUTRDB_RANK_FOODS_H
#define NUTRDB_RANK_FOODS_H

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "store.h"

enum RankBasis { PER_100G, PER_100KCAL, PER_PORTION };

struct RankQuery {
    Nutrient nutrient;
    RankBasis per = PER_100G;
    bool lowest = false;
    // The names of the food groups to rank among, when given: the foods of
    // the person's own, which have no group, are left out then.
    std::optional<std::set<std::string>> groups;
    // The source's code ("usda-sr", "ifct2017"), "own" for the person's
    // own foods and recipes, "" for every food.
    std::string source;
    // The ids of the foods to rank among (as food_id spells them), when given.
    std::optional<std::set<std::string>> among;
};

struct RankedFood {
    Food food;
    double amount;     // of the nutrient, in its unit, in grams of the food
    double grams;      // 100, the grams of 100 kcal, or the portion's
    bool has_portion;  // per portion: the portion the grams are
    Portion portion;
    bool in_part;      // a recipe some of whose ingredients lack the nutrient
};

// The foods of the query that could not be ranked on its basis.
struct RankCounts {
    long without_value = 0;
    long without_energy = 0;    // per 100 kcal: no energy, or 0 kcal
    long without_portion = 0;   // per portion: no household portion
};

// The foods of the query, richest first (poorest with lowest), foods of
// the same amount by name and then id.
std::vector<RankedFood> rank_foods(Store &store, const RankQuery &query, RankCounts &counts);

#endif
