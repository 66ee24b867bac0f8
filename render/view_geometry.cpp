#include "render/view_geometry.h"

#include <algorithm>
#include <vector>

namespace tessaroy {

int32_t ReductionFactor(const FilterSwitches& flags) {
  if (flags[Quarter] == 1) return 4;
  if (flags[Half] == 1) return 2;
  return 1;
}

RasterSpot ReducedViewSpot(int32_t width, int32_t height, int32_t factor) {
  const auto inside = [](int32_t spot, int32_t reduced, int32_t whole) {
    return std::clamp<int32_t>(spot, 0, std::max<int32_t>(0, whole - reduced));
  };
  if (factor == 4) {
    return {inside(1 + (height / 4) * 2 + height / 8 - 70, height / 4, height),
            inside(400 - (width / 4) / 2, width / 4, width)};
  }
  return {inside(1 + height / 2 - 70, height / 2, height), inside(400 - (width / 2) / 2, width / 2, width)};
}

ShownRect ShownPictureRect(int32_t width, int32_t height, const FilterSwitches& flags) {
  if (width <= 0 || height <= 0) return {};
  const int32_t f = ReductionFactor(flags);
  if (f == 1) return {0, 0, width, height};
  const RasterSpot spot = ReducedViewSpot(width, height, f);
  // The frame shows WorkBuffer line 0 as its bottom row.
  const int32_t lines = height / f;
  return {spot.column, height - spot.line - lines, width / f, lines};
}

std::optional<DecodedBlock> ShownToDecoded(int32_t width, int32_t height, const FilterSwitches& flags, int32_t x,
                                           int32_t y) {
  const ShownRect shown = ShownPictureRect(width, height, flags);
  if (!shown.Contains(x, y)) return std::nullopt;
  const int32_t f = ReductionFactor(flags);
  // Back through the stages, each as a range of lines and of columns: the bottom-up frame,
  // the reduced view's block (a x b of f x f samples), the half turn, the line reversal.
  const int32_t work_line = height - 1 - y;
  int32_t line_low = 0;
  int32_t column_low = 0;
  if (f == 1) {
    line_low = work_line;
    column_low = x;
  } else {
    const RasterSpot spot = ReducedViewSpot(width, height, f);
    line_low = (work_line - spot.line) * f;
    column_low = (x - spot.column) * f;
  }
  if (flags[Rotate] == 1) {
    line_low = height - line_low - f;
    column_low = width - column_low - f;
  }
  // FlipRows reverses the lines while Flip is off.
  if (flags[Flip] == 0) line_low = height - line_low - f;
  return DecodedBlock{line_low, column_low, f};
}

int32_t BlockMean(const uint8_t* decoded, int32_t width, const DecodedBlock& block) {
  int32_t sum = 0;
  for (int32_t row = 0; row < block.size; ++row) {
    const uint8_t* line = decoded + int64_t{block.line + row} * width + block.sample;
    for (int32_t column = 0; column < block.size; ++column) sum += line[column];
  }
  return sum / (block.size * block.size);
}

int32_t ClampPan(int32_t offset, int32_t content, int32_t viewport) {
  return std::clamp<int32_t>(offset, 0, std::max<int32_t>(0, content - viewport));
}

int32_t ClampPanInView(int32_t offset, int32_t content, int32_t visible_start, int32_t visible_length) {
  return ClampPan(offset + visible_start, content, visible_length) - visible_start;
}

LevelCounts CountLevels(const uint8_t* first, int32_t width, int32_t height, std::ptrdiff_t row_stride,
                        int32_t sample_step) {
  LevelCounts counts{};
  if (first == nullptr || width <= 0 || height <= 0) return counts;
  // Four tallies taken in turn, so runs of one level do not wait on the same counter.
  std::array<LevelCounts, 4> tally{};
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* p = first + row_stride * y;
    int32_t x = 0;
    for (; x + 4 <= width; x += 4, p += 4 * sample_step) {
      ++tally[0][p[0]];
      ++tally[1][p[sample_step]];
      ++tally[2][p[2 * sample_step]];
      ++tally[3][p[3 * sample_step]];
    }
    for (; x < width; ++x, p += sample_step) ++tally[0][*p];
  }
  for (size_t level = 0; level < counts.size(); ++level)
    counts[level] = tally[0][level] + tally[1][level] + tally[2][level] + tally[3][level];
  return counts;
}

void ShrinkByArea(const uint8_t* first, int32_t width, int32_t height, std::ptrdiff_t row_stride, int32_t sample_step,
                  uint8_t* out, int32_t out_width, int32_t out_height, std::ptrdiff_t out_stride) {
  if (first == nullptr || out == nullptr || out_width < 1 || out_height < 1 || out_width > width ||
      out_height > height)
    return;
  // Output column c covers source columns column_start[c] .. column_start[c + 1] - 1: at
  // least one each, as the output is no wider than the source.
  std::vector<int32_t> column_start(static_cast<size_t>(out_width) + 1);
  for (int32_t c = 0; c <= out_width; ++c) column_start[static_cast<size_t>(c)] = static_cast<int32_t>(int64_t{c} * width / out_width);
  // A band of source rows is summed down each column first (independent adds, no chain
  // through one counter), then across each output column's span.
  std::vector<uint32_t> column_sums(static_cast<size_t>(width));
  for (int32_t r = 0; r < out_height; ++r) {
    const int32_t y0 = static_cast<int32_t>(int64_t{r} * height / out_height);
    const int32_t y1 = static_cast<int32_t>(int64_t{r + 1} * height / out_height);
    std::fill(column_sums.begin(), column_sums.end(), 0u);
    for (int32_t y = y0; y < y1; ++y) {
      const uint8_t* row = first + row_stride * y;
      uint32_t* sum = column_sums.data();
      for (int32_t x = 0; x < width; ++x) sum[x] += row[static_cast<std::ptrdiff_t>(x) * sample_step];
    }
    uint8_t* out_row = out + out_stride * r;
    for (int32_t c = 0; c < out_width; ++c) {
      const int32_t x0 = column_start[static_cast<size_t>(c)];
      const int32_t x1 = column_start[static_cast<size_t>(c) + 1];
      uint32_t sum = 0;
      for (int32_t x = x0; x < x1; ++x) sum += column_sums[static_cast<size_t>(x)];
      out_row[c] = static_cast<uint8_t>(sum / static_cast<uint32_t>((x1 - x0) * (y1 - y0)));
    }
  }
}

}  // namespace tessaroy
