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
  if (static_cast<float>(page_width) > w) {
    const float r = static_cast<float>(page_width) / w;
    w = static_cast<float>(page_width);
    h = static_cast<float>(picture_height) * r;
    if (static_cast<float>(page_height) < h) h = static_cast<float>(page_height);
  }
  return {CutToInt(w), CutToInt(h)};
}
