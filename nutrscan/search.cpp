#include "search.h"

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
static short match_count;

bool read_quoted_name(char *line, FieldReader &fields, char *dest)
{
    // The pieces of a name and the commas between them come from the line,
    // so the name always fits a line buffer.
    static char name[LINE_BUFFER_SIZE];
    int length = 0;
    bool closed = false;

    // The opening double quote is passed over without a test.
    start_fields(fields, line[0] != '\0' ? line + 1 : line);
    for (char *piece = next_field(fields, ",\n"); piece; piece = next_field(fields, ",\n")) {
        if (length > 0)
            name[length++] = ',';
        int n = static_cast<int>(strlen(piece));
        memcpy(name + length, piece, static_cast<size_t>(n));
        length += n;
        if (name[length - 1] == '"') {
            closed = true;
            length--;
            break;
        }
    }
    name[length] = '\0';
    copy_text(dest, name, FOOD_NAME_SIZE);
    return closed;
}

// Reads the next index line into food_name and index_fields.  Returns -1
// at the end of the index, 1 when the name matches the pattern, else 0.
// A line whose name never closes is malformed and matches nothing.
static int read_index_entry()
{
    int n = read_line(index_file, index_line, LINE_BUFFER_SIZE);
    if (n < 0)
        return -1;
    if (index_line[n - 1] != '\n')
        skip_rest_of_line(index_file);
    if (!read_quoted_name(index_line, index_fields, food_name))
        return 0;
    return re_step(food_name, re_program) ? 1 : 0;
}

enum Answer { SHOW, SKIP, BACK };

static void quit_search()
{
    // The meal only grows when what was shown of it reached the output.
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
    rewind(index_file);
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
    if (!index_file)
        fail(1, "Can't open ahindex.dat, run tabulix!\n");

    find_alias();

    match_count = 0;
    re_compile(run.food_pattern, re_program, re_program + RE_PROGRAM_SIZE, 0);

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
