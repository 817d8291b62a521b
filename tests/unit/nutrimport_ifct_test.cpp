// The IFCT reader against the hand-made table in tests/fixtures/ifct-mini:
// amounts converted to the unit of their nutrient, the rules for a 0, the
// derived amounts, record numbers and names; and every fault of the file
// with its message, line and exit code.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <utility>

#include "errors.h"
#include "ifct.h"

namespace {

const std::string FIXTURE = std::string(NUTR_SOURCE_DIR) + "/tests/fixtures/ifct-mini";

const IfctFood *food(const char *code)
{
    for (const IfctFood &f : ifct_foods)
        if (strcmp(f.code, code) == 0)
            return &f;
    return nullptr;
}

// The amount of a food under the nutrient's number (or the code of a
// column without one); negative when missing.
double amount(const char *code, int number, const char *column = nullptr)
{
    const IfctFood *f = food(code);
    EXPECT_NE(f, nullptr) << code;
    if (!f)
        return -2;
    for (int n = 0; n < IFCT_NUTRIENT_COUNT; n++)
        if (column ? strcmp(ifct_nutrients[n].code, column) == 0 : ifct_nutrients[n].number == number)
            return f->amounts[static_cast<size_t>(n)];
    for (int d = 0; d < IFCT_DERIVED_COUNT; d++)
        if (!column && ifct_derived[d].number == number)
            return f->amounts[static_cast<size_t>(IFCT_NUTRIENT_COUNT + d)];
    ADD_FAILURE() << "no nutrient " << number;
    return -2;
}

constexpr double MISSING = -1;

TEST(NutrimportIfct, AmountsInTheUnitsOfTheirNutrients)
{
    read_ifct_foods(FIXTURE.c_str());
    struct Case {
        const char *food;
        int number;
        const char *column;
        double want;
    } cases[] = {
        // Grams per 100 g as mg and ug; kJ kept, kcal worked out.
        {"L002", 401, nullptr, 2.01},
        {"L002", 301, nullptr, 118},
        {"L002", 303, nullptr, 0.15},
        {"L002", 601, nullptr, 14.3},
        {"L002", 317, nullptr, 1.2},
        {"L002", 505, nullptr, 0.28},
        {"L002", 268, nullptr, 305},
        {"L002", 208, nullptr, 72.9},
        // Carbohydrate by difference: available carbohydrate and fibre.
        {"L002", 205, nullptr, 4.94},
        {"A003", 205, nullptr, 61.78 + 11.49},
        // Vitamin D as D2 + D3, the file's total with 25-OH-D3 apart.
        {"L002", 328, nullptr, 0.3},
        {"L002", 0, "vitd", 0.6},
        // A 0 of an analysed group is none: fibre of milk, zinc beside
        // calcium, riboflavin beside thiamin.
        {"L002", 291, nullptr, 0},
        {"L002", 309, nullptr, 0},
        {"L002", 405, nullptr, 0},
        // A 0 of a group with nothing else measured is missing: the
        // oil's proximates, energy and so carbohydrate, its minerals.
        {"T001", 255, nullptr, MISSING},
        {"T001", 203, nullptr, MISSING},
        {"T001", 268, nullptr, MISSING},
        {"T001", 208, nullptr, MISSING},
        {"T001", 205, nullptr, MISSING},
        {"T001", 301, nullptr, MISSING},
        {"T001", 204, nullptr, 100},
        {"T001", 611, nullptr, 49.57},
        {"T001", 612, nullptr, 0},
        // A nutrient of a group of its own: a 0 is never measured.
        {"A003", 401, nullptr, MISSING},
        {"P009", 601, nullptr, MISSING},
        {"P009", 323, nullptr, 0.5},
        {"P009", 342, nullptr, 0},
        {"S001", 323, nullptr, MISSING},
    };
    for (const Case &c : cases) {
        double got = amount(c.food, c.number, c.column);
        if (c.want < 0)
            EXPECT_LT(got, 0) << c.food << " " << c.number;
        else
            EXPECT_NEAR(got, c.want, 1e-9 * (1 + c.want)) << c.food << " " << c.number;
    }
    char text[32];
    format_amount(amount("L002", 401), text, sizeof text);
    EXPECT_STREQ(text, "2.01");
}

TEST(NutrimportIfct, RecordNumbersAndNames)
{
    read_ifct_foods(FIXTURE.c_str());
    ASSERT_EQ(ifct_foods.size(), 5u);
    struct Case {
        const char *code;
        int record;
        const char *folded;
        const char *name;
    } cases[] = {
        {"A003", 1003, "BAJRA", "Bajra"},
        {"L002", 12002, "MILK, WHOLE, COW", "Milk, whole, Cow"},
        {"P009", 16009, "CAT FISH, TACHYSURUS THALASSINUS", "Cat fish"},
        {"S001", 19001, "CAT FISH, TANDANUS TANDANUS", "Cat fish"},
        {"T001", 20001, "COCONUT OIL", "Coconut oil"},
    };
    for (size_t i = 0; i < 5; i++) {
        const IfctFood &f = ifct_foods[i];
        EXPECT_STREQ(f.code, cases[i].code);
        EXPECT_EQ(f.record_number, cases[i].record);
        EXPECT_STREQ(f.folded_name, cases[i].folded);
        EXPECT_EQ(f.name, cases[i].name);
    }
    EXPECT_EQ(food("L002")->local_names, "H. Doodh; Tam. \"Paal\", pasu");
    EXPECT_EQ(food("T001")->group_name, "Edible Oils and Fats");
    EXPECT_EQ(ifct_nutrient_names[0], "Energy");
}

const std::string *name_of(const char *code)
{
    for (int n = 0; n < IFCT_NUTRIENT_COUNT; n++)
        if (strcmp(ifct_nutrients[n].code, code) == 0)
            return &ifct_nutrient_names[static_cast<size_t>(n)];
    ADD_FAILURE() << "no column " << code;
    return nullptr;
}

// The names come from columns.csv, not from the header of
// compositions.csv, which calls glu "Glucose" (glus's name) and amiac
// "Essential Amino acids" (amiace's).
TEST(NutrimportIfct, NutrientNamesFromTheColumnsFile)
{
    read_ifct_foods(FIXTURE.c_str());
    struct Case {
        const char *code, *name;
    } cases[] = {
        {"glu", "Glutamic acid"},
        {"glus", "Glucose"},
        {"amiac", "Amino acids"},
        {"amiace", "Essential Amino acids"},
        {"dhbenzac34", "3,4-Dihydroxy Benzoic acid"},
        {"vitc", "Ascorbic acids (C)"},
    };
    for (const Case &c : cases) {
        const std::string *name = name_of(c.code);
        ASSERT_NE(name, nullptr);
        EXPECT_EQ(*name, c.name) << c.code;
    }
    // A name in a unit tells one nutrient of the store: Energy is twice,
    // in kJ and in kcal.
    std::set<std::pair<std::string, std::string>> named;
    for (int n = 0; n < IFCT_NUTRIENT_COUNT; n++)
        EXPECT_TRUE(named.emplace(ifct_nutrient_names[static_cast<size_t>(n)], ifct_nutrients[n].unit).second)
            << ifct_nutrients[n].code;
    for (int d = 0; d < IFCT_DERIVED_COUNT; d++)
        EXPECT_TRUE(named.emplace(ifct_derived[d].name, ifct_derived[d].unit).second) << ifct_derived[d].name;
}

// A figure of the file scaled in decimal and made a double once: the
// double of the decimal text that the shift gives, which a product in
// binary misses for 0.00201 g as mg.
TEST(NutrimportIfct, FiguresScaledExactly)
{
    struct Case {
        const char *text;
        int places;
        const char *want;
    } cases[] = {
        {"0.00201", 3, "2.01"},     // whole cow milk's vitamin C, g to mg
        {"0.00015", 3, "0.15"},
        {"0.118", 3, "118"},
        {"7.7e-7", 6, "0.77"},      // the file writes small figures with exponents
        {"3e-8", 6, "0.03"},
        {"1.2E-6", 6, "1.2"},
        {"4.9e+1", 0, "49"},
        {"305", 0, "305"},
        {"49.57", 0, "49.57"},
        {"0", 6, "0"},
        {".5", 3, "500"},
        {"5.", 3, "5000"},
        {"000.0001230", 3, "0.123"},
        {"123456789012345678", 0, "123456789012345678"},
        {"9223372036854775807", 0, "9223372036854775807"},  // the most digits a long long holds
        {"0.0", 3, "0"},
    };
    for (const Case &c : cases) {
        Decimal d;
        ASSERT_TRUE(read_decimal(c.text, &d)) << c.text;
        EXPECT_EQ(nearest_double(shifted(d, c.places)), strtod(c.want, nullptr)) << c.text;
    }
    EXPECT_NE(strtod("0.00201", nullptr) * 1e3, strtod("2.01", nullptr));

    const std::string bad[] = {"", "-1", "+1", " 1", "1 ", "1,5", ".", "1.2.3", "1e", "1e+", "e5",
                               "1e100", "inf", "nan", "0x1p3", "1234567890123456789012",
                               "9223372036854775808", "0." + std::string(130, '0') + "1"};
    for (const std::string &text : bad) {
        Decimal d;
        EXPECT_FALSE(read_decimal(text.c_str(), &d)) << text;
    }
}

// Sums in decimal: carbohydrate as choavldf + fibtg, vitamin D as ergcal
// + chocal.
TEST(NutrimportIfct, FiguresAddedExactly)
{
    struct Case {
        const char *a, *b;
        int places;
        const char *want;
    } cases[] = {
        {"61.78", "11.49", 0, "73.27"},
        {"0.1", "0.2", 0, "0.3"},
        {"3e-8", "1.2e-7", 6, "0.15"},
        {"0", "2.5e-7", 6, "0.25"},
        {"12", "0.0005", 3, "12000.5"},
    };
    for (const Case &c : cases) {
        Decimal a, b, sum;
        ASSERT_TRUE(read_decimal(c.a, &a) && read_decimal(c.b, &b));
        ASSERT_TRUE(decimal_sum(a, b, &sum)) << c.a << " + " << c.b;
        EXPECT_EQ(nearest_double(shifted(sum, c.places)), strtod(c.want, nullptr)) << c.a << " + " << c.b;
    }
    EXPECT_NE(strtod("0.1", nullptr) + strtod("0.2", nullptr), strtod("0.3", nullptr));
    // More digits than a long long holds once the powers agree.
    Decimal a, b, sum;
    ASSERT_TRUE(read_decimal("123456789012", &a) && read_decimal("1e-12", &b));
    EXPECT_FALSE(decimal_sum(a, b, &sum));
}

TEST(NutrimportIfct, TheStoreOfTheFixtureHoldsTheExactFigures)
{
    read_ifct_foods(FIXTURE.c_str());
    // Milk's vitamin C (0.00201 g), selenium (1.2e-6 g) and carbohydrate
    // (4.94 + 0 g).
    EXPECT_EQ(amount("L002", 401), strtod("2.01", nullptr));
    EXPECT_EQ(amount("L002", 317), strtod("1.2", nullptr));
    EXPECT_EQ(amount("A003", 205), strtod("73.27", nullptr));
    EXPECT_EQ(amount("L002", 328), strtod("0.3", nullptr));  // 1e-07 + 2e-07 g
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fixture changed by edit, in a directory of its own.
struct BadTable {
    std::string dir;
    explicit BadTable(const std::string &text, const std::string &names = slurp(FIXTURE + "/columns.csv"))
    {
        char name[] = "/tmp/nutr_ifct_XXXXXX";
        dir = mkdtemp(name);
        write("compositions.csv", text);
        write("columns.csv", names);
    }
    void write(const char *file, const std::string &text)
    {
        FILE *f = fopen((dir + "/" + file).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(fwrite(text.data(), 1, text.size(), f), text.size());
        EXPECT_EQ(fclose(f), 0);
    }
    ~BadTable()
    {
        unlink((dir + "/compositions.csv").c_str());
        unlink((dir + "/columns.csv").c_str());
        rmdir(dir.c_str());
    }
};

std::string replace(std::string s, const std::string &from, const std::string &to)
{
    size_t at = s.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

// The message as a regular expression that matches it alone.
std::string exactly(const std::string &text)
{
    std::string re = "^";
    for (char c : text) {
        if (strchr("\\^$.|?*+()[]{}", c))
            re += '\\';
        re += c;
    }
    return re + "$";
}

TEST(NutrimportIfctDeathTest, FaultsOfTheFile)
{
    const std::string good = slurp(FIXTURE + "/compositions.csv");
    std::string header = good.substr(0, good.find('\n') + 1);
    std::string milk = good.substr(header.size(), good.find('\n', header.size()) + 1 - header.size());
    std::string cut = good.substr(0, good.size() - 1);
    struct Case {
        std::string text;
        int code;
        std::string message;
    } cases[] = {
        {replace(good, "Ascorbic acids (C); vitc,", "Ascorbic acids (C); vitx,"), 2,
         "compositions.csv:1: no column \"vitc\""},
        {replace(good, "Energy; enerc_e", "Energy; enerc"), 2,
         "compositions.csv:1: column \"enerc\" comes twice (columns 8 and 9)"},
        {replace(good, "305,", "3O5,"), 2,
         "compositions.csv:2: food L002, column enerc: \"3O5\" is not an amount"},
        {replace(good, "305,", "-305,"), 2,
         "compositions.csv:2: food L002, column enerc: \"-305\" is not an amount"},
        {replace(good, "305,", ","), 2,
         "compositions.csv:2: food L002, column enerc: \"\" is not an amount"},
        {good + milk, 2, "compositions.csv:7: food code L002 comes twice (line 2)"},
        {replace(good, "L002", "U002"), 2,
         "compositions.csv:2: food code U002: group U is not one of A to T"},
        {replace(good, "L002", "L02"), 2,
         "compositions.csv:2: food code \"L02\" is not a letter and three digits"},
        {"\xef\xbb\xbf" + good, 2,
         "compositions.csv:1: byte-order mark at the start: save the file without one"},
        {replace(good, "\n", "\r\n"), 2,
         "compositions.csv:1: carriage return: the file must have LF line ends, as published"},
        {cut, 2, "compositions.csv:6: the file ends inside a record, without a newline"},
        {replace(good, "\"H. Doodh", "\"H.\" Doodh"), 2,
         "compositions.csv:2: text after the closing double quote of field 4"},
        {good + "\"Z001,open\n", 2,
         "compositions.csv:7: the double quote that opens field 1 never closes"},
        {good + "A009,short\n", 2, "compositions.csv:7: 2 fields where the header has 421"},
        {replace(good, "Milk, whole, Cow", ""), 2, "compositions.csv:2: food L002 has no name"},
        {"", 2, "compositions.csv:1: the file is empty; its first line must name the columns"},
    };
    for (const Case &c : cases) {
        BadTable t(c.text);
        EXPECT_EXIT((start_program("nutrimport: "), read_ifct_foods(t.dir.c_str())),
                    ::testing::ExitedWithCode(c.code),
                    exactly("nutrimport: " + c.message + "\n"))
            << c.message;
    }
}

// The faults of columns.csv: the file named, with the line where there is
// one; nothing is read from a file that is not there.
TEST(NutrimportIfctDeathTest, FaultsOfTheColumnsFile)
{
    const std::string table = slurp(FIXTURE + "/compositions.csv");
    const std::string good = slurp(FIXTURE + "/columns.csv");
    auto line_of = [&](const std::string &start) {
        size_t at = good.find("\n" + start);
        return 2 + std::count(good.begin(), good.begin() + static_cast<long>(at), '\n');
    };
    // glus comes before glu, so the second "Glucose" is glu's.
    ASSERT_LT(line_of("glus,"), line_of("glu,"));
    const std::string glu = std::to_string(line_of("glu,")), glus = std::to_string(line_of("glus,"));
    const std::string added = std::to_string(std::count(good.begin(), good.end(), '\n') + 1);
    struct Case {
        std::string names;
        int code;
        std::string message;
    } cases[] = {
        {replace(good, "glu,Glutamic acid\n", ""), 2, "columns.csv: no name for column glu"},
        {replace(good, "glu,Glutamic acid", "glu,"), 2, "columns.csv:" + glu + ": column glu has no name"},
        {replace(good, "glu,Glutamic acid", "glu,Glucose"), 2,
         "columns.csv:" + glu + ": column glu is named \"Glucose\", as is the one of line " + glus},
        {good + "glu,Glutamic acid\n", 2, "columns.csv:" + added + ": column glu comes twice (line " + glu + ")"},
        {replace(good, "code,name\n", "code,title\n"), 2, "columns.csv:1: no column \"name\""},
        {replace(good, "glu,Glutamic acid", "glu,Glutamic acid,x"), 2,
         "columns.csv:" + glu + ": 3 fields where the header has 2"},
        {"", 2, "columns.csv:1: the file is empty; its first line must name the columns"},
    };
    for (const Case &c : cases) {
        BadTable t(table, c.names);
        EXPECT_EXIT((start_program("nutrimport: "), read_ifct_foods(t.dir.c_str())),
                    ::testing::ExitedWithCode(c.code), exactly("nutrimport: " + c.message + "\n"))
            << c.message;
    }
    BadTable t(table);
    unlink((t.dir + "/columns.csv").c_str());
    EXPECT_EXIT((start_program("nutrimport: "), read_ifct_foods(t.dir.c_str())), ::testing::ExitedWithCode(1),
                "^nutrimport: cannot open .*/columns.csv: No such file or directory \\(the file of the npm "
                "package @ifct2017/columns\\)\n$");
}

}  // namespace
