// log add and log remove: the changes of the diary, each one transaction
// that stands only once its confirmation is written.
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "errors.h"
#include "log.h"
#include "places.h"
#include "shown.h"

namespace diary {

void add_entry(const Args &a)
{
    if (a.words.size() < 3)
        usage_error("log", "log add needs a food and an amount");
    std::string date = date_text(parse_date(a.date));
    Store store;
    open_store(store, database_dir());
    Food food = resolve_food(store, a.words[1]);
    std::vector<std::string> amount_words(a.words.begin() + 2, a.words.end());
    AmountChoice amount = amount_for(store, food, amount_words);
    std::string typed;
    for (const std::string &w : amount_words)
        typed += (typed.empty() ? "" : " ") + w;
    DiaryEntry e = {0,          date,        a.meal,         food.source, food.source_key,
                    food.name,  a.words[1],  typed,          amount.portion, amount.grams};
    begin_change(store);
    e.id = add_diary_entry(store.personal, e);
    if (a.format == FORMAT_JSON) {
        write_json({{"id", e.id}, {"date", e.date}, {"meal", e.meal}, {"food", food_json(food)},
                    {"portion", e.portion}, {"grams", e.grams}});
    } else {
        printf("Entry %ld on %s: %s of %s (%g g)\n", e.id, e.date.c_str(), shown(e.portion).c_str(),
               shown(food.name).c_str(), e.grams);
    }
    // The entry stands only once the confirmation is out.
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The entry is not added.\n");
    commit_change(store);
    close_store(store);
}

void remove_entry(const Args &a)
{
    if (a.words.size() != 2)
        usage_error("log", "log remove needs one entry number");
    // Plain decimal digits, as the listings give it: no sign, no blank, no
    // leading zero, and within range rather than cut down to it.
    const std::string &number = a.words[1];
    bool digits = !number.empty() && number[0] != '0' &&
                  number.find_first_not_of("0123456789") == std::string::npos;
    errno = 0;
    long id = digits ? strtol(number.c_str(), nullptr, 10) : 0;
    if (!digits || errno == ERANGE)
        usage_error("log", "not an entry number: \"" + number + "\"");
    Store store;
    open_store(store, database_dir());
    begin_change(store);
    if (!remove_diary_entry(store.personal, id))
        fail(EXIT_BAD, "the diary has no entry %ld\n", id);
    if (a.format != FORMAT_JSON)
        printf("Entry %ld removed\n", id);
    else
        write_json({{"removed", id}});
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The entry is not removed.\n");
    commit_change(store);
    close_store(store);
}

}  // namespace diary
