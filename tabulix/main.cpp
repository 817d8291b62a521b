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
// The index lines not yet written.
static char index_block[1 << 16];
static size_t index_used;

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
    // The lines are gathered in index_block and written a block at a time.
    setvbuf(index_file, nullptr, _IONBF, 0);
    index_used = 0;
}

// Writes the gathered lines.  Their writeback is left to the fsync at the
// end: starting it as the blocks are written (sync_file_range) shortened
// the fsync's wait by about a millisecond, but each start is a request of
// its own to the disk, and the whole run came out slower.
static void write_index_block()
{
    if (index_used == 0)
        return;
    size_t n = index_used;
    index_used = 0;
    if (fwrite(index_block, 1, n, index_file) != n)
        fail(1, "Can't write ahindex.dat!");
}

static void finish_index()
{
    write_index_block();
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
static bool next_data_line(TextFile &data, char *line)
{
    LineRead got = read_line(data, line);
    if (got == LINE_LONG)
        database_error(data, line);
    return got == LINE_WHOLE;
}

// The two digits of every number below 100.
static const char digit_pairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// Writes value in decimal at p, as %u does (at most 10 characters);
// returns the end of what it wrote.  Two digits at a time, from the last.
static char *put_decimal(char *p, uint32_t value)
{
    int n = 1 + (value >= 10) + (value >= 100) + (value >= 1000) + (value >= 10000) +
            (value >= 100000) + (value >= 1000000) + (value >= 10000000) +
            (value >= 100000000) + (value >= 1000000000);
    char *end = p + n;
    char *q = end;
    while (value >= 100) {
        uint32_t pair = value % 100;
        value /= 100;
        q -= 2;
        q[0] = digit_pairs[2 * pair];
        q[1] = digit_pairs[2 * pair + 1];
    }
    if (value >= 10) {
        q[-2] = digit_pairs[2 * value];
        q[-1] = digit_pairs[2 * value + 1];
    } else {
        q[-1] = static_cast<char>('0' + value);
    }
    return end;
}

// Adds n bytes to the index, writing the block whenever it fills.
static void put_index_bytes(const char *bytes, size_t n)
{
    while (n > 0) {
        if (index_used == sizeof index_block)
            write_index_block();
        size_t room = sizeof index_block - index_used;
        size_t k = n < room ? n : room;
        memcpy(index_block + index_used, bytes, k);
        index_used += k;
        bytes += k;
        n -= k;
    }
}

// Writes the index line "\"%s\", %ld, %d\n" of a food.
static void write_index_line(const char *name, size_t name_length, long long position,
                             long record_number, const char *data_name)
{
    if (position > INT32_MAX)
        fail(1, "File too large: %s\n", data_name);
    // What follows the name: its closing quote and the two numbers, both
    // of which lie between 0 and INT32_MAX (a record number is one of its
    // file's).
    char tail[3 + 10 + 2 + 10 + 1];
    char *p = tail;
    *p++ = '"';
    *p++ = ',';
    *p++ = ' ';
    p = put_decimal(p, static_cast<uint32_t>(position));
    *p++ = ',';
    *p++ = ' ';
    p = put_decimal(p, static_cast<uint32_t>(record_number));
    *p++ = '\n';
    size_t tail_length = static_cast<size_t>(p - tail);
    if (1 + name_length + tail_length > sizeof index_block - index_used) {
        put_index_bytes("\"", 1);
        put_index_bytes(name, name_length);
        put_index_bytes(tail, tail_length);
        return;
    }
    char *to = index_block + index_used;
    *to++ = '"';
    memcpy(to, name, name_length);
    to += name_length;
    memcpy(to, tail, tail_length);
    index_used += 1 + name_length + tail_length;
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
    for (;;) {
        long long position = data.position;
        if (!next_data_line(data, line))
            break;
        HeaderFields header;
        if (!read_header(line, header))
            database_error(data, line);
        long first = file_number * 1000L;
        if (header.record_number < first || header.record_number >= first + SERIALS_PER_FILE)
            database_error(data, line);
        long serial = header.record_number - first;

        const char *name = override_name(static_cast<int>(serial));
        size_t name_length = header.name_length;
        if (name == nullptr)
            name = header.name;
        else
            name_length = strlen(name);
        write_index_line(name, name_length, position, header.record_number, data_name);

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
