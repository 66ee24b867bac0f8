// Helpers shared by the stage modules; not part of the library's interface.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaroy::raster {

// Samples of a width x height picture when it fits `capacity` bytes and both sides are
// positive; 0 otherwise. Every stage starts with this one check, so its inner loops can
// index the raster without any further test.
inline int32_t PictureSamples(int32_t width, int32_t height, size_t capacity) {
  if (width <= 0 || height <= 0) return 0;
  const int64_t samples = int64_t{width} * height;
  if (samples > static_cast<int64_t>(capacity)) return 0;
  return static_cast<int32_t>(samples);
}

}  // namespace tessaroy::raster
