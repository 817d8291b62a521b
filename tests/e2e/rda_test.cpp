// RDA files through nutrscan: the variable RDA and the option -R, the full
// report they shape, and their errors.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "e2e.h"

namespace {

// One food with every amino acid of the protein score.
const std::string data01 =
    "01004,\"CHEESE, SWISS\",16,\"1 oz\",28.35,\"1 cup, diced\",132,0\n"
    "203,28.43\n204,27.45\n205,3.38\n208,376\n255,37.21\n"
    "501,0.250\n502,1.038\n503,1.538\n504,2.959\n505,2.585\n"
    "506,0.784\n507,0.290\n508,1.662\n509,1.662\n510,2.139\n512,1.069\n";
const std::string index_file = "\"CHEESE, SWISS\", 0, 1004\n";

const std::string header =
    "\nCHEESE, SWISS\n"
    "Mean value per 100.00 grams edible part;  0.0% refuse \n"
    "Portions:  1 oz = 28.35 gm, 1 cup, diced = 132.00 gm\n"
    "64.2% Cals from fat, 32.5% Cals from protein, 3.2% Cals from carbs.\n";
const std::string narrow_heading = "\nName                    Unit    Amount    %RDA\n";
const std::string wide_heading =
    "\nName                    Unit    Amount    %RDA   Name                    Unit    Amount    %RDA\n";

// Daily amounts for a child: four nutrients listed, a label of its own for
// the energy, comments, an empty line and a CR LF line end.
const std::string child_rda =
    "; Daily amounts for a child of 7 to 10 years\n"
    "# number, position, daily amount, text, \"label\"\n"
    "\n"
    "203, 1, 28, x\"Protein                 Gms \"\n"
    "208,2,2000, x\"Energy                  kcal\"\r\n"
    "998, 3, 0.6, x\"Met+Cys                 Gms \"  (methionine and cystine)\n"
    "255, 4, 0, x\"Water                   Gms \"\n";

const std::string child_cells[] = {
    "Protein                 Gms :   28.430   101.5%",
    "Energy                  kcal:  376.000    18.8%",
    "Met+Cys                 Gms :    1.074   179.0%",
    "Water                   Gms :   37.210",
};
const std::string child_narrow =
    header + narrow_heading + child_cells[0] + "\n" + child_cells[1] + "\n" + child_cells[2] +
    "\n" + child_cells[3] + "\n" +
    "Protein Score:  88, 38% ideal. EAA score: 0.88. \n"
    "Limiting Amino Acid: Tryptophan            \n";

// The built-in table: every nutrient of the food in list order.
const std::string built_in_cells =
    "Protein                 Gms :   28.430    45.1%\n"
    "Total lipid (fat)       Gms :   27.450    28.4%\n"
    "Carbohydrate, by diff.  Gms :    3.380     0.7%\n"
    "Food energy             KCal:  376.000    13.0%\n"
    "Water                   Gms :   37.210\n"
    "Tryptophan              Gms :    0.250    89.3%\n"
    "Threonine               Gms :    1.038   188.7%\n"
    "Isoleucine              Gms :    1.538   194.7%\n"
    "Leucine                 Gms :    2.959   266.6%\n"
    "Lysine                  Gms :    2.585   272.1%\n"
    "Methionine              Gms :    0.784\n"
    "Cystine                 Gms :    0.290\n"
    "Methionine+Cystine      Gms :    1.074   104.3%\n"
    "Phenylalanine           Gms :    1.662\n"
    "Tyrosine                Gms :    1.662\n"
    "Phenylalanine+Tyrosine  Gms :    3.324   299.5%\n"
    "Valine                  Gms :    2.139   270.8%\n"
    "Histidine               Gms :    1.069   154.9%\n";
const std::string built_in_scores =
    "Protein Score: 100, 41% ideal. EAA score: 1.98. \n"
    "Limiting Amino Acid: Tryptophan            \n";

struct Case {
    std::string what;
    std::vector<std::string> env;
    std::vector<std::string> args;
    std::string out;
    std::string err;
    int code;
};

void run_cases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        e2e::TempDir dir;
        dir.write({{"ah8-01.dat", data01},
                   {"ahindex.dat", index_file},
                   {"child.rda", child_rda},
                   {"fat.rda", "204, 1, 50, x\"Fat\"\n501, 2, 0.5, x\"Trp\"\n"},
                   {"comments.rda", "; nothing listed\n\n# at all\n"},
                   {"bad.rda", "203, 1, 28, x\"P\"\n100,1,1, \"X\"\r\n203, 2, 28, x\"P\"\n"},
                   {"short.rda", "203, 1, 28\n"}});
        ASSERT_EQ(mkdir(dir.file("rda.d").c_str(), 0755), 0);
        e2e::Options o;
        o.env = c.env;
        e2e::Run r = e2e::run(e2e::nutrscan(), c.args, dir.path(), o);
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(r.err, c.err) << c.what;
        EXPECT_EQ(r.code, c.code) << c.what;
    }
}

TEST(Rda, ShapesTheFullReport)
{
    run_cases({
        {"option", {}, {"-Rchild.rda", "CHEESE"}, child_narrow, "", 0},
        {"variable with a bare -R", {"RDA=child.rda"}, {"-R", "CHEESE"}, child_narrow, "", 0},
        {"two columns", {"COLUMNS=98"}, {"-Rchild.rda", "CHEESE"},
         header + wide_heading + child_cells[0] + "  " + child_cells[1] + "\n" + child_cells[2] +
             "  " + child_cells[3] + "\n" +
             "Protein Score:  88, 38% ideal. EAA score: 0.88. "
             "Limiting Amino Acid: Tryptophan            \n"
             // The listing's even number of cells leaves the counter odd:
             // the end of the run owes a line end.
             "\n",
         "", 0},
        // The variable's file is loaded first; the option's file then lists
        // its own nutrients only, but the daily amount for tryptophan that
        // the first file set still rates the protein.
        {"variable, then option", {"RDA=fat.rda"}, {"-Rchild.rda", "CHEESE"},
         header + narrow_heading + child_cells[0] + "\n" + child_cells[1] + "\n" +
             child_cells[2] + "\n" + child_cells[3] + "\n" +
             "Protein Score:  49, 22% ideal. EAA score: 0.49. \n"
             "Limiting Amino Acid: Trp\n",
         "", 0},
        {"bare -R: the built-in table", {}, {"-R", "CHEESE"},
         header + narrow_heading + built_in_cells + built_in_scores, "", 0},
        {"empty variable loads nothing", {"RDA="}, {"-R", "CHEESE"},
         header + narrow_heading + built_in_cells + built_in_scores, "", 0},
        {"only comments: nothing listed, still the scores", {}, {"-Rcomments.rda", "CHEESE"},
         header + narrow_heading + built_in_scores, "", 0},
    });
}

TEST(Rda, VariableAloneKeepsTheShortSummary)
{
    run_cases({
        {"labels of the file", {"RDA=child.rda"}, {"CHEESE"},
         header +
             "Energy                  kcal:  376.000  Protein                 Gms :   28.430\n"
             "Carbohydrate, by diff.  Gms :    3.380  Total lipid (fat)       Gms :   27.450\n",
         "", 0},
    });
}

TEST(Rda, Errors)
{
    run_cases({
        {"option names no file", {}, {"-Rnone.rda", "CHEESE"}, "",
         "Can't open RDA file \"none.rda\"\n", 1},
        {"variable names no file", {"RDA=none.rda"}, {"CHEESE"}, "",
         "Can't open RDA file \"none.rda\"\n", 1},
        {"a directory", {}, {"-Rrda.d", "CHEESE"}, "", "Can't open RDA file \"rda.d\"\n", 1},
        // The line as read, its carriage return dropped, its line end kept.
        {"unknown nutrient", {}, {"-Rbad.rda", "CHEESE"}, "",
         "RDA file error! Offending line contains:\n'100,1,1, \"X\"\n'\n", 2},
        {"line without its label", {}, {"-Rshort.rda", "CHEESE"}, "",
         "RDA file error! Offending line contains:\n'203, 1, 28\n'\n", 2},
        // The variable's file fails before the options are read.
        {"variable first", {"RDA=bad.rda"}, {"-Rnone.rda", "CHEESE"}, "",
         "RDA file error! Offending line contains:\n'100,1,1, \"X\"\n'\n", 2},
        {"each option in turn", {}, {"-Rchild.rda", "-Rnone.rda", "-Rbad.rda", "CHEESE"}, "",
         "Can't open RDA file \"none.rda\"\n", 1},
    });
}

}  // namespace
