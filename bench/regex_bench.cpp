// The pattern matcher against the C library's regcomp/regexec (basic
// syntax, REG_NOSUB) and std::regex (basic), the way the food search uses
// it: compile once, then one search per food name.
//
// Names come from the file named by NUTR_BENCH_NAMES (one per line), or
// else they are every food name of the bundled database's index
// (data/db/ahindex.dat beside this file's directory); only when that
// cannot be read, a built-in list of about 8,000 generated upper-case
// names stands in, with a note on the standard error stream.
// Patterns of one's own can be added, one per line of the file named by
// NUTR_BENCH_PATTERNS.  Each pattern runs over every name per iteration; the counter x_regexec
// is regexec's time divided by this one's (above 1: faster than regexec).
// Pathological patterns run over a few 119-byte texts instead; std::regex
// is left out of those, since its backtracking would not finish.
#include "regex.h"

// GCC 12 with the sanitizers reports std::regex's own std::function
// members as maybe uninitialized, inside the library's headers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

#include <benchmark/benchmark.h>
#include <regex.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::string> food_names;

std::string repeat(const std::string &s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// Names in the shape of the database's: a food, a kind, a preparation and
// a detail, separated by commas.
std::vector<std::string> generated_names()
{
    static const char *const foods[] = {
        "BUTTER", "CHEESE", "MILK", "YOGURT", "CREAM", "EGG", "BEEF", "PORK", "LAMB",
        "VEAL", "CHICKEN", "TURKEY", "DUCK", "FISH", "SALMON", "TUNA", "COD", "SHRIMP",
        "CRAB", "BREAD", "ROLLS", "CRACKERS", "COOKIES", "CAKE", "PIE", "CEREALS", "RICE",
        "PASTA", "NOODLES", "BEANS", "PEAS", "LENTILS", "APPLES", "BANANAS", "ORANGES",
        "PEACHES", "PEARS", "GRAPES", "STRAWBERRIES", "CARROTS", "POTATOES", "TOMATOES",
        "ONIONS", "CABBAGE", "SPINACH", "LETTUCE", "CORN", "SQUASH", "NUTS", "ALMONDS",
        "PEANUTS", "PEANUT BUTTER", "OIL", "MARGARINE", "SOUP", "SAUCE", "JUICE", "SUGAR",
        "SYRUP", "CANDIES",
    };
    static const char *const kinds[] = {
        "", "CHEDDAR", "SWISS", "WHOLE", "SKIM", "LOWFAT", "GROUND", "CHUCK", "LOIN",
        "BREAST", "THIGH", "WING", "FILLET", "WHITE", "WHOLE-WHEAT", "RYE", "SWEET", "RED",
        "GREEN", "YELLOW", "BABY", "DRY", "FRESH", "CANNED", "FROZEN",
    };
    static const char *const forms[] = {
        "RAW", "COOKED", "BOILED", "BAKED", "ROASTED", "FRIED", "BRAISED", "STEWED",
        "DRAINED", "DEHYDRATED", "PREPARED WITH WATER", "PREPARED WITH MILK",
        "READY-TO-EAT", "UNPREPARED",
    };
    static const char *const details[] = {
        "", "SALTED", "UNSALTED", "WITH SALT", "WITHOUT SALT", "LEAN ONLY", "LEAN AND FAT",
        "WITH SKIN", "WITHOUT SKIN", "1/4\" FAT", "CHOICE", "SELECT", "ENRICHED",
        "UNENRICHED", "SWEETENED", "UNSWEETENED", "LIGHT SYRUP", "HEAVY SYRUP",
        "JUICE PACK", "WATER PACK", "12% FAT", "2% MILKFAT", "CHOPPED", "SLICED",
        "WHOLE KERNEL",
    };
    std::vector<std::string> names;
    std::set<std::string> seen;
    unsigned long long state = 20240611;
    auto pick = [&state](size_t n) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<size_t>((state >> 33) % n);
    };
    while (names.size() < 8000) {
        std::string name = foods[pick(sizeof foods / sizeof *foods)];
        std::string kind = kinds[pick(sizeof kinds / sizeof *kinds)];
        if (!kind.empty())
            name += ", " + kind;
        name += ", ";
        name += forms[pick(sizeof forms / sizeof *forms)];
        std::string detail = details[pick(sizeof details / sizeof *details)];
        if (!detail.empty())
            name += ", " + detail;
        if (name.size() > 119)
            name.resize(119);
        if (seen.insert(name).second)
            names.push_back(name);
    }
    return names;
}

// The quoted names of the index lines of the bundled database.
std::vector<std::string> database_names()
{
    std::string source = __FILE__;
    size_t slash = source.find_last_of('/');
    std::string dir = slash == std::string::npos ? "." : source.substr(0, slash);
    std::string path = dir + "/../data/db/ahindex.dat";
    std::ifstream in(path);
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (line.size() < 2 || line[0] != '"')
            continue;
        size_t close = line.find('"', 1);
        if (close != std::string::npos && close > 1)
            names.push_back(line.substr(1, close - 1));
    }
    if (names.empty()) {
        fprintf(stderr, "regex_bench: cannot read the names of %s; generated names instead\n",
                path.c_str());
        return generated_names();
    }
    return names;
}

std::vector<std::string> load_names()
{
    const char *path = getenv("NUTR_BENCH_NAMES");
    if (path == nullptr || *path == 0)
        return database_names();
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "regex_bench: cannot read %s\n", path);
        exit(1);
    }
    std::vector<std::string> names;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            names.push_back(line);
    }
    return names;
}

struct Case {
    std::string label;
    std::string pattern;
    std::vector<std::string> texts;  // empty: the food names
    double regexec_seconds = 0;      // per pass, once regexec has run
    long regexec_matches = -1;
};

std::vector<Case> cases;

// Patterns of one's own, one per line of the file NUTR_BENCH_PATTERNS
// names, run over the names after the table's, as own1, own2, ...
void add_own_patterns()
{
    const char *path = getenv("NUTR_BENCH_PATTERNS");
    if (path == nullptr || *path == 0)
        return;
    std::ifstream in(path);
    if (!in) {
        fprintf(stderr, "regex_bench: cannot read %s\n", path);
        exit(1);
    }
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty())
            cases.push_back({"own" + std::to_string(++n), line, {}});
    }
}

void add_cases()
{
    const std::string a119 = repeat("A", 119);
    const std::string ab119 = repeat("AB", 59) + "A";
    const std::string a117ba = repeat("A", 117) + "BA";
    const std::string letters = repeat("QWERTYUIOPASDFGHJKLZXCVBNM", 5).substr(0, 119);
    const std::vector<std::string> runs = {a119, a117ba, repeat("A", 60) + repeat("C", 59)};

    // The food search's everyday patterns.
    const char *const typical[][2] = {
        {"word", "BUTTER"},
        {"word_rare", "ZUCCHINI"},
        {"word_absent", "XYZZY"},
        {"anchored", "^BUTTER"},
        {"anchored_set", "^[A-C]"},
        {"set_word", "[BC]HEESE"},
        {"dot_star_words", "BUTTER.*SALT"},
        {"dot_star_words2", "CHICKEN.*ROASTED"},
        {"star_between", "PEA.*BUTTER"},
        {"eol", "RAW$"},
        {"range_exact", "O\\{2\\}"},
        {"range_digits", "[0-9]\\{2,\\}"},
        {"range_word", "[A-Z]\\{12,\\}"},
        {"commas", "^[A-Z ]*, [A-Z]*, RAW"},
        {"backref_double", "\\([A-Z]\\)\\1"},
        {"backref_word", "^\\([A-Z][A-Z]*\\).*\\1"},
    };
    for (const auto &t : typical)
        cases.push_back({t[0], t[1], {}});
    add_own_patterns();

    // Exponential for plain backtracking, against 119-byte texts.
    cases.push_back({"path_stars_needed_char", repeat("A*", 12) + "B", runs});
    cases.push_back({"path_stars", repeat("A*", 12) + "[B]", runs});
    cases.push_back({"path_stars_60", repeat("A*", 60) + "[B]", runs});
    cases.push_back({"path_dot_stars", repeat(".*", 12) + "[0]", {letters, a119}});
    cases.push_back({"path_alternating", repeat("A*B*", 10) + "[C]", {ab119, a119}});
    cases.push_back({"path_bounded_ranges", repeat("A\\{0,5\\}", 12) + "[B]", runs});
    cases.push_back({"path_open_ranges", repeat("A\\{1,\\}", 12) + "[B]", runs});
    cases.push_back({"path_sets", repeat("[A-Z]*", 12) + "[0-9]", {letters, a119}});
    cases.push_back({"path_backref_star", "\\(A\\)\\1*" + repeat("A*", 10) + "[B]", runs});
    cases.push_back({"path_backref_group", "\\(A*\\)" + repeat("A*", 6) + "\\1B", {a119}});
    // More families of the hostile-input tests: as many stars as the
    // program holds, open ranges of any character, sets holding brackets
    // and a range.  (Their back-reference families are left out here:
    // regexec does not finish them; tests/e2e/hostile_patterns_test.cpp
    // holds them.)
    cases.push_back({"path_stars_119", repeat("A*", 119) + "[B]", runs});
    cases.push_back({"path_open_any_ranges", repeat(".\\{0,\\}", 60) + "[B]", runs});
    cases.push_back({"path_bracket_sets", repeat("[]A-Z[]*", 14) + "[0-9]", {letters, a119}});
    cases.push_back({"path_bracket_ranges", repeat("[]A-Z[]\\{0,254\\}", 12) + "[0-9]",
                     {letters, a119}});
}

const std::vector<std::string> &texts_of(const Case &c)
{
    return c.texts.empty() ? food_names : c.texts;
}

double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void bm_regexec(benchmark::State &state, Case *c)
{
    const std::vector<std::string> &texts = texts_of(*c);
    long matches = 0;
    long passes = 0;
    Clock::time_point start = Clock::now();
    for (auto _ : state) {
        regex_t re;
        if (regcomp(&re, c->pattern.c_str(), REG_NOSUB) != 0) {
            state.SkipWithError("regcomp failed");
            return;
        }
        matches = 0;
        for (const std::string &t : texts)
            matches += regexec(&re, t.c_str(), 0, nullptr, 0) == 0;
        regfree(&re);
        passes++;
    }
    c->regexec_seconds = seconds_since(start) / static_cast<double>(passes);
    c->regexec_matches = matches;
    state.counters["matches"] = static_cast<double>(matches);
}

unsigned char program[RE_PROGRAM_SIZE];

void bm_ours(benchmark::State &state, Case *c)
{
    const std::vector<std::string> &texts = texts_of(*c);
    long matches = 0;
    long passes = 0;
    Clock::time_point start = Clock::now();
    if (re_compile(c->pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0) != 0) {
        state.SkipWithError("the pattern does not compile");
        return;
    }
    for (auto _ : state) {
        re_compile(c->pattern.c_str(), program, program + RE_PROGRAM_SIZE, 0);
        matches = 0;
        for (const std::string &t : texts)
            matches += re_step(t.c_str(), program);
        passes++;
    }
    double per_pass = seconds_since(start) / static_cast<double>(passes);
    state.counters["matches"] = static_cast<double>(matches);
    if (c->regexec_seconds > 0) {
        state.counters["x_regexec"] = c->regexec_seconds / per_pass;
        if (matches != c->regexec_matches)
            fprintf(stderr, "%s: %ld matches, regexec found %ld\n", c->label.c_str(), matches,
                    c->regexec_matches);
    }
}

void bm_std_regex(benchmark::State &state, Case *c)
{
    const std::vector<std::string> &texts = texts_of(*c);
    long matches = 0;
    long passes = 0;
    Clock::time_point start = Clock::now();
    // nosubs would leave back-references nothing to refer to.
    bool backref = false;
    for (size_t i = 0; i + 1 < c->pattern.size(); i++)
        if (c->pattern[i] == '\\' && c->pattern[i + 1] >= '1' && c->pattern[i + 1] <= '9')
            backref = true;
    auto flags = std::regex::basic;
    if (!backref)
        flags |= std::regex::nosubs;
    try {
        std::regex check(c->pattern, flags);
    } catch (const std::regex_error &) {
        state.SkipWithError("std::regex does not take the pattern");
        return;
    }
    for (auto _ : state) {
        std::regex re(c->pattern, flags);
        matches = 0;
        for (const std::string &t : texts)
            matches += std::regex_search(t, re);
        passes++;
    }
    double per_pass = seconds_since(start) / static_cast<double>(passes);
    state.counters["matches"] = static_cast<double>(matches);
    if (c->regexec_seconds > 0)
        state.counters["x_regexec"] = c->regexec_seconds / per_pass;
}

}  // namespace

int main(int argc, char **argv)
{
    food_names = load_names();
    add_cases();
    // regexec of a pattern runs first, so the others can be set against it.
    for (Case &c : cases) {
        benchmark::RegisterBenchmark(("regexec/" + c.label).c_str(), bm_regexec, &c);
        benchmark::RegisterBenchmark(("re_step/" + c.label).c_str(), bm_ours, &c);
        if (c.texts.empty())
            benchmark::RegisterBenchmark(("std_regex/" + c.label).c_str(), bm_std_regex, &c);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fprintf(stderr, "%zu food names\n", food_names.size());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
