#include "textdb.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dbdir.h"
#include "errors.h"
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
static int food_total;

void begin_text_database()
{
    for (int i = 0; i < DATA_FILE_COUNT; i++)
        open_output(&files[i], data_file_name(data_file_numbers[i]));
}

static void put(OutFile *out, const std::string &s)
{
    put_bytes(out, s.data(), s.size());
}

void add_text_record(const TextRecord &r)
{
    int file_number = r.record_number / SERIALS_PER_FILE;
    int slot = data_file_slot(file_number);
    if (slot < 0)
        fail(EXIT_BAD, "record %d has no data file\n", r.record_number);
    OutFile *out = &files[slot];
    listed[slot].push_back({r.name, out->position, r.record_number});
    // 01001,"BUTTER, SALTED",73,"1 pat",5.0,"1 tbsp",14.2,0
    char number[16];
    snprintf(number, sizeof number, "%05d", r.record_number);
    std::string header = std::string(number) + ",\"" + r.name + "\"," +
                         std::to_string(r.value_count);
    for (int p = 0; p < 2; p++)
        header += std::string(",\"") + r.portion_text[p] + "\"," + r.portion_grams[p];
    if (r.refuse[0])
        header += std::string(",") + r.refuse;
    header += "\n";
    if (header.size() > static_cast<size_t>(LINE_MAX_CHARS))
        fail(EXIT_BAD, "the header line of record %d is longer than %d characters\n",
             r.record_number, LINE_MAX_CHARS);
    put(out, header);
    put_bytes(out, r.value_lines, r.value_lines_length);
    value_total += r.value_count;
    portion_total += r.portion_count;
    food_total++;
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
                fail(EXIT_FILE, "cannot write %s\n", index->path);
    close_outputs(files, DATA_FILE_COUNT + 2);
}

void print_text_summary()
{
    printf("%d foods in %d files (", food_total, DATA_FILE_COUNT);
    for (int i = 0; i < DATA_FILE_COUNT; i++)
        printf("%s%02d: %zu", i ? ", " : "", data_file_numbers[i], listed[i].size());
    printf("), %ld values, %ld portions\n", value_total, portion_total);
    if (fflush(stdout) != 0 || ferror(stdout))
        fail(EXIT_FILE, "cannot write to the standard output\n");
}
