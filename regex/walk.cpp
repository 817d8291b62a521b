// The walk: backtracking as the matching rules say, element by element,
// every repeat longest first, with the memo of the plan's engine switched
// on or off.  With it off (the plain walk) the walk states the answers, and
// spends one of s->work_left on every try after a repeat, as it is
// exponential on some patterns: on A*A*A*...A*[B] over a run of A's the
// same rest of the program is tried at the same place again and again.
// Without back-references whether the walk from an element at a position
// succeeds depends on nothing else, so once it has failed it fails for the
// rest of the search, whichever start it came from: the bit memo keeps a
// bit per element byte and position, and each element is tried at each
// position at most once after a repeat, O(program x text) tries.  With
// back-references it depends also on the group texts later
// back-references read, and backref_walk.cpp keeps the failures with
// those.  Only tries known to fail are left out, in the walk's order, so
// the answer, the match and the marks are the plain walk's (the marks of
// a match are all written on its own path, the elements being walked in
// order).
#include "engines.h"

#include <cstring>

ReRange re_get_range(const unsigned char *counts)
{
    int most = counts[1] == RE_NO_UPPER_BOUND ? counts[0] + RE_OPEN_RANGE_EXTRA : counts[1];
    return {counts[0], most > counts[0] ? most - counts[0] : 0};
}

int re_same_text(const char *a, const char *text, ptrdiff_t n)
{
    for (ptrdiff_t i = 0; i < n; i++)
        if (text[i] == 0 || text[i] != a[i])
            return 0;
    return 1;
}

ptrdiff_t re_held(const ReSearch *s, int g)
{
    const char *a = s->start[g], *b = s->end[g];
    return a != nullptr && b != nullptr && b > a ? b - a : 0;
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
            return re_takes(x, y[1]);
        for (int i = 0; *y == (RE_SET | RE_STAR) && i < RE_SET_BYTES; i++)
            if ((y[1 + i] & ~x[1 + i]) != 0)
                return false;
        return *y == (RE_SET | RE_STAR);
    }
    return false;
}

// Where the rest of the program begins after the repeat at e.  A star
// right after a star that takes every character it would take can only
// repeat tries already made, so it is passed over: A*A*A*B is tried as
// A*B, .*.*Q as .*Q, with the same first success (.* eight times, then
// Q: whole runs 3.7 ms without it 7.4 ms on the bundled database, 3.5 and
// 8.3 ms on the synthetic one).
static const unsigned char *re_rest_after(const unsigned char *e)
{
    const unsigned char *next = e + re_element_size(*e);
    if (re_is_plain_star(*e))
        while (re_is_plain_star(*next) && re_star_covers(e, next))
            next += re_element_size(*next);
    return next;
}

// The plain character the walk from e must meet first (group marks take
// none), or -1.  A repeat tries the rest only where the text holds it
// (^\([A-Z][A-Z]*\).*, \1: whole runs 21 ms, without it 29 ms, bundled;
// 54 and 73 ms synthetic).
static int re_first_char(const unsigned char *e)
{
    while ((*e == RE_GROUP_START || *e == RE_GROUP_END) && e[1] < RE_MAX_GROUPS)
        e += 2;
    if ((*e == RE_CHAR || (*e == (RE_CHAR | RE_RANGE) && e[2] > 0)) && e[1] != 0)
        return e[1];
    return -1;
}

// The bit memo covers the program's bytes up to its end, and as many text
// positions as fit; it is cleared when a search first needs it.
static void re_memo_prepare(ReSearch *s)
{
    const unsigned char *e = s->program;
    while (re_next_element(e) != nullptr && e - s->program < 4 * RE_PROGRAM_SIZE)
        e = re_next_element(e);
    s->memo_rows = e - s->program + 1;
    ptrdiff_t positions = static_cast<ptrdiff_t>(strlen(s->text)) + 1;
    ptrdiff_t per_row = RE_MEMO_BITS / s->memo_rows;
    s->memo_width = positions < per_row ? positions : per_row;
    size_t words = static_cast<size_t>((s->memo_rows * s->memo_width + 63) / 64);
    memset(s->memo, 0, words * sizeof s->memo[0]);
}

// The walk from e at p, tried after a repeat gave back (or took) to p:
// plainly, counting the try, or unless the memo of the plan's engine
// knows it fails.
static int re_try(ReSearch *s, const char *p, const unsigned char *e)
{
    if (s->plan->engine == RE_ENGINE_BACKREF_WALK)
        return re_backref_try(s, p, e);
    if (s->plan->engine == RE_ENGINE_PLAIN_WALK) {
        if (--s->work_left < 0) {
            s->out_of_work = true;
            return 0;
        }
        return re_walk(s, p, e);
    }
    if (!s->memo_ready) {
        re_memo_prepare(s);
        s->memo_ready = true;
    }
    ptrdiff_t row = e - s->program;
    ptrdiff_t column = p - s->text;
    if (row >= s->memo_rows || column >= s->memo_width)
        return re_walk(s, p, e);
    size_t bit = static_cast<size_t>(row * s->memo_width + column);
    uint64_t mask = uint64_t{1} << (bit & 63);
    if ((s->memo[bit >> 6] & mask) != 0)
        return 0;
    if (re_walk(s, p, e))
        return 1;
    s->memo[bit >> 6] |= mask;
    return 0;
}

// The rest from next at p + k * step for k from most down to 0, or from
// 0 up, only where the text holds the character the rest begins with.
static int re_choices(ReSearch *s, const char *p, ptrdiff_t most, ptrdiff_t step,
                      const unsigned char *next)
{
    int c = re_first_char(next);
    for (ptrdiff_t i = 0; i <= most; i++) {
        ptrdiff_t k = s->shortest_first ? i : most - i;
        if (c >= 0 && static_cast<unsigned char>(p[k * step]) != c)
            continue;
        if (re_try(s, p + k * step, next))
            return 1;
        if (s->out_of_work)
            return 0;
    }
    return 0;
}

int re_walk(ReSearch *s, const char *p, const unsigned char *e)
{
    for (;;) {
        unsigned char code = *e;
        int size = re_element_size(code);
        if (size == 2 && code != RE_CHAR && code != (RE_CHAR | RE_STAR) && e[1] >= RE_MAX_GROUPS)
            return 0;
        switch (code) {
        case RE_CHAR: case RE_ANY: case RE_SET:
            if (!re_takes(e, static_cast<unsigned char>(*p)))
                return 0;
            p++;
            break;
        case RE_EOL:
            if (*p != 0)
                return 0;
            break;
        case RE_GROUP_START:
            s->start[e[1]] = p;
            break;
        case RE_GROUP_END:
            s->end[e[1]] = p;
            break;
        case RE_END:
            s->match_end = p;
            return 1;
        case RE_BACKREF: case RE_BACKREF | RE_STAR: {
            ptrdiff_t n = re_held(s, e[1]);
            if (code == RE_BACKREF && !re_same_text(s->start[e[1]], p, n))
                return 0;
            if (code == RE_BACKREF || n == 0) {
                p += n;  // an empty group's text matches once
                break;
            }
            ptrdiff_t k = 0;
            while (re_same_text(s->start[e[1]], p + k * n, n))
                k++;
            return re_choices(s, p, k, n, e + size);
        }
        case RE_CHAR | RE_STAR: case RE_ANY | RE_STAR: case RE_SET | RE_STAR:
        case RE_CHAR | RE_RANGE: case RE_ANY | RE_RANGE: case RE_SET | RE_RANGE: {
            ptrdiff_t extra = PTRDIFF_MAX;
            if ((code & RE_RANGE) == RE_RANGE) {
                ReRange range = re_get_range(e + size - 2);
                for (int i = 0; i < range.minimum; i++, p++)
                    if (!re_takes(e, static_cast<unsigned char>(*p)))
                        return 0;
                extra = range.extra;
            }
            ptrdiff_t k = 0;
            while (k < extra && re_takes(e, static_cast<unsigned char>(p[k])))
                k++;
            return re_choices(s, p, k, 1, re_rest_after(e));
        }
        default:
            return 0;  // no element
        }
        e += size;
    }
}

// A match may start at the text's start for an anchored program, else at
// any place, the terminating zero included.  (Looking for the places of
// the character or set a match begins with was worth 1% to 8% of a whole
// run, against the walk failing at once on its first element.)
int re_walk_search(ReSearch *s)
{
    for (const char *p = s->text;; p++) {
        if (re_walk(s, p, s->program)) {
            s->match_start = p;
            return 1;
        }
        if (*p == 0 || s->out_of_work || s->plan->anchored)
            return 0;
    }
}
