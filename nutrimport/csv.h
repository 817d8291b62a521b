// A comma-separated file as RFC 4180 writes it: records of fields ended
// by a newline, a field between double quotes holding commas, newlines
// and doubled double quotes.  The reader is strict, since the files it
// reads are published ones whose bytes are known: a byte-order mark, a
// carriage return, a NUL byte, a double quote inside a field without
// quotes, text after a closing quote, a quote that never closes and a
// last record without its newline (a cut file) are faults, unless the
// reader is lenient.
#ifndef NUTRIMPORT_CSV_H
#define NUTRIMPORT_CSV_H

constexpr int CSV_BLOCK_SIZE = 65536;
// Room for the fields of one record, each with its terminating zero.
constexpr int CSV_RECORD_SIZE = 65536;
constexpr int CSV_MAX_FIELDS = 1024;
constexpr int CSV_ERROR_SIZE = 160;

struct CsvReader {
    int fd;
    const char *name;  // as messages show it; kept, not copied
    char block[CSV_BLOCK_SIZE];
    int next;
    int end;
    bool at_end;       // nothing more to read: the end of the file or a failed read
    bool read_failed;
    bool started;      // the first bytes (a byte-order mark?) are checked
    long line;         // the line of the next byte, from 1
    long record_line;  // the line that the current record begins on
    char record[CSV_RECORD_SIZE];
    int field_count;
    char *fields[CSV_MAX_FIELDS];
    // Set after csv_open or csv_attach for a file a person saves from a
    // spreadsheet, where RFC 4180's CRLF line ends, a byte-order mark at
    // the start and a last record without its newline are common.
    bool lenient;
    // The last fault, and the line it was found on.
    char error[CSV_ERROR_SIZE];
    long error_line;
};

// Opens path (through open_regular) for reading; name is what messages
// show.  False, errno telling why, when it cannot be opened.
bool csv_open(CsvReader &csv, const char *path, const char *name);
// Reads from an open descriptor, which the caller closes.
void csv_attach(CsvReader &csv, int fd, const char *name);
void csv_close(CsvReader &csv);

// Reads the next record into fields: 1 for a record, 0 at the end of the
// file, -1 for a fault or a failed read (error, error_line and
// read_failed tell which).  After -1 nothing more is read.
int csv_next_record(CsvReader &csv);

#endif
