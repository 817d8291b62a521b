#include "text.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

// One thread reads each stream, so the line reads take no lock.
#ifdef __GLIBC__
#define read_piece_of_line fgets_unlocked
#else
#define read_piece_of_line fgets
#endif

// Reads the stream's next bytes into buf as fgets does: up to and with a
// newline, at most size - 1 of them.  Returns how many were read, a zero
// byte in the text counting like any other; 0 at the end of the file.
static int read_piece(FILE *file, char *buf, int size)
{
    // fgets leaves the bytes after its terminator alone, so with buf
    // filled beforehand the last zero byte in it is the terminator.
    memset(buf, 1, static_cast<size_t>(size));
    if (!read_piece_of_line(buf, size, file))
        return 0;
    // At most the last byte read is a newline, and the filling holds none.
    const char *newline = static_cast<const char *>(memchr(buf, '\n', static_cast<size_t>(size)));
    if (newline)
        return static_cast<int>(newline - buf) + 1;
    int n = size - 1;
    while (n > 0 && buf[n] != '\0')
        n--;
    return n;
}

// Sets the stream back by count bytes, so that the next read starts at
// the Ctrl-Z the last piece held and every later read ends there too.  A
// stream that cannot seek keeps just the mark, which ends it the same way.
static void put_back_to_mark(FILE *file, int count)
{
    if (fseek(file, -static_cast<long>(count), SEEK_CUR) != 0)
        ungetc(26, file);
}

int read_line(FILE *file, char *buf, int size)
{
    if (size < 2) {
        if (size == 1)
            buf[0] = '\0';
        return -1;
    }
    // The line is read in pieces as big as the room left allows, so the
    // stream's buffer is searched for the newline a block at a time; the
    // carriage returns a piece held leave room for another.
    int n = 0;
    while (n < size - 1) {
        char *piece = buf + n;
        int got = read_piece(file, piece, size - n);
        if (got == 0)
            break;
        char *mark = static_cast<char *>(memchr(piece, 26, static_cast<size_t>(got)));
        if (mark) {
            put_back_to_mark(file, got - static_cast<int>(mark - piece));
            got = static_cast<int>(mark - piece);
        }
        char *cr = static_cast<char *>(memchr(piece, '\r', static_cast<size_t>(got)));
        if (cr) {
            char *to = cr;
            for (char *from = cr; from < piece + got; from++) {
                if (*from != '\r')
                    *to++ = *from;
            }
            got = static_cast<int>(to - piece);
        }
        n += got;
        if (mark || (n > 0 && buf[n - 1] == '\n'))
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

void rewind_block_reader(BlockReader &reader)
{
    rewind(reader.file);
    reader.ended = false;
    reader.failed = false;
    reader.next = 0;
    reader.end = 0;
    reader.mark = 0;
    reader.next_cr = 0;
}

void start_block_reader(BlockReader &reader, FILE *file)
{
    setvbuf(file, nullptr, _IONBF, 0);
    reader.file = file;
    rewind_block_reader(reader);
}

// The place of the first c in the block at or after from, or end.
static int find_in_block(const BlockReader &reader, int from, char c)
{
    const void *p = memchr(reader.block + from, c, static_cast<size_t>(reader.end - from));
    return p ? static_cast<int>(static_cast<const char *>(p) - reader.block) : reader.end;
}

// Makes sure the block holds an unread byte; false at the end of the
// file, on a failed read and at a Ctrl-Z, where reading stops for good.
static bool fill(BlockReader &reader)
{
    if (reader.ended)
        return false;
    if (reader.next < reader.end) {
        if (reader.next == reader.mark) {
            reader.ended = true;
            return false;
        }
        return true;
    }
    // A read that failed ends the reading once the bytes it gave are
    // taken.
    size_t got = ferror(reader.file) ? 0 : fread(reader.block, 1, sizeof reader.block, reader.file);
    if (got == 0) {
        if (ferror(reader.file)) {
            reader.ended = true;
            reader.failed = true;
        }
        return false;
    }
    reader.next = 0;
    reader.end = static_cast<int>(got);
    reader.mark = find_in_block(reader, 0, 26);
    reader.next_cr = find_in_block(reader, 0, '\r');
    if (reader.mark == 0) {
        reader.ended = true;
        return false;
    }
    return true;
}

// Takes count bytes of the block as read.
static void take(BlockReader &reader, int count)
{
    reader.next += count;
    if (reader.next_cr < reader.next)
        reader.next_cr = find_in_block(reader, reader.next, '\r');
}

int read_block_line(BlockReader &reader, char *buf, int size)
{
    if (size < 1)
        return -1;
    int n = 0;
    while (fill(reader)) {
        // Up to the next carriage return or Ctrl-Z the bytes are copied
        // as they stand, as far as buf has room; a carriage return is
        // taken and dropped.
        int plain = (reader.mark < reader.next_cr ? reader.mark : reader.next_cr) - reader.next;
        if (plain == 0) {
            take(reader, 1);
            continue;
        }
        const char *from = reader.block + reader.next;
        const char *newline =
            static_cast<const char *>(memchr(from, '\n', static_cast<size_t>(plain)));
        int count = newline ? static_cast<int>(newline - from) + 1 : plain;
        int stored = count < size - 1 - n ? count : size - 1 - n;
        memcpy(buf + n, from, static_cast<size_t>(stored));
        n += stored;
        take(reader, count);
        if (newline)
            break;
    }
    buf[n] = '\0';
    // A line that a failed read cut short is no line.
    if (n == 0 || reader.failed)
        return -1;
    return n;
}

void skip_lines_without(BlockReader &reader, const char *text, size_t length)
{
    if (length == 0 || !fill(reader))
        return;
    // A line with a carriage return may hold text once it is dropped, so
    // such a line is never passed over here.
    int stop = reader.mark < reader.next_cr ? reader.mark : reader.next_cr;
    const char *from = reader.block + reader.next;
    const char *limit = reader.block + stop;
    const char *found = static_cast<const char *>(
        memmem(from, static_cast<size_t>(limit - from), text, length));
    // Every line that ends before the place found, or before the limit,
    // lacks text.
    const char *keep = found ? found : limit;
    while (keep > from && keep[-1] != '\n')
        keep--;
    take(reader, static_cast<int>(keep - from));
}

void start_fields(FieldReader &reader, char *line)
{
    reader.rest = line;
    reader.field_end = line;
}

static bool is_separator(char c, const char *separators)
{
    for (const char *s = separators; *s != '\0'; s++) {
        if (*s == c)
            return true;
    }
    return false;
}

char *next_field(FieldReader &reader, const char *separators)
{
    char *p = reader.rest;
    if (p == nullptr)
        return nullptr;
    // Fields mostly follow a single separator, which the call has just
    // passed: this loop seldom turns.
    while (*p != '\0' && is_separator(*p, separators))
        p++;
    if (*p == '\0') {
        reader.rest = p;
        reader.field_end = p;
        return nullptr;
    }
    char *end = p + strcspn(p, separators);
    reader.field_end = end;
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
