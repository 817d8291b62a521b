#include "aliases.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "replace.h"
#include "run.h"
#include "search.h"
#include "text.h"

static char alias_block[1 << 12];
static TextReader alias_file = {-1, ALIAS_FILE_NAME, alias_block, sizeof alias_block,
                                0, 0, 0, 0, 0, false, false};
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
    // Anything but a regular file holds no aliases to list.
    if (!open_text(alias_file, ALIAS_FILE_NAME, alias_block, sizeof alias_block))
        return;
    fputs("Your currently defined aliases are:\n", stdout);
    // A long line comes in pieces, which together print it whole.
    while (read_line(alias_file, alias_line, LINE_BUFFER_SIZE) != LINE_END)
        fputs(alias_line, stdout);
    if (alias_file.failed)
        fail(1, "File read error on file %s\n", ALIAS_FILE_NAME);
    close_text(alias_file);
    end_program(0);
}

void find_alias()
{
    if (!open_text(alias_file, ALIAS_FILE_NAME, alias_block, sizeof alias_block))
        return;
    int n;
    for (LineRead line; (line = read_line(alias_file, alias_line, LINE_BUFFER_SIZE, &n)) != LINE_END;) {
        // A line too long for the buffer is cut.
        if (line == LINE_LONG)
            skip_rest_of_line(alias_file);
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
    close_text(alias_file);
}

// The line appended, and the line end that may come before it.
static char appended[1 + LINE_BUFFER_SIZE];

void append_alias(const char *alias, const char *food)
{
    // No other run appends between our looking at the file's end and our
    // writing, or taking back a line that did not reach it whole.
    char target[PATH_MAX];
    int lock = -1;
    if (resolve_own_links(ALIAS_FILE_NAME, target, sizeof target))
        lock = take_update_lock(target);
    int fd = lock >= 0 ? open_for_append(target) : -1;
    if (fd < 0)
        fail(1, "Can't update alias file ah8-abbr.dat\n");
    struct stat st;
    bool ok = fstat(fd, &st) == 0;
    // A last line without its line end gets one, so that the new line is
    // not joined to it.
    char last = '\n';
    if (ok && st.st_size > 0)
        ok = pread(fd, &last, 1, st.st_size - 1) == 1;
    size_t n = 0;
    if (last != '\n')
        appended[n++] = '\n';
    int length = snprintf(appended + n, sizeof appended - n, "%s, \"%s\"\n", alias, food);
    ok = ok && length > 0 && static_cast<size_t>(length) < sizeof appended - n;
    // A line that does not reach the file whole in its one write (a full
    // disk, a file size limit) is taken back, so that no half line is left
    // for the next one to join.
    ssize_t total = static_cast<ssize_t>(n) + length;
    if (ok && write(fd, appended, static_cast<size_t>(total)) != total) {
        ok = false;
        int cut = ftruncate(fd, st.st_size);
        (void)cut;
    }
    ok = close(fd) == 0 && ok;
    release_update_lock(lock);
    if (!ok)
        fail(1, "Can't update alias file ah8-abbr.dat\n");
    fputs("Alias file updated.\n", stderr);
}
