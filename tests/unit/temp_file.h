// A file of given contents in /tmp for the length of a unit test.
#ifndef NUTR_TESTS_TEMP_FILE_H
#define NUTR_TESTS_TEMP_FILE_H

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

class TempFile {
public:
    explicit TempFile(const std::string &contents)
    {
        char name[] = "/tmp/nutr_unit_XXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(write(fd, contents.data(), contents.size()),
                  static_cast<ssize_t>(contents.size()));
        close(fd);
        path_ = name;
    }
    ~TempFile() { unlink(path_.c_str()); }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    const char *path() const { return path_.c_str(); }

private:
    std::string path_;
};

}  // namespace

#endif
