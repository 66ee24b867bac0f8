// libFuzzer entry: a label's facts through the PDS3 and FITS writers, each output
// read back (see fuzz_targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzWriters({data, size});
  return 0;
}
