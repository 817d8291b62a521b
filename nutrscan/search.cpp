#include "search.h"

#include <algorithm>
#include <cstring>

#include "aliases.h"
#include "errors.h"
#include "records.h"
#include "program.h"
#include "regex.h"
#include "run.h"
#include "terminal.h"
#include "text.h"

char food_name[FOOD_NAME_SIZE];
FieldReader index_fields;
bool name_matched;

static char index_line[LINE_BUFFER_SIZE];
static unsigned char re_program[RE_PROGRAM_SIZE];
static RePlan re_program_plan;
static short match_count;
// The index is read from end to end in large blocks.
static char index_block[1 << 16];
static TextReader index_text = {-1, INDEX_FILE_NAME, index_block, sizeof index_block,
                                0, 0, 0, 0, 0, false, false};
// The pattern, upper-cased: the argument itself stays as it was given.
static char pattern[PATTERN_SIZE];
// The texts that every name the pattern matches holds, in the pattern's
// order, one after the other in bytes.
struct NeededTexts {
    char bytes[LINE_BUFFER_SIZE];
    size_t start[RE_PROGRAM_SIZE];
    size_t length[RE_PROGRAM_SIZE];
    int count;
    size_t used;
};
static NeededTexts needed;
// Whether some index lines show by their bytes that their names cannot
// match (see plan_index_passes): by the second byte of the line, or by
// the lack of the run needed_run in the name.
static bool filter_lines;
static bool first_known;
static bool first_refused[256];
static NameRun needed_run;
// Whether the lines that lack the run are passed a block at a time.
static bool run_by_blocks;
// How often each filter of lines (each needed text; the test of the
// first byte and the run) was asked for the next line that may match, and
// how often it passed over a line, while the first block's worth of the
// index was read; after that a filter that passed over lines in fewer
// than an eighth of its calls is dropped.  A needed text that nearly
// every name holds, as the W of W[^AEIOU]W, costs a look at each line and
// passes over none (0.85x to 0.9x as long without it), and so does a run
// of a set of nearly every character, as that of \(.\)\1\1\1 (0.8x as
// long without the run's test, bundled database).
static int text_calls[RE_PROGRAM_SIZE], text_moves[RE_PROGRAM_SIZE];
static int line_test_calls, line_test_moves;
static bool filters_judged;
// The names the matcher gave up on, and where the line of the last of
// them ends in the index.
static int passed_over;
static long long last_given_up_end = -1;

// Every character of a name stands in its index line as it stands in the
// name, but the comma: a name holds its commas one at a time, while the
// line may hold two in the place of one.
static bool stands_in_the_line(unsigned char c)
{
    return c != ',';
}

// Keeps a text the matcher found, cut to the room left: a part of a
// needed text is needed too, and a text left out only lets more lines
// through to the matcher.
static void keep_needed(const char *text, size_t length, void *data)
{
    NeededTexts *texts = static_cast<NeededTexts *>(data);
    if (length > sizeof texts->bytes - texts->used)
        length = sizeof texts->bytes - texts->used;
    if (texts->count == RE_PROGRAM_SIZE || length == 0)
        return;
    memcpy(texts->bytes + texts->used, text, length);
    texts->start[texts->count] = texts->used;
    texts->length[texts->count++] = length;
    texts->used += length;
}

static void find_needed(const RePlan *plan, NeededTexts *texts)
{
    texts->count = 0;
    texts->used = 0;
    re_needed_texts(plan, stands_in_the_line, keep_needed, texts);
}

// The C library looks for a text of two characters a byte at a time,
// for one by a faster scan: so each of the two is looked for alone
// (^[A-Z]*QQ 1.50x -> 0.99x of grep -c on the synthetic database).
static void split_pairs(NeededTexts *texts)
{
    for (int i = texts->count - 1; i >= 0 && texts->count < RE_PROGRAM_SIZE; i--) {
        if (texts->length[i] != 2)
            continue;
        for (int k = texts->count; k > i + 1; k--) {
            texts->start[k] = texts->start[k - 1];
            texts->length[k] = texts->length[k - 1];
        }
        texts->count++;
        texts->length[i] = 1;
        texts->start[i + 1] = texts->start[i] + 1;
        texts->length[i + 1] = 1;
    }
}

size_t needed_text(const unsigned char *program, char *text, size_t size)
{
    static NeededTexts texts;
    static RePlan plan;
    re_plan(program, &plan);
    find_needed(&plan, &texts);
    int longest = -1;
    for (int i = 0; i < texts.count; i++)
        if (longest < 0 || texts.length[i] > texts.length[longest])
            longest = i;
    if (size == 0)
        return 0;
    size_t n = longest < 0 ? 0 : texts.length[longest];
    if (n > size - 1)
        n = size - 1;
    if (n > 0)
        memcpy(text, texts.bytes + texts.start[longest], n);
    text[n] = 0;
    return n;
}

// A pattern that must match from the start of a name, with a character
// of a set, matches no name that begins with another; and the name of an
// index line begins with the line's second byte, unless that byte is a
// comma (commas after the opening quote are lost), a newline or a zero
// (no name), or a carriage return (dropped; the reader never passes over
// a line that holds one).  So a line with any other byte there that the
// set lacks is passed over.  Returns false, with no byte refused, for a
// pattern that can begin otherwise.
bool first_byte_filter(const RePlan *plan, bool refused[256])
{
    bool known = plan->piece_count > 0 && plan->pieces[0].at_start && plan->pieces[0].count > 0;
    const RePieceChar *first = known ? plan->piece_chars + plan->pieces[0].first : nullptr;
    known = known && first->back == 0 && (*first->element & ~RE_RANGE) != RE_ANY;
    for (int c = 0; c < 256; c++) {
        bool layout = c == ',' || c == '\n' || c == '\0';
        refused[c] = known && !layout && !re_takes(first->element, static_cast<unsigned char>(c));
    }
    return known;
}

void compile_pattern(const char *pattern, unsigned char *program, unsigned char *program_end)
{
    int err = re_compile(pattern, program, program_end, 0);
    if (err != 0)
        fail(1, "REGERR! - %d", err);
}

// The piece of the plan with the most tests that index lines can be
// tested by a block at a time, among its first NAME_PIECE_SPAN places:
// characters of sets of no more than half the bytes and NAME_SET_RANGES
// ranges (or of the low seven bits of bytes), and those a back-reference
// copies from at most NAME_TEST_DISTANCE places before.  The characters
// of a piece stand one per place from its start.  Returns its number of
// tests, 0 for none.
int needed_piece(const RePlan *plan, NameRun &piece)
{
    int best = 0;
    static NameRun candidate;
    for (int i = 0; i < plan->piece_count; i++) {
        const RePieceChar *c = plan->piece_chars + plan->pieces[i].first;
        int n = std::min(plan->pieces[i].count, NAME_PIECE_SPAN);
        if (n == 0)
            continue;
        prepare_name_piece(candidate, n);
        for (int k = 0; k < n; k++) {
            if (c[k].back > 0) {
                add_piece_equal(candidate, k, c[k].back);
            } else if ((*c[k].element & ~RE_RANGE) != RE_ANY) {
                // A set of most bytes passes over too few lines to pay
                // for its test.
                bool takes[256];
                for (int x = 0; x < 256; x++)
                    takes[x] = re_takes(c[k].element, static_cast<unsigned char>(x));
                if (std::count(takes, takes + 256, true) <= 128)
                    add_piece_set(candidate, k, takes);
            }
        }
        if (candidate.tests > best) {
            best = candidate.tests;
            piece = candidate;
        }
    }
    return best;
}

// The character every match holds most often (at least three times),
// with that number: the plain characters of the pieces, and those their
// back-references copy from them, stand at distinct places of a match.
// Returns 0 where none is held three times.
int needed_count(const RePlan *plan, unsigned char *counted)
{
    int counts[256] = {};
    for (int i = 0; i < plan->piece_count; i++) {
        const RePieceChar *c = plan->piece_chars + plan->pieces[i].first;
        for (int k = 0; k < plan->pieces[i].count; k++) {
            int from = k;  // the place the character is a copy of
            while (c[from].back > 0 && c[from].back <= from)
                from -= c[from].back;
            if (c[from].back == 0 && (*c[from].element & ~RE_RANGE) == RE_CHAR)
                counts[c[from].element[1]]++;
        }
    }
    int best = 0;
    for (int x = 1; x < 256; x++) {
        if (counts[x] > best) {
            best = counts[x];
            *counted = static_cast<unsigned char>(x);
        }
    }
    return best >= 3 ? best : 0;
}

// The set every name the program matches is made of, for a program tied
// to both ends of the name: the characters its elements take (a
// back-reference takes them again).  False for any other program.
bool whole_name_set(const RePlan *plan, bool takes[256])
{
    memset(takes, 0, 256);
    const unsigned char *e = plan->program;
    bool ends_at_end = false;
    for (; *e != RE_END; e += re_element_size(*e)) {
        if (re_element_size(*e) == 0)
            return false;
        ends_at_end = *e == RE_EOL;
        if (*e == RE_GROUP_START || *e == RE_GROUP_END || (*e & ~RE_STAR) == RE_BACKREF ||
            *e == RE_EOL)
            continue;
        for (int c = 1; c < 256; c++)
            takes[c] = takes[c] || re_takes(e, static_cast<unsigned char>(c));
    }
    return plan->anchored && ends_at_end;
}

void plan_index_passes(const RePlan *plan)
{
    find_needed(plan, &needed);
    split_pairs(&needed);
    first_known = first_byte_filter(plan, first_refused);
    bool needed_set[256];
    int run = re_needed_run(plan, needed_set);
    prepare_name_run(needed_run, needed_set, run);
    // A piece in place of the run where it makes more tests than the run
    // is long, or tests bytes equal to those a back-reference copies,
    // which few names hold (W[^AEIOU]W: W, a set, W; \(...\)\1: three
    // bytes each equal to the one three before it).
    static NameRun piece;
    int tests = needed_piece(plan, piece);
    bool equal = false;
    for (int t = 0; t < tests; t++)
        equal = equal || piece.test[t].distance > 0;
    if (tests > run || (tests > 0 && equal)) {
        needed_run = piece;
        run = piece.piece_span;
    }
    // A character every match holds three times or more, where what is
    // left is a run of one and there is no needed text, which passes over
    // lines faster than a count of each line can (ten commas: every name
    // holds one, few ten; a comma is no needed text).
    unsigned char counted = 0;
    int count = needed_count(plan, &counted);
    if (count > 0 && run <= 1 && needed.count == 0) {
        prepare_name_count(needed_run, counted, count);
        run = count;
    }
    // A program tied to both ends whose characters are a set of fewer than
    // half the bytes: no name with another byte can match (^[A-Z]*$:
    // names of capital letters alone).
    bool whole[256];
    if (whole_name_set(plan, whole) && std::count(whole, whole + 256, true) < 128) {
        prepare_whole_name(needed_run, whole);
        run = 1;
    }
    filter_lines = first_known || run > 0;
    memset(text_calls, 0, sizeof text_calls);
    memset(text_moves, 0, sizeof text_moves);
    line_test_calls = line_test_moves = 0;
    filters_judged = false;
    // Where the name's first byte is known, a line is mostly passed by
    // that byte alone, which costs less than the block's test of every
    // byte (^A.*Z$ ran 1.2x to 1.4x as long with it).
    run_by_blocks = run > 0 && !first_known;
}

// Drops the filters that passed over lines in fewer than an eighth of
// their calls.
static void judge_filters()
{
    filters_judged = true;
    int kept = 0;
    for (int i = 0; i < needed.count; i++) {
        if (text_moves[i] * 8 < text_calls[i])
            continue;
        needed.start[kept] = needed.start[i];
        needed.length[kept++] = needed.length[i];
    }
    needed.count = kept;
    if (line_test_moves * 8 < line_test_calls) {
        needed_run.run = 0;
        run_by_blocks = false;
        filter_lines = false;
    }
}

// Whether the index line from line to its newline is one whose bytes
// show that its name cannot match.
static bool line_cannot_match(const char *line, const char *newline)
{
    if (first_known && first_refused[static_cast<unsigned char>(line[1])])
        return true;
    return needed_run.run > 0 && !index_name_may_hold(line, newline, needed_run);
}

bool read_index_line(TextReader &text, char *line, bool pass_over)
{
    if (pass_over) {
        // Each text passes over the lines without it, up to a line that
        // holds it; the line is passed on once it holds them all, so a
        // text most names hold costs a look at the line and a rare one
        // passes over the lines between its places.
        for (bool moved = true; moved;) {
            moved = false;
            for (int i = 0; i < needed.count; i++) {
                long long before = text_position(text);
                skip_lines_without(text, needed.bytes + needed.start[i], needed.length[i]);
                text_calls[i]++;
                text_moves[i] += text_position(text) != before;
                moved = moved || text_position(text) != before;
            }
            moved = moved && needed.count > 1;
        }
        long long before = text_position(text);
        if (filter_lines)
            skip_lines_where(text, line_cannot_match, run_by_blocks ? &needed_run : nullptr);
        line_test_calls++;
        line_test_moves += text_position(text) != before;
    }
    LineRead read = read_line(text, line, LINE_BUFFER_SIZE);
    if (pass_over && !filters_judged && text_position(text) >= (1 << 16))
        judge_filters();
    if (read == LINE_LONG)
        skip_rest_of_line(text);
    return read != LINE_END;
}

// Reads the next index line into food_name and index_fields.  Returns -1
// at the end of the index, 1 when the name matches the pattern, else 0.
// A line whose name never closes is malformed and matches nothing.
static int read_index_entry()
{
    if (!read_index_line(index_text, index_line, true)) {
        // An index that cannot be read to its end is no index to search.
        if (index_text.failed)
            fail(1, "File read error on file ahindex.dat\n");
        return -1;
    }
    if (!read_quoted_name(index_line, index_fields, food_name))
        return 0;
    if (re_matches(food_name, &re_program_plan))
        return 1;
    // A name the matcher gave up on is counted once, however often a step
    // back reads it again.
    if (re_gave_up && text_position(index_text) > last_given_up_end) {
        passed_over++;
        last_given_up_end = text_position(index_text);
    }
    return 0;
}

int names_passed_over()
{
    return passed_over;
}

enum Answer { SHOW, SKIP, BACK };

static void quit_search()
{
    finish_search();
    end_program(0);
}

static Answer ask_about_food()
{
    if (extra_line_due())
        putchar('\n');
    fflush(stdout);
    run.column_count = 0;
    fputs("List ", stderr);
    fputs(food_name, stderr);
    fputs("? ", stderr);
    int key = read_key();
    if (key >= 'A' && key <= 'Z')
        key = key - 'A' + 'a';
    fputs("\n", stderr);
    if (key == 'y')
        return SHOW;
    // No key to be had ends the questions as q does.
    if (key == 'q' || key < 0)
        quit_search();
    if (key == 'p')
        return BACK;
    return SKIP;
}

// Sets the scan back so that its next question is about the match before
// the one just asked about.
static void step_back()
{
    match_count--;
    if (!seek_text(index_text, 0))
        fail(1, "File read error on file ahindex.dat\n");
    if (match_count <= 0) {
        match_count = 0;
        return;
    }
    match_count--;
    for (short passed = 0; passed < match_count;) {
        int found = read_index_entry();
        if (found < 0)
            break;
        passed = static_cast<short>(passed + found);
    }
}

void close_index()
{
    close_text(index_text);
}

void search_foods()
{
    copy_text(pattern, run.food_pattern, sizeof pattern);
    for (char *p = pattern; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    run.food_pattern = pattern;

    if (!open_text(index_text, INDEX_FILE_NAME, index_block, sizeof index_block))
        fail(1, "Can't open ahindex.dat, run tabulix!\n");

    find_alias();

    match_count = 0;
    compile_pattern(run.food_pattern, re_program, re_program + RE_PROGRAM_SIZE);
    re_plan(re_program, &re_program_plan);
    plan_index_passes(&re_program_plan);

    for (;;) {
        int found = read_index_entry();
        if (found < 0)
            break;
        if (found == 0)
            continue;
        name_matched = true;
        if (match_count < 32767)
            match_count++;
        if (run.interactive_mode) {
            Answer answer = ask_about_food();
            if (answer == BACK)
                step_back();
            if (answer != SHOW)
                continue;
        }
        if (run.alias_requested)
            append_alias(run.alias_text, food_name);
        load_food_record();
    }
}
