// Reading tabulix's text files: the data files and the name override
// file.  One line reader for all of them, which also counts the bytes it
// takes from the file, since an index position is such a count.
#ifndef TABULIX_TEXT_H
#define TABULIX_TEXT_H

#include <cstdio>

// A line of a text file: at most LINE_MAX characters with its newline,
// and the terminating zero.
constexpr int LINE_BUFFER_SIZE = 512;
constexpr int LINE_MAX_CHARS = LINE_BUFFER_SIZE - 1;

// The file is read a block at a time; lines are cut from the block.
constexpr int TEXT_BLOCK_SIZE = 1 << 16;

struct TextFile {
    FILE *file;
    const char *name;     // the file's name as messages show it
    long long position;   // bytes taken from the file, carriage returns too
    bool ended;           // a Ctrl-Z (26) was met: nothing more is read
    // The block's unread bytes are next .. end - 1.  mark is the place of
    // its first Ctrl-Z and next_cr that of its first carriage return at
    // or after next, each end when there is none.
    int next;
    int end;
    int mark;
    int next_cr;
    char block[TEXT_BLOCK_SIZE];
};

// Opens name for reading as text.  False when it cannot be opened or is
// a directory, which holds no lines to read.  The name is kept, not
// copied.
bool open_text(TextFile &text, const char *name);
void close_text(TextFile &text);

enum LineRead {
    LINE_END,    // nothing left: the end of the file or a Ctrl-Z
    LINE_WHOLE,  // a whole line, with its newline when it had one
    LINE_LONG    // the first LINE_MAX_CHARS characters of a longer line
};

// Reads the next line into buf (LINE_BUFFER_SIZE bytes) and terminates
// it.  Carriage returns are dropped wherever they stand, but counted in
// the position.  After LINE_LONG the rest of the line is still unread and
// the position stands just behind the characters stored.  A read error
// ends the run with "Can't read file %s\n".  Returns the kind of line
// read; *length, when given, gets the number of bytes stored.
LineRead read_line(TextFile &text, char *buf, int *length = nullptr);

// Takes the rest of the current line, its newline included, unread.
void skip_rest_of_line(TextFile &text);

// Passes over up to count lines that read_line would give whole and as
// they stand in the block: lines that end with a newline before the
// block's end and its next Ctrl-Z, at most LINE_MAX_CHARS bytes with that
// newline, carriage returns counted.  Returns how many it passed, counted
// in the position; when that is fewer than count, read_line takes the
// next line (or tells why there is none) and refills the block.
long skip_short_lines(TextFile &text, long count);

#endif
