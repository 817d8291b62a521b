/*
 * Tries the readings of an amount in a fixed order: no text, a portion's number, a bare number, a
 * unit of weight, then a portion's description. The first reading that fits returns, so an earlier
 * one hides a later one: a portion described as "oz" can't be reached by that word. choose_amount
 * then checks the grams once for all of them.
 */
#include "amount.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "shown.h"

namespace {

struct Unit {
    const char *name;
    double grams;
};

// One avoirdupois ounce and pound are defined in grams exactly.
const Unit units[] = {
    {"g", 1.0},           {"gram", 1.0},           {"grams", 1.0},
    {"kg", 1000.0},       {"kilogram", 1000.0},    {"kilograms", 1000.0},
    {"oz", 28.349523125}, {"ounce", 28.349523125}, {"ounces", 28.349523125},
    {"lb", 453.59237},    {"lbs", 453.59237},      {"pound", 453.59237},
    {"pounds", 453.59237},
};

// tolower is undefined for negative values, hence the cast of each char to unsigned char.
std::string lower(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string trim(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    // Without this return, substr would throw on text that is all blanks.
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// A plain decimal number (digits with at most one point, no sign, no
// exponent) at the start of text: its value and length, 0 for none.
size_t read_number(const std::string &text, double *value)
{
    // Digits are counted apart from the length, so a lone "." is no number. "2.5oz" gives 2.5 and
    // length 3; "1.2.3" stops at the second point. With no digits, value is left untouched.
    size_t i = 0, digits = 0;
    bool point = false;
    for (; i < text.size(); i++) {
        char c = text[i];
        if (c >= '0' && c <= '9') {
            digits++;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (digits == 0)
        return 0;
    *value = strtod(text.substr(0, i).c_str(), nullptr);
    return i;
}

std::string figure(double v)
{
    // Six significant digits, for labels only; the grams keep full precision.
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

AmountChoice refused(const std::string &why)
{
    return {false, 0.0, "", why};
}

// A portion the source gives without an amount is one of its description.
AmountChoice portion_times(const Portion &p, double times)
{
    // With 2 pieces weighing 30 g, 3 times gives 3 * 30 / 2 = 45 g.
    double grams = p.amount > 0 ? times * p.grams / p.amount : times * p.grams;
    return {true, grams, figure(times) + " " + p.description, ""};
}

std::string portion_name(const Portion &p)
{
    return figure(p.amount > 0 ? p.amount : 1.0) + " " + p.description;
}

// The amount before the check of its weight.
AmountChoice read_amount(const std::vector<std::string> &words,
                         const std::vector<Portion> &portions)
{
    std::string text;
    for (const std::string &w : words)
        text += (text.empty() ? "" : " ") + w;
    text = trim(lower(text));
    if (text.empty())
        return {true, 100.0, "100 g", ""};

    if (text[0] == '-' || text[0] == '#') {
        double n = 0;
        size_t len = read_number(text.substr(1), &n);
        if (len > 0 && len + 1 == text.size()) {
            // The range is checked before the cast to an index. "-0", "-1.5" and numbers past the
            // last portion end here, while "-2 cups" falls through to the refusal below.
            if (n != std::floor(n) || n < 1 || n > static_cast<double>(portions.size()))
                return refused("no portion " + shown(text.substr(1)) + " for this food");
            const Portion &p = portions[static_cast<size_t>(n) - 1];
            return {true, p.grams, portion_name(p), ""};
        }
        return refused("not an amount: " + shown(text));
    }

    // Stays 1 when no number is read, so "cup" means one cup.
    double number = 1.0;
    size_t len = read_number(text, &number);
    bool counted = len > 0;
    std::string rest = trim(text.substr(len));
    if (counted && !std::isfinite(number))
        return refused("not an amount: " + shown(text));
    if (counted && rest.empty())
        return {true, number, figure(number) + " g", ""};
    {
        for (const Unit &u : units) {
            if (rest == u.name)
                return {true, number * u.grams, figure(number) + " " + u.name, ""};
        }
    }
    // Zero is refused only for portions: "0 oz" has already returned 0 g.
    if (counted && number <= 0)
        return refused("not an amount: " + shown(text));

    // The first exact description wins and beats any prefix match. "cup" picks "cup" beside "cup,
    // chopped", but is ambiguous between "cup, chopped" and "cup, sliced".
    const Portion *exact = nullptr;
    std::vector<const Portion *> begun;
    for (const Portion &p : portions) {
        std::string d = lower(p.description);
        if (d == rest && !exact)
            exact = &p;
        if (d.compare(0, rest.size(), rest) == 0)
            begun.push_back(&p);
    }
    if (exact)
        return portion_times(*exact, number);
    if (begun.size() == 1)
        return portion_times(*begun[0], number);
    if (begun.empty())
        return refused("no portion \"" + shown(rest) + "\" for this food");
    return refused("\"" + shown(rest) + "\" begins more than one portion");
}

}  // namespace

AmountChoice choose_amount(const std::vector<std::string> &words,
                           const std::vector<Portion> &portions)
{
    AmountChoice a = read_amount(words, portions);
    // A figure of hundreds of digits, or a weight in the store that is
    // none, gives no grams to show.
    if (a.ok && !(std::isfinite(a.grams) && a.grams >= 0))
        return refused("no weight in grams for " + shown(a.portion));
    return a;
}
