// The name override reader: load_overrides on an override file made of
// the input, for one file number, then the lookup of every serial.
//
// Input: one byte that picks the file number among those of the data
// files, then the override file "ah8-man.dat".
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "format.h"
#include "overrides.h"
#include "harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    int file_number = data_file_numbers[data[0] % DATA_FILE_COUNT];
    fuzz::enter();
    fuzz::write_file(OVERRIDE_FILE_NAME, data + 1, size - 1);

    fuzz::note_descriptors();
    bool ok;
    FUZZ_GUARDED(ok, load_overrides(file_number));
    // A load keeps the file open for the next one; close_overrides, or the
    // cleanup of a failed run, closes it.
    if (ok)
        close_overrides();
    if (fuzz::close_new_descriptors() != 0)
        fuzz::fault("the override file was left open");
    if (ok) {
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
            if (!index_name_is_readable(name, length))
                fuzz::fault("an override name would not be read back from the index");
        }
    }
    fuzz::leave();
    return 0;
}
