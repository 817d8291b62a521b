// The run of tabulix: the index "ahindex.dat" written anew from the data
// files of a database directory.
#ifndef TABULIX_INDEX_RUN_H
#define TABULIX_INDEX_RUN_H

// Creates the new index in dir (nullptr: the current directory, whose
// files the messages name bare), indexes every data file in the index's
// order under the override names, and puts the new index in the old one's
// place.  The working directory stays as it is.  Once per run; every
// failure ends the run through fail() with the old index as it was.
void build_index(const char *dir = nullptr);

#endif
