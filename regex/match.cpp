// The matcher: re_step tries the program at the positions of a text,
// re_walk follows the program element by element from one position, and
// re_repeat backtracks through a repeat, taking as much as it can first
// and giving back one step at a time.  The answers, the match positions
// and the group marks are those of that plain backtracking; what follows
// only spares it work.
//
// The failure memo.  Plain backtracking is exponential on patterns such
// as A*A*A*...A*[B] against a long run of A's: the same rest of the
// program is tried at the same text position over and over.  So the
// matcher keeps a memo of failures, in static memory, for one search:
//
// - Cells.  Every repeat, and every element that follows one, owns a
//   slot: a row of cells, one per text position.  The cell of slot s at
//   position p records that the walk from that element at p failed (for
//   the tail slot of a range with a minimum: that the part after the
//   minimum failed from p).  Without back-references the outcome depends
//   on nothing else, so a recorded failure holds for the rest of the
//   search, whichever start position, and every (slot, position) pair is
//   worked out at most once.
// - Runs.  When a repeat fails at p after taking steps up to q, it fails
//   at every step between p and q too (the tries from there are a subset
//   of those just made), so the whole run is recorded; and a repeat that
//   meets a recorded failure while taking steps stops there, since every
//   try beyond it has failed already.  So a search costs O(slots x text)
//   tries, not one per path.
// - Back-references.  The outcome from an element also depends on what
//   a back-reference at or after it will read: the text of a group
//   closed before the element, or where a group that is open there
//   began.  Each of these carries a tag, a fresh number from a clock each
//   time it changes (a group's text when it is a different text, not
//   just the same text elsewhere); a cell stores the greatest tag its
//   slot depends on (or the search's own tag when that is greater), and
//   counts only while that number is current.  Parts of the program that
//   no back-reference depends on keep the bound above; where one does,
//   each different text a group holds is a search of its own.
// - No clearing.  Each search takes a new tag from the clock, greater
//   than every tag stored before, so old cells simply never match; the
//   memo is wiped only when the 32-bit clock nears its end.  Only cells
//   that a search uses are touched.
// - Coverage.  The rows share RE_MEMO_CELLS cells, so a search covers
//   min(text length + 1, RE_MEMO_CELLS / slots) positions: every text of
//   up to 255 bytes for any program of RE_PROGRAM_SIZE bytes (at most 256
//   slots).  Positions beyond that (texts far longer than a food name)
//   and programs longer than RE_MEMO_PROGRAM bytes are matched by plain
//   backtracking, with the same answers.
// - A search sets the memo up only after RE_MEMO_AFTER steps, which
//   most searches of a food name never reach; a walk begun before that
//   records nothing.  The tables of slots are kept while the same
//   program is searched again.
//
// Other shortcuts, none of which changes an answer:
// - The search plan (plan.cpp): the runs of plain characters and the sets
//   that every match holds, in order.  A text that lacks them is answered
//   at once, and where one of them stands at a fixed distance from the
//   match start, only the places it is found at start a match.
// - Only positions that hold the character (or a member of the set) the
//   program begins with start a match; with a plain character first this
//   is the scan the food search relies on.
// - The last character that every match must contain (a plain
//   character, or a ranged one with a minimum) is looked up once per
//   search: where it is missing nothing can match, and after its last
//   occurrence no element before it can.
// - After a repeat gives back, ends whose character the rest of the
//   program cannot begin with are passed over (with a plain character
//   there, found from the top down by memrchr).
// - A star right after a star that takes every character it would take
//   (A*A*, .*[AB]*, [A-Z]*A*) only repeats tries already made, so it is
//   passed over.
#include "regex.h"
#include "internal.h"

#include <climits>
#include <cstdint>
#include <cstring>

const char *re_group_start[RE_MAX_GROUPS];
const char *re_group_end[RE_MAX_GROUPS];
const char *re_match_start;
const char *re_match_end;

static int re_walk(const char *p, const unsigned char *e);

ReRange re_get_range(const unsigned char *counts)
{
    ReRange range;
    range.minimum = counts[0];
    if (counts[1] == RE_NO_UPPER_BOUND)
        range.extra = RE_OPEN_RANGE_EXTRA;
    else
        range.extra = counts[1] > counts[0] ? counts[1] - counts[0] : 0;
    return range;
}

int re_same_text(const char *a, const char *text, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; i++)
        if (text[i] == 0 || text[i] != a[i])
            return 0;
    return 1;
}

static bool re_in_set(const unsigned char *map, unsigned char c)
{
    return c != 0 && ((map[(c & 127) >> 3] >> (c & 7)) & 1) != 0;
}

// One text character against a plain, starred or ranged character, any
// or set.  The terminating zero never matches.
static bool re_matches_one(const unsigned char *e, unsigned char c)
{
    switch (*e & ~RE_RANGE) {
    case RE_CHAR:
        return c != 0 && c == e[1];
    case RE_ANY:
        return c != 0;
    case RE_SET:
        return re_in_set(e + 1, c);
    }
    return false;
}

static ptrdiff_t re_group_length(int g)
{
    const char *start = re_group_start[g];
    const char *end = re_group_end[g];
    if (start == nullptr || end == nullptr || end < start)
        return 0;
    return end - start;
}

static bool re_is_repeat(unsigned char code)
{
    return re_element_size(code) != 0 && (code & RE_STAR) != 0;
}

static bool re_is_mark(unsigned char code)
{
    return code == RE_GROUP_START || code == RE_GROUP_END;
}

static uint32_t re_mark_bit(const unsigned char *e)
{
    if (!re_is_mark(*e) || e[1] >= RE_MAX_GROUPS)
        return 0;
    if (*e == RE_GROUP_START)
        return 1u << e[1];
    if (*e == RE_GROUP_END)
        return 1u << (RE_MAX_GROUPS + e[1]);
    return 0;
}

// A character the walk from the element's start must meet in the text: a
// plain character, or a ranged one with a minimum.
static bool re_needs_char(const unsigned char *e)
{
    if (*e == RE_CHAR)
        return e[1] != 0;
    return *e == (RE_CHAR | RE_RANGE) && e[1] != 0 && e[2] > 0;
}

// The element a match's first character must satisfy when the program
// begins with one that needs a character (group starts before it take
// none), or nullptr.
static const unsigned char *re_first_needed(const unsigned char *program)
{
    const unsigned char *e = program;
    while (*e == RE_GROUP_START)
        e += 2;
    switch (*e) {
    case RE_CHAR: case RE_SET:
        return e;
    case RE_CHAR | RE_RANGE: case RE_SET | RE_RANGE:
        return e[re_element_size(*e) - 2] > 0 ? e : nullptr;
    }
    return nullptr;
}

static bool re_is_plain_star(unsigned char code)
{
    return code == (RE_CHAR | RE_STAR) || code == (RE_ANY | RE_STAR) ||
           code == (RE_SET | RE_STAR);
}

// Whether every character the starred element y takes, the starred
// element x takes too.
static bool re_star_covers(const unsigned char *x, const unsigned char *y)
{
    switch (*x) {
    case RE_ANY | RE_STAR:
        return true;
    case RE_CHAR | RE_STAR:
        return *y == *x && y[1] == x[1];
    case RE_SET | RE_STAR:
        if (*y == (RE_CHAR | RE_STAR))
            return re_in_set(x + 1, y[1]);
        if (*y == (RE_SET | RE_STAR)) {
            for (int i = 0; i < RE_SET_BYTES; i++)
                if ((y[1 + i] & ~x[1 + i]) != 0)
                    return false;
            return true;
        }
        return false;
    }
    return false;
}

// Where the rest of the program begins after the repeat at e.  A star
// right after a star that takes all it could take can only repeat tries
// already made (the rest is tried at the same ends, the longest first,
// with the same first success), so such stars are passed over: A*A*A*B
// is tried as A*B.
static const unsigned char *re_rest_after(const unsigned char *e)
{
    const unsigned char *next = e + re_element_size(*e);
    if (re_is_plain_star(*e))
        while (re_is_plain_star(*next) && re_star_covers(e, next))
            next += re_element_size(*next);
    return next;
}

constexpr int RE_MEMO_CELLS = 65536;
constexpr int RE_MEMO_PROGRAM = 4 * RE_PROGRAM_SIZE;
// What a slot's outcome can depend on: bit g, where group g starts (for
// an element inside the group); bit RE_MAX_GROUPS + g, the text group g
// holds (for an element after its end).
constexpr int RE_MARKS = 2 * RE_MAX_GROUPS;
constexpr uint32_t RE_CLOCK_LIMIT = 0xFFFFFF00u;
// Most searches of a food name are done in fewer steps than this, and
// for them setting the memo up would cost more than it saves.
constexpr ptrdiff_t RE_MEMO_AFTER = 256;
ptrdiff_t re_memo_after = RE_MEMO_AFTER;

static uint32_t re_memo[RE_MEMO_CELLS];
static uint32_t re_clock;

// The work limit.  With back-references the memo only helps where the
// texts the groups hold repeat, and a pattern such as
// \(A*\)\(A*\)\(A*\)\(A*\)\(A*\)\1\2\3\4\5$ would try every way of cutting a
// long name into five groups.  So a search of a program with a
// back-reference may try the rest of the program at most re_work_allowance
// times; a search that runs out gives up on its text, answers 0 and sets
// re_gave_up.  Each search that runs out halves the allowance of the
// searches after it, down to RE_WORK_FLOOR, so that a whole scan of many
// texts stays bounded too.  Programs without back-references never run out:
// the memo bounds their work.
constexpr long RE_WORK_FIRST = 1L << 22;
constexpr long RE_WORK_FLOOR = 1L << 11;
static long re_work_allowance = RE_WORK_FIRST;
static long re_work_left;
bool re_gave_up;

// Takes one try from the work limit; false when none is left.
static bool re_spend_work()
{
    if (re_work_left > 0) {
        re_work_left--;
        return true;
    }
    re_gave_up = true;
    return false;
}

// The current search.
static bool re_planned;                 // its program has its plan (re_step)
static const char *re_text;             // text position it began at
static const unsigned char *re_first;   // element it began at
static uint32_t re_search_tag;
static int re_memo_state;               // 0 not set up yet, 1 on, -1 off
static ptrdiff_t re_work;               // steps made while the memo is not set up
static ptrdiff_t re_memo_width;         // positions covered per slot
static uint32_t re_mark_tag[RE_MARKS];
// The text of each group when its tag was last renewed.
static const char *re_tagged_text[RE_MAX_GROUPS];
static ptrdiff_t re_tagged_length[RE_MAX_GROUPS];
// Text offset of the last occurrence of the program's last needed
// character: no walk from an element up to that one can match beyond it.
static ptrdiff_t re_need_limit;

// Slots of the elements of the current program, by byte offset.
static int re_entry_slot[RE_MEMO_PROGRAM];
static int re_tail_slot[RE_MEMO_PROGRAM];
static uint32_t re_slot_marks[2 * RE_MEMO_PROGRAM];  // what a slot depends on
static bool re_slot_needs[2 * RE_MEMO_PROGRAM];      // re_need_limit applies
static int re_rest_offset[RE_MEMO_PROGRAM];          // where a repeat's rest begins

static void re_begin_search(const char *text, const unsigned char *program)
{
    re_text = text;
    re_first = program;
    if (re_clock >= RE_CLOCK_LIMIT) {
        memset(re_memo, 0, sizeof re_memo);
        re_clock = 0;
    }
    re_search_tag = ++re_clock;
    re_work_left = LONG_MAX;
    re_gave_up = false;
    re_memo_state = 0;
    re_work = 0;
    re_need_limit = PTRDIFF_MAX;
}

// What the slot tables describe: the program at re_mapped, a copy of its
// bytes, and whether the memo can be used with it.
static const unsigned char *re_mapped;
static unsigned re_mapped_serial;
static unsigned char re_mapped_bytes[RE_MEMO_PROGRAM];
static ptrdiff_t re_mapped_length;
static bool re_mapped_usable;
static int re_mapped_slots;
static uint32_t re_mapped_refs;       // groups a back-reference reads
static unsigned char re_needed_char;  // the last character a walk needs, or 0

// Whether the program at re_first is the one the slot tables describe:
// no compile since they were built, and the same bytes (a program may
// also be written by hand).
static bool re_program_mapped()
{
    return re_mapped == re_first && re_mapped_serial == re_compile_serial &&
           re_mapped_length > 0 &&
           memcmp(re_first, re_mapped_bytes, static_cast<size_t>(re_mapped_length)) == 0;
}

// Builds the slot tables for the program at re_first.  The memo stays
// unusable for a program too long to map, or one whose marks are not each
// written once, a group's start before its end and both before what reads
// them (never the case for a compiled program).
static void re_map_program()
{
    static int offset[RE_MEMO_PROGRAM];
    static uint32_t refs_from[RE_MEMO_PROGRAM + 1];   // groups read here or later
    static uint32_t marks_from[RE_MEMO_PROGRAM + 1];  // marks written here or later

    re_mapped = nullptr;
    re_mapped_length = 0;
    re_mapped_usable = false;
    int count = 0;
    ptrdiff_t length = 0;
    for (;;) {
        if (length >= RE_MEMO_PROGRAM)
            return;
        const unsigned char *e = re_first + length;
        offset[count++] = static_cast<int>(length);
        int size = re_element_size(*e);
        // The walk ends at RE_END and fails at a byte that is no element,
        // so nothing after either is ever reached.
        if (size == 0 || *e == RE_END) {
            length++;
            break;
        }
        if (length + size > RE_MEMO_PROGRAM)
            return;
        length += size;
        if (size == 2 && *e != RE_CHAR && *e != (RE_CHAR | RE_STAR) &&
            e[1] >= RE_MAX_GROUPS)
            break;
    }
    re_mapped = re_first;
    re_mapped_serial = re_compile_serial;
    re_mapped_length = length;
    memcpy(re_mapped_bytes, re_first, static_cast<size_t>(length));

    refs_from[count] = 0;
    marks_from[count] = 0;
    for (int i = count - 1; i >= 0; i--) {
        const unsigned char *e = re_first + offset[i];
        refs_from[i] = refs_from[i + 1];
        marks_from[i] = marks_from[i + 1] | re_mark_bit(e);
        if ((*e & ~RE_STAR) == RE_BACKREF && e[1] < RE_MAX_GROUPS)
            refs_from[i] |= 1u << e[1];
    }

    int needed = -1;
    for (int i = 0; i < count; i++)
        if (re_needs_char(re_first + offset[i]))
            needed = i;
    re_needed_char = needed >= 0 ? re_first[offset[needed] + 1] : 0;

    uint32_t before = 0;
    int slots = 0;
    for (int i = 0; i < count; i++) {
        const unsigned char *e = re_first + offset[i];
        uint32_t bit = re_mark_bit(e);
        if (re_is_mark(*e) && (before & bit) != 0)
            return;
        if (*e == RE_GROUP_END && (before & (1u << e[1])) == 0)
            return;
        if ((*e & ~RE_STAR) == RE_BACKREF && e[1] < RE_MAX_GROUPS) {
            uint32_t group = (1u << e[1]) | (1u << (RE_MAX_GROUPS + e[1]));
            if ((marks_from[i + 1] & group) != 0)
                return;
        }
        // A closed group matters by its text, an open one by its start.
        uint32_t closed = (before >> RE_MAX_GROUPS) & refs_from[i];
        uint32_t open = before & refs_from[i] & ~closed;
        uint32_t depends = open | closed << RE_MAX_GROUPS;
        bool repeat = re_is_repeat(*e);
        bool after_repeat = i > 0 && re_is_repeat(re_first[offset[i - 1]]);
        int entry = -1;
        int tail = -1;
        if (repeat || after_repeat) {
            entry = slots;
            re_slot_marks[slots] = depends;
            re_slot_needs[slots++] = i <= needed;
        }
        if (repeat) {
            int size = re_element_size(*e);
            if ((*e & RE_RANGE) == RE_RANGE && e[size - 2] > 0) {
                // The part after the minimum has met its own characters.
                tail = slots;
                re_slot_marks[slots] = depends;
                re_slot_needs[slots++] = i < needed;
            } else {
                tail = entry;
            }
        }
        re_entry_slot[offset[i]] = entry;
        re_tail_slot[offset[i]] = tail;
        if (repeat)
            re_rest_offset[offset[i]] = static_cast<int>(re_rest_after(e) - re_first);
        before |= bit;
    }
    re_mapped_slots = slots;
    re_mapped_refs = refs_from[0];
    re_mapped_usable = slots > 0;
}

// Sets the memo up for the current search, the first time a repeat needs
// it: the program's tables (kept from the last search when the program is
// the same), then what depends on the text.
static void re_memo_prepare()
{
    if (!re_program_mapped())
        re_map_program();
    re_memo_state = -1;
    if (!re_mapped_usable)
        return;
    if (re_needed_char != 0) {
        const char *last = strrchr(re_text, re_needed_char);
        re_need_limit = last != nullptr ? last - re_text : -1;
    }
    ptrdiff_t positions = static_cast<ptrdiff_t>(strlen(re_text)) + 1;
    ptrdiff_t per_slot = RE_MEMO_CELLS / re_mapped_slots;
    re_memo_width = positions < per_slot ? positions : per_slot;
    memset(re_mark_tag, 0, sizeof re_mark_tag);
    for (int g = 0; g < RE_MAX_GROUPS; g++)
        re_tagged_length[g] = -1;
    re_memo_state = 1;
}

// The tag a failure of this slot is recorded under just now.
static uint32_t re_slot_tag(int slot)
{
    uint32_t tag = re_search_tag;
    uint32_t marks = re_slot_marks[slot];
    if (marks == 0)
        return tag;
    for (int bit = 0; marks != 0; bit++, marks >>= 1)
        if ((marks & 1) != 0 && re_mark_tag[bit] > tag)
            tag = re_mark_tag[bit];
    return tag;
}

// Renews a tag: a number greater than every tag handed out before.
static void re_renew_tag(int bit)
{
    if (re_clock >= RE_CLOCK_LIMIT)
        re_memo_state = -1;
    else
        re_mark_tag[bit] = ++re_clock;
}

static void re_mark_start(int g, const char *p)
{
    if (re_group_start[g] == p)
        return;
    re_group_start[g] = p;
    if (re_memo_state > 0)
        re_renew_tag(g);
}

// The tag of a group's text is renewed only when the text differs from
// the one it was last renewed for: a back-reference reads the text, not
// where it stands.
static void re_mark_end(int g, const char *p)
{
    re_group_end[g] = p;
    if (re_memo_state <= 0 || (re_mapped_refs & (1u << g)) == 0)
        return;
    const char *text = re_group_start[g];
    ptrdiff_t length = re_group_length(g);
    if (length == re_tagged_length[g] &&
        (length == 0 || memcmp(text, re_tagged_text[g], static_cast<size_t>(length)) == 0))
        return;
    re_tagged_text[g] = text;
    re_tagged_length[g] = length;
    re_renew_tag(RE_MAX_GROUPS + g);
}

// The walk from element e at p, tried after a repeat gave back to p.
static int re_try_rest(const char *p, const unsigned char *e)
{
    if (!re_spend_work())
        return 0;
    if (re_memo_state <= 0) {
        re_work++;
        return re_walk(p, e);
    }
    int slot = re_entry_slot[e - re_first];
    ptrdiff_t pos = p - re_text;
    if (re_slot_needs[slot] && pos > re_need_limit)
        return 0;
    if (pos >= re_memo_width)
        return re_walk(p, e);
    uint32_t *cell = &re_memo[slot * re_memo_width + pos];
    uint32_t tag = re_slot_tag(slot);
    if (*cell == tag)
        return 0;
    if (re_walk(p, e))
        return 1;
    *cell = tag;
    return 0;
}

// One step of a repeat at q: a character, or a copy of a group's text.
static bool re_one_step(const unsigned char *e, const char *q, const char *copy,
                        ptrdiff_t length)
{
    if (copy != nullptr)
        return re_same_text(copy, q, length) != 0;
    return re_matches_one(e, static_cast<unsigned char>(*q));
}

// As many characters from p on as the starred or ranged character, any
// or set at e takes, up to extra: where the take ends, and in *taken how
// many.  One loop for each kind of element, since this is where most of a
// search's characters are looked at.
static const char *re_take(const unsigned char *e, const char *p, ptrdiff_t extra,
                           ptrdiff_t *taken)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    const unsigned char *start = u;
    switch (*e & ~RE_RANGE) {
    case RE_CHAR: {
        unsigned char c = e[1];
        if (c != 0)
            while (u - start < extra && *u == c)
                u++;
        break;
    }
    case RE_ANY:
        // To the text's end, or extra characters if that comes first.
        u += extra == PTRDIFF_MAX ? strlen(p) : strnlen(p, static_cast<size_t>(extra));
        break;
    case RE_SET: {
        const bool *table = re_planned ? re_take_table(re_first, e) : nullptr;
        if (table != nullptr) {
            while (u - start < extra && table[*u])
                u++;
            break;
        }
        const unsigned char *map = e + 1;
        while (u - start < extra && *u != 0 && ((map[(*u & 127) >> 3] >> (*u & 7)) & 1) != 0)
            u++;
        break;
    }
    }
    *taken = u - start;
    return reinterpret_cast<const char *>(u);
}

// A starred or ranged element at p: the minimum first, then as many
// steps as match, then the rest of the program from the longest take
// down to the shortest.
static int re_repeat(const unsigned char *e, const char *p)
{
    if (!re_spend_work())
        return 0;
    int size = re_element_size(*e);
    ptrdiff_t extra = PTRDIFF_MAX;
    if ((*e & RE_RANGE) == RE_RANGE) {
        ReRange range = re_get_range(e + size - 2);
        for (int i = 0; i < range.minimum; i++, p++)
            if (!re_matches_one(e, static_cast<unsigned char>(*p)))
                return 0;
        extra = range.extra;
    }
    const char *copy = nullptr;
    ptrdiff_t step = 1;
    if (*e == (RE_BACKREF | RE_STAR)) {
        copy = re_group_start[e[1]];
        step = re_group_length(e[1]);
    }

    if (re_memo_state == 0 && re_work >= re_memo_after)
        re_memo_prepare();
    ptrdiff_t pos = p - re_text;
    uint32_t *row = nullptr;  // this repeat's cells, when the memo is on
    uint32_t tag = 0;
    ptrdiff_t most = PTRDIFF_MAX;  // steps after which the rest cannot match
    const unsigned char *next;
    if (re_memo_state > 0) {
        int slot = re_tail_slot[e - re_first];
        if (re_slot_needs[slot] && pos > re_need_limit)
            return 0;
        row = &re_memo[slot * re_memo_width];
        tag = re_slot_tag(slot);
        if (pos < re_memo_width && row[pos] == tag)
            return 0;
        next = re_first + re_rest_offset[e - re_first];
        if (re_slot_needs[re_entry_slot[next - re_first]])
            most = (re_need_limit - pos) / step;
    } else {
        next = re_rest_after(e);
    }

    ptrdiff_t taken = 0;
    bool met_failure = false;
    const char *q = p;
    if (row == nullptr && copy == nullptr)
        q = re_take(e, p, extra, &taken);
    while (row != nullptr || copy != nullptr) {
        if (taken >= extra || !re_one_step(e, q, copy, step))
            break;
        q += step;
        taken++;
        ptrdiff_t at = q - re_text;
        if (row != nullptr && at < re_memo_width && row[at] == tag) {
            met_failure = true;
            break;
        }
    }
    ptrdiff_t top = met_failure ? taken - 1 : taken;
    if (re_memo_state == 0)
        re_work += 1 + taken;
    // Ends of the take whose character the rest cannot begin with are
    // passed over.
    const unsigned char *needed = re_first_needed(next);
    ptrdiff_t highest = top < most ? top : most;
    if (needed != nullptr && (*needed & ~RE_RANGE) == RE_CHAR && needed[1] != 0 &&
        copy == nullptr && !re_matches_one(e, needed[1])) {
        // The repeat does not take the character, so only the end of the
        // whole take can hold it.
        if (highest == taken && static_cast<unsigned char>(p[taken]) == needed[1]) {
            if (re_try_rest(p + taken, next))
                return 1;
            if (re_gave_up)
                return 0;
        }
        highest = -1;
    } else if (needed != nullptr && (*needed & ~RE_RANGE) == RE_CHAR && needed[1] != 0 &&
               step == 1) {
        // The ends that hold the character, found from the top down.
        for (ptrdiff_t k = highest; k >= 0;) {
            const void *hit = memrchr(p, needed[1], static_cast<size_t>(k) + 1);
            if (hit == nullptr)
                break;
            const char *end = static_cast<const char *>(hit);
            if (re_try_rest(end, next))
                return 1;
            if (re_gave_up)
                return 0;
            k = end - p - 1;
        }
        highest = -1;
    }
    for (ptrdiff_t k = highest; k >= 0; k--) {
        const char *end = p + k * step;
        if (needed != nullptr && !re_matches_one(needed, static_cast<unsigned char>(*end)))
            continue;
        if (re_try_rest(end, next))
            return 1;
        if (re_gave_up)
            return 0;
    }

    // A take cut short by the maximum says nothing about later starts.
    if (row != nullptr) {
        ptrdiff_t last = met_failure || taken < extra ? top : 0;
        for (ptrdiff_t k = 0; k <= last && pos + k * step < re_memo_width; k++)
            row[pos + k * step] = tag;
    }
    return 0;
}

static int re_walk(const char *p, const unsigned char *e)
{
    for (;;) {
        unsigned char c = static_cast<unsigned char>(*p);
        switch (*e) {
        case RE_CHAR:
            if (c == 0 || c != e[1])
                return 0;
            p++;
            e += 2;
            break;
        case RE_ANY:
            if (c == 0)
                return 0;
            p++;
            e += 1;
            break;
        case RE_SET:
            if (!re_in_set(e + 1, c))
                return 0;
            p++;
            e += 1 + RE_SET_BYTES;
            break;
        case RE_EOL:
            if (c != 0)
                return 0;
            e += 1;
            break;
        case RE_GROUP_START:
            if (e[1] >= RE_MAX_GROUPS)
                return 0;
            re_mark_start(e[1], p);
            e += 2;
            break;
        case RE_GROUP_END:
            if (e[1] >= RE_MAX_GROUPS)
                return 0;
            re_mark_end(e[1], p);
            e += 2;
            break;
        case RE_BACKREF: {
            if (e[1] >= RE_MAX_GROUPS)
                return 0;
            ptrdiff_t n = re_group_length(e[1]);
            if (!re_same_text(re_group_start[e[1]], p, n))
                return 0;
            p += n;
            e += 2;
            break;
        }
        case RE_BACKREF | RE_STAR:
            if (e[1] >= RE_MAX_GROUPS)
                return 0;
            // An empty group's text matches once, and the walk goes on.
            if (re_group_length(e[1]) == 0) {
                e += 2;
                break;
            }
            return re_repeat(e, p);
        case RE_CHAR | RE_STAR: case RE_ANY | RE_STAR: case RE_SET | RE_STAR:
        case RE_CHAR | RE_RANGE: case RE_ANY | RE_RANGE: case RE_SET | RE_RANGE:
            return re_repeat(e, p);
        case RE_END:
            re_match_end = p;
            return 1;
        default:
            return 0;
        }
    }
}

int re_advance(const char *position, const unsigned char *element)
{
    re_begin_search(position, element);
    re_planned = false;
    return re_walk(position, element);
}

// The set a match begins with, as a table by character code that also
// stops at the terminating zero; kept while the same set comes again.
static unsigned char re_start_map[RE_SET_BYTES];
static bool re_start_table[256] = {true};

static void re_load_start_set(const unsigned char *map)
{
    if (memcmp(map, re_start_map, RE_SET_BYTES) == 0)
        return;
    memcpy(re_start_map, map, RE_SET_BYTES);
    for (int c = 1; c < 256; c++)
        re_start_table[c] = re_in_set(map, static_cast<unsigned char>(c));
}

// The first position from p on whose character the element first takes,
// or nullptr.  A set's table must be loaded.
static const char *re_next_start(const unsigned char *first, const char *p)
{
    if ((*first & ~RE_RANGE) == RE_CHAR)
        return strchr(p, first[1]);
    while (!re_start_table[static_cast<unsigned char>(*p)])
        p++;
    return *p != 0 ? p : nullptr;
}

static int re_search(const char *text, const unsigned char *program);

static int re_search_planned(const char *text, const unsigned char *program,
                             const RePlan *plan);

int re_step(const char *text, const unsigned char *program)
{
    re_begin_search(text, program);
    const RePlan *plan = re_plan_for(program);
    re_planned = true;
    if (plan->backref)
        re_work_left = re_work_allowance;
    int found = plan->usable ? re_search_planned(text, program, plan) : re_search(text, program);
    if (re_gave_up && re_work_allowance > RE_WORK_FLOOR)
        re_work_allowance /= 2;
    return found;
}

static int re_search(const char *text, const unsigned char *program)
{
    if (re_anchored) {
        re_match_start = text;
        return re_walk(text, program);
    }
    const unsigned char *first = re_first_needed(program);
    if (first != nullptr) {
        // Only positions holding a character the first element takes can
        // start a match; with a minimum count, only those that begin a run
        // that long.
        if ((*first & ~RE_RANGE) == RE_CHAR && first[1] == 0)
            return 0;
        if ((*first & ~RE_RANGE) == RE_SET)
            re_load_start_set(first + 1);
        int run = (*first & RE_RANGE) == RE_RANGE ? first[re_element_size(*first) - 2] : 1;
        for (const char *p = re_next_start(first, text); p != nullptr;
             p = re_next_start(first, p + 1)) {
            if (p - text > re_need_limit)
                return 0;
            int k = 1;
            while (k < run && re_matches_one(first, static_cast<unsigned char>(p[k])))
                k++;
            if (k < run) {
                // No start up to p + k has the run: its character breaks it.
                if (p[k] == 0)
                    return 0;
                p += k;
                continue;
            }
            if (re_walk(p, program)) {
                re_match_start = p;
                return 1;
            }
            if (re_gave_up)
                return 0;
        }
        return 0;
    }
    for (const char *p = text;; p++) {
        if (p - text > re_need_limit)
            return 0;
        if (re_walk(p, program)) {
            re_match_start = p;
            return 1;
        }
        if (*p == 0 || re_gave_up)
            return 0;
    }
}

// Whether the fixed-width program matches at start; the match is set
// when it does.  Each place's table is false for the text's terminating
// zero, so nothing past it is read.
static int re_fixed_at(const RePlan *plan, const char *start)
{
    const unsigned char *u = reinterpret_cast<const unsigned char *>(start);
    for (int i = 0; i < plan->width; i++)
        if (!plan->places[i][u[i]])
            return 0;
    if (plan->at_end && u[plan->width] != 0)
        return 0;
    re_match_start = start;
    re_match_end = start + plan->width;
    return 1;
}

// A search with the plan: its rare item anywhere in the text, then the
// items, each after the one before, so a text without them is answered
// at once; then the starts, from the
// positions where the scan item stands.  An anchored program is walked
// from the text's start, which tests its leading items there.
static int re_search_planned(const char *text, const unsigned char *program,
                             const RePlan *plan)
{
    const char *scan_from = nullptr;
    const char *text_end = nullptr;
    const char *p = text;
    int i = 0;
    if (plan->rare >= 0 && re_find_item(&plan->items[plan->rare], text, &text_end) == nullptr) {
        if (re_anchored)
            re_match_start = text;
        return 0;
    }
    if (re_anchored) {
        i = plan->leading;
        re_match_start = text;
        if (i > 0 && plan->items[0].offset == 0) {
            const RePlanItem *item = &plan->items[0];
            unsigned char c = static_cast<unsigned char>(*text);
            if (item->run != nullptr ? c != static_cast<unsigned char>(item->run[0])
                                     : c == 0 || !item->table[c])
                return 0;
        }
    }
    for (; i < plan->count; i++) {
        const RePlanItem *item = &plan->items[i];
        if (item->common && i != plan->scan)
            continue;
        const char *at = re_find_item(item, p, &text_end);
        if (at == nullptr)
            return 0;
        if (i == plan->scan)
            scan_from = at;
        p = at + item->length;
    }
    if (plan->fixed) {
        // Only the text's start, or only the place width characters
        // before its end, or every place when no item tells the starts.
        if (re_anchored)
            return re_fixed_at(plan, text);
        if (plan->at_end) {
            if (text_end == nullptr)
                text_end = text + strlen(text);
            return text_end - text >= plan->width ? re_fixed_at(plan, text_end - plan->width) : 0;
        }
        if (plan->scan < 0) {
            for (const char *s = text; *s != 0; s++)
                if (re_fixed_at(plan, s))
                    return 1;
            return 0;
        }
    }
    if (re_anchored || plan->scan < 0)
        return re_search(text, program);
    if (plan->literal) {
        // The run's first place is the leftmost match, and all of it.
        re_match_start = scan_from;
        re_match_end = scan_from + plan->items[0].length;
        return 1;
    }

    const RePlanItem *item = &plan->items[plan->scan];
    for (const char *f = scan_from; f != nullptr; f = re_find_item(item, f + 1, &text_end)) {
        if (f - text < item->offset)
            continue;
        const char *start = f - item->offset;
        if (start - text > re_need_limit)
            return 0;
        if (plan->fixed ? re_fixed_at(plan, start) : re_walk(start, program)) {
            re_match_start = start;
            return 1;
        }
    }
    return 0;
}
