// The RDA files of data/rda against the profiles of data/profiles, the
// one home of the published figures: every daily amount that an RDA file
// gives a nutrient, as nutrscan loads it, is its profile's figure in the
// nutrient's unit, and every figure of a profile whose nutrient nutrscan
// has is in the RDA file.  The amino acid files have no profile.
#include <dirent.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "nutrients.h"
#include "profiles.h"
#include "rda.h"

namespace {

const std::string DATA = std::string(NUTR_SOURCE_DIR) + "/data";

// Taken before any file is loaded.
const std::vector<NutrientEntry> built_in_table(nutrient_table, nutrient_table + NUTRIENT_COUNT);

// The unit a label's last four characters name, as the profiles write it;
// "" for IU and RE, which no profile gives.
std::string label_unit(const std::string &label)
{
    static const std::map<std::string, std::string> units = {
        {"Gms ", "g"}, {"Mg  ", "mg"}, {"Mcg ", "\xc2\xb5g"}, {"KCal", "kcal"}, {"KJ  ", "kJ"},
    };
    auto it = units.find(label.substr(LABEL_SIZE - 4));
    return it == units.end() ? "" : it->second;
}

// nutrscan's table has one folate row, total folate [417], and the RDA
// files give it the figure of folate as DFE [435]; every other nutrient
// has its own number in both.
const int FOLATE_ROW = 417;
const int FOLATE_DFE = 435;

int profile_number(int table_number)
{
    return table_number == FOLATE_ROW ? FOLATE_DFE : table_number;
}

// 0 for a figure that no row of the table stands for.
int table_number(int profile_number)
{
    if (profile_number == FOLATE_ROW)
        return 0;
    return profile_number == FOLATE_DFE ? FOLATE_ROW : profile_number;
}

// The protein score's amino acids take a pattern times the protein
// figure, which no profile gives: they are checked against the published
// patterns where the files are loaded for the report.
bool is_amino_acid(int number)
{
    return (number >= 501 && number <= 518) || number == 998 || number == 999;
}

// The rows of nutrscan's table that the RDA file names, after loading
// it: the table's daily amounts are NaN before, which no file can give.
std::vector<NutrientEntry> load(const std::string &path)
{
    std::copy(built_in_table.begin(), built_in_table.end(), nutrient_table);
    for (NutrientEntry &e : nutrient_table)
        e.rda = std::numeric_limits<double>::quiet_NaN();
    load_rda_file(path.c_str());
    std::vector<NutrientEntry> named;
    for (const NutrientEntry &e : nutrient_table)
        if (!std::isnan(e.rda))
            named.push_back(e);
    return named;
}

std::vector<std::string> rda_files()
{
    std::vector<std::string> names;
    DIR *d = opendir((DATA + "/rda").c_str());
    EXPECT_NE(d, nullptr);
    if (!d)
        return names;
    while (const dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name.size() > 4 && name.compare(name.size() - 4, 4, ".rda") == 0)
            names.push_back(name.substr(0, name.size() - 4));
    }
    closedir(d);
    return names;
}

TEST(RdaProfiles, EveryFigureIsTheProfiles)
{
    std::map<std::string, Profile> profiles;
    for (const Profile &p : read_profiles(DATA + "/profiles"))
        profiles[p.name] = p;

    std::set<std::string> compared;
    for (const std::string &name : rda_files()) {
        SCOPED_TRACE(name + ".rda");
        std::vector<NutrientEntry> named = load(DATA + "/rda/" + name + ".rda");
        auto profile = profiles.find(name);
        if (profile == profiles.end()) {
            // Without a profile, a file may rate protein and nothing else.
            for (const NutrientEntry &e : named)
                EXPECT_TRUE(e.rda == 0 || e.number == 203 || is_amino_acid(e.number))
                    << e.number << " has a daily amount but no profile";
            continue;
        }
        compared.insert(name);
        std::map<int, const ProfileAmount *> figures;
        for (const ProfileAmount &a : profile->second.amounts)
            if (a.number != 0)
                figures[a.number] = &a;

        std::set<int> given;
        for (const NutrientEntry &e : named) {
            SCOPED_TRACE(e.number);
            // The label's unit is the unit of the nutrient's own label,
            // the one the daily amount is in.
            std::string label(e.label);
            const NutrientEntry &own = built_in_table[find_nutrient(e.number)];
            ASSERT_EQ(label.size(), static_cast<size_t>(LABEL_SIZE));
            EXPECT_EQ(label.substr(LABEL_SIZE - 4), std::string(own.label).substr(LABEL_SIZE - 4));
            if (e.rda == 0 || is_amino_acid(e.number))
                continue;
            auto figure = figures.find(profile_number(e.number));
            if (figure == figures.end()) {
                ADD_FAILURE() << "a daily amount of " << e.rda << " that the profile lacks";
                continue;
            }
            given.insert(figure->first);
            double want;
            ASSERT_TRUE(convert_profile_amount(figure->second->amount.c_str(),
                                               figure->second->unit.c_str(),
                                               label_unit(own.label).c_str(), &want))
                << figure->second->unit << " to " << own.label;
            EXPECT_EQ(e.rda, want) << "the profile gives " << figure->second->amount << " "
                                   << figure->second->unit;
        }
        // The other way round: a figure of a nutrient nutrscan has.
        for (const auto &[number, figure] : figures) {
            int row = table_number(number);
            if (row != 0 && find_nutrient(row) != NUTRIENT_COUNT) {
                EXPECT_TRUE(given.count(number))
                    << figure->nutrient << " [" << number << "] " << figure->amount << " "
                    << figure->unit << " has no daily amount";
            }
        }
    }
    EXPECT_EQ(compared,
              (std::set<std::string>{"fda-dv-2016", "dri-men-19-50", "dri-women-19-50"}));
}

}  // namespace
