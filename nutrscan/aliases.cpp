#include "aliases.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "errors.h"
#include "run.h"
#include "search.h"
#include "text.h"

static const char ALIAS_FILE[] = "ah8-abbr.dat";

static char alias_line[LINE_BUFFER_SIZE];
static char alias_name[FOOD_NAME_SIZE];
// The food name an alias stands for; the pattern for the rest of the run.
static char aliased_food[FOOD_NAME_SIZE];

void set_alias_text(const char *text)
{
    size_t length = strlen(text);
    size_t quoted = text[0] == '"' ? length : length + 2;
    if (quoted > ALIAS_TEXT_SIZE - 1)
        fail(2, "Alias name too long: %s\n", text);
    // The lookup reads an alias back up to its closing double quote and
    // folds commas; an alias it could not read back is refused here.
    bool unmatched = text[0] == '"' && (length < 2 || text[length - 1] != '"');
    bool empty = text[0] == '"' ? length == 2 : length == 0;
    if (strchr(text, ',') || strchr(text, '\n') || unmatched || empty)
        fail(2, "Bad alias name: %s\n", text);
    if (text[0] == '"')
        snprintf(run.alias_text, sizeof run.alias_text, "%s", text);
    else
        snprintf(run.alias_text, sizeof run.alias_text, "\"%s\"", text);
    for (char *p = run.alias_text; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
}

void list_aliases()
{
    FILE *f = fopen(ALIAS_FILE, "r");
    // A directory opens, but holds no aliases to list.
    struct stat st;
    if (f && (fstat(fileno(f), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(f);
        f = nullptr;
    }
    if (!f)
        return;
    fputs("Your currently defined aliases are:\n", stdout);
    while (read_line(f, alias_line, LINE_BUFFER_SIZE) >= 0)
        fputs(alias_line, stdout);
    if (ferror(f))
        fail(1, "File read error on file %s\n", ALIAS_FILE);
    fclose(f);
    end_run(0);
}

void find_alias()
{
    FILE *f = fopen(ALIAS_FILE, "r");
    if (!f)
        return;
    int n;
    while ((n = read_line(f, alias_line, LINE_BUFFER_SIZE)) >= 0) {
        bool cut = alias_line[n - 1] != '\n';
        if (cut)
            skip_rest_of_line(f);
        if (n == 1 || alias_line[0] == ';' || alias_line[0] == '#')
            continue;
        FieldReader fields;
        if (!read_quoted_name(alias_line, fields, alias_name))
            continue;
        if (strcmp(alias_name, run.food_pattern) != 0)
            continue;
        // The food name begins at the next double quote; a line without
        // one names no food and is passed over.
        char *quote = fields.rest ? strchr(fields.rest, '"') : nullptr;
        if (!quote)
            continue;
        FieldReader food_fields;
        if (!read_quoted_name(quote, food_fields, aliased_food))
            continue;
        run.food_pattern = aliased_food;
        break;
    }
    fclose(f);
}

void append_alias(const char *alias, const char *food)
{
    FILE *f = fopen(ALIAS_FILE, "a");
    bool ok = f != nullptr;
    if (ok) {
        // A line that does not reach the file whole (a full disk) is
        // taken back, so that no half line is left for the next one to
        // join.
        struct stat st;
        bool sized = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
        ok = fprintf(f, "%s, \"%s\"\n", alias, food) > 0 && fflush(f) == 0;
        if (!ok && sized && ftruncate(fileno(f), st.st_size) != 0)
            ok = false;
        ok = fclose(f) == 0 && ok;
    }
    if (!ok)
        fail(1, "Can't update alias file ah8-abbr.dat\n");
    fputs("Alias file updated.\n", stderr);
}
