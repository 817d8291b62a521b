// Runs one engine of the matcher on a text, and compares engines with the
// plain walk: the answer, and for a match its start, end and group marks.
#ifndef NUTR_REGEX_ENGINES_TEST_H
#define NUTR_REGEX_ENGINES_TEST_H

#include "engines.h"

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
    re_begin_search(&s, text, &plan);
    s.work_left = work;
    Outcome o;
    switch (engine) {
    case RE_ENGINE_PLAIN_WALK: o.found = re_plain_search(&s); break;
    case RE_ENGINE_MEMO_WALK: o.found = re_memo_search(&s); break;
    case RE_ENGINE_BACKREF_WALK: o.found = re_memo_search(&s); break;
    }
    o.out_of_work = s.out_of_work;
    o.match_start = s.match_start;
    o.match_end = s.match_end;
    for (int g = 0; g < RE_MAX_GROUPS; g++) {
        o.start[g] = s.start[g];
        o.end[g] = s.end[g];
    }
    return o;
}

// The plain walk, within a number of tries; out_of_work tells when it
// could not answer.
inline Outcome plain_walk(const char *text, const unsigned char *program, long work = 2000000)
{
    return run_engine(RE_ENGINE_PLAIN_WALK, text, program, work);
}

// Compares the search of every entry that can search the program (its
// own engine through re_step, the back-reference engine, which can search
// any program, and re_matches) with the plain walk, where that answers.
// Returns the walk's answer, or -1 when it ran out of tries.
inline int expect_engines_agree(const unsigned char *program, const std::string &text,
                                const std::string &label, long walk_work = 2000000)
{
    const char *t = text.c_str();
    Outcome want = plain_walk(t, program, walk_work);
    if (want.out_of_work)
        return -1;
    const char *where = label.c_str();
    ReEngine own = re_choose_engine(program);
    for (ReEngine engine : {own, RE_ENGINE_BACKREF_WALK}) {
        Outcome got = run_engine(engine, t, program, RE_WORK_LIMIT);
        if (got.out_of_work)
            continue;
        EXPECT_EQ(got.found, want.found) << where << " on \"" << text << "\" engine " << engine;
        if (got.found != want.found || !want.found)
            continue;
        EXPECT_EQ(got.match_start, want.match_start) << where << " on " << text;
        EXPECT_EQ(got.match_end, want.match_end) << where << " on " << text;
        for (const unsigned char *e = program; *e != RE_END; e += re_element_size(*e)) {
            if (*e == RE_GROUP_START) {
                EXPECT_EQ(got.start[e[1]], want.start[e[1]]) << where << " " << text;
            }
            if (*e == RE_GROUP_END) {
                EXPECT_EQ(got.end[e[1]], want.end[e[1]]) << where << " " << text;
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
