#include "search.h"

#include <sys/stat.h>

#include <cstring>

#include "aliases.h"
#include "errors.h"
#include "meal.h"
#include "records.h"
#include "regex.h"
#include "run.h"
#include "terminal.h"

char food_name[FOOD_NAME_SIZE];
FieldReader index_fields;
FILE *index_file;

static char index_line[LINE_BUFFER_SIZE];
static unsigned char re_program[RE_PROGRAM_SIZE];
static RePlan re_program_plan;
static short match_count;
static BlockReader index_reader;
// A text that every name the pattern matches holds, and its length (0
// when the pattern gives none).
static char needed[LINE_BUFFER_SIZE];
static size_t needed_length;
// Index lines read since the scan began, the most read at any time, and
// the names the matcher gave up on.
static int lines_read;
static int furthest_line_read;
static int passed_over;

// Most names are the text up to the first double quote that ends a piece,
// with single commas between their pieces.  Returns that quote when the
// name that starts at start is one of them, else nullptr.
static char *plain_name_end(char *start)
{
    if (*start == ',' || *start == '\n')
        return nullptr;
    for (char *q = strchr(start, '"'); q; q = strchr(q + 1, '"')) {
        if (q[1] != ',' && q[1] != '\n' && q[1] != '\0')
            continue;
        // A newline ends the line, so a run of separators is two commas.
        for (char *c = static_cast<char *>(memchr(start, ',', static_cast<size_t>(q - start)));
             c; c = static_cast<char *>(memchr(c + 1, ',', static_cast<size_t>(q - c - 1)))) {
            if (c[1] == ',')
                return nullptr;
        }
        return q;
    }
    return nullptr;
}

bool read_quoted_name(char *line, FieldReader &fields, char *dest)
{
    // The opening double quote is passed over without a test.
    char *start = line[0] != '\0' ? line + 1 : line;

    char *quote = plain_name_end(start);
    if (quote) {
        // The name is the text as it stands; the fields go on behind the
        // closing quote and its separator, as though it had been cut up.
        int n = static_cast<int>(quote - start);
        if (n > FOOD_NAME_SIZE - 1)
            n = FOOD_NAME_SIZE - 1;
        memcpy(dest, start, static_cast<size_t>(n));
        dest[n] = '\0';
        start_fields(fields, quote[1] != '\0' ? quote + 2 : quote + 1);
        quote[1] = '\0';
        return true;
    }

    // The name is the pieces joined by single commas, cut to the size of
    // dest; the whole of each piece counts for finding the closing quote.
    int length = 0;
    bool first = true;
    start_fields(fields, start);
    for (char *piece = next_field(fields, ",\n"); piece; piece = next_field(fields, ",\n")) {
        int n = static_cast<int>(fields.field_end - piece);
        bool closing = piece[n - 1] == '"';
        if (closing)
            n--;
        if (!first && length < FOOD_NAME_SIZE - 1)
            dest[length++] = ',';
        first = false;
        if (n > FOOD_NAME_SIZE - 1 - length)
            n = FOOD_NAME_SIZE - 1 - length;
        memcpy(dest + length, piece, static_cast<size_t>(n));
        length += n;
        if (closing) {
            dest[length] = '\0';
            return true;
        }
    }
    dest[length] = '\0';
    return false;
}

// Letters, digits, blanks and these marks stand in an index line as they
// stand in the name read from it.  Not a comma: a name holds its commas
// one at a time, while the index line may hold two in the place of one.
static bool is_plain(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           (c != '\0' && strchr(" -'/&%()", c) != nullptr);
}

// The matcher finds the text in the compiled program.
size_t needed_text(const unsigned char *program, char *text, size_t size)
{
    return re_needed_text(program, is_plain, text, size);
}

// Reads the next index line into food_name and index_fields.  Returns -1
// at the end of the index, 1 when the name matches the pattern, else 0.
// A line whose name never closes is malformed and matches nothing.
static int read_index_entry()
{
    // The lines passed over here are lines whose names the pattern cannot
    // match.
    skip_lines_without(index_reader, needed, needed_length);
    int n = read_block_line(index_reader, index_line, LINE_BUFFER_SIZE);
    if (n < 0) {
        // An index that cannot be read to its end is no index to search.
        if (ferror(index_file))
            fail(1, "File read error on file ahindex.dat\n");
        return -1;
    }
    if (!read_quoted_name(index_line, index_fields, food_name))
        return 0;
    lines_read++;
    if (re_matches(food_name, &re_program_plan))
        return 1;
    // A name the matcher gave up on is counted once, however often a step
    // back reads it again.
    if (re_gave_up && lines_read > furthest_line_read) {
        passed_over++;
        furthest_line_read = lines_read;
    }
    return 0;
}

int names_passed_over()
{
    if (passed_over > 0)
        fprintf(stderr, "Warning: the pattern is too complex for %d names; they were passed over.\n",
                passed_over);
    return passed_over;
}

enum Answer { SHOW, SKIP, BACK };

static void quit_search()
{
    // The meal only grows when what was shown of it reached the output, and
    // every name was looked at.
    if (names_passed_over() > 0 && run.meal_requested)
        end_run(1);
    if (run.meal_requested) {
        check_output();
        add_to_meal(run.meal_file_name);
    }
    end_run(0);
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
    rewind_block_reader(index_reader);
    lines_read = 0;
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

void search_foods()
{
    for (char *p = run.food_pattern; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }

    index_file = fopen("ahindex.dat", "r");
    // A directory opens, but holds no index.
    struct stat st;
    if (index_file && (fstat(fileno(index_file), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(index_file);
        index_file = nullptr;
    }
    if (!index_file)
        fail(1, "Can't open ahindex.dat, run tabulix!\n");
    // The index is read from end to end in large blocks.
    start_block_reader(index_reader, index_file);

    find_alias();

    match_count = 0;
    re_compile(run.food_pattern, re_program, re_program + RE_PROGRAM_SIZE, 0);
    re_plan(re_program, &re_program_plan);
    needed_length = needed_text(re_program, needed, sizeof needed);

    for (;;) {
        int found = read_index_entry();
        if (found < 0)
            break;
        if (found == 0)
            continue;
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
