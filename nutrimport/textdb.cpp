#include "textdb.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbdir.h"
#include "fooddb/errors.h"
#include "fooddb/format.h"
#include "records.h"

// The data files in the order of data_file_numbers, then the override
// file and the index.
constexpr int OVERRIDE_SLOT = DATA_FILE_COUNT;
constexpr int INDEX_SLOT = DATA_FILE_COUNT + 1;
static OutFile files[DATA_FILE_COUNT + 2];

struct Listed {
    std::string name;
    long position;
    int record_number;
};
static std::vector<Listed> listed[DATA_FILE_COUNT];
static long value_total;
static long portion_total;

void begin_text_database()
{
    for (int i = 0; i < DATA_FILE_COUNT; i++)
        open_output(&files[i], data_file_name(data_file_numbers[i]));
}

void add_text_record(const TextRecord &r)
{
    int file_number = r.record_number / SERIALS_PER_FILE;
    int slot = data_file_slot(file_number);
    if (slot < 0)
        fail(EXIT_BAD, "record %d has no data file\n", r.record_number);
    OutFile *out = &files[slot];
    listed[slot].push_back({r.name, out->position, r.record_number});
    long start = out->position;
    // 01001,"BUTTER, SALTED",73,"1 pat",5.0,"1 tbsp",14.2,0
    put(out, "%05d,\"%s\",%d,\"%s\",%s,\"%s\",%s", r.record_number, r.name, r.value_count,
        r.portion_text[0], r.portion_grams[0], r.portion_text[1], r.portion_grams[1]);
    // An empty refuse is left out with its comma; nutrscan reads 0 then.
    if (r.refuse[0])
        put(out, ",%s", r.refuse);
    put(out, "\n");
    if (out->position - start > LINE_MAX_CHARS)
        fail(EXIT_BAD, "the header line of record %d is longer than %d characters\n",
             r.record_number, LINE_MAX_CHARS);
    put_bytes(out, r.value_lines, r.value_lines_length);
    value_total += r.value_count;
    portion_total += r.portion_count;
}

void finish_text_database()
{
    OutFile *overrides = &files[OVERRIDE_SLOT];
    open_output(overrides, OVERRIDE_FILE_NAME);
    put_bytes(overrides, OVERRIDE_FILE_TEXT, strlen(OVERRIDE_FILE_TEXT));
    OutFile *index = &files[INDEX_SLOT];
    open_output(index, INDEX_FILE_NAME);
    for (int file_number : index_file_order)
        for (const Listed &food : listed[data_file_slot(file_number)])
            if (!write_index_line(index->stream, food.name.data(), food.name.size(),
                                  food.position, food.record_number))
                fail_write(index);
    close_outputs(files, DATA_FILE_COUNT + 2);
}

void print_text_summary()
{
    // One write, so that a failure is this message and no other.
    char text[1024];
    size_t n = 0;
    int foods = 0;
    for (const auto &l : listed)
        foods += static_cast<int>(l.size());
    n += static_cast<size_t>(snprintf(text, sizeof text, "%d foods in %d files (", foods,
                                      DATA_FILE_COUNT));
    for (int i = 0; i < DATA_FILE_COUNT && n < sizeof text; i++)
        n += static_cast<size_t>(snprintf(text + n, sizeof text - n, "%s%02d: %zu", i ? ", " : "",
                                          data_file_numbers[i], listed[i].size()));
    if (n < sizeof text)
        n += static_cast<size_t>(snprintf(text + n, sizeof text - n,
                                          "), %ld values, %ld portions\n", value_total,
                                          portion_total));
    if (n >= sizeof text || write(STDOUT_FILENO, text, n) != static_cast<ssize_t>(n))
        fail(EXIT_FILE, "cannot write to the standard output\n");
}
