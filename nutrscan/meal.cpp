#include "meal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "nutrients.h"
#include "text.h"

static char meal_line[LINE_BUFFER_SIZE];

// The file a meal path stands for, symbolic links followed, and the
// temporary file beside it that the new totals are written to.
static char meal_target[PATH_MAX];
static char meal_link[PATH_MAX];
static char meal_temp[PATH_MAX];

// Symbolic links followed before the meal path is given up on, as the
// system does for a path.
static const int MEAL_LINK_LIMIT = 40;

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
// Returns false when the file could not be read.
static bool read_stored_amount(FILE *file, int i, double *amount)
{
    if (read_line(file, meal_line, LINE_BUFFER_SIZE) < 0) {
        if (ferror(file))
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
    FILE *file = fopen(path, "r");
    struct stat st;
    if (file && (fstat(fileno(file), &st) != 0 || S_ISDIR(st.st_mode))) {
        fclose(file);
        file = nullptr;
    }
    if (!file)
        cannot_open(path);
    // Lines after the last row are never read.
    for (int i = 0; i < MEAL_LINE_COUNT; i++) {
        if (!read_stored_amount(file, i, &nutrient_table[i].amount))
            cannot_open(path);
    }
    fclose(file);
}

// Follows the symbolic links of path into meal_target, so that the file
// they lead to is replaced and the links stay.  A path that leads nowhere
// yet is where a new meal file is made.
static void resolve_meal_path(const char *path)
{
    if (strlen(path) >= sizeof meal_target)
        cannot_write(path);
    copy_text(meal_target, path, sizeof meal_target);
    for (int links = 0;; links++) {
        struct stat st;
        if (lstat(meal_target, &st) != 0 || !S_ISLNK(st.st_mode))
            return;
        if (links == MEAL_LINK_LIMIT)
            cannot_write(path);
        ssize_t n = readlink(meal_target, meal_link, sizeof meal_link);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof meal_link))
            cannot_write(path);
        meal_link[n] = '\0';
        if (meal_link[0] == '/') {
            copy_text(meal_target, meal_link, sizeof meal_target);
            continue;
        }
        // A relative link is read from the directory that holds it.
        char *slash = strrchr(meal_target, '/');
        size_t dir_length = slash ? static_cast<size_t>(slash - meal_target) + 1 : 0;
        if (dir_length + static_cast<size_t>(n) >= sizeof meal_target)
            cannot_write(path);
        memcpy(meal_target + dir_length, meal_link, static_cast<size_t>(n) + 1);
    }
}

// Combines the stored totals with the current amounts: what is present on
// only one side is taken from there, what is present on both is summed.
static void combine_with_stored(FILE *file, const char *path)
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

// The new totals go to a temporary file beside the meal file, which then
// takes the meal file's place: a failure at any point leaves the old meal
// as it was.
static void replace_meal_file(const char *path, bool existed, mode_t mode, uid_t owner,
                              gid_t group)
{
    static const char suffix[] = ".XXXXXX";
    size_t length = strlen(meal_target);
    if (length + sizeof suffix > sizeof meal_temp)
        cannot_write(path);
    memcpy(meal_temp, meal_target, length);
    memcpy(meal_temp + length, suffix, sizeof suffix);

    int fd = mkstemp(meal_temp);
    if (fd < 0)
        cannot_write(path);
    if (existed) {
        // The file goes back to its owner where the system lets us (root,
        // or a group we belong to); elsewhere it stays ours.  The bits are
        // set after it, since a change of owner may clear some of them.
        if (owner != geteuid() || group != getegid()) {
            int refused = fchown(fd, owner, group);
            (void)refused;
        }
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    FILE *file = fchmod(fd, mode) == 0 ? fdopen(fd, "w") : nullptr;
    if (!file) {
        close(fd);
        unlink(meal_temp);
        cannot_write(path);
    }
    bool written = write_meal_lines(file) && fflush(file) == 0 && fsync(fd) == 0;
    if (fclose(file) != 0)
        written = false;
    if (!written || rename(meal_temp, meal_target) != 0) {
        unlink(meal_temp);
        cannot_write(path);
    }
}

void add_to_meal(const char *path)
{
    resolve_meal_path(path);

    struct stat st = {};
    bool existed = stat(meal_target, &st) == 0;
    if (!existed && errno != ENOENT)
        cannot_write(path);
    // Only a plain file is replaced: never a directory, a device or a pipe.
    if (existed && !S_ISREG(st.st_mode))
        cannot_write(path);

    if (existed) {
        // The meal file must be one we may both read and update, as
        // though it were rewritten in place.
        FILE *file = fopen(meal_target, "r+");
        if (!file)
            cannot_write(path);
        combine_with_stored(file, path);
        fclose(file);
    }

    replace_meal_file(path, existed, st.st_mode & 07777, st.st_uid, st.st_gid);
}
