// Writing the files a program keeps: a file is never changed in place but
// replaced whole by a new one written beside it, so that every failure
// leaves the old file as it was, byte for byte.
//
// One rule for symbolic links holds for every file written: a link is
// followed only when it belongs to the user running the program, in any
// directory; a link of anyone else's is refused.  A followed link keeps
// pointing at the same file: the file it leads to is replaced, never the
// link.
#ifndef FOODDB_REPLACE_H
#define FOODDB_REPLACE_H

#include <limits.h>
#include <sys/types.h>

#include <cstdio>
#include <string>

// Follows the symbolic links of path, each of which must belong to the
// user running the program, into target (size bytes).  False, with errno
// set, when a link belongs to someone else (EPERM), the links loop
// (ELOOP) or a path does not fit (ENAMETOOLONG).  A path that leads
// nowhere yet is its own target.
bool resolve_own_links(const char *path, char *target, size_t size);

// The file that takes the place of target: written through stream, it
// becomes target only at commit_replacement.
struct Replacement {
    char target[PATH_MAX];
    char temp[PATH_MAX];   // the temporary file's name, empty while it has none
    int fd;
    FILE *stream;
    bool existed;          // target was there to be replaced
    mode_t mode;
    uid_t owner;
    gid_t group;
};

// Resolves path (resolve_own_links) and creates the new file in the
// target's directory: a regular file is replaced keeping its permission
// bits (set-user-ID and set-group-ID aside), owner and group where the
// system lets it; a path that leads nowhere gets a file as fopen would
// create it.  Anything but a regular file is refused.  A signal that ends
// the program meanwhile removes the new file.  False with errno set;
// nothing is left behind then.
bool begin_replacement(Replacement &r, const char *path);

// Writes the new file out to the disk and puts it in the target's place.
// False when any write, flush, sync, close or rename failed; the new
// file is removed and the target stays as it was.
bool commit_replacement(Replacement &r);

// Gives the new file up; the target stays as it was.
void abandon_replacement(Replacement &r);

// Replaces the file at path whole with text; a failure ends the run with
// EXIT_FILE, "can't write PATH: reason", the file as it was.
void replace_file_with(const std::string &path, const std::string &text);

// Holds every other run of these programs off the files of target's
// directory while one reads a file, changes it and writes it back: an
// exclusive lock on the directory, waited for.  Returns the lock, to be
// handed to release_update_lock, or -1 when the directory cannot be
// locked (no lock is held then).
int take_update_lock(const char *target);
void release_update_lock(int lock);

// Opens path for appending (and reading, so that its end can be looked
// at), through resolve_own_links, creating it as fopen would when it does
// not exist; only a regular file is appended to.  Returns the descriptor,
// or -1 with errno set.
int open_for_append(const char *path);

#endif
