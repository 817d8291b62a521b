// The database directory as it is built: a temporary directory beside
// DBDIR (DBDIR.tmpXXXXXX) that takes every file and becomes DBDIR only
// when the whole database is written, so a failed run leaves DBDIR as it
// was.
#ifndef NUTRIMPORT_DBDIR_H
#define NUTRIMPORT_DBDIR_H

#include <pthread.h>

#include <cstdio>

constexpr int PATH_SIZE = 4096;

// Takes DBDIR from the command line and makes sure that the import may
// fill it: it does not exist, is an empty directory, or holds a database
// that nutrimport wrote and nothing else.  Ends the run otherwise.
void check_database_dir(const char *path);

// Creates the temporary directory.
void create_database_dir();

// One file of the database being written; position counts the bytes
// written so far.  A file that is complete before the end of the import
// is written out to the disk by a thread of its own meanwhile: syncing
// tells, and sync_errno is its outcome, 0 for success, once the thread
// has ended.
struct OutFile {
    FILE *stream;
    char path[PATH_SIZE];
    long position;
    bool syncing;
    pthread_t sync_thread;
    int sync_fd;
    int sync_errno;
};

void open_output(OutFile *file, const char *name);
// The path of the file name in the directory being built (PATH_SIZE bytes).
void database_file_path(const char *name, char *path);
// Writes length bytes of text as they stand.
void put_bytes(OutFile *file, const char *text, size_t length);
// For a file that takes no more writes: starts writing it out to the
// disk, so that close_outputs mostly finds it done.
void complete_output(OutFile *file);
// Writes count files out to the disk and closes them; the writing out of
// every one has started before the first wait.
void close_outputs(OutFile *files, int count);

// Puts the finished database in the place of DBDIR.
void install_database();

// Waits for the threads still writing files out, then removes the
// temporary directory and what it holds; removes nothing once the
// database is installed.
void discard_database();

#endif
