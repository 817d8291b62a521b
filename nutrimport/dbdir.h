// The database directory as it is built: a temporary directory beside
// DBDIR (DBDIR.tmpXXXXXX) that takes every file and becomes DBDIR only
// when the whole database is written, so a failed or interrupted run
// leaves DBDIR as it was and nothing beside it.
#ifndef NUTRIMPORT_DBDIR_H
#define NUTRIMPORT_DBDIR_H

#include <pthread.h>

#include <cstddef>
#include <cstdio>

constexpr int PATH_SIZE = 4096;

// Takes DBDIR from the command line and makes sure that the import may
// fill it: it does not exist, is an empty directory, or holds a database
// that nutrimport wrote and nothing else.  The directories that dead runs
// of nutrimport left beside DBDIR or inside it are removed.  Ends the run
// otherwise.
void check_database_dir(const char *path);

// Creates the temporary directory; from now on every end of the run but
// the installed database removes it.
void create_database_dir();

// One file of the database being written; position counts the bytes
// written so far.  A file that is complete before the others is written
// out to the disk by a thread of its own meanwhile (the waits for the
// disk's flushes then overlap with the rest of the import): syncing
// tells, and sync_errno is its outcome once the thread has been joined.
struct OutFile {
    FILE *stream;
    char path[PATH_SIZE];
    long position;
    bool syncing;
    pthread_t sync_thread;
    int sync_errno;
};

void open_output(OutFile *file, const char *name);
void put(OutFile *file, const char *format, ...) __attribute__((format(printf, 2, 3)));
// The path of the file name in the directory being built (PATH_SIZE bytes).
void database_file_path(const char *name, char *path);
// Writes length bytes of text as they stand.
void put_bytes(OutFile *file, const char *text, size_t length);
// "cannot write FILE: reason" for a write that failed.
[[noreturn]] void fail_write(const OutFile *file);
// For a file that takes no more writes: starts writing it out to the
// disk.  A failure here is left for close_outputs to find and report.
void complete_output(OutFile *file);
// Writes count files out to the disk and closes them.
void close_outputs(OutFile *files, int count);

// Puts the finished database in the place of DBDIR, which names a whole
// database, the old one or the new, at every moment; then removes the
// old one.
void install_database();

#endif
