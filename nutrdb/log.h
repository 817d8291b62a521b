// What the actions of log share: the dates a user gives, the entry
// numbers the listings give, the reference foods of the entries and the
// days they make up.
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
// The day's number, counting days: two days' numbers differ by the days
// between them.
long day_number(const struct tm &t);
// YYYY-MM-DD of a real day, today or yesterday; anything else is a usage
// error of command.  Empty stands for an option left out: today.
struct tm parse_date(const std::string &text, const std::string &command = "log");
// The days --date, --week or --from and --to give (one day, today, when
// none is given); a bad one is command's usage error.
void period_of(const Args &a, const std::string &command, struct tm &from, struct tm &to);

// An entry's number as the listings give it; anything else is a usage
// error.
long entry_number(const std::string &text);

// The reference food of each entry, looked up once a run by its source
// and key; an entry whose food this database lacks keeps its grams and
// its name, and has no amounts.  Of each food's amounts only those of
// the day columns are kept, for the entries' rows and the meals' totals.
struct EntryFoods {
    Store &store;
    // The nutrients that stand for a day in a listing of days and for a
    // meal in a day's: energy, protein, fat, carbohydrate and fibre, those
    // of them the store has.
    std::vector<Nutrient> columns;
    int energy_id;   // 0 when the store has no energy
    struct Known {
        bool there;
        Food food;
        bool read;                        // figures holds the food's amounts
        std::map<int, double> figures;    // per 100 g, by nutrient id, of the columns
    };
    std::map<std::pair<std::string, std::string>, Known> known;

    EntryFoods(Store &s, const std::vector<Nutrient> &nutrients);
    Known &of(const DiaryEntry &e);
    const Food *food(const DiaryEntry &e);
    // The name as the listings show it.
    std::string name(const DiaryEntry &e);
    // Keeps the columns' figures out of a food's amounts per 100 g.
    void keep(Known &k, const std::map<int, double> &amounts);
    // The entry's amount of a column's nutrient, false when its food has
    // no figure for it.
    bool amount(const DiaryEntry &e, int nutrient_id, double *value);
    bool energy(const DiaryEntry &e, double *kcal) { return amount(e, energy_id, kcal); }
};

struct Day {
    std::string date;
    std::vector<DiaryEntry> entries;
    Totals totals;
};

// The entries of each day from one date to another, with their totals.
std::vector<Day> days_from(Store &store, EntryFoods &foods, const struct tm &from,
                           const struct tm &to);

// The average day of the days with entries, their number in counted: the
// sums divided by it, the counts of entries with each figure summed.
Totals daily_average(const std::vector<Day> &days, int &counted);

// An entry as the JSON of the listings gives it.
nlohmann::json entry_json(EntryFoods &foods, const DiaryEntry &e);
// "Entry N on DATE: PORTION of FOOD (G g)", the line that tells of an
// entry made or changed.
std::string entry_line(EntryFoods &foods, const DiaryEntry &e);

// The actions, each with the options run_log has read.
void add_entry(const Args &a);
void remove_entry(const Args &a);
void edit_entry(const Args &a);
void copy_entries(const Args &a);
void find_entries(const Args &a);
void list_day(Store &store, const Args &a, const Goals &goals, const struct tm &date);
void list_days(Store &store, const Args &a, const Goals &goals, const struct tm &from,
               const struct tm &to);

}  // namespace diary

#endif
