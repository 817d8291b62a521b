#include "text.h"

#include <stdint.h>
#include <sys/stat.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>

#include "errors.h"

bool open_text(TextFile &text, const char *name)
{
    text.file = fopen(name, "r");
    text.name = name;
    text.position = 0;
    text.ended = false;
    text.next = 0;
    text.end = 0;
    text.mark = 0;
    text.next_cr = 0;
    if (text.file == nullptr)
        return false;
    struct stat st;
    if (fstat(fileno(text.file), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(text.file);
        text.file = nullptr;
        return false;
    }
    // The blocks are read straight into the file's own buffer.
    setvbuf(text.file, nullptr, _IONBF, 0);
    return true;
}

void close_text(TextFile &text)
{
    if (text.file != nullptr)
        fclose(text.file);
    text.file = nullptr;
}

// The place of the first c in the block at or after from, or end.
static int find_in_block(const TextFile &text, int from, char c)
{
    const void *p = memchr(text.block + from, c, static_cast<size_t>(text.end - from));
    return p ? static_cast<int>(static_cast<const char *>(p) - text.block) : text.end;
}

// Makes sure the block holds an unread byte; false at the end of the
// file or at a Ctrl-Z, where reading stops for good.
static bool fill(TextFile &text)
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
    size_t got = fread(text.block, 1, sizeof text.block, text.file);
    if (got == 0) {
        if (ferror(text.file))
            fail(1, "Can't read file %s\n", text.name);
        return false;
    }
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
static void take(TextFile &text, int count)
{
    text.next += count;
    text.position += count;
    if (text.next_cr < text.next)
        text.next_cr = find_in_block(text, text.next, '\r');
}

LineRead read_line(TextFile &text, char *buf, int *length)
{
    int n = 0;
    while (n < LINE_MAX_CHARS && fill(text)) {
        // Up to the next carriage return or Ctrl-Z the bytes are copied
        // as they stand; a carriage return is taken and dropped.
        int plain = (text.mark < text.next_cr ? text.mark : text.next_cr) - text.next;
        if (plain == 0) {
            take(text, 1);
            continue;
        }
        if (plain > LINE_MAX_CHARS - n)
            plain = LINE_MAX_CHARS - n;
        const char *from = text.block + text.next;
        const char *newline = static_cast<const char *>(memchr(from, '\n', static_cast<size_t>(plain)));
        int count = newline ? static_cast<int>(newline - from) + 1 : plain;
        memcpy(buf + n, from, static_cast<size_t>(count));
        n += count;
        take(text, count);
        if (newline)
            break;
    }
    buf[n] = '\0';
    if (length != nullptr)
        *length = n;
    if (n == 0)
        return LINE_END;
    if (n < LINE_MAX_CHARS || buf[n - 1] == '\n')
        return LINE_WHOLE;
    // The buffer is full: the line is whole only when the file ends here,
    // after nothing but carriage returns.  The byte looked at stays unread.
    while (fill(text)) {
        if (text.block[text.next] != '\r')
            return LINE_LONG;
        take(text, 1);
    }
    return LINE_WHOLE;
}

void skip_rest_of_line(TextFile &text)
{
    while (fill(text)) {
        int stop = text.mark;
        const char *from = text.block + text.next;
        const char *newline =
            static_cast<const char *>(memchr(from, '\n', static_cast<size_t>(stop - text.next)));
        if (newline) {
            take(text, static_cast<int>(newline - from) + 1);
            return;
        }
        take(text, stop - text.next);
    }
}

// Lines are passed over a window of SKIP_WINDOW bytes at a time.  A fixed
// count of bytes, counted in a byte, lets the compiler compare many of
// them at once.
constexpr int SKIP_WINDOW = 128;

static int newlines_in_window(const char *p)
{
    unsigned char n = 0;
    for (int i = 0; i < SKIP_WINDOW; i++)
        n = static_cast<unsigned char>(n + (p[i] == '\n'));
    return n;
}

// The newlines of the 64 bytes at p as the bits of a mask, bit i for
// byte i.
static uint64_t newline_bits(const char *p)
{
#if defined(__SSE2__)
    const __m128i newline = _mm_set1_epi8('\n');
    uint64_t bits = 0;
    for (int i = 0; i < 4; i++) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * i));
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, newline)));
        bits |= static_cast<uint64_t>(found) << (16 * i);
    }
    return bits;
#else
    uint64_t bits = 0;
    for (int i = 0; i < 64; i++)
        bits |= static_cast<uint64_t>(p[i] == '\n') << i;
    return bits;
#endif
}

static int bit_count(uint64_t bits)
{
#if defined(__POPCNT__)
    return __builtin_popcountll(bits);
#else
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fULL;
    return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
#endif
}

// Just after the nth newline (n from 1) of the window at w, which holds
// at least n.
static const char *after_newline(const char *w, long n)
{
    for (;; w += 64) {
        uint64_t bits = newline_bits(w);
        int here = bit_count(bits);
        if (n <= here) {
            for (long k = 1; k < n; k++)
                bits &= bits - 1;
            return w + __builtin_ctzll(bits) + 1;
        }
        n -= here;
    }
}

long skip_short_lines(TextFile &text, long count)
{
    if (text.ended)
        return 0;
    const char *start = text.block + text.next;
    const char *limit = text.block + text.mark;
    // p is the start of the next line to pass.
    const char *p = start;
    long passed = 0;
    // Whole windows, as long as each holds a newline: a line that ends in
    // one of them began in it or in the window before, so it is short.
    const char *w = start;
    while (passed < count && limit - w >= SKIP_WINDOW) {
        int n = newlines_in_window(w);
        if (n == 0)
            break;
        long left = count - passed;
        if (n >= left) {
            // The last line asked for ends in this window.
            p = after_newline(w, left);
            passed = count;
            break;
        }
        passed += n;
        w += SKIP_WINDOW;
    }
    // The line p stands in starts after the last newline passed.
    if (passed < count && w != start) {
        p = w;
        while (p[-1] != '\n')
            p--;
    }
    // The rest one at a time, each looked for in the block and measured.
    while (passed < count) {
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
