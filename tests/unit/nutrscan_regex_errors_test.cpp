// nutrscan's report of a pattern the matcher refuses: the matcher's error
// number after "REGERR! - " and exit code 1; a good pattern compiles
// quietly.
#include "program.h"
#include "search.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(PatternErrorDeathTest, ReportsTheNumberAndExits)
{
    struct {
        const char *pattern;
        const char *report;
    } cases[] = {
        {"", "^REGERR! - 41$"},
        {"\\(A\\)\\)", "^REGERR! - 42$"},
        {"A\\{255\\}", "^REGERR! - 11$"},
        {"[A", "^REGERR! - 49$"},
    };
    for (const auto &c : cases) {
        static unsigned char empty[RE_PROGRAM_SIZE];
        memset(empty, 0, sizeof empty);
        EXPECT_EXIT(compile_pattern(c.pattern, empty, empty + RE_PROGRAM_SIZE),
                    testing::ExitedWithCode(1), c.report)
            << c.pattern;
    }
}

TEST(PatternError, GoodPatternCompilesQuietly)
{
    unsigned char program[RE_PROGRAM_SIZE] = {};
    testing::internal::CaptureStderr();
    compile_pattern("BUTTER", program, program + RE_PROGRAM_SIZE);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::vector<int> got(program, program + 13);
    EXPECT_EQ(got, (std::vector<int>{RE_CHAR, 'B', RE_CHAR, 'U', RE_CHAR, 'T', RE_CHAR, 'T',
                                     RE_CHAR, 'E', RE_CHAR, 'R', RE_END}));
}

}  // namespace
