// The Dietary Reference Intakes of every life stage that an import puts
// into the store: the files of data/intakes, read at every import, each
// figure matched to the store's own nutrient and given in its unit (a
// nutrient the store lacks keeps the tables' unit).  nutrimport-store(5)
// describes the tables; data/intakes/README.md the files.
#ifndef NUTRIMPORT_INTAKES_H
#define NUTRIMPORT_INTAKES_H

#include <string>
#include <vector>

#include "reference.h"

// The directory the intakes are read from: NUTR_INTAKES_DIR when it is
// set, else intakes/ of the shipped data.  Ends the run when there is none.
std::string intakes_dir();

// A figure of intakes.csv for one group, in the tables' unit.
struct IntakeFigure {
    int number;              // 0 for none
    std::string code;
    std::string nutrient;
    std::string unit;
    std::string kind;        // RDA, AI, UL or CDRR
    std::string scope;
    std::string note;
    std::string source;
    std::string amount;      // the decimal text of the file
    long line;               // of intakes.csv, for messages
};

struct IntakeTables {
    std::string file;        // the path of intakes.csv, as messages name it
    std::vector<foodstore::LifeStage> stages;                   // ids 0
    std::vector<std::vector<IntakeFigure>> figures;             // by stage, as the file orders them
    std::vector<std::vector<foodstore::EnergyShareRange>> shares;  // by stage
};

// The tables of dir: life_stages.csv (name, sex, condition, from_months,
// to_months), intakes.csv (number, code, nutrient, unit, kind, scope,
// note, source, then a column per group named as life_stages.csv names
// it, empty where the tables give no figure) and energy_shares.csv
// (nutrient, from_years, to_years, low, high, source).  A file that
// cannot be read ends the run with EXIT_FILE, a fault in one with
// EXIT_BAD and the file and line.
IntakeTables read_intake_tables(const std::string &dir);

// Fills the intake tables of the store being written from intakes_dir().
void write_intakes();

#endif
