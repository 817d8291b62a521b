// The work limit of searches with back-references: a search that would
// take too long gives up with 0 and says so; every other search answers.
#include <gtest/gtest.h>

#include <string>

#include "regex.h"

namespace {

unsigned char program[RE_PROGRAM_SIZE];

void compile(const std::string &pattern)
{
    ASSERT_EQ(re_try_compile(pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0), 0)
        << pattern;
}

TEST(WorkLimit, ManyGroupsAgainstALongNameGiveUp)
{
    const std::string name = std::string(118, 'A') + "B";
    compile("\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\(A*\\)\\1\\2\\3\\4\\5$");
    EXPECT_EQ(re_step(name.c_str(), program), 0);
    EXPECT_TRUE(re_gave_up);

    // The next search, of a text that is quickly answered, is not affected.
    EXPECT_EQ(re_step("AAAA", program), 1);
    EXPECT_FALSE(re_gave_up);
}

TEST(WorkLimit, OrdinarySearchesNeverGiveUp)
{
    const std::string name = std::string(118, 'A') + "B";
    struct Case {
        const char *pattern;
        int found;
    } cases[] = {
        {"\\(A*\\)\\1B", 1},
        {"\\(..*\\)\\1B$", 1},
        {"\\(AB*\\)\\1*C", 0},
        {"A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*A*C", 0},
        {"\\(A\\)\\(A\\)\\2\\1.*B", 1},
    };
    for (const Case &c : cases) {
        compile(c.pattern);
        EXPECT_EQ(re_step(name.c_str(), program), c.found) << c.pattern;
        EXPECT_FALSE(re_gave_up) << c.pattern;
    }
}

}  // namespace
