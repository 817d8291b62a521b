// The tests' own answer to what a program matches: a small backtracker
// written apart from the matcher, sharing none of its code, only the
// layout of the compiled program (program.h).  It reads the program into
// a list of elements once and tries, recursively and with nothing left
// out, every way the matching rules allow: each start from the left,
// every repeat longest first, a group's marks set on the way in and put
// back on the way out.  So its first success is the leftmost match with
// the marks of plain backtracking, which every engine of the matcher must
// give.  It is exponential on some patterns; it gives up after a number
// of steps and then says so.
#ifndef NUTR_REGEX_REFERENCE_H
#define NUTR_REGEX_REFERENCE_H

#include "program.h"

#include <cstddef>
#include <cstring>
#include <vector>

namespace reference {

struct Answer {
    bool gave_up = false;
    int found = 0;
    const char *match_start = nullptr;
    const char *match_end = nullptr;
    const char *start[RE_MAX_GROUPS] = {};
    const char *end[RE_MAX_GROUPS] = {};
};

class Backtracker {
public:
    // program: a well-formed compiled program; anchored: whether its
    // pattern began with '^'.
    Backtracker(const unsigned char *program, bool anchored) : anchored_(anchored)
    {
        for (const unsigned char *e = program;; ) {
            Element x;
            unsigned char code = *e;
            const unsigned char *counts = nullptr;
            switch (code) {
            case RE_END: x.kind = END; break;
            case RE_EOL: x.kind = EOL; break;
            case RE_GROUP_START: x.kind = OPEN; x.group = e[1]; e += 1; break;
            case RE_GROUP_END: x.kind = CLOSE; x.group = e[1]; e += 1; break;
            case RE_BACKREF: x.kind = AGAIN; x.group = e[1]; e += 1; break;
            case RE_BACKREF | RE_STAR: x.kind = AGAIN; x.group = e[1]; x.most = -1; e += 1; break;
            default: {
                unsigned char base = code & ~RE_RANGE;
                if (base == RE_CHAR) {
                    x.kind = ONE;
                    x.c = e[1];
                    e += 1;
                } else if (base == RE_ANY) {
                    x.kind = ANYONE;
                } else {
                    x.kind = FROM_SET;
                    memcpy(x.set, e + 1, sizeof x.set);
                    e += RE_SET_BYTES;
                }
                if ((code & RE_RANGE) == RE_RANGE)
                    counts = e + 1;
                else if ((code & RE_STAR) == RE_STAR)
                    x.least = 0, x.most = -1;
                if (counts != nullptr) {
                    x.least = counts[0];
                    x.most = counts[1] == RE_NO_UPPER_BOUND ? counts[0] + RE_OPEN_RANGE_EXTRA
                                                             : counts[1];
                    e += 2;
                }
            }
            }
            elements_.push_back(x);
            if (x.kind == END)
                break;
            e += 1;
        }
    }

    // The leftmost match in text, within steps steps.
    Answer search(const char *text, long steps = 2000000)
    {
        Answer a;
        steps_left_ = steps;
        out_ = false;
        for (int g = 0; g < RE_MAX_GROUPS; g++)
            start_[g] = end_[g] = nullptr;
        size_t length = strlen(text);
        for (size_t i = 0; i <= (anchored_ ? 0 : length); i++) {
            if (walk(0, text + i)) {
                a.found = 1;
                a.match_start = text + i;
                a.match_end = match_end_;
                for (int g = 0; g < RE_MAX_GROUPS; g++) {
                    a.start[g] = start_[g];
                    a.end[g] = end_[g];
                }
                return a;
            }
            if (out_)
                break;
        }
        a.gave_up = out_;
        return a;
    }

private:
    enum Kind { ONE, ANYONE, FROM_SET, EOL, OPEN, CLOSE, AGAIN, END };
    struct Element {
        Kind kind = END;
        unsigned char c = 0;
        unsigned char set[RE_SET_BYTES] = {};
        int group = 0;
        int least = 1;
        int most = 1;  // -1: no bound
    };

    // Whether element x takes text character c; the end of the text is no
    // character, and a set looks up the low seven bits of c.
    static bool takes(const Element &x, unsigned char c)
    {
        if (c == 0)
            return false;
        if (x.kind == ONE)
            return c == x.c;
        if (x.kind == ANYONE)
            return true;
        int low = c & 127;
        return (x.set[low / 8] >> (low % 8)) & 1;
    }

    // The text group g holds: none before both its marks are set.
    size_t held(int g) const
    {
        if (start_[g] == nullptr || end_[g] == nullptr || end_[g] < start_[g])
            return 0;
        return static_cast<size_t>(end_[g] - start_[g]);
    }

    bool copy_at(int g, const char *p) const
    {
        size_t n = held(g);
        for (size_t i = 0; i < n; i++)
            if (p[i] == 0 || p[i] != start_[g][i])
                return false;
        return true;
    }

    bool walk(size_t i, const char *p)
    {
        if (--steps_left_ < 0) {
            out_ = true;
            return false;
        }
        const Element &x = elements_[i];
        switch (x.kind) {
        case END:
            match_end_ = p;
            return true;
        case EOL:
            return *p == 0 && walk(i + 1, p);
        case OPEN:
        case CLOSE: {
            const char **mark = x.kind == OPEN ? &start_[x.group] : &end_[x.group];
            const char *before = *mark;
            *mark = p;
            if (walk(i + 1, p))
                return true;
            *mark = before;
            return false;
        }
        case AGAIN: {
            size_t n = held(x.group);
            if (x.most == 1)
                return copy_at(x.group, p) && walk(i + 1, p + n);
            if (n == 0)
                return walk(i + 1, p);
            long k = 0;
            while (copy_at(x.group, p + k * n))
                k++;
            for (; k >= 0; k--) {
                if (walk(i + 1, p + k * n))
                    return true;
                if (out_)
                    return false;
            }
            return false;
        }
        default: {
            long k = 0;
            while ((x.most < 0 || k < x.most) && takes(x, static_cast<unsigned char>(p[k])))
                k++;
            for (; k >= x.least; k--) {
                if (walk(i + 1, p + k))
                    return true;
                if (out_)
                    return false;
            }
            return false;
        }
        }
    }

    bool anchored_;
    std::vector<Element> elements_;
    long steps_left_ = 0;
    bool out_ = false;
    const char *match_end_ = nullptr;
    const char *start_[RE_MAX_GROUPS] = {};
    const char *end_[RE_MAX_GROUPS] = {};
};

}  // namespace reference

#endif
