// libFuzzer entry: decode, then render with switches and adjustments from the input.

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzRender({data, size});
  return 0;
}
