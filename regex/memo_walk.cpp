// The engine for programs without back-references: the plain walk, with a
// memo of failures.  Plain backtracking is exponential on patterns such as
// A*A*A*...A*[B] over a run of A's, since the same rest of the program is
// tried at the same position again and again.  Without back-references
// whether the walk from an element at a position succeeds depends on
// nothing else, so once it has failed it fails for the rest of the search,
// whichever start it came from.  Only tries that are known to fail are
// left out, in the walk's order, so the answer, the match and the marks
// are the plain walk's (the marks of a match are all written on its own
// path, the elements being walked in order), and each element is tried at
// each position at most once after a repeat: O(program x text) tries.
#include "engines.h"

#include <cstring>

// The memo covers the program's bytes up to its end, and as many text
// positions as fit; it is cleared when a search first needs it.
static void re_memo_prepare(ReSearch *s)
{
    ptrdiff_t length = 0;
    while (length < 4 * RE_PROGRAM_SIZE) {
        unsigned char code = s->program[length];
        int size = re_element_size(code);
        if (size == 0 || code == RE_END)
            break;
        length += size;
    }
    s->memo_rows = length + 1;
    ptrdiff_t positions = static_cast<ptrdiff_t>(strlen(s->text)) + 1;
    ptrdiff_t per_row = RE_MEMO_BITS / s->memo_rows;
    s->memo_width = positions < per_row ? positions : per_row;
    size_t words = static_cast<size_t>((s->memo_rows * s->memo_width + 63) / 64);
    memset(s->memo, 0, words * sizeof s->memo[0]);
    s->memo_ready = true;
}

static int re_memo_walk(ReSearch *s, const char *p, const unsigned char *e);

// The walk from e at p, tried after a repeat gave back to p.
static int re_memo_try(ReSearch *s, const char *p, const unsigned char *e)
{
    if (!s->memo_ready)
        re_memo_prepare(s);
    ptrdiff_t row = e - s->program;
    ptrdiff_t column = p - s->text;
    if (row >= s->memo_rows || column >= s->memo_width)
        return re_memo_walk(s, p, e);
    size_t bit = static_cast<size_t>(row * s->memo_width + column);
    uint64_t mask = uint64_t{1} << (bit & 63);
    if ((s->memo[bit >> 6] & mask) != 0)
        return 0;
    if (re_memo_walk(s, p, e))
        return 1;
    s->memo[bit >> 6] |= mask;
    return 0;
}

static int re_memo_walk(ReSearch *s, const char *p, const unsigned char *e)
{
    for (;;) {
        unsigned char code = *e;
        int size = re_element_size(code);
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
        case RE_GROUP_START: case RE_GROUP_END:
            if (e[1] >= RE_MAX_GROUPS)
                return 0;
            (code == RE_GROUP_START ? s->start : s->end)[e[1]] = p;
            break;
        case RE_END:
            s->match_end = p;
            return 1;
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
            const unsigned char *next = re_rest_after(e);
            int c = re_first_char(next);
            for (; k >= 0; k--)
                if ((c < 0 || static_cast<unsigned char>(p[k]) == c) && re_memo_try(s, p + k, next))
                    return 1;
            return 0;
        }
        default:
            return 0;  // no element, or a back-reference (not for this engine)
        }
        e += size;
    }
}

int re_memo_search(ReSearch *s)
{
    s->memo_ready = false;
    for (const char *p = re_next_start(s, s->text); p != nullptr; p = re_next_start(s, p + 1)) {
        if (re_memo_walk(s, p, s->program)) {
            s->match_start = p;
            return 1;
        }
        if (*p == 0)
            break;
    }
    return 0;
}
