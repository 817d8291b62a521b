#include "suggest.h"

#include <algorithm>

#include "rank.h"

Vocabulary vocabulary_of(const std::vector<std::string> &names)
{
    Vocabulary vocabulary;
    for (const std::string &name : names) {
        std::vector<std::string> words = name_words(name);
        std::sort(words.begin(), words.end());
        words.erase(std::unique(words.begin(), words.end()), words.end());
        for (const std::string &w : words)
            vocabulary[w]++;
    }
    return vocabulary;
}

size_t edit_distance(const std::string &a, const std::string &b)
{
    // Three rows of the table of distances between the beginnings of a
    // and b: a swap looks two rows back.
    std::vector<size_t> before(b.size() + 1), last(b.size() + 1), row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); j++)
        last[j] = j;
    for (size_t i = 1; i <= a.size(); i++) {
        row[0] = i;
        for (size_t j = 1; j <= b.size(); j++) {
            size_t cost = a[i - 1] == b[j - 1] ? 0 : 1;
            row[j] = std::min({last[j] + 1, row[j - 1] + 1, last[j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                row[j] = std::min(row[j], before[j - 2] + 1);
        }
        before.swap(last);
        last.swap(row);
    }
    return last[b.size()];
}

std::string nearest_word(const std::string &word, const Vocabulary &vocabulary)
{
    if (word.size() < 4 || std::any_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return "";
    size_t most = word.size() <= 5 ? 1 : 2;
    std::string best;
    size_t best_distance = most + 1;
    bool best_kept = false;
    int best_count = 0;
    for (const auto &entry : vocabulary) {
        const std::string &v = entry.first;
        size_t apart = v.size() > word.size() ? v.size() - word.size() : word.size() - v.size();
        if (apart > most || v.size() < 3)
            continue;
        size_t d = edit_distance(word, v);
        if (d > most)
            continue;
        // A slip seldom takes the first letter: a word that keeps it
        // comes before one as near that does not (bred: bread, not red).
        bool kept = v[0] == word[0];
        if (d < best_distance || (d == best_distance && kept > best_kept) ||
            (d == best_distance && kept == best_kept && entry.second > best_count)) {
            best = v;
            best_distance = d;
            best_kept = kept;
            best_count = entry.second;
        }
    }
    return best;
}

namespace {

bool finds_something(const std::string &stem, const Vocabulary &vocabulary)
{
    auto at = vocabulary.lower_bound(stem);
    return at != vocabulary.end() && at->first.compare(0, stem.size(), stem) == 0;
}

}  // namespace

std::vector<std::string> corrected_words(const std::vector<std::string> &words, const Vocabulary &vocabulary)
{
    std::vector<std::string> corrected;
    bool changed = false;
    for (const SearchWord &w : search_words(words)) {
        bool finds = !w.everyday.empty();
        for (const std::string &s : w.spellings)
            finds = finds || finds_something(word_stem(s), vocabulary);
        if (finds) {
            corrected.push_back(w.word);
            continue;
        }
        std::string nearest = nearest_word(w.word, vocabulary);
        if (nearest.empty())
            return {};
        corrected.push_back(nearest);
        changed = true;
    }
    return changed ? corrected : std::vector<std::string>();
}
