// What every match of a program holds, worked out from the program alone:
// the characters elements take in every match, one after the other (the
// pieces), the plain texts among them (re_needed_texts) and the set
// of which every match holds a run (re_needed_run).  The search uses the
// pieces to refuse a text before its walk, nutrscan the needed texts and
// run to pass over index lines unread.
#include "engines.h"

#include <cstring>

// The characters the element takes in every match, one after the other,
// and whether what follows it in the program stands right after them.
int re_fixed_width(const unsigned char *e, bool *fixed)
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

// The first place from from on where the n characters of the piece at e
// stand in the text of the given length, or -1.
static ptrdiff_t re_find_piece(const unsigned char *e, int n, const char *text, ptrdiff_t from,
                               ptrdiff_t length)
{
    for (ptrdiff_t p = from; p + n <= length; p++)
        if (re_piece_at(e, n, text + p))
            return p;
    return -1;
}

// Whether the text has a place for every piece of the program, in the
// program's order: the characters that elements side by side take in
// every match, one after the other; at the text's start for a piece an
// anchored program begins with, at its end for a piece the end of the
// text follows.  Each piece of a match stands after the one before it,
// so each is looked for after the first place of the one before.
bool re_holds_pieces(const RePlan *plan, const char *text)
{
    ptrdiff_t length = static_cast<ptrdiff_t>(strlen(text));
    ptrdiff_t from = 0;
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
            ptrdiff_t at = at_start ? 0 : at_end ? length - n
                                                 : re_find_piece(piece, n, text, from, length);
            if (at < from || at + n > length || (at_start && at_end && length != n) ||
                !re_piece_at(piece, n, text + at))
                return false;
            from = at + n;
        }
        n = 0;
        at_start = false;
    }
    return true;
}

// Every match walks every element in order, so the plain characters of
// elements side by side that each take a set number of them (group marks
// and the end of the text take none) stand in every match as one text,
// and the texts of the program stand in its order.
void re_needed_texts(const unsigned char *program, bool (*allowed)(unsigned char),
                     void (*found)(const char *text, size_t length, void *data), void *data)
{
    char run[4 * RE_PROGRAM_SIZE];
    size_t run_length = 0;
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
        for (int i = 0; i < copies && run_length < sizeof run; i++)
            run[run_length++] = static_cast<char>(e[1]);
        if (ends || e == nullptr || run_length == sizeof run) {
            if (run_length > 0)
                found(run, run_length, data);
            run_length = 0;
        }
        if (e == nullptr)
            break;
    }
}
