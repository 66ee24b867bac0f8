// Display scales: a scale function and a pair of limits map a picture's samples to grey
// levels, in place of the automatic stretch and the brightness and contrast steps when a
// user asks for them.
//
// With x = (v - low) / (high - low) clipped to [0, 1], a sample v becomes round(255 y):
//
//   linear    y = x
//   log       y = log10(1000 x + 1) / 3
//   sqrt      y = sqrt(x)
//   squared   y = x * x
//   asinh     y = asinh(10 x) / 3
//   equalize  y = (C(v) - C(low)) / (C(high) - C(low)), clipped to [0, 1]
//
// where C(v) is the number of samples from 1 to v. A sample of 0 is a missing pixel in
// both archives: it stays 0, and counts, minmax and zscale leave it out. Where high = low,
// samples above low are 255 (and so, for equalize, where C(high) = C(low)).
//
// Samples are 8-bit, so every function is a 256-entry table: a repaint after a change of
// function or limits is a table build and one pass over the raster.
//
//   // A raster scaled in place, limits and all:
//   ApplyScale({ScaleFunction::kLog, ScaleLimits::Percent(99.5)}, raster, width, height);
//
//   // Repaints while the limits change, the counts and the resolved range kept:
//   ApplyScaleTable(BuildScaleTable(function, range, counts), samples, frame);
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/picture.h"
#include "decode/status.h"

namespace tessaroy {

enum class ScaleFunction : uint8_t { kLinear, kLog, kSqrt, kSquared, kAsinh, kEqualize };

// Every function, in the order help texts and menus list them.
inline constexpr std::array<ScaleFunction, 6> kScaleFunctions = {
    ScaleFunction::kLinear,  ScaleFunction::kLog,   ScaleFunction::kSqrt,
    ScaleFunction::kSquared, ScaleFunction::kAsinh, ScaleFunction::kEqualize};

// The bounds of a percentage limit (P%), both allowed.
inline constexpr double kMinLimitPercent = 90.0;
inline constexpr double kMaxLimitPercent = 99.9;
// The largest magnitude of a limit given as a number: far outside 0..255 already.
inline constexpr double kMaxLimitValue = 1e6;

// zscale's parameters: at most this many samples on an even grid, a line fitted to them
// sorted with rejection at kZScaleRejectSigma standard deviations (the neighbours of a
// rejected sample go with it) for at most kZScaleMaxPasses passes, given up when fewer than
// kZScaleMinKeptFraction of them (or kZScaleMinKept) are left; the slope divided by
// kZScaleContrast.
inline constexpr int32_t kZScaleSamples = 1000;
inline constexpr double kZScaleContrast = 0.25;
inline constexpr double kZScaleRejectSigma = 2.5;
inline constexpr int32_t kZScaleMaxPasses = 5;
inline constexpr int32_t kZScaleGrow = 1;
inline constexpr double kZScaleMinKeptFraction = 0.5;
inline constexpr int32_t kZScaleMinKept = 5;

// How the limits are chosen.
enum class LimitsKind : uint8_t {
  kMinMax,   // the smallest and largest sample above 0
  kPercent,  // the levels that cut (100 - P) / 2 percent off each end of the counts
  kZScale,   // the range around the median that zscale finds
  kValues,   // two numbers given
};

struct ScaleLimits {
  LimitsKind kind = LimitsKind::kMinMax;
  double percent = 0;  // kPercent: from kMinLimitPercent to kMaxLimitPercent
  double low = 0;      // kValues
  double high = 0;     // kValues

  static ScaleLimits MinMax() { return {}; }
  static ScaleLimits Percent(double p) { return {LimitsKind::kPercent, p, 0, 0}; }
  static ScaleLimits ZScale() { return {LimitsKind::kZScale, 0, 0, 0}; }
  static ScaleLimits Values(double low, double high) { return {LimitsKind::kValues, 0, low, high}; }
  bool operator==(const ScaleLimits&) const = default;
};

// A display scale whole: a function with its limits.
struct DisplayScale {
  ScaleFunction function = ScaleFunction::kLinear;
  ScaleLimits limits;
  bool operator==(const DisplayScale&) const = default;
};

// Resolved limits, in grey levels (zscale's may fall between levels; given numbers may lie
// outside 0..255).
struct LevelRange {
  double low = 0;
  double high = 0;
  bool operator==(const LevelRange&) const = default;
};

// How many samples have each grey level: Picture::histogram's shape.
using LevelCounts = std::array<int32_t, 256>;
// Grey level out for each grey level in.
using ScaleTable = std::array<uint8_t, 256>;

// ---- Names and parsing ------------------------------------------------------------------

std::string_view ScaleFunctionName(ScaleFunction function);
// "linear, log, sqrt, squared, asinh or equalize".
std::string ScaleFunctionNames();
// A function by its name, or a failure that says which names there are.
Result<ScaleFunction> ParseScaleFunction(std::string_view text);
// "minmax", "zscale", "P%" with P from 90 to 99.9, or "LOW,HIGH" (LOW not above HIGH,
// spaces around either allowed); a failure says what was wrong with the text.
Result<ScaleLimits> ParseScaleLimits(std::string_view text);
// The text ParseScaleLimits reads back as `limits`.
std::string ScaleLimitsText(const ScaleLimits& limits);

// ---- Limits ------------------------------------------------------------------------------

LevelCounts CountLevels(std::span<const uint8_t> samples);
// {0, 0} for every kind when no sample is above 0.
LevelRange MinMaxRange(const LevelCounts& counts);
// Low the smallest level L with C(L) >= qN, high the smallest level H with
// C(H) >= (1 - q)N, where q = (1 - percent / 100) / 2 and N counts the samples above 0;
// exact, with the percentage taken to thousandths.
LevelRange PercentRange(const LevelCounts& counts, double percent);
// zscale on a width x height raster (see the constants above).
LevelRange ZScaleRange(std::span<const uint8_t> samples, int32_t width, int32_t height);
// `limits` on a raster whose level counts are `counts`.
LevelRange ResolveLimits(const ScaleLimits& limits, std::span<const uint8_t> samples, int32_t width,
                         int32_t height, const LevelCounts& counts);

// ---- Tables ------------------------------------------------------------------------------

// The table of `function` between `range`'s limits (a high below low counts as high = low).
// `counts` matters to equalize only.
ScaleTable BuildScaleTable(ScaleFunction function, LevelRange range, const LevelCounts& counts);
// out[i] = table[in[i]] for every i below the shorter of the two; `in` and `out` may be
// the same raster.
void ApplyScaleTable(const ScaleTable& table, std::span<const uint8_t> in, std::span<uint8_t> out);

// The table `scale` gives a width x height raster.
ScaleTable ScaleTableFor(const DisplayScale& scale, std::span<const uint8_t> samples, int32_t width,
                         int32_t height);
// Scales a width x height raster in place. Does nothing unless the raster holds
// width x height samples.
void ApplyScale(const DisplayScale& scale, std::span<uint8_t> raster, int32_t width, int32_t height);
// A picture's samples scaled (its own counts used), as a new raster.
std::vector<uint8_t> ScaledSamples(const DisplayScale& scale, const Picture& picture);

}  // namespace tessaroy
