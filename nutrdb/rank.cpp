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

// A word of a name, with its singular and where it stands in the name.
struct Word {
    std::string text, one;
    size_t start, end;  // bytes of the name
};

// The words of a text as name_words gives them, each with where it stands.
std::vector<Word> words_of(const std::string &text)
{
    std::vector<Word> words;
    std::string word;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        unsigned char c = i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
        if (c == 0xC3 && i + 1 < text.size()) {
            unsigned char next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0x80 && next <= 0xBF && latin1_letters[next - 0x80] != '\0') {
                if (word.empty())
                    start = i;
                word += latin1_letters[next - 0x80];
                i++;
                continue;
            }
        }
        if (c != 0 && is_word_byte(c)) {
            if (word.empty())
                start = i;
            word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
        } else if (!word.empty()) {
            words.push_back({word, "", start, i});
            word.clear();
        }
    }
    return words;
}

// What a word of the search finds in a word of a name.
enum WordMatch { NO_MATCH, BEGINNING, WHOLE };

WordMatch match_word(const std::string &word, const std::string &one, const Word &o)
{
    if (o.text == word || o.one == one)
        return WHOLE;
    if (begins_with(o.text, one) || begins_with(o.one, one) || begins_with(o.text, word))
        return BEGINNING;
    return NO_MATCH;
}

WordMatch match_search_word(const SearchWord &w, const Word &o)
{
    WordMatch best = NO_MATCH;
    for (size_t i = 0; i < w.spellings.size() && best != WHOLE; i++)
        best = std::max(best, match_word(w.spellings[i], w.singulars[i], o));
    return best;
}

// Whether the words begin with the words of an everyday name, given as
// their singulars.
bool begins_with_words(const std::vector<Word> &own, const std::vector<std::string> &head)
{
    if (head.empty() || head.size() > own.size())
        return false;
    for (size_t i = 0; i < head.size(); i++)
        if (own[i].one != head[i])
            return false;
    return true;
}

// The first parts of names that say the class of the food before the
// food ("Fish, salmon, sockeye, raw", "Nuts, almonds"), and their words.
const char *const class_heads[] = {"fish",     "nuts",   "crustaceans", "mollusks", "alcoholic beverage",
                                   "beverages", "carbonated beverage", "cereals", "spices", "seeds",
                                   "candies",  "snacks", "cheese", "juice"};
const char *const class_words[] = {"fish",     "nuts",       "crustaceans", "mollusks", "alcoholic",
                                   "beverage", "beverages",  "carbonated",  "cereals",  "spices",
                                   "seeds",    "candies",    "snacks",      "cheese",   "juice"};

// Words of a name that mark the plain form of a food, and words that
// mark a product made of it; the words of the search themselves count
// as neither.
const char *const plain_words[] = {"raw", "plain", "regular", "whole", "fresh", "all"};
const char *const product_words[] = {"canned", "dried", "dehydrated", "powder", "mix",
                                     "imitation", "meatless", "substitute", "instant", "concentrate",
                                     "babyfood", "enhanced", "blend"};

template <size_t N>
bool is_one_of(const std::string &word, const char *const (&list)[N])
{
    for (const char *l : list)
        if (word == l)
            return true;
    return false;
}

// How many words of a name make its head: its first part, up to a
// comma, a semicolon or a bracket, and the part after a class.
size_t head_size(const std::string &name, const std::vector<Word> &own)
{
    size_t end = name.find_first_of(",;(");
    size_t n = 0;
    std::string first;
    for (; n < own.size() && own[n].start < end; n++)
        first += (n ? " " : "") + own[n].text;
    if (end != std::string::npos && name[end] == ',' && is_one_of(first, class_heads)) {
        size_t next = name.find_first_of(",;(", end + 1);
        while (n < own.size() && own[n].start < next)
            n++;
    }
    return n;
}

// How plain a form of the food a name gives: 3 for a product (a word of
// a product anywhere), else 2 less the parts of the name (between
// commas) that begin with a word of the plain form ("raw", "whole milk",
// "all types"; not "whole-wheat"), down to 0, so that "Peanuts, all
// types, raw" comes before "Peanuts, spanish, raw".  searched tells the
// words of the search.
int form_of(const std::string &name, const std::vector<Word> &own, const std::vector<bool> &searched)
{
    int plain = 0;
    for (size_t j = 0; j < own.size(); j++) {
        if (searched[j])
            continue;
        if (is_one_of(own[j].text, product_words))
            return 3;
        size_t before = name.find_last_not_of(' ', own[j].start == 0 ? std::string::npos : own[j].start - 1);
        bool begins_part = own[j].start == 0 || (before != std::string::npos && name[before] == ',');
        bool ends_word = own[j].end == name.size() || name[own[j].end] == ' ' || name[own[j].end] == ',';
        if (begins_part && ends_word && is_one_of(own[j].text, plain_words))
            plain++;
    }
    return 2 - std::min(plain, 2);
}

Rank rank_name(const std::string &name, const std::vector<SearchWord> &words)
{
    std::vector<Word> own = words_of(name);
    for (Word &o : own)
        o.one = singular(o.text);
    // What each word of the search finds in each word of the name.
    std::vector<std::vector<WordMatch>> found(words.size(), std::vector<WordMatch>(own.size()));
    std::vector<bool> searched(own.size(), false);
    for (size_t i = 0; i < words.size(); i++)
        for (size_t j = 0; j < own.size(); j++) {
            found[i][j] = match_search_word(words[i], own[j]);
            searched[j] = searched[j] || found[i][j] != NO_MATCH;
        }
    Rank r = {0, 2, 0, 0, form_of(name, own, searched), 0, 0, name.size(), 0};
    size_t head = head_size(name, own);
    // The words of the head an everyday name covers, and the words of the
    // search whose everyday name the name begins with.
    size_t covered = 0;
    std::vector<bool> by_everyday(words.size(), false);
    int everyday = 0;
    for (size_t i = 0; i < words.size(); i++) {
        const SearchWord &w = words[i];
        // A name that is an everyday name whole comes before one that
        // begins with one, each in the table's order.
        size_t n = w.everyday_singulars.size();
        for (size_t k = 0; k < n; k++)
            if (begins_with_words(own, w.everyday_singulars[k])) {
                bool whole_name = own.size() == w.everyday_singulars[k].size();
                everyday = std::max(everyday, static_cast<int>(whole_name ? 2 * n - k : n - k));
                covered = std::max(covered, w.everyday_singulars[k].size());
                by_everyday[i] = true;
            }
        bool whole = by_everyday[i];
        bool in_head = by_everyday[i];
        for (size_t j = 0; j < own.size(); j++) {
            whole = whole || found[i][j] == WHOLE;
            in_head = in_head || (j < head && found[i][j] == WHOLE);
        }
        r.partial_words += !whole;
        r.fewer_head_words -= in_head;
    }
    r.everyday = -everyday;
    bool some = false, all = true;
    for (size_t j = 0; j < head; j++) {
        bool is_covered = j < covered;
        for (size_t i = 0; i < words.size(); i++)
            is_covered = is_covered || found[i][j] == WHOLE;
        some = some || is_covered;
        all = all && (is_covered || is_one_of(own[j].text, class_words));
    }
    r.head = !some ? 2 : all ? 0 : 1;
    return r;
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
            while (j < end && j - i < 4 && isalpha(static_cast<unsigned char>(list[j])))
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
    for (Word &w : words_of(text))
        words.push_back(std::move(w.text));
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
        SearchWord s = {w, {w}, {}, everyday_names(w, words), {}};
        for (const std::string &other : other_spellings(w))
            s.spellings.push_back(other);
        for (const std::string &spelling : s.spellings)
            s.singulars.push_back(singular(spelling));
        for (const std::vector<std::string> &name : s.everyday) {
            s.everyday_singulars.push_back({});
            for (const std::string &n : name)
                s.everyday_singulars.back().push_back(singular(n));
        }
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
    // A y after a consonant is ies in the plural: berry finds berries.
    if (n == w.size() && n > 3 && w[n - 1] == 'y' && !strchr("aeiouy", w[n - 2]))
        n--;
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
    // The form is the food's, as its own name gives it.
    int form = best.form;
    for (const std::string &name : c.matched) {
        if (name == c.name)
            continue;
        std::vector<std::string> names = {name};
        if (name.find(';') != std::string::npos)
            for (const std::string &part : local_names(name))
                names.push_back(part);
        for (const std::string &n : names) {
            Rank r = rank_name(n, words);
            r.form = best.form;
            r.length = best.length;
            if (rank_before(r, best))
                best = r;
        }
    }
    best.brand = is_brand_name(c.name, c.group_code) ? 1 : 0;
    best.form = form;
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
