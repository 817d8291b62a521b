#include "rank.h"

#include <algorithm>
#include <cstring>

namespace {

// The letters without their accents of UTF-8's C3 80 to C3 BF (Latin-1's
// À to ÿ), lower case; '\0' where the character is no letter.
const char latin1_letters[65] = "aaaaaaaceeeeiiiidnooooo\0ouuuuyts"
                                "aaaaaaaceeeeiiiidnooooo\0ouuuuyty";

bool is_word_byte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c >= 0x80;
}

bool ends_with(const std::string &s, const char *tail)
{
    size_t n = strlen(tail);
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

bool begins_with(const std::string &s, const std::string &head)
{
    return s.compare(0, head.size(), head) == 0;
}

// Words that stand in capitals in USDA's names of generic foods.
const char *const generic_capitals[] = {"USDA", "NFS", "NFSMI", "RTE", "UHT", "DHA", "EPA", "ARA"};

// What a word of the search finds in a word of a name.
enum WordMatch { NO_MATCH, BEGINNING, WHOLE };

WordMatch match_word(const std::string &word, const std::string &name_word)
{
    std::string one = singular(word);
    std::string theirs = singular(name_word);
    if (name_word == word || theirs == one)
        return WHOLE;
    if (begins_with(name_word, one) || begins_with(theirs, one) || begins_with(name_word, word))
        return BEGINNING;
    return NO_MATCH;
}

Rank rank_name(const std::string &name, const std::vector<std::string> &words)
{
    std::vector<std::string> own = name_words(name);
    Rank r = {0, 1, 0, 0, name.size(), 0};
    for (const std::string &w : words) {
        WordMatch best = NO_MATCH;
        for (const std::string &o : own)
            best = std::max(best, match_word(w, o));
        if (best != WHOLE)
            r.partial_words++;
    }
    if (!words.empty() && !own.empty() && match_word(words[0], own[0]) == WHOLE)
        r.not_first = 0;
    return r;
}

}  // namespace

std::vector<std::string> name_words(const std::string &text)
{
    std::vector<std::string> words;
    std::string word;
    for (size_t i = 0; i <= text.size(); i++) {
        unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        if (c == 0xC3 && i + 1 < text.size()) {
            unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0xBF && latin1_letters[next - 0x80] != '\0') {
                word += latin1_letters[next - 0x80];
                i++;
                continue;
            }
        }
        if (c != 0 && is_word_byte(c)) {
            word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

std::string singular(const std::string &w)
{
    if (w.size() > 4 && ends_with(w, "ies"))
        return w.substr(0, w.size() - 3) + "y";
    if (w.size() > 4 && (ends_with(w, "oes") || ends_with(w, "ches") || ends_with(w, "shes") ||
                         ends_with(w, "sses") || ends_with(w, "xes")))
        return w.substr(0, w.size() - 2);
    if (w.size() > 3 && ends_with(w, "s") && !ends_with(w, "ss") && !ends_with(w, "us"))
        return w.substr(0, w.size() - 1);
    return w;
}

std::string search_query(const std::vector<std::string> &words)
{
    std::string query;
    for (const std::string &w : words) {
        // The part the word and its singular share finds both.
        std::string one = singular(w);
        size_t n = 0;
        while (n < w.size() && n < one.size() && w[n] == one[n])
            n++;
        if (!query.empty())
            query += " AND ";
        query += "\"" + w.substr(0, n) + "\"*";
    }
    return query;
}

bool is_brand_name(const std::string &name, const std::string &group_code)
{
    if (group_code == "2100" || group_code == "3600")
        return true;
    size_t i = 0;
    while (i < name.size()) {
        size_t j = i;
        while (j < name.size() && name[j] >= 'A' && name[j] <= 'Z')
            j++;
        bool ends_word = j == name.size() || !is_word_byte(static_cast<unsigned char>(name[j]));
        bool starts_word = i == 0 || !is_word_byte(static_cast<unsigned char>(name[i - 1]));
        if (j - i >= 3 && starts_word && ends_word) {
            std::string capitals = name.substr(i, j - i);
            bool generic = false;
            for (const char *g : generic_capitals)
                generic = generic || capitals == g;
            if (!generic)
                return true;
        }
        i = j > i ? j : i + 1;
    }
    return false;
}

Rank rank_candidate(const Candidate &c, const std::vector<std::string> &words)
{
    Rank best = rank_name(c.name, words);
    for (const std::string &name : c.matched) {
        Rank r = rank_name(name, words);
        r.length = c.name.size();
        if (rank_before(r, best))
            best = r;
    }
    best.brand = is_brand_name(c.name, c.group_code) ? 1 : 0;
    best.fewer_portions = -c.portions;
    best.length = c.name.size();
    best.record = c.record;
    return best;
}

bool rank_before(const Rank &a, const Rank &b)
{
    if (a.partial_words != b.partial_words)
        return a.partial_words < b.partial_words;
    if (a.not_first != b.not_first)
        return a.not_first < b.not_first;
    if (a.brand != b.brand)
        return a.brand < b.brand;
    if (a.fewer_portions != b.fewer_portions)
        return a.fewer_portions < b.fewer_portions;
    if (a.length != b.length)
        return a.length < b.length;
    return a.record < b.record;
}

bool names_exactly(const std::string &name, const std::vector<std::string> &words)
{
    return name_words(name) == words;
}
