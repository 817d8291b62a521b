// A database directory for the tests of nutrdb's personal data: a copy
// of the bundled reference store, which nutrdb runs against, and the
// personal store it makes beside it.
#ifndef NUTR_TESTS_SCRATCH_DATABASE_H
#define NUTR_TESTS_SCRATCH_DATABASE_H

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <string>
#include <vector>

#include "e2e.h"

namespace e2e {

struct ScratchDatabase {
    TempDir dir;
    ScratchDatabase() { dir.write("foods.sqlite", slurp(source_dir() + "/data/db/foods.sqlite")); }
    Run nutrdb(const std::vector<std::string> &args, Options o = Options()) const
    {
        o.env.push_back("NUTRDB=" + dir.path());
        return run(e2e::nutrdb(), args, dir.path(), o);
    }
    // A run that must work, its JSON.
    nlohmann::json ok_json(std::vector<std::string> args) const
    {
        args.insert(args.begin() + 1, {"--format", "json"});
        Run r = nutrdb(args);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        return r.code == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
    }
    std::string personal() const { return dir.file("personal.sqlite"); }
};

// The amount a report of show gives of the nutrient of a code: NaN when
// missing.
inline double shown_amount(const nlohmann::json &shown, const std::string &code)
{
    for (const nlohmann::json &n : shown["nutrients"])
        if (n["code"] == code)
            return n["amount"].is_null() ? NAN : n["amount"].get<double>();
    return NAN;
}

}  // namespace e2e

#endif
