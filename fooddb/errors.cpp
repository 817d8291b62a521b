#include "errors.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <stdio_ext.h>
#include <string>

#include "shown.h"

static const char *message_prefix = "";
static bool messages_shown;

constexpr int MAX_CLEANUPS = 8;
static Cleanup cleanups[MAX_CLEANUPS];
static volatile sig_atomic_t cleanup_count;

// The signals that end a run after its cleanups.
static const int fatal_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static void fatal_signal_set(sigset_t *set)
{
    sigemptyset(set);
    for (int sig : fatal_signals)
        sigaddset(set, sig);
}

// They are held off while the list of cleanups changes or runs outside
// them, so that a cleanup is never run twice or missed.
void hold_ending_signals(sigset_t *before)
{
    sigset_t ending;
    fatal_signal_set(&ending);
    sigprocmask(SIG_BLOCK, &ending, before);
}

void release_ending_signals(const sigset_t *before)
{
    sigprocmask(SIG_SETMASK, before, nullptr);
}

void add_cleanup(Cleanup cleanup)
{
    sigset_t before;
    hold_ending_signals(&before);
    if (cleanup_count < MAX_CLEANUPS) {
        cleanups[cleanup_count] = cleanup;
        cleanup_count = cleanup_count + 1;
    }
    release_ending_signals(&before);
}

void remove_cleanup(Cleanup cleanup)
{
    sigset_t before;
    hold_ending_signals(&before);
    int n = cleanup_count;
    for (int i = n - 1; i >= 0; i--) {
        if (cleanups[i] == cleanup) {
            for (int j = i; j + 1 < n; j++)
                cleanups[j] = cleanups[j + 1];
            cleanup_count = n - 1;
            break;
        }
    }
    release_ending_signals(&before);
}

static void run_cleanups()
{
    sigset_t before;
    hold_ending_signals(&before);
    while (cleanup_count > 0) {
        cleanup_count = cleanup_count - 1;
        cleanups[cleanup_count]();
    }
    release_ending_signals(&before);
}

static void on_fatal_signal(int sig)
{
    run_cleanups();
    signal(sig, SIG_DFL);
    sigset_t just_this;
    sigemptyset(&just_this);
    sigaddset(&just_this, sig);
    sigprocmask(SIG_UNBLOCK, &just_this, nullptr);
    raise(sig);
}

// Writes all of n bytes to fd; false when the descriptor takes no more.
static bool write_all(int fd, const char *bytes, size_t n)
{
    while (n > 0) {
        ssize_t done = write(fd, bytes, n);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            return false;
        bytes += done;
        n -= static_cast<size_t>(done);
    }
    return true;
}

// A stream to a terminal that shows a control byte as a caret and the
// letter it stands for (^[ for escape, ^? for 127), so that no text from
// a file can move the cursor, set a title or reach the clipboard.
static ssize_t write_for_terminal(void *cookie, const char *bytes, size_t size)
{
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(cookie));
    char shown[2 * 256];
    size_t done = 0;
    while (done < size) {
        size_t n = 0;
        for (; done < size && n + 2 <= sizeof shown; done++) {
            unsigned char c = static_cast<unsigned char>(bytes[done]);
            if ((c < 32 && c != '\t' && c != '\n') || c == 127) {
                shown[n++] = '^';
                shown[n++] = static_cast<char>(c ^ 0x40);
            } else {
                shown[n++] = static_cast<char>(c);
            }
        }
        if (!write_all(fd, shown, n))
            return -1;
    }
    return static_cast<ssize_t>(size);
}

static FILE *terminal_stream(int fd)
{
    cookie_io_functions_t io = {};
    io.write = write_for_terminal;
    return fopencookie(reinterpret_cast<void *>(static_cast<intptr_t>(fd)), "w", io);
}

static void guard_standard_streams()
{
    for (int fd = 0; fd <= 2; fd++) {
        if (fcntl(fd, F_GETFD) == -1) {
            // Read-only on purpose: output to a closed stream must fail,
            // not vanish.
            int null_fd = open("/dev/null", O_RDONLY);
            if (null_fd >= 0 && null_fd != fd) {
                dup2(null_fd, fd);
                close(null_fd);
            }
        }
    }
}

void start_program(const char *prefix, int options)
{
    guard_standard_streams();
    message_prefix = prefix;
    messages_shown = (options & MESSAGES_SHOWN) != 0;
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    // A second signal waits until the cleanups are done.
    fatal_signal_set(&action.sa_mask);
    for (int sig : fatal_signals) {
        struct sigaction old;
        // A signal that the caller of the program ignores stays ignored.
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
    if (isatty(STDOUT_FILENO)) {
        FILE *shown = terminal_stream(STDOUT_FILENO);
        if (shown)
            stdout = shown;
    }
    if (isatty(STDERR_FILENO)) {
        FILE *shown = terminal_stream(STDERR_FILENO);
        if (shown) {
            setvbuf(shown, nullptr, _IONBF, 0);
            stderr = shown;
        }
    }
}

void end_quietly_when_reader_leaves()
{
    struct sigaction action = {};
    action.sa_handler = on_fatal_signal;
    fatal_signal_set(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

static void say(const char *format, va_list args)
{
    fputs(message_prefix, stderr);
    if (!messages_shown) {
        vfprintf(stderr, format, args);
        return;
    }
    va_list again;
    va_copy(again, args);
    int n = vsnprintf(nullptr, 0, format, again);
    va_end(again);
    if (n < 0)
        return;
    std::string text(static_cast<size_t>(n) + 1, '\0');
    vsnprintf(&text[0], text.size(), format, args);
    text.pop_back();
    // The line end that closes the message is no byte of a name.
    bool line_end = !text.empty() && text.back() == '\n';
    if (line_end)
        text.pop_back();
    std::string out = shown(text);
    if (line_end)
        out += '\n';
    fwrite(out.data(), 1, out.size(), stderr);
}

void fail(int code, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args);
    va_end(args);
    end_program(code);
}

void warn(const char *format, ...)
{
    va_list args;
    va_start(args, format);
    say(format, args);
    va_end(args);
}

void end_program(int code)
{
    run_cleanups();
    if (fflush(stdout) != 0 || ferror(stdout)) {
        fputs(message_prefix, stderr);
        fputs("Can't write to standard output!\n", stderr);
        if (code == 0)
            code = 1;
    }
    fflush(stderr);
    exit(code);
}

bool standard_output_written()
{
    if (fflush(stdout) == 0 && !ferror(stdout))
        return true;
    __fpurge(stdout);
    clearerr(stdout);
    return false;
}
