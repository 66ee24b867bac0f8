// ApplyTone and InvertLevels: grey-level changes sample by sample.
#include <algorithm>
#include <array>

#include "render/image_state.h"
#include "render/raster.h"

namespace tessaroy {

namespace {
// v x 0.5, a half going to the even neighbour.
constexpr int64_t HalveToEven(int64_t v) {
  const int64_t half = v / 2;
  return (v % 2 == 1 && half % 2 == 1) ? half + 1 : half;
}
}  // namespace

void ImageState::ApplyTone() {
  const bool stretch = FilterFlags[Stretch] == 1;
  const int64_t gain = stretch ? StretchGain : 1;
  const int64_t offset = stretch ? int64_t{20} * StretchOffsetStep : 0;
  // The raise stays in the image state: the next contrast press starts from it.
  if (gain + ContrastStep < 0) ContrastStep = static_cast<int32_t>(std::clamp<int64_t>(-gain, INT32_MIN, INT32_MAX));
  const int64_t multiplier = gain + ContrastStep;

  // 64-bit arithmetic: the adjustments have no bound, and no press count may overflow.
  std::array<uint8_t, 256> table;
  bool identity = true;
  for (int64_t v = 0; v < 256; ++v) {
    const int64_t scaled = multiplier > 0 ? v * multiplier : HalveToEven(v);
    const int64_t level = std::clamp<int64_t>(scaled - offset + BrightnessOffset, 0, 255);
    table[static_cast<size_t>(v)] = static_cast<uint8_t>(level);
    identity = identity && level == v;
  }

  if (identity || !WorkBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  uint8_t* const p = WorkBuffer.data();
  for (int32_t k = 0; k < samples; ++k) p[k] = table[p[k]];
}

void ImageState::InvertLevels() {
  if (FilterFlags[Invert] != 1 || !WorkBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  uint8_t* const p = WorkBuffer.data();
  for (int32_t k = 0; k < samples; ++k) p[k] = static_cast<uint8_t>(255 - p[k]);
}

}  // namespace tessaroy
