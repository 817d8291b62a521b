// The name override reader: load_overrides on an override file made of
// the input, for one file number, then the lookup of every serial.
//
// Input: one byte that picks the file number among those of the data
// files, then the override file "ah8-man.dat".
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "overrides.h"
#include "tabulix_harness.h"

static const int file_numbers[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                   13, 14, 15, 16, 17, 18, 19, 20, 21, 99};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int file_number = file_numbers[data[0] % (sizeof file_numbers / sizeof *file_numbers)];
    fuzz::enter();
    fuzz::write_file("ah8-man.dat", data + 1, size - 1);

    bool ok;
    FUZZ_GUARDED(ok, load_overrides(file_number));
    if (ok) {
        if (fuzz::open_files() != 0)
            fuzz::fault("load_overrides left the override file open");
        for (int serial = -1; serial <= SERIALS_PER_FILE; serial++) {
            const char *name = override_name(serial);
            if (!name)
                continue;
            size_t length = strlen(name);
            if (serial < 0 || serial >= SERIALS_PER_FILE)
                fuzz::fault("a serial outside 0 to 999 has a name");
            if (length == 0 || length > static_cast<size_t>(OVERRIDE_NAME_MAX))
                fuzz::fault("an override name is empty or too long");
            if (name[length - 1] == ' ' || strchr(name, '\n'))
                fuzz::fault("an override name keeps a trailing blank or a line end");
        }
    }
    fuzz::close_open_files();
    fuzz::leave();
    return 0;
}
