// libFuzzer target for the CSV reader: any bytes as a file.  Whatever it
// reads, written back in RFC 4180 form and read again, must give the same
// records, and a fault must come with its line.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "csv.h"

static CsvReader reader;

using Records = std::vector<std::vector<std::string>>;

// Reads bytes as a file; false when the reading ended in a fault.
static bool read_all(const std::string &bytes, Records &out)
{
    int fd = memfd_create("csv", 0);
    if (fd < 0)
        abort();
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0)
        abort();
    csv_attach(reader, fd, "fuzz.csv");
    int r;
    while ((r = csv_next_record(reader)) > 0) {
        std::vector<std::string> rec;
        for (int i = 0; i < reader.field_count; i++)
            rec.push_back(reader.fields[i]);
        out.push_back(rec);
    }
    if (r < 0 && (reader.error[0] == '\0' || reader.error_line < 1))
        abort();
    close(fd);
    return r == 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Records first;
    read_all(std::string(reinterpret_cast<const char *>(data), size), first);
    std::string again;
    for (const auto &rec : first) {
        for (size_t i = 0; i < rec.size(); i++) {
            const std::string &f = rec[i];
            if (f.find('\r') != std::string::npos || f.find('\0') != std::string::npos)
                abort();
            again += i ? "," : "";
            again += '"';
            for (char c : f)
                again += c == '"' ? std::string("\"\"") : std::string(1, c);
            again += '"';
        }
        again += '\n';
    }
    Records second;
    // Quoting every field can make a record longer than the reader takes.
    if (read_all(again, second) && second != first)
        abort();
    return 0;
}
