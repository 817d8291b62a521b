// The estimated energy requirement of a person by the equations of the
// Dietary Reference Intakes.  The group of the tables a person belongs
// to, life_stage_of, is in store/reference.h beside the groups' type,
// since this library does not know the store's types.
#ifndef FOODDB_DIETARY_REFERENCE_H
#define FOODDB_DIETARY_REFERENCE_H

enum Activity { ACTIVITY_SEDENTARY, ACTIVITY_LOW, ACTIVITY_ACTIVE, ACTIVITY_VERY };

struct PersonFigures {
    bool female;
    int age_months;          // completed months of age
    double weight_kg;        // > 0
    double height_cm;        // > 0, but for the weight alone's ages
    Activity activity;
    int pregnant;            // trimester 1-3, 0 for none
    int lactating;           // 1: first six months, 2: second six months, 0 for none
};

// The estimated energy requirement in kcal a day by the equations of the
// 2005 DRI report on macronutrients: infants and toddlers 0-35 months
// 89 x weight - 100 plus the energy deposition of the age; boys and
// girls 3-8 and 9-18 with their physical activity coefficients and
// deposition; men and women 19 and over; pregnancy adds 0, 340 or 452
// kcal by trimester, lactation 330 in the first six months and 400 in
// the second.  Ages in years in the equations are completed years.
double estimated_energy_requirement(const PersonFigures &p);
// Whether the requirement at an age is of the weight alone (infants and
// toddlers), so that sex, height and activity are not needed.
bool energy_of_weight_alone(int age_months);

#endif
