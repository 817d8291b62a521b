#include "output.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "amount.h"
#include "errors.h"
#include "shown.h"

bool parse_format(const std::string &name, Format &format)
{
    if (name == "table")
        format = FORMAT_TABLE;
    else if (name == "csv")
        format = FORMAT_CSV;
    else if (name == "json")
        format = FORMAT_JSON;
    else
        return false;
    return true;
}

bool output_is_terminal()
{
    return isatty(STDOUT_FILENO) != 0;
}

int output_width()
{
    struct winsize ws;
    if (output_is_terminal() && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    const char *columns = getenv("COLUMNS");
    if (columns) {
        char *end;
        long n = strtol(columns, &end, 10);
        if (*columns != '\0' && *end == '\0' && n > 0 && n < 100000)
            return static_cast<int>(n);
    }
    return 0;
}

size_t text_width(const std::string &text)
{
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            n++;
    return n;
}

// The first width characters of text, ending in "..." when it was cut.
static std::string cut_text(const std::string &text, size_t width)
{
    if (text_width(text) <= width)
        return text;
    size_t keep = width > 3 ? width - 3 : 0;
    size_t n = 0, i = 0;
    for (; i < text.size(); i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c & 0xC0) != 0x80) {
            if (n == keep)
                break;
            n++;
        }
    }
    return text.substr(0, i) + std::string("...").substr(0, width - keep);
}

static void put(const std::string &text, FILE *stream = stdout)
{
    fwrite(text.data(), 1, text.size(), stream);
}

void write_line(const std::string &line)
{
    put(line);
    put("\n");
}

static std::vector<std::string> headings(const Table &t)
{
    std::vector<std::string> out;
    for (const Column &c : t.columns)
        out.push_back(c.heading);
    return out;
}

void write_table(const Table &table, int width, FILE *stream)
{
    // Every text as it is shown: no byte of a name may move the cursor or
    // break the line, and each takes the width it is seen in.
    Table t = table;
    for (Column &c : t.columns)
        c.heading = shown(c.heading);
    for (auto &row : t.rows)
        for (std::string &cell : row)
            cell = shown(cell);
    size_t count = t.columns.size();
    std::vector<size_t> widths(count);
    for (size_t i = 0; i < count; i++) {
        widths[i] = text_width(t.columns[i].heading);
        for (const auto &row : t.rows)
            widths[i] = std::max(widths[i], text_width(row[i]));
    }
    if (width > 0) {
        size_t total = 2 * (count - 1);
        for (size_t w : widths)
            total += w;
        // Take the excess from the shrinking columns, widest first, down
        // to 8 characters each.
        while (total > static_cast<size_t>(width)) {
            size_t widest = count;
            for (size_t i = 0; i < count; i++)
                if (t.columns[i].shrinks && widths[i] > 8 &&
                    (widest == count || widths[i] > widths[widest]))
                    widest = i;
            if (widest == count)
                break;
            widths[widest]--;
            total--;
        }
    }
    auto line = [&](const std::vector<std::string> &cells) {
        std::string out;
        for (size_t i = 0; i < count; i++) {
            std::string cell = cut_text(cells[i], widths[i]);
            std::string pad(widths[i] - text_width(cell), ' ');
            if (i > 0)
                out += "  ";
            if (t.columns[i].right)
                out += pad + cell;
            else if (i + 1 < count)
                out += cell + pad;
            else
                out += cell;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        put(out + "\n", stream);
    };
    line(headings(t));
    for (const auto &row : t.rows)
        line(row);
}

static std::string csv_field(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

void write_csv(const Table &t)
{
    auto line = [](const std::vector<std::string> &cells) {
        std::string out;
        for (size_t i = 0; i < cells.size(); i++)
            out += (i ? "," : "") + csv_field(cells[i]);
        put(out + "\r\n");
    };
    line(headings(t));
    for (const auto &row : t.rows)
        line(row);
}

void lower_case_headings(Table &t)
{
    for (Column &c : t.columns)
        c.heading = lower_case(c.heading);
}

void write_json(const nlohmann::json &document)
{
    // Names from a source may hold bytes that are not UTF-8; they are
    // replaced rather than ending the run.
    write_line(document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace));
}

std::string show_amount(double v)
{
    char buf[64];
    double a = std::fabs(v);
    if (v == 0.0)
        snprintf(buf, sizeof buf, "0");
    else if (a >= 100.0)
        snprintf(buf, sizeof buf, "%.0f", v);
    else if (a >= 10.0)
        snprintf(buf, sizeof buf, "%.1f", v);
    else if (a >= 1.0)
        snprintf(buf, sizeof buf, "%.2f", v);
    else
        snprintf(buf, sizeof buf, "%.3f", v);
    return buf;
}

std::string csv_number(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

std::string show_percent(double percent, bool bar)
{
    char buf[32];
    snprintf(buf, sizeof buf, "%.0f%%", percent);
    std::string out = buf;
    if (!bar)
        return out;
    // Ten cells of 10% each, in eighths of a cell; beyond 100% the bar
    // stays full.
    static const char *const eighths[] = {"", "\u258F", "\u258E", "\u258D",
                                          "\u258C", "\u258B", "\u258A", "\u2589"};
    double p = percent > 0 ? (percent > 100 ? 100 : percent) : 0;
    int units = static_cast<int>(p * 8 / 10 + 0.5);
    std::string drawn;
    for (int i = 0; i < units / 8; i++)
        drawn += "\u2588";
    drawn += eighths[units % 8];
    size_t cells = text_width(drawn);
    return out + std::string(out.size() < 5 ? 5 - out.size() : 0, ' ') + drawn +
           std::string(10 - cells, ' ');
}
