#include "rank.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "everyday_words.h"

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

WordMatch match_search_word(const SearchWord &w, const std::string &name_word)
{
    WordMatch best = NO_MATCH;
    for (const std::string &s : w.spellings)
        best = std::max(best, match_word(s, name_word));
    return best;
}

bool begins_with_words(const std::vector<std::string> &own, const std::vector<std::string> &head)
{
    if (head.empty() || head.size() > own.size())
        return false;
    for (size_t i = 0; i < head.size(); i++)
        if (match_word(head[i], own[i]) != WHOLE)
            return false;
    return true;
}

// The first parts of names that say the class of the food before the
// food ("Fish, salmon, sockeye, raw", "Nuts, almonds").
const char *const class_heads[] = {"fish",     "nuts",   "crustaceans", "mollusks", "alcoholic beverage",
                                   "beverages", "carbonated beverage", "cereals", "spices", "seeds",
                                   "candies",  "snacks", "cheese", "juice"};

// Words of a name that mark the plain form of a food, and words that
// mark a product made of it; the words of the search themselves count
// as neither.
const char *const plain_words[] = {"raw", "plain", "regular", "whole", "fresh", "all"};
const char *const product_words[] = {"canned", "dried", "dehydrated", "powder", "mix",
                                     "imitation", "meatless", "substitute", "instant", "concentrate",
                                     "babyfood", "enhanced", "blend"};

bool is_one_of(const std::string &word, const char *const *list, size_t n)
{
    for (size_t i = 0; i < n; i++)
        if (word == list[i])
            return true;
    return false;
}

// The words of a name's head: its first part, up to a comma, a
// semicolon or a bracket, and the part after a class.
std::vector<std::string> head_words(const std::string &name)
{
    size_t end = name.find_first_of(",;(");
    std::vector<std::string> head = name_words(name.substr(0, end));
    std::string first;
    for (const std::string &w : head)
        first += (first.empty() ? "" : " ") + w;
    if (end != std::string::npos && name[end] == ',')
        for (const char *c : class_heads)
            if (first == c) {
                size_t next = name.find_first_of(",;(", end + 1);
                for (const std::string &w : name_words(name.substr(end + 1, next - end - 1)))
                    head.push_back(w);
                break;
            }
    return head;
}

bool is_class_word(const std::string &word)
{
    for (const char *c : class_heads)
        for (const std::string &w : name_words(c))
            if (w == word)
                return true;
    return false;
}

Rank rank_name(const std::string &name, const std::vector<SearchWord> &words)
{
    std::vector<std::string> own = name_words(name);
    Rank r = {0, 2, 0, 0, 2, 0, 0, name.size(), 0};
    int everyday = 0;
    std::vector<std::string> covered;
    std::vector<bool> by_everyday;
    for (const SearchWord &w : words) {
        by_everyday.push_back(false);
        WordMatch best = NO_MATCH;
        for (const std::string &o : own)
            best = std::max(best, match_search_word(w, o));
        for (size_t i = 0; i < w.everyday.size(); i++)
            if (begins_with_words(own, w.everyday[i])) {
                best = WHOLE;
                everyday = std::max(everyday, static_cast<int>(w.everyday.size() - i));
                covered.insert(covered.end(), w.everyday[i].begin(), w.everyday[i].end());
                by_everyday.back() = true;
                break;
            }
        if (best != WHOLE)
            r.partial_words++;
    }
    r.everyday = -everyday;
    bool some = false, all = true;
    std::vector<std::string> head = head_words(name);
    for (const std::string &h : head) {
        bool is_covered = std::find(covered.begin(), covered.end(), h) != covered.end();
        for (const SearchWord &w : words)
            is_covered = is_covered || match_search_word(w, h) == WHOLE;
        some = some || is_covered;
        all = all && (is_covered || is_class_word(h));
    }
    r.head = !some ? 2 : all ? 0 : 1;
    for (size_t i = 0; i < words.size(); i++) {
        bool in_head = by_everyday[i];
        for (const std::string &h : head)
            in_head = in_head || match_search_word(words[i], h) == WHOLE;
        r.fewer_head_words -= in_head;
    }
    return r;
}

// How plain a form of the food its own name gives: 3 for a product (a
// word of a product anywhere), else 2 less the parts of the name
// (between commas) that begin with a word of the plain form ("raw",
// "whole milk", "all types"; not "whole-wheat"), down to 0, so that
// "Peanuts, all types, raw" comes before "Peanuts, spanish, raw".
int form_of(const std::string &name, const std::vector<SearchWord> &words)
{
    auto searched = [&](const std::string &o) {
        for (const SearchWord &w : words)
            if (match_search_word(w, o) != NO_MATCH)
                return true;
        return false;
    };
    for (const std::string &o : name_words(name))
        if (!searched(o) && is_one_of(o, product_words, sizeof product_words / sizeof *product_words))
            return 3;
    int plain = 0;
    size_t start = 0;
    while (start < name.size()) {
        size_t end = std::min(name.find(',', start), name.size());
        size_t i = name.find_first_not_of(' ', start);
        size_t j = i;
        while (j < end && isalpha(static_cast<unsigned char>(name[j])))
            j++;
        if (i < end && j > i && (j == end || name[j] == ' ')) {
            std::string first = name_words(name.substr(i, j - i)).front();
            if (!searched(first) && is_one_of(first, plain_words, sizeof plain_words / sizeof *plain_words))
                plain++;
        }
        start = end + 1;
    }
    return 2 - std::min(plain, 2);
}

// The parts of a list of IFCT's local names, each without the
// abbreviations of its languages: "B., Kash., H. Arhar dal; E. Pigeon
// pea" gives "Arhar dal" and "Pigeon pea".
std::vector<std::string> local_names(const std::string &list)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = std::min(list.find(';', start), list.size());
        size_t i = start;
        for (;;) {
            while (i < end && (list[i] == ' ' || list[i] == ','))
                i++;
            size_t j = i;
            while (j < end && j - i <= 4 && isalpha(static_cast<unsigned char>(list[j])))
                j++;
            if (j > i && j < end && list[j] == '.')
                i = j + 1;
            else
                break;
        }
        if (i < end)
            parts.push_back(list.substr(i, end - i));
        start = end + 1;
    }
    return parts;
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

std::vector<SearchWord> search_words(const std::vector<std::string> &words)
{
    std::vector<SearchWord> search;
    for (const std::string &w : words) {
        SearchWord s = {w, {w}, everyday_names(w, words)};
        for (const std::string &other : other_spellings(w))
            s.spellings.push_back(other);
        search.push_back(s);
    }
    return search;
}

std::string word_stem(const std::string &w)
{
    std::string one = singular(w);
    size_t n = 0;
    while (n < w.size() && n < one.size() && w[n] == one[n])
        n++;
    return w.substr(0, n);
}

namespace {

// The FTS5 term for a word: its stem and any word that begins with it.
std::string word_term(const std::string &w)
{
    return "\"" + word_stem(w) + "\"*";
}

}  // namespace

std::string search_query(const std::vector<std::string> &words)
{
    std::string query;
    for (const SearchWord &w : search_words(words)) {
        std::vector<std::string> terms;
        for (const std::string &s : w.spellings)
            terms.push_back(word_term(s));
        for (const std::vector<std::string> &name : w.everyday) {
            std::string all;
            for (const std::string &n : name)
                all += (all.empty() ? "" : " AND ") + word_term(n);
            terms.push_back(name.size() > 1 ? "(" + all + ")" : all);
        }
        std::string any;
        for (const std::string &t : terms)
            any += (any.empty() ? "" : " OR ") + t;
        if (!query.empty())
            query += " AND ";
        query += terms.size() > 1 ? "(" + any + ")" : any;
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

Rank rank_candidate(const Candidate &c, const std::vector<SearchWord> &words)
{
    Rank best = rank_name(c.name, words);
    for (const std::string &name : c.matched) {
        std::vector<std::string> names = {name};
        if (name.find(';') != std::string::npos)
            for (const std::string &part : local_names(name))
                names.push_back(part);
        for (const std::string &n : names) {
            Rank r = rank_name(n, words);
            r.length = best.length;
            if (rank_before(r, best))
                best = r;
        }
    }
    best.brand = is_brand_name(c.name, c.group_code) ? 1 : 0;
    best.form = form_of(c.name, words);
    best.fewer_portions = -c.portions;
    best.length = c.name.size();
    best.record = c.record;
    return best;
}

bool rank_before(const Rank &a, const Rank &b)
{
    if (a.partial_words != b.partial_words)
        return a.partial_words < b.partial_words;
    if (a.head != b.head)
        return a.head < b.head;
    if (a.everyday != b.everyday)
        return a.everyday < b.everyday;
    if (a.brand != b.brand)
        return a.brand < b.brand;
    if (a.form != b.form)
        return a.form < b.form;
    if (a.fewer_head_words != b.fewer_head_words)
        return a.fewer_head_words < b.fewer_head_words;
    if (a.fewer_portions != b.fewer_portions)
        return a.fewer_portions < b.fewer_portions;
    if (a.length != b.length)
        return a.length < b.length;
    return a.record < b.record;
}

std::vector<Candidate> ranked(const std::vector<Candidate> &found, const std::vector<std::string> &words)
{
    std::vector<SearchWord> search = search_words(words);
    std::vector<std::pair<Rank, size_t>> order;
    for (size_t i = 0; i < found.size(); i++)
        order.push_back({rank_candidate(found[i], search), i});
    std::stable_sort(order.begin(), order.end(),
                     [](const auto &a, const auto &b) { return rank_before(a.first, b.first); });
    std::vector<Candidate> in_order;
    for (const auto &o : order)
        in_order.push_back(found[o.second]);
    return in_order;
}

bool names_exactly(const std::string &name, const std::vector<std::string> &words)
{
    return name_words(name) == words;
}
