// Replacing the database files of a directory (format.h lists them) while
// the directory itself stays where it is: its update lock never moves, a
// program working in it keeps a valid working directory, and the user's
// own files in it are never copied, moved or changed.
//
// A new database is built in a directory of its own inside DBDIR,
// DBDIR/.new-XXXXXX, which its run holds locked (flock) so that what a
// dead run left can be told from a live run's work.  It is put in place
// under DBDIR's update lock with the ending signals held off: renamed to
// DBDIR/.install, which marks it complete, then each of its files renamed
// over the old one and the directory removed.  Until the mark every end
// of the run leaves DBDIR as it was; a run killed after it leaves
// DBDIR/.install, which the next run that looks completes.
//
// One database is built at a time in a run.  Every failure ends the run
// through fail() with exit code 1.
#ifndef FOODDB_INSTALL_H
#define FOODDB_INSTALL_H

// The build directory once it is marked complete.
constexpr const char *INSTALL_DIR_NAME = ".install";

// True for the name of a build directory or of the marked one: what the
// install keeps in DBDIR besides the database files.
bool is_install_name(const char *name);

// Completes the install that a dead run marked complete in db_dir, if
// there is one (a stat when there is none).  update_lock is the update
// lock of db_dir that the caller holds, or -1 to take it here.
void finish_interrupted_install(const char *db_dir, int update_lock);

// Starts a build in db_dir, which must exist: completes an interrupted
// install, removes the build directories of dead runs, and makes and
// locks a new one, which every end of the run but install_build removes.
// update_lock as for finish_interrupted_install; install_build uses it
// too.  Returns the build directory's path.
const char *begin_build(const char *db_dir, int update_lock);

// Puts the build in place.  Every database file must be in it, written
// out to the disk; the store's journals beside the old store go with it.
void install_build();

#endif
