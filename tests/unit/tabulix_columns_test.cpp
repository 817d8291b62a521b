// The two readers of tabulix's lines that work by position: the override
// file's fixed columns and the data-file header's quoted name.
#include <gtest/gtest.h>

#include <climits>

#include <string>
#include <vector>

#include "header.h"
#include "overrides.h"

namespace {

// Each sample goes through read_override_columns, and both results are compared. Columns one to
// six hold the number, the seventh is passed over and the name starts at the eighth, so one extra
// leading space shifts everything: "  20007 LENTIL SOUP" gives 2000 and a name that still begins
// with a space.
TEST(TabulixOverrideColumns, NumberFromSixColumnsNameFromTheEighth)
{
    struct Case {
        std::string line;
        long record_number;
        std::string name;
    };
    // Trailing spaces and the newline come off the name, but a tab before them stays, and leading
    // spaces are kept. A line that stops short of the eighth column gives an empty name.
    const std::vector<Case> cases = {
        {" 20007 LENTIL SOUP\n", 20007, "LENTIL SOUP"},
        {"20007 LENTIL SOUP\n", 20007, "ENTIL SOUP"},
        {"  20007 LENTIL SOUP\n", 2000, " LENTIL SOUP"},
        {"1234567890 NAME\n", 123456, "890 NAME"},
        {"  +12  NAME\n", 12, "NAME"},
        {"   -5  NAME\n", -5, "NAME"},
        {"\t\t 99  NAME\n", 99, "NAME"},
        {"12a456 NAME\n", 12, "NAME"},
        {"FOOD NAMES\n", 0, "MES"},
        {"\n", 0, ""},
        {"", 0, ""},
        {"20007\n", 20007, ""},
        {"20007 \n", 20007, ""},
        {"20007 X\n", 20007, ""},
        {"20007 XY", 20007, "Y"},
        {"20007        \n", 20007, ""},
        {"20007  NAME   \n", 20007, "NAME"},
        {"20007  NAME A\n", 20007, "NAME A"},
        {"20007  NAME\t \n", 20007, "NAME\t"},
        {"20007  %s%n\n", 20007, "%s%n"},
    };
    for (const Case &c : cases) {
        std::string copy = c.line;
        // The reader gets a writable pointer, so it works on a copy and the table stays intact.
        // For the empty line, &copy[0] is the terminator.
        OverrideLine o = read_override_columns(&copy[0]);
        EXPECT_EQ(o.record_number, c.record_number) << c.line;
        EXPECT_EQ(std::string(o.name), c.name) << c.line;
    }
}

TEST(TabulixHeaderFields, NameRunsToTheQuoteBeforeAComma)
{
    struct Case {
        std::string line;
        bool ok;
        long record_number;
        std::string name;
        long count;
    };
    // The name closes at the first quote with a comma right after it. In 01001,""",2 the second
    // quote is followed by another quote, so the third one closes and the name is a single quote
    // mark. A count of x reads as 0 and is accepted, while -1 is refused.
    const std::vector<Case> cases = {
        {"01001,\"BUTTER, SALTED\",3,\"1 pat\",5,\"1 cup\",227,0\n", true, 1001, "BUTTER, SALTED", 3},
        {"01001,\"A,,B, ,,C\",3\n", true, 1001, "A,,B, ,,C", 3},
        {"01001,\"\",0\n", true, 1001, "", 0},
        {"01001,\"\"\",2\n", true, 1001, "\"", 2},
        {"01001,\",A\",2\n", true, 1001, ",A", 2},
        {"01001,\"A,\",2\n", true, 1001, "A,", 2},
        {"01001,\"SAY \"HI\" NOW\",2\n", true, 1001, "SAY \"HI\" NOW", 2},
        {"01001,,\"A\",,,7,\"x\"\n", true, 1001, "A", 7},
        {",,01001,\"A\",7\n", true, 1001, "A", 7},
        {"  1001,\"A\", 12\n", true, 1001, "A", 12},
        {"01001,\"A\",x\n", true, 1001, "A", 0},
        {"99999999999999999999,\"A\",1\n", true, LONG_MAX, "A", 1},
        {"01001,\"A\",99999999999999999999\n", true, 1001, "A", LONG_MAX},
        {"01001,\"BUTTER, SALTED,3\n", false, 0, "", 0},
        {"01001,\"BUTTER\"\n", false, 0, "", 0},
        {"01001,\"BUTTER\",\n", false, 0, "", 0},
        {"01001,\"BUTTER\",,,\n", false, 0, "", 0},
        {"01001,\"BUTTER\" ,3\n", false, 0, "", 0},
        {"01001,BUTTER,3\n", false, 0, "", 0},
        {"01001, \"BUTTER\",3\n", false, 0, "", 0},
        {"01001,\"BUTTER\",-1\n", false, 0, "", 0},
        {"01001\n", false, 0, "", 0},
        {"\n", false, 0, "", 0},
        {"", false, 0, "", 0},
    };
    for (const Case &c : cases) {
        std::string copy = c.line;
        HeaderFields h;
        bool ok = read_header(copy.c_str(), h);
        ASSERT_EQ(ok, c.ok) << c.line;
        // In rows that must fail, the zeros and empty names are only fillers and are never
        // compared.
        if (!ok)
            continue;
        EXPECT_EQ(h.record_number, c.record_number) << c.line;
        // The name is taken by its length, since the line around it goes on after the closing
        // quote.
        EXPECT_EQ(std::string(h.name, h.name_length), c.name) << c.line;
        EXPECT_EQ(h.nutrient_line_count, c.count) << c.line;
    }
}

}  // namespace
