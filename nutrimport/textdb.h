// The text database written from any source: records handed over one by
// one, in the order of their record numbers within each data file, become
// the data files, the name override file and the index, as tabulix would
// write it.
#ifndef NUTRIMPORT_TEXTDB_H
#define NUTRIMPORT_TEXTDB_H

#include <cstddef>

// A food's record.  The portions are texts as the header writes them
// ("1 cup", "100"); refuse may be empty, and the field is then left out.
// value_lines are its "NUMBER,VALUE\n" lines, value_count of them.
struct TextRecord {
    int record_number;
    const char *name;
    const char *portion_text[2];
    const char *portion_grams[2];
    const char *refuse;
    const char *value_lines;
    size_t value_lines_length;
    int value_count;
    int portion_count;  // household portions among the two, for the summary
};

// Opens the data files in the database directory being built.
void begin_text_database();
void add_text_record(const TextRecord &record);
// Writes the override file and the index, and every file out to the disk.
void finish_text_database();
// The summary line of the import.
void print_text_summary();

#endif
