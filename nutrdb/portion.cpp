// portion: household portions of the person's own, for any food, kept in
// the personal store by the food's source and key and used as the
// source's own are.
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <strings.h>

#include "commands.h"
#include "errors.h"
#include "places.h"
#include "shown.h"

std::string portion_fault(const std::string &text, double grams, Portion &portion)
{
    // "1 bar" is the amount 1 of the description "bar", as the sources
    // list theirs, so that "2 bar" is twice its grams.
    std::string description = trimmed(text);
    size_t digits = 0;
    bool point = false;
    while (digits < description.size() &&
           (std::isdigit(static_cast<unsigned char>(description[digits])) ||
            (description[digits] == '.' && !point))) {
        point = point || description[digits] == '.';
        digits++;
    }
    double amount = 0.0;
    if (digits > 0 && digits < description.size() && description[digits] == ' ') {
        amount = strtod(description.substr(0, digits).c_str(), nullptr);
        description = trimmed(description.substr(digits));
    }
    if (description.empty() || std::isdigit(static_cast<unsigned char>(description[0])) ||
        description[0] == '-' || description[0] == '#' || description[0] == '.')
        return "a portion is a description, with a number before it or not (\"1 bar\", "
               "\"slice\"), not \"" + text + "\"";
    if (digits > 0 && !(amount > 0 && std::isfinite(amount)))
        return "a portion's number is more than 0, not in \"" + text + "\"";
    if (!(grams > 0 && std::isfinite(grams)))
        return "a portion weighs more than 0 g, not \"" + text + "\"";
    portion = {amount, description, grams};
    return "";
}

std::string portion_clash(const std::vector<Portion> &portions, const Portion &p)
{
    for (const Portion &q : portions)
        if (strcasecmp(q.description.c_str(), p.description.c_str()) == 0)
            return "the food has a portion \"" + q.description + "\" already";
    return "";
}

Portion portion_from(const std::string &command, const std::string &text, double grams)
{
    Portion portion;
    std::string why = portion_fault(text, grams, portion);
    if (!why.empty())
        usage_error(command, why);
    return portion;
}

void check_new_portion(const std::string &command, const std::vector<Portion> &portions,
                       const Portion &p)
{
    std::string why = portion_clash(portions, p);
    if (!why.empty())
        usage_error(command, why);
}

std::string portion_text(const Portion &p)
{
    char grams[64];
    snprintf(grams, sizeof grams, " (%g g)", p.grams);
    return (p.amount > 0 ? csv_number(p.amount) + " " : "") + p.description + grams;
}

void run_portion(const std::vector<std::string> &args)
{
    Args a = parse_args("portion", args, {"format"});
    if (a.words.empty() || a.words[0] != "add")
        usage_error("portion", a.words.empty() ? "portion needs an action: add"
                                               : "no portion action \"" + a.words[0] + "\"; use add");
    if (a.words.size() < 4)
        usage_error("portion", "portion add needs a food, a description and an amount");
    Store store;
    open_store(store, database_dir());
    Food food = resolve_food(store, a.words[1]);
    std::vector<std::string> amount_words(a.words.begin() + 3, a.words.end());
    std::vector<Portion> portions = food_portions_of(store, food);
    AmountChoice amount = amount_for(store, food, amount_words);
    Portion p = portion_from("portion", a.words[2], amount.grams);
    check_new_portion("portion", portions, p);
    begin_change(store);
    add_own_portion(store.personal, food.source, food.source_key, p);
    if (a.format == FORMAT_JSON) {
        write_json({{"food", food_json(food)},
                    {"portion", {{"amount", p.amount > 0 ? nlohmann::json(p.amount) : nlohmann::json()},
                                 {"description", p.description},
                                 {"grams", p.grams}}}});
    } else {
        printf("Portion -%zu of %s (%s): %s\n", portions.size() + 1, shown(food.name).c_str(),
               food_id(food).c_str(), shown(portion_text(p)).c_str());
    }
    // The portion stands only once the confirmation is out.
    commit_change_once_told(store, "The portion is not added.");
    close_store(store);
}
