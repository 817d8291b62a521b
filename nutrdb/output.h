// How nutrdb's results reach the standard output: as a table that fits
// the terminal, as CSV (RFC 4180) or as JSON.  Every command builds its
// result as rows or as a JSON document and hands it here.
#ifndef NUTRDB_OUTPUT_H
#define NUTRDB_OUTPUT_H

#include <nlohmann/json.hpp>

#include <cstdio>
#include <map>
#include <utility>
#include <string>
#include <vector>

enum Format { FORMAT_TABLE, FORMAT_CSV, FORMAT_JSON };

// "table", "csv" or "json"; false for anything else.
bool parse_format(const std::string &name, Format &format);

struct Column {
    Column(std::string heading_, bool right_, bool shrinks_, int drop_ = 0)
        : heading(std::move(heading_)), right(right_), shrinks(shrinks_), drop(drop_) {}
    std::string heading;
    bool right;    // numbers stand flush right
    bool shrinks;  // a text that may be cut short to fit the width
    // 0: always shown; else the column is left out when the table cannot
    // fit otherwise, the highest first.
    int drop;
};

// The colours a cell may have on a terminal that shows them.
enum Colour { NO_COLOUR, YELLOW, GREEN, RED };

struct Table {
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;
    // The colour of each cell of rows, where any has one (else empty).
    std::vector<std::vector<Colour>> colours;
    // A line of text across the table before a row (by the row's place),
    // such as the name of a section, after a blank line but before the
    // first row.
    std::map<size_t, std::string> titles;
    // Lines after the table, such as what its marks mean.
    std::vector<std::string> notes;
};

// The width the table must fit: the terminal's when standard output is
// one (held for the pager or not), else COLUMNS, else 80.
int output_width();
// Standard output is a terminal (bars of % are drawn then).
bool output_is_terminal();
// The rows of the screen: the terminal's when standard output is one
// (held for the pager or not), else LINES, else 0 for none known.
int output_rows();

// On a terminal, the output of a run that only reports is held until the
// run ends, then shown through the pager when it has as many lines as the
// screen or more: NUTRDB_PAGER, else PAGER, else "less -FRX", run with
// /bin/sh -c; an empty one or "cat" is none.  A pager that leaves before
// it has read everything (q in less) ends the run as it would have.
void page_output();

// --color: auto (colour on a terminal only, unless NO_COLOR has a value),
// always or never.
enum ColourMode { COLOUR_AUTO, COLOUR_ALWAYS, COLOUR_NEVER };
bool parse_colour_mode(const std::string &name, ColourMode &mode);
void set_colour_mode(ColourMode mode);
// Tables are written in colour.  Never for CSV and JSON, which are not
// written by write_table.
bool use_colour();

// Columns two blanks apart, fitted to width (0: any width) by these
// steps, each only as far as the one before leaves the table too wide:
// a heading goes on more lines, broken between its words, never inside
// one; the shrinking texts are cut in the middle (with "..."), keeping
// their beginnings and their ends, down to 20 characters; the columns
// that may be dropped are left out, the highest drop first; the texts
// down to 8 characters.
void write_table(const Table &table, int width, FILE *stream = stdout);
// The headings and the rows as CSV, CRLF line ends.
void write_csv(const Table &table);
// A table's headings in lower case, as CSV gives a program the names of
// the columns a table shows a person.
void lower_case_headings(Table &table);
void write_json(const nlohmann::json &document);
// A line of text as it stands.
void write_line(const std::string &line);
// A line of words, broken between them where it is wider than the
// output (write_text at output_width()).
void write_words(const std::string &line);
// A line of text on as many lines as width (0: any) asks, broken between
// words, the lines after the first two blanks in.
void write_text(const std::string &text, int width, FILE *stream = stdout);

// An amount as the table shows it: three significant figures or so.
std::string show_amount(double amount);
// An amount as CSV gives it: up to 6 significant figures, no exponent for
// ordinary values.
std::string csv_number(double value);
// The % of a daily amount, with a bar of ten cells on a terminal, and a
// "+" after it beyond 100%.
std::string show_percent(double percent, bool bar);
// The colour of an amount against its target and upper limit: yellow
// below the target, green from it up to the limit, red above the limit.
Colour goal_colour(double percent_of_target, bool over_upper);
// The number of characters (UTF-8 code points) of a text.
size_t text_width(const std::string &text);

#endif
