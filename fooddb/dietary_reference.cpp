#include "dietary_reference.h"

#include <cassert>

// The coefficients are those of the table of EER equations of Dietary
// Reference Intakes for Energy, Carbohydrate, Fiber, Fat, Fatty Acids,
// Cholesterol, Protein, and Amino Acids (Institute of Medicine, 2005),
// chapter 5; weight in kg, height in m, age in completed years.

namespace
{

// An equation of the form intercept - per_year x age + PA x (per_kg x
// weight + per_m x height) + deposition, with its physical activity
// coefficients by level.
struct Equation {
    double intercept, per_year, per_kg, per_m, deposition;
    double activity[4];
};

const Equation BOYS_3_8 = {88.5, 61.9, 26.7, 903, 20, {1.00, 1.13, 1.26, 1.42}};
const Equation BOYS_9_18 = {88.5, 61.9, 26.7, 903, 25, {1.00, 1.13, 1.26, 1.42}};
const Equation GIRLS_3_8 = {135.3, 30.8, 10.0, 934, 20, {1.00, 1.16, 1.31, 1.56}};
const Equation GIRLS_9_18 = {135.3, 30.8, 10.0, 934, 25, {1.00, 1.16, 1.31, 1.56}};
const Equation MEN = {662, 9.53, 15.91, 539.6, 0, {1.00, 1.11, 1.25, 1.48}};
const Equation WOMEN = {354, 6.91, 9.36, 726, 0, {1.00, 1.12, 1.27, 1.45}};

// Infants and toddlers: total energy expenditure 89 x weight - 100, and
// the energy deposited in growth by age in completed months.
struct InfantDeposition {
    int to_month;   // the last completed month it applies to
    double kcal;
};
const InfantDeposition INFANT_DEPOSITION[] = {{3, 175}, {6, 56}, {12, 22}, {35, 20}};

// Pregnancy by trimester, and lactation by half year: what is added to
// the woman's own requirement.
const double PREGNANCY_ADDED[] = {0, 340, 452};
const double LACTATION_ADDED[] = {330, 400};

double by_equation(const Equation &e, const PersonFigures &p)
{
    int years = p.age_months / 12;   // completed years
    double metres = p.height_cm / 100;
    return e.intercept - e.per_year * years +
           e.activity[p.activity] * (e.per_kg * p.weight_kg + e.per_m * metres) + e.deposition;
}

}  // namespace

bool energy_of_weight_alone(int age_months)
{
    const InfantDeposition &last = INFANT_DEPOSITION[sizeof INFANT_DEPOSITION / sizeof INFANT_DEPOSITION[0] - 1];
    return age_months <= last.to_month;
}

double estimated_energy_requirement(const PersonFigures &p)
{
    assert(p.weight_kg > 0 && p.age_months >= 0);
    assert(p.height_cm > 0 || energy_of_weight_alone(p.age_months));
    assert(p.activity >= ACTIVITY_SEDENTARY && p.activity <= ACTIVITY_VERY);
    assert(p.pregnant >= 0 && p.pregnant <= 3 && p.lactating >= 0 && p.lactating <= 2);
    for (const InfantDeposition &d : INFANT_DEPOSITION)
        if (p.age_months <= d.to_month)
            return 89 * p.weight_kg - 100 + d.kcal;

    int years = p.age_months / 12;
    double own;
    if (years < 9)
        own = by_equation(p.female ? GIRLS_3_8 : BOYS_3_8, p);
    else if (years < 19)
        own = by_equation(p.female ? GIRLS_9_18 : BOYS_9_18, p);
    else
        own = by_equation(p.female ? WOMEN : MEN, p);
    if (p.pregnant > 0)
        own += PREGNANCY_ADDED[p.pregnant - 1];
    if (p.lactating > 0)
        own += LACTATION_ADDED[p.lactating - 1];
    return own;
}
