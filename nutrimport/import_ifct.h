// The import of IFCT 2017: the text database and the store from
// compositions.csv.
#ifndef NUTRIMPORT_IMPORT_IFCT_H
#define NUTRIMPORT_IMPORT_IFCT_H

// Reads dir/compositions.csv and writes the database into the directory
// that check_database_dir accepted.
void import_ifct(const char *dir);

#endif
