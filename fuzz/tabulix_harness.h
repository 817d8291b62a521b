// The tabulix side of the fuzz harness: the library's error helpers that
// jump back to the target, and a watch over the descriptors a run opens.
#ifndef NUTR_FUZZ_TABULIX_HARNESS_H
#define NUTR_FUZZ_TABULIX_HARNESS_H

#include "harness.h"

namespace fuzz {

// Notes the descriptors open now; close_new_descriptors() closes those
// opened since and returns how many there were.
void note_descriptors();
int close_new_descriptors();

}  // namespace fuzz

#endif
