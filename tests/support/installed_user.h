// A new user of the installed nutrdb (installed by the install_for_tests
// fixture into a directory of its own): a home of their own, nothing of
// nutrdb's in the environment, a PATH without the programs, each run
// from /.  A test that includes this defines INSTALLED_BIN_DIR.
#ifndef NUTR_TESTS_INSTALLED_USER_H
#define NUTR_TESTS_INSTALLED_USER_H

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

#include "e2e.h"

namespace e2e {

class User {
public:
    User()
    {
        options_.env = {"HOME=" + home_.path(), "XDG_CONFIG_HOME", "NUTRDB", "NUTRDB_DATA",
                        "PATH=/usr/bin:/bin", "LINES", "TZ=UTC"};
    }
    Run nutrdb(const std::vector<std::string> &args) const
    {
        return run(std::string(INSTALLED_BIN_DIR) + "/nutrdb", args, "/", options_);
    }
    // Runs args and expects it to work.
    std::string ok(const std::vector<std::string> &args) const
    {
        Run r = nutrdb(args);
        EXPECT_EQ(r.code, 0) << args[0] << ": " << r.err;
        EXPECT_EQ(r.err, "") << args[0];
        return r.out;
    }
    nlohmann::json ok_json(std::vector<std::string> args) const
    {
        args.insert(args.begin() + 1, {"--format", "json"});
        std::string out = ok(args);
        try {
            return nlohmann::json::parse(out);
        } catch (const std::exception &e) {
            ADD_FAILURE() << args[0] << ": not JSON: " << e.what() << "\n" << out;
            return nlohmann::json();
        }
    }
    std::vector<std::vector<std::string>> ok_csv(std::vector<std::string> args) const
    {
        args.insert(args.begin() + 1, {"--format", "csv"});
        return read_csv(ok(args));
    }
    std::string home(const std::string &name = "") const
    {
        return name.empty() ? home_.path() : home_.file(name);
    }
    // A file of the user's, in their home: its path.
    std::string write(const std::string &name, const std::string &text) const
    {
        home_.write(name, text);
        return home_.file(name);
    }

private:
    TempDir home_;
    Options options_;
};

}  // namespace e2e

#endif
