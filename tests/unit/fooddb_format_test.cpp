// The index line: what the writer puts down, the reader takes up again,
// and a name the reader would take differently is told apart.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "format.h"

namespace {

std::string written(const char *name, long position, long record)
{
    char *text = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&text, &size);
    EXPECT_TRUE(write_index_line(f, name, strlen(name), position, record));
    // text and size are settled only once the stream is flushed or closed, so the line is built
    // after fclose. The buffer then belongs to the caller, hence the free.
    fclose(f);
    std::string line(text, size);
    free(text);
    return line;
}

TEST(IndexLine, WrittenAndReadBack)
{
    struct Case {
        const char *name;
        bool readable;
        const char *read_back;
    } cases[] = {
        {"BUTTER, SALTED", true, "BUTTER, SALTED"},
        {"A,,B", true, "A,B"},             // a run of commas reads as one
        {",LEADING", true, "LEADING"},     // a comma after the quote is lost
        {"TRAILING,", true, "TRAILING,"},
        {"QUOTE\"INSIDE", true, "QUOTE\"INSIDE"},
        {"ENDS\"", true, "ENDS\""},
        {"", true, ""},
        {"CUT\",SHORT", false, "CUT"},
        {"TWO\", PIECES", false, "TWO"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(index_name_is_readable(c.name, strlen(c.name)), c.readable) << c.name;
        std::string line = written(c.name, 1234, 99001);
        EXPECT_EQ(line, "\"" + std::string(c.name) + "\", 1234, 99001\n");
        char buf[LINE_BUFFER_SIZE];
        // The reader gets a writable copy, which leaves line as it was written.
        snprintf(buf, sizeof buf, "%s", line.c_str());
        FieldReader fields;
        char name[FOOD_NAME_SIZE];
        ASSERT_TRUE(read_quoted_name(buf, fields, name)) << c.name;
        EXPECT_STREQ(name, c.read_back);
        // After an unreadable name the numbers are not next in line: CUT",SHORT stops at CUT and
        // leaves SHORT" in front of 1234. So only readable names have them checked.
        if (c.readable) {
            char *position = next_field(fields, ",");
            char *record = next_field(fields, "\n");
            ASSERT_NE(position, nullptr);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(strtol(position, nullptr, 10), 1234);
            EXPECT_EQ(strtol(record, nullptr, 10), 99001);
        }
    }
    // A line break or the byte 0x1a inside a name makes it unreadable.
    EXPECT_FALSE(index_name_is_readable("A\nB", 3));
    EXPECT_FALSE(index_name_is_readable("A\x1a", 2));
}

TEST(IndexLine, NameWithoutClosingQuoteAndLongNames)
{
    // A comma does not end the name; without a closing quote the read must fail.
    char line[] = "\"NEVER, CLOSED\n";
    FieldReader fields;
    char name[FOOD_NAME_SIZE];
    EXPECT_FALSE(read_quoted_name(line, fields, name));
    std::string longer = "\"" + std::string(200, 'N') + "\", 1, 2\n";
    char buf[LINE_BUFFER_SIZE];
    snprintf(buf, sizeof buf, "%s", longer.c_str());
    ASSERT_TRUE(read_quoted_name(buf, fields, name));
    // The 200 characters are cut to what the buffer holds, with one place kept for the NUL.
    EXPECT_EQ(strlen(name), static_cast<size_t>(FOOD_NAME_SIZE - 1));
}

TEST(DataFiles, NamesAndOrder)
{
    EXPECT_STREQ(data_file_name(1), "ah8-01.dat");
    EXPECT_STREQ(data_file_name(21), "ah8-21.dat");
    EXPECT_STREQ(data_file_name(99), "ah8-99.dat");
    // These are the neighbours of the numbers that have a name, and a negative one.
    for (int none : {0, 22, 98, 100, -1})
        EXPECT_EQ(data_file_name(none), nullptr) << none;
    // Every data file is indexed once.
    int seen[LAST_FILE_NUMBER + 1] = {};
    // The numbers serve as indexes into seen, so each must lie between 0 and LAST_FILE_NUMBER.
    for (int n : index_file_order)
        seen[n]++;
    for (int n : data_file_numbers)
        EXPECT_EQ(seen[n], 1) << n;
}

}  // namespace
