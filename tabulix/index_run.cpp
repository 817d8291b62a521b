#include "index_run.h"

#include <limits.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "format.h"
#include "header.h"
#include "overrides.h"
#include "replace.h"
#include "text.h"

// The directory indexed, empty for the current one, and the paths of its
// override file and index.
static const char *index_dir = "";
static char override_path[PATH_MAX];
static char index_path[PATH_MAX];

// The path of a file of the directory indexed into path (PATH_MAX bytes):
// the bare name in the current directory.
static void path_of(const char *name, char *path)
{
    int n = index_dir[0] ? snprintf(path, PATH_MAX, "%s/%s", index_dir, name)
                         : snprintf(path, PATH_MAX, "%s", name);
    if (n < 0 || n >= PATH_MAX)
        fail(1, "Path too long: %s/%s\n", index_dir, name);
}

// The new index, written beside the old one, which it replaces only when
// the whole run has succeeded.
static Replacement index_file;
static char index_buffer[1 << 16];
// The data file being indexed is read through this block.
static char data_block[1 << 16];

// Before any data file is read, so that a run that cannot write the
// index says only that.
static void create_index()
{
    if (!begin_replacement(index_file, index_path))
        fail(1, "Can't create ahindex.dat!");
    setvbuf(index_file.stream, index_buffer, _IOFBF, sizeof index_buffer);
}

static void finish_index()
{
    if (!commit_replacement(index_file))
        fail(1, "Can't write ahindex.dat!");
}

// Opens a data file; false, after the warning, when there is none.  Any
// other reason it cannot be read would leave its foods out of an index
// that looks whole, so it ends the run.
static bool open_data_file(TextReader &data, const char *name)
{
    if (open_text(data, name, data_block, sizeof data_block))
        return true;
    if (errno != ENOENT)
        fail(1, "Can't open file %s: %s\n", name, error_text(errno));
    warn("Warning: can't open file %s\n", name);
    return false;
}

[[noreturn]] static void database_error(const TextReader &data, const char *line)
{
    fail(1, "Database error in file %s! Offending line contains:\n'%s'\n", data.name, line);
}

// Reads the data file's next line into line; false at the end of the
// file.  A line too long for the buffer is an error, not two lines.
static bool next_data_line(TextReader &data, char *line)
{
    LineRead got = read_line(data, line, LINE_BUFFER_SIZE);
    if (got == LINE_LONG)
        database_error(data, line);
    if (got == LINE_END && data.failed)
        fail(1, "Can't read file %s\n", data.name);
    return got == LINE_WHOLE;
}

// Passes over the count nutrient lines that follow a header.  A file that
// ends inside the record just ends the file's part of the index; nutrscan
// reports the short record when it shows it.
static void skip_nutrient_lines(TextReader &data, long count, char *line)
{
    while (count > 0) {
        count -= skip_lines(data, count);
        if (count == 0 || !next_data_line(data, line))
            return;
        count--;
    }
}

static void index_data_file(int file_number)
{
    // The reader keeps the name, which lasts as long as it.
    char data_name[PATH_MAX];
    path_of(data_file_name(file_number), data_name);
    TextReader data;
    if (!open_data_file(data, data_name))
        return;
    load_overrides(file_number, override_path);

    char line[LINE_BUFFER_SIZE];
    for (;;) {
        long long position = text_position(data);
        if (!next_data_line(data, line))
            break;
        HeaderFields header;
        if (!read_header(line, header))
            database_error(data, line);
        long first = file_number * static_cast<long>(SERIALS_PER_FILE);
        if (header.record_number < first || header.record_number >= first + SERIALS_PER_FILE)
            database_error(data, line);

        const char *name = override_name(static_cast<int>(header.record_number - first));
        size_t name_length = header.name_length;
        if (name == nullptr)
            name = header.name;
        else
            name_length = strlen(name);
        if (position > INDEX_POSITION_MAX)
            fail(1, "File too large: %s\n", data_name);
        if (!write_index_line(index_file.stream, name, name_length, static_cast<long>(position),
                              header.record_number))
            fail(1, "Can't write ahindex.dat!");

        skip_nutrient_lines(data, header.nutrient_line_count, line);
    }
    close_text(data);
}

void build_index(const char *dir)
{
    if (dir != nullptr)
        index_dir = dir;
    path_of(OVERRIDE_FILE_NAME, override_path);
    path_of(INDEX_FILE_NAME, index_path);
    create_index();
    for (int file_number : index_file_order)
        index_data_file(file_number);
    close_overrides();
    finish_index();
}
