#include "format.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

const short data_nutrient_numbers[DATA_NUTRIENT_COUNT] = {
    203, 204, 205, 207, 208, 221, 255, 262, 263, 268, 291, 301, 303, 304, 305, 306,
    307, 309, 312, 315, 318, 323, 340, 392, 401, 404, 405, 406, 410, 415, 417, 418,
    501, 502, 503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516,
    517, 518, 601, 606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 617, 618, 619,
    620, 621, 624, 625, 626, 627, 628, 629, 630, 631, 636, 645, 646, 652, 653, 654,
};

bool is_data_nutrient(int number)
{
    for (short n : data_nutrient_numbers)
        if (n == number)
            return true;
    return false;
}

const int data_file_numbers[DATA_FILE_COUNT] = {
    1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 99,
};

const int index_file_order[DATA_FILE_COUNT] = {
    20, 11, 9, 16, 12, 4, 8, 2, 1, 5, 10, 13, 15, 17, 7, 18, 19, 21, 6, 3, 14, 99,
};

static const char *const file_names[DATA_FILE_COUNT] = {
    "ah8-01.dat", "ah8-02.dat", "ah8-03.dat", "ah8-04.dat", "ah8-05.dat", "ah8-06.dat",
    "ah8-07.dat", "ah8-08.dat", "ah8-09.dat", "ah8-10.dat", "ah8-11.dat", "ah8-12.dat",
    "ah8-13.dat", "ah8-14.dat", "ah8-15.dat", "ah8-16.dat", "ah8-17.dat", "ah8-18.dat",
    "ah8-19.dat", "ah8-20.dat", "ah8-21.dat", "ah8-99.dat",
};

int data_file_slot(int file_number)
{
    if (file_number >= 1 && file_number <= 21)
        return file_number - 1;
    if (file_number == LAST_FILE_NUMBER)
        return DATA_FILE_COUNT - 1;
    return -1;
}

void format_data_file_name(int file_number, char *buf, size_t size)
{
    snprintf(buf, size, "ah8-%02d.dat", file_number);
}

const char *data_file_name(int file_number)
{
    int slot = data_file_slot(file_number);
    return slot < 0 ? nullptr : file_names[slot];
}

const char *database_file_name(int i)
{
    if (i < DATA_FILE_COUNT)
        return file_names[i];
    if (i == DATA_FILE_COUNT)
        return OVERRIDE_FILE_NAME;
    return i == DATA_FILE_COUNT + 1 ? INDEX_FILE_NAME : STORE_FILE_NAME;
}

bool is_database_file(const char *name)
{
    for (int i = 0; i < DATABASE_FILE_COUNT; i++)
        if (strcmp(name, database_file_name(i)) == 0)
            return true;
    return false;
}

void start_fields(FieldReader &reader, char *line)
{
    reader.rest = line;
    reader.field_end = line;
}

static bool is_separator(char c, const char *separators)
{
    return c != '\0' && strchr(separators, c) != nullptr;
}

char *next_field(FieldReader &reader, const char *separators)
{
    char *p = reader.rest;
    if (p == nullptr)
        return nullptr;
    while (is_separator(*p, separators))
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

// Most names are the text up to the first double quote that ends a piece,
// with single commas between their pieces: cut into pieces and joined
// again they come out as they stand.  Returns that quote when the name
// that starts at start is one of them, else nullptr.
static char *plain_name_end(char *start)
{
    if (*start == ',' || *start == '\n')
        return nullptr;
    for (char *q = strchr(start, '"'); q; q = strchr(q + 1, '"')) {
        if (q[1] != ',' && q[1] != '\n' && q[1] != '\0')
            continue;
        // A newline ends the line, so a run of separators is two commas.
        for (char *c = static_cast<char *>(memchr(start, ',', static_cast<size_t>(q - start)));
             c; c = static_cast<char *>(memchr(c + 1, ',', static_cast<size_t>(q - c - 1)))) {
            if (c[1] == ',')
                return nullptr;
        }
        return q;
    }
    return nullptr;
}

bool read_quoted_name(char *line, FieldReader &fields, char *dest)
{
    // The opening double quote is passed over without a test.
    char *start = line[0] != '\0' ? line + 1 : line;

    // A search reads every index line a pattern cannot pass over, so the
    // common name is copied as it stands; the fields go on behind the
    // closing quote and its separator, as though it had been cut up.
    char *quote = plain_name_end(start);
    if (quote) {
        int n = static_cast<int>(quote - start);
        if (n > FOOD_NAME_SIZE - 1)
            n = FOOD_NAME_SIZE - 1;
        memcpy(dest, start, static_cast<size_t>(n));
        dest[n] = '\0';
        start_fields(fields, quote[1] != '\0' ? quote + 2 : quote + 1);
        quote[1] = '\0';
        return true;
    }
    // The name is the pieces joined by single commas, cut to the size of
    // dest; the whole of each piece counts for finding the closing quote.
    int length = 0;
    bool first = true;
    start_fields(fields, start);
    for (char *piece = next_field(fields, ",\n"); piece; piece = next_field(fields, ",\n")) {
        int n = static_cast<int>(fields.field_end - piece);
        bool closing = piece[n - 1] == '"';
        if (closing)
            n--;
        if (!first && length < FOOD_NAME_SIZE - 1)
            dest[length++] = ',';
        first = false;
        if (n > FOOD_NAME_SIZE - 1 - length)
            n = FOOD_NAME_SIZE - 1 - length;
        memcpy(dest + length, piece, static_cast<size_t>(n));
        length += n;
        if (closing) {
            dest[length] = '\0';
            return true;
        }
    }
    dest[length] = '\0';
    return false;
}

// The set as up to NAME_SET_RANGES ranges of bytes, each low and span 16
// times over, or else as ranges of the low seven bits of its bytes, with
// *fold set, where that holds the set; the number of ranges, 0 for none.
static int set_ranges(const bool takes[256], unsigned char low[][16], unsigned char span[][16],
                      bool *fold)
{
    for (int folding = 0; folding < 2; folding++) {
        int ranges = 0;
        int end = folding ? 128 : 256;
        for (int c = 0; c < end && ranges <= NAME_SET_RANGES;) {
            auto in = [&](int x) { return takes[x] || (folding && takes[x | 0x80]); };
            if (!in(c)) {
                c++;
                continue;
            }
            int first = c;
            while (c < end && in(c))
                c++;
            if (ranges < NAME_SET_RANGES) {
                memset(low[ranges], first, 16);
                memset(span[ranges], c - 1 - first, 16);
            }
            ranges++;
        }
        *fold = folding == 1;
        if (ranges <= NAME_SET_RANGES)
            return ranges;
    }
    return 0;
}

void prepare_name_run(NameRun &name_run, const bool takes[256], int run)
{
    memcpy(name_run.takes, takes, sizeof name_run.takes);
    name_run.run = run;
    name_run.piece_span = 0;
    name_run.tests = 0;
    name_run.whole_name = false;
    name_run.count = 0;
    name_run.ranges = set_ranges(takes, name_run.low, name_run.span, &name_run.fold);
}

void prepare_name_count(NameRun &name_run, unsigned char counted, int count)
{
    memset(&name_run, 0, sizeof name_run);
    name_run.run = count;
    name_run.count = count;
    name_run.counted = counted;
}

void prepare_whole_name(NameRun &name_run, const bool takes[256])
{
    prepare_name_run(name_run, takes, 1);
    name_run.whole_name = true;
}

void prepare_name_piece(NameRun &name_run, int span)
{
    memset(&name_run, 0, sizeof name_run);
    name_run.run = span;
    name_run.piece_span = span;
}

bool add_piece_set(NameRun &name_run, int offset, const bool takes[256])
{
    if (name_run.tests == NAME_PIECE_TESTS || offset < 0 || offset >= name_run.piece_span)
        return false;
    NameTest &test = name_run.test[name_run.tests];
    test.offset = offset;
    test.distance = 0;
    test.ranges = set_ranges(takes, test.low, test.span, &test.fold);
    if (test.ranges == 0)
        return false;
    name_run.tests++;
    return true;
}

bool add_piece_equal(NameRun &name_run, int offset, int distance)
{
    if (name_run.tests == NAME_PIECE_TESTS || offset >= name_run.piece_span || distance < 1 ||
        distance > offset || distance > NAME_TEST_DISTANCE)
        return false;
    NameTest &test = name_run.test[name_run.tests++];
    test.offset = offset;
    test.distance = distance;
    return true;
}

// Where the name ends: the first double quote that a comma or the newline
// follows, or the newline when there is none.
static const char *name_end(const char *start, const char *newline)
{
    const char *end = start;
    while ((end = static_cast<const char *>(memchr(end, '"', static_cast<size_t>(newline - end)))) &&
           end + 1 != newline && end[1] != ',')
        end++;
    return end ? end : newline;
}

// The name a byte at a time: each place p from start + run - 1 on is the
// end of a run if the run bytes before it and it are in the set; a byte
// that is not rules out every run that holds it, so the next end to look
// at is a run on.
static bool name_holds_run(const char *start, const char *end, const bool takes[256], int run)
{
    if (end - start < run)
        return false;
    for (const char *p = start + run - 1; p < end;) {
        int held = 0;
        while (held < run && takes[static_cast<unsigned char>(p[-held])])
            held++;
        if (held == run)
            return true;
        p += run - held;
    }
    return false;
}

// Whether the byte passes the test, as a byte at the piece's offset.
static bool passes(const NameTest &test, const char *p)
{
    if (test.distance > 0)
        return *p == p[-test.distance];
    unsigned char c = static_cast<unsigned char>(test.fold ? *p & 0x7f : *p);
    for (int r = 0; r < test.ranges; r++)
        if (static_cast<unsigned char>(c - test.low[r][0]) <= test.span[r][0])
            return true;
    return false;
}

// Whether the name may be made of the set's bytes: every byte is one of
// them, or 64 in a row are (the reading cuts a name at FOOD_NAME_SIZE - 1
// characters, beyond which another byte may stand), or the name begins
// with a comma (which the reading drops) or holds a zero byte, where the
// name that is read ends.  (A run of commas is read as one: a comma
// either way.)
static bool name_within_set(const char *start, const char *end, const bool takes[256])
{
    static_assert(64 < FOOD_NAME_SIZE, "64 bytes of a name are within the cut of its reading");
    size_t length = end > start ? static_cast<size_t>(end - start) : 0;
    if ((length > 0 && *start == ',') || memchr(start, 0, length) != nullptr)
        return true;
    for (const char *p = start, *run = start; p < end; p++) {
        if (!takes[static_cast<unsigned char>(*p)]) {
            if (end - (p + 1) < 64)
                return false;
            run = p + 1;
        } else if (p + 1 - run >= 64) {
            return true;
        }
    }
    return true;
}

// The name a byte at a time for the piece; any name with two commas in a
// row may hold it.
static bool name_holds_piece(const char *start, const char *end, const NameRun &name_run)
{
    for (const char *p = start; p + 1 < end; p++)
        if (p[0] == ',' && p[1] == ',')
            return true;
    for (const char *p = start; end - p >= name_run.piece_span; p++) {
        int t = 0;
        while (t < name_run.tests && passes(name_run.test[t], p + name_run.test[t].offset))
            t++;
        if (t == name_run.tests)
            return true;
    }
    return false;
}

#if defined(__SSE2__)
// The places of the set's bytes among 16 bytes of the line, a bit each.
// A set's ranges, loaded.
struct SetVectors {
    __m128i low[NAME_SET_RANGES], span[NAME_SET_RANGES];
    int ranges;  // no set bits are asked for of a set of none
    bool fold;
    __m128i bits;  // the bits of a byte the ranges are of
};

static SetVectors load_set(const unsigned char low[][16], const unsigned char span[][16],
                           int ranges, bool fold)
{
    SetVectors v;
    v.ranges = ranges;
    v.fold = fold;
    v.bits = _mm_set1_epi8(0x7f);
    v.low[0] = v.span[0] = _mm_setzero_si128();
    for (int r = 0; r < ranges; r++) {
        v.low[r] = _mm_load_si128(reinterpret_cast<const __m128i *>(low[r]));
        v.span[r] = _mm_load_si128(reinterpret_cast<const __m128i *>(span[r]));
    }
    return v;
}

static inline unsigned set_bits(const char *p, const SetVectors &set)
{
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
    if (set.fold)
        v = _mm_and_si128(v, set.bits);
    __m128i zero = _mm_setzero_si128();
    __m128i in_set = _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, set.low[0]), set.span[0]), zero);
    for (int r = 1; r < set.ranges; r++)
        in_set = _mm_or_si128(
            in_set, _mm_cmpeq_epi8(_mm_subs_epu8(_mm_sub_epi8(v, set.low[r]), set.span[r]), zero));
    return static_cast<unsigned>(_mm_movemask_epi8(in_set));
}

// Whether the name, the length bytes from start, holds the run, read 64
// bytes at a time as the bits of a word, each word 16 bytes at a time:
// a run of the set is a run of bits, or the bits of the set that end one
// word and begin the next.  The line holds n >= 16 bytes from start, its
// newline included, and no load reads past them: where fewer than 16 are
// left, the last 16 of the line are read.
static bool name_holds_run_in_words(const char *start, size_t length, size_t n,
                                    const NameRun &name_run)
{
    const SetVectors set = load_set(name_run.low, name_run.span, name_run.ranges, name_run.fold);
    int run = name_run.run;
    // The bytes of the set in a row that end the words before.
    long carried = 0;
    for (size_t base = 0; base < length; base += 64) {
        size_t m = length - base < 64 ? length - base : 64;
        uint64_t x = 0;
        for (size_t k = 0; k < m; k += 16) {
            size_t at = base + k + 16 <= n ? base + k : n - 16;
            uint64_t bits = set_bits(start + at, set);
            x |= at >= base ? bits << (at - base) : bits >> (base - at);
        }
        if (m < 64)
            x &= (uint64_t{1} << m) - 1;
        long lead = ~x == 0 ? 64 : __builtin_ctzll(~x);
        if (carried + lead >= run)
            return true;
        if (run <= 64) {
            // After each step a bit stands where `have` bits of the set begin.
            uint64_t runs = x;
            for (int have = 1; have < run && runs != 0;) {
                int step = have < run - have ? have : run - have;
                runs &= runs >> step;
                have += step;
            }
            if (runs != 0)
                return true;
        }
        carried = ~x == 0 ? carried + 64 : __builtin_clzll(~x);
    }
    return false;
}
#endif

#if defined(__SSE2__) && defined(__SIZEOF_INT128__)
// The bytes of 64 of the block that the index line's layout turns on, a
// bit each, the first byte the lowest bit.
struct LayoutBits {
    uint64_t newline, quote, comma, set;
};

// 64 bytes from p, all of them in the block.
static inline __attribute__((always_inline)) LayoutBits
word_layout_bits(const char *p, const SetVectors &set)
{
    LayoutBits bits = {0, 0, 0, 0};
    const __m128i newline = _mm_set1_epi8('\n'), quote = _mm_set1_epi8('"'),
                  comma = _mm_set1_epi8(',');
    for (int k = 0; k < 64; k += 16) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
        bits.newline |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, newline)))) << k;
        bits.quote |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, quote)))) << k;
        bits.comma |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, comma)))) << k;
        bits.set |= uint64_t(set_bits(p + k, set)) << k;
    }
    return bits;
}

// The n < 64 bytes that end the block, read from a copy so that no load
// passes the block's end; the bits of the zeros after them are cleared.
static LayoutBits last_layout_bits(const char *p, size_t n, const SetVectors &set)
{
    alignas(16) char copy[64];
    memset(copy, 0, sizeof copy);
    memcpy(copy, p, n);
    LayoutBits bits = word_layout_bits(copy, set);
    uint64_t valid = (uint64_t{1} << n) - 1;
    bits.newline &= valid;
    bits.quote &= valid;
    bits.comma &= valid;
    bits.set &= valid;
    return bits;
}

static inline LayoutBits layout_bits(const char *p, size_t n, const SetVectors &set)
{
    return n >= 64 ? word_layout_bits(p, set) : last_layout_bits(p, n, set);
}

// The places among the n <= 64 bytes from p whose byte equals the one
// distance <= 16 before it, a bit each.  No byte before from or from p + n
// on is read: 16 bytes that would reach one are compared from a copy, in
// which those bytes are zeros.
static uint64_t equal_bits(const char *p, size_t n, const char *from, int distance)
{
    uint64_t bits = 0;
    for (size_t k = 0; k < n; k += 16) {
        __m128i here, before;
        if (p + k - from >= distance && k + 16 <= n) {
            here = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k));
            before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + k - distance));
        } else {
            // The 16 bytes before p + k, then the 16 from it.
            alignas(16) char copy[32] = {};
            ptrdiff_t at = p + k - from - 16, end = p + n - from;
            for (int i = 0; i < 32; i++)
                copy[i] = at + i >= 0 && at + i < end ? from[at + i] : 0;
            here = _mm_load_si128(reinterpret_cast<const __m128i *>(copy + 16));
            before = _mm_loadu_si128(reinterpret_cast<const __m128i *>(copy + 16 - distance));
        }
        bits |= uint64_t(unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(here, before)))) << k;
    }
    return n < 64 ? bits & ((uint64_t{1} << n) - 1) : bits;
}

// The places among the n <= 64 bytes from p that are in the test's ranges,
// a bit each; no byte from p + n on is read.
static uint64_t range_bits(const char *p, size_t n, const NameTest &test)
{
    const SetVectors set = load_set(test.low, test.span, test.ranges, test.fold);
    uint64_t bits = 0;
    for (size_t k = 0; k < n; k += 16) {
        alignas(16) char copy[16] = {};
        const char *q = p + k;
        if (k + 16 > n) {
            memcpy(copy, q, n - k);
            q = copy;
        }
        bits |= uint64_t(set_bits(q, set)) << k;
    }
    return n < 64 ? bits & ((uint64_t{1} << n) - 1) : bits;
}

// The places where a run of the set's bytes ends, from the bits of this
// word and the word before (a run of at most 64 bytes ends in this word
// after at most 63 of the word before).
static uint64_t run_ends(uint64_t bits, uint64_t bits_before, int run)
{
    unsigned __int128 held = (static_cast<unsigned __int128>(bits) << 64) | bits_before;
    // After each step a bit stands where `have` bits of the set end.
    for (int have = 1; have < run;) {
        int step = have < run - have ? have : run - have;
        held &= held << step;
        have += step;
    }
    return static_cast<uint64_t>(held >> 64);
}

const char *first_index_line_may_hold(const char *from, const char *limit,
                                      const NameRun &name_run)
{
    bool piece = name_run.piece_span > 0;
    if ((piece ? name_run.tests == 0 : name_run.ranges == 0) || name_run.run < 1 ||
        name_run.run > 64)
        return from;
    const SetVectors set = load_set(name_run.low, name_run.span, name_run.ranges, name_run.fold);
    size_t total = static_cast<size_t>(limit - from);
    LayoutBits word = {0, 0, 0, 0};
    if (total > 0)
        word = layout_bits(from, total < 64 ? total : 64, set);
    // A newline stands just before from, where a line begins.
    uint64_t newline_before = uint64_t{1} << 63;
    uint64_t set_before = 0, name_before = 0, commas_before = 0, within_before = 0;
    uint64_t test_before[NAME_PIECE_TESTS] = {};
    unsigned carry = 0, whole_carry = 0;
    static const NameTest zero = {0, 0, 1, false, {}, {}};  // the byte 0, a range of one
    for (size_t base = 0; base < total; base += 64) {
        LayoutBits next = {0, 0, 0, 0};
        if (total - base > 64) {
            size_t rest = total - base - 64;
            next = layout_bits(from + base + 64, rest < 64 ? rest : 64, set);
        }
        uint64_t first_of_line = word.newline << 1 | newline_before >> 63;
        // A name ends at a double quote that a comma or the newline
        // follows, or at the newline.  (The line's first byte is no name's
        // end: the name is filled in from the byte after it.)
        uint64_t ends_after = (word.comma | word.newline) >> 1 | (next.comma | next.newline) << 63;
        uint64_t closing = word.quote & ends_after;
        uint64_t open = ~(closing | word.newline);
        if (total - base < 64)
            open &= (uint64_t{1} << (total - base)) - 1;
        // Each name begins at its line's second byte; adding its bit to
        // the run of open bytes it stands in clears the run from there on,
        // the carry out of the word continuing a name into the next.
        uint64_t starts = (word.newline << 2 | newline_before >> 62) & open;
        uint64_t sum;
        unsigned carry_out = __builtin_add_overflow(open, starts, &sum);
        carry_out |= __builtin_add_overflow(sum, uint64_t{carry}, &sum);
        carry = carry_out;
        uint64_t name = open & ~sum;
        uint64_t in_set = word.set & name;
        uint64_t stops = word.newline & first_of_line;
        if (piece) {
            // The ends of the places where the piece stands whole in a
            // name, by its last byte: each test's bits (an equal byte's
            // only where the byte before is in the same name) moved on by
            // the bytes from its offset to the piece's end.  And the names
            // that hold two commas in a row.
            size_t n = total - base < 64 ? total - base : 64;
            int last = name_run.piece_span - 1;
            uint64_t ends = run_ends(name, name_before, name_run.piece_span);
            for (int t = 0; t < name_run.tests; t++) {
                const NameTest &test = name_run.test[t];
                uint64_t bits = test.distance > 0
                                    ? equal_bits(from + base, n, from, test.distance) &
                                          run_ends(name, name_before, test.distance + 1)
                                    : range_bits(from + base, n, test) & name;
                unsigned __int128 held =
                    (static_cast<unsigned __int128>(bits) << 64) | test_before[t];
                ends &= static_cast<uint64_t>((held << (last - test.offset)) >> 64);
                test_before[t] = bits;
            }
            uint64_t commas = word.comma & name;
            stops |= ends | (commas & (commas << 1 | commas_before >> 63));
            commas_before = commas;
        } else if (name_run.whole_name) {
            // Adding each name's start to its bytes of the set clears them
            // up to the first other byte, which takes the carry: past the
            // name's end for a name made of them.  A name with 64 of them
            // in a row is kept whatever else it holds (the reading cuts a
            // name), and one that begins with a comma, which it drops.
            uint64_t within = name & word.set;
            uint64_t first = (word.newline << 2 | newline_before >> 62) & ~word.newline;
            if (total - base < 64)
                first &= (uint64_t{1} << (total - base)) - 1;
            uint64_t added;
            unsigned out = __builtin_add_overflow(within, first, &added);
            out |= __builtin_add_overflow(added, uint64_t{whole_carry}, &added);
            whole_carry = out;
            uint64_t landed = added & ~within & ~name;
            if (total - base < 64)
                landed &= (uint64_t{1} << (total - base)) - 1;
            // A zero byte ends the name that is read: what follows it is
            // no part of it, so a name with one is kept too.
            size_t n = total - base < 64 ? total - base : 64;
            stops |= landed | run_ends(within, within_before, 64) |
                     (range_bits(from + base, n, zero) & name) | (first & word.comma);
            within_before = within;
        } else {
            stops |= run_ends(in_set, set_before, name_run.run);
        }
        if (stops != 0) {
            const char *at = from + base + __builtin_ctzll(stops);
            while (at > from && at[-1] != '\n')
                at--;
            return at;
        }
        newline_before = word.newline;
        set_before = in_set;
        name_before = name;
        word = next;
    }
    const char *at = limit;
    while (at > from && at[-1] != '\n')
        at--;
    return at;
}
#else
const char *first_index_line_may_hold(const char *from, const char *, const NameRun &)
{
    return from;
}
#endif

bool index_name_may_hold(const char *line, const char *newline, const NameRun &name_run)
{
    const char *start = line + 1;
    const char *end = name_end(start, newline);
    if (name_run.whole_name)  // a line of one byte holds no name
        return start < newline && name_within_set(start, end, name_run.takes);
    if (end - start < name_run.run)
        return false;
    if (name_run.count > 0) {
        int held = 0;
        for (const char *p = start; p < end && held < name_run.count; p++) {
            p = static_cast<const char *>(memchr(p, name_run.counted, static_cast<size_t>(end - p)));
            if (p == nullptr)
                break;
            held++;
        }
        return held >= name_run.count;
    }
    if (name_run.piece_span > 0)
        return name_holds_piece(start, end, name_run);
#if defined(__SSE2__)
    size_t n = static_cast<size_t>(newline - start) + 1;
    if (name_run.ranges > 0 && !name_run.fold && n >= 16)
        return name_holds_run_in_words(start, static_cast<size_t>(end - start), n, name_run);
#endif
    return name_holds_run(start, end, name_run.takes, name_run.run);
}

bool index_name_is_readable(const char *name, size_t length)
{
    for (size_t i = 0; i < length; i++) {
        char c = name[i];
        if (c == '\0' || c == '\n' || c == '\r' || c == 26)
            return false;
        if (c == '"' && i + 1 < length && name[i + 1] == ',')
            return false;
    }
    return true;
}

bool write_index_line(FILE *index, const char *name, size_t length, long position,
                      long record_number)
{
    return fputc('"', index) != EOF && fwrite(name, 1, length, index) == length &&
           fprintf(index, "\", %ld, %ld\n", position, record_number) > 0;
}
