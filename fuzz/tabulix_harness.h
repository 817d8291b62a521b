// The tabulix side of the fuzz harness: the error helpers that jump back
// to the target.
#ifndef NUTR_FUZZ_TABULIX_HARNESS_H
#define NUTR_FUZZ_TABULIX_HARNESS_H

#include "harness.h"

namespace fuzz {

// The file a failing run removes, as discard_on_failure last named it.
const char *discarded_path();

}  // namespace fuzz

#endif
