#include "terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>

static struct termios saved_settings;
static volatile sig_atomic_t settings_changed = 0;

void restore_terminal()
{
    if (settings_changed) {
        tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
        settings_changed = 0;
    }
}

// A signal while the terminal is in single-key mode: put it back, then let
// the signal end the program as it would have.
static void on_signal(int sig)
{
    restore_terminal();
    signal(sig, SIG_DFL);
    raise(sig);
}

static const int caught_signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

static int read_byte()
{
    unsigned char c;
    for (;;) {
        ssize_t n = read(STDIN_FILENO, &c, 1);
        if (n == 1)
            return c;
        if (n < 0 && errno == EINTR)
            continue;
        return -1;
    }
}

int read_key()
{
    struct termios raw;
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0)
        return read_byte();

    struct sigaction action {}, previous[sizeof caught_signals / sizeof caught_signals[0]];
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    for (unsigned i = 0; i < sizeof caught_signals / sizeof caught_signals[0]; i++)
        sigaction(caught_signals[i], &action, &previous[i]);

    raw = saved_settings;
    raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
    raw.c_lflag |= ECHO;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    settings_changed = 1;
    int key = -1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        key = read_byte();
    restore_terminal();

    for (unsigned i = 0; i < sizeof caught_signals / sizeof caught_signals[0]; i++)
        sigaction(caught_signals[i], &previous[i], nullptr);
    return key;
}
