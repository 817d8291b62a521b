// Finding the shipped data: a program of the build tree, as this test is,
// takes the data/ of the sources it was built from, whatever is installed.
#include <gtest/gtest.h>

#include <string>

#include "shared_data.h"

namespace {

TEST(SharedData, TheBuildTreeTakesTheSources)
{
    const std::string sources = std::string(NUTR_SOURCE_DIR) + "/data";
    struct Case {
        const char *part;
        std::string want;
    } cases[] = {
        {"db", sources},
        {"db-ifct", sources},
        {"profiles", sources},
        {"rda", sources},
        {"no-such-part", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shared_data_dir(c.part), c.want) << c.part;
}

TEST(SharedData, TheProgramsDirectoryIsTheOneItRunsFrom)
{
    std::string here = program_dir();
    ASSERT_FALSE(here.empty());
    EXPECT_EQ(here[0], '/');
    EXPECT_NE(here.back(), '/');
    EXPECT_EQ(here.substr(here.rfind('/') + 1), "tests");
}

}  // namespace
