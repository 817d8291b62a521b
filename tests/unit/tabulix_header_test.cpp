// The header reader takes a line apart in one pass of its own.  What it
// gives must be exactly what the rule gives, written out here with the
// standard library's string functions and strtol: on hand-picked hostile
// lines and on many generated ones.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "header.h"

namespace {

struct Fields {
    bool ok;
    long record_number;
    std::string name;
    long count;
};

// The rule: a newline at the end cut off, fields cut at runs of commas,
// the name up to the first quote before a comma, numbers by strtol.
Fields rule(std::string text)
{
    char *line = &text[0];
    size_t length = strlen(line);
    if (length > 0 && line[length - 1] == '\n')
        line[--length] = '\0';
    Fields f = {false, 0, "", 0};
    char *p = line + strspn(line, ",");
    char *end = p + strcspn(p, ",");
    if (*end == '\0')
        return f;
    *end = '\0';
    f.record_number = strtol(p, nullptr, 10);
    p = end + 1;
    p += strspn(p, ",");
    if (*p != '"')
        return f;
    char *name = p + 1;
    char *close = strstr(name, "\",");
    if (close == nullptr)
        return f;
    *close = '\0';
    f.name = name;
    p = close + 2;
    p += strspn(p, ",");
    if (*p == '\0')
        return f;
    f.count = strtol(p, nullptr, 10);
    f.ok = f.count >= 0;
    return f;
}

Fields read(const std::string &text)
{
    // The reader sees the line as the line reader stores it: terminated,
    // with nothing of the test's string beyond it.
    std::vector<char> line(text.begin(), text.end());
    line.push_back('\0');
    HeaderFields h;
    Fields f = {read_header(line.data(), h), 0, "", 0};
    if (f.ok) {
        f.record_number = h.record_number;
        f.name.assign(h.name, h.name_length);
        f.count = h.nutrient_line_count;
    }
    EXPECT_EQ(std::string(line.data(), text.size()), text.substr(0, text.size()))
        << "the line was changed";
    return f;
}

void expect_same_as_rule(const std::string &line)
{
    Fields want = rule(line);
    Fields got = read(line);
    ASSERT_EQ(got.ok, want.ok) << '[' << line << ']';
    if (!want.ok)
        return;
    EXPECT_EQ(got.record_number, want.record_number) << '[' << line << ']';
    EXPECT_EQ(got.name, want.name) << '[' << line << ']';
    EXPECT_EQ(got.count, want.count) << '[' << line << ']';
}

TEST(TabulixHeaderReader, NumbersAsStrtolReadsThem)
{
    // Each number stands once as the record number and once as the count.
    const char *numbers[] = {
        "0", "7", "01001", "99999", "+12", "-12", "+-1", "-+1", "--1", "+", "-", "",
        " 5", "\t5", "\v\f\r 5", "\n5", " \n", "5 ", "5x", "x5", "0x1F", "1e3", "12.5",
        "9223372036854775807", "9223372036854775808", "-9223372036854775808",
        "-9223372036854775809", "99999999999999999999999999", "-99999999999999999999999",
        "00000000000000000000000000000042", "922337203685477580", "9223372036854775806",
        "-9223372036854775807", "\xb2" "5", "5\xb2", "- 5", "+ 5",
    };
    for (const char *n : numbers) {
        expect_same_as_rule(std::string(n) + ",\"NAME\",3,\"x\"\n");
        expect_same_as_rule(std::string("1001,\"NAME\",") + n + "\n");
        expect_same_as_rule(std::string("1001,\"NAME\",") + n);
        expect_same_as_rule(std::string("1001,\"NAME\",,") + n + ",5\n");
    }
}

TEST(TabulixHeaderReader, HostileLinesAsTheRuleTakesThem)
{
    const std::string cases[] = {
        "", "\n", ",", ",,,\n", "\"", "\"\"", "1001", "1001\n", "1001,", "1001,\n",
        "1001,\"", "1001,\"\n", "1001,\"\"", "1001,\"\"\n", "1001,\"\",", "1001,\"\",\n",
        "1001,\"\",,,,\n", "1001,\"\",0", "1001,\"\",0\n", "1001,\"\",\n\n", "1001,\"\",\n3",
        "1001,\"A\"\n,3\n", "1001,\"A\n\",3\n", "1001\n,\"A\",3\n", "\n1001,\"A\",3\n",
        ",,,1001,,,\"A,,B\",,,3,,\n", "1001,\"A\"\",3", "1001,\"\"\"\",3", "1001,\"\",\",3\n",
        "1001,\"A\" ,3\n", "1001, \"A\",3\n", "1001,\"A\",\"B\",3\n", "1001,\"A\",\"3\n",
        "1001,\"SAY \"HI\" NOW\",2\n", "1001,\"A,\"B,\"C\",2\n", "1001,A\",3\n",
        std::string("1001,\"A\0B\",3\n", 14), std::string("1001,\"AB\",\0" "3\n", 14),
        std::string("10\0" "01,\"A\",3\n", 12), std::string("\0", 1),
        "1001,\"" + std::string(500, 'N') + "\",3\n", "1001,\"" + std::string(505, ',') + "\",3",
        std::string(511, ','),
    };
    for (const std::string &line : cases)
        expect_same_as_rule(line);
}

TEST(TabulixHeaderReader, GeneratedLinesAsTheRuleTakesThem)
{
    std::mt19937 random(8086);
    // Pieces that a header line, or a broken one, is made of.
    const char *pieces[] = {
        ",", ",", ",", "\"", "\"", "\",", "\"\"", "1001", "-3", "+7", " ", "\t", "\n", "\r",
        "NAME", "A B", "12", "0", "9223372036854775808", "-", "+", "x", "\xe9", "\x1a",
    };
    const size_t count = sizeof pieces / sizeof *pieces;
    for (int round = 0; round < 200000; round++) {
        std::string line;
        if (random() % 2) {
            // Close to a real header, with a piece changed here and there.
            line = std::to_string(random() % 100000) + ",\"";
            int parts = static_cast<int>(random() % 4);
            for (int i = 0; i < parts; i++)
                line += std::string(pieces[random() % count]) + "NAME";
            line += "\"," + std::to_string(static_cast<long>(random() % 200) - 20) +
                    ",\"1 cup\",227,\"1 tbsp\",14,0";
            int changes = static_cast<int>(random() % 3);
            for (int i = 0; i < changes && !line.empty(); i++)
                line.insert(random() % line.size(), pieces[random() % count]);
        } else {
            int parts = static_cast<int>(random() % 12);
            for (int i = 0; i < parts; i++)
                line += pieces[random() % count];
        }
        if (random() % 4 != 0)
            line += '\n';
        expect_same_as_rule(line);
        if (HasFatalFailure())
            return;
    }
}

}  // namespace
