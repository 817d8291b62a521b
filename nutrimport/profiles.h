// Daily-amount profiles (daily values, recommended and adequate intakes,
// upper limits) that an import puts into the store, each amount matched
// to the store's own nutrient and given in its unit.  The profiles are
// the files of data/profiles, read at every import; nutrimport-store(5)
// lists them.
#ifndef NUTRIMPORT_PROFILES_H
#define NUTRIMPORT_PROFILES_H

#include <string>
#include <vector>


// One figure of a profile.  The nutrient is number when it is not 0 (the
// nutrient numbers of USDA), else the nutrient whose definition code is
// code (an INFOODS tagname, compared without regard to case).  amount is
// the decimal text of the file, in unit.
struct ProfileAmount {
    int number;
    std::string code;
    std::string nutrient;  // its name, for the reader
    std::string amount;
    std::string unit;  // g, mg, µg, kcal or kJ
    std::string kind;  // DV, RDA, AI, UL, EAR, PRI, CDRR or basis
    std::string note;  // the source's figure and what it measures
    long line;         // of the profile's file, for messages
};

struct Profile {
    std::string name;
    std::string title;
    std::string population;
    std::string source;
    std::string file;  // the path of its figures, as messages name it
    std::vector<ProfileAmount> amounts;
};

// A record of a CSV file and the line it begins on.
struct CsvRecord {
    std::vector<std::string> fields;
    long line;
};

// Every record of the CSV file path, its header first.  A file that
// cannot be read ends the run with EXIT_FILE; a fault in it, or an empty
// one, with EXIT_BAD and the file and line.
std::vector<CsvRecord> read_csv_records(const std::string &path);

// Whether s is one of the set; whether it is made of chars alone (and
// not empty).  The tables' fields are checked by them.
bool is_one_of(const std::string &s, const std::vector<const char *> &set);
bool all_of(const std::string &s, const char *chars);

// A positive decimal number: digits with at most one point between them,
// as the figures of the shipped tables are written.
bool is_profile_amount(const std::string &s);

// The directory the profiles are read from: NUTR_PROFILES_DIR when it is
// set, else profiles/ of the shipped data.  Ends the run when there is
// none.
std::string profiles_dir();

// The profiles of dir, in the order of its profiles.csv (a line per
// profile: name, title, population, source), each with the figures of
// its NAME.csv (number, code, nutrient, amount, unit, kind, note).  A
// file that cannot be read ends the run with EXIT_FILE; a fault in one,
// or a CSV file that profiles.csv does not name, with EXIT_BAD and the
// file and line.
std::vector<Profile> read_profiles(const std::string &dir);

// The amount text, in unit from, as an amount in unit to: false when the
// two units do not convert into each other (only g, mg and µg do).  The
// decimal point is moved in the text, so 0.9 mg is exactly what 900 µg
// reads as.
bool convert_profile_amount(const char *amount, const char *from, const char *to, double *out);

// A nutrient of the store, as a profile amount is matched against it.
struct StoreNutrient {
    long id;
    int number;  // 0 for none
    std::string code;
    std::string unit;
    std::string name;
};

// The nutrients of the store being written, as figures are matched to them.
std::vector<StoreNutrient> store_nutrients_written();

// The index in list of the nutrient that row names, -1 for none.
int match_profile_nutrient(const ProfileAmount &row, const std::vector<StoreNutrient> &list);
// The same, but a nutrient the source has no figures of is added to the
// store (and to list) in the row's unit, so that reports list it as
// missing rather than leave it out.
size_t match_or_add_nutrient(const ProfileAmount &row, std::vector<StoreNutrient> &list);

// Fills the profiles tables of the store being written: every profile of
// profiles_dir(), with each of its amounts, a nutrient the source lacks
// added.  In a store of USDA, whose
// codes are INFOODS tagnames, a figure whose number the store gives
// another tagname than the figure's is a fault of its file.
void write_profiles();

#endif
