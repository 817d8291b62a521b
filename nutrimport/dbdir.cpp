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

#include "install.h"
#include "records.h"
#include "table_errors.h"

static char db_path[PATH_SIZE];
static char build_path[PATH_SIZE];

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
// one directory at once.
static bool remove_database_files(const char *dir)
{
    bool ok = true;
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        char path[PATH_SIZE];
        make_path(path, "%s/%s", dir, database_file_name(i));
        if (unlink(path) != 0 && errno != ENOENT)
            ok = false;
    }
    return rmdir(dir) == 0 || errno == ENOENT ? ok : false;
}

// DBDIR, when this run made it: every end of the run but an installed
// database removes it again.  The cleanup may run in a signal handler.
static volatile sig_atomic_t made_db_dir;

static void remove_made_db_dir()
{
    if (made_db_dir) {
        made_db_dir = 0;
        rmdir(db_path);
    }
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
        // Other runs' builds; the dead ones go when this run's begins.
        if (is_install_name(e->d_name))
            continue;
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

// DBDIR without the slashes at its end, and the update lock the caller
// holds on it (-1 for none).
static void set_database_dir(const char *path)
{
    size_t n = strlen(path);
    if (n >= PATH_SIZE - 16)
        fail(EXIT_BAD, "path too long: %s\n", path);
    memcpy(db_path, path, n + 1);
    while (n > 1 && db_path[n - 1] == '/')
        db_path[--n] = '\0';
}

static int update_lock = -1;

void use_database_dir(const char *path, int held_lock)
{
    set_database_dir(path);
    update_lock = held_lock;
}

void check_database_dir(const char *path)
{
    set_database_dir(path);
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
        finish_interrupted_install(db_path, -1);
        check_contents(db_path);
    }
    remove_dead_runs_beside();
}

void create_database_dir()
{
    add_cleanup(remove_made_db_dir);
    // A signal finds DBDIR either not made or noted.
    sigset_t old_mask;
    hold_ending_signals(&old_mask);
    bool made = mkdir(db_path, 0777) == 0;
    int saved = errno;
    if (made)
        made_db_dir = 1;
    release_ending_signals(&old_mask);
    if (!made && saved != EEXIST)
        fail(EXIT_FILE, "cannot create %s: %s\n", db_path, strerror(saved));
    const char *build = begin_build(db_path, update_lock);
    make_path(build_path, "%s", build);
}

void database_file_path(const char *name, char *path)
{
    make_path(path, "%s/%s", build_path, name);
}

void open_output(OutFile *file, const char *name)
{
    make_path(file->path, "%s/%s", build_path, name);
    file->position = 0;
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

void close_outputs(OutFile *files, int count)
{
    for (int i = 0; i < count; i++) {
        OutFile *file = &files[i];
        FILE *f = file->stream;
        bool ok = fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0;
        int saved = errno;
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

void install_database()
{
    install_build();
    made_db_dir = 0;
    remove_cleanup(remove_made_db_dir);
}
