// init, run and import: the database directory and the programs that
// work in it.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "commands.h"
#include "errors.h"
#include "format.h"
#include "import.h"
#include "index_run.h"
#include "install.h"
#include "places.h"
#include "replace.h"
#include "shown.h"
#include "text.h"

namespace {

// The names in a directory that fit a test, sorted; none when it does not
// exist.  A directory that cannot be read ends the run, so that nothing
// is taken for empty that is not.
std::vector<std::string> names_in(const std::string &dir, bool (*fits)(const std::string &))
{
    std::vector<std::string> names;
    DIR *d = opendir(dir.c_str());
    if (!d) {
        if (errno == ENOENT)
            return names;
        fail(EXIT_FILE, "can't read %s: %s; nothing is changed\n", shown(dir).c_str(),
             error_text(errno));
    }
    for (;;) {
        errno = 0;
        struct dirent *e = readdir(d);
        if (e == nullptr)
            break;
        std::string name = e->d_name;
        if (fits(name))
            names.push_back(name);
    }
    int err = errno;
    closedir(d);
    if (err != 0)
        fail(EXIT_FILE, "can't read %s: %s; nothing is changed\n", shown(dir).c_str(),
             error_text(err));
    std::sort(names.begin(), names.end());
    return names;
}

bool is_rda_file(const std::string &name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".rda") == 0;
}

bool exists(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// The first file of a database or of the user's in dir, empty when there
// is none: any of them may hold the user's edits or diary.
std::string database_file_in(const std::string &dir)
{
    for (int i = 0; i < DATABASE_FILE_COUNT; i++)
        if (exists(dir + "/" + database_file_name(i)))
            return database_file_name(i);
    for (const char *name : {ALIAS_FILE_NAME, "meal", "rda", PERSONAL_STORE_FILE_NAME})
        if (exists(dir + "/" + name))
            return name;
    return "";
}

// What init made, taken away again when it cannot finish.
std::vector<std::string> made_files;
std::vector<std::string> made_dirs;

// Also at a signal that ends the run: the lists only change with those
// signals held off (note_made).
void undo_init()
{
    for (auto f = made_files.rbegin(); f != made_files.rend(); ++f)
        unlink(f->c_str());
    for (auto d = made_dirs.rbegin(); d != made_dirs.rend(); ++d)
        rmdir(d->c_str());
}

// The cleanup undo_init, registered by run_init, takes back what was made.
[[noreturn]] void init_failed(const char *what, const std::string &path, int err)
{
    fail(EXIT_FILE, "can't %s %s: %s; nothing is changed\n", what, path.c_str(), error_text(err));
}

void make_dir(const std::string &path)
{
    sigset_t before;
    hold_ending_signals(&before);
    bool made = mkdir(path.c_str(), 0755) == 0;
    int err = errno;
    if (made)
        made_dirs.push_back(path);
    release_ending_signals(&before);
    if (!made && err != EEXIST)
        init_failed("make", path, err);
}

// Copies the regular file from into to, which must not exist yet, and
// writes it out to the disk.  False when that fails: failed is the path
// that could not be read or written, err the reason; created tells
// whether to was made.
bool copy_new_file(const std::string &from, const std::string &to, bool &created,
                   std::string &failed, int &err)
{
    created = false;
    int in = open_regular(from.c_str(), O_RDONLY);
    if (in < 0) {
        failed = from, err = errno;
        return false;
    }
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (out < 0) {
        failed = to, err = errno;
        close(in);
        return false;
    }
    created = true;
    char buf[65536];
    for (;;) {
        ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n < 0) {
                failed = from, err = errno;
                close(in);
                close(out);
                return false;
            }
            break;
        }
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(out, buf + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                failed = to, err = errno;
                close(in);
                close(out);
                return false;
            }
            done += w;
        }
    }
    close(in);
    if (fsync(out) != 0 || close(out) != 0) {
        failed = to, err = errno;
        return false;
    }
    return true;
}

void copy_file(const std::string &from, const std::string &to)
{
    bool created;
    std::string failed;
    int err;
    // A file made is noted before a signal can come.
    sigset_t before;
    hold_ending_signals(&before);
    bool copied = copy_new_file(from, to, created, failed, err);
    if (created)
        made_files.push_back(to);
    release_ending_signals(&before);
    if (!copied)
        init_failed(failed == from ? "read" : "write", failed, err);
}

// A file of the new database: the install takes it back when the run
// ends before it is in place.
void copy_into_build(const std::string &from, const std::string &to)
{
    bool created;
    std::string failed;
    int err;
    if (!copy_new_file(from, to, created, failed, err))
        init_failed(failed == from ? "read" : "write", failed, err);
}

// Notes a path as init's, with no signal between.
void note_made_file(const std::string &path)
{
    sigset_t before;
    hold_ending_signals(&before);
    made_files.push_back(path);
    release_ending_signals(&before);
}

// The system's programs by their path; any other name is left to PATH.
std::string program_to_run(const std::string &name)
{
    if (name == "nutrscan" || name == "tabulix" || name == "nutrimport") {
        std::string path = program_path(name);
        if (!path.empty())
            return path;
    }
    return name;
}

std::string absolute(const std::string &path)
{
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) {
        int err = errno;
        fail(EXIT_FILE, "can't find %s: %s\n", shown(path).c_str(), error_text(err));
    }
    return resolved;
}

}  // namespace

void run_init(const std::vector<std::string> &args)
{
    Args a = parse_args("init", args, {"from"});
    if (a.words.size() > 1)
        usage_error("init", "init takes one directory");
    std::string source = a.from.empty() ? "usda" : a.from;
    if (source != "usda" && source != "ifct")
        usage_error("init", "--from takes usda or ifct, not \"" + source + "\"");
    std::string db = a.words.empty() ? default_database_dir() : a.words[0];
    if (db.empty())
        usage_error("init", "the directory is empty");
    check_rememberable(db);

    // A database that a dead run left half in place counts as one.
    finish_interrupted_install(db.c_str(), -1);
    std::string found = database_file_in(db);
    if (!found.empty())
        fail(EXIT_FILE, "%s already holds a database (%s); nothing is changed\n", db.c_str(),
             found.c_str());
    std::string shared = data_dir();
    std::string from = shared + (source == "usda" ? "/db" : "/db-ifct");
    // The bundle holds every file of a database but the index, which is
    // made here from the data files as they are copied.
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        const char *name = database_file_name(i);
        if (strcmp(name, INDEX_FILE_NAME) != 0 && !exists(from + "/" + name))
            fail(EXIT_FILE, "%s holds no database to copy\n", from.c_str());
    }

    add_cleanup(undo_init);
    make_dir(db);
    std::string build = begin_build(db.c_str(), -1);
    for (int i = 0; i < DATABASE_FILE_COUNT; i++) {
        const char *name = database_file_name(i);
        if (strcmp(name, INDEX_FILE_NAME) != 0)
            copy_into_build(from + "/" + name, build + "/" + name);
    }
    build_index(build.c_str());
    make_dir(db + "/rda");
    for (const std::string &name : names_in(shared + "/rda", is_rda_file))
        copy_file(shared + "/rda/" + name, db + "/rda/" + name);
    // The directory held no database, so the one put in place is init's,
    // taken back like the rest when the run ends before it is remembered.
    for (int i = 0; i < DATABASE_FILE_COUNT; i++)
        note_made_file(db + "/" + database_file_name(i));
    install_build();
    // From here a signal finds the database either taken back or
    // remembered.
    // The database stands only once its confirmation is written.
    sigset_t before;
    hold_ending_signals(&before);
    std::string where = absolute(db);
    printf("Food database ready in %s\n", shown(where).c_str());
    if (!standard_output_written())
        fail(EXIT_FILE, "Can't write to standard output! The database is taken back.\n");
    remember_database(where);
    remove_cleanup(undo_init);
    release_ending_signals(&before);
}

void run_program(const std::vector<std::string> &args)
{
    if (args.empty())
        usage_error("run", "run needs a program");
    if (args[0] == "--help" || args[0] == "-h")
        command_help("run");
    std::string db = database_dir();
    std::vector<char *> v;
    std::string program = program_to_run(args[0]);
    v.push_back(const_cast<char *>(program.c_str()));
    for (size_t i = 1; i < args.size(); i++)
        v.push_back(const_cast<char *>(args[i].c_str()));
    v.push_back(nullptr);
    finish_interrupted_install(db.c_str(), -1);
    if (chdir(db.c_str()) != 0)
        fail(EXIT_FILE, "can't enter %s: %s\n", shown(db).c_str(), error_text(errno));
    fflush(stdout);
    execvp(v[0], v.data());
    int err = errno;
    fail(err == ENOENT ? 127 : 126, "can't run %s: %s\n", shown(args[0]).c_str(),
         error_text(err));
}

// import: the database files are made again from a source, in-process
// and through the one install, so the user's files (the RDA files,
// aliases, a meal, the personal store) stay where they are, untouched.
void run_import(const std::vector<std::string> &args)
{
    Args a = parse_args("import", args, {});
    if (a.words.size() != 1)
        usage_error("import", "import takes one source directory");
    std::string db = absolute(database_dir());
    std::string source = absolute(a.words[0]);
    // The diary that older versions kept in the reference store moves to
    // the personal store before an import replaces it; the lock keeps it
    // from meeting a run that finishes a dead run's install meanwhile.
    int lock = take_update_lock((db + "/" + STORE_FILE_NAME).c_str());
    if (lock < 0)
        fail(EXIT_FILE, "can't lock %s: %s\n", shown(db).c_str(), error_text(errno));
    finish_interrupted_install(db.c_str(), lock);
    {
        Store store;
        open_store(store, db);
        if (reference_has_diary(store.reference)) {
            begin_change(store);
            commit_change(store);
        }
        close_store(store);
    }
    release_update_lock(lock);
    // The diary never waits for the import, which holds the lock only
    // while it puts the new files in place.
    import_database(source.c_str(), db.c_str(), -1);
    printf("Food database made again in %s from %s\n", shown(db).c_str(), shown(source).c_str());
}
