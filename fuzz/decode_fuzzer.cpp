// libFuzzer entry: arbitrary bytes as files to the decoder alone (see fuzz_targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzDecode({data, size});
  return 0;
}
