// The meal reader: load_meal on a meal file made of the input, then
// add_to_meal on the same file.
//
// What must hold: a file that add_to_meal refuses is left exactly as it
// was, with no temporary file beside it; a file that loads is refused only
// when an amount is no finite number; a file it writes reads back with
// load_meal, every amount as it was written with five decimals.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "meal.h"
#include "nutrients.h"
#include "nutrscan_harness.h"

static char after[1 << 16];

// An amount as the meal file gives it back once written.
static double as_written(double amount)
{
    char text[512];
    snprintf(text, sizeof text, "%12.5f", amount);
    return strtod(text, nullptr);
}

static bool same_amount(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > sizeof after)
        return 0;
    fuzz::begin_nutrscan();
    fuzz::write_file("meal", data, size);

    bool loaded;
    FUZZ_GUARDED(loaded, load_meal("meal"));
    fuzz::close_nutrscan_files();
    if (!loaded) {
        // The amounts a run without a food shown adds.
        for (int i = 0; i < NUTRIENT_COUNT; i++)
            nutrient_table[i].amount = 0.0;
    }

    // The amounts the meal would hold: the loaded ones added to themselves
    // where they are present.  One that is no finite number keeps the
    // meal as it is.
    bool finite = true;
    for (int i = 0; i < NUTRIENT_COUNT; i++) {
        double a = nutrient_table[i].amount;
        finite = finite && std::isfinite(a >= 0.0 ? a + a : a);
    }

    bool ok;
    FUZZ_GUARDED(ok, add_to_meal("meal"));
    if (fuzz::count_files_with_prefix("meal") != 0)
        fuzz::fault("add_to_meal left a temporary file behind");
    if (ok && !finite)
        fuzz::fault("a meal file was written with an amount that is no finite number");
    if (!ok) {
        long n = fuzz::read_file("meal", after, sizeof after);
        if (n != static_cast<long>(size) || memcmp(data, after, size) != 0)
            fuzz::fault("a refused meal file was changed");
        if (loaded && finite)
            fuzz::fault("a meal file that loads was refused");
    } else {
        double expected[NUTRIENT_COUNT];
        for (int i = 0; i < NUTRIENT_COUNT; i++)
            expected[i] = as_written(nutrient_table[i].amount);
        if (fuzz::nutrscan_files_open() != 0)
            fuzz::fault("add_to_meal left a file open");
        bool reread;
        FUZZ_GUARDED(reread, load_meal("meal"));
        if (!reread)
            fuzz::fault("the meal file written does not read back");
        for (int i = 0; i < NUTRIENT_COUNT; i++) {
            if (!same_amount(nutrient_table[i].amount, expected[i]))
                fuzz::fault("an amount read back differs from the one written");
        }
    }
    fuzz::end_nutrscan(ok);
    return 0;
}
