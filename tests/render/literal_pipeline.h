// The whole render, one sample at a time, written straight from the definitions with no
// shortcut: the reference that the unit tests and the render benchmark compare frames
// with. The classic 1204 x 1056 geometry unless another is given, despeckle thresholds 10
// and 10. With a display scale, both despeckle passes run first and the scale replaces
// the stretch and the adjustments (zscale's limits found on the file's order).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "decode/geometry.h"
#include "render/image_state.h"
#include "render/scale.h"
#include "tests/render/literal_scale.h"

namespace tessaroy::literal {

struct Settings {
  FilterSwitches on{};
  int32_t brightness = 0;
  int32_t contrast = 0;
  int32_t stretch_gain = 2;
  int32_t stretch_offset_step = 0;
  std::optional<DisplayScale> scale;
};

inline void DespecklePass(std::vector<uint8_t>& p, int32_t W, int32_t H, int bright, int dark, int min_count) {
  for (int32_t k = 2 * W + 1; k <= (H - 1) * W - 3; ++k) {
    const int32_t neighbours[8] = {k - 1, k + 1, k + W - 1, k + W + 1, k + W, k - W - 1, k - W + 1, k - W};
    int c = p[k];
    int count = 0, sum = 0;
    for (int32_t n : neighbours) {
      if (c - p[n] > bright) ++count, sum += p[n];
    }
    if (count >= min_count) p[k] = static_cast<uint8_t>(c = sum / count);
    count = 0, sum = 0;
    for (int32_t n : neighbours) {
      if (p[n] - c > dark) ++count, sum += p[n];
    }
    if (count >= min_count) p[k] = static_cast<uint8_t>(sum / count);
  }
}

// The BMP file image for the W x H decoded picture under `s` (kBmpFileBytes for the
// classic size).
inline std::vector<uint8_t> Frame(std::span<const uint8_t> decoded, const Settings& s, int32_t W = kLineLength,
                                  int32_t H = kLineCount) {
  const int32_t N = W * H;
  const FilterSwitches& on = s.on;
  std::vector<uint8_t> p(decoded.begin(), decoded.begin() + N);
  if (on[MissingLines]) {
    for (int32_t k = W + 2; k < (H - 1) * W; ++k) {
      if (k % W < 2 || p[k] != 0) continue;
      if (p[k - 1] && p[k + 1]) {
        p[k] = static_cast<uint8_t>((p[k - 1] + p[k + 1]) / 2);
      } else if (p[k - W] && p[k + W]) {
        p[k] = static_cast<uint8_t>((p[k - W] + p[k + W]) / 2);
      }
    }
  }
  if (!on[Flip]) {
    std::vector<uint8_t> q(p.size());
    for (int32_t k = 0; k < N; ++k) q[k] = p[(H - 1 - k / W) * W + k % W];
    p = q;
  }
  if (on[Rotate]) {
    std::vector<uint8_t> q(p.size());
    for (int32_t k = 0; k < N; ++k) q[k] = p[N - 1 - k];
    p = q;
  }
  if (on[Despeckle]) DespecklePass(p, W, H, 10, 10, 7);
  if (s.scale) {
    if (on[Despeckle]) DespecklePass(p, W, H, 5, 5, 8);
    const std::vector<uint8_t> counted = Counted(p);
    LevelRange range;
    switch (s.scale->limits.kind) {
      case LimitsKind::kMinMax:
        range = MinMax(counted);
        break;
      case LimitsKind::kPercent:
        range = Percent(counted, std::llround(s.scale->limits.percent * 10));
        break;
      case LimitsKind::kValues:
        range = {s.scale->limits.low, s.scale->limits.high};
        break;
      case LimitsKind::kZScale: {
        // Undo the turn, then the flip, to lay the grid on the file's order.
        std::vector<uint8_t> file = p;
        if (on[Rotate]) std::reverse(file.begin(), file.end());
        if (!on[Flip]) {
          std::vector<uint8_t> q(file.size());
          for (int32_t k = 0; k < N; ++k) q[k] = file[(H - 1 - k / W) * W + k % W];
          file = q;
        }
        range = ZScaleRange(file, W, H);
        break;
      }
    }
    for (auto& v : p) v = Scaled(s.scale->function, range, counted, v);
  } else {
    const int64_t gain = on[Stretch] ? s.stretch_gain : 1;
    const int64_t offset = on[Stretch] ? 20 * int64_t{s.stretch_offset_step} : 0;
    const int64_t m = std::max<int64_t>(gain + s.contrast, 0);
    for (auto& v : p) {
      // Halving with ties to even: an odd v whose half is odd rounds up.
      const int64_t r = m > 0 ? v * m : (v % 4 == 3 ? v / 2 + 1 : v / 2);
      v = static_cast<uint8_t>(std::clamp<int64_t>(r - offset + s.brightness, 0, 255));
    }
    if (on[Despeckle]) DespecklePass(p, W, H, 5, 5, 8);
  }
  if (on[Invert]) {
    for (auto& v : p) v = static_cast<uint8_t>(255 - v);
  }
  const int f = on[Quarter] ? 4 : on[Half] ? 2 : 0;
  if (f != 0) {
    std::vector<uint8_t> q(p.size(), 160);
    // The fixed spot (line 591, column 250 and line 459, column 99 for 1204 x 1056), moved
    // into the picture where it would stick out.
    const int32_t spot_line = f == 4 ? 1 + (H / 4) * 2 + H / 8 - 70 : 1 + H / 2 - 70;
    const int32_t spot_column = 400 - (W / f) / 2;
    const int32_t line0 = std::clamp(spot_line, 0, H - H / f);
    const int32_t column0 = std::clamp(spot_column, 0, W - W / f);
    for (int32_t a = 0; a < H / f; ++a) {
      for (int32_t b = 0; b < W / f; ++b) {
        int sum = 0;
        for (int32_t i = 0; i < f * f; ++i) sum += p[(a * f + i / f) * W + b * f + i % f];
        q[(line0 + a) * W + column0 + b] = static_cast<uint8_t>(sum / (f * f));
      }
    }
    p = q;
  }
  // Rows of three bytes a pixel, each padded to a multiple of four bytes with zeros.
  const int32_t row_bytes = (3 * W + 3) / 4 * 4;
  const uint32_t pixel_bytes = static_cast<uint32_t>(row_bytes) * static_cast<uint32_t>(H);
  const uint32_t file_bytes = 54 + pixel_bytes;
  std::vector<uint8_t> frame(54, 0);
  const auto put = [&frame](size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) frame[at + i] = static_cast<uint8_t>(value >> (8 * i));
  };
  frame[0] = 'B';
  frame[1] = 'M';
  put(2, file_bytes, 3);
  put(10, 54, 1);
  put(14, 40, 1);
  put(18, static_cast<uint32_t>(W), 2);
  put(22, static_cast<uint32_t>(H), 2);
  put(26, 1, 1);
  put(28, 24, 1);
  put(34, pixel_bytes, 3);
  frame.reserve(file_bytes);
  for (int32_t line = 0; line < H; ++line) {
    for (int32_t c = 0; c < W; ++c) {
      const uint8_t v = p[line * W + c];
      frame.insert(frame.end(), {v, v, v});
    }
    frame.resize(frame.size() + static_cast<size_t>(row_bytes - 3 * W), 0);
  }
  return frame;
}

}  // namespace tessaroy::literal
