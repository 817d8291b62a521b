// find, and the one way every command turns the words a user gives into
// a food.
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

#include "commands.h"
#include "errors.h"
#include "places.h"
#include "shown.h"

namespace {

// How many foods fit the screen below the heading and the count: the
// terminal's rows, else LINES, else 20.
long screen_rows()
{
    struct winsize ws;
    long rows = 0;
    if (output_is_terminal() && ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0)
        rows = ws.ws_row;
    else if (const char *lines = getenv("LINES"))
        rows = strtol(lines, nullptr, 10);
    if (rows <= 0)
        rows = 22;
    return std::max(5L, rows - 3);
}

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &w : words)
        text += (text.empty() ? "" : " ") + w;
    return text;
}

// The words once each, in the order given: a word said again narrows
// nothing.
std::vector<std::string> distinct(const std::vector<std::string> &words)
{
    std::vector<std::string> once;
    for (const std::string &w : words)
        if (std::find(once.begin(), once.end(), w) == once.end())
            once.push_back(w);
    return once;
}

std::string too_many_words(size_t n)
{
    return "a food is named by at most " + std::to_string(MAX_FOOD_WORDS) + " different words, not " +
           std::to_string(n);
}

bool all_digits(const std::string &s)
{
    return !s.empty() && s.size() < 10 && s.find_first_not_of("0123456789") == std::string::npos;
}

}  // namespace

nlohmann::json food_json(const Food &f)
{
    return {{"record", f.record}, {"name", f.name}, {"source", f.source},
            {"source_key", f.source_key}, {"group", f.group}};
}

std::vector<Candidate> ranked_foods(Store &store, const std::vector<std::string> &words)
{
    std::vector<Candidate> found = find_candidates(store, words);
    std::vector<std::pair<Rank, size_t>> order;
    for (size_t i = 0; i < found.size(); i++)
        order.push_back({rank_candidate(found[i], words), i});
    std::sort(order.begin(), order.end(),
              [](const auto &a, const auto &b) { return rank_before(a.first, b.first); });
    std::vector<Candidate> ranked;
    for (const auto &o : order)
        ranked.push_back(found[o.second]);
    return ranked;
}

Table food_table(Store &store, const std::vector<Candidate> &foods)
{
    Table t;
    t.columns = {{"Record", true, false}, {"Name", false, true}, {"Source", false, false}};
    for (const Candidate &c : foods) {
        Food f;
        food_by_record(store.reference, c.record, f);
        t.rows.push_back({std::to_string(c.record), f.name, f.source + " " + f.source_key});
    }
    return t;
}

Food resolve_food(Store &store, const std::string &text)
{
    Food food;
    if (all_digits(text)) {
        if (!food_by_record(store.reference, strtol(text.c_str(), nullptr, 10), food))
            fail(EXIT_BAD, "no food has the record number %s\n", text.c_str());
        return food;
    }
    std::vector<std::string> words = name_words(text);
    if (words.empty())
        fail(EXIT_BAD, "no words to find a food by in \"%s\"\n", shown(text).c_str());
    std::vector<std::string> once = distinct(words);
    if (once.size() > MAX_FOOD_WORDS)
        fail(EXIT_BAD, "%s\n", too_many_words(once.size()).c_str());
    std::vector<Candidate> found = ranked_foods(store, once);
    if (found.empty())
        fail(EXIT_BAD, "no food matches \"%s\"\n", shown(text).c_str());
    // A name given whole picks its food even where longer names hold its words.
    std::vector<const Candidate *> exact;
    for (const Candidate &c : found)
        if (names_exactly(c.name, words))
            exact.push_back(&c);
    const Candidate *pick = found.size() == 1 ? &found[0] : exact.size() == 1 ? exact[0] : nullptr;
    if (!pick) {
        std::vector<Candidate> listed(found.begin(), found.begin() + std::min<size_t>(found.size(), 10));
        fflush(stdout);
        write_table(food_table(store, listed), output_width(), stderr);
        fail(EXIT_BAD, "%zu foods match \"%s\"; name one by its record number%s\n", found.size(),
             shown(text).c_str(), found.size() > 10 ? " (nutrdb find shows them all)" : "");
    }
    food_by_record(store.reference, pick->record, food);
    return food;
}

void run_find(const std::vector<std::string> &args)
{
    Args a = parse_args("find", args, {"limit", "format"});
    std::vector<std::string> words = distinct(name_words(joined(a.words)));
    if (words.empty())
        usage_error("find", "find needs words of a food's name");
    if (words.size() > MAX_FOOD_WORDS)
        usage_error("find", too_many_words(words.size()));
    Store store;
    open_store(store, database_dir());
    std::vector<Candidate> found = ranked_foods(store, words);
    long limit = a.limit;
    if (limit < 0)
        limit = a.format == FORMAT_TABLE ? screen_rows() : 0;
    size_t count_shown = limit == 0 ? found.size() : std::min(found.size(), static_cast<size_t>(limit));
    std::vector<Candidate> first(found.begin(), found.begin() + static_cast<long>(count_shown));
    if (a.format == FORMAT_JSON) {
        nlohmann::json foods = nlohmann::json::array();
        for (const Candidate &c : first) {
            Food f;
            food_by_record(store.reference, c.record, f);
            foods.push_back(food_json(f));
        }
        write_json({{"words", words}, {"count", found.size()}, {"foods", foods}});
    } else {
        Table t = food_table(store, first);
        if (a.format == FORMAT_CSV) {
            write_csv(t);
        } else {
            if (!first.empty())
                write_table(t, output_width());
            if (count_shown < found.size())
                printf("%zu of %zu foods match (--limit 0 shows all)\n", count_shown, found.size());
            else
                printf("%zu food%s match%s\n", found.size(), found.size() == 1 ? "" : "s",
                       found.size() == 1 ? "es" : "");
        }
    }
    close_store(store);
}
