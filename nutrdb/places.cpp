#include "places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "errors.h"
#include "replace.h"
#include "shared_data.h"
#include "text.h"

#ifndef NUTR_BIN_DIR
#define NUTR_BIN_DIR "/usr/local/bin"
#endif

namespace {

std::string home_dir()
{
    const char *home = getenv("HOME");
    if (!home || !*home)
        fail(EXIT_BAD, "HOME is not set; set NUTRDB to the database directory\n");
    return home;
}

bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_executable(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// The remembered directory, empty when nothing is remembered.  Another
// user must not choose the store a diary entry goes to, so the file is
// read only through links of the user's own (the rule of every file the
// programs write, resolve_own_links) and only when it is the user's or
// root's: a group-writable or shared configuration directory may hold a
// link or a file that someone else planted.
std::string remembered_database()
{
    std::string name = config_file();
    char target[PATH_MAX];
    if (!resolve_own_links(name.c_str(), target, sizeof target)) {
        if (errno == EPERM)
            fail(EXIT_FILE,
                 "%s is a link of another user's, which is not followed; remove it or set NUTRDB\n",
                 name.c_str());
        fail(EXIT_FILE, "can't read %s: %s\n", name.c_str(), error_text(errno));
    }
    // No link, as the last part of the name, between the look and the open.
    int fd = open_regular(target, O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        if (errno == ENOENT)
            return "";
        fail(EXIT_FILE, "can't read %s: %s\n", name.c_str(), error_text(errno));
    }
    struct stat st;
    if (fstat(fd, &st) != 0)
        fail(EXIT_FILE, "can't read %s: %s\n", name.c_str(), error_text(errno));
    if (st.st_uid != geteuid() && st.st_uid != 0)
        fail(EXIT_FILE, "%s belongs to another user and is not read; remove it or set NUTRDB\n",
             name.c_str());
    char buf[PATH_MAX + 2];
    ssize_t n = read(fd, buf, sizeof buf - 1);
    int err = errno;
    close(fd);
    if (n < 0)
        fail(EXIT_FILE, "can't read %s: %s\n", name.c_str(), error_text(err));
    buf[n] = '\0';
    std::string dir(buf, strcspn(buf, "\n"));
    if (dir.empty() || dir[0] != '/')
        fail(EXIT_FILE, "%s does not hold a database directory; run nutrdb init again\n",
             name.c_str());
    return dir;
}

void make_dirs(const std::string &path)
{
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
                fail(EXIT_FILE, "can't make %s: %s\n", part.c_str(), error_text(errno));
        }
    }
}

}  // namespace

std::string default_database_dir()
{
    const char *db = getenv("NUTRDB");
    if (db && *db)
        return db;
    return home_dir() + "/.nutrscan";
}

DatabasePlace database_place()
{
    const char *db = getenv("NUTRDB");
    if (db && *db)
        return {db, FROM_NUTRDB};
    std::string dir = remembered_database();
    if (!dir.empty())
        return {dir, REMEMBERED};
    return {home_dir() + "/.nutrscan", DEFAULT_DIR};
}

std::string database_dir()
{
    std::string dir = database_place().dir;
    if (!is_dir(dir))
        fail(EXIT_FILE, "no database in %s; make one with: nutrdb init\n", dir.c_str());
    return dir;
}

std::string config_file()
{
    const char *xdg = getenv("XDG_CONFIG_HOME");
    std::string base = xdg && xdg[0] == '/' ? std::string(xdg) : home_dir() + "/.config";
    return base + "/nutrdb/database";
}

void check_rememberable(const std::string &dir)
{
    if (dir.find('\n') != std::string::npos)
        fail(EXIT_BAD, "can't remember %s: its name holds a line end (set NUTRDB to it instead); "
                       "nothing is changed\n",
             dir.c_str());
}

void remember_database(const std::string &dir, const std::function<void()> &confirm)
{
    check_rememberable(dir);
    std::string name = config_file();
    make_dirs(name.substr(0, name.rfind('/')));
    Replacement r;
    if (!begin_replacement(r, name.c_str()))
        fail(EXIT_FILE, "can't write %s: %s\n", name.c_str(), error_text(errno));
    if (fprintf(r.stream, "%s\n", dir.c_str()) < 0) {
        int err = errno;
        abandon_replacement(r);
        fail(EXIT_FILE, "can't write %s: %s\n", name.c_str(), error_text(err));
    }
    if (confirm)
        confirm();
    if (!commit_replacement(r))
        fail(EXIT_FILE, "can't write %s: %s\n", name.c_str(), error_text(errno));
}

std::string data_dir()
{
    const char *env = getenv("NUTRDB_DATA");
    if (env && *env && is_dir(std::string(env) + "/db"))
        return env;
    std::string dir = shared_data_dir("db");
    if (!dir.empty())
        return dir;
    if (env && *env)
        fail(EXIT_FILE, "NUTRDB_DATA=%s holds no db directory\n", env);
    fail(EXIT_FILE, "can't find the bundled databases (%s/db); set NUTRDB_DATA\n",
         installed_data_dir());
}

std::string program_path(const std::string &name)
{
    std::string here = program_dir();
    std::string candidates[] = {
        here.empty() ? std::string() : here + "/" + name,
        here.empty() ? std::string() : here + "/../" + name + "/" + name,
        std::string(NUTR_BIN_DIR) + "/" + name,
    };
    for (const std::string &path : candidates)
        if (!path.empty() && is_executable(path))
            return path;
    return "";
}
