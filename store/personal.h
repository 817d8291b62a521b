// The personal store, personal.sqlite beside the reference store: what
// the person keeps (the diary now).  Its rows name reference foods by
// their source and the source's own key (the NDB number, the IFCT code),
// never by record number, so an import, which replaces the reference
// store, never touches, blocks or invalidates them.  Written in WAL
// mode: a writer that dies leaves nothing a reader must undo.
#ifndef STORE_PERSONAL_H
#define STORE_PERSONAL_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "reference.h"
#include "sqlite.h"

namespace foodstore {

constexpr int PERSONAL_SCHEMA_VERSION = 5;

// The source of the person's own foods, as diary rows name it beside the
// reference store's sources ("usda-sr", "ifct2017").
constexpr char OWN_FOOD_SOURCE[] = "own";

struct DiaryEntry {
    long id;
    std::string date;             // YYYY-MM-DD
    std::string meal;
    std::string food_source;      // the food: its source's code and key
    std::string food_key;
    std::string food_name;        // its name when the entry was made
    std::string food_entered;     // the words the food was given by
    std::string amount_entered;   // the amount as typed
    std::string portion;          // as the heading of show names it
    double grams;
};

struct PersonalStore {
    Connection c;   // no connection while the store has not been made
    bool writing = false;
};

// Opens DIR/personal.sqlite to read inside one read transaction; a store
// not made yet reads as empty.
void open_personal(PersonalStore &store, const std::string &dir);

// Opens DIR/personal.sqlite to change it, making it on first use, and
// begins the one transaction of the change, which waits for other
// writers.  The diary that older versions kept in the reference store
// moves in with the first change, its entry numbers kept.
void begin_personal_change(PersonalStore &store, const std::string &dir, ReferenceStore &reference);
// True when the reference store holds the diary of older versions, which
// the first change of the personal store moves in.
bool reference_has_diary(ReferenceStore &reference);

// The change stands; or it is taken back.
void commit_personal_change(PersonalStore &store);
void undo_personal_change(PersonalStore &store);

void close_personal(PersonalStore &store);

// Adds one entry; its number.
long add_diary_entry(PersonalStore &store, const DiaryEntry &entry);
// False when there is no such entry.
bool remove_diary_entry(PersonalStore &store, long id);
// Gives the entry its date, meal, amount as typed, portion and grams; its
// number and food stay.  False when there is no such entry.
bool update_diary_entry(PersonalStore &store, const DiaryEntry &entry);

// The entry of that number, false when there is none: the personal
// store's, or where it has not been made yet the old diary's, as
// diary_entries reads them.
bool diary_entry(PersonalStore &store, ReferenceStore &reference, long id, DiaryEntry &entry);

// The entries from one date to another, both included, in date and number
// order: the personal store's, or where it has not been made yet those of
// the diary that older versions kept in the reference store.
std::vector<DiaryEntry> diary_entries(PersonalStore &store, ReferenceStore &reference,
                                      const std::string &from, const std::string &to);
// The dates from and to that take in the whole diary.
constexpr char DIARY_START[] = "0000-00-00";
constexpr char DIARY_END[] = "9999-99-99";

// The person's own foods, and own portions of any food.  An own food is
// named by OWN_FOOD_SOURCE and its number, which is never given again,
// so that an id once shown never comes to name another food.  Its
// amounts are per 100 g and name their nutrient as the reference store
// does, by number (where it has one) and code, with the unit they are
// in, so that they find their nutrient in a store of the next import.
// The reads find nothing in a store that has no own foods yet (one not
// made, or of version 1).

struct OwnFood {
    long id;
    std::string name;
};

struct OwnAmount {
    int number;         // 0 for a nutrient without one
    std::string code;
    std::string unit;
    double amount;      // per 100 g
};

// Adds an own food with its amounts; its number.
long add_own_food(PersonalStore &store, const std::string &name,
                  const std::vector<OwnAmount> &amounts);
// Gives the own food of food.id its name and amounts in place of those it
// had; its number and portions stay.
void replace_own_food(PersonalStore &store, const OwnFood &food, const std::vector<OwnAmount> &amounts);
// True when an own food other than the one numbered except has the name,
// case aside.
bool own_food_name_taken(PersonalStore &store, const std::string &name, long except = 0);
bool own_food(PersonalStore &store, long id, OwnFood &food);
std::vector<OwnFood> own_foods(PersonalStore &store);
std::vector<OwnAmount> own_food_amounts(PersonalStore &store, long id);
// The own foods whose names match the FTS5 query, as the reference
// store's search_foods reads it, in number order.
std::vector<OwnFood> search_own_foods(PersonalStore &store, const std::string &query);
// Removes an own food with its amounts and portions.
void remove_own_food(PersonalStore &store, long id);
// The diary entries that name a food.
long diary_entries_of(PersonalStore &store, const std::string &source, const std::string &key);

// A portion of the person's own of a food named by source and key.
void add_own_portion(PersonalStore &store, const std::string &source, const std::string &key,
                     const Portion &portion);
std::vector<Portion> own_portions(PersonalStore &store, const std::string &source,
                                  const std::string &key);

// The person's recipes: foods of RECIPE_SOURCE and a number that, as an
// own food's, is never given again.  A recipe keeps its ingredients as
// foods by source and key with their grams, and never their figures,
// which are worked out from the foods' whenever the recipe is read, so
// that a new release's figures flow in.  Its portions are own portions of
// the recipe.  The reads find nothing in a store of version 2 or less.
// Its retention (version 4) is the part of a nutrient that its cooking
// keeps, the nutrient named as an own amount's is.

constexpr char RECIPE_SOURCE[] = "recipe";

struct Retained {
    int number;                   // 0 for a nutrient without one
    std::string code;
    double fraction;              // from 0 to 1
};

struct Recipe {
    long id;
    std::string name;
    double servings;
    double cooked_grams;          // 0 where the recipe gives no cooked weight
    std::vector<Retained> retention = {};   // in the order it was given
};

struct Ingredient {
    std::string food_source;      // the food: its source's code and key
    std::string food_key;
    std::string food_name;        // its name when the recipe was written
    std::string food_entered;     // the line's food and amount as typed
    std::string amount_entered;
    double grams;
};

// Adds a recipe with its ingredients; its number.
long add_recipe(PersonalStore &store, const Recipe &recipe, const std::vector<Ingredient> &ingredients);
// Gives the recipe of recipe.id its servings, cooked weight, retention
// and ingredients in place of those it had; its name and portions stay.
void replace_recipe(PersonalStore &store, const Recipe &recipe,
                    const std::vector<Ingredient> &ingredients);
// True when a recipe has the name, case aside.
bool recipe_name_taken(PersonalStore &store, const std::string &name);
bool recipe(PersonalStore &store, long id, Recipe &recipe);
std::vector<Recipe> recipes(PersonalStore &store);
std::vector<Ingredient> recipe_ingredients(PersonalStore &store, long id);
// The recipes whose names match the FTS5 query, in number order.
std::vector<Recipe> search_recipes(PersonalStore &store, const std::string &query);
// Removes a recipe with its ingredients and portions.
void remove_recipe(PersonalStore &store, long id);
// The recipes that have a food among their ingredients.
long recipes_using(PersonalStore &store, const std::string &source, const std::string &key);

// The person whose targets reports use (version 5): what they said of
// themselves, each part unknown until said.  An age is kept with the
// date it was given, so that it grows with the diary's dates.
struct Person {
    std::string sex;            // "female", "male", "" unknown
    std::string born;           // YYYY-MM-DD, "" when not given
    double age_years = -1;      // the age given, -1 when not
    std::string age_on;         // the date it was given on
    double weight_kg = 0;       // 0 unknown
    double height_cm = 0;
    std::string activity;       // "sedentary", "low", "active", "very", "" unknown
    int pregnant = 0;           // trimester, 0 for none
    int lactating = 0;          // 1 first six months, 2 second, 0 for none
};
// False when no person has been set (or the store is older).
bool read_person(PersonalStore &store, Person &person);
void write_person(PersonalStore &store, const Person &person);

// Export and restore: every row of the person's as the store keeps it,
// and the rows written back with the numbers they had.

// A portion of the person's own with the food it is of.
struct OwnPortion {
    std::string food_source;
    std::string food_key;
    Portion portion;
};

// The highest diary entry, own food and recipe numbers the store has
// ever given, which it never gives again.
struct NumbersGiven {
    long diary = 0;
    long own_foods = 0;
    long recipes = 0;
};

struct PersonalRows {
    NumbersGiven given;
    std::vector<DiaryEntry> diary;                       // in number order
    std::vector<std::pair<OwnFood, std::vector<OwnAmount>>> own_foods;
    std::vector<OwnPortion> portions;                    // in the order they were added
    std::vector<std::pair<Recipe, std::vector<Ingredient>>> recipes;
    bool has_person = false;
    Person person;
};

// Every row: the personal store's, or where it has not been made yet the
// diary that older versions kept in the reference store.
PersonalRows every_personal_row(PersonalStore &store, ReferenceStore &reference);
// An own food and a recipe of the number they are given.
void restore_own_food(PersonalStore &store, const OwnFood &food, const std::vector<OwnAmount> &amounts);
void restore_recipe(PersonalStore &store, const Recipe &recipe, const std::vector<Ingredient> &ingredients);
// The numbers given rise to given's where they are lower.
void keep_numbers_given(PersonalStore &store, const NumbersGiven &given);

// The first own portion of each food that has one, by the food's source
// and key, as own_portions orders them.
std::map<std::pair<std::string, std::string>, Portion> first_own_portions(PersonalStore &store);

}  // namespace foodstore

#endif
