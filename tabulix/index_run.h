// The run of tabulix: the index "ahindex.dat" written anew from the data
// files of the database in the current directory.
#ifndef TABULIX_INDEX_RUN_H
#define TABULIX_INDEX_RUN_H

// Creates the new index, indexes every data file in the index's order
// under the override names, and puts the new index in the old one's
// place.  Every failure ends the run through fail() with the old index as
// it was.
void build_index();

#endif
