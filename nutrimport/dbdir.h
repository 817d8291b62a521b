// The database directory as it is built: a build directory inside DBDIR
// (fooddb's install.h) that takes every file, whose files take the place
// of DBDIR's database files only when the whole database is written, so a
// failed or interrupted run leaves DBDIR as it was.
#ifndef NUTRIMPORT_DBDIR_H
#define NUTRIMPORT_DBDIR_H

#include <cstddef>
#include <cstdio>

constexpr int PATH_SIZE = 4096;

// Takes DBDIR from the command line and makes sure that the import may
// fill it: it does not exist, is an empty directory, or holds a database
// that nutrimport wrote and nothing else.  An install that a dead run
// left half done is completed, and the directories that dead runs of
// nutrimport left beside DBDIR or inside it are removed.  Ends the run
// otherwise.
void check_database_dir(const char *path);

// Takes DBDIR as it is, for a caller that has made sure of it, with the
// update lock on DBDIR that the caller holds (-1 for none).
void use_database_dir(const char *path, int held_lock);

// Makes DBDIR when it does not exist, and the build directory in it; from
// now on every end of the run but the installed database removes both.
void create_database_dir();

// One file of the database being written; position counts the bytes
// written so far.
struct OutFile {
    FILE *stream;
    char path[PATH_SIZE];
    long position;
};

void open_output(OutFile *file, const char *name);
void put(OutFile *file, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The path of the file name in the directory being built (PATH_SIZE bytes).
void database_file_path(const char *name, char *path);
// Writes length bytes of text as they stand.
void put_bytes(OutFile *file, const char *text, size_t length);
// "cannot write FILE: reason" for a write that failed.
[[noreturn]] void fail_write(const OutFile *file);
// Writes count files out to the disk and closes them.
void close_outputs(OutFile *files, int count);

// Puts the finished database's files in the place of DBDIR's.
void install_database();

#endif
