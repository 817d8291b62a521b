#include "text.h"

#include <sys/stat.h>

#include "errors.h"

bool open_text(TextFile &text, const char *name)
{
    text.file = fopen(name, "r");
    text.name = name;
    text.position = 0;
    text.ended = false;
    if (text.file == nullptr)
        return false;
    struct stat st;
    if (fstat(fileno(text.file), &st) != 0 || S_ISDIR(st.st_mode)) {
        fclose(text.file);
        text.file = nullptr;
        return false;
    }
    return true;
}

void close_text(TextFile &text)
{
    if (text.file != nullptr)
        fclose(text.file);
    text.file = nullptr;
}

// The next byte of the file, or EOF at its end or at a Ctrl-Z.
static int next_byte(TextFile &text)
{
    if (text.ended)
        return EOF;
    // One thread reads each file: the stream needs no lock per byte.
    int c = getc_unlocked(text.file);
    if (c == EOF) {
        if (ferror(text.file))
            fail(1, "Can't read file %s\n", text.name);
        return EOF;
    }
    if (c == 26) {
        // The mark ends the file for good; what follows it is never read.
        text.ended = true;
        return EOF;
    }
    text.position++;
    return c;
}

static void put_back(TextFile &text, int c)
{
    ungetc(c, text.file);
    text.position--;
}

LineRead read_line(TextFile &text, char *buf, int *length)
{
    int n = 0;
    int c = EOF;
    while (n < LINE_MAX_CHARS && (c = next_byte(text)) != EOF) {
        if (c == '\r')
            continue;
        buf[n++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buf[n] = '\0';
    if (length != nullptr)
        *length = n;
    LineRead got = LINE_WHOLE;
    if (n == 0) {
        got = LINE_END;
    } else if (n == LINE_MAX_CHARS && buf[n - 1] != '\n') {
        // The buffer is full: the line is whole only when the file ends here.
        while ((c = next_byte(text)) == '\r') {
        }
        if (c != EOF) {
            put_back(text, c);
            got = LINE_LONG;
        }
    }
    return got;
}

void skip_rest_of_line(TextFile &text)
{
    int c;
    while ((c = next_byte(text)) != EOF && c != '\n') {
    }
}
