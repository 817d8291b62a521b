// The searches: the plan of a program and the choice of its engine, where
// a match can start, and the public entries that run an engine.
#include "engines.h"

#include <cstring>

const char *re_group_start[RE_MAX_GROUPS];
const char *re_group_end[RE_MAX_GROUPS];
const char *re_match_start;
const char *re_match_end;
bool re_gave_up;

// The one search in progress.
static ReSearch re_search;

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

ptrdiff_t re_held(const ReSearch *s, int g)
{
    const char *a = s->start[g];
    const char *b = s->end[g];
    return a != nullptr && b != nullptr && b > a ? b - a : 0;
}

// The elements a walk of the program can reach: up to its RE_END, or up
// to a byte that is no element, where every walk fails.
static const unsigned char *re_next_element(const unsigned char *e)
{
    int size = re_element_size(*e);
    return size == 0 || *e == RE_END ? nullptr : e + size;
}

// The characters the element takes in every match, one after the other,
// and whether what follows it in the program stands right after them.
static int re_fixed_width(const unsigned char *e, bool *fixed)
{
    *fixed = *e == RE_CHAR || *e == RE_ANY || *e == RE_SET;
    if (*fixed)
        return 1;
    if ((*e & RE_RANGE) != RE_RANGE || re_element_size(*e) == 0)
        return 0;
    ReRange range = re_get_range(e + re_element_size(*e) - 2);
    *fixed = range.extra == 0;
    return range.minimum;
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
        if (*y == (RE_SET | RE_STAR)) {
            for (int i = 0; i < RE_SET_BYTES; i++)
                if ((y[1 + i] & ~x[1 + i]) != 0)
                    return false;
            return true;
        }
    }
    return false;
}

const unsigned char *re_rest_after(const unsigned char *e)
{
    const unsigned char *next = e + re_element_size(*e);
    if (re_is_plain_star(*e))
        while (re_is_plain_star(*next) && re_star_covers(e, next))
            next += re_element_size(*next);
    return next;
}

int re_first_char(const unsigned char *e)
{
    while ((*e == RE_GROUP_START || *e == RE_GROUP_END) && e[1] < RE_MAX_GROUPS)
        e += 2;
    if ((*e == RE_CHAR || (*e == (RE_CHAR | RE_RANGE) && e[2] > 0)) && e[1] != 0)
        return e[1];
    return -1;
}

ReEngine re_choose_engine(const unsigned char *program)
{
#ifdef NUTR_PLAIN_WALK
    (void)program;
    return RE_ENGINE_PLAIN_WALK;
#else
    for (const unsigned char *e = program; e != nullptr; e = re_next_element(e))
        if ((*e & ~RE_STAR) == RE_BACKREF)
            return RE_ENGINE_BACKREF_WALK;
    return RE_ENGINE_MEMO_WALK;
#endif
}

void re_plan(const unsigned char *program, RePlan *plan)
{
    plan->program = program;
    plan->anchored = re_anchored;
    plan->engine = re_choose_engine(program);

    const unsigned char *e = program;
    while (*e == RE_GROUP_START)
        e += 2;
    bool fixed;
    int width = re_fixed_width(e, &fixed);
    plan->first = width > 0 && (*e & ~RE_RANGE) != RE_ANY ? e : nullptr;
    plan->first_run = plan->first != nullptr ? width : 1;
    for (int c = 0; c < 256; c++)
        plan->first_takes[c] = plan->first != nullptr && re_takes(e, static_cast<unsigned char>(c));
}

// Keeps set as the best so far if it holds fewer characters than the
// best, or as many taken in a longer run.
static void re_keep_fewer(const bool set[256], int run, bool best[256], int *best_count,
                          int *best_run)
{
    int count = 0;
    for (int c = 0; c < 256; c++)
        count += set[c];
    if (run == 0 || count > *best_count || (count == *best_count && run <= *best_run))
        return;
    memcpy(best, set, 256);
    *best_count = count;
    *best_run = run;
}

// An element that takes at least n characters of a set in every match
// gives a run of n of them; elements side by side that each do (group
// marks between them take nothing) give together a run of the sum of
// them, of the characters of all their sets.
int re_needed_run(const RePlan *plan, bool takes[256])
{
    int best_count = 257;
    int best_run = 0;
    bool alone[256];
    bool together[256] = {};
    int run = 0;
    memset(takes, 0, 256);
    for (const unsigned char *e = plan->program; e != nullptr; e = re_next_element(e)) {
        if (*e == RE_GROUP_START || *e == RE_GROUP_END)
            continue;
        bool fixed;
        int width = re_fixed_width(e, &fixed);
        if (width == 0) {
            re_keep_fewer(together, run, takes, &best_count, &best_run);
            memset(together, 0, sizeof together);
            run = 0;
            continue;
        }
        for (int c = 0; c < 256; c++) {
            alone[c] = re_takes(e, static_cast<unsigned char>(c));
            together[c] = together[c] || alone[c];
        }
        re_keep_fewer(alone, width, takes, &best_count, &best_run);
        run += width;
    }
    return best_run;
}

// The start positions are the text's start for an anchored program, the
// places of the character or set a match must begin with (where it must
// take several in a row, the places that begin such a run), or every
// place.
const char *re_next_start(const ReSearch *s, const char *p)
{
    const RePlan *plan = s->plan;
    if (plan->anchored)
        return p == s->text ? p : nullptr;
    const unsigned char *first = plan->first;
    if (first == nullptr)
        return p;
    if (plan->first_run <= 1 && (*first & ~RE_RANGE) == RE_CHAR)
        return strchr(p, first[1]);
    const unsigned char *u = reinterpret_cast<const unsigned char *>(p);
    int run = 0;
    for (; *u != 0; u++) {
        if (!plan->first_takes[*u])
            run = 0;
        else if (++run >= plan->first_run)
            return reinterpret_cast<const char *>(u + 1 - run);
    }
    return nullptr;
}

void re_begin_search(ReSearch *s, const char *text, const RePlan *plan)
{
    s->text = text;
    s->program = plan->program;
    s->plan = plan;
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        s->start[g] = nullptr;
        s->end[g] = nullptr;
    }
    s->match_start = nullptr;
    s->match_end = nullptr;
    s->work_left = LONG_MAX;
    s->out_of_work = false;
    s->shortest_first = false;
}

// Whether the n characters that the elements from e on take in every
// match stand at p (group marks between them take none).
static bool re_piece_at(const unsigned char *e, int n, const char *p)
{
    for (int k = 0; k < n; e += re_element_size(*e)) {
        bool fixed;
        for (int i = re_fixed_width(e, &fixed); i > 0 && k < n; i--, k++)
            if (!re_takes(e, static_cast<unsigned char>(p[k])))
                return false;
    }
    return true;
}

// Whether the text has a place for every piece of the program: the
// characters that elements side by side take in every match, one after
// the other; at the text's start for a piece an anchored program begins
// with, at its end for a piece the end of the text follows.  Asked before
// a search with back-references only: without it, many a text that lacks
// one would be searched to the end of the work limit.
static bool re_holds_pieces(const RePlan *plan, const char *text)
{
    ptrdiff_t length = static_cast<ptrdiff_t>(strlen(text));
    const unsigned char *piece = nullptr;
    int n = 0;
    bool at_start = plan->anchored;
    for (const unsigned char *e = plan->program; e != nullptr; e = re_next_element(e)) {
        if (*e == RE_GROUP_START || *e == RE_GROUP_END)
            continue;
        bool fixed;
        int width = re_fixed_width(e, &fixed);
        if (width > 0 && n == 0)
            piece = e;
        n += width;
        if (fixed && width > 0)
            continue;
        if (n > 0) {
            bool at_end = *e == RE_EOL;
            bool found = false;
            if (at_start || at_end)
                found = length >= n && (!at_start || !at_end || length == n) &&
                        re_piece_at(piece, n, at_start ? text : text + length - n);
            for (ptrdiff_t p = 0; !at_start && !at_end && !found && p + n <= length; p++)
                found = re_piece_at(piece, n, text + p);
            if (!found)
                return false;
        }
        n = 0;
        at_start = false;
    }
    return true;
}

static void re_publish_match(const ReSearch *s)
{
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        re_group_start[g] = s->start[g];
        re_group_end[g] = s->end[g];
    }
    re_match_start = s->match_start;
    re_match_end = s->match_end;
}

// Runs the planned program's engine on the text; yes_no frees a search
// with back-references to try its choices in any order.
static bool re_search_text(ReSearch *s, const char *text, const RePlan *plan, bool yes_no)
{
    re_begin_search(s, text, plan);
    bool found;
    if (plan->engine != RE_ENGINE_BACKREF_WALK) {
        found = re_walk_search(s) != 0;
    } else {
        s->work_left = RE_WORK_LIMIT;
        found = re_holds_pieces(plan, text) &&
                (yes_no ? re_backref_matches(s) : re_walk_search(s) != 0);
    }
    re_gave_up = !found && s->out_of_work;
    return found;
}

int re_step(const char *text, const unsigned char *program)
{
    RePlan plan;
    re_plan(program, &plan);
    if (plan.anchored)
        re_match_start = text;
    if (!re_search_text(&re_search, text, &plan, false))
        return 0;
    re_publish_match(&re_search);
    return 1;
}

bool re_matches(const char *text, const RePlan *plan)
{
    return re_search_text(&re_search, text, plan, true);
}

// The walk from one position, with the marks the last search left (a
// back-reference after element reads them), which it then updates.
int re_advance(const char *position, const unsigned char *element)
{
    RePlan plan;
    re_plan(element, &plan);
    plan.anchored = true;
    ReSearch *s = &re_search;
    re_begin_search(s, position, &plan);
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        s->start[g] = re_group_start[g];
        s->end[g] = re_group_end[g];
    }
    int found = re_walk(s, position, element);
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        re_group_start[g] = s->start[g];
        re_group_end[g] = s->end[g];
    }
    if (found)
        re_match_end = s->match_end;
    return found;
}

// Every match walks every element in order, so the plain characters of
// elements side by side that each take a set number of them (group marks
// and the end of the text take none) stand in every match as one text.
size_t re_needed_text(const unsigned char *program, bool (*allowed)(unsigned char), char *text,
                      size_t size)
{
    char run[4 * RE_PROGRAM_SIZE];
    char best[4 * RE_PROGRAM_SIZE];
    size_t run_length = 0;
    size_t best_length = 0;
    for (const unsigned char *e = program;; e = re_next_element(e)) {
        int copies = 0;      // of the element's character, in every match
        bool ends = true;    // whether what follows may stand apart
        if (e != nullptr) {
            switch (*e) {
            case RE_GROUP_START: case RE_GROUP_END: case RE_EOL:
                ends = false;
                break;
            case RE_CHAR:
                copies = 1;
                ends = false;
                break;
            case RE_CHAR | RE_RANGE: {
                ReRange range = re_get_range(e + 2);
                copies = range.minimum;
                ends = range.extra > 0;
                break;
            }
            }
            if (copies > 0 && (e[1] == 0 || !allowed(e[1]))) {
                copies = 0;
                ends = true;
            }
        }
        for (int i = 0; i < copies; i++) {
            if (run_length == sizeof run)
                break;
            run[run_length++] = static_cast<char>(e[1]);
        }
        if (ends || e == nullptr || run_length == sizeof run) {
            if (run_length > best_length) {
                memcpy(best, run, run_length);
                best_length = run_length;
            }
            run_length = 0;
        }
        if (e == nullptr)
            break;
    }
    if (size == 0)
        return 0;
    size_t n = best_length < size - 1 ? best_length : size - 1;
    memcpy(text, best, n);
    text[n] = 0;
    return n;
}
