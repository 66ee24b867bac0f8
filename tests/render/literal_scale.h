// The display scales written straight from their definitions: per sample, in double, with
// no table, C(v) by counting the sorted samples above 0. The reference the scale tests and
// the scale benchmark compare with.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

#include "render/scale.h"

namespace tessaroy::literal {

// The samples above 0, sorted (by counting each level, as the levels are bytes: a sort of
// every sample was most of the scale tests' time in the unoptimised test build).
inline std::vector<uint8_t> Counted(std::span<const uint8_t> samples) {
  std::array<size_t, 256> at_level{};
  for (const uint8_t v : samples) ++at_level[v];
  std::vector<uint8_t> counted;
  counted.reserve(samples.size() - at_level[0]);
  for (size_t v = 1; v < at_level.size(); ++v) counted.insert(counted.end(), at_level[v], static_cast<uint8_t>(v));
  return counted;
}

// C(v): how many samples above 0 are at most v.
inline double C(const std::vector<uint8_t>& counted, double v) {
  return static_cast<double>(std::upper_bound(counted.begin(), counted.end(), v,
                                              [](double value, uint8_t s) { return value < s; }) -
                             counted.begin());
}

inline LevelRange MinMax(const std::vector<uint8_t>& counted) {
  if (counted.empty()) return {};
  return {double(counted.front()), double(counted.back())};
}

// The smallest level L with C(L) >= qN and the smallest H with C(H) >= (1 - q)N, where
// q = (1 - P/100) / 2: with P in tenths of a percent, 2000 C >= (1000 - tenths) N exactly.
inline LevelRange Percent(const std::vector<uint8_t>& counted, int64_t tenths) {
  const auto n = static_cast<int64_t>(counted.size());
  if (n == 0) return {};
  const auto smallest = [&](int64_t times_n) {
    for (int level = 0; level <= 255; ++level) {
      if (2000 * static_cast<int64_t>(C(counted, level)) >= times_n * n) return double(level);
    }
    return 255.0;
  };
  return {smallest(1000 - tenths), smallest(1000 + tenths)};
}

inline uint8_t Scaled(ScaleFunction function, LevelRange range, const std::vector<uint8_t>& counted, uint8_t v) {
  if (v == 0) return 0;
  const double low = range.low;
  const double high = range.high;
  if (high <= low) return v > low ? 255 : 0;
  double y = 0;
  if (function == ScaleFunction::kEqualize) {
    const double c_low = C(counted, low);
    const double c_high = C(counted, high);
    if (c_high == c_low) return v > low ? 255 : 0;
    y = std::clamp((C(counted, v) - c_low) / (c_high - c_low), 0.0, 1.0);
  } else {
    const double x = std::clamp((v - low) / (high - low), 0.0, 1.0);
    switch (function) {
      case ScaleFunction::kLinear: y = x; break;
      case ScaleFunction::kLog: y = std::log10(1000 * x + 1) / 3; break;
      case ScaleFunction::kSqrt: y = std::sqrt(x); break;
      case ScaleFunction::kSquared: y = x * x; break;
      case ScaleFunction::kAsinh: y = std::asinh(10 * x) / 3; break;
      case ScaleFunction::kEqualize: break;
    }
  }
  return static_cast<uint8_t>(std::round(255 * y));
}

}  // namespace tessaroy::literal
