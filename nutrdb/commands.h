// nutrdb's subcommands, each a function of the words after its name, and
// what they share: the options, the food a user names, the report of a
// food's or a day's nutrients.
#ifndef NUTRDB_COMMANDS_H
#define NUTRDB_COMMANDS_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include "output.h"
#include "amount.h"
#include "ids.h"
#include "store.h"
#include "targets.h"

struct Args {
    std::vector<std::string> words;   // the arguments that are no options
    Format format = FORMAT_TABLE;
    std::string profile;              // the profile named; empty for the default
    long limit = -1;                  // -1: as many as fit a screen
    std::string date;
    std::string meal;
    bool meal_given = false;          // --meal "" stands for no meal
    std::string from;
    std::string to;
    std::string source = "usda";
    std::string nutrients;            // "all" or empty; plan: a list of nutrients
    bool week = false;
    bool all = false;                  // show: every nutrient, not the goals' and the main ones only
    std::string per;                   // food add: what the figures are given for
    std::vector<std::string> portions; // food add: "DESCRIPTION=AMOUNT", each --portion
    std::string name;                  // food edit: the food's new name
    bool name_given = false;
    std::map<std::string, std::string> values;   // every option's value by name, as given
    std::string foods, keep, energy;   // plan: the foods file, the day kept, the kcal
};

// Takes the options listed in allowed out of args; --help prints the
// command's help and ends the run; an unknown option or a bad value ends
// it with code 2.
Args parse_args(const std::string &command, const std::vector<std::string> &args,
                const std::vector<std::string> &allowed);

// Prints the help of a command (or the overview for "") and exits 0.
[[noreturn]] void command_help(const std::string &command);
// "nutrdb: MESSAGE" and the command's synopsis on standard error, exit 2.
[[noreturn]] void usage_error(const std::string &command, const std::string &message);

void run_init(const std::vector<std::string> &args);
void run_use(const std::vector<std::string> &args);
void run_where(const std::vector<std::string> &args);
void run_program(const std::vector<std::string> &args);
void run_import(const std::vector<std::string> &args);
void run_find(const std::vector<std::string> &args);
void run_show(const std::vector<std::string> &args);
void run_log(const std::vector<std::string> &args);
void run_profiles(const std::vector<std::string> &args);
void run_food(const std::vector<std::string> &args);
void run_portion(const std::vector<std::string> &args);
void run_recipe(const std::vector<std::string> &args);
void run_export(const std::vector<std::string> &args);
void run_restore(const std::vector<std::string> &args);
void run_me(const std::vector<std::string> &args);
void run_gaps(const std::vector<std::string> &args);
void run_rank(const std::vector<std::string> &args);
void run_report(const std::vector<std::string> &args);
void run_plan(const std::vector<std::string> &args);

// The most words, each counted once, that name a food (find, show, log
// add): more narrow a search no further and only make it slower.
constexpr size_t MAX_FOOD_WORDS = 32;

// The foods whose names hold every word, best first.
std::vector<Candidate> ranked_foods(Store &store, const std::vector<std::string> &words);
// The food FOOD names (an id, a bare number or words, as nutrdb(1)'s
// IDS tells): exactly one, or the candidates on standard error and exit 2.
Food resolve_food(Store &store, const std::string &text);
// The food an id or words name, as resolve_food finds it; false with the
// reason in a line's words where they name none or several (those found,
// then, in several).  A bare number is read as words.
bool food_named(Store &store, const std::string &text, Food &food, std::string &why,
                std::vector<Candidate> &several);
// The food a line of a file names, a recipe's ingredient or a plan's
// food: as food_named finds it, but for a bare number, which may be a
// USDA number or a record number alike; the reason where it names none
// or several, "" when it names one.
std::string listed_food_fault(Store &store, const std::string &text, Food &food);
// The personal store is read by every command that names a food, for the
// person's own foods, recipes and portions; one not made yet has none.
void read_personal(Store &store);
// The food of an id; false when the database has none.
bool food_by_id(Store &store, const FoodId &id, Food &food);
// The food of a search's candidate.
Food candidate_food(Store &store, const Candidate &candidate);
// A food's amounts per 100 g by nutrient id, and its household portions:
// the source's, then the person's own.
std::map<int, double> food_amounts_of(Store &store, const Food &food);
std::vector<Portion> food_portions_of(Store &store, const Food &food);
// An amount in one unit of the store's (g, mg, µg, kcal, kJ, IU) in
// another of the same kind; false when they are of different kinds.
bool convert_amount(double value, const std::string &from, const std::string &to, double &converted);
// The store's nutrient n is the one the personal store keeps by number
// and code (an own food's amount, a recipe's retention): that number's,
// or for none the nutrient without a number of that code, case aside.
bool is_kept_nutrient(const Nutrient &n, int number, const std::string &code);
// A portion of the person's own, as text gives it ("1 bar", "slice"),
// weighing grams; a bad one is command's usage error.  A description the
// food's portions have already, case aside, is one too.
Portion portion_from(const std::string &command, const std::string &text, double grams);
void check_new_portion(const std::string &command, const std::vector<Portion> &portions,
                       const Portion &portion);
// The same checks for a caller that says the reason itself (the place of
// a file): the reason, "" when there is none.
std::string portion_fault(const std::string &text, double grams, Portion &portion);
std::string portion_clash(const std::vector<Portion> &portions, const Portion &portion);
// The nutrient a word names as food add's figures do, but for a unit:
// its number, its tagname, or the beginning of its name, the one whose
// whole name it is where that begins several; the reason where it names
// none or several, "" when it names one.
std::string nutrient_fault(const std::vector<Nutrient> &nutrients, const std::string &word, const Nutrient *&named);
// "1 bar (40 g)".
std::string portion_text(const Portion &portion);
// The next record of a CSV file a command reads (food add --file, a
// recipe's retention table), false at its end; a file that can't be read
// ends the run with code 1, one that is no CSV with code 2, at its line.
struct CsvReader;
bool next_csv_record(CsvReader &csv, const std::string &path);
// How many foods find lists on a screen when not told.
long screen_rows();
// The table of foods as find prints it.
Table food_table(Store &store, const std::vector<Candidate> &foods);

nlohmann::json food_json(const Food &food);

// What a food's portion, or the entries of a diary, hold of each
// nutrient, against a profile's daily amounts or the person's targets.
struct NutrientLine {
    Nutrient nutrient;
    bool present;      // some entry has a value
    double amount;     // the sum of the values there are
    Goal goal;
    int missing;       // entries without a value
    bool over_upper;   // the amount is above an upper limit that marks it
};

struct Report {
    std::vector<NutrientLine> lines;
    bool has_shares;           // energy, protein, fat and carbohydrate all present, energy not 0
    double shares[4];          // % of energy from fat, protein, carbohydrate, alcohol
    bool has_score;
    double score;              // %, at most 100
    double ideal;              // %
    std::string limiting;      // the limiting amino acid's name
    int ingredients = 0;       // a recipe's, which "Missing in" counts among
    std::string goals;         // the name of what the amounts are measured against
    bool person = false;       // the person's targets
    bool has_energy_goal = false;
    double energy_goal = 0;    // kcal: the person's energy requirement
    bool has_share_ranges = false;
    double share_range[SHARE_RANGES][2] = {};
};

// Sums of amounts by nutrient id, with the number of entries that had
// one whole.  A nutrient of the sums has its count, 0 where each entry
// that gives it gives it only in part (a recipe some of whose
// ingredients lack it).
struct Totals {
    std::map<int, double> amounts;
    std::map<int, int> counts;
    int entries = 0;
};
// Adds a food's amounts per 100 g for grams of it; the entry counts as
// lacking the nutrients of in_part, whose amounts it adds all the same.
void add_to_totals(Totals &totals, const std::map<int, double> &per_100g, double grams,
                   const std::set<int> &in_part = {});
// The amount in grams of a food of an amount per 100 g.  The fraction of
// 100 g is taken first, so that 100 g gives the source's figure exactly
// (x * 100 / 100 need not be x).
inline double amount_in(double per_100g, double grams) { return per_100g * (grams / 100.0); }

// A recipe's dish as its ingredients' figures make it now: their sums,
// with the water its cooked weight has lost or taken up, and how many of
// the ingredients gave each nutrient.
struct Dish {
    Totals totals;      // the whole dish; its entries are the ingredients
    double grams;       // its weight: the cooked weight, else the ingredients'
    double servings;
};
// The recipe of a key as a food; false when there is none.
bool recipe_food(Store &store, const std::string &key, Food &food);
// The dish of a recipe food; one whose figures cannot be worked out (a
// loss of more water than there is) ends the run with code 2.
Dish recipe_dish(Store &store, const Food &recipe);
// A food's amounts per 100 g, with in_part the nutrients it gives only
// in part: those of a recipe that some of its ingredients lack, which an
// entry of it counts as lacking.
std::map<int, double> food_amounts_in_part(Store &store, const Food &food, std::set<int> &in_part);
// The dish's amounts per 100 g of it, and its portion "1 serving".
std::map<int, double> per_100g_of(const Dish &dish);
Portion serving_of(const Dish &dish);
// The sums of a dish in grams of it, with the counts of the ingredients
// that gave each nutrient.
Totals dish_part(const Dish &dish, double grams);

// The sections of a report, in the order the table shows them.
enum NutrientSection {
    SECTION_MAIN, SECTION_VITAMINS, SECTION_MINERALS, SECTION_LIPIDS, SECTION_AMINO_ACIDS,
    SECTION_OTHER, SECTION_COUNT
};
// The section of a nutrient, by its USDA number, else by its code.
NutrientSection nutrient_section(const Nutrient &nutrient);
// "main", "vitamins", ... as CSV and JSON name a section.
const char *section_key(NutrientSection section);

// Every nutrient that has a value, a target or an upper limit, in the
// store's order.
Report make_report(const std::vector<Nutrient> &nutrients, const Totals &totals,
                   const Goals &goals);
// The amount of the nutrient of a number in a report, negative when it
// is missing.
double amount_of(const Report &report, int number);
// The report's nutrients as a table (with % bars when bars is set) in
// sections, the goals' nutrients first in each; unless every is set only
// the goals' nutrients and the main ones.  And as CSV rows.
Table report_table(const Report &report, const std::string &goals, bool bars, bool every = true);
// The nutrients report_table leaves out when every is not set.
int nutrients_left_out(const Report &report);
Table report_csv(const Report &report);
nlohmann::json report_json(const Report &report);
// "Energy: ..." and "Protein score: ..." lines, empty when there is nothing to say:
// the energy against the person's requirement, its shares (with their
// acceptable ranges), the protein score.
std::string energy_line(const Report &report);
std::string shares_line(const Report &report);
std::string score_line(const Report &report);

// The grams the words of an amount stand for in a food; the reason and
// the food's portions on one line, exit 2, when they stand for none.
AmountChoice amount_for(Store &store, const Food &food, const std::vector<std::string> &words);

// The profile by name; a name the store lacks ends the run with code 2.
Profile find_profile(Store &store, const std::string &name);

#endif
