// The whole render, one sample at a time, written straight from the definitions with no
// shortcut: the reference that the unit tests and the render benchmark compare frames
// with. Fixed 1204 x 1056 geometry, despeckle thresholds 10 and 10.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "decode/geometry.h"
#include "render/image_state.h"

namespace tessaroy::literal {

struct Settings {
  FilterSwitches on{};
  int32_t brightness = 0;
  int32_t contrast = 0;
  int32_t stretch_gain = 2;
  int32_t stretch_offset_step = 0;
};

inline void DespecklePass(std::vector<uint8_t>& p, int bright, int dark, int min_count) {
  constexpr int32_t W = kLineLength;
  constexpr int32_t H = kLineCount;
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

// The BMP file image (kBmpFileBytes) for the decoded picture under `s`.
inline std::vector<uint8_t> Frame(const std::vector<uint8_t>& decoded, const Settings& s) {
  constexpr int32_t W = kLineLength;
  constexpr int32_t H = kLineCount;
  constexpr int32_t N = kPictureSamples;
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
  if (on[Despeckle]) DespecklePass(p, 10, 10, 7);
  const int64_t gain = on[Stretch] ? s.stretch_gain : 1;
  const int64_t offset = on[Stretch] ? 20 * int64_t{s.stretch_offset_step} : 0;
  const int64_t m = std::max<int64_t>(gain + s.contrast, 0);
  for (auto& v : p) {
    // Halving with ties to even: an odd v whose half is odd rounds up.
    const int64_t r = m > 0 ? v * m : (v % 4 == 3 ? v / 2 + 1 : v / 2);
    v = static_cast<uint8_t>(std::clamp<int64_t>(r - offset + s.brightness, 0, 255));
  }
  if (on[Despeckle]) DespecklePass(p, 5, 5, 8);
  if (on[Invert]) {
    for (auto& v : p) v = static_cast<uint8_t>(255 - v);
  }
  const int f = on[Quarter] ? 4 : on[Half] ? 2 : 0;
  if (f != 0) {
    std::vector<uint8_t> q(p.size(), 160);
    const int32_t line0 = f == 4 ? 591 : 459;
    const int32_t column0 = f == 4 ? 250 : 99;
    for (int32_t a = 0; a < H / f; ++a) {
      for (int32_t b = 0; b < W / f; ++b) {
        int sum = 0;
        for (int32_t i = 0; i < f * f; ++i) sum += p[(a * f + i / f) * W + b * f + i % f];
        q[(line0 + a) * W + column0 + b] = static_cast<uint8_t>(sum / (f * f));
      }
    }
    p = q;
  }
  const uint8_t header[54] = {0x42, 0x4D, 0xB6, 0x33, 0x3A, 0, 0, 0, 0, 0, 0x36, 0, 0, 0,
                              0x28, 0, 0, 0, 0xB4, 0x04, 0, 0, 0x20, 0x04, 0, 0, 1, 0,
                              0x18, 0, 0, 0, 0, 0, 0x80, 0x33, 0x3A};
  std::vector<uint8_t> frame(header, header + 54);
  frame.reserve(kBmpFileBytes);
  for (uint8_t v : p) frame.insert(frame.end(), {v, v, v});
  return frame;
}

}  // namespace tessaroy::literal
