// The index builder's data-file reader: a whole run of tabulix over one
// data file made of the input, beside an earlier index.
//
// Input: one byte that picks the data file's name, then its contents.
//
// What must hold: a run that fails leaves the earlier index exactly as it
// was and no temporary file; a run that succeeds writes one line for each
// food, in the order of the file, and each line's position is the start of
// a line of the data file whose record number, read as nutrscan reads it,
// is the line's record number, a record of that file's number.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "format.h"
#include "index_run.h"
#include "harness.h"

static const char OLD_INDEX[] = "\"OLD\", 0, 1001\n";
static const char OVERRIDES[] =
    " Food  Name\n"
    " 20001 OVERRIDDEN, TWENTY\n"
    "  1002 OVERRIDDEN, ONE\n"
    " 99001 OVERRIDDEN, NINETY-NINE\n"
    " 11000       \n";

static char index_text[1 << 20];

// The record number nutrscan reads from the header line at position:
// carriage returns dropped, commas at the start passed over.
static long record_at(const char *file, size_t size, size_t position)
{
    char line[512];
    size_t n = 0;
    for (size_t i = position; i < size && file[i] != '\n' && n < sizeof line - 1; i++) {
        if (file[i] != '\r')
            line[n++] = file[i];
    }
    line[n] = '\0';
    return strtol(line + strspn(line, ","), nullptr, 10);
}

static void check_index(const char *file, size_t size, int file_number)
{
    long length = fuzz::read_file(INDEX_FILE_NAME, index_text, sizeof index_text - 1);
    if (length < 0)
        fuzz::fault("the index was not written");
    index_text[length] = '\0';
    long last_position = -1;
    for (char *line = index_text; *line;) {
        char *end = strchr(line, '\n');
        if (!end || line[0] != '"')
            fuzz::fault("an index line is not a quoted name and a line end");
        *end = '\0';
        char *close = strstr(line + 1, "\", ");
        if (!close)
            fuzz::fault("an index line's name does not close");
        char *after;
        long position = strtol(close + 3, &after, 10);
        if (after == close + 3 || strncmp(after, ", ", 2) != 0)
            fuzz::fault("an index line has no position");
        char *record_text = after + 2;
        long record = strtol(record_text, &after, 10);
        if (after == record_text || *after != '\0')
            fuzz::fault("an index line has no record number");
        if (position <= last_position || position >= static_cast<long>(size))
            fuzz::fault("an index position is out of order or beyond the file");
        if (position > 0 && file[position - 1] != '\n')
            fuzz::fault("an index position is not the start of a line");
        if (record_at(file, size, static_cast<size_t>(position)) != record)
            fuzz::fault("the record at an index position has another number");
        if (record / 1000 != file_number)
            fuzz::fault("an indexed record belongs to another file");
        last_position = position;
        line = end + 1;
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int file_number = index_file_order[data[0] % DATA_FILE_COUNT];
    const char *data_name = data_file_name(file_number);
    fuzz::enter();
    fuzz::write_file(data_name, data + 1, size - 1);
    fuzz::write_text(OVERRIDE_FILE_NAME, OVERRIDES);
    fuzz::write_text(INDEX_FILE_NAME, OLD_INDEX);

    fuzz::note_descriptors();
    bool ok;
    FUZZ_GUARDED(ok, build_index());
    // What a failed run leaves open the process's end would close.
    int left_open = fuzz::open_files();
    fuzz::close_open_files();
    left_open += fuzz::close_new_descriptors();
    if (fuzz::count_files_with_prefix(INDEX_FILE_NAME) != 0)
        fuzz::fault("a temporary index was left behind");
    if (ok) {
        if (left_open != 0)
            fuzz::fault("the run left a file open");
        check_index(reinterpret_cast<const char *>(data + 1), size - 1, file_number);
    } else {
        char text[sizeof OLD_INDEX];
        long n = fuzz::read_file(INDEX_FILE_NAME, text, sizeof text);
        if (n != static_cast<long>(strlen(OLD_INDEX)) || memcmp(text, OLD_INDEX, strlen(OLD_INDEX)) != 0)
            fuzz::fault("a failing run changed the earlier index");
        if (fuzz::exit_code != 1)
            fuzz::fault("tabulix failed with an exit code other than 1");
    }
    fuzz::leave();
    return 0;
}
