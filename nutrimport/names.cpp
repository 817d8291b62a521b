#include "names.h"

#include <cstring>

// ASCII for the Latin-1 characters 0xA0 to 0xFF, in the case of the
// character; "" drops it.  Letters lose their accents, ligatures and the
// sharp s are spelled out, the micro sign is the u of "ug".
static const char *const latin1_ascii[96] = {
    // A0: no-break space, inverted !, cent, pound, currency, yen, broken bar, section
    " ", "!", "c", "L", "", "Y", "|", "",
    // A8: diaeresis, copyright, feminine ordinal, <<, not, soft hyphen, registered, macron
    "", "(c)", "a", "<<", "", "", "(r)", "",
    // B0: degree, plus-minus, superscript 2, 3, acute, micro, pilcrow, middle dot
    "deg", "+/-", "2", "3", "'", "u", "", ".",
    // B8: cedilla, superscript 1, masculine ordinal, >>, 1/4, 1/2, 3/4, inverted ?
    "", "1", "o", ">>", "1/4", "1/2", "3/4", "?",
    // C0
    "A", "A", "A", "A", "A", "A", "AE", "C",
    "E", "E", "E", "E", "I", "I", "I", "I",
    // D0: eth, N tilde, O grave ... O diaeresis, multiplication
    "D", "N", "O", "O", "O", "O", "O", "x",
    // D8: O stroke, U grave ... U diaeresis, Y acute, thorn, sharp s
    "O", "U", "U", "U", "U", "Y", "Th", "ss",
    // E0
    "a", "a", "a", "a", "a", "a", "ae", "c",
    "e", "e", "e", "e", "i", "i", "i", "i",
    // F0: eth, n tilde, o grave ... o diaeresis, division
    "d", "n", "o", "o", "o", "o", "o", "/",
    // F8: o stroke, u grave ... u diaeresis, y acute, thorn, y diaeresis
    "o", "u", "u", "u", "u", "y", "th", "y",
};

// Room for the cleaned text: enough past the longest result to see
// whether the character after the cut is a word boundary.
static const size_t WORK_SIZE = 256;

struct Cleaned {
    char text[WORK_SIZE];
    size_t length;
    bool upper;
};

// Appends one output character; a blank or comma never starts the text and
// a comma never follows a comma (the readers take a run of commas as one).
static void put(Cleaned &c, char ch)
{
    if (c.upper && ch >= 'a' && ch <= 'z')
        ch = static_cast<char>(ch - 'a' + 'A');
    if ((ch == ' ' || ch == ',') && c.length == 0)
        return;
    if (ch == ',' && c.text[c.length - 1] == ',')
        return;
    if (c.length < WORK_SIZE - 1)
        c.text[c.length++] = ch;
}

static void put_text(Cleaned &c, const char *s)
{
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s); *p; p++) {
        unsigned char ch = *p;
        if (ch < 0x20 || (ch >= 0x7f && ch < 0xa0))
            put(c, ' ');
        else if (ch >= 0xa0)
            for (const char *a = latin1_ascii[ch - 0xa0]; *a; a++)
                put(c, *a);
        else if (ch == '"') {
            put(c, '\'');
            put(c, '\'');
        } else
            put(c, static_cast<char>(ch));
    }
}

static bool is_boundary(char ch)
{
    return ch == ' ' || ch == ',';
}

// Copies the text into out (size bytes): cut after the last whole word that
// fits, or inside a word that alone is too long, and without a blank or
// comma at the end.
static void finish(Cleaned &c, char *out, size_t size)
{
    size_t n = c.length;
    size_t max = size - 1;
    if (n > max) {
        n = max;
        while (n > 0 && !is_boundary(c.text[n]))
            n--;
        if (n == 0)
            n = max;
    }
    while (n > 0 && is_boundary(c.text[n - 1]))
        n--;
    memcpy(out, c.text, n);
    out[n] = '\0';
}

void make_food_name(const char *description, char *name)
{
    Cleaned c;
    c.length = 0;
    c.upper = true;
    put_text(c, description);
    finish(c, name, FOOD_NAME_SIZE);
}

void short_amount(const char *amount, char *out, size_t size)
{
    const char *point = strchr(amount, '.');
    size_t whole = point ? static_cast<size_t>(point - amount) : strlen(amount);
    size_t start = 0;
    while (start + 1 < whole && amount[start] == '0')
        start++;
    size_t frac = point ? strlen(point + 1) : 0;
    while (frac > 0 && point[frac] == '0')
        frac--;
    size_t n = 0;
    if (whole == 0 && n + 1 < size)
        out[n++] = '0';
    for (size_t i = start; i < whole && n + 1 < size; i++)
        out[n++] = amount[i];
    if (frac > 0 && n + 1 < size)
        out[n++] = '.';
    for (size_t i = 1; i <= frac && n + 1 < size; i++)
        out[n++] = point[i];
    out[n] = '\0';
}

void make_portion_text(const char *amount, const char *description, const char *grams,
                       char *text)
{
    Cleaned c;
    c.length = 0;
    c.upper = false;
    if (*amount) {
        char shorter[32];
        short_amount(amount, shorter, sizeof shorter);
        put_text(c, shorter);
        put(c, ' ');
    }
    put_text(c, description);
    finish(c, text, PORTION_TEXT_SIZE);
    if (*text == '\0') {
        c.length = 0;
        put_text(c, grams);
        put_text(c, " g");
        finish(c, text, PORTION_TEXT_SIZE);
    }
}
