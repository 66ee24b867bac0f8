/*
 * Measures the decoded samples behind a selection in the shown view. ShownBoxToDecoded turns two
 * shown corners into a box of decoded lines and samples with inclusive ends, the form MeasureBox
 * takes. LineProfile works directly in decoded coordinates and lists the samples along a straight
 * line. The functions keep no state between calls.
 */
#include "render/measure.h"

#include <algorithm>
#include <cmath>

#include "render/view_geometry.h"

namespace tessaroy {

BoxStatistics MeasureBox(std::span<const uint8_t> samples, int32_t width, int32_t height, SampleBox box) {
  BoxStatistics stats;
  if (width <= 0 || height <= 0) return stats;
  // Only whole lines that `samples` holds.
  height = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(height), samples.size() / static_cast<size_t>(width)));
  const int32_t line0 = std::max(0, std::min(box.first_line, box.last_line));
  const int32_t line1 = std::min(height - 1, std::max(box.first_line, box.last_line));
  const int32_t sample0 = std::max(0, std::min(box.first_sample, box.last_sample));
  const int32_t sample1 = std::min(width - 1, std::max(box.first_sample, box.last_sample));
  // Catches a box wholly outside the picture, and also samples too short for one row, where height
  // is 0 and line1 is -1. Past this point count is at least 1, so the divisions below are defined.
  if (line0 > line1 || sample0 > sample1) return stats;

  uint64_t sum = 0;
  uint64_t squares = 0;
  uint8_t lowest = 255;
  uint8_t highest = 0;
  for (int32_t line = line0; line <= line1; ++line) {
    const uint8_t* row = samples.data() + static_cast<size_t>(line) * static_cast<size_t>(width);
    for (int32_t s = sample0; s <= sample1; ++s) {
      const uint8_t v = row[s];
      sum += v;
      squares += uint64_t{v} * v;
      lowest = std::min(lowest, v);
      highest = std::max(highest, v);
    }
  }
  const auto count = static_cast<uint64_t>(line1 - line0 + 1) * static_cast<uint64_t>(sample1 - sample0 + 1);
  stats.count = static_cast<int64_t>(count);
  stats.sum = sum;
  stats.minimum = lowest;
  stats.maximum = highest;
  stats.mean = static_cast<double>(sum) / static_cast<double>(count);
  // count x squares - sum² is exact in 64 bits for any picture that fits the raster (at
  // most about 1.3 million samples of 255), and never negative.
  const uint64_t spread = count * squares - sum * sum;
  // This is the population deviation, dividing by count: samples 1 and 3 give count 2, sum 4,
  // squares 10, spread 20 - 16 = 4, and sqrt(4) / 2 = 1.
  stats.standard_deviation = std::sqrt(static_cast<double>(spread)) / static_cast<double>(count);
  return stats;
}

std::optional<SampleBox> ShownBoxToDecoded(int32_t width, int32_t height, const FilterSwitches& flags, int32_t x0,
                                           int32_t y0, int32_t x1, int32_t y1) {
  const ShownRect picture = ShownPictureRect(width, height, flags);
  if (picture.width <= 0 || picture.height <= 0) return std::nullopt;
  const int32_t left = std::max(std::min(x0, x1), picture.x);
  const int32_t right = std::min(std::max(x0, x1), picture.x + picture.width - 1);
  const int32_t top = std::max(std::min(y0, y1), picture.y);
  const int32_t bottom = std::min(std::max(y0, y1), picture.y + picture.height - 1);
  if (left > right || top > bottom) return std::nullopt;
  // The flip and the half turn keep a box a box: its corners' blocks bound it.
  const std::optional<DecodedBlock> a = ShownToDecoded(width, height, flags, left, top);
  const std::optional<DecodedBlock> b = ShownToDecoded(width, height, flags, right, bottom);
  if (!a || !b) return std::nullopt;
  SampleBox box;
  // A flip or half turn can make the shown top left corner the decoded bottom right, so the two
  // blocks are sorted again.
  box.first_line = std::min(a->line, b->line);
  box.first_sample = std::min(a->sample, b->sample);
  box.last_line = std::min(height - 1, std::max(a->line + a->size - 1, b->line + b->size - 1));
  box.last_sample = std::min(width - 1, std::max(a->sample + a->size - 1, b->sample + b->size - 1));
  return box;
}

namespace {

// start + step x delta / steps, rounded to the nearest, halves away from the start.
int32_t Along(int32_t start, int64_t delta, int64_t step, int64_t steps) {
  const int64_t scaled = 2 * step * delta;
  // Integer division drops the fraction towards zero, so negative values are rounded by magnitude:
  // delta 3 at step 1 of 2 gives 2, and delta -3 gives -2.
  const int64_t rounded = scaled >= 0 ? (scaled + steps) / (2 * steps) : -((-scaled + steps) / (2 * steps));
  return static_cast<int32_t>(start + rounded);
}

}  // namespace

std::vector<ProfileSample> LineProfile(std::span<const uint8_t> samples, int32_t width, int32_t height,
                                       int32_t line0, int32_t sample0, int32_t line1, int32_t sample1) {
  const auto inside = [&](int32_t line, int32_t sample) {
    return line >= 0 && line < height && sample >= 0 && sample < width;
  };
  // Unlike MeasureBox, nothing is clipped here: a short buffer or an end outside the picture gives
  // an empty profile. With both ends inside, every point between them is inside too.
  if (width <= 0 || height <= 0 || samples.size() < static_cast<size_t>(width) * static_cast<size_t>(height) ||
      !inside(line0, sample0) || !inside(line1, sample1)) {
    return {};
  }
  const int64_t down = int64_t{line1} - line0;
  const int64_t across = int64_t{sample1} - sample0;
  // The longer axis moves by exactly one per step, so the profile has no gaps: 3 lines down and 10
  // samples across give 11 entries. Equal ends give 0 steps and one entry, and the loop then
  // bypasses Along, which would divide by zero.
  const int64_t steps = std::max(down < 0 ? -down : down, across < 0 ? -across : across);
  std::vector<ProfileSample> profile;
  profile.reserve(static_cast<size_t>(steps + 1));
  for (int64_t i = 0; i <= steps; ++i) {
    const int32_t line = steps == 0 ? line0 : Along(line0, down, i, steps);
    const int32_t sample = steps == 0 ? sample0 : Along(sample0, across, i, steps);
    profile.push_back({line, sample, samples[static_cast<size_t>(line) * static_cast<size_t>(width) +
                                             static_cast<size_t>(sample)]});
  }
  return profile;
}

}  // namespace tessaroy
