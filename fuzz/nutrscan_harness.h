// The nutrscan side of the fuzz harness: the library's error helpers,
// which jump back to the target, and the run's static state put back
// between inputs.
#ifndef NUTR_FUZZ_NUTRSCAN_HARNESS_H
#define NUTR_FUZZ_NUTRSCAN_HARNESS_H

#include <cstddef>
#include <cstdint>

#include "harness.h"

namespace fuzz {

// Enters the scratch directory and puts the run state, the nutrient
// tables and the open files as a fresh run of nutrscan has them.
void begin_nutrscan();
// Closes what the end of a run would close (the data and index files),
// then any stream or descriptor the code left open; ok says whether the
// run returned normally, for then nothing else may be left open.  Leaves
// the scratch directory.
void end_nutrscan(bool ok);

// The files the code under test has open, streams and descriptors, since
// the input began; close_nutrscan_files() closes them.
int nutrscan_files_open();
void close_nutrscan_files();

// Sets run.food_pattern to a copy of text (cut to the buffer).  A pattern
// that would not compile once upper-cased is replaced by ".", since the
// compiler ends the run itself; the index is then still read.
void set_pattern(const char *text, size_t length);

// The run flags a target takes from one byte of its input: full report,
// wide layout, and the portion (100 grams, 50 grams, -1 or -2).
void set_run_flags(uint8_t flags);

}  // namespace fuzz

#endif
