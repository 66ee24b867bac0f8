#include "shell/PrintLayout.h"

#include <climits>

namespace {

// Cut toward zero, held inside int; the page sizes are ints, so only float rounding at the
// very top of the range can reach past it.
int CutToInt(float value) {
  if (!(value > 0.0f)) return 0;
  if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
  return static_cast<int>(value);
}

}  // namespace

PrintTarget PrintRectangle(int picture_width, int picture_height, int page_width, int page_height) {
  if (picture_width <= 0 || picture_height <= 0) return {};
  float w = static_cast<float>(picture_width);
  float h = static_cast<float>(picture_height);
  // Page sizes are compared exactly; only the factor and the scaled height are floats.
  if (static_cast<double>(page_width) > static_cast<double>(w)) {
    const float r = static_cast<float>(page_width) / w;
    w = static_cast<float>(page_width);
    h = static_cast<float>(picture_height) * r;
    if (static_cast<double>(page_height) < static_cast<double>(h)) h = static_cast<float>(page_height);
  }
  return {CutToInt(w), CutToInt(h)};
}
