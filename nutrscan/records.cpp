#include "records.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "errors.h"
#include "nutrient_numbers.h"
#include "nutrients.h"
#include "report.h"
#include "run.h"
#include "search.h"
#include "text.h"

// A data file's block: most foods shown one after the other lie close
// together in their file, so that one read serves several.  One data file
// is open at a time, so they all read through the same block.
static char data_block[1 << 14];
static TextReader data_text = {-1, "", data_block, sizeof data_block, 0, 0, 0, 0, 0, false, false};
// The slot of the open data file in data_file_numbers, -1 while none is.
static int16_t open_slot = -1;
// The name a record without a data file is reported under.
static char missing_file_name[32];

bool food_shown;

static char header_line[LINE_BUFFER_SIZE];
static char header_copy[LINE_BUFFER_SIZE];
static char nutrient_line[LINE_BUFFER_SIZE];
static char nutrient_copy[LINE_BUFFER_SIZE];
static char portion_text[2][PORTION_TEXT_SIZE];
static float portion_weight[2];

void close_data_file()
{
    close_text(data_text);
    open_slot = -1;
}

// Reads one line of the data file; a line too long for the buffer is cut.
// Returns the number of bytes stored, or -1 at the end of the file.
static int read_data_line(char *buf)
{
    int n;
    LineRead line = read_line(data_text, buf, LINE_BUFFER_SIZE, &n);
    if (line == LINE_END)
        return -1;
    if (line == LINE_LONG)
        skip_rest_of_line(data_text);
    return n;
}

// Makes the data file of record number the open one.
static void open_data_file(int record)
{
    int file_number = record / SERIALS_PER_FILE;
    int slot = data_file_slot(file_number);
    if (slot >= 0 && slot == open_slot)
        return;
    close_data_file();
    const char *name = data_file_name(file_number);
    if (!name) {
        // No file can hold this record; name it as a data file would be.
        format_data_file_name(file_number, missing_file_name, sizeof missing_file_name);
        fail(1, "Can't open required file %s\n", missing_file_name);
    }
    if (!open_text(data_text, name, data_block, sizeof data_block))
        fail(1, "Can't open required file %s\n", name);
    open_slot = static_cast<int16_t>(slot);
}

[[noreturn]] static void database_error()
{
    fail(2, "Database error in file %s! Offending line contains:\n'%s'\n", data_text.name,
         header_line);
}

// Reads a portion's description and weight from the header; an empty
// description ("") stands as the empty text.
static void read_portion(FieldReader &fields, int which)
{
    char *text;
    static char empty[1];
    if (fields.rest[0] == '"' && fields.rest[1] == '"') {
        fields.rest += 2;
        text = empty;
    } else {
        text = next_field(fields, "\"");
    }
    if (!text)
        database_error();
    copy_text(portion_text[which], text, PORTION_TEXT_SIZE);
    // A weight is never the bare line end.
    char *weight = next_field(fields, ",\n");
    if (!weight)
        database_error();
    double w = to_double(weight);
    if (w > FLT_MAX)
        portion_weight[which] = HUGE_VALF;
    else if (w < -FLT_MAX)
        portion_weight[which] = -HUGE_VALF;
    else
        portion_weight[which] = static_cast<float>(w);
}

// Takes the header line apart and checks it against the index; length
// is that of the line as read.
static void read_header(int record, int length)
{
    memcpy(header_copy, header_line, static_cast<size_t>(length) + 1);
    FieldReader fields;
    start_fields(fields, header_copy);

    char *number = next_field(fields, ",");
    if (!number || to_int(number) != record)
        fail(2, "Record number match error in file %s! Line contains:\n'%s'\n", data_text.name,
             header_line);
    if (strlen(header_line) < 7 || header_line[6] != '"')
        database_error();

    char *piece;
    do {
        piece = next_field(fields, ",");
        if (!piece)
            database_error();
    } while (piece[strlen(piece) - 1] != '"');

    char *count = next_field(fields, ",");
    if (!count)
        database_error();
    int nutrient_line_count = to_int(count);

    read_portion(fields, 0);
    read_portion(fields, 1);

    // The fields are all read; what remains is the refuse.
    char *refuse = next_field(fields, "\n");
    double refuse_percent = to_double(refuse ? refuse : "0");

    if (run.portion_choice == -1)
        run.portion_grams = portion_weight[0];
    else if (run.portion_choice == -2)
        run.portion_grams = portion_weight[1];

    if (extra_line_due()) {
        fputs("\n\n", stdout);
    } else {
        fputs("\n", stdout);
    }
    fputs(food_name, stdout);
    fputs("\n", stdout);
    printf("Mean value per %5.2f grams edible part; %4.1f%% refuse \n", run.portion_grams,
           refuse_percent);
    printf("Portions:  %s = %5.2f gm, ", portion_text[0], portion_weight[0]);
    printf("%s = %5.2f gm\n", portion_text[1], portion_weight[1]);
    run.column_count = 0;

    for (int i = 0; i < NUTRIENT_COUNT; i++)
        nutrient_table[i].amount = NO_VALUE;
    nutrient_table[find_nutrient(NUTRIENT_TOTAL_WEIGHT)].amount = run.portion_grams;

    for (int i = 0; i < nutrient_line_count; i++) {
        // The record promised more nutrient lines than the file holds.
        int length = read_data_line(nutrient_line);
        if (length < 0)
            fail(1, "File read error on file %s\n", data_text.name);
        memcpy(nutrient_copy, nutrient_line, static_cast<size_t>(length) + 1);
        FieldReader line_fields;
        start_fields(line_fields, nutrient_copy);
        char *field = next_field(line_fields, ",");
        int row = find_nutrient(field ? to_int(field) : 0);
        if (row == NUTRIENT_COUNT) {
            warn("Unknown Nutrient in file %s! Offending line contains:\n'%s'\n",
                 data_text.name, nutrient_line);
            continue;
        }
        char *value = next_field(line_fields, ",");
        // A line without a value leaves the nutrient without one.
        if (value)
            nutrient_table[row].amount = to_double(value) * run.portion_grams / 100.0;
    }
}

void load_food_record()
{
    char *position_field = next_field(index_fields, ",");
    char *record_field = next_field(index_fields, "\n");
    long position = position_field ? to_long(position_field) : 0;
    int record = record_field ? to_int(record_field) : 0;

    open_data_file(record);
    int length = -1;
    if (position >= 0 && position <= INDEX_POSITION_MAX && seek_text(data_text, position))
        length = read_data_line(header_line);
    if (length < 0)
        fail(1, "File read error on file %s\n", data_text.name);
    read_header(record, length);
    print_nutrient_report(run.full_report, run.column_count, run.wide_layout);
    food_shown = true;
}
