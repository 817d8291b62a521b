// Where a program finds the data shipped with the system (the bundled
// databases, the RDA files, the daily-amount profiles): the data/ of the
// sources when the program runs from the build tree it was built in, else
// share/nutrscan beside the program's bin directory, else the share
// directory it was built to be installed in.
#ifndef FOODDB_SHARED_DATA_H
#define FOODDB_SHARED_DATA_H

#include <string>

// The directory of the running program, empty when the system does not say.
std::string program_dir();

// The first of the places above that holds part (a directory: "db",
// "profiles"), empty when none does.
std::string shared_data_dir(const char *part);

// The share directory the build installs the data in, for messages.
const char *installed_data_dir();

// The directory of part that the environment variable names where it is
// set and not empty, else shared_data_dir(part)/part; none ends the run
// with EXIT_FILE, saying what (the files of part) was not found.
std::string data_dir_of(const char *part, const char *variable, const char *what);

#endif
