// Daily-amount profiles (daily values, recommended and adequate intakes,
// upper limits) that an import puts into the store, each amount matched
// to the store's own nutrient and given in its unit.  The profiles are
// the files of data/profiles, turned into the table of profiles_table.cpp
// by gen/profiles_gen (make profiles); nutrimport-store(5) lists them.
#ifndef NUTRIMPORT_PROFILES_H
#define NUTRIMPORT_PROFILES_H

struct sqlite3;

// One figure of a profile.  The nutrient is number when it is not 0 (the
// nutrient numbers of USDA), else the nutrient whose definition code is
// code (an INFOODS tagname, compared without regard to case).  amount is
// the decimal text of the file, in unit.
struct ProfileAmount {
    int number;
    const char *code;
    const char *nutrient;  // its name, for the reader
    const char *amount;
    const char *unit;  // g, mg, µg, kcal or kJ
    const char *kind;  // DV, RDA, AI, UL, EAR, PRI, CDRR or basis
    const char *note;  // the source's figure and what it measures
};

struct Profile {
    const char *name;
    const char *title;
    const char *population;
    const char *source;
    const ProfileAmount *amounts;
    int amount_count;
};

extern const Profile profiles[];
extern const int PROFILE_COUNT;

// The amount text, in unit from, as an amount in unit to: false when the
// two units do not convert into each other (only g, mg and µg do).  The
// decimal point is moved in the text, so 0.9 mg is exactly what 900 µg
// reads as.
bool convert_profile_amount(const char *amount, const char *from, const char *to, double *out);

// A nutrient of the store, as a profile amount is matched against it.
struct StoreNutrient {
    long id;
    int number;  // 0 for none
    const char *code;
    const char *unit;
};

// The index in list of the nutrient that row names, -1 for none.
int match_profile_nutrient(const ProfileAmount &row, const StoreNutrient *list, int count);

// Fills the profiles tables of the store being written, whose path
// messages show: every profile, with each of its amounts that the store
// has a nutrient for.
void write_profiles(sqlite3 *db, const char *path);

#endif
