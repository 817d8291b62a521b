#include "amount.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

std::string figure(double v)
{
    // Six significant digits, for labels only; the grams keep full precision.
    char buf[64];
    snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The parts of a fraction are whole numbers, shown with all their digits
// while a double holds them exactly, so that "1234567/1000000" is not
// shown rounded to six digits.
std::string whole_figure(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, v < 1e15 ? "%.0f" : "%g", v);
    return buf;
}

size_t digits_at(const std::string &text, size_t i)
{
    size_t n = 0;
    while (i + n < text.size() && text[i + n] >= '0' && text[i + n] <= '9')
        n++;
    return n;
}

size_t blanks_at(const std::string &text, size_t i)
{
    size_t n = 0;
    while (i + n < text.size() && (text[i + n] == ' ' || text[i + n] == '\t'))
        n++;
    return n;
}

struct Vulgar {
    const char *utf8;
    int numerator, denominator;
};

// The vulgar fractions of Latin-1 and of the Number Forms block, in
// UTF-8; U+2189 (zero thirds) and U+215F (the numerator one alone) are
// no amounts.
const Vulgar vulgars[] = {
    {"\xc2\xbc", 1, 4},     {"\xc2\xbd", 1, 2},     {"\xc2\xbe", 3, 4},
    {"\xe2\x85\x90", 1, 7},  {"\xe2\x85\x91", 1, 9},  {"\xe2\x85\x92", 1, 10},
    {"\xe2\x85\x93", 1, 3},  {"\xe2\x85\x94", 2, 3},  {"\xe2\x85\x95", 1, 5},
    {"\xe2\x85\x96", 2, 5},  {"\xe2\x85\x97", 3, 5},  {"\xe2\x85\x98", 4, 5},
    {"\xe2\x85\x99", 1, 6},  {"\xe2\x85\x9a", 5, 6},  {"\xe2\x85\x9b", 1, 8},
    {"\xe2\x85\x9c", 3, 8},  {"\xe2\x85\x9d", 5, 8},  {"\xe2\x85\x9e", 7, 8},
};

// The vulgar fraction at text[i], or null.
const Vulgar *vulgar_at(const std::string &text, size_t i)
{
    for (const Vulgar &v : vulgars) {
        size_t n = strlen(v.utf8);
        if (text.compare(i, n, v.utf8) == 0)
            return &v;
    }
    return nullptr;
}

// Whether text at i begins a fraction: a vulgar one, or digits and a slash.
bool fraction_at(const std::string &text, size_t i)
{
    size_t d = digits_at(text, i);
    return vulgar_at(text, i) || (d > 0 && i + d < text.size() && text[i + d] == '/');
}

// Which of two runs of digits is the larger, exactly, however many there
// are: -1, 0 or 1.
int compare_digits(const std::string &a, const std::string &b)
{
    size_t za = a.find_first_not_of('0'), zb = b.find_first_not_of('0');
    std::string ta = za == std::string::npos ? "" : a.substr(za);
    std::string tb = zb == std::string::npos ? "" : b.substr(zb);
    if (ta.size() != tb.size())
        return ta.size() < tb.size() ? -1 : 1;
    int c = ta.compare(tb);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

// A count as typed: its value and the figure the heading shows.
struct Quantity {
    double value;
    std::string shown;
};

const size_t MALFORMED = std::string::npos;

// The fraction at text[i], vulgar or N/D: its length, 0 for none, or
// MALFORMED for a slash without a denominator of digits or one of zero.
// *proper tells whether it is less than one.
size_t read_fraction(const std::string &text, size_t i, Quantity *q, bool *proper)
{
    if (const Vulgar *v = vulgar_at(text, i)) {
        q->value = static_cast<double>(v->numerator) / v->denominator;
        q->shown = std::to_string(v->numerator) + "/" + std::to_string(v->denominator);
        *proper = true;
        return strlen(v->utf8);
    }
    size_t n = digits_at(text, i);
    if (n == 0 || i + n >= text.size() || text[i + n] != '/')
        return 0;
    size_t d = digits_at(text, i + n + 1);
    if (d == 0)
        return MALFORMED;
    std::string top = text.substr(i, n), bottom = text.substr(i + n + 1, d);
    if (compare_digits(bottom, "0") == 0)
        return MALFORMED;
    // Thousands of digits read as infinity: no amount.  A numerator of
    // zero divided by an infinite denominator would weigh nothing instead
    // of being refused, hence both are checked.
    double num = strtod(top.c_str(), nullptr), den = strtod(bottom.c_str(), nullptr);
    if (!std::isfinite(num) || !std::isfinite(den))
        return MALFORMED;
    q->value = num / den;
    q->shown = whole_figure(num) + "/" + whole_figure(den);
    *proper = compare_digits(top, bottom) < 0;
    return n + 1 + d;
}

// The count at the start of text: a decimal number, a fraction, or a
// whole number and a fraction less than one after it or blanks ("1 1/2",
// "1½", "1 ½").  Its length, 0 for none, or MALFORMED for what looks like
// a number and is none: "1/0", "1/2/3", "1.5/2", "1 3/2", "½ ½".
size_t read_quantity(const std::string &text, Quantity *q)
{
    bool proper = false, fraction = false;
    size_t end = read_fraction(text, 0, q, &proper);
    if (end == MALFORMED)
        return MALFORMED;
    if (end > 0) {
        fraction = true;
    } else {
        end = read_number(text, &q->value);
        if (end == 0)
            return text.compare(0, 1, "/") == 0 ? MALFORMED : 0;
        q->shown = figure(q->value);
        if (end == digits_at(text, 0)) {
            size_t at = end + blanks_at(text, end);
            Quantity part;
            size_t len = read_fraction(text, at, &part, &proper);
            if (len == MALFORMED || (len > 0 && !proper))
                return MALFORMED;
            if (len > 0) {
                q->shown = whole_figure(q->value) + " " + part.shown;
                q->value += part.value;
                end = at + len;
                fraction = true;
            }
        }
    }
    if (!std::isfinite(q->value))
        return MALFORMED;
    if (end < text.size() && text[end] == '/')
        return MALFORMED;
    if (fraction && end < text.size() && (text[end] == '.' || digits_at(text, end) > 0))
        return MALFORMED;
    size_t next = end + blanks_at(text, end);
    if (next < text.size() && (text[next] == '/' || fraction_at(text, next)))
        return MALFORMED;
    return end;
}

AmountChoice refused(const std::string &why)
{
    return {false, 0.0, "", why};
}

// A portion the source gives without an amount is one of its description.
AmountChoice portion_times(const Portion &p, const Quantity &times)
{
    double grams = p.amount > 0 ? times.value * p.grams / p.amount : times.value * p.grams;
    return {true, grams, times.shown + " " + p.description, ""};
}

std::string portion_name(const Portion &p)
{
    return figure(p.amount > 0 ? p.amount : 1.0) + " " + p.description;
}

std::string joined_words(const std::vector<std::string> &words)
{
    std::string text;
    for (size_t i = 0; i < words.size(); i++)
        text += (i ? " " : "") + words[i];
    return text;
}

// The amount before the check of its weight.
AmountChoice read_amount(const std::vector<std::string> &words,
                         const std::vector<Portion> &portions)
{
    std::string text = joined_words(words);
    text = trimmed(lower_case(text));
    // Only an amount left out means 100 g, never an empty one such as an
    // unset variable gives: that would log 100 g of a food silently.
    if (words.empty())
        return {true, 100.0, "100 g", ""};
    if (text.empty())
        return refused("no amount in \"" + shown(joined_words(words)) + "\"");

    if (text[0] == '-' || text[0] == '#') {
        double n = 0;
        size_t len = read_number(text.substr(1), &n);
        if (len > 0 && len + 1 == text.size()) {
            if (n != std::floor(n) || n < 1 || n > static_cast<double>(portions.size()))
                return refused("no portion " + shown(text.substr(1)) + " for this food");
            const Portion &p = portions[static_cast<size_t>(n) - 1];
            return {true, p.grams, portion_name(p), ""};
        }
        return refused("not an amount: " + shown(text));
    }

    Quantity number = {1.0, "1"};
    size_t len = read_quantity(text, &number);
    if (len == MALFORMED)
        return refused("not an amount: " + shown(text));
    bool counted = len > 0;
    std::string rest = trimmed(text.substr(len));
    if (counted && rest.empty())
        return {true, number.value, number.shown + " g", ""};
    for (const Unit &u : units) {
        if (rest == u.name)
            return {true, number.value * u.grams, number.shown + " " + u.name, ""};
    }
    if (counted && number.value <= 0)
        return refused("not an amount: " + shown(text));

    const Portion *exact = nullptr;
    std::vector<const Portion *> begun;
    for (const Portion &p : portions) {
        std::string d = lower_case(p.description);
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

std::string lower_case(const std::string &s)
{
    std::string out = s;
    for (char &c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

std::string trimmed(const std::string &s)
{
    size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return "";
    size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}
