#include "text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

int open_regular(const char *name, int flags, mode_t mode)
{
    int fd = open(name, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    struct stat st;
    int err = 0;
    if (fstat(fd, &st) != 0)
        err = errno;
    else if (!S_ISREG(st.st_mode))
        err = S_ISDIR(st.st_mode) ? EISDIR : E_NOT_REGULAR;
    else if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        err = errno;
    if (err != 0) {
        close(fd);
        errno = err;
        return -1;
    }
    return fd;
}

const char *error_text(int err)
{
    if (err == E_NOT_REGULAR)
        return "Not a regular file";
    return strerror(err);
}

static void clear_block(TextReader &text, long long start)
{
    text.block_start = start;
    text.next = 0;
    text.end = 0;
    text.mark = 0;
    text.next_cr = 0;
    text.ended = false;
    text.failed = false;
}

void start_text(TextReader &text, int fd, const char *name, char *block, int block_size)
{
    text.fd = fd;
    text.name = name;
    text.block = block;
    text.block_size = block_size;
    clear_block(text, 0);
}

bool open_text(TextReader &text, const char *name, char *block, int block_size)
{
    start_text(text, open_regular(name, O_RDONLY), name, block, block_size);
    return text.fd >= 0;
}

void close_text(TextReader &text)
{
    if (text.fd >= 0)
        close(text.fd);
    text.fd = -1;
}

bool text_is_open(const TextReader &text)
{
    return text.fd >= 0;
}

long long text_position(const TextReader &text)
{
    return text.block_start + text.next;
}

// The place of the first c in the block at or after from, or end.
static int find_in_block(const TextReader &text, int from, char c)
{
    const void *p = memchr(text.block + from, c, static_cast<size_t>(text.end - from));
    return p ? static_cast<int>(static_cast<const char *>(p) - text.block) : text.end;
}

bool seek_text(TextReader &text, long long position)
{
    if (position >= text.block_start && position < text.block_start + text.end) {
        text.next = static_cast<int>(position - text.block_start);
        text.mark = find_in_block(text, text.next, 26);
        text.next_cr = find_in_block(text, text.next, '\r');
        text.ended = false;
        text.failed = false;
        return true;
    }
    if (position < 0 || lseek(text.fd, static_cast<off_t>(position), SEEK_SET) < 0)
        return false;
    clear_block(text, position);
    return true;
}

// Makes sure the block holds an unread byte; false at the end of the
// file, at a Ctrl-Z and after a failed read, where reading stops.
static bool fill(TextReader &text)
{
    if (text.ended)
        return false;
    if (text.next < text.end) {
        if (text.next == text.mark) {
            text.ended = true;
            return false;
        }
        return true;
    }
    ssize_t got;
    do
        got = read(text.fd, text.block, static_cast<size_t>(text.block_size));
    while (got < 0 && errno == EINTR);
    if (got <= 0) {
        if (got < 0) {
            text.ended = true;
            text.failed = true;
        }
        return false;
    }
    text.block_start += text.end;
    text.next = 0;
    text.end = static_cast<int>(got);
    text.mark = find_in_block(text, 0, 26);
    text.next_cr = find_in_block(text, 0, '\r');
    if (text.mark == 0) {
        text.ended = true;
        return false;
    }
    return true;
}

// Takes count bytes of the block as read.
static void take(TextReader &text, int count)
{
    text.next += count;
    if (text.next_cr < text.next)
        text.next_cr = find_in_block(text, text.next, '\r');
}

LineRead read_line(TextReader &text, char *buf, int size, int *length)
{
    int n = 0;
    int room = size - 1;
    while (n < room && fill(text)) {
        // Up to the next carriage return or Ctrl-Z the bytes are copied
        // as they stand; a carriage return is taken and dropped.
        int plain = (text.mark < text.next_cr ? text.mark : text.next_cr) - text.next;
        if (plain == 0) {
            take(text, 1);
            continue;
        }
        if (plain > room - n)
            plain = room - n;
        const char *from = text.block + text.next;
        const char *newline =
            static_cast<const char *>(memchr(from, '\n', static_cast<size_t>(plain)));
        int count = newline ? static_cast<int>(newline - from) + 1 : plain;
        memcpy(buf + n, from, static_cast<size_t>(count));
        n += count;
        take(text, count);
        if (newline)
            break;
    }
    if (size > 0)
        buf[n] = '\0';
    if (length != nullptr)
        *length = n;
    // A line that a failed read cut short is no line.
    if (n == 0 || text.failed) {
        if (length != nullptr)
            *length = 0;
        if (size > 0)
            buf[0] = '\0';
        return LINE_END;
    }
    if (n < room || buf[n - 1] == '\n')
        return LINE_WHOLE;
    // The buffer is full: the line is whole only when the file ends here,
    // after nothing but carriage returns.  The byte looked at stays unread.
    while (fill(text)) {
        if (text.block[text.next] != '\r')
            return LINE_LONG;
        take(text, 1);
    }
    return text.failed ? LINE_END : LINE_WHOLE;
}

void skip_rest_of_line(TextReader &text)
{
    while (fill(text)) {
        const char *from = text.block + text.next;
        const char *newline =
            static_cast<const char *>(memchr(from, '\n', static_cast<size_t>(text.mark - text.next)));
        if (newline) {
            take(text, static_cast<int>(newline - from) + 1);
            return;
        }
        take(text, text.mark - text.next);
    }
}

// Lines are passed a window of SKIP_WINDOW bytes at a time while no line
// can be long there.  A fixed count of bytes, counted in a byte, lets the
// compiler compare many of them at a time.
constexpr int SKIP_WINDOW = 64;

static int newlines_in_window(const char *p)
{
    unsigned char n = 0;
    for (int i = 0; i < SKIP_WINDOW; i++)
        n = static_cast<unsigned char>(n + (p[i] == '\n'));
    return n;
}

long skip_lines(TextReader &text, long count)
{
    if (!fill(text))
        return 0;
    const char *start = text.block + text.next;
    const char *limit = text.block + text.mark;
    const char *p = start;
    long passed = 0;
    while (passed < count) {
        // Whole windows that hold a newline, but not the last one asked
        // for, are passed at once: no line in them can be long.
        const char *from = p;
        while (limit - p >= SKIP_WINDOW) {
            int n = newlines_in_window(p);
            if (n == 0 || n >= count - passed)
                break;
            passed += n;
            p += SKIP_WINDOW;
        }
        // The window before p held a newline, and the line p stands in
        // starts after the last one.
        if (p != from) {
            while (p[-1] != '\n')
                p--;
        }
        const char *newline =
            static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(limit - p)));
        if (newline == nullptr || newline - p + 1 > LINE_MAX_CHARS)
            break;
        p = newline + 1;
        passed++;
    }
    take(text, static_cast<int>(p - start));
    return passed;
}

void skip_lines_without(TextReader &text, const char *match, size_t length)
{
    if (length == 0 || !fill(text))
        return;
    // A line with a carriage return may hold the text once it is dropped,
    // so such a line is never passed over here.
    int stop = text.mark < text.next_cr ? text.mark : text.next_cr;
    const char *from = text.block + text.next;
    const char *limit = text.block + stop;
    const char *found = static_cast<const char *>(
        memmem(from, static_cast<size_t>(limit - from), match, length));
    // Every line that ends before the place found, or before the limit,
    // lacks the text.
    const char *keep = found ? found : limit;
    while (keep > from && keep[-1] != '\n')
        keep--;
    take(text, static_cast<int>(keep - from));
}

void skip_lines_where(TextReader &text, bool (*passable)(const char *line, const char *newline),
                      const NameRun *name_run)
{
    if (!fill(text))
        return;
    int stop = text.mark < text.next_cr ? text.mark : text.next_cr;
    const char *from = text.block + text.next;
    const char *limit = text.block + stop;
    const char *p = from;
    for (;;) {
        if (name_run)
            p = first_index_line_may_hold(p, limit, *name_run);
        if (p >= limit || *p == '\n')
            break;
        const char *newline =
            static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(limit - p)));
        if (newline == nullptr || !passable(p, newline))
            break;
        p = newline + 1;
    }
    take(text, static_cast<int>(p - from));
}

// The C library's conversions pass over white space, read signs, bases,
// exponents and the names of infinities, and are a large part of showing
// a food, whose data lines hold some hundred plain numbers each.  A plain
// decimal is read here, and anything else, or anything this reading could
// get wrong, by the C library.

static bool is_space(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

static bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// A plain decimal of at most 15 digits, with an optional sign and point,
// that no exponent, further digits or letters follow: its digits make an
// integer that a double holds exactly, and a power of ten up to 1e15 is
// exact too, so their quotient is the correctly rounded value, which is
// what strtod gives.  False for any other text.
static bool read_plain_decimal(const char *text, double *value)
{
    const char *p = text;
    while (is_space(*p))
        p++;
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
        p++;
    if (!is_digit(*p))
        return false;
    static const double powers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    long long digits = 0;
    int count = 0;
    int after_point = -1;
    for (;; p++) {
        if (is_digit(*p)) {
            if (++count > 15)
                return false;
            digits = digits * 10 + (*p - '0');
            if (after_point >= 0)
                after_point++;
        } else if (*p == '.' && after_point < 0) {
            after_point = 0;
        } else {
            break;
        }
    }
    char next = *p;
    if (next == '.' || next == '_' || (next >= 'A' && next <= 'Z') || (next >= 'a' && next <= 'z'))
        return false;
    double v = static_cast<double>(digits) / powers[after_point > 0 ? after_point : 0];
    *value = negative ? -v : v;
    return true;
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
    double v;
    if (read_plain_decimal(text, &v))
        return v;
    int saved = errno;
    v = strtod(text, nullptr);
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
    if (size > 0)
        dst[n] = '\0';
}
