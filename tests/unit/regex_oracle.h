// Plain backtracking straight from the matching rules, for the matcher's
// tests and its fuzz target to compare it with: no memo, no shortcut.
// It is exponential on the patterns the memo exists for, so a caller may
// give it a number of steps, after which it gives up (out_of_steps).
#ifndef NUTR_REGEX_ORACLE_H
#define NUTR_REGEX_ORACLE_H

#include "internal.h"
#include "regex.h"

#include <climits>
#include <cstddef>

// The answers, match positions and group marks the matcher must
// reproduce.
struct Oracle {
    const char *start[RE_MAX_GROUPS] = {};
    const char *end[RE_MAX_GROUPS] = {};
    const char *match_end = nullptr;
    long steps_left = LONG_MAX;
    bool out_of_steps = false;

    static bool one(const unsigned char *e, unsigned char c)
    {
        switch (*e & ~RE_RANGE) {
        case RE_CHAR: return c != 0 && c == e[1];
        case RE_ANY: return c != 0;
        case RE_SET: return (e[1 + (c & 127) / 8] >> (c & 7)) & 1;
        }
        return false;
    }
    bool same(const char *a, const char *b, ptrdiff_t n)
    {
        for (ptrdiff_t i = 0; i < n; i++)
            if (b[i] == 0 || a[i] != b[i])
                return false;
        return true;
    }
    // A group not yet closed in this try holds nothing.
    ptrdiff_t length(int g)
    {
        return start[g] != nullptr && end[g] != nullptr && end[g] > start[g] ? end[g] - start[g]
                                                                               : 0;
    }
    // The rest at p + k * step for k from most down to 0.
    bool give_back(const char *p, ptrdiff_t most, ptrdiff_t step, const unsigned char *next)
    {
        for (ptrdiff_t k = most; k >= 0; k--)
            if (advance(p + k * step, next))
                return true;
        return false;
    }
    bool advance(const char *p, const unsigned char *e)
    {
        if (--steps_left < 0) {
            out_of_steps = true;
            return false;
        }
        for (;;) {
            unsigned char code = *e;
            int size = re_element_size(code);
            switch (code) {
            case RE_CHAR: case RE_ANY: case RE_SET:
                if (!one(e, static_cast<unsigned char>(*p)))
                    return false;
                p++;
                break;
            case RE_EOL:
                if (*p != 0)
                    return false;
                break;
            case RE_GROUP_START: start[e[1]] = p; break;
            case RE_GROUP_END: end[e[1]] = p; break;
            case RE_BACKREF:
                if (!same(start[e[1]], p, length(e[1])))
                    return false;
                p += length(e[1]);
                break;
            case RE_END:
                match_end = p;
                return true;
            case RE_BACKREF | RE_STAR: {
                ptrdiff_t n = length(e[1]);
                if (n == 0)
                    break;
                ptrdiff_t k = 0;
                while (same(start[e[1]], p + k * n, n))
                    k++;
                return give_back(p, k, n, e + size);
            }
            case RE_CHAR | RE_STAR: case RE_ANY | RE_STAR: case RE_SET | RE_STAR: {
                ptrdiff_t k = 0;
                while (one(e, static_cast<unsigned char>(p[k])))
                    k++;
                return give_back(p, k, 1, e + size);
            }
            default: {  // ranged
                int m = e[size - 2];
                int x = e[size - 1] == 255 ? RE_OPEN_RANGE_EXTRA : e[size - 1] - m;
                for (int i = 0; i < m; i++, p++)
                    if (!one(e, static_cast<unsigned char>(*p)))
                        return false;
                ptrdiff_t k = 0;
                while (k < x && one(e, static_cast<unsigned char>(p[k])))
                    k++;
                return give_back(p, k, 1, e + size);
            }
            }
            e += size;
        }
    }
    bool step(const char *text, const unsigned char *prog, bool anchored, const char **at)
    {
        if (anchored) {
            *at = text;
            return advance(text, prog);
        }
        bool first_char = prog[0] == RE_CHAR;
        for (const char *p = text;; p++) {
            if ((!first_char || static_cast<unsigned char>(*p) == prog[1]) && advance(p, prog)) {
                *at = p;
                return true;
            }
            if (out_of_steps || *p == 0)
                return false;
        }
    }
};

#endif
