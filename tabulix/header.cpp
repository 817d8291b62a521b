#include "header.h"

#include <climits>
#include <cstring>

// White space as strtol passes it over before a number.
static bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Reads a decimal integer at p as strtol(p, nullptr, 10) does: white
// space passed over, an optional sign, then digits up to the first
// character that is not one.  No digits read as 0; a value beyond the
// range of long reads as LONG_MAX or LONG_MIN.
static long read_decimal(const char *p)
{
    while (is_space(*p))
        p++;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-')
        p++;
    // The largest magnitude the sign allows, as its tens and its last
    // digit: a value may take another digit while it stays within.
    const unsigned long limit = negative ? static_cast<unsigned long>(LONG_MAX) + 1 : LONG_MAX;
    const unsigned long limit_tens = limit / 10;
    const unsigned limit_digit = static_cast<unsigned>(limit % 10);
    // Up to 18 digits fit in any case; only a longer number needs the
    // test before each digit.
    unsigned long value = 0;
    const char *digits = p;
    for (; *p >= '0' && *p <= '9' && p - digits < 18; p++)
        value = value * 10 + static_cast<unsigned>(*p - '0');
    bool over = false;
    for (; *p >= '0' && *p <= '9'; p++) {
        unsigned digit = static_cast<unsigned>(*p - '0');
        if (over || value > limit_tens || (value == limit_tens && digit > limit_digit))
            over = true;
        else
            value = value * 10 + digit;
    }
    if (over)
        return negative ? LONG_MIN : LONG_MAX;
    if (!negative)
        return static_cast<long>(value);
    if (value == limit)
        return LONG_MIN;
    return -static_cast<long>(value);
}

// The end of the line: its terminator, or a newline just before it.
static bool at_end(const char *p)
{
    return *p == '\0' || (*p == '\n' && p[1] == '\0');
}

bool read_header(const char *line, HeaderFields &fields)
{
    const char *p = line;
    while (*p == ',')
        p++;
    // Field 1 must be followed by a comma; the number stops before it.
    const char *number = p;
    while (*p != ',' && *p != '\0')
        p++;
    if (*p == '\0')
        return false;
    fields.record_number = read_decimal(number);

    p++;
    while (*p == ',')
        p++;
    if (*p != '"')
        return false;
    fields.name = p + 1;

    // A quote at the very end of the line would close the name, but then
    // no count could follow it: either way the line is no header.
    const char *close = fields.name;
    for (;;) {
        close = strchr(close, '"');
        if (close == nullptr)
            return false;
        if (close[1] == ',')
            break;
        close++;
    }
    fields.name_length = static_cast<size_t>(close - fields.name);

    p = close + 2;
    while (*p == ',')
        p++;
    if (at_end(p))
        return false;
    fields.nutrient_line_count = read_decimal(p);
    return fields.nutrient_line_count >= 0;
}
