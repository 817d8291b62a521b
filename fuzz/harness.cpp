#include "harness.h"

#include "errors.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

jmp_buf run_end;
bool run_end_armed;
int exit_code = -1;
char message[4096];

static char scratch[512];
static int home_fd = -1;
// Streams are watched from enter() to leave() only: the fuzzer's own are
// none of the code's business.
static bool watching;
static int stream_count;

void fault(const char *what)
{
    fprintf(stderr, "\nfuzz: %s\n", what);
    if (message[0] != '\0')
        fprintf(stderr, "fuzz: last message: %s\n", message);
    abort();
}

void record_message(const char *format, va_list args)
{
    vsnprintf(message, sizeof message, format, args);
    if (getenv("NUTR_FUZZ_VERBOSE"))
        fputs(message, stderr);
}

void end_of_run(int code, bool failure)
{
    if (!run_end_armed)
        fault("an error helper was called outside a guarded call");
    if (failure && (code < 1 || code > 2))
        fault("a failure ended with an exit code other than 1 or 2");
    if (failure && message[0] == '\0')
        fault("a failure ended without a message");
    if (!failure && (code < 0 || code > 2))
        fault("the run ended with an exit code outside 0 to 2");
    exit_code = code;
    run_end_armed = false;
    longjmp(run_end, 1);
}

static void remove_entries()
{
    DIR *d = opendir(".");
    if (!d)
        fault("cannot read the scratch directory");
    while (struct dirent *e = readdir(d)) {
        if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0)
            continue;
        if (unlink(e->d_name) != 0 && rmdir(e->d_name) != 0)
            fault("cannot empty the scratch directory");
    }
    closedir(d);
}

// At the end of the fuzzer's run; after a crash the directory stays, with
// the files of the input that crashed.
static void remove_scratch()
{
    if (fchdir(home_fd) == 0 && chdir(scratch) == 0) {
        remove_entries();
        if (fchdir(home_fd) == 0)
            rmdir(scratch);
    }
}

void enter()
{
    if (home_fd < 0) {
        home_fd = open(".", O_RDONLY | O_DIRECTORY);
        // A memory file system where there is one: the index run syncs
        // its file, which costs nothing there.
        const char *tmp = getenv("TMPDIR");
        if (!tmp || !*tmp)
            tmp = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        snprintf(scratch, sizeof scratch, "%s/nutr-fuzz-XXXXXX", tmp);
        if (home_fd < 0 || !mkdtemp(scratch))
            fault("cannot make the scratch directory");
        atexit(remove_scratch);
        // The programs' standard output is of no interest and only slows
        // the fuzzer down.
        if (!freopen("/dev/null", "w", stdout))
            fault("cannot send the standard output to /dev/null");
    }
    if (chdir(scratch) != 0)
        fault("cannot enter the scratch directory");
    remove_entries();
    stream_count = 0;
    watching = true;
}

void leave()
{
    watching = false;
    if (fchdir(home_fd) != 0)
        fault("cannot leave the scratch directory");
}

void write_file(const char *name, const uint8_t *data, size_t size)
{
    int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        fault("cannot write a scratch file");
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, data + done, size - done);
        if (n <= 0)
            fault("cannot write a scratch file");
        done += static_cast<size_t>(n);
    }
    if (close(fd) != 0)
        fault("cannot write a scratch file");
}

void write_text(const char *name, const char *text)
{
    write_file(name, reinterpret_cast<const uint8_t *>(text), strlen(text));
}

long read_file(const char *name, char *buf, size_t size)
{
    int fd = open(name, O_RDONLY);
    if (fd < 0)
        return -1;
    size_t done = 0;
    for (;;) {
        if (done == size) {
            close(fd);
            return -1;
        }
        ssize_t n = read(fd, buf + done, size - done);
        if (n < 0) {
            close(fd);
            return -1;
        }
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    close(fd);
    return static_cast<long>(done);
}

int count_files_with_prefix(const char *prefix)
{
    DIR *d = opendir(".");
    if (!d)
        fault("cannot read the scratch directory");
    int n = 0;
    size_t length = strlen(prefix);
    while (struct dirent *e = readdir(d)) {
        if (strncmp(e->d_name, prefix, length) == 0 && e->d_name[length] != '\0')
            n++;
    }
    closedir(d);
    return n;
}

// The streams the code under test has open.  The link wraps fopen, fdopen
// and fclose (-Wl,--wrap), so every stream of the code passes through here.
constexpr int MAX_STREAMS = 64;
static FILE *streams[MAX_STREAMS];

static void track(FILE *f)
{
    if (stream_count == MAX_STREAMS)
        fault("more streams open at once than any run needs");
    streams[stream_count++] = f;
}

static void untrack(FILE *f)
{
    for (int i = 0; i < stream_count; i++) {
        if (streams[i] == f) {
            streams[i] = streams[--stream_count];
            return;
        }
    }
}

int open_files()
{
    return stream_count;
}

}  // namespace fuzz

extern "C" {
FILE *__real_fopen(const char *path, const char *mode);
FILE *__real_fdopen(int fd, const char *mode);
int __real_fclose(FILE *f);
[[noreturn]] void __real_exit(int code);

FILE *__wrap_fopen(const char *path, const char *mode)
{
    FILE *f = __real_fopen(path, mode);
    if (f && fuzz::watching)
        fuzz::track(f);
    return f;
}

FILE *__wrap_fdopen(int fd, const char *mode)
{
    FILE *f = __real_fdopen(fd, mode);
    if (f && fuzz::watching)
        fuzz::track(f);
    return f;
}

int __wrap_fclose(FILE *f)
{
    fuzz::untrack(f);
    return __real_fclose(f);
}

// Every end of a run must go through the error helpers; a direct exit
// while the code under test runs would end the fuzzer instead.
void __wrap_exit(int code)
{
    if (fuzz::run_end_armed)
        fuzz::fault("exit() was called directly, not through the error helper");
    __real_exit(code);
}
}

namespace fuzz {

void close_open_files()
{
    while (stream_count > 0)
        __wrap_fclose(streams[stream_count - 1]);
}

}  // namespace fuzz

// fooddb's errors.cpp, which the fuzz build leaves out: the same
// messages, codes and cleanups, but the run jumps back to the target
// instead of ending the process, and nothing is done to the process's
// streams or signals.

constexpr int MAX_CLEANUPS = 8;
static Cleanup cleanups[MAX_CLEANUPS];
static int cleanup_count;

void start_program(const char *)
{
}

// No signal ends a fuzz run's input, so there is nothing to hold off.
void hold_ending_signals(sigset_t *)
{
}

void release_ending_signals(const sigset_t *)
{
}

void add_cleanup(Cleanup cleanup)
{
    if (cleanup_count < MAX_CLEANUPS)
        cleanups[cleanup_count++] = cleanup;
}

void remove_cleanup(Cleanup cleanup)
{
    for (int i = cleanup_count - 1; i >= 0; i--) {
        if (cleanups[i] == cleanup) {
            memmove(cleanups + i, cleanups + i + 1,
                    static_cast<size_t>(cleanup_count - i - 1) * sizeof cleanups[0]);
            cleanup_count--;
            return;
        }
    }
}

static void run_cleanups()
{
    while (cleanup_count > 0)
        cleanups[--cleanup_count]();
}

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fuzz::record_message(format, args);
    va_end(args);
    run_cleanups();
    fuzz::end_of_run(code, true);
}

void warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    fuzz::record_message(format, args);
    va_end(args);
}

void end_program(int code)
{
    run_cleanups();
    fuzz::end_of_run(code, false);
}

namespace fuzz {

// Descriptors below this are watched; a run opens a few at most.
constexpr int WATCHED_DESCRIPTORS = 1024;
static bool open_before[WATCHED_DESCRIPTORS];

void note_descriptors()
{
    for (int fd = 0; fd < WATCHED_DESCRIPTORS; fd++)
        open_before[fd] = fcntl(fd, F_GETFD) != -1;
}

int new_descriptors()
{
    int n = 0;
    for (int fd = 0; fd < WATCHED_DESCRIPTORS; fd++)
        n += !open_before[fd] && fcntl(fd, F_GETFD) != -1;
    return n;
}

int close_new_descriptors()
{
    int n = 0;
    for (int fd = 0; fd < WATCHED_DESCRIPTORS; fd++) {
        if (!open_before[fd] && fcntl(fd, F_GETFD) != -1) {
            close(fd);
            n++;
        }
    }
    return n;
}

}  // namespace fuzz
