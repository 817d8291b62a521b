// Runs one engine of the matcher on a text, and compares the engines with
// the tests' own backtracker (regex_reference.h): the answer, and for a
// match its start, end and group marks.
#ifndef NUTR_REGEX_ENGINES_TEST_H
#define NUTR_REGEX_ENGINES_TEST_H

#include "engines.h"
#include "regex_reference.h"

#include <gtest/gtest.h>

#include <climits>
#include <initializer_list>
#include <string>

struct Outcome {
    int found = 0;
    bool out_of_work = false;
    const char *match_start = nullptr;
    const char *match_end = nullptr;
    const char *start[RE_MAX_GROUPS] = {};
    const char *end[RE_MAX_GROUPS] = {};
};

// The search re_step makes with the given engine, with work tries at most
// (the engines that count them).
inline Outcome run_engine(ReEngine engine, const char *text, const unsigned char *program,
                          long work = LONG_MAX)
{
    static ReSearch s;
    RePlan plan;
    re_plan(program, &plan);
    plan.engine = engine;
    plan.work = work;
    plan.side_by_side = false;
    Outcome o;
    o.found = re_search_text(&s, text, &plan);
    o.out_of_work = s.out_of_work;
    o.match_start = s.match_start;
    o.match_end = s.match_end;
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        o.start[g] = s.start[g];
        o.end[g] = s.end[g];
    }
    return o;
}

// Compares every engine (each run through re_step's search, with its own
// choice of memo) and the entries re_step and re_matches with the tests'
// own backtracker, where that answers: the answer, and for a match its
// start, end and group marks.  Returns the backtracker's answer, or -1
// when it ran out of steps.
inline int expect_engines_agree(const unsigned char *program, const std::string &text,
                                const std::string &label, long reference_steps = 2000000)
{
    const char *t = text.c_str();
    reference::Backtracker backtracker(program, re_anchored);
    reference::Answer want = backtracker.search(t, reference_steps);
    if (want.gave_up)
        return -1;
    const char *where = label.c_str();
    // The bit memo answers only for programs without back-references; the
    // plain walk and the memo with group texts for any.
    RePlan chosen;
    re_plan(program, &chosen);
    ReEngine own = static_cast<ReEngine>(chosen.engine);
    for (ReEngine engine : {RE_ENGINE_PLAIN_WALK, own, RE_ENGINE_BACKREF_WALK}) {
        Outcome got = run_engine(engine, t, program, RE_WORK_LIMIT);
        if (got.out_of_work)
            continue;
        EXPECT_EQ(got.found, want.found) << where << " on \"" << text << "\" engine " << engine;
        if (got.found != want.found || !want.found)
            continue;
        EXPECT_EQ(got.match_start, want.match_start) << where << " on " << text << " engine " << engine;
        EXPECT_EQ(got.match_end, want.match_end) << where << " on " << text << " engine " << engine;
        for (const unsigned char *e = program; *e != RE_END; e += re_element_size(*e)) {
            if (*e == RE_GROUP_START) {
                EXPECT_EQ(got.start[e[1]], want.start[e[1]]) << where << " " << text << " engine " << engine;
            }
            if (*e == RE_GROUP_END) {
                EXPECT_EQ(got.end[e[1]], want.end[e[1]]) << where << " " << text << " engine " << engine;
            }
        }
    }
    const char *start_before = re_match_start;
    int stepped = re_step(t, program);
    if (!re_gave_up) {
        EXPECT_EQ(stepped, want.found) << where << " on \"" << text << "\" (re_step)";
        if (stepped && want.found) {
            EXPECT_EQ(re_match_start, want.match_start) << where << " on " << text;
            EXPECT_EQ(re_match_end, want.match_end) << where << " on " << text;
        }
        if (!stepped) {
            EXPECT_EQ(re_match_start, re_anchored ? t : start_before) << where << " " << text;
        }
    }
    RePlan plan;
    re_plan(program, &plan);
    bool yes = re_matches(t, &plan);
    if (!re_gave_up) {
        EXPECT_EQ(yes, want.found != 0) << where << " on \"" << text << "\" (re_matches)";
    }
    return want.found;
}

#endif
