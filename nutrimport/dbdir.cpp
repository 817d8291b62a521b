#include "dbdir.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "records.h"

static char db_path[PATH_SIZE];
static char temp_path[PATH_SIZE];
static bool db_exists;
static bool temp_made;
static bool installed;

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
        db_exists = false;
        return;
    }
    if (S_ISLNK(st.st_mode))
        fail(EXIT_FILE, "%s is a symbolic link; name the directory itself\n", db_path);
    if (!S_ISDIR(st.st_mode))
        fail(EXIT_FILE, "%s exists and is not a directory\n", db_path);
    db_exists = true;

    // Replacing the directory must not lose anything but a database that
    // an import wrote: no alias or meal file, no name overrides.
    DIR *d = opendir(db_path);
    if (!d)
        fail(EXIT_FILE, "%s: %s\n", db_path, strerror(errno));
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        char file[PATH_SIZE];
        make_path(file, "%s/%s", db_path, e->d_name);
        if (!is_database_file(e->d_name) || lstat(file, &st) != 0 || !S_ISREG(st.st_mode)) {
            // The entry goes with the directory stream.
            char name[PATH_SIZE];
            snprintf(name, sizeof name, "%s", e->d_name);
            closedir(d);
            fail(EXIT_FILE,
                 "%s holds %s, which is no file of an imported database; "
                 "remove it or import into another directory\n",
                 db_path, name);
        }
        if (strcmp(e->d_name, OVERRIDE_FILE_NAME) == 0 &&
            !file_holds(file, OVERRIDE_FILE_TEXT)) {
            closedir(d);
            fail(EXIT_FILE,
                 "%s holds name overrides; move it away or import into another directory\n",
                 file);
        }
    }
    closedir(d);
}

void create_database_dir()
{
    make_path(temp_path, "%s.tmpXXXXXX", db_path);
    if (!mkdtemp(temp_path))
        fail(EXIT_FILE, "cannot create %s: %s\n", temp_path, strerror(errno));
    temp_made = true;
    // mkdtemp keeps the directory private; the database is for everyone
    // that the user's umask lets in.
    mode_t mask = umask(0);
    umask(mask);
    if (chmod(temp_path, 0777 & ~mask) != 0)
        fail(EXIT_FILE, "cannot change the mode of %s: %s\n", temp_path, strerror(errno));
}

// The stream buffers of the files of one import, static and large, so
// that the data files go out in few writes.  A file opened beyond them
// gets the stream's own buffer.
constexpr int STREAM_BUFFER_COUNT = DATA_FILE_COUNT + 2;
constexpr size_t STREAM_BUFFER_SIZE = 65536;
static char stream_buffers[STREAM_BUFFER_COUNT][STREAM_BUFFER_SIZE];
static int stream_buffers_used;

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
    if (stream_buffers_used < STREAM_BUFFER_COUNT &&
        setvbuf(file->stream, stream_buffers[stream_buffers_used], _IOFBF,
                STREAM_BUFFER_SIZE) == 0)
        stream_buffers_used++;
}

void put_bytes(OutFile *file, const char *text, size_t length)
{
    if (fwrite(text, 1, length, file->stream) != length)
        fail(EXIT_FILE, "cannot write %s: %s\n", file->path, strerror(errno));
    file->position += static_cast<long>(length);
}

// The waits for the disk that do not depend on each other are spread over
// threads, so that they overlap and hide behind the reading of the
// release: each file written is synced by a thread of its own from the
// moment it is complete, and the files of a replaced database are
// unlinked by a few threads.  Each fsync ends in a flush and each unlink
// in a discard, for which the disk takes its time.
constexpr int WAIT_THREAD_COUNT = 8;
constexpr size_t WAIT_THREAD_STACK_SIZE = 65536;
// Files handled in one go.
constexpr int BATCH_SIZE = 32;

// Every wait is short, and a thread for one needs little stack.
static bool start_thread(pthread_t *thread, void *(*run)(void *), void *arg)
{
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0)
        return pthread_create(thread, nullptr, run, arg) == 0;
    pthread_attr_setstacksize(&attr, WAIT_THREAD_STACK_SIZE);
    bool started = pthread_create(thread, &attr, run, arg) == 0;
    pthread_attr_destroy(&attr);
    return started;
}

static int job_count;
static std::atomic<int> next_job;
static void (*job_work)(int);

static void *take_jobs(void *)
{
    for (;;) {
        int i = next_job.fetch_add(1);
        if (i >= job_count)
            return nullptr;
        job_work(i);
    }
}

// Runs work(0) to work(count - 1), in threads as far as they can be had,
// and returns when every one has ended.
static void run_in_parallel(int count, void (*work)(int))
{
    job_count = count;
    next_job = 0;
    job_work = work;
    pthread_t threads[WAIT_THREAD_COUNT - 1];
    int started = 0;
    // This thread takes jobs too; one that cannot be started leaves its
    // share to the others.
    while (started < WAIT_THREAD_COUNT - 1 && started < count - 1 &&
           start_thread(&threads[started], take_jobs, nullptr))
        started++;
    take_jobs(nullptr);
    for (int i = 0; i < started; i++)
        pthread_join(threads[i], nullptr);
}

// The thread of a file being written out: it sets only sync_errno, which
// no one reads before the thread has been joined.
static void *sync_file(void *arg)
{
    OutFile *file = static_cast<OutFile *>(arg);
    file->sync_errno = fsync(file->sync_fd) == 0 ? 0 : errno;
    return nullptr;
}

// Every file given a thread of its own, so that a failed run can wait for
// the threads before it removes the files.
constexpr int MAX_FILES_SYNCED = 64;
static OutFile *files_synced[MAX_FILES_SYNCED];
static int files_synced_count;

static void join_sync_thread(OutFile *file)
{
    if (file->syncing)
        pthread_join(file->sync_thread, nullptr);
    file->syncing = false;
}

void complete_output(OutFile *file)
{
    if (file->syncing)
        return;
    // A file that cannot be flushed, or a thread that cannot be had,
    // leaves the work to close_outputs, which reports the failure.
    if (files_synced_count == MAX_FILES_SYNCED || fflush(file->stream) != 0 ||
        ferror(file->stream))
        return;
    file->sync_fd = fileno(file->stream);
    file->sync_errno = 0;
    file->syncing = start_thread(&file->sync_thread, sync_file, file);
    if (file->syncing)
        files_synced[files_synced_count++] = file;
}

void close_outputs(OutFile *files, int count)
{
    // Every file's writing out starts before the first wait; those that
    // were complete early may be done already.
    for (int i = 0; i < count; i++)
        complete_output(&files[i]);
    for (int i = 0; i < count; i++) {
        OutFile *file = &files[i];
        FILE *f = file->stream;
        file->stream = nullptr;
        bool ok;
        int saved;
        if (file->syncing) {
            join_sync_thread(file);
            ok = file->sync_errno == 0;
            saved = file->sync_errno;
        } else {
            ok = fflush(f) == 0 && !ferror(f) && fsync(fileno(f)) == 0;
            saved = errno;
        }
        if (fclose(f) != 0 && ok) {
            ok = false;
            saved = errno;
        }
        if (!ok)
            fail(EXIT_FILE, "cannot write %s: %s\n", file->path, strerror(saved));
    }
}

// The files of a batch being removed, and whether each one stays.
static char unlink_paths[BATCH_SIZE][PATH_SIZE];
static bool unlink_failed[BATCH_SIZE];

static void unlink_one(int i)
{
    unlink_failed[i] = unlink(unlink_paths[i]) != 0;
}

static bool unlink_batch(int n)
{
    run_in_parallel(n, unlink_one);
    bool ok = true;
    for (int i = 0; i < n; i++)
        ok = ok && !unlink_failed[i];
    return ok;
}

// Removes every file of dir and dir itself; false when something stays.
static bool remove_dir(const char *dir, bool only_database_files)
{
    DIR *d = opendir(dir);
    if (!d)
        return false;
    bool ok = true;
    int n = 0;
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        int length = snprintf(unlink_paths[n], PATH_SIZE, "%s/%s", dir, e->d_name);
        if (length < 0 || length >= PATH_SIZE ||
            (only_database_files && !is_database_file(e->d_name))) {
            ok = false;
            continue;
        }
        if (++n == BATCH_SIZE) {
            ok = unlink_batch(n) && ok;
            n = 0;
        }
    }
    closedir(d);
    ok = unlink_batch(n) && ok;
    return rmdir(dir) == 0 && ok;
}

void install_database()
{
    if (!db_exists) {
        if (rename(temp_path, db_path) != 0)
            fail(EXIT_FILE, "cannot rename %s to %s: %s\n", temp_path, db_path, strerror(errno));
        installed = true;
        return;
    }
    // The old directory steps aside under a name of its own, so that DBDIR
    // always names a whole database, the old one or the new.
    char old_path[PATH_SIZE];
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
    installed = true;
    if (!remove_dir(old_path, true))
        warn("cannot remove the old database in %s\n", old_path);
}

void discard_database()
{
    for (int i = 0; i < files_synced_count; i++)
        join_sync_thread(files_synced[i]);
    if (!temp_made || installed)
        return;
    temp_made = false;
    remove_dir(temp_path, false);
}
