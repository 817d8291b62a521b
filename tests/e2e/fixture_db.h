// A small hand-written food database for the nutrscan tests.
#ifndef NUTR_TESTS_FIXTURE_DB_H
#define NUTR_TESTS_FIXTURE_DB_H

#include <string>

#include "e2e.h"

namespace fixture {

// Three foods of file 1 that have no energy value of 0 kcal, so their
// reports are the short summary alone; one food of file 99; one food of
// file 11 with a CR LF line end and no refuse field.
inline const std::string file01 =
    "01001,\"BUTTER, SALTED\",3,\"1 pat\",5.0,\"1 cup\",227,0\n"
    "203,0.85\n"
    "204,81.11\n"
    "208,0\n"
    "01002,\"BUTTER, WHIPPED\",1,\"1 tbsp\",9.4,\"1 stick\",113.5,12.5\n"
    "208,0\n"
    "01003,\"CHEESE,, BLUE\",2,\"1 oz\",28.35,\"1 cup, crumbled\",135,0\n"
    "208,0\n"
    "203,21.4\n";
inline const std::string file11 =
    "11001,\"BEANS, BUTTER\",1,\"1 cup\",170,\"1 oz\",28.4\r\n"
    "208,0\r\n";
inline const std::string file99 =
    "99005,\"SNACK BAR\",2,\"1 bar\",40,\"1 oz\",28.35,0\n"
    "208,0\n"
    "205,60\n";

// The index line of a food whose header stands in data at header.
inline std::string index_line(const std::string &name, const std::string &data,
                              const std::string &header, int record)
{
    return "\"" + name + "\", " + std::to_string(data.find(header)) + ", " +
           std::to_string(record) + "\n";
}

inline std::string index()
{
    return index_line("BEANS, BUTTER", file11, "11001,", 11001) +
           index_line("BUTTER, SALTED", file01, "01001,", 1001) +
           index_line("BUTTER, WHIPPED", file01, "01002,", 1002) +
           index_line("CHEESE,, BLUE", file01, "01003,", 1003) +
           index_line("SNACK BAR", file99, "99005,", 99005);
}

inline void write(const e2e::TempDir &dir)
{
    dir.write({{"ah8-01.dat", file01},
               {"ah8-11.dat", file11},
               {"ah8-99.dat", file99},
               {"ahindex.dat", index()}});
}

// The header lines and short summary of each food at 100 grams.
inline const std::string beans =
    "\nBEANS, BUTTER\n"
    "Mean value per 100.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 cup = 170.00 gm, 1 oz = 28.40 gm\n"
    "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
    "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n";
inline const std::string salted =
    "\nBUTTER, SALTED\n"
    "Mean value per 100.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
    "Food energy             KCal:    0.000  Protein                 Gms :    0.850\n"
    "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   81.110\n";
inline const std::string whipped =
    "\nBUTTER, WHIPPED\n"
    "Mean value per 100.00 grams edible part; 12.5% refuse \n"
    "Portions:  1 tbsp =  9.40 gm, 1 stick = 113.50 gm\n"
    "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
    "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n";
inline const std::string cheese =
    "\nCHEESE, BLUE\n"
    "Mean value per 100.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 oz = 28.35 gm, 1 cup, crumbled = 135.00 gm\n"
    "Food energy             KCal:    0.000  Protein                 Gms :   21.400\n"
    "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n";
inline const std::string snack =
    "\nSNACK BAR\n"
    "Mean value per 100.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 bar = 40.00 gm, 1 oz = 28.35 gm\n"
    "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
    "Carbohydrate, by diff.  Gms :   60.000  Total lipid (fat)       Gms :   -1.000\n";

// One food, A, of energy 0 and no other value: its data file, its index,
// and its short report under a name of the index.
inline const std::string a_data = "01001,\"A\",1,\"1 pat\",5,\"1 cup\",227,0\n208,0\n";
inline const std::string a_index = "\"A\", 0, 1001\n";
inline std::string a_shown(const std::string &name)
{
    return "\n" + name + "\n"
           "Mean value per 100.00 grams edible part;  0.0% refuse \n"
           "Portions:  1 pat =  5.00 gm, 1 cup = 227.00 gm\n"
           "Food energy             KCal:    0.000  Protein                 Gms :   -1.000\n"
           "Carbohydrate, by diff.  Gms :   -1.000  Total lipid (fat)       Gms :   -1.000\n";
}
inline const std::string a_out = a_shown("A");

// The nutrient numbers in the order of a meal file's lines.
inline const int meal_numbers[] = {
    203, 204, 205, 207, 208, 221, 255, 262, 263, 268, 291, 301, 303, 304, 305, 306, 307,
    309, 312, 315, 318, 323, 340, 392, 401, 404, 405, 406, 410, 415, 417, 418, 501, 502,
    503, 504, 505, 506, 507, 508, 509, 510, 511, 512, 513, 514, 515, 516, 517, 518, 601,
    606, 607, 608, 609, 610, 611, 612, 613, 614, 615, 617, 618, 619, 620, 621, 624, 625,
    626, 627, 628, 629, 630, 631, 636, 645, 646, 652, 653, 654, 900, 998, 999,
};

}  // namespace fixture

#endif
