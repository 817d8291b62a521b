// Reading the database's text files: one line reader over a stream, for
// the files that are read in part or with seeks, the same reading a block
// at a time for the index, which is read from end to end, and one field
// reader, used by every file format nutrscan reads.
#ifndef NUTRSCAN_TEXT_H
#define NUTRSCAN_TEXT_H

#include <cstdint>
#include <cstdio>

// A line of a text file, its newline and the terminating zero.
constexpr int LINE_BUFFER_SIZE = 512;

// Reads the next line into buf, at most size - 1 bytes with its newline
// (a longer line comes back in pieces, as fgets gives them).  Carriage
// returns are dropped wherever they stand and a Ctrl-Z (26) ends the file
// for good.  Returns the number of bytes stored, or -1 at the end of the
// file.
int read_line(FILE *file, char *buf, int size);

// Passes over the rest of a line whose first piece read_line returned.
void skip_rest_of_line(FILE *file);

// A text file read from its start to its end a block at a time, straight
// into the block: the stream itself is left unbuffered.
constexpr int TEXT_BLOCK_SIZE = 1 << 16;

struct BlockReader {
    FILE *file;
    bool ended;   // a Ctrl-Z or a failed read was met: nothing more is read
    bool failed;  // a read failed
    // The block's unread bytes are next .. end - 1.  mark is the place of
    // its first Ctrl-Z and next_cr that of its first carriage return at
    // or after next, each end when there is none.
    int next;
    int end;
    int mark;
    int next_cr;
    char block[TEXT_BLOCK_SIZE];
};

// Makes reader read file, just opened, from its start; the stream is
// made unbuffered, since the block is its buffer.
void start_block_reader(BlockReader &reader, FILE *file);
// Sets the stream back to its start and reads it again from there.
void rewind_block_reader(BlockReader &reader);

// Reads the next line into buf as read_line does, and passes over the
// rest of a line too long for it.  Returns the number of bytes stored,
// or -1 at the end of the file, and also when a failed read leaves no
// whole line to read, which leaves the stream's error set.
int read_block_line(BlockReader &reader, char *buf, int size);

// Passes over the lines that cannot hold text (length bytes, none of
// them a newline): whole lines of the block before its next carriage
// return and Ctrl-Z that lack it.  The line it stops at may hold text or
// not; read_block_line reads it.
void skip_lines_without(BlockReader &reader, const char *text, size_t length);

// Takes a line apart at separator characters.  Separators at the start of
// a field are passed over, so a run of them counts as one; each field
// found is cut off with a zero byte in place of its separator.
struct FieldReader {
    char *rest;
    // The zero byte that ends the field last returned.
    char *field_end;
};
void start_fields(FieldReader &reader, char *line);
// The next field, or nullptr when only separators (or nothing) remain.
char *next_field(FieldReader &reader, const char *separators);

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
