// The searches: the one choice of how a program is searched, its plan,
// where a match can start, and the public entries that run the walk.
#include "engines.h"

#include <cstring>

const char *re_group_start[RE_MAX_GROUPS];
const char *re_group_end[RE_MAX_GROUPS];
const char *re_match_start;
const char *re_match_end;
bool re_gave_up;

// The one search in progress.
static ReSearch re_search;

// Every search first refuses a text without a place for each piece, in
// order: a few scans of the text, where a walk of a chain such as
// E.*A.*R.*J tries each common letter at each place (a fifth of a whole
// run on the synthetic database).  Without back-references the bit memo
// keeps every search within O(program x text) tries, in the walk's order,
// so that order serves both entries.  With them the memo of group texts
// may still meet very many cuts of the groups: such a search gives up
// after RE_WORK_LIMIT tries, and where only yes or no is asked tries its
// starts side by side.
void re_choose(const unsigned char *program, bool positions, RePlan *plan)
{
    bool back_references = false;
    for (const unsigned char *e = program; e != nullptr; e = re_next_element(e))
        back_references = back_references || (*e & ~RE_STAR) == RE_BACKREF;
    plan->engine = back_references ? RE_ENGINE_BACKREF_WALK : RE_ENGINE_MEMO_WALK;
    plan->work = back_references ? RE_WORK_LIMIT : LONG_MAX;
    plan->side_by_side = back_references && !positions;
#ifdef NUTR_PLAIN_WALK
    plan->engine = RE_ENGINE_PLAIN_WALK;
#endif
}

// The plan of a search: the choice, and the pieces every match holds.
static void re_plan_search(const unsigned char *program, bool positions, RePlan *plan)
{
    plan->program = program;
    plan->anchored = re_anchored;
    re_choose(program, positions, plan);
    re_plan_pieces(plan);
}

void re_plan(const unsigned char *program, RePlan *plan)
{
    re_plan_search(program, false, plan);
}

void re_begin_search(ReSearch *s, const char *text, const RePlan *plan)
{
    s->text = text;
    s->program = plan->program;
    s->plan = plan;
    memset(s->start, 0, sizeof s->start);
    memset(s->end, 0, sizeof s->end);
    s->match_start = nullptr;
    s->match_end = nullptr;
    s->work_left = plan->work;
    s->out_of_work = false;
    s->shortest_first = false;
    s->memo_ready = false;
}

bool re_search_text(ReSearch *s, const char *text, const RePlan *plan)
{
    re_begin_search(s, text, plan);
    bool found = re_holds_pieces(plan, text) &&
                 (plan->side_by_side ? re_backref_matches(s) : re_walk_search(s) != 0);
    re_gave_up = !found && s->out_of_work;
    return found;
}

int re_step(const char *text, const unsigned char *program)
{
    RePlan plan;
    re_plan_search(program, true, &plan);
    if (plan.anchored)
        re_match_start = text;
    if (!re_search_text(&re_search, text, &plan))
        return 0;
    memcpy(re_group_start, re_search.start, sizeof re_group_start);
    memcpy(re_group_end, re_search.end, sizeof re_group_end);
    re_match_start = re_search.match_start;
    re_match_end = re_search.match_end;
    return 1;
}

bool re_matches(const char *text, const RePlan *plan)
{
    return re_search_text(&re_search, text, plan);
}

// The walk from one position, with the marks the last search left (a
// back-reference after element reads them), which it then updates.
int re_advance(const char *position, const unsigned char *element)
{
    RePlan plan;
    re_plan_search(element, true, &plan);
    plan.anchored = true;
    ReSearch *s = &re_search;
    re_begin_search(s, position, &plan);
    memcpy(s->start, re_group_start, sizeof s->start);
    memcpy(s->end, re_group_end, sizeof s->end);
    int found = re_walk(s, position, element);
    memcpy(re_group_start, s->start, sizeof re_group_start);
    memcpy(re_group_end, s->end, sizeof re_group_end);
    if (found)
        re_match_end = s->match_end;
    return found;
}

