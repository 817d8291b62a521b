// The pattern compiler: one pass over a basic regular expression, writing
// the program described in program.h into the caller's buffer.
//
// The dialect: '^' first anchors the match; '$' last is the end of the
// text; '.', '*', [set], \( \), \{m\} \{m,\} \{m,n\}, \1 .. \9 and \n
// (newline).  A backslash makes any other character ordinary; one that
// ends the pattern stands for itself.  The pattern ends at its
// terminating zero, at the delimiter, or at a newline.
//
// Errors, the first met as the pattern is read:
//   11 a count of 255 or more          16 a count that is not a number
//   25 \N before group N is closed     36 a backslash before a newline
//   41 an empty pattern, nothing compiled yet
//   42 \) with no group or two groups open
//   43 a tenth \(
//   44 a second comma in \{ \}, or \{ \} after an element that has
//      counts already or after a back-reference
//   45 \{ \} not ending in \}          46 \{m,n\} with n less than m
//   49 a set that reaches the end of the pattern, or a newline where
//      one of its members begins
//   50 the program does not fit
#include "regex.h"
#include "program.h"

#include <cstring>

bool re_anchored;

// Working state of one compile.
static int re_groups_opened;
static int re_groups_closed;
static unsigned char *re_last_element;  // nullptr: none yet

static const unsigned char *re_in;  // next pattern character
static int re_delimiter;
static unsigned char *re_out;       // where the next byte is written
static unsigned char *re_out_end;   // one past the buffer

// The next pattern character, never moving past the terminating zero.
static unsigned char re_next()
{
    unsigned char c = *re_in;
    if (c != 0)
        re_in++;
    return c;
}

// The delimiter is compared both as a plain and as a signed char, so a
// caller may pass it either way; the terminating zero always ends too.
static bool re_ends_pattern(unsigned char c)
{
    return c == 0 || c == '\n' || c == re_delimiter ||
           static_cast<signed char>(c) == re_delimiter;
}

// Room for an element of n bytes and the RE_END that must follow it.
static bool re_room(int n)
{
    return re_out_end - re_out > n;
}

static bool re_can_repeat()
{
    return re_last_element != nullptr && *re_last_element != RE_GROUP_START &&
           *re_last_element != RE_GROUP_END;
}

// Writes an element of the code alone, or with its operand when it takes
// one (re_element_size 2); RE_END needs no room after it.
static int re_put(unsigned char code, unsigned char operand = 0)
{
    int n = re_element_size(code);
    if (!re_room(code == RE_END ? 0 : n))
        return 50;
    *re_out++ = code;
    if (n == 2)
        *re_out++ = operand;
    return 0;
}

// Members are placed by their low seven bits, the way the matcher looks
// a text character up, so a member of code 128 to 255 stands for the
// codes it will meet in text.  Code 0 (and so 128) is never placed: a set
// never matches the end of the text.
static void re_place(unsigned char *map, int code)
{
    int low = code & 127;
    if (low != 0)
        map[low >> 3] = static_cast<unsigned char>(map[low >> 3] | (1 << (low & 7)));
}

// A bracket expression, after its '['.
static int re_compile_set()
{
    if (!re_room(1 + RE_SET_BYTES))
        return 50;
    *re_out++ = RE_SET;
    unsigned char *map = re_out;
    memset(map, 0, RE_SET_BYTES);
    re_out += RE_SET_BYTES;

    bool negated = false;
    unsigned char c = re_next();
    if (c == '^') {
        negated = true;
        c = re_next();
    }
    int previous = -1;
    for (;;) {
        if (c == 0 || c == '\n')
            return 49;
        if (c == '-' && previous >= 0) {
            unsigned char x = re_next();
            if (x == ']') {
                re_place(map, '-');
                break;
            }
            if (x == 0)
                return 49;
            for (int code = previous; code < x; code++)
                re_place(map, code);
            c = x;
        }
        if (c == '\\') {
            c = re_next();
            if (c == 0)
                return 49;
            if (c == 'n')
                c = '\n';
        }
        re_place(map, c);
        previous = c;
        c = re_next();
        if (c == ']')
            break;
    }
    if (negated) {
        for (int i = 0; i < RE_SET_BYTES; i++)
            map[i] = static_cast<unsigned char>(~map[i]);
        map[0] &= 0xFE;
    }
    return 0;
}

// One count of \{ \}: digits up to the backslash or comma that ends it,
// which is consumed and returned in *ended.  The value stops growing at
// 255, so no number of digits can wrap it below the limit.
static int re_read_count(int *value, unsigned char *ended)
{
    unsigned char c = re_next();
    if (c < '0' || c > '9')
        return 16;
    int v = 0;
    while (c != '\\' && c != ',') {
        if (c < '0' || c > '9')
            return 16;
        if (v < 255)
            v = v * 10 + (c - '0');
        c = re_next();
    }
    *ended = c;
    *value = v;
    return v >= 255 ? 11 : 0;
}

// \{m\}, \{m,\} or \{m,n\} after the element at re_last_element.  An
// element that already has counts, and a back-reference, have no room for
// them, so a range on either is refused before its numbers are read.
static int re_compile_range()
{
    unsigned char code = *re_last_element;
    if ((code & RE_RANGE) == RE_RANGE || (code & ~RE_STAR) == RE_BACKREF)
        return 44;

    int minimum = 0;
    int maximum = 0;
    unsigned char ended = 0;
    int err = re_read_count(&minimum, &ended);
    if (err != 0)
        return err;
    bool two = false;
    if (ended == ',') {
        two = true;
        if (*re_in == '\\') {
            re_in++;
            maximum = RE_NO_UPPER_BOUND;
        } else {
            err = re_read_count(&maximum, &ended);
            if (err != 0)
                return err;
            if (ended == ',')
                return 44;
        }
    } else {
        maximum = minimum;
    }
    if (re_next() != '}')
        return 45;
    if (two && maximum < minimum)
        return 46;
    if (!re_room(2))
        return 50;
    *re_last_element = static_cast<unsigned char>(code | RE_RANGE);
    *re_out++ = static_cast<unsigned char>(minimum);
    *re_out++ = static_cast<unsigned char>(maximum);
    return 0;
}

// What follows a backslash.  Returns an error, or 0 with *ordinary set
// when the pair stands for the ordinary character *c.
static int re_compile_escape(unsigned char *c, bool *ordinary)
{
    unsigned char d = re_next();
    *ordinary = false;
    switch (d) {
    case 0:
        // A backslash that ends the pattern stands for itself.
        *ordinary = true;
        *c = '\\';
        return 0;
    case '(':
        if (re_groups_opened == RE_MAX_GROUPS)
            return 43;
        if (re_put(RE_GROUP_START, static_cast<unsigned char>(re_groups_opened)) != 0)
            return 50;
        re_groups_opened++;
        return 0;
    case ')':
        re_groups_closed++;
        if (re_groups_closed != re_groups_opened)
            return 42;
        return re_put(RE_GROUP_END, static_cast<unsigned char>(re_groups_closed - 1));
    case '{':
        if (!re_can_repeat()) {
            *ordinary = true;
            *c = '{';
            return 0;
        }
        return re_compile_range();
    case '\n':
        return 36;
    case 'n':
        *ordinary = true;
        *c = '\n';
        return 0;
    }
    if (d >= '1' && d <= '9') {
        if (d - '0' > re_groups_closed)
            return 25;
        return re_put(RE_BACKREF, static_cast<unsigned char>(d - '1'));
    }
    *ordinary = true;
    *c = d;
    return 0;
}

static int re_compile_elements()
{
    for (;;) {
        unsigned char c = re_next();
        if (c != '*' && !(c == '\\' && *re_in == '{'))
            re_last_element = re_out;
        if (re_ends_pattern(c))
            return re_put(RE_END);

        int err = 0;
        bool ordinary = false;
        switch (c) {
        case '*':
            ordinary = !re_can_repeat();
            if (!ordinary)
                *re_last_element |= RE_STAR;
            break;
        case '$':
            ordinary = !re_ends_pattern(*re_in);
            if (!ordinary)
                err = re_put(RE_EOL);
            break;
        case '.':
            err = re_put(RE_ANY);
            break;
        case '[':
            err = re_compile_set();
            break;
        case '\\':
            err = re_compile_escape(&c, &ordinary);
            break;
        default:
            ordinary = true;
            break;
        }
        if (err == 0 && ordinary) {
            re_last_element = re_out;
            err = re_put(RE_CHAR, c);
        }
        if (err != 0)
            return err;
    }
}

static int re_compile_pattern(const char *pattern, unsigned char *buffer,
                              unsigned char *buffer_end, int delimiter)
{
    re_in = reinterpret_cast<const unsigned char *>(pattern);
    re_delimiter = delimiter;
    if (re_ends_pattern(*re_in)) {
        // An empty pattern reuses the program already in the buffer.
        if (buffer_end - buffer <= 0 || buffer[0] == 0)
            return 41;
        return 0;
    }
    re_groups_opened = 0;
    re_groups_closed = 0;
    re_last_element = nullptr;
    re_anchored = false;
    re_out = buffer;
    re_out_end = buffer_end;
    if (*re_in == '^') {
        re_anchored = true;
        re_in++;
    }
    return re_compile_elements();
}

// A failed compile leaves a zero first byte: the partly written program
// can never be run, and an empty pattern after it is error 41.
int re_compile(const char *pattern, unsigned char *buffer,
               unsigned char *buffer_end, int delimiter)
{
    int err = re_compile_pattern(pattern, buffer, buffer_end, delimiter);
    if (err != 0 && buffer_end - buffer > 0)
        buffer[0] = 0;
    return err;
}
