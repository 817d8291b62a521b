// Food names and portion texts: what a description of the release becomes
// in the data files, so that nutrscan and tabulix read it back unchanged.
#include "names.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Output buffers with guard bytes behind them, so a write past the end
// shows.
template <int SIZE>
struct Guarded {
    char buf[SIZE + 16];
    Guarded() { memset(buf, 'G', sizeof buf); }
    bool intact() const
    {
        for (int i = SIZE; i < SIZE + 16; i++)
            if (buf[i] != 'G')
                return false;
        return true;
    }
};

std::string name_of(const std::string &description)
{
    Guarded<FOOD_NAME_SIZE> out;
    make_food_name(description.c_str(), out.buf);
    EXPECT_TRUE(out.intact()) << description;
    return out.buf;
}

std::string portion_of(const std::string &amount, const std::string &description,
                       const std::string &grams = "5")
{
    Guarded<PORTION_TEXT_SIZE> out;
    make_portion_text(amount.c_str(), description.c_str(), grams.c_str(), out.buf);
    EXPECT_TRUE(out.intact()) << description;
    return out.buf;
}

// A readable name of n characters made of words of five letters and blanks.
std::string words(size_t n)
{
    std::string s;
    while (s.size() < n)
        s += s.size() % 6 == 5 ? ' ' : 'W';
    return s;
}

struct Case {
    const char *input;
    const char *expected;
};

TEST(FoodName, CaseQuotesAndCommas)
{
    const Case cases[] = {
        {"Butter, salted", "BUTTER, SALTED"},
        {"Beef, rib, 1/8\" fat", "BEEF, RIB, 1/8'' FAT"},
        {"\"Quoted\" cheese", "''QUOTED'' CHEESE"},
        {"Ends in a quote\"", "ENDS IN A QUOTE''"},
        // nutrscan takes a run of commas as one and drops a comma after the
        // opening quote; the stored name already has the shown form.
        {"Cheese,, blue", "CHEESE, BLUE"},
        {"Cheese,,,, blue", "CHEESE, BLUE"},
        {",Cheese", "CHEESE"},
        {" , ,Cheese", "CHEESE"},
        {"Cheese, , blue", "CHEESE, , BLUE"},
        {"Cheese,", "CHEESE"},
        {"Cheese , ,  ", "CHEESE"},
        {"  Two  blanks  kept", "TWO  BLANKS  KEPT"},
        {"a-z A-Z 0-9 (%&/)", "A-Z A-Z 0-9 (%&/)"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_of(c.input), c.expected) << c.input;
}

TEST(FoodName, ControlCharactersBecomeBlanks)
{
    EXPECT_EQ(name_of("Tab\there"), "TAB HERE");
    EXPECT_EQ(name_of("Line\nend\rcr"), "LINE END CR");
    EXPECT_EQ(name_of("Del\x7f" "and\x85" "c1"), "DEL AND C1");
    EXPECT_EQ(name_of("\x01\x02Start"), "START");
}

TEST(FoodName, Latin1FoldsToAscii)
{
    const Case cases[] = {
        {"Cr\xe8me fra\xee" "che", "CREME FRAICHE"},
        {"Entr\xe9" "e", "ENTREE"},
        {"\xc0\xc1\xc2\xc3\xc4\xc5 \xe0\xe1\xe2\xe3\xe4\xe5", "AAAAAA AAAAAA"},
        {"\xc8\xc9\xca\xcb\xcc\xcd\xce\xcf", "EEEEIIII"},
        {"\xd2\xd3\xd4\xd5\xd6\xd8 \xd9\xda\xdb\xdc\xdd", "OOOOOO UUUUY"},
        {"\xc7\xe7 \xd1\xf1 \xd0\xf0 \xfd\xff", "CC NN DD YY"},
        {"Stra\xdf" "e", "STRASSE"},
        {"\xc6 \xe6 \xde \xfe", "AE AE TH TH"},
        {"5\xb5g", "5UG"},
        {"\xbd cup \xbc \xbe", "1/2 CUP 1/4 3/4"},
        {"Caf\xe9\xa0" "au lait", "CAFE AU LAIT"},
        {"soft\xadhyphen", "SOFTHYPHEN"},
        {"350\xb0" "F", "350DEGF"},
        {"\xa9\xae", "(C)(R)"},
        {"2\xd7" "3 \xf7", "2X3 /"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(name_of(c.input), c.expected) << c.input;
    // Every byte gives printable ASCII: nothing else reaches the files.
    for (int ch = 1; ch < 256; ch++) {
        char in[4] = {'A', static_cast<char>(ch), 'B', '\0'};
        std::string out = name_of(in);
        for (char o : out)
            EXPECT_TRUE(o >= 0x20 && o < 0x7f && o != '"') << "byte " << ch;
    }
}

TEST(FoodName, CutAfterAWholeWordAt119)
{
    // 119 characters fit whole.
    std::string fits = words(119);
    ASSERT_NE(fits.back(), ' ');
    EXPECT_EQ(name_of(fits), fits);
    // A word ending at 119 is kept when the 120th character is a blank.
    EXPECT_EQ(name_of(fits + " MORE"), fits);
    // A word that crosses the limit goes, with the blank before it.
    std::string crossing = words(113) + " LONGWORDXX";
    ASSERT_GT(crossing.size(), 119u);
    EXPECT_EQ(name_of(crossing), words(113));
    // A comma before the cut goes too.
    std::string comma = words(110) + ", REFRIGERATED";
    EXPECT_EQ(name_of(comma), words(110));
    // One word longer than the limit is cut inside.
    std::string one_word(200, 'X');
    EXPECT_EQ(name_of(one_word), std::string(119, 'X'));
    // Quotes count with both their characters.
    std::string quotes(80, '"');
    EXPECT_EQ(name_of(quotes), std::string(119, '\''));
    // A description far longer than any line still gives a bounded name.
    std::string huge = words(5000);
    EXPECT_LE(name_of(huge).size(), 119u);
}

TEST(FoodName, NothingToShowGivesEmpty)
{
    EXPECT_EQ(name_of(""), "");
    EXPECT_EQ(name_of(" ,, , "), "");
    EXPECT_EQ(name_of("\xad\xa4"), "");
}

TEST(ShortAmount, Forms)
{
    const Case cases[] = {
        {"1", "1"},       {".5", "0.5"},   {"1.000", "1"},   {"1.500", "1.5"},
        {"0.25", "0.25"}, {".251", "0.251"}, {"0", "0"},     {"00", "0"},
        {"02", "2"},      {"10", "10"},     {"100.0", "100"}, {"5.", "5"},
        {".0", "0"},      {"3.527", "3.527"},
    };
    for (const Case &c : cases) {
        char out[32];
        short_amount(c.input, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << c.input;
    }
    // A small buffer is never overrun.
    char small[4] = {'G', 'G', 'G', 'G'};
    short_amount("12345.678", small, 3);
    EXPECT_STREQ(small, "12");
    EXPECT_EQ(small[3], 'G');
}

TEST(PortionText, AmountAndDescription)
{
    EXPECT_EQ(portion_of("1", "pat (1\" sq, 1/3\" high)"), "1 pat (1'' sq, 1/3'' high)");
    EXPECT_EQ(portion_of(".5", "cup"), "0.5 cup");
    EXPECT_EQ(portion_of("1.000", "cup, chopped"), "1 cup, chopped");
    // The description keeps its case; Latin-1 folds as in names.
    EXPECT_EQ(portion_of("1", "entr\xe9" "e"), "1 entree");
    EXPECT_EQ(portion_of("1", "Tbsp"), "1 Tbsp");
    EXPECT_EQ(portion_of("", "serving"), "serving");
    EXPECT_EQ(portion_of("2", ""), "2");
    EXPECT_EQ(portion_of("", "", "28.35"), "28.35 g");
    EXPECT_EQ(portion_of("", " , ", "5.0"), "5.0 g");
}

TEST(PortionText, CutAt49)
{
    std::string d = "cup, sliced (approx 10 cherries, without pits, in a \"heavy\" syrup)";
    EXPECT_EQ(portion_of("1", d), "1 cup, sliced (approx 10 cherries, without pits");
    std::string fits = "1 " + words(47);
    EXPECT_EQ(portion_of("1", words(47)), fits);
    EXPECT_EQ(portion_of("1", std::string(100, 'x')), "1");
    EXPECT_EQ(portion_of("", std::string(100, 'x')), std::string(49, 'x'));
}

}  // namespace
