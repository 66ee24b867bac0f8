// libFuzzer entry: the input as a file opened and read through the GDAL driver (see
// fuzz_targets.h).

#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_targets.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessaroy::fuzz::FuzzGdal({data, size});
  return 0;
}
