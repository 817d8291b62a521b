// Where nutrdb finds things: the user's database directory (NUTRDB, else
// the one init remembered, else ~/.nutrscan), the shared data it copies
// a database from, and the programs it runs.
#ifndef NUTRDB_PLACES_H
#define NUTRDB_PLACES_H

#include <functional>
#include <string>

// Why the database directory is the one it is: NUTRDB names it, the
// config file remembers it (init or use wrote it there), or nothing does
// and it is ~/.nutrscan.
enum DatabaseReason { FROM_NUTRDB, REMEMBERED, DEFAULT_DIR };
struct DatabasePlace {
    std::string dir;
    DatabaseReason reason;
};
// The database directory and why, whether it is there or not.
DatabasePlace database_place();
// The database directory; none there ends the run.
std::string database_dir();
// The directory init makes a database in when none is named: NUTRDB, else
// ~/.nutrscan.
std::string default_database_dir();
// The file that remembers the database: $XDG_CONFIG_HOME/nutrdb/database
// or ~/.config/nutrdb/database.
std::string config_file();
// Writes dir into the config file, replacing it whole; ends the run on
// failure.  confirm, where given, is called once the new file is written
// and before it takes the old one's place, so that the change stands only
// once it is told: a confirm that ends the run leaves the old file.
void remember_database(const std::string &dir, const std::function<void()> &confirm = nullptr);
// The file holds the name as one line, so a directory whose name holds a
// line end can't be remembered: bad input, which ends the run here.
void check_rememberable(const std::string &dir);

// The shared data (db/, db-ifct/, rda/): NUTRDB_DATA, else the first
// place of fooddb's shared_data_dir (the sources' data/ for a program run
// from its build tree, share/nutrscan beside its bin directory, the
// installed one) that holds db/.  Ends the run when none does.
std::string data_dir();

// The path of one of the system's programs (nutrscan, tabulix,
// nutrimport): beside nutrdb, in the directory it is installed in, or in
// the build tree beside nutrdb's; empty when none is there, which leaves
// it to PATH.
std::string program_path(const std::string &name);

#endif
