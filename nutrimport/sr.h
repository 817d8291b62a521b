// The tables of a USDA SR ASCII release (SR26 to SR28, SR Legacy): one
// record a line, fields separated by carets, text fields between tildes,
// CR LF line ends, Latin-1 text.
#ifndef NUTRIMPORT_SR_H
#define NUTRIMPORT_SR_H

#include <limits.h>

#include <cstddef>

#include "text.h"

// Longest line taken, with its terminator; the release's lines are far
// shorter (FOOD_DES.txt, the widest table, stays under 800 bytes).
constexpr int SR_LINE_SIZE = 2048;
// Most fields a table has (NUT_DATA.txt has 18).
constexpr int SR_MAX_FIELDS = 24;
constexpr int SR_ERROR_SIZE = 160;
constexpr int SR_BLOCK_SIZE = 65536;

// The layout of one table: its file name and the names of its fields, in
// the release's order, for the messages.
struct SrTable {
    const char *file_name;
    int field_count;
    const char *const *field_names;
};

extern const SrTable FD_GROUP_TABLE;
extern const SrTable NUTR_DEF_TABLE;
extern const SrTable FOOD_DES_TABLE;
extern const SrTable WEIGHT_TABLE;
extern const SrTable NUT_DATA_TABLE;

// Field numbers, from 0, of the fields the importer reads.
enum {
    FD_GROUP_CODE = 0, FD_GROUP_DESC = 1,
    NUTR_DEF_NUMBER = 0, NUTR_DEF_UNITS = 1, NUTR_DEF_TAGNAME = 2, NUTR_DEF_DESC = 3,
    FOOD_NDB = 0, FOOD_GROUP = 1, FOOD_LONG_DESC = 2, FOOD_COMMON_NAME = 4, FOOD_REFUSE = 8,
    FOOD_SCIENTIFIC_NAME = 9,
    WEIGHT_NDB = 0, WEIGHT_SEQ = 1, WEIGHT_AMOUNT = 2, WEIGHT_DESC = 3, WEIGHT_GRAMS = 4,
    NUT_DATA_NDB = 0, NUT_DATA_NUMBER = 1, NUT_DATA_VALUE = 2,
};

// An open table and its current record.  Its lines are read by the text
// reader of the database's files, which drops carriage returns and ends
// the file at a Ctrl-Z as it does for every file; what a line holds is
// the release's own: carets between fields, tildes around texts.
struct SrFile {
    TextReader text;
    char path[PATH_MAX];
    char block[SR_BLOCK_SIZE];
    const SrTable *table;
    long line_number;
    // The last failure: its text, and whether reading the file failed
    // (rather than its content being bad).
    char error[SR_ERROR_SIZE];
    bool read_failed;
    // The line without its newline; one byte more holds the newline of a
    // line of the longest length taken.
    char line[SR_LINE_SIZE + 1];
    int field_count;
    // The fields cut out of the line, from the first: all of them, or as
    // many as sr_next_fields was asked for.
    int cut_count;
    // Each cut field's text, inside line; a field written between tildes
    // has them taken off and is marked quoted.
    char *fields[SR_MAX_FIELDS];
    bool quoted[SR_MAX_FIELDS];
};

// Opens dir/<the table's file name>, a regular file only; false, with the
// error set, when it cannot be opened.
bool sr_open(SrFile *file, const char *dir, const SrTable *table);
void sr_close(SrFile *file);

// Reads the next line and cuts it into the table's fields: 1 for a record,
// 0 at the end of the file, -1 for a line that cannot be a record or a
// failed read (the error says which).
int sr_next_record(SrFile *file);
// The same, but only the first wanted fields (at most SR_MAX_FIELDS) are
// cut out, and the others only counted: for a table whose later fields
// the caller never reads.
int sr_next_fields(SrFile *file, int wanted);

// The text of a field written between tildes; false when it is not.
bool sr_text(SrFile *file, int field, const char **text);
// A key between tildes of exactly digits decimal digits (an NDB number has
// five, a food group code four, a nutrient number three).
bool sr_key(SrFile *file, int field, int digits, long *value);
// An unsigned decimal number ("5", ".5", "14.2"), bare or between tildes,
// copied as it is written into text (size bytes: a longer number is
// refused); an empty field gives "" when may_be_empty.
bool sr_decimal(SrFile *file, int field, bool may_be_empty, char *text, size_t size);
// A whole number of at most nine digits, bare or between tildes.  Every
// accessor returns false, with the error set, when the field is not what
// it must be.
bool sr_integer(SrFile *file, int field, long *value);

#endif
