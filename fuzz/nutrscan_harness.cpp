#include "nutrscan_harness.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "nutrients.h"
#include "records.h"
#include "regex.h"
#include "run.h"
#include "search.h"
#include "text.h"

namespace fuzz {

static RunState pristine_run;
static NutrientEntry pristine_nutrients[NUTRIENT_COUNT];
static AminoReferenceRow pristine_amino[AMINO_REFERENCE_COUNT];
static bool saved;

// The pattern buffer: the search upper-cases it in place.
static char pattern[2 * LINE_BUFFER_SIZE];

void begin_nutrscan()
{
    if (!saved) {
        pristine_run = run;
        memcpy(pristine_nutrients, nutrient_table, sizeof pristine_nutrients);
        memcpy(pristine_amino, amino_reference, sizeof pristine_amino);
        saved = true;
    }
    run = pristine_run;
    memcpy(nutrient_table, pristine_nutrients, sizeof pristine_nutrients);
    memcpy(amino_reference, pristine_amino, sizeof pristine_amino);
    food_shown = false;
    name_matched = false;
    enter();
    note_descriptors();
}

void end_nutrscan(bool ok)
{
    close_data_file();
    close_index();
    if (ok && nutrscan_files_open() != 0)
        fault("a call that returned left a file open");
    close_nutrscan_files();
    leave();
}

int nutrscan_files_open()
{
    return open_files() + new_descriptors();
}

void close_nutrscan_files()
{
    close_open_files();
    close_new_descriptors();
}

void set_pattern(const char *text, size_t length)
{
    if (length > sizeof pattern - 1)
        length = sizeof pattern - 1;
    memcpy(pattern, text, length);
    pattern[length] = '\0';
    static char upper[sizeof pattern];
    memcpy(upper, pattern, sizeof upper);
    for (char *p = upper; *p; p++) {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 'a' + 'A');
    }
    static unsigned char program[RE_PROGRAM_SIZE];
    memset(program, 0, sizeof program);
    if (re_compile(upper, program, program + RE_PROGRAM_SIZE, 0) != 0)
        strcpy(pattern, ".");
    run.food_pattern = pattern;
}

void set_run_flags(uint8_t flags)
{
    run.full_report = flags & 1;
    run.wide_layout = (flags >> 1) & 1;
    static const double portions[] = {100.0, 50.0, -1.0, -2.0};
    run.portion_grams = portions[(flags >> 2) & 3];
    run.portion_choice = to_int16(run.portion_grams);
}

}  // namespace fuzz
