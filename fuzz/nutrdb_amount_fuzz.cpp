// libFuzzer target for the amount a user types after a food (nutrdb's
// choose_amount), against household portions drawn from the input too.
//
// The input is text: one portion a line, "AMOUNT GRAMS DESCRIPTION" (the
// figures read with strtod, so any double the store could hold; NaN,
// which SQLite keeps as NULL, reads as 0), up to a line "--"; after it
// the words of the amount, split at '|', so that a word may hold any
// byte, a line end included.  Without a "--" line the whole input is the
// words and the food has no portions.
//
// What must hold whatever the input:
// - an accepted amount weighs a finite number of grams, not negative,
//   and has a heading to show;
// - a refused one has a reason, one line with no control byte in it, as
//   it goes to standard error.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "amount.h"

namespace {

// At most this many portions, so that each input stays quick.
constexpr size_t MAX_PORTIONS = 64;

[[noreturn]] void fault(const char *what, const std::string &detail)
{
    fprintf(stderr, "nutrdb_amount_fuzz: %s: %s\n", what, detail.c_str());
    abort();
}

double figure(const std::string &text, size_t *used)
{
    const char *start = text.c_str();
    char *end;
    double v = strtod(start, &end);
    *used = static_cast<size_t>(end - start);
    return std::isnan(v) ? 0.0 : v;
}

Portion portion_of(const std::string &line)
{
    size_t used;
    Portion p;
    p.amount = figure(line, &used);
    std::string rest = line.substr(used);
    p.grams = figure(rest, &used);
    rest = rest.substr(used);
    p.description = rest.empty() ? rest : rest.substr(1);
    return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string input(reinterpret_cast<const char *>(data), size);
    std::vector<Portion> portions;
    std::string typed = input;
    size_t split = input.rfind("--\n", 0) == 0 ? 0 : input.find("\n--\n");
    if (split != std::string::npos) {
        std::string lines = input.substr(0, split);
        typed = input.substr(split == 0 ? 3 : split + 4);
        size_t i = 0;
        while (i < lines.size() && portions.size() < MAX_PORTIONS) {
            size_t j = lines.find('\n', i);
            if (j == std::string::npos)
                j = lines.size();
            portions.push_back(portion_of(lines.substr(i, j - i)));
            i = j + 1;
        }
    }
    std::vector<std::string> words;
    for (size_t i = 0; i <= typed.size();) {
        size_t j = typed.find('|', i);
        if (j == std::string::npos)
            j = typed.size();
        words.push_back(typed.substr(i, j - i));
        i = j + 1;
    }
    if (typed.empty())
        words.clear();

    AmountChoice a = choose_amount(words, portions);
    if (a.ok) {
        if (!std::isfinite(a.grams) || a.grams < 0) {
            char g[64];
            snprintf(g, sizeof g, "%g g for \"%s\"", a.grams, typed.c_str());
            fault("accepted amount of bad weight", g);
        }
        if (a.portion.empty())
            fault("accepted amount without a heading", typed);
    } else {
        if (a.error.empty())
            fault("refused amount without a reason", typed);
        for (unsigned char c : a.error)
            if (c < 32 || c == 127)
                fault("reason not one clean line", a.error);
    }
    return 0;
}
