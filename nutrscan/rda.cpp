#include "rda.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "nutrients.h"
#include "text.h"

// The line as read, for the error message, and the copy that the fields
// are cut out of.
static char rda_line[LINE_BUFFER_SIZE];
static char rda_fields[LINE_BUFFER_SIZE];
static char rda_block[1 << 12];

[[noreturn]] static void rda_file_error()
{
    fail(2, "RDA file error! Offending line contains:\n'%s'\n", rda_line);
}

// The fields are cut out of a copy of the line, so the line itself still
// shows which separator ended a field.
static bool ended_by_quote(const char *field)
{
    size_t end = static_cast<size_t>(field - rda_fields) + strlen(field);
    return rda_line[end] == '"';
}

// One nutrient line: number, list position, daily amount, a text that is
// passed over, and the label between double quotes.  A line that stops
// short of a field, or whose label is empty or not closed, is refused.
static void read_rda_line()
{
    memcpy(rda_fields, rda_line, sizeof rda_fields);
    FieldReader fields;
    start_fields(fields, rda_fields);

    char *number = next_field(fields, ",");
    char *position = next_field(fields, ",");
    char *daily = next_field(fields, ",");
    if (!number || !position || !daily)
        rda_file_error();
    int row = find_nutrient(to_int(number));
    if (row == NUTRIENT_COUNT)
        rda_file_error();
    double rda = to_double(daily);
    if (!std::isfinite(rda))
        rda_file_error();

    // The passed-over text must not be empty: a quote right after the
    // comma would be taken for a separator.
    if (fields.rest[0] == '"')
        rda_file_error();
    char *ignored = next_field(fields, "\"");
    if (!ignored || !ended_by_quote(ignored) || fields.rest[0] == '"')
        rda_file_error();
    char *label = next_field(fields, "\"");
    if (!label || !ended_by_quote(label))
        rda_file_error();

    NutrientEntry &entry = nutrient_table[row];
    entry.list_order = to_int16(to_double(position));
    entry.rda = rda;
    copy_text(entry.label, label, sizeof entry.label);
}

void load_rda_file(const char *name)
{
    if (name[0] == '\0')
        return;
    TextReader file;
    if (!open_text(file, name, rda_block, sizeof rda_block))
        fail(1, "Can't open RDA file \"%s\"\n", name);

    // Only the nutrients this file names are listed.
    for (int i = 0; i < NUTRIENT_COUNT; i++)
        nutrient_table[i].list_order = 0;

    // A line too long for the buffer comes in pieces, each read as a line.
    while (read_line(file, rda_line, LINE_BUFFER_SIZE) != LINE_END) {
        if (rda_line[0] == '\n' || rda_line[0] == ';' || rda_line[0] == '#')
            continue;
        read_rda_line();
    }
    if (file.failed)
        fail(1, "Can't open RDA file \"%s\"\n", name);
    close_text(file);
}
