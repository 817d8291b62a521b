#include "replace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "errors.h"
#include "shown.h"
#include "text.h"

// Links followed before a path is given up on, as the system does.
static const int LINK_LIMIT = 40;

static bool copy_path(char *dst, const char *src, size_t size)
{
    size_t n = strlen(src);
    if (n >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(dst, src, n + 1);
    return true;
}

bool resolve_own_links(const char *path, char *target, size_t size)
{
    if (!copy_path(target, path, size))
        return false;
    char link[PATH_MAX];
    for (int links = 0;; links++) {
        struct stat st;
        if (lstat(target, &st) != 0 || !S_ISLNK(st.st_mode))
            return true;
        if (st.st_uid != geteuid()) {
            errno = EPERM;
            return false;
        }
        if (links == LINK_LIMIT) {
            errno = ELOOP;
            return false;
        }
        ssize_t n = readlink(target, link, sizeof link);
        if (n <= 0 || n >= static_cast<ssize_t>(sizeof link)) {
            errno = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link[n] = '\0';
        if (link[0] == '/') {
            if (!copy_path(target, link, size))
                return false;
            continue;
        }
        // A relative link is read from the directory that holds it.
        char *slash = strrchr(target, '/');
        size_t dir_length = slash ? static_cast<size_t>(slash - target) + 1 : 0;
        if (dir_length + static_cast<size_t>(n) >= size) {
            errno = ENAMETOOLONG;
            return false;
        }
        memcpy(target + dir_length, link, static_cast<size_t>(n) + 1);
    }
}

// The directory part of path into dir: "." for a bare name.
static bool directory_of(const char *path, char *dir, size_t size)
{
    const char *slash = strrchr(path, '/');
    if (slash == nullptr)
        return copy_path(dir, ".", size);
    size_t n = slash == path ? 1 : static_cast<size_t>(slash - path);
    if (n >= size) {
        errno = ENAMETOOLONG;
        return false;
    }
    memcpy(dir, path, n);
    dir[n] = '\0';
    return true;
}

// The named temporary files of the replacements under way, which a
// signal that ends the program removes.
constexpr int MAX_REPLACEMENTS = 4;
static Replacement *volatile under_way[MAX_REPLACEMENTS];

static void remove_temporary_files()
{
    for (int i = 0; i < MAX_REPLACEMENTS; i++) {
        Replacement *r = under_way[i];
        if (r != nullptr && r->temp[0] != '\0')
            unlink(r->temp);
        under_way[i] = nullptr;
    }
}

static void watch(Replacement &r)
{
    bool first = true;
    for (int i = 0; i < MAX_REPLACEMENTS; i++)
        first = first && under_way[i] == nullptr;
    for (int i = 0; i < MAX_REPLACEMENTS; i++) {
        if (under_way[i] == nullptr) {
            under_way[i] = &r;
            break;
        }
    }
    if (first)
        add_cleanup(remove_temporary_files);
}

static void unwatch(Replacement &r)
{
    bool none = true;
    for (int i = 0; i < MAX_REPLACEMENTS; i++) {
        if (under_way[i] == &r)
            under_way[i] = nullptr;
        none = none && under_way[i] == nullptr;
    }
    if (none)
        remove_cleanup(remove_temporary_files);
}

// Gives the new file a name beside the target that no other file has:
// the target's name and six more characters.
static bool make_temp_name(Replacement &r, int fd)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    size_t length = strlen(r.target);
    if (length + 8 > sizeof r.temp) {
        errno = ENAMETOOLONG;
        return false;
    }
    char proc_path[64];
    snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
    unsigned long seed = static_cast<unsigned long>(getpid()) * 2654435761UL ^
                         static_cast<unsigned long>(time(nullptr)) ^
                         reinterpret_cast<unsigned long>(&r);
    for (int attempt = 0; attempt < 100; attempt++) {
        char name[PATH_MAX];
        memcpy(name, r.target, length);
        name[length] = '.';
        for (int i = 0; i < 6; i++) {
            seed = seed * 6364136223846793005UL + 1442695040888963407UL;
            name[length + 1 + i] = letters[(seed >> 33) % (sizeof letters - 1)];
        }
        name[length + 7] = '\0';
        // A signal finds the name either not linked yet or linked and
        // noted for removal; never another's file of that name noted.
        memcpy(r.temp, name, length + 8);
        sigset_t before;
        hold_ending_signals(&before);
        bool linked = linkat(AT_FDCWD, proc_path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
        int err = errno;
        if (linked)
            watch(r);
        release_ending_signals(&before);
        if (linked)
            return true;
        r.temp[0] = '\0';
        if (err != EEXIST) {
            errno = err;
            return false;
        }
    }
    errno = EEXIST;
    return false;
}

// Creates the new file in dir: unnamed where the system can (nothing is
// left of it if the program is killed), else under a temporary name.
static int create_new_file(Replacement &r, const char *dir)
{
    r.temp[0] = '\0';
    if (access("/proc/self/fd", X_OK) == 0) {
        int fd = open(dir, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
        if (fd >= 0)
            return fd;
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return -1;
    }
    size_t length = strlen(r.target);
    static const char suffix[] = ".XXXXXX";
    if (length + sizeof suffix > sizeof r.temp) {
        errno = ENAMETOOLONG;
        return -1;
    }
    char name[PATH_MAX];
    memcpy(name, r.target, length);
    memcpy(name + length, suffix, sizeof suffix);
    memcpy(r.temp, name, length + sizeof suffix);
    sigset_t before;
    hold_ending_signals(&before);
    int fd = mkostemp(r.temp, O_CLOEXEC);
    int err = errno;
    if (fd >= 0)
        watch(r);
    release_ending_signals(&before);
    if (fd < 0) {
        r.temp[0] = '\0';
        errno = err;
    }
    return fd;
}

// A signal finds the new file's name either noted and there, or neither.
static void remove_new_file(Replacement &r)
{
    if (r.temp[0] != '\0') {
        sigset_t before;
        hold_ending_signals(&before);
        unlink(r.temp);
        unwatch(r);
        release_ending_signals(&before);
        r.temp[0] = '\0';
    }
}

bool begin_replacement(Replacement &r, const char *path)
{
    r.fd = -1;
    r.stream = nullptr;
    r.temp[0] = '\0';
    if (!resolve_own_links(path, r.target, sizeof r.target))
        return false;
    struct stat st;
    r.existed = lstat(r.target, &st) == 0;
    if (r.existed) {
        if (!S_ISREG(st.st_mode)) {
            errno = S_ISDIR(st.st_mode) ? EISDIR : E_NOT_REGULAR;
            return false;
        }
        r.mode = st.st_mode & 0777;
        r.owner = st.st_uid;
        r.group = st.st_gid;
    } else {
        if (errno != ENOENT)
            return false;
        mode_t mask = umask(0);
        umask(mask);
        r.mode = 0666 & ~mask;
        r.owner = geteuid();
        r.group = getegid();
    }
    char dir[PATH_MAX];
    if (!directory_of(r.target, dir, sizeof dir))
        return false;
    r.fd = create_new_file(r, dir);
    if (r.fd < 0)
        return false;
    // The file goes back to its owner and group where the system lets us
    // (root, or a group we belong to); elsewhere it stays ours.  The bits
    // are set after it, since a change of owner may clear some of them.
    if (r.existed && (r.owner != geteuid() || r.group != getegid())) {
        if (fchown(r.fd, r.owner, r.group) != 0 && fchown(r.fd, static_cast<uid_t>(-1), r.group) != 0) {
            // Ours it stays.
        }
    }
    if (fchmod(r.fd, r.mode) != 0 || (r.stream = fdopen(r.fd, "w")) == nullptr) {
        int err = errno;
        close(r.fd);
        r.fd = -1;
        remove_new_file(r);
        errno = err;
        return false;
    }
    return true;
}

bool commit_replacement(Replacement &r)
{
    bool ok = fflush(r.stream) == 0 && !ferror(r.stream) && fsync(r.fd) == 0;
    // An unnamed file is named now: as the target itself when there is
    // none to replace, else beside it.
    bool in_place = false;
    if (ok && r.temp[0] == '\0') {
        if (!r.existed) {
            char proc_path[64];
            snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", r.fd);
            in_place = linkat(AT_FDCWD, proc_path, AT_FDCWD, r.target, AT_SYMLINK_FOLLOW) == 0;
        }
        if (!in_place)
            ok = make_temp_name(r, r.fd);
    }
    int err = errno;
    if (fclose(r.stream) != 0 && ok) {
        ok = false;
        err = errno;
    }
    r.stream = nullptr;
    r.fd = -1;
    // Once renamed, the name is the target's, and no longer noted for
    // removal by the time a signal can come.
    sigset_t before;
    hold_ending_signals(&before);
    if (ok && !in_place && rename(r.temp, r.target) != 0) {
        ok = false;
        err = errno;
    }
    if (ok && r.temp[0] != '\0') {
        unwatch(r);
        r.temp[0] = '\0';
    }
    release_ending_signals(&before);
    if (!ok) {
        if (in_place)
            unlink(r.target);
        remove_new_file(r);
        errno = err;
        return false;
    }
    return true;
}

void abandon_replacement(Replacement &r)
{
    if (r.stream != nullptr)
        fclose(r.stream);
    else if (r.fd >= 0)
        close(r.fd);
    r.stream = nullptr;
    r.fd = -1;
    remove_new_file(r);
}

// How long a run waits for the lock before it gives up, and how often it
// asks.
static const int LOCK_WAIT_SECONDS = 30;
static const long LOCK_POLL_NANOSECONDS = 2000000;

int take_update_lock(const char *target)
{
    char dir[PATH_MAX];
    if (!directory_of(target, dir, sizeof dir))
        return -1;
    int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    long waited = 0;
    const long limit = LOCK_WAIT_SECONDS * 1000000000L;
    while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || waited >= limit) {
            int err = errno;
            close(fd);
            errno = err == EWOULDBLOCK ? ETIMEDOUT : err;
            return -1;
        }
        struct timespec pause = {0, LOCK_POLL_NANOSECONDS};
        nanosleep(&pause, nullptr);
        waited += LOCK_POLL_NANOSECONDS;
    }
    return fd;
}

void release_update_lock(int lock)
{
    if (lock >= 0)
        close(lock);
}

int open_for_append(const char *path)
{
    char target[PATH_MAX];
    if (!resolve_own_links(path, target, sizeof target))
        return -1;
    int fd = open_regular(target, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW, 0666);
    // A FIFO that nobody reads refuses a writer that does not wait.
    struct stat st;
    if (fd < 0 && errno == ENXIO && lstat(target, &st) == 0 && !S_ISREG(st.st_mode))
        errno = E_NOT_REGULAR;
    return fd;
}

void replace_file_with(const std::string &path, const std::string &text)
{
    Replacement r;
    if (!begin_replacement(r, path.c_str()))
        fail(EXIT_FILE, "can't write %s: %s\n", shown(path).c_str(), error_text(errno));
    if (fwrite(text.data(), 1, text.size(), r.stream) != text.size()) {
        int error = errno;
        abandon_replacement(r);
        fail(EXIT_FILE, "can't write %s: %s\n", shown(path).c_str(), error_text(error));
    }
    if (!commit_replacement(r))
        fail(EXIT_FILE, "can't write %s: %s\n", shown(path).c_str(), error_text(errno));
}
