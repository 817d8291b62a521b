#include "overrides.h"

#include <cstring>

#include "errors.h"
#include "format.h"
#include "text.h"

constexpr short NO_SLOT = -1;
constexpr int RECORD_COLUMNS = 6;   // the record number's columns, 1 to 6
constexpr int NAME_COLUMN = 8;      // the name begins here; 7 is ignored

static char override_names[MAX_OVERRIDES][OVERRIDE_NAME_MAX + 1];
static short override_slot[SERIALS_PER_FILE];
static char override_block[1 << 16];
// The override file, open from the first load to close_overrides.  A file
// that fits the block is read from the disk once; each later load reads
// it again from the block.
static TextReader override_file = {-1, nullptr, nullptr, 0, 0, 0, 0, 0, 0, false, false};

OverrideLine read_override_columns(char *line)
{
    char number[RECORD_COLUMNS + 1];
    int n = 0;
    while (n < RECORD_COLUMNS && line[n] != '\0') {
        number[n] = line[n];
        n++;
    }
    number[n] = '\0';

    OverrideLine o;
    // Six characters hold at most six digits: the value fits easily.
    o.record_number = to_long(number);

    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';
    // A line that ends before the name column carries the empty name.
    if (length < static_cast<size_t>(NAME_COLUMN)) {
        o.name = line + length;
        return o;
    }
    o.name = line + NAME_COLUMN - 1;
    length -= NAME_COLUMN - 1;
    while (length > 0 && o.name[length - 1] == ' ')
        o.name[--length] = '\0';
    return o;
}

void close_overrides()
{
    if (text_is_open(override_file)) {
        close_text(override_file);
        remove_cleanup(close_overrides);
    }
}

void load_overrides(int file_number, const char *path)
{
    TextReader &text = override_file;
    if (!text_is_open(text)) {
        if (!open_text(text, path, override_block, sizeof override_block))
            fail(1, "Can't open ah8-man.dat\n");
        // A run that ends early closes the file too.
        add_cleanup(close_overrides);
    } else if (!seek_text(text, 0)) {
        fail(1, "Can't read file %s\n", text.name);
    }

    for (int i = 0; i < MAX_OVERRIDES; i++)
        override_names[i][0] = '\0';
    for (int s = 0; s < SERIALS_PER_FILE; s++)
        override_slot[s] = NO_SLOT;

    int n = 0;
    char line[LINE_BUFFER_SIZE];
    LineRead got;
    while ((got = read_line(text, line, sizeof line)) != LINE_END) {
        // What does not fit the buffer is dropped, not read as a line.
        if (got == LINE_LONG)
            skip_rest_of_line(text);
        OverrideLine o = read_override_columns(line);
        long serial = o.record_number - file_number * static_cast<long>(SERIALS_PER_FILE);
        // A negative record number divides toward zero, so the test of the
        // serial keeps a file number of 0 from reaching below the table.
        if (o.record_number / SERIALS_PER_FILE != file_number || serial < 0 || serial >= SERIALS_PER_FILE)
            continue;
        // The index could not give such a name back whole (a quote before
        // a comma ends it there), so it is no name for the index.
        if (!index_name_is_readable(o.name, strlen(o.name)))
            continue;
        if (strlen(o.name) > static_cast<size_t>(OVERRIDE_NAME_MAX))
            fail(1, "String too long - %s", o.name);
        strcpy(override_names[n], o.name);
        override_slot[serial] = static_cast<short>(n);
        n++;
        // Counted after the copy: the 800th line is stored, then refused.
        if (n == MAX_OVERRIDES)
            fail(1, "Too many records in file %d", file_number);
    }
    if (text.failed)
        fail(1, "Can't read file %s\n", text.name);
}

const char *override_name(int serial)
{
    if (serial < 0 || serial >= SERIALS_PER_FILE)
        return nullptr;
    short slot = override_slot[serial];
    if (slot == NO_SLOT || override_names[slot][0] == '\0')
        return nullptr;
    return override_names[slot];
}
