// The plain walk: the matching rules as they read, with no memory of
// failed tries and no shortcut.  It is exponential on some patterns, so it
// spends one of s->work_left for every walk it begins.
#include "engines.h"

// The rest from next at p + k * step, for k from most down to 0.
static int re_give_back(ReSearch *s, const char *p, ptrdiff_t most, ptrdiff_t step,
                        const unsigned char *next)
{
    for (ptrdiff_t k = most; k >= 0; k--) {
        if (re_plain_walk(s, p + k * step, next))
            return 1;
        if (s->out_of_work)
            return 0;
    }
    return 0;
}

int re_plain_walk(ReSearch *s, const char *p, const unsigned char *e)
{
    if (--s->work_left < 0) {
        s->out_of_work = true;
        return 0;
    }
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
        case RE_BACKREF: {
            ptrdiff_t n = re_held(s, e[1]);
            if (!re_same_text(s->start[e[1]], p, n))
                return 0;
            p += n;
            break;
        }
        case RE_END:
            s->match_end = p;
            return 1;
        case RE_BACKREF | RE_STAR: {
            ptrdiff_t n = re_held(s, e[1]);
            if (n == 0)
                break;  // an empty group's text matches once
            ptrdiff_t k = 0;
            while (re_same_text(s->start[e[1]], p + k * n, n))
                k++;
            return re_give_back(s, p, k, n, e + size);
        }
        case RE_CHAR | RE_STAR: case RE_ANY | RE_STAR: case RE_SET | RE_STAR: {
            ptrdiff_t k = 0;
            while (re_takes(e, static_cast<unsigned char>(p[k])))
                k++;
            return re_give_back(s, p, k, 1, e + size);
        }
        case RE_CHAR | RE_RANGE: case RE_ANY | RE_RANGE: case RE_SET | RE_RANGE: {
            ReRange range = re_get_range(e + size - 2);
            for (int i = 0; i < range.minimum; i++, p++)
                if (!re_takes(e, static_cast<unsigned char>(*p)))
                    return 0;
            ptrdiff_t k = 0;
            while (k < range.extra && re_takes(e, static_cast<unsigned char>(p[k])))
                k++;
            return re_give_back(s, p, k, 1, e + size);
        }
        default:
            return 0;  // no element
        }
        e += size;
    }
}

// Anchored, at the text's start only; after a plain character, at the
// positions that hold it; otherwise at every position, the terminating
// zero included.
int re_plain_search(ReSearch *s)
{
    const char *text = s->text;
    const unsigned char *program = s->program;
    if (s->plan->anchored) {
        s->match_start = text;
        return re_plain_walk(s, text, program);
    }
    for (const char *p = text;; p++) {
        if ((program[0] != RE_CHAR || static_cast<unsigned char>(*p) == program[1]) &&
            re_plain_walk(s, p, program)) {
            s->match_start = p;
            return 1;
        }
        if (*p == 0 || s->out_of_work)
            return 0;
    }
}
