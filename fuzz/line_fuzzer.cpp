// libFuzzer entry: the line decoder alone: a histogram and a few line records, the
// table decoder against the literal walk (see fuzz_targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzLine({data, size});
  return 0;
}
