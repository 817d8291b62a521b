// libFuzzer target for the pattern compiler and matcher.
//
// The input is a pattern and a text: the pattern runs up to the first byte
// 0 or 1, the text is what follows it.  After byte 0 the pattern is
// compiled with delimiter 0, as the food search does; after byte 1 with
// '/' as the delimiter.  The program buffer is the food search's 256
// bytes and lasts from one input to the next, so an empty pattern reuses
// whatever the last one left.  Besides the sanitizers' own checks, the
// target stops on an error number the compiler does not have, a program
// that is not well-formed, a match outside its text, and a search whose
// answer, match or group marks differ from those of the tests' own
// backtracker (tests/unit/regex_reference.h), which shares no code with
// the matcher.
//
// Every engine that can search the program (the plain walk, its own, and
// the back-reference engine, which can search any), re_step and the
// yes-or-no entry are compared with the backtracker, where it finishes
// within a number of steps.  Texts are cut to 255 bytes (food names are
// at most 119).
#include "engines.h"
#include "regex.h"
#include "../tests/unit/regex_reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr size_t MAX_PATTERN = 4096;
constexpr size_t MAX_TEXT = 255;

unsigned char program[RE_PROGRAM_SIZE];

bool known_error(int err)
{
    static const int errors[] = {0, 11, 16, 25, 36, 41, 42, 43, 44, 45, 46, 49, 50};
    for (int e : errors)
        if (err == e)
            return true;
    return false;
}

// Every element known, its operands in range, RE_END inside the buffer.
bool well_formed(const unsigned char *p, const unsigned char *end)
{
    while (p < end) {
        int size = re_element_size(*p);
        if (size == 0 || p + size > end)
            return false;
        switch (*p) {
        case RE_END:
            return true;
        case RE_GROUP_START: case RE_GROUP_END: case RE_BACKREF: case RE_BACKREF | RE_STAR:
            if (p[1] >= RE_MAX_GROUPS)
                return false;
            break;
        }
        if ((*p & ~RE_RANGE) == RE_SET && (p[1] & 1) != 0)
            return false;
        if ((*p & RE_RANGE) == RE_RANGE) {
            unsigned char minimum = p[size - 2];
            unsigned char maximum = p[size - 1];
            if (minimum > 254 || (maximum != RE_NO_UPPER_BOUND && maximum < minimum))
                return false;
        }
        p += size;
    }
    return false;
}

ReSearch search;

// The search of text with the engine, within work tries.
int run_engine(ReEngine engine, const char *text, const unsigned char *prog, long work)
{
    RePlan plan;
    re_plan(prog, &plan);
    plan.engine = engine;
    plan.work = work;
    plan.side_by_side = false;
    return re_search_text(&search, text, &plan);
}

// Whether every engine, re_step and re_matches agree with the tests'
// backtracker: the answer, and for a match its start, end and group
// marks.  A search that gave up is not compared.
bool agrees_with_reference(const char *text, const unsigned char *prog, bool anchored)
{
    reference::Backtracker backtracker(prog, anchored);
    reference::Answer want = backtracker.search(text, 200000);
    if (want.gave_up)
        return true;
    RePlan chosen;
    re_plan(prog, &chosen);
    ReEngine own = static_cast<ReEngine>(chosen.engine);
    for (ReEngine engine : {RE_ENGINE_PLAIN_WALK, own, RE_ENGINE_BACKREF_WALK}) {
        int found = run_engine(engine, text, prog, RE_WORK_LIMIT);
        if (search.out_of_work)
            continue;
        if (found != want.found)
            return false;
        if (!found)
            continue;
        if (search.match_start != want.match_start || search.match_end != want.match_end)
            return false;
        for (const unsigned char *e = prog; *e != RE_END; e += re_element_size(*e)) {
            if (*e == RE_GROUP_START && search.start[e[1]] != want.start[e[1]])
                return false;
            if (*e == RE_GROUP_END && search.end[e[1]] != want.end[e[1]])
                return false;
        }
    }
    RePlan plan;
    re_plan(prog, &plan);
    bool yes = re_matches(text, &plan);
    if (!re_gave_up && yes != (want.found != 0))
        return false;
    int stepped = re_step(text, prog);
    if (!re_gave_up && stepped != want.found)
        return false;
    return true;
}

// A heap copy of exactly n bytes and a terminating zero, so a read past
// either string shows under AddressSanitizer.
char *copy_string(const uint8_t *data, size_t n)
{
    char *s = static_cast<char *>(malloc(n + 1));
    if (s == nullptr)
        abort();
    memcpy(s, data, n);
    s[n] = 0;
    return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    size_t cut = 0;
    while (cut < size && data[cut] != 0 && data[cut] != 1)
        cut++;
    int delimiter = cut < size && data[cut] == 1 ? '/' : 0;
    size_t pattern_length = cut < MAX_PATTERN ? cut : MAX_PATTERN;
    size_t rest = cut < size ? size - cut - 1 : 0;
    size_t text_length = rest < MAX_TEXT ? rest : MAX_TEXT;

    char *pattern = copy_string(data, pattern_length);
    char *text = copy_string(data + size - rest, text_length);

    int err = re_compile(pattern, program, program + RE_PROGRAM_SIZE, delimiter);
    if (!known_error(err))
        __builtin_trap();
    if (err == 0) {
        if (!well_formed(program, program + RE_PROGRAM_SIZE))
            __builtin_trap();
        int found = re_step(text, program);
        const char *start = re_match_start;
        const char *end = re_match_end;
        if (found && (start < text || start > end || end > text + strlen(text)))
            __builtin_trap();
        if (!agrees_with_reference(text, program, re_anchored))
            __builtin_trap();
    }
    free(pattern);
    free(text);
    return 0;
}
