#include "output.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>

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

// The terminal while the output is held for the pager (standard output
// is a file then), else -1.
static int held_screen = -1;
static FILE *held_output = nullptr;

static int screen_fd()
{
    return held_screen >= 0 ? held_screen : STDOUT_FILENO;
}

bool output_is_terminal()
{
    return isatty(screen_fd()) != 0;
}

static ColourMode colour_mode = COLOUR_AUTO;

bool parse_colour_mode(const std::string &name, ColourMode &mode)
{
    if (name == "auto")
        mode = COLOUR_AUTO;
    else if (name == "always")
        mode = COLOUR_ALWAYS;
    else if (name == "never")
        mode = COLOUR_NEVER;
    else
        return false;
    return true;
}

void set_colour_mode(ColourMode mode)
{
    colour_mode = mode;
}

bool use_colour()
{
    if (colour_mode != COLOUR_AUTO)
        return colour_mode == COLOUR_ALWAYS;
    // https://no-color.org: a value of any kind turns colour off.
    const char *no_colour = getenv("NO_COLOR");
    return output_is_terminal() && !(no_colour && *no_colour);
}

int output_width()
{
    struct winsize ws;
    if (output_is_terminal() && ioctl(screen_fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0)
        return ws.ws_col;
    const char *columns = getenv("COLUMNS");
    if (columns) {
        char *end;
        long n = strtol(columns, &end, 10);
        if (*columns != '\0' && *end == '\0' && n > 0 && n < 100000)
            return static_cast<int>(n);
    }
    return 80;
}

int output_rows()
{
    struct winsize ws;
    if (output_is_terminal() && ioctl(screen_fd(), TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0)
        return ws.ws_row;
    const char *lines = getenv("LINES");
    if (lines) {
        char *end;
        long n = strtol(lines, &end, 10);
        if (*lines != '\0' && *end == '\0' && n > 0 && n < 100000)
            return static_cast<int>(n);
    }
    return 0;
}

// The pager's command; empty for none.
static std::string pager_command()
{
    const char *pager = getenv("NUTRDB_PAGER");
    if (!pager)
        pager = getenv("PAGER");
    std::string command = pager ? pager : "less -FRX";
    size_t first = command.find_first_not_of(" \t");
    command = first == std::string::npos
                  ? ""
                  : command.substr(first, command.find_last_not_of(" \t") - first + 1);
    return command == "cat" ? "" : command;
}

static bool write_all(int fd, const std::string &text)
{
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Runs the pager on text; false when the shell could not run it at all
// (127), which leaves the text to be written as it is.
static bool run_pager(const std::string &command, const std::string &text)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
    // The pager takes the keys of the terminal, ^C among them, while this
    // run waits for it; the run's own ends are done by now.
    signal(SIGINT, SIG_IGN);
    signal(SIGQUIT, SIG_IGN);
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (pid == 0) {
        dup2(fds[0], STDIN_FILENO);
        for (int sig : {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ, SIGTERM, SIGHUP})
            signal(sig, SIG_DFL);
        execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char *>(nullptr));
        _exit(127);
    }
    close(fds[0]);
    // A pager that leaves early (q) closes the pipe: the rest is not
    // wanted, and that is no failure.
    write_all(fds[1], text);
    close(fds[1]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return !(WIFEXITED(status) && WEXITSTATUS(status) == 127);
}

// At the end of a run whose output is held: the output on the terminal,
// through the pager when it is as tall as the screen or taller.
static void show_held_output()
{
    fflush(stdout);
    std::string text;
    char block[65536];
    for (off_t at = 0;;) {
        ssize_t n = pread(fileno(held_output), block, sizeof block, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(block, static_cast<size_t>(n));
        at += n;
    }
    if (dup2(held_screen, STDOUT_FILENO) < 0)
        return;
    close(held_screen);
    held_screen = -1;
    size_t lines = static_cast<size_t>(std::count(text.begin(), text.end(), '\n'));
    int rows = output_rows();
    if (lines >= static_cast<size_t>(rows > 0 ? rows : 24) && run_pager(pager_command(), text))
        return;
    if (!write_all(STDOUT_FILENO, text)) {
        static const char message[] = "nutrdb: Can't write to standard output!\n";
        if (write(STDERR_FILENO, message, sizeof message - 1) < 0) {
        }
        _exit(EXIT_FILE);
    }
}

void page_output()
{
    if (held_screen >= 0 || !isatty(STDOUT_FILENO) || pager_command().empty())
        return;
    if (fflush(stdout) != 0)
        return;
    int screen = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (screen < 0)
        return;
    held_output = tmpfile();
    if (!held_output || dup2(fileno(held_output), STDOUT_FILENO) < 0) {
        if (held_output)
            fclose(held_output);
        held_output = nullptr;
        close(screen);
        return;
    }
    held_screen = screen;
    atexit(show_held_output);
}

size_t text_width(const std::string &text)
{
    size_t n = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            n++;
    return n;
}

// The byte offset of each character of text, and its size at the end.
static std::vector<size_t> character_starts(const std::string &text)
{
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); i++)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    starts.push_back(text.size());
    return starts;
}

// The text in width characters: cut in the middle with "...", keeping
// more of its end than of its beginning, since the names of a source
// that begin alike ("Milk, reduced fat, fluid, 2% milkfat, ...") tell
// themselves apart at the end.
// head is the number of characters kept before the "...": -1 for the
// usual two fifths.
static std::string cut_text(const std::string &text, size_t width, long head = -1)
{
    std::vector<size_t> starts = character_starts(text);
    size_t length = starts.size() - 1;
    if (length <= width)
        return text;
    if (width <= 3)
        return std::string("...").substr(0, width);
    size_t keep = width - 3;
    size_t before = head < 0 ? keep * 2 / 5 : std::min(static_cast<size_t>(head), keep);
    return text.substr(0, starts[before]) + "..." + text.substr(starts[length - (keep - before)]);
}

// The number of characters at the beginning (from_end: at the end) that
// two texts share.
static size_t shared_characters(const std::string &a, const std::string &b, bool from_end)
{
    size_t n = 0, most = std::min(a.size(), b.size());
    auto continues = [&](size_t i) { return (static_cast<unsigned char>(a[i]) & 0xC0) == 0x80; };
    // Whole characters only: one shared in part is not shared.
    if (from_end) {
        while (n < most && a[a.size() - 1 - n] == b[b.size() - 1 - n])
            n++;
        while (n > 0 && continues(a.size() - n))
            n--;
        return text_width(a.substr(a.size() - n));
    }
    while (n < most && a[n] == b[n])
        n++;
    while (n > 0 && n < a.size() && continues(n))
        n--;
    return text_width(a.substr(0, n));
}

// For each of rows, the most characters it shares with a different text
// of them at the beginning (from_end: at the end).  Among the texts in
// order, that is what it shares with the nearest different one before or
// after it.
static std::vector<size_t> most_shared(const std::vector<std::string> &texts,
                                       const std::vector<size_t> &rows, bool from_end)
{
    auto key = [&](size_t r) {
        return from_end ? std::string(texts[r].rbegin(), texts[r].rend()) : texts[r];
    };
    std::vector<std::pair<std::string, size_t>> order;
    for (size_t r : rows)
        order.push_back({key(r), r});
    std::sort(order.begin(), order.end());
    std::vector<size_t> most(texts.size(), 0);
    for (size_t i = 0; i < order.size(); i++) {
        size_t r = order[i].second;
        size_t before = i, after = i;
        while (before > 0 && order[before - 1].first == order[i].first)
            before--;
        while (after + 1 < order.size() && order[after + 1].first == order[i].first)
            after++;
        if (before > 0)
            most[r] = std::max(most[r], shared_characters(texts[r], texts[order[before - 1].second], from_end));
        if (after + 1 < order.size())
            most[r] = std::max(most[r], shared_characters(texts[r], texts[order[after + 1].second], from_end));
    }
    return most;
}

// The cells of a shrinking column cut to width.  Where the usual cut of
// several texts is the same ("Milk, redu...A and vitamin D" for two kinds
// of milk), each of them keeps a few characters before the end it shares
// with the others, else after the beginning it shares, so that the cut
// shows where they differ when the width allows.
static std::vector<std::string> cut_column(const std::vector<std::string> &texts, size_t width)
{
    std::map<std::string, std::vector<size_t>> alike;   // a usual cut, and the rows of its texts
    std::vector<std::string> out;
    for (size_t r = 0; r < texts.size(); r++) {
        out.push_back(cut_text(texts[r], width));
        alike[out.back()].push_back(r);
    }
    if (width <= 3)
        return out;
    size_t keep = width - 3;
    for (const auto &group : alike) {
        const std::vector<size_t> &rows = group.second;
        if (std::all_of(rows.begin(), rows.end(), [&](size_t r) { return texts[r] == texts[rows[0]]; }))
            continue;
        std::vector<size_t> start = most_shared(texts, rows, false), end = most_shared(texts, rows, true);
        for (size_t r : rows) {
            if (text_width(texts[r]) <= width)
                continue;
            // A few characters of the part that differs, and as much of
            // the rest as the width leaves.
            if (end[r] < keep)
                out[r] = cut_text(texts[r], width, static_cast<long>(keep - std::min(keep, end[r] + 8)));
            else if (start[r] < keep)
                out[r] = cut_text(texts[r], width, static_cast<long>(std::min(keep, start[r] + 8)));
        }
    }
    return out;
}

// The words of a heading on lines of at most width characters; a word
// longer than that stands alone on its line.
static std::vector<std::string> heading_lines(const std::string &heading, size_t width)
{
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < heading.size()) {
        size_t end = heading.find(' ', i);
        std::string word = heading.substr(i, end == std::string::npos ? std::string::npos : end - i);
        i = end == std::string::npos ? heading.size() : end + 1;
        if (word.empty())
            continue;
        if (!lines.empty() && text_width(lines.back()) + 1 + text_width(word) <= width)
            lines.back() += " " + word;
        else
            lines.push_back(word);
    }
    if (lines.empty())
        lines.push_back("");
    return lines;
}

// The narrowest a heading may be: on two lines at most, so that it
// stays a heading, never inside a word.
static size_t narrowest_heading(const std::string &heading)
{
    size_t width = 0;
    for (const std::string &word : heading_lines(heading, 0))
        width = std::max(width, text_width(word));
    while (heading_lines(heading, width).size() > 2)
        width++;
    return width;
}

static void put(const std::string &text, FILE *stream = stdout)
{
    fwrite(text.data(), 1, text.size(), stream);
}

// A colour's place in a line being made: a byte no shown text holds, and
// the colour.
static std::string colour_mark(Colour c)
{
    return std::string("\x01") + static_cast<char>('0' + c);
}

// A line with the marks of colour as the terminal's sequences.  On a
// terminal the standard output shows every control byte of what is
// written to it as ^X, so that no name can reach the terminal raw; the
// sequences of colour alone go straight to the descriptor, once what was
// written before them is.
static void put_marked(const std::string &line, FILE *stream)
{
    static const char *const sgr[] = {"\033[0m", "\033[33m", "\033[32m", "\033[31m"};
    size_t i = 0;
    for (size_t mark; (mark = line.find('\x01', i)) != std::string::npos; i = mark + 2) {
        put(line.substr(i, mark - i), stream);
        const char *sequence = sgr[line[mark + 1] - '0'];
        size_t n = strlen(sequence);
        if (fflush(stream) != 0 || write(STDOUT_FILENO, sequence, n) != static_cast<ssize_t>(n))
            fail(EXIT_FILE, "Can't write to standard output!\n");
    }
    put(line.substr(i), stream);
}

void write_line(const std::string &line)
{
    put(line);
    put("\n");
}

void write_words(const std::string &line)
{
    write_text(line, output_width());
}

void write_text(const std::string &text, int width, FILE *stream)
{
    if (width <= 2 || text_width(text) <= static_cast<size_t>(width)) {
        put(text + "\n", stream);
        return;
    }
    // The lines after the first stand two blanks in, so that the text
    // reads as one.
    std::string out, current;
    for (const std::string &word : heading_lines(text, 0)) {
        if (!current.empty() && current != "  " &&
            text_width(current) + 1 + text_width(word) > static_cast<size_t>(width)) {
            out += current + "\n";
            current = "  ";
        }
        current += (current.empty() || current == "  " ? "" : " ") + word;
    }
    put(out + current + "\n", stream);
}

static std::vector<std::string> headings(const Table &t)
{
    std::vector<std::string> out;
    for (const Column &c : t.columns)
        out.push_back(c.heading);
    return out;
}

// The widths of a table's columns for a width (0: any), and the columns
// left out to reach it.
static std::vector<size_t> fit_columns(const Table &t, int width, std::vector<bool> &shown_columns)
{
    size_t count = t.columns.size();
    std::vector<size_t> cells(count, 0), widths(count);
    for (size_t i = 0; i < count; i++)
        for (const auto &row : t.rows)
            cells[i] = std::max(cells[i], text_width(row[i]));
    shown_columns.assign(count, true);
    for (;;) {
        size_t total = 0, columns = 0;
        for (size_t i = 0; i < count; i++) {
            widths[i] = std::max(cells[i], text_width(t.columns[i].heading));
            if (shown_columns[i]) {
                total += widths[i];
                columns++;
            }
        }
        total += columns > 0 ? 2 * (columns - 1) : 0;
        size_t limit = static_cast<size_t>(width);
        if (width <= 0 || total <= limit)
            return widths;
        // The headings on more lines, the one that gains most first.
        while (total > limit) {
            size_t best = count, gain = 0;
            for (size_t i = 0; i < count; i++) {
                size_t narrow = std::max(cells[i], narrowest_heading(t.columns[i].heading));
                if (shown_columns[i] && narrow < widths[i] && widths[i] - narrow > gain) {
                    best = i;
                    gain = widths[i] - narrow;
                }
            }
            if (best == count)
                break;
            // Only as narrow as the width asks: any width down to its
            // narrowest breaks the heading between words.
            size_t want = widths[best] - std::min(gain, total - limit);
            total -= widths[best] - want;
            widths[best] = want;
        }
        // Then the texts that shrink, widest first, down to a floor of
        // characters or their heading's narrowest.
        auto shrink = [&](size_t floor) {
            while (total > limit) {
                size_t widest = count;
                for (size_t i = 0; i < count; i++)
                    if (shown_columns[i] && t.columns[i].shrinks &&
                        widths[i] > std::max(floor, narrowest_heading(t.columns[i].heading)) &&
                        (widest == count || widths[i] > widths[widest]))
                        widest = i;
                if (widest == count)
                    break;
                widths[widest]--;
                total--;
            }
        };
        shrink(20);
        if (total <= limit)
            return widths;
        // Then a column that may go, and everything again without it;
        // with none left to go, the texts down to 8 characters.
        size_t dropped = count;
        for (size_t i = 0; i < count; i++)
            if (shown_columns[i] && t.columns[i].drop > 0 &&
                (dropped == count || t.columns[i].drop > t.columns[dropped].drop))
                dropped = i;
        if (dropped == count) {
            shrink(8);
            return widths;
        }
        shown_columns[dropped] = false;
    }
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
    std::vector<bool> shown_columns;
    std::vector<size_t> widths = fit_columns(t, width, shown_columns);
    size_t last = 0;
    for (size_t i = 0; i < count; i++) {
        if (!shown_columns[i])
            continue;
        last = i;
        if (!t.columns[i].shrinks)
            continue;
        std::vector<std::string> texts;
        for (const auto &row : t.rows)
            texts.push_back(row[i]);
        texts = cut_column(texts, widths[i]);
        for (size_t r = 0; r < t.rows.size(); r++)
            t.rows[r][i] = texts[r];
    }
    bool coloured = stream == stdout && use_colour() && !t.colours.empty();
    auto line = [&](const std::vector<std::string> &cells, const std::vector<Colour> *colours) {
        std::string out;
        bool first = true;
        for (size_t i = 0; i < count; i++) {
            if (!shown_columns[i])
                continue;
            std::string cell = cut_text(cells[i], widths[i]);
            std::string pad(widths[i] - text_width(cell), ' ');
            Colour c = colours && !colours->empty() ? (*colours)[i] : NO_COLOUR;
            if (c != NO_COLOUR && !cell.empty())
                cell = colour_mark(c) + cell + colour_mark(NO_COLOUR);
            if (!first)
                out += "  ";
            first = false;
            if (t.columns[i].right)
                out += pad + cell;
            else if (i < last)
                out += cell + pad;
            else
                out += cell;
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        put_marked(out + "\n", stream);
    };
    // The headings stand on their last lines, those of one line at the
    // bottom.
    std::vector<std::vector<std::string>> heads(count);
    size_t height = 1;
    for (size_t i = 0; i < count; i++) {
        heads[i] = heading_lines(t.columns[i].heading, widths[i]);
        if (shown_columns[i])
            height = std::max(height, heads[i].size());
    }
    for (size_t k = 0; k < height; k++) {
        std::vector<std::string> cells(count);
        for (size_t i = 0; i < count; i++) {
            size_t above = height - heads[i].size();
            if (k >= above)
                cells[i] = heads[i][k - above];
        }
        line(cells, nullptr);
    }
    for (size_t r = 0; r < t.rows.size(); r++) {
        auto title = t.titles.find(r);
        if (title != t.titles.end())
            put((r > 0 ? "\n" : "") + cut_text(shown(title->second), width > 0 ? width : SIZE_MAX) +
                    "\n", stream);
        line(t.rows[r], coloured ? &t.colours[r] : nullptr);
    }
    for (const std::string &note : t.notes)
        write_text(shown(note), width, stream);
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
           std::string(10 - cells, ' ') + (percent > 100 ? "+" : " ");
}

Colour goal_colour(double percent, bool over_upper)
{
    return over_upper ? RED : percent < 100 ? YELLOW : GREEN;
}
