// What every match of a program holds, worked out once from the program
// into its plan: the pieces, each a run of characters that elements side
// by side take in every match, one after the other.  The search refuses a
// text without a place for each before its walk; re_needed_texts gives
// their plain texts and re_needed_run the set every match holds a run of,
// by which nutrscan passes over index lines unread.
#include "engines.h"

#include <algorithm>
#include <climits>
#include <cstring>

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

// The pieces, in order.  Group marks take no character and end no piece;
// a back-reference to a group the piece holds whole takes that text
// again; every other element ends its piece unless what follows it
// stands right after the characters it takes.  A piece an anchored
// program begins with stands at the text's start, one the end of the
// text follows at its end.  A piece is looked for first by its first
// back-reference or plain character, which few places of a text pass.
void re_plan_pieces(RePlan *plan)
{
    plan->piece_count = 0;
    int chars = 0, first = 0, lead = -1, n = 0, open[RE_MAX_GROUPS] = {}, close[RE_MAX_GROUPS] = {};
    unsigned opened = 0;  // the groups that begin in the piece
    bool at_start = plan->anchored;
    for (const unsigned char *e = plan->program; e != nullptr && plan->piece_count < RE_MAX_PIECES;
         e = re_next_element(e)) {
        bool marks = *e == RE_GROUP_START || *e == RE_GROUP_END || *e == RE_BACKREF;
        int g = marks ? e[1] : 0, width = 0, back = 0;
        bool fixed = g < RE_MAX_GROUPS;  // no walk passes a group beyond them
        if (fixed && *e == RE_GROUP_START) {
            open[g] = n;
            opened |= 1u << g;
        } else if (fixed && *e == RE_GROUP_END) {
            close[g] = n;
        } else if (fixed && *e == RE_BACKREF && (opened >> g & 1)) {  // closed before it
            width = close[g] - open[g];
            back = n - open[g];
        } else if (fixed) {
            width = re_fixed_width(e, &fixed);
        }
        for (int i = 0; i < width; i++, n++)
            if (chars < RE_PROGRAM_SIZE && n < SHRT_MAX) {
                lead = lead < 0 && (back > 0 || (*e & ~RE_RANGE) == RE_CHAR) ? chars : lead;
                plan->piece_chars[chars++] = {e, static_cast<short>(n), static_cast<short>(back)};
            }
        if (fixed)
            continue;
        if (n > 0) {
            plan->pieces[plan->piece_count++] = {first, chars - first, lead, n, at_start,
                                                 *e == RE_EOL};
            first = chars;
        }
        n = 0;
        lead = -1;
        opened = 0;
        at_start = false;
    }
}

// Whether the test of a piece's character passes where the piece stands at p.
static bool re_test(const RePieceChar &c, const char *p)
{
    return c.back > 0 ? p[c.offset] == p[c.offset - c.back]
                      : re_takes(c.element, static_cast<unsigned char>(p[c.offset]));
}

// The first place from at to last where the piece's lead test passes,
// a back-reference's or a plain character's, else last + 1.
static ptrdiff_t re_next_lead(const RePieceChar &t, const char *text, ptrdiff_t at, ptrdiff_t last)
{
    const unsigned char *q = reinterpret_cast<const unsigned char *>(text + t.offset);
    while (at <= last && (t.back > 0 ? q[at] != q[at - t.back] : q[at] != t.element[1]))
        at++;
    return at;
}

// Whether the text has a place for every piece, in order: each piece of
// a match stands after the one before it, so each is looked for after
// the first place of the one before.
bool re_holds_pieces(const RePlan *plan, const char *text)
{
    ptrdiff_t length = static_cast<ptrdiff_t>(strlen(text));
    ptrdiff_t from = 0;
    for (int i = 0; i < plan->piece_count; i++) {
        const RePiece &piece = plan->pieces[i];
        ptrdiff_t at = piece.at_start ? 0 : piece.at_end ? length - piece.span : from;
        ptrdiff_t last = piece.at_start || piece.at_end ? at : length - piece.span;
        if (at < from || last + piece.span > length ||
            (piece.at_start && piece.at_end && length != piece.span))
            return false;
        const RePieceChar *c = plan->piece_chars + piece.first;
        for (;; at++) {
            if (piece.lead >= 0)
                at = re_next_lead(plan->piece_chars[piece.lead], text, at, last);
            int k = 0;
            while (at <= last && k < piece.count && re_test(c[k], text + at))
                k++;
            if (at > last)
                return false;
            if (k == piece.count)
                break;
        }
        from = at + piece.span;
    }
    return true;
}

// The plain characters that tests at places one after the other take
// make a text of every match, in the order of the pieces.
void re_needed_texts(const RePlan *plan, bool (*allowed)(unsigned char),
                     void (*found)(const char *text, size_t length, void *data), void *data)
{
    char run[RE_PROGRAM_SIZE];
    for (int i = 0; i < plan->piece_count; i++) {
        const RePieceChar *c = plan->piece_chars + plan->pieces[i].first;
        for (int k = 0, n = 0; k < plan->pieces[i].count; n = 0) {
            while (k < plan->pieces[i].count && c[k].back == 0 &&
                   (*c[k].element & ~RE_RANGE) == RE_CHAR && allowed(c[k].element[1]))
                run[n++] = static_cast<char>(c[k++].element[1]);
            if (n > 0)
                found(run, static_cast<size_t>(n), data);
            k += n == 0;  // no plain character there
        }
    }
}

// Keeps the set as the best so far if it holds fewer characters than the
// best, or as many in a longer run.
static void re_keep_fewer(const bool set[256], int run, bool best[256], int *best_count,
                          int *best_run)
{
    int count = static_cast<int>(std::count(set, set + 256, true));
    if (run == 0 || count > *best_count || (count == *best_count && run <= *best_run))
        return;
    memcpy(best, set, 256);
    *best_count = count;
    *best_run = run;
}

// A run of the characters of one element, and a whole piece of the
// characters of all its elements: a back-reference's characters are
// characters of the piece already.
int re_needed_run(const RePlan *plan, bool takes[256])
{
    int best_count = 257, best_run = 0;
    memset(takes, 0, 256);
    for (int i = 0; i < plan->piece_count; i++) {
        const RePieceChar *c = plan->piece_chars + plan->pieces[i].first;
        bool alone[256], together[256] = {};
        for (int k = 0, run = 1, n = plan->pieces[i].count; k < n; k += run, run = 1) {
            while (k + run < n && c[k + run].element == c[k].element && c[k].back == 0)
                run++;
            for (int x = 0; x < 256 && c[k].back == 0; x++) {
                alone[x] = re_takes(c[k].element, static_cast<unsigned char>(x));
                together[x] = together[x] || alone[x];
            }
            if (c[k].back == 0)
                re_keep_fewer(alone, run, takes, &best_count, &best_run);
        }
        re_keep_fewer(together, plan->pieces[i].count, takes, &best_count, &best_run);
    }
    return best_run;
}
