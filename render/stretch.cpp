// Automatic contrast stretch: a gain from the spread of the picture's brightness and an
// offset that brings its stretched mean below 150.

#include "render/image_state.h"

namespace tessaroy {

namespace {

constexpr int32_t kMaxOffsetStep = 40;
constexpr int64_t kMeanCeiling = 150;

}  // namespace

void ImageState::ComputeAutoStretch() {
  if (picture_ == nullptr) return;
  const auto& h = picture_->histogram;
  const auto sum_range = [&h](int first, int last) {
    int64_t s = 0;
    for (int v = first; v <= last; ++v) s += h[v];
    return s;
  };

  // Pictures with a large black border (and, for 19, a large bright part too) leave the
  // darkest values out of every sum below. Value 255 is not part of the bright share. The
  // share is one fifth of the picture's samples, rounded down: 254,284 of the classic
  // 1,271,424.
  const int64_t share = sum_range(0, 255) / 5;
  LowestCountedValue = 0;
  if (sum_range(0, 11) > share) LowestCountedValue = 11;
  if (sum_range(0, 19) > share && sum_range(189, 254) > share) LowestCountedValue = 19;

  // The histogram adds up to at most 1,271,424 samples, so these sums stay far below 2^31;
  // 64 bits only make that obvious.
  int64_t weighted_total = 0;
  for (int v = LowestCountedValue; v <= 255; ++v) weighted_total += int64_t{v} * h[v];

  // Each point ends as the highest value at which the running weighted sum is still below
  // its mark; a point no value reaches keeps what the previous picture left.
  int64_t running = 0;
  int64_t counted = 1;  // the extra 1 keeps the mean below well defined
  for (int v = LowestCountedValue; v <= 255; ++v) {
    running += int64_t{v} * h[v];
    counted += h[v];
    if (running < weighted_total / 4) LowerQuartile = v;
    if (running < (3 * weighted_total) / 4) UpperQuartile = v;
  }

  int32_t spread = UpperQuartile - LowerQuartile;
  if (spread == 0) spread = 1;
  StretchGain = 100 / spread;
  if (StretchGain > 4) StretchGain = 4;
  if (StretchGain < 2) StretchGain = 2;

  StretchOffsetStep = kMaxOffsetStep;
  for (int32_t e = 0; e <= kMaxOffsetStep; ++e) {
    int64_t stretched = 0;
    for (int v = LowestCountedValue; v <= 255; ++v) {
      const int64_t level = int64_t{v} * StretchGain - kStretchOffsetLevels * e;
      if (level > 0) stretched += h[v] * level;
    }
    if (stretched / counted < kMeanCeiling) {
      StretchOffsetStep = e;
      break;
    }
  }
}

}  // namespace tessaroy
