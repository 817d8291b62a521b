// A table of the release for a unit test: its text written to a file of
// the table's name in a scratch directory, and opened as the importer
// opens it.
#ifndef NUTR_TESTS_NUTRIMPORT_TABLE_FILE_H
#define NUTR_TESTS_NUTRIMPORT_TABLE_FILE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "sr.h"

namespace {

class TableFile {
public:
    TableFile(const std::string &contents, const SrTable &table)
    {
        char dir[] = "/tmp/nutr_unit_XXXXXX";
        EXPECT_NE(mkdtemp(dir), nullptr);
        dir_ = dir;
        path_ = dir_ + "/" + table.file_name;
        FILE *out = fopen(path_.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        EXPECT_EQ(fwrite(contents.data(), 1, contents.size(), out), contents.size());
        EXPECT_EQ(fclose(out), 0);
        EXPECT_TRUE(sr_open(file.get(), dir_.c_str(), &table)) << file->error;
    }
    ~TableFile()
    {
        sr_close(file.get());
        unlink(path_.c_str());
        rmdir(dir_.c_str());
    }
    TableFile(const TableFile &) = delete;
    TableFile &operator=(const TableFile &) = delete;

    std::unique_ptr<SrFile> file{new SrFile};

private:
    std::string dir_;
    std::string path_;
};

}  // namespace

#endif
