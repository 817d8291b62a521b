// Reading the database's text files: the one way a file is opened for
// reading, the one line reader, and the number conversions.
#ifndef FOODDB_TEXT_H
#define FOODDB_TEXT_H

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

#include "format.h"

// errno after open_regular refused a file that is no regular file (a
// directory, a FIFO, a device, a socket); error_text names it.
constexpr int E_NOT_REGULAR = 4096;

// Opens name with flags (O_RDONLY or O_RDWR, and O_CREAT with its mode),
// refusing anything but a regular file without ever waiting for one: the
// open does not block on a FIFO or a device, and such a file is closed
// again at once.  Returns the descriptor, or -1 with errno set.
int open_regular(const char *name, int flags, mode_t mode = 0);

// The text of an errno value, E_NOT_REGULAR included.
const char *error_text(int err);

// A text file read a block at a time into a buffer the caller owns.
// Carriage returns are dropped wherever they stand (but counted in the
// position) and a Ctrl-Z (26) ends the file.
struct TextReader {
    int fd;
    const char *name;        // as messages show it; kept, not copied
    char *block;
    int block_size;
    long long block_start;   // offset in the file of block[0]
    // The block's unread bytes are next .. end - 1.  mark is the place of
    // the first Ctrl-Z at or after next and next_cr that of the first
    // carriage return, each end when there is none.
    int next;
    int end;
    int mark;
    int next_cr;
    bool ended;    // a Ctrl-Z or a failed read: nothing more is read
    bool failed;   // a read failed
};

// Opens name through open_regular and starts reading it from its start.
// False when it cannot be opened, errno telling why.
bool open_text(TextReader &text, const char *name, char *block, int block_size);
// Starts reading fd, open on a regular file, from its start.
void start_text(TextReader &text, int fd, const char *name, char *block, int block_size);
void close_text(TextReader &text);
bool text_is_open(const TextReader &text);

// The offset in the file of the next byte to read.
long long text_position(const TextReader &text);

// Reading goes on from offset position; false when the file cannot seek
// there.  A Ctrl-Z met before no longer ends the file.
bool seek_text(TextReader &text, long long position);

enum LineRead {
    LINE_END,    // nothing left: the end of the file, a Ctrl-Z or a failed read
    LINE_WHOLE,  // a whole line, with its newline when it had one
    LINE_LONG    // the first size - 1 bytes of a longer line, whose rest is unread
};

// Reads the next line into buf (size bytes) and terminates it; *length,
// when given, gets the number of bytes stored.  A line that ends the file
// after size - 1 bytes and nothing but carriage returns is whole.  After
// LINE_LONG the caller chooses: skip_rest_of_line, or read the rest as
// the next line.  A read that fails gives LINE_END and sets failed, also
// for the part of a line it cut short.
LineRead read_line(TextReader &text, char *buf, int size, int *length = nullptr);

// Passes over the rest of the current line, its newline included.
void skip_rest_of_line(TextReader &text);

// Passes over up to count lines that the block holds whole (each ends
// with its newline there and has at most LINE_MAX_CHARS bytes, carriage
// returns counted), as read_line would read them with a line buffer.
// Returns how many it passed; read_line reads what follows.
long skip_lines(TextReader &text, long count);

// Passes over the lines of the block that cannot hold text (length bytes
// without a newline) and hold no carriage return; the line it stops at
// may hold text or not.
void skip_lines_without(TextReader &text, const char *match, size_t length);

// Passes over the lines of the block, up to the next carriage return or
// Ctrl-Z, for which passable(line, newline) holds: line is the line's
// first byte and newline its newline, both in the block.  An empty line
// is never passed over.  The line it stops at may be any.  With a name
// run, the index lines whose names cannot hold it are passed over first,
// a block at a time (first_index_line_may_hold), and passable is asked
// only about the others.
void skip_lines_where(TextReader &text, bool (*passable)(const char *line, const char *newline),
                      const NameRun *name_run = nullptr);

// Decimal conversions as the C library makes them: leading white space
// skipped, reading stops at the first character that cannot belong to the
// number, text that is no number reads as 0.  Integers beyond the range of
// the result read as its nearest end.
long to_long(const char *text);
int to_int(const char *text);
double to_double(const char *text);

// The value truncated toward zero as a 16-bit integer; values outside
// -32768..32767, and NaN, give 0.
int16_t to_int16(double value);

// Copies at most size - 1 bytes of src into dst and terminates it.
void copy_text(char *dst, const char *src, int size);

#endif
