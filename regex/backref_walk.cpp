// The failure memo of the memo walk for programs with back-references,
// within a bound of work, and the yes-or-no search for them.
//
// With back-references the walk from an element at a position depends
// also on the marks that back-references at or after it will read: the
// text of a group closed before the element, the start of one that is
// still open there.  So a failure is remembered with those (a closed
// group by its text, not where the text stands), and only a try with the
// same element, position and texts is left out: it would fail again.
// The memo holds RE_FAILURES of them; a failure that finds no room is
// simply not remembered.  Where the groups can be cut in very many ways
// the work is still large, so a search gives up after RE_WORK_LIMIT tries.
//
// re_matches needs only yes or no, so there the order is free.  The
// start positions are tried side by side, each with a small allowance of
// work, first with every repeat taking as little as it can, then as much;
// a start whose walk failed outright is done with, and the allowance of
// the others grows fourfold each round.  A match that some short choice
// of group texts gives (often all of them empty) or some long one is so
// found in a few tries wherever it starts, and a text without a match is
// answered as soon as every start has failed.
#include "engines.h"

#include <cstring>

// Works out, for each element of the program, which marks the walk from
// it on reads before it writes them itself, and whether it meets a repeat
// there.  A walk that meets none cannot branch: its failure costs no more
// to find again than to look up, and it is not remembered.
static void re_find_reads(ReSearch *s)
{
    static int offset[4 * RE_PROGRAM_SIZE];
    int count = 0;
    const unsigned char *e = s->program;
    for (; e != nullptr && e - s->program < 4 * RE_PROGRAM_SIZE; e = re_next_element(e))
        offset[count++] = static_cast<int>(e - s->program);
    // A program too long to follow has no failure remembered.
    s->program_length = e != nullptr ? 0 : offset[count - 1] + 1;
    uint16_t starts = 0;
    uint16_t ends = 0;
    bool repeats = false;
    for (int i = count - 1; i >= 0; i--) {
        e = s->program + offset[i];
        int size = re_element_size(*e);
        if ((*e & RE_RANGE) == RE_RANGE && size > 0)
            repeats = repeats || re_get_range(e + size - 2).extra > 0;
        else if ((*e & RE_STAR) == RE_STAR && size > 0)
            repeats = true;
        s->repeats_after[offset[i]] = repeats;
        if (size == 2 && *e != RE_CHAR && *e != (RE_CHAR | RE_STAR) && e[1] < RE_MAX_GROUPS) {
            uint16_t bit = static_cast<uint16_t>(1u << e[1]);
            if (*e == RE_GROUP_START)
                starts = static_cast<uint16_t>(starts & ~bit);
            else if (*e == RE_GROUP_END)
                ends = static_cast<uint16_t>(ends & ~bit);
            else {
                starts |= bit;
                ends |= bit;
            }
        }
        s->reads_start[offset[i]] = starts;
        s->reads_end[offset[i]] = ends;
    }
}

// The key of the walk from e at p: the marks it reads, a group whose
// both marks it reads by its text.
static void re_key(const ReSearch *s, ptrdiff_t row, const char *p, ReFailure *key)
{
    memset(key, 0, sizeof *key);
    key->search = s->serial;
    key->element = static_cast<uint16_t>(row);
    key->position = static_cast<int16_t>(p - s->text);
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        bool start = (s->reads_start[row] >> g) & 1;
        bool end = (s->reads_end[row] >> g) & 1;
        const char *mark = start ? s->start[g] : end ? s->end[g] : nullptr;
        if (start && end) {
            ptrdiff_t n = re_held(s, g);
            key->mark[g] = static_cast<int16_t>(n > 0 ? s->start[g] - s->text : 0);
            key->length[g] = static_cast<int16_t>(n);
        } else if (start || end) {
            key->mark[g] = static_cast<int16_t>(mark != nullptr ? mark - s->text : -1);
            key->length[g] = -1;
        }
    }
}

static bool re_same_key(const ReSearch *s, const ReFailure *a, const ReFailure *b)
{
    if (a->search != b->search || a->element != b->element || a->position != b->position)
        return false;
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        if (a->length[g] != b->length[g] ||
            (a->length[g] < 0 ? a->mark[g] != b->mark[g]
                              : memcmp(s->text + a->mark[g], s->text + b->mark[g],
                                       static_cast<size_t>(a->length[g])) != 0))
            return false;
    }
    return true;
}

// The slot of a key in the table: a hash of its element, position and
// marks, and of the texts of the groups kept by their texts.  (Hashing
// those from hashes of the text's beginnings, made once a search, was
// worth under 5% of a whole run.)
constexpr uint64_t RE_HASH_BASE = 0x100000001b3u;

static size_t re_key_slot(const ReSearch *s, const ReFailure *key)
{
    uint64_t h = key->element * 0x9e3779b97f4a7c15u ^ static_cast<uint16_t>(key->position);
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        uint64_t part = key->length[g] < 0 ? static_cast<uint16_t>(key->mark[g]) : 0;
        for (int i = 0; i < key->length[g]; i++)
            part = part * RE_HASH_BASE + static_cast<unsigned char>(s->text[key->mark[g] + i]);
        h = (h ^ part ^ static_cast<uint16_t>(key->length[g])) * RE_HASH_BASE;
    }
    return static_cast<size_t>(h ^ (h >> 29)) % RE_FAILURES;
}

constexpr int RE_PROBES = 4;

// The failure of the key in the table, with *known set, or else the
// room for it (nullptr for none).  A failure that finds no room is simply
// not remembered.
static ReFailure *re_find_failure(ReSearch *s, const ReFailure *key, bool *known)
{
    size_t slot = re_key_slot(s, key);
    *known = false;
    for (int i = 0; i < RE_PROBES; i++) {
        ReFailure *f = &s->failures[(slot + i) % RE_FAILURES];
        if (f->search != s->serial)
            return f;
        if (re_same_key(s, f, key)) {
            *known = true;
            return f;
        }
    }
    return nullptr;
}

// A new search: a serial no failure stored before has.
static void re_backref_prepare(ReSearch *s)
{
    re_find_reads(s);
    if (++s->serial == 0) {
        memset(s->failures, 0, sizeof s->failures);
        s->serial = 1;
    }
}

int re_backref_try(ReSearch *s, const char *p, const unsigned char *e)
{
    if (!s->memo_ready) {
        re_backref_prepare(s);
        s->memo_ready = true;
    }
    if (--s->work_left < 0) {
        s->out_of_work = true;
        return 0;
    }
    ptrdiff_t row = e - s->program;
    if (row >= s->program_length ||
        !s->repeats_after[row] || p - s->text >= RE_FAILURE_TEXT)
        return re_walk(s, p, e);
    ReFailure key;
    re_key(s, row, p, &key);
    bool known;
    ReFailure *room = re_find_failure(s, &key, &known);
    if (known)
        return 0;
    if (re_walk(s, p, e))
        return 1;
    // A walk cut short by the work limit has not failed.  The room may
    // have been taken by a failure met within the walk: it gives way.
    if (!s->out_of_work && room != nullptr)
        *room = key;
    return 0;
}

// Start positions looked at side by side; a text with more falls back to
// the walk's order.
constexpr int RE_SIDE_BY_SIDE = 256;

bool re_backref_matches(ReSearch *s)
{
    static const char *starts[RE_SIDE_BY_SIDE];
    int count = s->plan->anchored ? 1 : static_cast<int>(strnlen(s->text, RE_SIDE_BY_SIDE)) + 1;
    if (count > RE_SIDE_BY_SIDE)
        return re_walk_search(s) != 0;
    for (int i = 0; i < count; i++)
        starts[i] = s->text + i;
    long total = s->work_left;
    for (long allowance = 16; count > 0; allowance *= 4) {
        for (int order = 0; order < 2 && count > 0; order++) {
            s->shortest_first = order == 0;
            int left = 0;
            for (int i = 0; i < count; i++) {
                s->work_left = allowance < total ? allowance : total;
                s->out_of_work = false;
                long before = s->work_left;
                if (re_walk(s, starts[i], s->program))
                    return true;
                total -= before - s->work_left;
                if (s->out_of_work)
                    starts[left++] = starts[i];
                if (total <= 0) {
                    s->out_of_work = true;
                    return false;
                }
            }
            count = left;
        }
    }
    s->out_of_work = false;
    return false;
}
