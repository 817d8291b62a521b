#include "dbdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "records.h"
#include "table_errors.h"

static char db_path[PATH_SIZE];
static char temp_path[PATH_SIZE];

// Formats into buf, ending the run when the path does not fit.
static void make_path(char *buf, const char *format, ...) __attribute__((format(printf, 2, 3)));
static void make_path(char *buf, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, PATH_SIZE, format, args);
    va_end(args);
    if (n < 0 || n >= PATH_SIZE)
        fail(EXIT_BAD, "path too long: %s\n", db_path);
}

// Removes the database files of dir and dir itself; false when something
// stays.  What is gone already counts as removed, so two runs may remove
// one directory at once.  Safe in a signal handler: it only puts names
// together and calls unlink and rmdir.
static bool remove_database_files(const char *dir)
{
    bool ok = true;
    size_t dir_length = strlen(dir);
    char path[PATH_SIZE];
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        const char *name = database_file_name(i);
        size_t name_length = strlen(name);
        if (dir_length + 1 + name_length >= sizeof path)
            return false;
        memcpy(path, dir, dir_length);
        path[dir_length] = '/';
        memcpy(path + dir_length + 1, name, name_length + 1);
        if (unlink(path) != 0 && errno != ENOENT)
            ok = false;
    }
    return rmdir(dir) == 0 || errno == ENOENT ? ok : false;
}

// The directory that every end of the run but a successful one removes:
// the temporary directory while the database is written, the old database
// once the new one has taken its place.  The cleanup may run in a signal
// handler; it reads nothing but these two.
static char litter_path[PATH_SIZE];
static volatile sig_atomic_t litter_set;

static void remove_litter()
{
    if (!litter_set)
        return;
    litter_set = 0;
    int saved = errno;
    remove_database_files(litter_path);
    errno = saved;
}

static void set_litter(const char *path)
{
    litter_set = 0;
    memcpy(litter_path, path, strlen(path) + 1);
    litter_set = 1;
}

// A run holds its directories locked (flock) as long as it needs them,
// the temporary one and, while it replaces it, DBDIR, so that no other
// run takes them for what a dead run left.  The lock goes with the run.
static int temp_lock = -1;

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

// True when the file holds exactly text.
static bool file_holds(const char *path, const char *text)
{
    FILE *f = fopen(path, "rb");
    if (!f)
        return false;
    size_t n = strlen(text);
    char buf[1024];
    bool same = n < sizeof buf && fread(buf, 1, sizeof buf, f) == n && memcmp(buf, text, n) == 0;
    fclose(f);
    return same;
}

// True for the name of one of nutrimport's directories,
// PREFIX.tmpXXXXXX or PREFIX.oldXXXXXX as mkdtemp makes them, with the
// prefix given or (nullptr) any.
static bool is_run_directory_name(const char *name, const char *prefix)
{
    size_t n = strlen(name);
    if (n <= 10)
        return false;
    const char *tail = name + n - 10;
    if (memcmp(tail, ".tmp", 4) != 0 && memcmp(tail, ".old", 4) != 0)
        return false;
    for (int i = 4; i < 10; i++) {
        if (!isalnum(static_cast<unsigned char>(tail[i])))
            return false;
    }
    return !prefix || (strlen(prefix) == n - 10 && memcmp(name, prefix, n - 10) == 0);
}

// True when dir holds nothing but regular files of the database's names.
static bool holds_only_database_files(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        return false;
    bool only = true;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        char file[PATH_SIZE];
        struct stat st;
        int n = snprintf(file, sizeof file, "%s/%s", dir, e->d_name);
        if (n < 0 || n >= static_cast<int>(sizeof file) || !is_database_file(e->d_name) ||
            lstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            only = false;
            break;
        }
    }
    closedir(d);
    return only;
}

// Removes the directory at path when a dead run of nutrimport left it: a
// directory of the user's, locked by no run, that holds nothing but
// database files.  False, and nothing removed, for anything else.
static bool remove_dead_run_directory(const char *path)
{
    struct stat st;
    if (lstat(path, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid())
        return false;
    int fd = open_directory(path);
    if (fd < 0)
        return false;
    bool removed = flock(fd, LOCK_EX | LOCK_NB) == 0 && holds_only_database_files(path) &&
                   remove_database_files(path);
    close(fd);
    return removed;
}

// Makes sure that dir holds nothing but a database that an import wrote:
// no alias or meal file, no name overrides.  What dead runs left in it
// goes.
static void check_contents(const char *dir)
{
    DIR *d = opendir(dir);
    if (!d)
        fail(EXIT_FILE, "%s: %s\n", dir, strerror(errno));
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        char file[PATH_SIZE];
        make_path(file, "%s/%s", dir, e->d_name);
        struct stat st;
        if (is_database_file(e->d_name) && lstat(file, &st) == 0 && S_ISREG(st.st_mode)) {
            if (strcmp(e->d_name, OVERRIDE_FILE_NAME) == 0 &&
                !file_holds(file, OVERRIDE_FILE_TEXT)) {
                closedir(d);
                fail(EXIT_FILE,
                     "%s holds name overrides; move it away or import into another directory\n",
                     file);
            }
            continue;
        }
        if (is_run_directory_name(e->d_name, nullptr) && remove_dead_run_directory(file))
            continue;
        // The entry goes with the directory stream.
        char name[PATH_SIZE];
        snprintf(name, sizeof name, "%s", e->d_name);
        closedir(d);
        fail(EXIT_FILE,
             "%s holds %s, which is no file of an imported database; "
             "remove it or import into another directory\n",
             dir, name);
    }
    closedir(d);
}

// Removes what dead runs left beside DBDIR: DBDIR.tmpXXXXXX and
// DBDIR.oldXXXXXX.
static void remove_dead_runs_beside()
{
    char parent[PATH_SIZE];
    const char *slash = strrchr(db_path, '/');
    const char *base = slash ? slash + 1 : db_path;
    if (!slash)
        make_path(parent, ".");
    else if (slash == db_path)
        make_path(parent, "/");
    else
        make_path(parent, "%.*s", static_cast<int>(slash - db_path), db_path);
    DIR *d = opendir(parent);
    if (!d)
        return;
    // Without DBDIR, an old database that a dead run moved aside may be
    // the only copy of it: it stays.
    struct stat st;
    bool db_exists = lstat(db_path, &st) == 0;
    size_t base_length = strlen(base);
    while (struct dirent *e = readdir(d)) {
        if (!is_run_directory_name(e->d_name, base))
            continue;
        if (!db_exists && memcmp(e->d_name + base_length, ".old", 4) == 0)
            continue;
        char dir[PATH_SIZE];
        make_path(dir, "%s/%s", parent, e->d_name);
        remove_dead_run_directory(dir);
    }
    closedir(d);
}

void check_database_dir(const char *path)
{
    size_t n = strlen(path);
    if (n >= PATH_SIZE - 16)
        fail(EXIT_BAD, "path too long: %s\n", path);
    memcpy(db_path, path, n + 1);
    while (n > 1 && db_path[n - 1] == '/')
        db_path[--n] = '\0';
    const char *slash = strrchr(db_path, '/');
    const char *last = slash ? slash + 1 : db_path;
    if (*last == '\0' || strcmp(last, ".") == 0 || strcmp(last, "..") == 0)
        fail(EXIT_BAD, "%s: the database directory must be named by its own name\n", path);

    struct stat st;
    if (lstat(db_path, &st) != 0) {
        if (errno != ENOENT)
            fail(EXIT_FILE, "%s: %s\n", db_path, strerror(errno));
    } else {
        if (S_ISLNK(st.st_mode))
            fail(EXIT_FILE, "%s is a symbolic link; name the directory itself\n", db_path);
        if (!S_ISDIR(st.st_mode))
            fail(EXIT_FILE, "%s exists and is not a directory\n", db_path);
        check_contents(db_path);
    }
    remove_dead_runs_beside();
}

void create_database_dir()
{
    add_cleanup(remove_litter);
    // A run that looks for dead runs' directories may find this one before
    // it is locked and remove it; then another is made.
    for (int tries = 0; temp_lock < 0; tries++) {
        make_path(temp_path, "%s.tmpXXXXXX", db_path);
        // A signal between the making of the directory and the noting of
        // it would leave it behind: it waits until both are done.
        sigset_t old_mask;
        hold_ending_signals(&old_mask);
        bool made = mkdtemp(temp_path) != nullptr;
        int saved = errno;
        if (made)
            set_litter(temp_path);
        release_ending_signals(&old_mask);
        if (!made)
            fail(EXIT_FILE, "cannot create %s: %s\n", temp_path, strerror(saved));
        int fd = open_directory(temp_path);
        if (fd >= 0 && flock(fd, LOCK_EX) == 0 && same_directory(fd, temp_path)) {
            temp_lock = fd;
        } else {
            int failed = errno;
            if (fd >= 0)
                close(fd);
            // Gone already where a run that found it took it for a dead
            // run's; else it is left by this run, and removed.
            rmdir(temp_path);
            if (tries == 10)
                fail(EXIT_FILE, "cannot create %s: %s\n", temp_path, strerror(failed));
        }
    }
    // mkdtemp keeps the directory private; the database is for everyone
    // that the user's umask lets in.
    mode_t mask = umask(0);
    umask(mask);
    if (chmod(temp_path, 0777 & ~mask) != 0)
        fail(EXIT_FILE, "cannot change the mode of %s: %s\n", temp_path, strerror(errno));
}

void database_file_path(const char *name, char *path)
{
    make_path(path, "%s/%s", temp_path, name);
}

void open_output(OutFile *file, const char *name)
{
    make_path(file->path, "%s/%s", temp_path, name);
    file->position = 0;
    file->syncing = false;
    file->stream = fopen(file->path, "wb");
    if (!file->stream)
        fail(EXIT_FILE, "cannot create %s: %s\n", file->path, strerror(errno));
}

void fail_write(const OutFile *file)
{
    fail(EXIT_FILE, "cannot write %s: %s\n", file->path, strerror(errno));
}

void put(OutFile *file, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vfprintf(file->stream, format, args);
    va_end(args);
    if (n < 0)
        fail_write(file);
    file->position += n;
}

void put_bytes(OutFile *file, const char *text, size_t length)
{
    if (fwrite(text, 1, length, file->stream) != length)
        fail_write(file);
    file->position += static_cast<long>(length);
}

// Measured over a whole import, syncing each file as soon as it is
// complete takes a tenth off the run.  A run that fails or is ended by a
// signal does not wait for these threads: its files are unlinked under
// them, and the threads end with the process.
static void *sync_file(void *arg)
{
    OutFile *file = static_cast<OutFile *>(arg);
    file->sync_errno = fsync(fileno(file->stream)) == 0 ? 0 : errno;
    return nullptr;
}

void complete_output(OutFile *file)
{
    if (file->syncing || fflush(file->stream) != 0 || ferror(file->stream))
        return;
    file->sync_errno = 0;
    // The thread is made with the signals that end the run held off, so
    // that only the main thread runs their cleanup.
    sigset_t old_mask;
    hold_ending_signals(&old_mask);
    file->syncing = pthread_create(&file->sync_thread, nullptr, sync_file, file) == 0;
    pthread_sigmask(SIG_SETMASK, &old_mask, nullptr);
}

void close_outputs(OutFile *files, int count)
{
    for (int i = 0; i < count; i++)
        complete_output(&files[i]);
    for (int i = 0; i < count; i++) {
        OutFile *file = &files[i];
        FILE *f = file->stream;
        bool ok;
        int saved;
        if (file->syncing) {
            pthread_join(file->sync_thread, nullptr);
            file->syncing = false;
            ok = file->sync_errno == 0;
            saved = file->sync_errno;
        } else {
            ok = fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0;
            saved = errno;
        }
        file->stream = nullptr;
        if (fclose(f) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        if (!ok) {
            errno = saved;
            fail_write(file);
        }
    }
}

// Locks the directory that DBDIR names now; -1 when DBDIR does not exist.
static int lock_database_dir()
{
    for (;;) {
        int fd = open_directory(db_path);
        if (fd < 0) {
            if (errno == ENOENT)
                return -1;
            fail(EXIT_FILE, "%s: %s\n", db_path, strerror(errno));
        }
        // The run that held it may have put another database in its place.
        int locked = flock(fd, LOCK_EX);
        if (locked != 0 && errno != EINTR)
            fail(EXIT_FILE, "cannot lock %s: %s\n", db_path, strerror(errno));
        if (locked == 0 && same_directory(fd, db_path))
            return fd;
        close(fd);
    }
}

// Puts the new database in DBDIR's place by two renames, for a system
// that cannot swap the two directories: DBDIR does not exist between
// them.  The old database is left under a name of its own, returned.
static void rename_twice(char *old_path)
{
    make_path(old_path, "%s.oldXXXXXX", db_path);
    if (!mkdtemp(old_path))
        fail(EXIT_FILE, "cannot create %s: %s\n", old_path, strerror(errno));
    if (rename(db_path, old_path) != 0) {
        int saved = errno;
        rmdir(old_path);
        fail(EXIT_FILE, "cannot rename %s to %s: %s\n", db_path, old_path, strerror(saved));
    }
    if (rename(temp_path, db_path) != 0) {
        int saved = errno;
        if (rename(old_path, db_path) != 0)
            fail(EXIT_FILE, "cannot rename %s to %s: %s; the old database is in %s\n",
                 temp_path, db_path, strerror(saved), old_path);
        fail(EXIT_FILE, "cannot rename %s to %s: %s\n", temp_path, db_path, strerror(saved));
    }
}

// The new database is in place: nothing of it is removed any more.
static void installed()
{
    litter_set = 0;
    close(temp_lock);
    temp_lock = -1;
}

void install_database()
{
    for (;;) {
        int old_lock = lock_database_dir();
        if (old_lock < 0) {
            if (rename(temp_path, db_path) == 0) {
                installed();
                remove_cleanup(remove_litter);
                return;
            }
            // Another run's database got there first: it is replaced.
            if (errno == EEXIST || errno == ENOTEMPTY)
                continue;
            fail(EXIT_FILE, "cannot rename %s to %s: %s\n", temp_path, db_path,
                 strerror(errno));
        }
        // DBDIR may have changed since the run began.
        check_contents(db_path);

        // The swap and the change of what the cleanup removes happen with
        // no signal between them.
        sigset_t old_mask;
        hold_ending_signals(&old_mask);
        char old_path[PATH_SIZE];
        if (renameat2(AT_FDCWD, temp_path, AT_FDCWD, db_path, RENAME_EXCHANGE) == 0) {
            // The old database now has the temporary directory's name.
            memcpy(old_path, temp_path, strlen(temp_path) + 1);
        } else if (errno == EINVAL || errno == ENOSYS) {
            rename_twice(old_path);
        } else {
            fail(EXIT_FILE, "cannot exchange %s and %s: %s\n", temp_path, db_path,
                 strerror(errno));
        }
        installed();
        set_litter(old_path);
        release_ending_signals(&old_mask);

        if (!remove_database_files(old_path))
            warn("cannot remove the old database in %s\n", old_path);
        litter_set = 0;
        remove_cleanup(remove_litter);
        close(old_lock);
        return;
    }
}
