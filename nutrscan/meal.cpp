#include "meal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "nutrients.h"
#include "replace.h"
#include "text.h"

static char meal_block[1 << 12];
static char meal_line[LINE_BUFFER_SIZE];
// The file a meal path stands for, its owner's symbolic links followed.
static char meal_target[PATH_MAX];

[[noreturn]] static void meal_corrupted()
{
    fail(1, "The meal file is corrupted!\n");
}

[[noreturn]] static void cannot_write(const char *path)
{
    fail(1, "I can't write the meal file \"%s\"\n", path);
}

// Reads the stored amount of table row i from the next line of the meal
// file: the row's number, a comma, the amount.  A line that names another
// number, or has no amount after its comma, means the file is corrupted.
// A line too long for the buffer comes in pieces, each read as a line.
// Returns false when the file could not be read.
static bool read_stored_amount(TextReader &file, int i, double *amount)
{
    if (read_line(file, meal_line, LINE_BUFFER_SIZE) == LINE_END) {
        if (file.failed)
            return false;
        meal_corrupted();
    }
    // The number is compared whole, so that 65739 never stands for 203.
    if (to_int(meal_line) != nutrient_table[i].number)
        meal_corrupted();
    char *comma = strchr(meal_line, ',');
    if (!comma)
        meal_corrupted();
    char *end;
    int saved = errno;
    *amount = strtod(comma + 1, &end);
    errno = saved;
    if (end == comma + 1)
        meal_corrupted();
    return true;
}

[[noreturn]] static void cannot_open(const char *path)
{
    fail(1, "I can't open the meal file \"%s\"\n", path);
}

void load_meal(const char *path)
{
    TextReader file;
    if (!open_text(file, path, meal_block, sizeof meal_block))
        cannot_open(path);
    // Lines after the last row are never read.
    for (int i = 0; i < MEAL_LINE_COUNT; i++) {
        if (!read_stored_amount(file, i, &nutrient_table[i].amount))
            cannot_open(path);
    }
    close_text(file);
}

// Combines the stored totals with the current amounts: what is present on
// only one side is taken from there, what is present on both is summed.
static void combine_with_stored(TextReader &file, const char *path)
{
    for (int i = 0; i < MEAL_LINE_COUNT; i++) {
        double s;
        if (!read_stored_amount(file, i, &s))
            cannot_write(path);
        double &a = nutrient_table[i].amount;
        if (s < 0.0)
            continue;
        if (a < 0.0)
            a = s;
        else
            a = a + s;
    }
}

static bool write_meal_lines(FILE *file)
{
    for (int i = 0; i < MEAL_LINE_COUNT; i++) {
        if (fprintf(file, "%d, %12.5f\n", nutrient_table[i].number, nutrient_table[i].amount) < 0)
            return false;
    }
    return true;
}

void add_to_meal(const char *path)
{
    if (!resolve_own_links(path, meal_target, sizeof meal_target))
        cannot_write(path);
    // No other run reads or replaces the meal between our reading and
    // our writing it, so no run's food is lost.
    int lock = take_update_lock(meal_target);
    if (lock < 0)
        cannot_write(path);

    // The meal file must be one we may both read and update, as though it
    // were rewritten in place; one that is not there yet is made.
    int fd = open_regular(meal_target, O_RDWR | O_NOFOLLOW);
    if (fd < 0 && errno != ENOENT)
        cannot_write(path);
    if (fd >= 0) {
        TextReader file;
        start_text(file, fd, path, meal_block, sizeof meal_block);
        combine_with_stored(file, path);
        close_text(file);
    }

    for (int i = 0; i < MEAL_LINE_COUNT; i++) {
        if (!std::isfinite(nutrient_table[i].amount))
            fail(1, "The meal would hold amounts that are not finite numbers; it is unchanged.\n");
    }

    static Replacement meal;
    if (!begin_replacement(meal, meal_target))
        cannot_write(path);
    if (!write_meal_lines(meal.stream)) {
        abandon_replacement(meal);
        cannot_write(path);
    }
    if (!commit_replacement(meal))
        cannot_write(path);
    release_update_lock(lock);
}
