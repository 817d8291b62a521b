#include "terminal.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>

#include "errors.h"

static struct termios saved_settings;

// Also run when a signal or an error ends the program while the terminal
// waits for a single key.
static void restore_terminal()
{
    tcsetattr(STDIN_FILENO, TCSANOW, &saved_settings);
}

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
    if (tcgetattr(STDIN_FILENO, &saved_settings) != 0)
        return read_byte();
    struct termios raw = saved_settings;
    raw.c_lflag &= static_cast<tcflag_t>(~ICANON);
    raw.c_lflag |= ECHO;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    add_cleanup(restore_terminal);
    int key = -1;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0)
        key = read_byte();
    restore_terminal();
    remove_cleanup(restore_terminal);
    return key;
}
