// libFuzzer entry: a small file whose label names its layout, through the decode,
// the file report and the render pipeline (see fuzz_targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzLayout({data, size});
  return 0;
}
