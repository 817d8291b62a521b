// The whole import as one call, for nutrimport and for the programs that
// import in-process.
#ifndef NUTRIMPORT_IMPORT_H
#define NUTRIMPORT_IMPORT_H

// Reads the release or IFCT 2017 in source_dir, writes a new database
// into a build directory inside db_dir, puts its files in the place of
// db_dir's database files and prints the summary.  db_dir is taken as it
// is (nutrimport's own checks are check_database_dir's); update_lock is
// the update lock on db_dir that the caller holds, or -1.  Once per run;
// every failure ends the run with db_dir as it was.
void import_database(const char *source_dir, const char *db_dir, int update_lock);

#endif
