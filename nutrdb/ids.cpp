#include "ids.h"

#include <cctype>
#include <cstdlib>

#include "amount.h"
#include "personal.h"

namespace {

enum KeyShape { NDB_NUMBER, IFCT_CODE, SERIAL };

// The one mapping of an id's prefix to the store's code of its source.
struct Prefix {
    const char *prefix;
    const char *source;
    KeyShape shape;
    const char *example;
};

const Prefix prefixes[] = {
    {"usda", foodstore::USDA_SR_SOURCE, NDB_NUMBER, "usda:01123"},
    {"ifct", foodstore::IFCT_SOURCE, IFCT_CODE, "ifct:A001"},
    {"own", foodstore::OWN_FOOD_SOURCE, SERIAL, "own:3"},
    {"recipe", foodstore::RECIPE_SOURCE, SERIAL, "recipe:2"},
};

const char record_prefix[] = "record";

bool digits(const std::string &s, size_t most)
{
    return !s.empty() && s.size() <= most && s.find_first_not_of("0123456789") == std::string::npos;
}

// The key as the store keeps it, or empty when text is no key of the shape.
std::string key_of(KeyShape shape, const std::string &text)
{
    switch (shape) {
    case NDB_NUMBER:
        // The NDB number is five digits; fewer are the same number.
        if (!digits(text, 9) || std::strtol(text.c_str(), nullptr, 10) > 99999)
            return "";
        {
            std::string key = std::to_string(std::strtol(text.c_str(), nullptr, 10));
            return std::string(5 - key.size(), '0') + key;
        }
    case IFCT_CODE: {
        // A letter and digits: A001, O021.
        if (text.size() < 2 || !std::isalpha(static_cast<unsigned char>(text[0])) ||
            !digits(text.substr(1), 8))
            return "";
        std::string key = text;
        key[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(key[0])));
        return key;
    }
    case SERIAL:
        if (!digits(text, 9) || std::strtol(text.c_str(), nullptr, 10) == 0)
            return "";
        return std::to_string(std::strtol(text.c_str(), nullptr, 10));
    }
    return "";
}

}  // namespace

std::string food_id(const std::string &source, const std::string &key)
{
    for (const Prefix &p : prefixes)
        if (source == p.source)
            return std::string(p.prefix) + ":" + key;
    return source + ":" + key;
}

std::string food_id(const foodstore::Food &food)
{
    return food_id(food.source, food.source_key);
}

std::string record_id(long record)
{
    return std::string(record_prefix) + ":" + std::to_string(record);
}

bool parse_food_id(const std::string &text, FoodId &id, std::string &error)
{
    error.clear();
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        return false;
    std::string prefix = lower_case(text.substr(0, colon));
    std::string rest = text.substr(colon + 1);
    if (prefix == record_prefix) {
        if (!digits(rest, 9) || std::strtol(rest.c_str(), nullptr, 10) == 0) {
            error = "not an id: \"" + text + "\" (a record number is record:1001)";
            return false;
        }
        id = {true, std::strtol(rest.c_str(), nullptr, 10), "", ""};
        return true;
    }
    for (const Prefix &p : prefixes) {
        if (prefix != p.prefix)
            continue;
        std::string key = key_of(p.shape, rest);
        if (key.empty()) {
            error = "not an id: \"" + text + "\" (such as " + p.example + ")";
            return false;
        }
        id = {false, 0, p.source, key};
        return true;
    }
    return false;
}

bool bare_number(const std::string &text)
{
    return digits(text, 9);
}

bool number_as_key(const std::string &source, const std::string &number, std::string &key)
{
    for (const Prefix &p : prefixes)
        if (source == p.source && p.shape == NDB_NUMBER) {
            key = key_of(p.shape, number);
            return !key.empty();
        }
    return false;
}
