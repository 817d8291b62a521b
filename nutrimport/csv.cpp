#include "csv.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "fooddb/text.h"

bool csv_open(CsvReader &csv, const char *path, const char *name)
{
    int fd = open_regular(path, O_RDONLY);
    if (fd < 0)
        return false;
    csv_attach(csv, fd, name);
    return true;
}

void csv_attach(CsvReader &csv, int fd, const char *name)
{
    csv.fd = fd;
    csv.name = name;
    csv.next = 0;
    csv.end = 0;
    csv.at_end = false;
    csv.read_failed = false;
    csv.started = false;
    csv.lenient = false;
    csv.line = 1;
    csv.record_line = 1;
    csv.field_count = 0;
    csv.error[0] = '\0';
    csv.error_line = 0;
}

void csv_close(CsvReader &csv)
{
    if (csv.fd >= 0)
        close(csv.fd);
    csv.fd = -1;
}

static int fault(CsvReader &csv, long line, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
static int fault(CsvReader &csv, long line, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    vsnprintf(csv.error, sizeof csv.error, format, args);
    va_end(args);
    csv.error_line = line;
    csv.at_end = true;
    return -1;
}

// Fills the block when it is used up; false at the end of the file or
// after a failed read.
static bool fill(CsvReader &csv)
{
    if (csv.next < csv.end)
        return true;
    if (csv.at_end)
        return false;
    ssize_t n;
    do
        n = read(csv.fd, csv.block, sizeof csv.block);
    while (n < 0 && errno == EINTR);
    if (n <= 0) {
        if (n < 0) {
            csv.read_failed = true;
            fault(csv, csv.line, "cannot read: %s", strerror(errno));
        }
        csv.at_end = true;
        return false;
    }
    csv.next = 0;
    csv.end = static_cast<int>(n);
    return true;
}

// The next byte, or -1 at the end (or after a failed read).
static int take(CsvReader &csv)
{
    if (!fill(csv))
        return -1;
    return static_cast<unsigned char>(csv.block[csv.next++]);
}

static int peek(CsvReader &csv)
{
    if (!fill(csv))
        return -1;
    return static_cast<unsigned char>(csv.block[csv.next]);
}

// A byte that no field of these files may hold, in or out of quotes.
static int bad_byte(CsvReader &csv, int c)
{
    if (c == '\r')
        return fault(csv, csv.line,
                     "carriage return: the file must have LF line ends, as published");
    return fault(csv, csv.line, "NUL byte");
}

int csv_next_record(CsvReader &csv)
{
    csv.field_count = 0;
    if (csv.at_end)
        return csv.read_failed || csv.error[0] ? -1 : 0;
    if (!csv.started) {
        csv.started = true;
        if (peek(csv) == 0xEF && csv.lenient) {
            take(csv);
            if (take(csv) != 0xBB || take(csv) != 0xBF)
                return fault(csv, 1, "a byte 0xEF at the start that begins no byte-order mark");
        } else if (peek(csv) == 0xEF) {
            return fault(csv, 1, "byte-order mark at the start: save the file without one");
        }
    }
    if (peek(csv) < 0)
        return csv.read_failed ? -1 : 0;

    csv.record_line = csv.line;
    int used = 0;
    for (;;) {
        if (csv.field_count == CSV_MAX_FIELDS)
            return fault(csv, csv.line, "more than %d fields", CSV_MAX_FIELDS);
        if (used == CSV_RECORD_SIZE)
            return fault(csv, csv.record_line, "record longer than %d bytes", CSV_RECORD_SIZE);
        csv.fields[csv.field_count++] = csv.record + used;
        int c = take(csv);
        bool quoted = c == '"';
        long quote_line = csv.line;
        if (quoted)
            c = take(csv);
        // The field's bytes up to the comma or newline that ends it.
        for (;;) {
            if (c < 0) {
                if (csv.read_failed)
                    return -1;
                if (quoted)
                    return fault(csv, quote_line,
                                 "the double quote that opens field %d never closes",
                                 csv.field_count);
                if (csv.lenient) {
                    csv.record[used++] = '\0';
                    return 1;
                }
                return fault(csv, csv.line, "the file ends inside a record, without a newline");
            }
            if (c == '\r' && csv.lenient && peek(csv) == '\n')
                c = take(csv);
            if (c == '\r' || c == '\0')
                return bad_byte(csv, c);
            if (quoted && c == '"') {
                c = take(csv);
                if (c != '"') {
                    // The closing quote: the field ends here.
                    quoted = false;
                    if (c >= 0 && c != ',' && c != '\n' && c != '\r' && c != '\0')
                        return fault(csv, csv.line,
                                     "text after the closing double quote of field %d",
                                     csv.field_count);
                    continue;
                }
            } else if (!quoted && (c == ',' || c == '\n')) {
                break;
            } else if (!quoted && c == '"') {
                return fault(csv, csv.line, "double quote inside field %d, which is not quoted",
                             csv.field_count);
            }
            if (c == '\n')
                csv.line++;
            // One byte stays free for the terminator.
            if (used >= CSV_RECORD_SIZE - 1)
                return fault(csv, csv.record_line, "record longer than %d bytes",
                             CSV_RECORD_SIZE - 1);
            csv.record[used++] = static_cast<char>(c);
            c = take(csv);
        }
        csv.record[used++] = '\0';
        if (c == '\n') {
            csv.line++;
            return 1;
        }
    }
}
