// Footprint: the programs allocate nothing per food and nothing per line
// they read.  Each run is made with a preload library that counts the
// calls of the malloc family (bench/alloc_count.c); a run over one food
// and a run over a thousand must make the same number of them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "e2e.h"

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// nutrscan as the dynamic loader starts it: the product is linked whole,
// and a preload library has nothing to come before.
std::string counted_nutrscan()
{
#ifdef NUTRSCAN_LOADED_BIN
    return NUTRSCAN_LOADED_BIN;
#else
    return e2e::nutrscan();
#endif
}

// The counter is built beside the programs, in the build tree's bench/.
std::string counter_library()
{
    std::string program = e2e::nutrscan();
    for (int up = 0; up < 2; up++) {
        size_t slash = program.rfind('/');
        if (slash == std::string::npos)
            return "";
        program.erase(slash);
    }
    return program + "/bench/libnutr_alloc_count.so";
}

bool exists(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A data file of foods 1000 to 1999 - the whole of file 1 - whose names
// all end in RAW, and only one of which is the ODD ONE, with the index
// that points at them.  A few of them take the amino acid and fatty acid
// lines that the full report and the protein score read.
void write_database(const e2e::TempDir &dir, int foods)
{
    std::string data;
    std::string index;
    for (int serial = 0; serial < foods; serial++) {
        char name[64];
        if (serial == foods / 2)
            snprintf(name, sizeof name, "ODD ONE OUT, RAW");
        else
            snprintf(name, sizeof name, "FOOD %04d, PLAIN, RAW", serial);
        std::string lines = "203,12.5\n204,3.25\n205,40\n208,250\n301,120\n307,410\n";
        if (serial % 3 == 0)
            lines += "501,0.15\n502,0.5\n503,0.6\n504,1.0\n505,0.8\n506,0.3\n507,0.2\n"
                     "508,0.5\n509,0.4\n510,0.7\n512,0.35\n606,1.1\n645,0.9\n646,0.6\n";
        int count = 0;
        for (char c : lines)
            count += c == '\n';
        char header[160];
        snprintf(header, sizeof header, "%05d,\"%s\",%d,\"1 cup\",240,\"1 oz\",28.35,5\n",
                 1000 + serial, name, count);
        char entry[160];
        snprintf(entry, sizeof entry, "\"%s\", %zu, %d\n", name, data.size(), 1000 + serial);
        index += entry;
        data += header + lines;
    }
    dir.write({{"ah8-01.dat", data}, {"ahindex.dat", index}, {"ah8-man.dat", "# none\n"}});
}

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        n++;
    return n;
}

struct Counted {
    e2e::Run run;
    long long calls = -1;
};

Counted counted_run(const std::string &binary, const std::vector<std::string> &args,
                    const e2e::TempDir &dir, std::vector<std::string> env)
{
    e2e::TempDir out;
    env.push_back("LD_PRELOAD=" + counter_library());
    env.push_back("NUTR_ALLOC_COUNT_FILE=" + out.file("count"));
    e2e::Options options;
    options.env = env;
    Counted c;
    c.run = e2e::run(binary, args, dir.path(), options);
    long long calls = -1, bytes = -1;
    if (sscanf(out.read("count").c_str(), "%lld %lld", &calls, &bytes) == 2)
        c.calls = calls;
    return c;
}

class Footprint : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (sanitized)
            GTEST_SKIP() << "a sanitizer's runtime cannot have a preload library before it";
        if (e2e::nutrscan().empty())
            GTEST_SKIP() << "nutrscan is not built";
        ASSERT_TRUE(exists(counter_library())) << counter_library() << " is not built";
    }
};

TEST_F(Footprint, NutrscanAllocatesNothingPerFood)
{
    struct Case {
        std::string what;
        std::vector<std::string> one;   // shows the ODD ONE
        std::vector<std::string> all;   // shows all 1,000 foods
        std::vector<std::string> env;
    };
    const std::vector<Case> cases = {
        {"short report", {"odd one"}, {"raw"}, {}},
        {"full report", {"-R", "odd one"}, {"-R", "raw"}, {}},
        {"full report in two columns", {"-R", "odd one"}, {"-R", "raw"}, {"COLUMNS=120"}},
        {"first common portion", {"-R", "odd one", "-1"}, {"-R", "raw", "-1"}, {}},
    };
    e2e::TempDir dir;
    write_database(dir, 1000);
    for (const Case &c : cases) {
        Counted a = counted_run(counted_nutrscan(), c.one, dir, c.env);
        Counted b = counted_run(counted_nutrscan(), c.all, dir, c.env);
        ASSERT_EQ(a.run.code, 0) << c.what << ": " << a.run.err;
        ASSERT_EQ(b.run.code, 0) << c.what << ": " << b.run.err;
        EXPECT_EQ(count_of(a.run.out, "Mean value per"), 1) << c.what;
        EXPECT_EQ(count_of(b.run.out, "Mean value per"), 1000) << c.what;
        // The counter wrote its figures (every file is read through a
        // static block, so they may well be 0).
        EXPECT_GE(a.calls, 0) << c.what << ": the counter wrote nothing";
        EXPECT_EQ(b.calls, a.calls) << c.what << ": 1 food vs 1,000 foods";
    }
}

TEST_F(Footprint, NutrscanScanAllocatesNothingPerIndexLine)
{
    // No match at all: only the index is read, 10 lines or 1,000.
    e2e::TempDir small, large;
    write_database(small, 10);
    write_database(large, 1000);
    Counted a = counted_run(counted_nutrscan(), {"no such food"}, small, {});
    Counted b = counted_run(counted_nutrscan(), {"no such food"}, large, {});
    ASSERT_EQ(a.run.code, 0) << a.run.err;
    ASSERT_EQ(b.run.code, 0) << b.run.err;
    EXPECT_EQ(a.run.out, "");
    EXPECT_GE(a.calls, 0) << "the counter wrote nothing";
    EXPECT_EQ(b.calls, a.calls);
}

TEST_F(Footprint, TabulixAllocatesNothingPerFood)
{
    if (e2e::tabulix().empty())
        GTEST_SKIP() << "tabulix is not built";
    e2e::TempDir one, all;
    write_database(one, 1);
    write_database(all, 1000);
    Counted a = counted_run(e2e::tabulix(), {}, one, {});
    Counted b = counted_run(e2e::tabulix(), {}, all, {});
    ASSERT_EQ(a.run.code, 0) << a.run.err;
    ASSERT_EQ(b.run.code, 0) << b.run.err;
    EXPECT_EQ(count_of(one.read("ahindex.dat"), "\n"), 1);
    EXPECT_EQ(count_of(all.read("ahindex.dat"), "\n"), 1000);
    EXPECT_GT(a.calls, 0);
    EXPECT_EQ(b.calls, a.calls) << "1 food vs 1,000 foods";
}

}  // namespace
