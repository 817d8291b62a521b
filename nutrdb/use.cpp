// use and where: which database directory the commands work in, chosen
// and told.
#include <sys/stat.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "commands.h"
#include "errors.h"
#include "format.h"
#include "places.h"
#include "shown.h"
#include "text.h"

namespace {

// The absolute name of a directory that holds a database: its reference
// store.  A name that is no directory, or one without a store, is bad
// input; one that cannot be looked into is a fault of the file system.
std::string database_named(const std::string &dir)
{
    struct stat st;
    if (stat(dir.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            fail(EXIT_BAD, "no directory %s; nothing is changed\n", dir.c_str());
        fail(EXIT_FILE, "can't read %s: %s; nothing is changed\n", dir.c_str(), error_text(errno));
    }
    if (!S_ISDIR(st.st_mode))
        fail(EXIT_BAD, "%s is not a directory; nothing is changed\n", dir.c_str());
    std::string store = dir + "/" + STORE_FILE_NAME;
    if (stat(store.c_str(), &st) != 0) {
        if (errno == ENOENT)
            fail(EXIT_BAD, "%s holds no database (no %s); make one with: nutrdb init %s\n",
                 dir.c_str(), STORE_FILE_NAME, dir.c_str());
        fail(EXIT_FILE, "can't read %s: %s; nothing is changed\n", store.c_str(), error_text(errno));
    }
    if (!S_ISREG(st.st_mode))
        fail(EXIT_BAD, "%s holds no database (%s is not a file); nothing is changed\n", dir.c_str(),
             STORE_FILE_NAME);
    char resolved[PATH_MAX];
    if (!realpath(dir.c_str(), resolved))
        fail(EXIT_FILE, "can't read %s: %s; nothing is changed\n", dir.c_str(), error_text(errno));
    return resolved;
}

// The name of the store's source ("Indian Food Composition Tables 2017
// ..."), read as every command reads the store.
std::string source_name_of(const std::string &dir)
{
    Store store;
    open_store(store, dir);
    std::string name = reference_source_name(store.reference);
    close_store(store);
    return name;
}

// The NUTRDB that stands in the place of a remembered dir, empty when it
// is not set or names dir itself.
std::string overriding_nutrdb(const std::string &dir)
{
    const char *env = getenv("NUTRDB");
    if (!env || !*env)
        return "";
    char resolved[PATH_MAX];
    if (realpath(env, resolved) && dir == resolved)
        return "";
    return env;
}

const char *reason_name(DatabaseReason reason)
{
    switch (reason) {
    case FROM_NUTRDB:
        return "NUTRDB";
    case REMEMBERED:
        return "remembered";
    case DEFAULT_DIR:
        return "default";
    }
    assert(!"a reason without a name");
    return "";
}

bool holds_store(const std::string &dir)
{
    struct stat st;
    return stat((dir + "/" + STORE_FILE_NAME).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

void run_use(const std::vector<std::string> &args)
{
    Args a = parse_args("use", args, {});
    if (a.words.size() != 1)
        usage_error("use", "use takes one database directory");
    if (a.words[0].empty())
        usage_error("use", "the directory is empty");
    check_rememberable(a.words[0]);
    std::string dir = database_named(a.words[0]);
    std::string source = source_name_of(dir);
    std::string nutrdb = overriding_nutrdb(dir);
    // The directory is remembered only once the line that tells it is out.
    remember_database(dir, [&] {
        if (nutrdb.empty())
            printf("Now using the database in %s (%s)\n", shown(dir).c_str(), shown(source).c_str());
        else
            printf("Remembered the database in %s (%s); NUTRDB=%s is used in its place while it is "
                   "set\n",
                   shown(dir).c_str(), shown(source).c_str(), shown(nutrdb).c_str());
        if (!standard_output_written())
            fail(EXIT_FILE, "Can't write to standard output! Nothing is remembered.\n");
    });
}

void run_where(const std::vector<std::string> &args)
{
    Args a = parse_args("where", args, {"format"});
    if (!a.words.empty())
        usage_error("where", "where takes no arguments");
    DatabasePlace place = database_place();
    std::string config = place.reason == REMEMBERED ? config_file() : "";
    bool exists = holds_store(place.dir);
    std::string source, source_name;
    if (exists) {
        Store store;
        open_store(store, place.dir);
        source = reference_source(store.reference);
        source_name = reference_source_name(store.reference);
        close_store(store);
    }
    const char *reason = reason_name(place.reason);
    if (a.format == FORMAT_JSON) {
        write_json({{"directory", place.dir},
                    {"reason", reason},
                    {"config", place.reason == REMEMBERED ? nlohmann::json(config) : nlohmann::json()},
                    {"source", exists ? nlohmann::json(source) : nlohmann::json()},
                    {"source_name", exists ? nlohmann::json(source_name) : nlohmann::json()},
                    {"exists", exists}});
    } else if (a.format == FORMAT_CSV) {
        Table t;
        for (const char *heading : {"directory", "reason", "config", "source", "source_name", "exists"})
            t.columns.push_back({heading, false, false});
        t.rows.push_back({place.dir, reason, config, source, source_name, exists ? "true" : "false"});
        write_csv(t);
    } else {
        std::string why = place.reason == FROM_NUTRDB ? "NUTRDB is set"
                          : place.reason == REMEMBERED
                              ? "remembered in " + config + " (by nutrdb init or nutrdb use)"
                              : "the default: NUTRDB is not set and nothing is remembered";
        write_line(shown("Database: " + place.dir));
        write_line(shown("Why:      " + why));
        write_line(shown("Source:   " + (exists ? source_name + " (" + source + ")"
                                                : "none: no database there; make one with nutrdb init")));
    }
}
