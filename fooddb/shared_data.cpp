#include "shared_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "errors.h"

#ifndef NUTR_DATA_DIR
#define NUTR_DATA_DIR "/usr/local/share/nutrscan"
#endif
#ifndef NUTR_SOURCE_DATA_DIR
#define NUTR_SOURCE_DATA_DIR ""
#endif

std::string program_dir()
{
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    path[n] = '\0';
    char *slash = strrchr(path, '/');
    if (!slash)
        return "";
    *slash = '\0';
    return path;
}

static bool is_dir(const std::string &path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string shared_data_dir(const char *part)
{
    std::string here = program_dir();
    // A program run from the build tree (build/nutrdb/nutrdb) takes the
    // data of the sources it was built from, not those of an older install.
    bool in_build_tree = !here.empty() && access((here + "/../CMakeCache.txt").c_str(), F_OK) == 0;
    std::string candidates[] = {
        in_build_tree ? std::string(NUTR_SOURCE_DATA_DIR) : std::string(),
        here.empty() ? std::string() : here + "/../share/nutrscan",
        NUTR_DATA_DIR,
    };
    for (const std::string &dir : candidates)
        if (!dir.empty() && is_dir(dir + "/" + part))
            return dir;
    return "";
}

const char *installed_data_dir()
{
    return NUTR_DATA_DIR;
}

std::string data_dir_of(const char *part, const char *variable, const char *what)
{
    const char *env = getenv(variable);
    if (env && *env)
        return env;
    std::string data = shared_data_dir(part);
    if (data.empty())
        fail(EXIT_FILE, "cannot find %s (%s/%s); set %s\n", what, installed_data_dir(), part, variable);
    return data + "/" + part;
}
