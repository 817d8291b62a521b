// tabulix: writes the food index "ahindex.dat" from the data files of the
// database in the current directory, under the names of the name override
// file where it gives one.  It takes no arguments.
#include <errno.h>
#include <stdint.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "header.h"
#include "overrides.h"
#include "text.h"

// The order in which the data files are indexed, which is the order of
// their foods in the index.
static const char *const data_file_list[] = {
    "ah8-20.dat", "ah8-11.dat", "ah8-09.dat", "ah8-16.dat", "ah8-12.dat",
    "ah8-04.dat", "ah8-08.dat", "ah8-02.dat", "ah8-01.dat", "ah8-05.dat",
    "ah8-10.dat", "ah8-13.dat", "ah8-15.dat", "ah8-17.dat", "ah8-07.dat",
    "ah8-18.dat", "ah8-19.dat", "ah8-21.dat", "ah8-06.dat", "ah8-03.dat",
    "ah8-14.dat", "ah8-99.dat",
};

static const char index_name[] = "ahindex.dat";
// The index is built beside the old one and takes its place only when the
// whole run has succeeded, so a failing run leaves the old index as it was.
static const char temp_template[] = "ahindex.dat.XXXXXX";
static char temp_name[sizeof temp_template];
static FILE *index_file;

static void create_index()
{
    // Like a file that fopen creates, unless an index is there to replace:
    // then the new one keeps its permissions.
    mode_t mask = umask(0);
    umask(mask);
    mode_t mode = 0666 & ~mask;
    struct stat old;
    if (stat(index_name, &old) == 0 && S_ISREG(old.st_mode))
        mode = old.st_mode & 07777;

    memcpy(temp_name, temp_template, sizeof temp_template);
    int fd = mkstemp(temp_name);
    if (fd < 0)
        fail(1, "Can't create ahindex.dat!");
    discard_on_failure(temp_name);
    if (fchmod(fd, mode) != 0)
        fail(1, "Can't create ahindex.dat!");
    index_file = fdopen(fd, "w");
    if (index_file == nullptr)
        fail(1, "Can't create ahindex.dat!");
    // The index is written in large blocks, from a buffer that is no
    // allocation.
    static char index_buffer[1 << 16];
    setvbuf(index_file, index_buffer, _IOFBF, sizeof index_buffer);
}

static void finish_index()
{
    if (fflush(index_file) != 0 || ferror(index_file))
        fail(1, "Can't write ahindex.dat!");
    // A file system that cannot sync a regular file has nothing to lose.
    if (fsync(fileno(index_file)) != 0 && errno != EINVAL && errno != ENOTSUP)
        fail(1, "Can't write ahindex.dat!");
    int closed = fclose(index_file);
    index_file = nullptr;
    if (closed != 0)
        fail(1, "Can't write ahindex.dat!");
    if (rename(temp_name, index_name) != 0)
        fail(1, "Can't write ahindex.dat!");
    discard_on_failure(nullptr);
}

[[noreturn]] static void database_error(const TextFile &data, const char *line)
{
    fail(1, "Database error in file %s! Offending line contains:\n'%s'\n", data.name, line);
}

// Reads the data file's next line into line; false at the end of the
// file.  A line too long for the buffer is an error, not two lines.
static bool next_data_line(TextFile &data, char *line, int *length = nullptr)
{
    LineRead got = read_line(data, line, length);
    if (got == LINE_LONG)
        database_error(data, line);
    return got == LINE_WHOLE;
}

// Writes value in decimal at p, as %lld does (at most 20 characters);
// returns the end of what it wrote.
static char *put_decimal(char *p, long long value)
{
    unsigned long long v = value < 0 ? 0ULL - static_cast<unsigned long long>(value)
                                     : static_cast<unsigned long long>(value);
    char digits[20];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (value < 0)
        *p++ = '-';
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// Writes the index line "\"%s\", %ld, %d\n" of a food.
static void write_index_line(const char *name, long long position, long record_number,
                             const char *data_name)
{
    if (position > INT32_MAX)
        fail(1, "File too large: %s\n", data_name);
    // What follows the name: its closing quote and the two numbers.
    char tail[3 + 20 + 2 + 20 + 1];
    char *p = tail;
    *p++ = '"';
    *p++ = ',';
    *p++ = ' ';
    p = put_decimal(p, position);
    *p++ = ',';
    *p++ = ' ';
    p = put_decimal(p, record_number);
    *p++ = '\n';
    size_t tail_length = static_cast<size_t>(p - tail);
    size_t name_length = strlen(name);
    if (putc('"', index_file) == EOF || fwrite(name, 1, name_length, index_file) != name_length ||
        fwrite(tail, 1, tail_length, index_file) != tail_length)
        fail(1, "Can't write ahindex.dat!");
}

// Passes over the count nutrient lines that follow a header.  A file that
// ends inside the record just ends the file's part of the index; nutrscan
// reports the short record when it shows it.
static void skip_nutrient_lines(TextFile &data, long count, char *line)
{
    while (count > 0) {
        count -= skip_short_lines(data, count);
        if (count == 0 || !next_data_line(data, line))
            return;
        count--;
    }
}

static void index_data_file(const char *data_name)
{
    TextFile data;
    if (!open_text(data, data_name)) {
        warn("Warning: can't open file %s\n", data_name);
        return;
    }
    // "ah8-" comes before the file number.
    int file_number = static_cast<int>(strtol(data_name + 4, nullptr, 10));
    load_overrides(file_number);

    char line[LINE_BUFFER_SIZE];
    char fields[LINE_BUFFER_SIZE];
    for (;;) {
        long long position = data.position;
        int length;
        if (!next_data_line(data, line, &length))
            break;
        // The fields are cut from a copy; messages show the line as read.
        memcpy(fields, line, static_cast<size_t>(length) + 1);
        HeaderFields header;
        if (!read_header(fields, header))
            database_error(data, line);
        long first = file_number * 1000L;
        if (header.record_number < first || header.record_number >= first + SERIALS_PER_FILE)
            database_error(data, line);
        long serial = header.record_number - first;

        const char *name = override_name(static_cast<int>(serial));
        if (name == nullptr)
            name = header.name;
        write_index_line(name, position, header.record_number, data_name);

        skip_nutrient_lines(data, header.nutrient_line_count, line);
    }
    close_text(data);
}

int main()
{
    create_index();
    for (const char *data_name : data_file_list)
        index_data_file(data_name);
    finish_index();
    return 0;
}
