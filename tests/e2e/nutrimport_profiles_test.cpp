// The daily-amount profiles: profiles_table.cpp is what profiles_gen makes
// of data/profiles, and profiles_gen refuses a slip in those files.
#include <gtest/gtest.h>

#include <string>

#include "e2e.h"

namespace {

TEST(ProfilesGenTest, TableIsUpToDate)
{
    e2e::TempDir tmp;
    e2e::Run r = e2e::run(PROFILES_GEN_BIN, {e2e::source_dir() + "/data/profiles"}, tmp.path());
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(r.out == e2e::slurp(e2e::source_dir() + "/nutrimport/profiles_table.cpp"))
        << "nutrimport/profiles_table.cpp is not what data/profiles gives: run make profiles";
}

// A slip in the files stops the generator at its line.
TEST(ProfilesGenTest, RefusesASlip)
{
    const std::string list = "name,title,population,source\np,A profile,adults,somewhere\n";
    const std::string head = "number,code,nutrient,amount,unit,kind,note\n";
    const std::string good = "317,SE,Selenium,55,\xc2\xb5g,DV,DV 55 \xc2\xb5g\n";
    struct Case {
        const char *what;
        e2e::Files files;
        std::string err;
    } cases[] = {
        {"an unknown unit",
         {{"profiles.csv", list}, {"p.csv", head + "317,SE,Selenium,55,mcg,DV,x\n"}},
         "p.csv:2: unknown unit \"mcg\""},
        {"a number with a slip (intakes.csv's 0.065-3)",
         {{"profiles.csv", list}, {"p.csv", head + ",MO,Molybdenum,0.065-3,mg,AI,x\n"}},
         "p.csv:2: bad amount \"0.065-3\""},
        {"a zero amount",
         {{"profiles.csv", list}, {"p.csv", head + "317,SE,Selenium,0.0,mg,AI,x\n"}},
         "p.csv:2: bad amount \"0.0\""},
        {"a nutrient twice",
         {{"profiles.csv", list}, {"p.csv", head + good + good}},
         "p.csv:3: a second figure for \"317\""},
        {"neither number nor code",
         {{"profiles.csv", list}, {"p.csv", head + ",,Iodine,150,mg,DV,x\n"}},
         "p.csv:2: neither a number nor a code for \"Iodine\""},
        {"a figure without its source",
         {{"profiles.csv", list}, {"p.csv", head + "317,SE,Selenium,55,mg,DV,\n"}},
         "p.csv:2: no note (the source's figure) for \"Selenium\""},
        {"an unknown kind",
         {{"profiles.csv", list}, {"p.csv", head + "317,SE,Selenium,55,mg,RNI,x\n"}},
         "p.csv:2: unknown kind \"RNI\""},
        {"a missing column",
         {{"profiles.csv", list}, {"p.csv", head + "317,SE,Selenium,55,mg,DV\n"}},
         "p.csv:2: 6 fields, not 7"},
        {"another header",
         {{"profiles.csv", list}, {"p.csv", "number,code,amount,unit,kind,note\n" + good}},
         "p.csv:1: the header is not the one expected"},
        {"a quote that never closes",
         {{"profiles.csv", list}, {"p.csv", head + "317,SE,\"Selenium,55\n"}},
         "p.csv:2: "},
        {"a profile without a file", {{"profiles.csv", list}}, "cannot open "},
        {"a file that no profile names",
         {{"profiles.csv", list}, {"p.csv", head + good}, {"q.csv", head + good}},
         "q.csv: not named in profiles.csv"},
    };
    for (const Case &c : cases) {
        e2e::TempDir tmp;
        tmp.write(c.files);
        e2e::Run r = e2e::run(PROFILES_GEN_BIN, {tmp.path()}, tmp.path());
        EXPECT_EQ(r.code, 1) << c.what;
        EXPECT_EQ(r.out, "") << c.what;
        EXPECT_NE(r.err.find("profiles_gen: " + c.err), std::string::npos)
            << c.what << ": " << r.err;
    }
    e2e::TempDir tmp;
    tmp.write({{"profiles.csv", list}, {"p.csv", head + good}});
    EXPECT_EQ(e2e::run(PROFILES_GEN_BIN, {tmp.path()}, tmp.path()).code, 0);
}

}  // namespace
