// The food database as files: the names of its files, the order in which
// the index lists their foods, the sizes its lines and fields are read
// into, and the index line, written and read here and nowhere else.
#ifndef FOODDB_FORMAT_H
#define FOODDB_FORMAT_H

#include <cstddef>
#include <cstdio>

// A line of a text file: at most LINE_MAX_CHARS characters with its
// newline, and the terminating zero.
constexpr int LINE_BUFFER_SIZE = 512;
constexpr int LINE_MAX_CHARS = LINE_BUFFER_SIZE - 1;
// A food name of at most 119 characters and its terminator.
constexpr int FOOD_NAME_SIZE = 120;
// A common portion's description of at most 49 characters.
constexpr int PORTION_TEXT_SIZE = 50;
// Serials 0 to 999 of a data file: record number = file number * 1000 +
// serial.
constexpr int SERIALS_PER_FILE = 1000;
// The largest position in a data file that an index line gives (a 32-bit
// number); a larger one is refused by tabulix and read as none.
constexpr long INDEX_POSITION_MAX = 2147483647L;
// Data files "ah8-01.dat" to "ah8-21.dat" and "ah8-99.dat".
constexpr int DATA_FILE_COUNT = 22;
// The highest file number; file numbers 22 to 98 name no file.
constexpr int LAST_FILE_NUMBER = 99;

constexpr const char *INDEX_FILE_NAME = "ahindex.dat";
constexpr const char *OVERRIDE_FILE_NAME = "ah8-man.dat";
constexpr const char *ALIAS_FILE_NAME = "ah8-abbr.dat";
// The store of every figure a source gives, which nutrimport writes beside
// the text files; nutrscan and tabulix never read it.
constexpr const char *STORE_FILE_NAME = "foods.sqlite";
// The person's own store beside it (the diary, and what else the person
// keeps): nutrdb writes it, an import never touches it.
constexpr const char *PERSONAL_STORE_FILE_NAME = "personal.sqlite";
// The files of a database, which an import writes and replaces whole: the
// data files in the order of data_file_numbers, the override file, the
// index and the store.  Every other file of a database directory is the
// user's (the RDA files, aliases, a meal, the personal store), which an
// import never writes.
constexpr int DATABASE_FILE_COUNT = DATA_FILE_COUNT + 3;
// The name of database file i, from 0 to DATABASE_FILE_COUNT - 1.
const char *database_file_name(int i);
bool is_database_file(const char *name);

// The nutrient numbers that a record's nutrient lines may give: the rows
// of nutrscan's nutrient table but 900 (total weight), 998 and 999 (amino
// acid sums), which it works out itself.
constexpr int DATA_NUTRIENT_COUNT = 80;
extern const short data_nutrient_numbers[DATA_NUTRIENT_COUNT];
bool is_data_nutrient(int number);

// The file numbers of the data files in ascending order, 1 to 21 and 99.
extern const int data_file_numbers[DATA_FILE_COUNT];
// The file numbers in the order in which the index lists their foods.
extern const int index_file_order[DATA_FILE_COUNT];

// The name of the data file with this file number, or nullptr for a
// number that names none.
const char *data_file_name(int file_number);
// Writes into buf the name a data file of this number has, or would
// have if the number named one: "ah8-" and the number in two digits.
void format_data_file_name(int file_number, char *buf, size_t size);
// The position of a file number in data_file_numbers, or -1.
int data_file_slot(int file_number);

// Takes the fields of a line apart at separator characters.  Separators
// at the start of a field are passed over, so a run of them counts as
// one; each field found is cut off with a zero byte in place of its
// separator.
struct FieldReader {
    char *rest;
    // The zero byte that ends the field last returned.
    char *field_end;
};
void start_fields(FieldReader &reader, char *line);
// The next field, or nullptr when only separators (or nothing) remain.
char *next_field(FieldReader &reader, const char *separators);

// Reads the double-quoted name at the start of line (an index line or an
// alias line) into dest, cut to FOOD_NAME_SIZE - 1 characters: the first
// character is passed over, the rest is cut into pieces at commas and
// newlines, and the name is the pieces joined by single commas up to the
// first piece that ends with a double quote, which is dropped.  fields is
// left just behind that piece.  Returns false when no piece closes the
// name; dest then holds what the line had.
bool read_quoted_name(char *line, FieldReader &fields, char *dest);

// What index_name_may_hold looks for: run bytes in a row that takes
// holds (indexed by the byte's unsigned value), and the same set as up to
// NAME_SET_RANGES ranges of bytes where it is that (ranges 0 where it is
// not), by which 16 bytes of a line are tested at once: a byte is in
// range i when it is at most span[i] above low[i], counted without sign
// and around 256, each of them 16 times over; a set of more ranges that a
// set of the low seven bits holds (a set of a pattern is one, since a
// character of 128 or more stands for its low seven bits) is tested by
// those, a byte that is not being one no byte of that set is.  Or, where piece_span is
// above 0, a piece: piece_span bytes in a row of which those at the
// tests' offsets pass them, each test a set of such ranges or, where its distance
// is above 0, the byte that distance before it (at most 16, within the
// piece), as a back-reference gives.
constexpr int NAME_SET_RANGES = 6;
struct NameTest {
    int offset;
    int distance;
    int ranges;
    bool fold;  // the ranges are of the low seven bits of a byte
    alignas(16) unsigned char low[NAME_SET_RANGES][16];
    alignas(16) unsigned char span[NAME_SET_RANGES][16];
};
constexpr int NAME_PIECE_TESTS = 8;
constexpr int NAME_PIECE_SPAN = 64;
constexpr int NAME_TEST_DISTANCE = 16;
struct NameRun {
    bool takes[256];
    int run;
    int ranges;
    bool fold;  // the ranges are of the low seven bits of a byte
    alignas(16) unsigned char low[NAME_SET_RANGES][16];
    alignas(16) unsigned char span[NAME_SET_RANGES][16];
    int piece_span;
    int tests;
    NameTest test[NAME_PIECE_TESTS];
    // Set when what is looked for is a name made only of bytes of the set:
    // a name with 64 of them in a row, which the reading may cut after
    // them, or one that begins with a comma, which it drops, always may be
    // one.
    bool whole_name;
    // Where above 0, what is looked for is a name that holds count bytes
    // equal to counted, anywhere (the line holds as many commas as its
    // name or more); there is no test of a block for it.
    int count;
    unsigned char counted;
};
void prepare_name_run(NameRun &name_run, const bool takes[256], int run);
// A piece of span bytes (1 to NAME_PIECE_SPAN) without tests yet; the
// tests are added one by one, each false, adding nothing, where it cannot
// be (a set of more than NAME_SET_RANGES ranges, a distance beyond the piece's start
// or NAME_TEST_DISTANCE, an offset outside the piece, no room left).
void prepare_name_piece(NameRun &name_run, int span);
void prepare_whole_name(NameRun &name_run, const bool takes[256]);
void prepare_name_count(NameRun &name_run, unsigned char counted, int count);
bool add_piece_set(NameRun &name_run, int offset, const bool takes[256]);
bool add_piece_equal(NameRun &name_run, int offset, int distance);

// Whether the name read_quoted_name reads from the line that ends at
// newline may hold the run.  Every character of the name stands in the
// line after its first byte and before the first double quote that a
// comma or the newline follows, in order and with only commas left out,
// so a line without such a run there gives no name with one.  A piece is
// looked for only in a name without two commas in a row, which the name
// holds as one (so that the distances between its bytes are the line's);
// a line with them may hold any.  No byte after the newline is read.
bool index_name_may_hold(const char *line, const char *newline, const NameRun &name_run);

// The first line from `from` (where a line begins) to limit that a test
// of the whole block cannot pass over: one whose name may hold the run as
// index_name_may_hold sees it, an empty line, or the line that has no
// newline before limit; limit itself when every line is passed.  Where
// the block cannot be tested so (no SSE2, a set of more ranges,
// a run of more than 64, a piece without tests) it is from.  No byte from limit on is read.
const char *first_index_line_may_hold(const char *from, const char *limit,
                                      const NameRun &name_run);

// True when an index line written for this name gives the whole name back
// to read_quoted_name (up to the cut at FOOD_NAME_SIZE - 1, and with its
// commas read as every name's are: a run of them as one, and none before
// its first other character): it holds no double quote before a comma,
// which would end it early, and no byte that ends a line or the file.
bool index_name_is_readable(const char *name, size_t length);

// Writes the index line "\"%s\", %ld, %ld\n" of a food to the stream;
// false when the write fails.  The name is written as it stands.
bool write_index_line(FILE *index, const char *name, size_t length, long position,
                      long record_number);

#endif
