// The index file and the food search.
#ifndef NUTRSCAN_SEARCH_H
#define NUTRSCAN_SEARCH_H

#include <cstddef>

#include "format.h"

// The longest argument the system passes to a program (its terminator
// included), so that the pattern's upper-cased copy holds any of them.
constexpr int PATTERN_SIZE = 128 * 1024;

// The name of the index line being looked at.
extern char food_name[FOOD_NAME_SIZE];
// The fields of that line after its name.
extern FieldReader index_fields;
// Some name of the index matched the pattern.
extern bool name_matched;

// The longest text without a comma that every name the compiled program
// matches holds as it stands, copied into text (size bytes, cut to fit) and terminated;
// returns its length, 0 when the program has no such text.  The search
// passes over the index lines that lack it.
size_t needed_text(const unsigned char *program, char *text, size_t size);

// Compiles pattern into program .. program_end; a bad pattern ends the
// run with "REGERR! - N", the matcher's error number, and exit code 1.
void compile_pattern(const char *pattern, unsigned char *program, unsigned char *program_end);

// For a planned program that must match from the start of a name with
// one of some characters: sets refused to the bytes that, second in an
// index line, show that its name cannot match, and returns true; else
// refuses none and returns false.  The search passes over such lines.
struct RePlan;
bool first_byte_filter(const RePlan *plan, bool refused[256]);

// Works out from a planned program which index lines the search may
// pass over unread: those that lack the needed text, those
// first_byte_filter refuses, and those whose names lack a run of the
// characters every match holds a run of (re_needed_run).
void plan_index_passes(const RePlan *plan);

// The piece every match holds that index lines are best tested by, a
// block at a time, into piece; returns its number of tests, 0 for none.
int needed_piece(const RePlan *plan, NameRun &piece);

// The character every match holds three times or more, most often, into
// *counted, and that number; 0 for none.
int needed_count(const RePlan *plan, unsigned char *counted);

// The set of which every name the program matches is made, where it is
// tied to both ends of the name; false where it is not.
bool whole_name_set(const RePlan *plan, bool takes[256]);
// Reads the next index line of text into line (LINE_BUFFER_SIZE bytes; a
// longer line is cut and the rest passed over), after passing over, with
// pass_over, the lines the last plan rules out.  Returns false at the end
// of the index or where it cannot be read (text.failed tells).
struct TextReader;
bool read_index_line(TextReader &text, char *line, bool pass_over);

// Finds every food whose name matches run.food_pattern and shows it.  The
// index stays open from the start of the search to the end of the run.
void search_foods();

// Closes the index, if it is open.
void close_index();

// The names the matcher gave up on in this search.
int names_passed_over();

#endif
