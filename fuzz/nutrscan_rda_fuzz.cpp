// The RDA file reader: load_rda_file on a file made of the input, then
// the full report, narrow and wide, from the table it leaves, for a food
// with every reference amino acid.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "nutrients.h"
#include "nutrscan_harness.h"
#include "rda.h"
#include "report.h"

// A food with protein, energy and the amino acids the score weighs.
static void fill_food()
{
    static const struct {
        int number;
        double amount;
    } food[] = {
        {203, 21.4}, {204, 9.0}, {205, 3.0}, {208, 353.0}, {501, 0.31}, {502, 0.79},
        {503, 1.1},  {504, 1.9}, {505, 1.8}, {506, 0.6},   {507, 0.1},  {508, 1.1},
        {509, 1.2},  {510, 1.5}, {512, 0.8}, {900, 100.0}, {255, 0.0},
    };
    for (int i = 0; i < NUTRIENT_COUNT; i++)
        nutrient_table[i].amount = NO_VALUE;
    for (const auto &f : food)
        nutrient_table[find_nutrient(f.number)].amount = f.amount;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::begin_nutrscan();
    fuzz::write_file("fuzz.rda", data, size);

    bool ok;
    FUZZ_GUARDED(ok, load_rda_file("fuzz.rda"));
    if (ok) {
        for (int i = 0; i < NUTRIENT_COUNT; i++) {
            if (strlen(nutrient_table[i].label) > static_cast<size_t>(LABEL_SIZE))
                fuzz::fault("a label is longer than 28 characters");
        }
        fill_food();
        for (int wide = 0; wide <= 1; wide++) {
            int16_t column_count = 0;
            bool reported;
            FUZZ_GUARDED(reported, print_nutrient_report(1, column_count, wide));
            if (!reported)
                fuzz::fault("the report ended the run");
        }
    }
    fuzz::end_nutrscan(ok);
    return 0;
}
