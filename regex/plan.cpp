// The search plan: what every match of a program must hold, worked out
// once per program and kept while the same program is searched again.
//
// A match walks every element of the program in order, and no group or
// other part of it can be repeated or left out, so each plain character
// and each set that is not starred (a ranged one with a minimum, too)
// takes a character in every match, in program order.  Plain characters
// side by side (group marks between them take nothing) make a run that
// every match holds as one string.  These runs and sets are the plan's
// items.  A text that lacks them, in order and without overlap, cannot
// match; and an item that every element before it places at a fixed
// distance from the match start tells where a match can begin.
#include "regex.h"
#include "internal.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

static RePlan re_plan;
// What the plan describes: the program's address and bytes, and the
// compile it came from (a program may also be written by hand).
static const unsigned char *re_plan_program;
static unsigned re_plan_serial;
static unsigned char re_plan_bytes[RE_PLAN_PROGRAM];
static size_t re_plan_length;

// The characters of the runs, each ended by a zero, and the sets' tables.
static char re_plan_text[RE_PLAN_PROGRAM + RE_PLAN_ITEMS];
static bool re_plan_tables[RE_PLAN_SETS][256];
// The tables of the program's starred and ranged sets, by the element's
// offset (-1: none), for the loop that takes their characters.
// Each is filled the first time a search takes characters with it.
static bool re_take_tables[RE_PLAN_TAKES][256];
static bool re_take_built[RE_PLAN_TAKES];
// The tables of a fixed-width program's places, by character code.
static bool re_place_tables[RE_PLAN_WIDTH][256];
static signed char re_take_index[RE_PLAN_PROGRAM];

// One in every byte lane of a word.
static const uint64_t RE_LANES = ~static_cast<uint64_t>(0) / 255;

static bool re_plan_member(const unsigned char *map, int c)
{
    return c != 0 && ((map[(c & 127) >> 3] >> (c & 7)) & 1) != 0;
}

// The builder's state: the run being gathered and where the next item
// stands from the match start (-1 once that is no longer fixed).
struct RePlanBuilder {
    size_t text_used;
    int sets;
    char *run;        // start of the open run in re_plan_text, or nullptr
    int run_length;
    int run_offset;
    int offset;
};

static int re_char_frequency(unsigned char c);
// An item of characters this frequent is in nearly every name, and
// looking for it would not pay.
constexpr int RE_COMMON = 50;

static void re_plan_close_run(RePlanBuilder *b)
{
    if (b->run == nullptr)
        return;
    b->run[b->run_length] = 0;
    b->text_used += static_cast<size_t>(b->run_length) + 1;
    if (re_plan.count < RE_PLAN_ITEMS) {
        RePlanItem *item = &re_plan.items[re_plan.count++];
        item->run = b->run;
        item->table = nullptr;
        item->length = b->run_length;
        item->offset = b->run_offset;
        item->guard = 0;
        for (int i = 1; i < b->run_length; i++)
            if (re_char_frequency(static_cast<unsigned char>(b->run[i])) <
                re_char_frequency(static_cast<unsigned char>(b->run[item->guard])))
                item->guard = i;
        item->second = item->guard == 0 ? 1 : 0;
        for (int i = 0; i < b->run_length; i++)
            if (i != item->guard &&
                re_char_frequency(static_cast<unsigned char>(b->run[i])) <
                    re_char_frequency(static_cast<unsigned char>(b->run[item->second])))
                item->second = i;
        // A character rarer than this is mostly found once or not at all,
        // and strchr finds it in one pass.
        item->pair = b->run_length >= 2 &&
                     re_char_frequency(static_cast<unsigned char>(b->run[item->guard])) > 4;
        item->frequency = re_char_frequency(static_cast<unsigned char>(b->run[item->guard]));
        item->common = b->run_length <= 2 && item->frequency >= RE_COMMON;
    }
    b->run = nullptr;
}

// A character that finds no room in re_plan_text is left out and ends
// the run: the runs before and after it are still needed, apart.
static void re_plan_add_char(RePlanBuilder *b, char c)
{
    if (b->run == nullptr) {
        if (b->text_used + 2 > sizeof re_plan_text)
            return;
        b->run = re_plan_text + b->text_used;
        b->run_length = 0;
        b->run_offset = b->offset;
    } else if (b->run_length >= RE_PLAN_RUN ||
               b->text_used + static_cast<size_t>(b->run_length) + 2 > sizeof re_plan_text) {
        re_plan_close_run(b);
        re_plan_add_char(b, c);
        return;
    }
    b->run[b->run_length++] = c;
}

// A set that takes count characters in a row (a ranged one, its minimum).
// Its table also stops at the text's terminating zero, which is no member.
static void re_plan_add_set(RePlanBuilder *b, const unsigned char *map, int count)
{
    if (re_plan.count >= RE_PLAN_ITEMS || b->sets >= RE_PLAN_SETS)
        return;
    bool *table = re_plan_tables[b->sets++];
    table[0] = true;
    for (int c = 1; c < 256; c++)
        table[c] = re_plan_member(map, c);
    RePlanItem *item = &re_plan.items[re_plan.count++];
    item->run = nullptr;
    item->table = table;
    item->length = count;
    // The members as ranges of codes, when they make one or two (and the
    // map has no bit for code 0, which only a program written by hand can
    // hold: text code 128 would then be a member).
    item->ranges = 0;
    item->range_low[0] = item->range_high[0] = 1;
    for (int c = 1; c < 128; c++) {
        if (!table[c] || (c > 1 && table[c - 1]))
            continue;
        int last = c;
        while (last + 1 < 128 && table[last + 1])
            last++;
        if (item->ranges < 2) {
            item->range_low[item->ranges] = static_cast<unsigned char>(c);
            item->range_high[item->ranges] = static_cast<unsigned char>(last);
        }
        item->ranges++;
    }
    if (item->ranges > 2 || (map[0] & 1) != 0)
        item->ranges = 0;
    // The second range of a one-range set repeats the first.
    if (item->ranges < 2) {
        item->range_low[1] = item->range_low[0];
        item->range_high[1] = item->range_high[0];
    }
    for (int r = 0; r < 2; r++) {
        item->lanes_below[r] = RE_LANES * (128 + static_cast<uint64_t>(item->range_high[r]));
        item->lanes_above[r] = RE_LANES * (128 - static_cast<uint64_t>(item->range_low[r]));
        // Moves the range's low end to -128, so the range's codes are the
        // signed bytes below -128 + its width.
        unsigned width = 1u + item->range_high[r] - item->range_low[r];
        memset(item->shift[r], (128 - item->range_low[r]) & 255, 16);
        memset(item->bound[r], (128 + width) & 255, 16);
    }
    item->offset = b->offset;
    item->guard = 0;
    int frequency = 0;
    for (int c = 1; c < 128; c++)
        if (table[c])
            frequency += re_char_frequency(static_cast<unsigned char>(c));
    item->frequency = frequency;
    item->common = frequency >= RE_COMMON;
}

// Adds count places taking what the element at e takes (one character,
// any character, or a member of a set) to the fixed-width program, or
// tells that the program is not one when there is no room.
static void re_add_places(const unsigned char *e, int count, bool *fixed)
{
    for (int i = 0; i < count && *fixed; i++) {
        if (re_plan.width >= RE_PLAN_WIDTH) {
            *fixed = false;
            return;
        }
        bool *table = re_place_tables[re_plan.width++];
        switch (*e & ~RE_RANGE) {
        case RE_CHAR:
            memset(table, 0, 256);
            table[e[1]] = e[1] != 0;
            break;
        case RE_ANY:
            memset(table, 1, 256);
            table[0] = false;
            break;
        default:
            for (int c = 0; c < 256; c++)
                table[c] = re_plan_member(e + 1, c);
            break;
        }
    }
}

// Whether a range's counts take one number of characters: the same two,
// and not the mark of no upper bound (which a program written by hand
// may also hold as its minimum).
static bool re_count_fixed(int minimum, int maximum)
{
    return minimum == maximum && maximum != RE_NO_UPPER_BOUND;
}

static void re_plan_advance(RePlanBuilder *b, int width)
{
    if (b->offset >= 0)
        b->offset += width;
}

// Works the plan out for the program and returns how many of its bytes
// were read.  The plan is unusable for a program with a back-reference
// (its searches keep their own work limit) and for one the walk could not
// finish (an unknown byte, a group number out of range, no end within
// RE_PLAN_PROGRAM bytes); re_plan.backref is set as the matcher's work
// limit has always seen it, for a back-reference in the first
// RE_PROGRAM_SIZE bytes.
static size_t re_build_plan(const unsigned char *program)
{
    re_plan.usable = false;
    re_plan.literal = false;
    re_plan.backref = false;
    re_plan.count = 0;
    re_plan.leading = 0;
    re_plan.scan = -1;
    re_plan.rare = -1;
    RePlanBuilder b = {0, 0, nullptr, 0, 0, 0};
    bool sound = true;
    bool literal = true;
    bool fixed = true;
    re_plan.fixed = false;
    re_plan.at_end = false;
    re_plan.width = 0;
    re_plan.places = re_place_tables;
    int takes = 0;
    memset(re_take_index, -1, sizeof re_take_index);
    size_t at = 0;
    for (;;) {
        if (at >= RE_PLAN_PROGRAM)
            return at;
        const unsigned char *e = program + at;
        int size = re_element_size(*e);
        if (size == 0)
            return at + 1;
        if (at + static_cast<size_t>(size) > RE_PLAN_PROGRAM)
            return at + 1;
        if ((*e & ~RE_STAR) == RE_BACKREF && at < static_cast<size_t>(RE_PROGRAM_SIZE))
            re_plan.backref = true;
        if ((*e == (RE_SET | RE_STAR) || *e == (RE_SET | RE_RANGE)) && takes < RE_PLAN_TAKES) {
            re_take_built[takes] = false;
            re_take_index[at] = static_cast<signed char>(takes++);
        }
        at += static_cast<size_t>(size);
        if (*e == RE_END)
            break;
        if (*e != RE_CHAR && !(*e == (RE_CHAR | RE_RANGE) && re_count_fixed(e[2], e[3])))
            literal = false;
        // The fixed width: single elements, counts of one number, and the
        // text's end only as the last element.
        if (fixed) {
            if (re_plan.at_end)
                fixed = false;
            else if (*e == RE_CHAR || *e == RE_ANY || *e == RE_SET)
                re_add_places(e, 1, &fixed);
            else if (*e == (RE_CHAR | RE_RANGE) && re_count_fixed(e[2], e[3]))
                re_add_places(e, e[2], &fixed);
            else if (*e == (RE_ANY | RE_RANGE) && re_count_fixed(e[1], e[2]))
                re_add_places(e, e[1], &fixed);
            else if (*e == (RE_SET | RE_RANGE) &&
                     re_count_fixed(e[1 + RE_SET_BYTES], e[2 + RE_SET_BYTES]))
                re_add_places(e, e[1 + RE_SET_BYTES], &fixed);
            else if (*e == RE_EOL)
                re_plan.at_end = true;
            else
                fixed = false;
        }
        switch (*e) {
        case RE_GROUP_START: case RE_GROUP_END:
            if (e[1] >= RE_MAX_GROUPS)
                sound = false;
            break;
        case RE_BACKREF: case RE_BACKREF | RE_STAR:
            sound = false;
            break;
        case RE_CHAR:
            if (e[1] == 0) {
                sound = false;
                break;
            }
            re_plan_add_char(&b, static_cast<char>(e[1]));
            re_plan_advance(&b, 1);
            break;
        case RE_CHAR | RE_RANGE: {
            if (e[1] == 0) {
                sound = false;
                break;
            }
            int minimum = e[2];
            for (int i = 0; i < minimum; i++) {
                re_plan_add_char(&b, static_cast<char>(e[1]));
                re_plan_advance(&b, 1);
            }
            if (!re_count_fixed(e[2], e[3])) {
                re_plan_close_run(&b);
                b.offset = -1;
            }
            break;
        }
        case RE_SET:
            re_plan_close_run(&b);
            re_plan_add_set(&b, e + 1, 1);
            re_plan_advance(&b, 1);
            break;
        case RE_SET | RE_RANGE: {
            re_plan_close_run(&b);
            int minimum = e[1 + RE_SET_BYTES];
            int maximum = e[2 + RE_SET_BYTES];
            if (minimum > 0)
                re_plan_add_set(&b, e + 1, minimum);
            if (re_count_fixed(minimum, maximum))
                re_plan_advance(&b, minimum);
            else
                b.offset = -1;
            break;
        }
        case RE_ANY:
            re_plan_close_run(&b);
            re_plan_advance(&b, 1);
            break;
        case RE_ANY | RE_RANGE:
            re_plan_close_run(&b);
            if (re_count_fixed(e[1], e[2]))
                re_plan_advance(&b, e[1]);
            else
                b.offset = -1;
            break;
        case RE_EOL:
            re_plan_close_run(&b);
            break;
        default:  // a star
            re_plan_close_run(&b);
            b.offset = -1;
            break;
        }
    }
    re_plan_close_run(&b);

    // The leading items, and the one a search finds its starts by: the
    // longest run among them, else a set.
    int best = 0;
    for (int i = 0; i < re_plan.count && re_plan.items[i].offset >= 0; i++) {
        re_plan.leading = i + 1;
        int score = re_plan.items[i].run != nullptr ? 1 + re_plan.items[i].length : 1;
        if (score > best) {
            best = score;
            re_plan.scan = i;
        }
    }
    // Every item stands somewhere in a text that matches, so an item much
    // rarer than the first one looked for is looked for first, anywhere:
    // most texts are answered by that one look.
    int first = 0;
    while (first < re_plan.count && re_plan.items[first].common && first != re_plan.scan)
        first++;
    if (first < re_plan.count) {
        int rarest = first;
        for (int i = first + 1; i < re_plan.count; i++)
            if (re_plan.items[i].frequency < re_plan.items[rarest].frequency)
                rarest = i;
        if (re_plan.items[rarest].frequency * 4 <= re_plan.items[first].frequency)
            re_plan.rare = rarest;
    }
    re_plan.usable = sound;
    re_plan.literal = sound && literal && re_plan.count == 1;
    re_plan.fixed = sound && fixed && re_plan.width > 0;
    return at;
}

// Whether the program's first re_plan_length bytes are the saved ones,
// compared a block or a word at a time (the call of memcmp would cost as
// much as a short search).
static bool re_plan_bytes_same(const unsigned char *program)
{
    size_t i = 0;
#ifdef __SSE2__
    if (re_plan_length >= 16) {
        // Sixteen at a time, the last sixteen overlapping those before.
        auto same = [&](size_t at) {
            __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(program + at));
            __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(re_plan_bytes + at));
            return _mm_movemask_epi8(_mm_cmpeq_epi8(a, b)) == 0xffff;
        };
        for (; i + 16 <= re_plan_length; i += 16)
            if (!same(i))
                return false;
        return i == re_plan_length || same(re_plan_length - 16);
    }
#endif
    for (; i + 8 <= re_plan_length; i += 8) {
        uint64_t a;
        uint64_t b;
        memcpy(&a, program + i, sizeof a);
        memcpy(&b, re_plan_bytes + i, sizeof b);
        if (a != b)
            return false;
    }
    if (i == re_plan_length)
        return true;
    if (re_plan_length >= 8) {
        // The last word, overlapping the one before.
        uint64_t a;
        uint64_t b;
        memcpy(&a, program + re_plan_length - 8, sizeof a);
        memcpy(&b, re_plan_bytes + re_plan_length - 8, sizeof b);
        return a == b;
    }
    for (; i < re_plan_length; i++)
        if (program[i] != re_plan_bytes[i])
            return false;
    return true;
}

// Builds the plan for a program met for the first time, and saves what
// it describes.  Kept out of line: the test above is what every search
// runs.
__attribute__((noinline)) static void re_plan_again(const unsigned char *program)
{
    size_t length = re_build_plan(program);
    if (length > RE_PLAN_PROGRAM)
        length = RE_PLAN_PROGRAM;
    re_plan_program = program;
    re_plan_serial = re_compile_serial;
    re_plan_length = length;
    memcpy(re_plan_bytes, program, length);
}

const bool *re_take_table(const unsigned char *program, const unsigned char *e)
{
    if (program != re_plan_program || e < program)
        return nullptr;
    size_t at = static_cast<size_t>(e - program);
    if (at >= re_plan_length || re_take_index[at] < 0)
        return nullptr;
    int k = re_take_index[at];
    if (!re_take_built[k]) {
        for (int c = 0; c < 256; c++)
            re_take_tables[k][c] = re_plan_member(e + 1, c);
        re_take_built[k] = true;
    }
    return re_take_tables[k];
}

const RePlan *re_plan_for(const unsigned char *program)
{
    if (re_plan_program == program && re_plan_serial == re_compile_serial &&
        re_plan_length > 0 && re_plan_bytes_same(program))
        return &re_plan;
    re_plan_again(program);
    return &re_plan;
}

size_t re_needed_text(const unsigned char *program, bool (*allowed)(unsigned char), char *text,
                      size_t size)
{
    const RePlan *plan = re_plan_for(program);
    const char *best = nullptr;
    size_t longest = 0;
    if (plan->usable && !plan->backref) {
        for (int i = 0; i < plan->count; i++) {
            const char *run = plan->items[i].run;
            if (run == nullptr)
                continue;
            // Each stretch of allowed characters in the run is needed too.
            for (const char *p = run; *p != 0;) {
                if (!allowed(static_cast<unsigned char>(*p))) {
                    p++;
                    continue;
                }
                const char *start = p;
                while (*p != 0 && allowed(static_cast<unsigned char>(*p)))
                    p++;
                if (static_cast<size_t>(p - start) > longest) {
                    best = start;
                    longest = static_cast<size_t>(p - start);
                }
            }
        }
    }
    if (size == 0)
        return 0;
    if (longest > size - 1)
        longest = size - 1;
    if (longest > 0)
        memcpy(text, best, longest);
    text[longest] = 0;
    return longest;
}

// How often a character turns up in food names, in tenths of a percent,
// as counted over the bundled database: blanks and commas separate the
// words and fields; characters other than letters are rare.
static int re_char_frequency(unsigned char c)
{
    static const unsigned char letters[26] = {
        77, 21, 34, 44, 101, 19, 12, 21, 45, 1, 16, 43, 21,
        45, 56, 22, 1, 59, 51, 50, 20, 4, 13, 1, 11, 2,
    };
    if (c >= 'a' && c <= 'z')
        c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c >= 'A' && c <= 'Z')
        return letters[c - 'A'];
    if (c == ' ')
        return 125;
    if (c == ',')
        return 62;
    return 3;
}

static uint64_t re_load_word(const unsigned char *u)
{
    uint64_t x;
    memcpy(&x, u, sizeof x);
    return x & RE_LANES * 127;
}

#ifdef __SSE2__
// The first member of the set (one or two ranges) from u on in a text of
// 16 bytes or more that ends at end, or end.  Past the last whole block
// the text's last sixteen are tried, less those before u.
template <bool two>
static const unsigned char *re_skip16(const RePlanItem *item, const unsigned char *u,
                                      const unsigned char *end)
{
    const __m128i low7 = _mm_set1_epi8(127);
    const __m128i shift0 = _mm_load_si128(reinterpret_cast<const __m128i *>(item->shift[0]));
    const __m128i bound0 = _mm_load_si128(reinterpret_cast<const __m128i *>(item->bound[0]));
    const __m128i shift1 = _mm_load_si128(reinterpret_cast<const __m128i *>(item->shift[1]));
    const __m128i bound1 = _mm_load_si128(reinterpret_cast<const __m128i *>(item->bound[1]));
    auto members = [&](const unsigned char *at) {
        __m128i x = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i *>(at)), low7);
        __m128i in = _mm_cmplt_epi8(_mm_add_epi8(x, shift0), bound0);
        if (two)
            in = _mm_or_si128(in, _mm_cmplt_epi8(_mm_add_epi8(x, shift1), bound1));
        return static_cast<unsigned>(_mm_movemask_epi8(in));
    };
    for (; end - u >= 16; u += 16) {
        unsigned mask = members(u);
        if (mask != 0)
            return u + __builtin_ctz(mask);
    }
    if (u < end) {
        const unsigned char *last = end - 16;
        unsigned mask = members(last) >> (u - last);
        return mask != 0 ? u + __builtin_ctz(mask) : end;
    }
    return end;
}
#endif

// The first of the eight-byte words from u on, inside the text, that
// may hold a member of the set, tested lane by lane: a lane's top bit is
// set in (below - x) when the lane is under the range's high end + 1,
// in (x + above) when it is over its low end - 1, and no lane carries
// into the next.  When no whole word may, the last eight bytes of the
// text are tried (from p on, they overlap what was looked at); with none
// there either, the text's end.
static const unsigned char *re_skip_words(const RePlanItem *item, const unsigned char *p,
                                          const unsigned char *u, const unsigned char *end)
{
    const uint64_t top = RE_LANES * 128;
#ifdef __SSE2__
    // Sixteen at a time where the processor has the instructions for it.
    if (end - p >= 16)
        return item->ranges == 1 ? re_skip16<false>(item, u, end) : re_skip16<true>(item, u, end);
#endif
    uint64_t below0 = item->lanes_below[0];
    uint64_t above0 = item->lanes_above[0];
    uint64_t below1 = item->lanes_below[1];
    uint64_t above1 = item->lanes_above[1];
    if (item->ranges == 1) {
        for (; end - u >= 8; u += 8) {
            uint64_t x = re_load_word(u);
            if (((below0 - x) & (x + above0) & top) != 0)
                return u;
        }
    } else {
        for (; end - u >= 8; u += 8) {
            uint64_t x = re_load_word(u);
            if ((((below0 - x) & (x + above0)) | ((below1 - x) & (x + above1))) & top)
                return u;
        }
    }
    if (u < end && end - p >= 8) {
        uint64_t x = re_load_word(end - 8);
        if (((((below0 - x) & (x + above0)) | ((below1 - x) & (x + above1))) & top) == 0)
            return end;
    }
    return u;
}

#ifdef __SSE2__
// The first place from p on where the run of two or more characters
// stands, in a text that ends at end, has room for the run and 15
// characters more, and holds no zero before end.  Sixteen places are
// tried at once by the run's two rarest characters, each where it stands
// in the run; a place with both is compared whole.  Every load stays
// inside the text: the last one is of the last sixteen places.
static const char *re_find_run16(const RePlanItem *item, const char *p, const char *end)
{
    const char *run = item->run;
    const int length = item->length;
    const int g = item->guard;
    const int h = item->second;
    const __m128i first = _mm_set1_epi8(run[g]);
    const __m128i other = _mm_set1_epi8(run[h]);
    const char *last = end - length - 15;  // the last block's first place
    auto load = [](const char *at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(at));
    };
    auto places = [&](const char *at) {
        __m128i a = _mm_cmpeq_epi8(load(at + g), first);
        __m128i b = _mm_cmpeq_epi8(load(at + h), other);
        return static_cast<unsigned>(_mm_movemask_epi8(_mm_and_si128(a, b)));
    };
    auto whole = [&](const char *at) {
        int i = 0;
        while (i < length && at[i] == run[i])
            i++;
        return i == length;
    };
    const char *s = p;
    for (; s <= last; s += 16) {
        for (unsigned mask = places(s); mask != 0; mask &= mask - 1) {
            const char *at = s + __builtin_ctz(mask);
            if (whole(at))
                return at;
        }
    }
    if (s < last + 16) {
        for (unsigned mask = places(last) >> (s - last); mask != 0; mask &= mask - 1) {
            const char *at = s + __builtin_ctz(mask);
            if (whole(at))
                return at;
        }
    }
    return nullptr;
}
#endif

const char *re_find_item(const RePlanItem *item, const char *p, const char **text_end)
{
    if (item->run == nullptr) {
        // A member that begins enough members in a row; a short row is
        // passed over whole.
        const bool *stop = item->table;
        if (*text_end == nullptr)
            *text_end = p + strlen(p);
        const unsigned char *start = reinterpret_cast<const unsigned char *>(p);
        const unsigned char *u = start;
        const unsigned char *end = reinterpret_cast<const unsigned char *>(*text_end);
        for (;;) {
            if (item->ranges > 0) {
                u = re_skip_words(item, start, u, end);
            } else {
                while (end - u >= 4 && !(stop[u[0]] | stop[u[1]] | stop[u[2]] | stop[u[3]]))
                    u += 4;
            }
            while (!stop[*u])
                u++;
            if (*u == 0)
                return nullptr;
            p = reinterpret_cast<const char *>(u);
            int k = 1;
            while (k < item->length && stop[static_cast<unsigned char>(p[k])] && p[k] != 0)
                k++;
            if (k == item->length)
                return p;
            u += k;
        }
    }
    const char *run = item->run;
    int guard = item->guard;
#ifdef __SSE2__
    if (item->pair) {
        if (*text_end == nullptr)
            *text_end = p + strlen(p);
        if (*text_end - p >= item->length + 15)
            return re_find_run16(item, p, *text_end);
    }
#endif
    const char *from = p;
    // The run's rarest character is looked for; each place it stands is
    // a candidate, the run checked around it (the check stops at the
    // text's end, since no run holds a zero).
    const char *lowest = from;
    for (;;) {
        const char *hit = strchr(from, run[guard]);
        if (hit == nullptr)
            return nullptr;
        if (hit - lowest >= guard) {
            const char *at = hit - guard;
            int i = 0;
            while (i < item->length && at[i] == run[i])
                i++;
            if (i == item->length)
                return at;
        }
        from = hit + 1;
    }
}
