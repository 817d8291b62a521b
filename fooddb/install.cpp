#include "install.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "format.h"
#include "replace.h"

// A build directory is ".new-" and the six characters mkdtemp puts in.
static const char BUILD_PREFIX[] = ".new-";
constexpr size_t BUILD_PREFIX_LENGTH = sizeof BUILD_PREFIX - 1;
constexpr size_t BUILD_NAME_LENGTH = BUILD_PREFIX_LENGTH + 6;

// SQLite's files beside a store, which belong to the store they were made
// for and would be taken for the new one's.
static const char *const STORE_JOURNAL_SUFFIXES[] = {"-journal", "-wal", "-shm"};

// The database directory and the build of this run.  The cleanup may run
// in a signal handler; it reads nothing but build_path and build_noted.
static char db_path[PATH_MAX];
static char build_path[PATH_MAX];
static volatile sig_atomic_t build_noted;
static int build_lock = -1;
static int given_lock = -1;

// dir/name followed by suffix into buf (PATH_MAX bytes); false when it
// does not fit.  Safe in a signal handler.
static bool join(char *buf, const char *dir, const char *name, const char *suffix)
{
    size_t d = strlen(dir), n = strlen(name), s = strlen(suffix);
    if (d + 1 + n + s >= PATH_MAX)
        return false;
    memcpy(buf, dir, d);
    buf[d] = '/';
    memcpy(buf + d + 1, name, n);
    memcpy(buf + d + 1 + n, suffix, s + 1);
    return true;
}

static void path_in(char *buf, const char *dir, const char *name, const char *suffix = "")
{
    if (!join(buf, dir, name, suffix))
        fail(EXIT_FILE, "path too long: %s/%s%s\n", dir, name, suffix);
}

bool is_install_name(const char *name)
{
    if (strcmp(name, INSTALL_DIR_NAME) == 0)
        return true;
    if (strlen(name) != BUILD_NAME_LENGTH || memcmp(name, BUILD_PREFIX, BUILD_PREFIX_LENGTH) != 0)
        return false;
    for (size_t i = BUILD_PREFIX_LENGTH; i < BUILD_NAME_LENGTH; i++)
        if (!isalnum(static_cast<unsigned char>(name[i])))
            return false;
    return true;
}

static int lock_database_dir(const char *dir, int held)
{
    if (held >= 0)
        return held;
    char target[PATH_MAX];
    path_in(target, dir, STORE_FILE_NAME);
    int lock = take_update_lock(target);
    if (lock < 0)
        fail(EXIT_FILE, "cannot lock %s: %s\n", dir, strerror(errno));
    return lock;
}

static void unlock_database_dir(int lock, int held)
{
    if (lock != held)
        release_update_lock(lock);
}

static void sync_dir(int fd, const char *dir)
{
    if (fsync(fd) != 0)
        fail(EXIT_FILE, "cannot write %s: %s\n", dir, strerror(errno));
}

// Moves the files of the marked build over the old ones and removes it;
// under the update lock (lock, open on dir), with the ending signals held
// off.  A file moved already is not there any more, so a run that was
// killed halfway is completed by doing the same again.
static void move_marked_files(const char *dir, int lock)
{
    char marked[PATH_MAX], from[PATH_MAX], to[PATH_MAX];
    path_in(marked, dir, INSTALL_DIR_NAME);
    struct stat st;
    if (lstat(marked, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        fail(EXIT_FILE, "%s is no database put in place by this user; remove it\n", marked);
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        const char *name = database_file_name(i);
        path_in(from, marked, name);
        path_in(to, dir, name);
        if (lstat(from, &st) != 0) {
            if (errno == ENOENT)
                continue;
            fail(EXIT_FILE, "%s: %s\n", from, strerror(errno));
        }
        if (!S_ISREG(st.st_mode))
            fail(EXIT_FILE, "%s is not a regular file; remove %s\n", from, marked);
        if (strcmp(name, STORE_FILE_NAME) == 0) {
            for (const char *suffix : STORE_JOURNAL_SUFFIXES) {
                char journal[PATH_MAX];
                path_in(journal, dir, name, suffix);
                if (unlink(journal) != 0 && errno != ENOENT)
                    fail(EXIT_FILE, "cannot remove %s: %s\n", journal, strerror(errno));
            }
        }
        if (rename(from, to) != 0)
            fail(EXIT_FILE, "cannot rename %s to %s: %s; the next run completes it\n", from, to,
                 strerror(errno));
    }
    sync_dir(lock, dir);
    if (rmdir(marked) != 0)
        fail(EXIT_FILE, "cannot remove %s: %s\n", marked, strerror(errno));
    sync_dir(lock, dir);
}

// A name that cannot be looked at is no install: a program that only
// reads the directory goes on as it would without one.
static bool marked_install_in(const char *dir)
{
    char marked[PATH_MAX];
    path_in(marked, dir, INSTALL_DIR_NAME);
    struct stat st;
    return lstat(marked, &st) == 0;
}

void finish_interrupted_install(const char *db_dir, int update_lock)
{
    if (!marked_install_in(db_dir))
        return;
    int lock = lock_database_dir(db_dir, update_lock);
    sigset_t before;
    hold_ending_signals(&before);
    // The run that marked it may have been alive and finished it since.
    if (marked_install_in(db_dir))
        move_marked_files(db_dir, lock);
    release_ending_signals(&before);
    unlock_database_dir(lock, update_lock);
}

static bool same_directory(int fd, const char *path)
{
    struct stat by_fd, by_path;
    return fstat(fd, &by_fd) == 0 && lstat(path, &by_path) == 0 &&
           by_fd.st_dev == by_path.st_dev && by_fd.st_ino == by_path.st_ino;
}

static int open_directory(const char *path)
{
    return open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Removes a build directory that no run holds locked: its regular files,
// whatever a dead run was writing, and then the directory, which stays
// when it holds anything else.
static void remove_dead_build(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return;
    int fd = open_directory(path);
    if (fd < 0)
        return;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0 && same_directory(fd, path)) {
        int list_fd = dup(fd);
        DIR *d = list_fd >= 0 ? fdopendir(list_fd) : nullptr;
        if (d == nullptr && list_fd >= 0)
            close(list_fd);
        while (d != nullptr) {
            struct dirent *e = readdir(d);
            if (e == nullptr)
                break;
            if (fstatat(fd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
                unlinkat(fd, e->d_name, 0);
        }
        if (d != nullptr)
            closedir(d);
        rmdir(path);
    }
    close(fd);
}

static void remove_dead_builds(const char *dir)
{
    DIR *d = opendir(dir);
    if (d == nullptr)
        return;
    while (struct dirent *e = readdir(d)) {
        char path[PATH_MAX];
        if (strcmp(e->d_name, INSTALL_DIR_NAME) != 0 && is_install_name(e->d_name) &&
            join(path, dir, e->d_name, ""))
            remove_dead_build(path);
    }
    closedir(d);
}

// Every end of the run before the build is marked complete removes it.
// Its files have the database's names and the store's journals' (a
// replacement that tabulix writes removes its own temporary file).
static void remove_build()
{
    if (!build_noted)
        return;
    build_noted = 0;
    int saved = errno;
    char path[PATH_MAX];
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        const char *name = database_file_name(i);
        if (join(path, build_path, name, ""))
            unlink(path);
        if (strcmp(name, STORE_FILE_NAME) == 0)
            for (const char *suffix : STORE_JOURNAL_SUFFIXES)
                if (join(path, build_path, name, suffix))
                    unlink(path);
    }
    rmdir(build_path);
    errno = saved;
}

const char *begin_build(const char *db_dir, int update_lock)
{
    size_t n = strlen(db_dir);
    if (n + 1 + BUILD_NAME_LENGTH + 1 + 32 >= PATH_MAX)
        fail(EXIT_FILE, "path too long: %s\n", db_dir);
    memcpy(db_path, db_dir, n + 1);
    given_lock = update_lock;
    finish_interrupted_install(db_path, update_lock);
    remove_dead_builds(db_path);

    add_cleanup(remove_build);
    // A run that looks for dead runs' builds may find this one before it
    // is locked and remove it; then another is made.
    for (int tries = 0; build_lock < 0; tries++) {
        path_in(build_path, db_path, BUILD_PREFIX, "XXXXXX");
        // A signal finds the directory either not made or noted.
        sigset_t before;
        hold_ending_signals(&before);
        bool made = mkdtemp(build_path) != nullptr;
        int err = errno;
        if (made)
            build_noted = 1;
        release_ending_signals(&before);
        if (!made)
            fail(EXIT_FILE, "cannot write in %s: %s\n", db_path, strerror(err));
        int fd = open_directory(build_path);
        if (fd >= 0 && flock(fd, LOCK_EX) == 0 && same_directory(fd, build_path)) {
            build_lock = fd;
            break;
        }
        err = errno;
        if (fd >= 0)
            close(fd);
        hold_ending_signals(&before);
        rmdir(build_path);
        build_noted = 0;
        release_ending_signals(&before);
        if (tries == 10)
            fail(EXIT_FILE, "cannot create %s: %s\n", build_path, strerror(err));
    }
    return build_path;
}

void install_build()
{
    char path[PATH_MAX], marked[PATH_MAX];
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        path_in(path, build_path, database_file_name(i));
        struct stat st;
        if (lstat(path, &st) != 0 || !S_ISREG(st.st_mode))
            fail(EXIT_FILE, "%s is missing from the new database\n", path);
    }
    sync_dir(build_lock, build_path);
    path_in(marked, db_path, INSTALL_DIR_NAME);

    int lock = lock_database_dir(db_path, given_lock);
    sigset_t before;
    hold_ending_signals(&before);
    // A run that died since this one began goes first, so that the
    // database that stays is this one's.
    if (marked_install_in(db_path))
        move_marked_files(db_path, lock);
    if (rename(build_path, marked) != 0)
        fail(EXIT_FILE, "cannot rename %s to %s: %s\n", build_path, marked, strerror(errno));
    // The build is complete: from here on it is finished, never removed.
    build_noted = 0;
    remove_cleanup(remove_build);
    sync_dir(lock, db_path);
    move_marked_files(db_path, lock);
    release_ending_signals(&before);
    unlock_database_dir(lock, given_lock);
    close(build_lock);
    build_lock = -1;
}
