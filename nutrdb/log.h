// What the actions of log share: the dates a user gives, the entry
// numbers the listings give, and the reference foods of the entries.
#ifndef NUTRDB_LOG_H
#define NUTRDB_LOG_H

#include <ctime>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "commands.h"

namespace diary {

// The longest run of days one listing covers.
constexpr int MAX_DAYS = 366;

std::string date_text(const struct tm &t);
struct tm today();
struct tm plus_days(struct tm t, int days);
// YYYY-MM-DD of a real day, today or yesterday; anything else is a usage
// error.  Empty stands for an option left out: today.
struct tm parse_date(const std::string &text);

// The reference food of each entry, looked up once a run by its source
// and key; an entry whose food this database lacks keeps its grams and
// its name, and has no amounts.  Of each food's amounts only the energy
// is kept, for the entries' rows.
struct EntryFoods {
    Store &store;
    int energy_id;   // the energy's nutrient id, 0 when the store has none
    struct Known {
        bool there;
        Food food;
        bool has_kcal;
        double kcal;   // per 100 g
    };
    std::map<std::pair<std::string, std::string>, Known> known;

    EntryFoods(Store &s, const std::vector<Nutrient> &nutrients);
    Known &of(const DiaryEntry &e);
    const Food *food(const DiaryEntry &e);
    std::string name(const DiaryEntry &e);
    // The entry's energy, false when its food has no figure for it.
    bool energy(const DiaryEntry &e, double *kcal);
};

struct Day {
    std::string date;
    std::vector<DiaryEntry> entries;
    Totals totals;
};

// The entries of each day from one date to another, with their totals.
std::vector<Day> days_from(Store &store, EntryFoods &foods, const struct tm &from,
                           const struct tm &to);

// An entry as the JSON of the listings gives it.
nlohmann::json entry_json(EntryFoods &foods, const DiaryEntry &e);

// The actions, each with the options run_log has read.
void add_entry(const Args &a);
void remove_entry(const Args &a);
void list_day(Store &store, const Args &a, const Profile &profile, const struct tm &date);
void list_days(Store &store, const Args &a, const Profile &profile, const struct tm &from,
               const struct tm &to);

}  // namespace diary

#endif
