// Writing a new reference store (reference.h), which an import does once,
// into the build directory of a new database that a failed import
// removes: one transaction with no journal and one sync at the end.  The
// rows come in the order their references need (groups and nutrients
// before the foods, foods before what names them), since they are not
// checked row by row.  Every failure ends the run with the store's one
// message shape.
#ifndef STORE_REFERENCE_WRITE_H
#define STORE_REFERENCE_WRITE_H

#include <string>
#include <vector>

#include "reference.h"

namespace foodstore {

// Creates the store at path and begins the transaction that fills it.
void begin_reference_store(const std::string &path, const char *source,
                           const char *source_name);
void add_group(const char *code, const char *name, int file_number);
// Returns the nutrient's id.  number is 0 for a nutrient without one.
long add_nutrient(int number, const char *code, const char *name, const char *unit);
// A nutrient the source gives no figures of, which a profile or an
// intake names; the store notes from which id on its nutrients are such.
long add_figureless_nutrient(int number, const char *code, const char *name, const char *unit);
// A food; its name is one to search it by too, which add_name adds.
void add_food(int record, const char *key, const char *name, const char *folded_name,
              const char *group_code);
void add_amount(int record, long nutrient, double amount);
// amount < 0 for a portion without an amount.
void add_portion(int record, int seq, double amount, const char *description, double grams);
// A name to search the food by: kind is "name", "local", "scientific" or
// "common"; an empty name is none.
void add_name(int record, const char *kind, const char *name);

// What was written: the source's code and the nutrients in id order.
const std::string &written_source();
std::vector<Nutrient> written_nutrients();

// A daily-amount profile and its figures, by the nutrients' ids.
long add_profile(const std::string &name, const std::string &title,
                 const std::string &population, const std::string &source);
void add_profile_amount(long profile, long nutrient, double amount, const std::string &kind,
                        const std::string &note);

// The Dietary Reference Intakes: the groups in the tables' order, each
// returning its id, then the figures of each group, its targets before
// its upper limits.  Intake.nutrient 0 is a nutrient the store lacks.
long add_life_stage(const LifeStage &stage);
void add_intake(long stage, const Intake &intake);
void add_energy_share(long stage, const EnergyShareRange &range);

// Commits, builds the search index, closes the store and writes it out
// to the disk.
void finish_reference_store();

}  // namespace foodstore

#endif
