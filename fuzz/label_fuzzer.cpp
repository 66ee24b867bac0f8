// libFuzzer entry: arbitrary bytes as a label, read and asked every lookup (see
// fuzz_targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzLabel({data, size});
  return 0;
}
