#include "text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

int read_line(FILE *file, char *buf, int size)
{
    int n = 0;
    int c = EOF;
    while (n < size - 1 && (c = getc_unlocked(file)) != EOF) {
        if (c == '\r')
            continue;
        if (c == 26) {
            // Leave the mark in the stream so every later read ends too.
            ungetc(c, file);
            break;
        }
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    if (n == 0)
        return -1;
    return n;
}

void skip_rest_of_line(FILE *file)
{
    int c;
    while ((c = getc_unlocked(file)) != EOF && c != '\n') {
        if (c == 26) {
            ungetc(c, file);
            break;
        }
    }
}

void start_fields(FieldReader &reader, char *line)
{
    reader.rest = line;
}

char *next_field(FieldReader &reader, const char *separators)
{
    char *p = reader.rest;
    if (p == nullptr)
        return nullptr;
    p += strspn(p, separators);
    if (*p == '\0') {
        reader.rest = p;
        return nullptr;
    }
    char *end = p + strcspn(p, separators);
    if (*end != '\0') {
        *end = '\0';
        reader.rest = end + 1;
    } else {
        reader.rest = end;
    }
    return p;
}

long to_long(const char *text)
{
    int saved = errno;
    long v = strtol(text, nullptr, 10);
    errno = saved;
    return v;
}

int to_int(const char *text)
{
    long v = to_long(text);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double to_double(const char *text)
{
    int saved = errno;
    double v = strtod(text, nullptr);
    errno = saved;
    return v;
}

int16_t to_int16(double value)
{
    if (!(value > -32769.0 && value < 32768.0))
        return 0;
    return static_cast<int16_t>(value);
}

void copy_text(char *dst, const char *src, int size)
{
    int n = 0;
    while (n < size - 1 && src[n] != '\0') {
        dst[n] = src[n];
        n++;
    }
    dst[n] = '\0';
}
