// Display scales: limits, tables and the parser of their texts.
#include "render/scale.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <system_error>

#include "render/raster.h"

namespace tessaroy {

namespace {

constexpr std::string_view kLimitsUsage = "use minmax, zscale, P% with P from 90 to 99.9, or LOW,HIGH";

std::string Quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

std::string_view TrimSpaces(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// A plain decimal: an optional sign, digits, and optionally a point and more digits (at
// least one digit in all). No exponent, no inf or nan: what a person types as a level.
std::optional<double> ParseDecimal(std::string_view text) {
  size_t i = 0;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  size_t digits = 0;
  bool point = false;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      ++digits;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0) return std::nullopt;
  // from_chars takes no '+'.
  const std::string_view number = text.front() == '+' ? text.substr(1) : text;
  double value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc() || end != number.data() + number.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// The shortest decimal (no exponent) that ParseDecimal reads back as `value`.
std::string DecimalText(double value) {
  char buffer[400];
  const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (error != std::errc()) return "0";
  return std::string(buffer, end);
}

// C(v): the samples above 0 and at most v, for any v.
int64_t CountUpTo(const std::array<int64_t, 256>& cumulative, double v) {
  if (!(v >= 1)) return 0;
  if (v >= 255) return cumulative[255];
  return cumulative[static_cast<size_t>(std::floor(v))];
}

// cumulative[v] = C(v); cumulative[0] = 0, since 0 is a missing sample.
std::array<int64_t, 256> Cumulative(const LevelCounts& counts) {
  std::array<int64_t, 256> cumulative{};
  for (size_t v = 1; v < 256; ++v) cumulative[v] = cumulative[v - 1] + counts[v];
  return cumulative;
}

uint8_t Level(double y) { return static_cast<uint8_t>(std::round(255.0 * std::clamp(y, 0.0, 1.0))); }

double Shape(ScaleFunction function, double x) {
  switch (function) {
    case ScaleFunction::kLinear:
      return x;
    case ScaleFunction::kLog:
      return std::log10(1000.0 * x + 1.0) / 3.0;
    case ScaleFunction::kSqrt:
      return std::sqrt(x);
    case ScaleFunction::kSquared:
      return x * x;
    case ScaleFunction::kAsinh:
      return std::asinh(10.0 * x) / 3.0;
    case ScaleFunction::kEqualize:
      break;
  }
  return x;
}

// The straight line through points (x, y) by least squares: y = intercept + slope x.
struct Line {
  double intercept = 0;
  double slope = 0;
};

// The line through the kept points of `y` against their rank, with x measured from
// `centre` so that the sums stay small. At least two points are kept.
Line FitLine(const std::vector<double>& y, const std::vector<uint8_t>& kept, double centre) {
  double n = 0;
  double sx = 0;
  double sy = 0;
  double sxx = 0;
  double sxy = 0;
  for (size_t i = 0; i < y.size(); ++i) {
    if (!kept[i]) continue;
    const double x = static_cast<double>(i) - centre;
    n += 1;
    sx += x;
    sy += y[i];
    sxx += x * x;
    sxy += x * y[i];
  }
  const double denominator = n * sxx - sx * sx;
  Line line;
  line.slope = denominator > 0 ? (n * sxy - sx * sy) / denominator : 0;
  line.intercept = (sy - line.slope * sx) / n;
  return line;
}

}  // namespace

// ---- Names and parsing ------------------------------------------------------------------

std::string_view ScaleFunctionName(ScaleFunction function) {
  switch (function) {
    case ScaleFunction::kLinear:
      return "linear";
    case ScaleFunction::kLog:
      return "log";
    case ScaleFunction::kSqrt:
      return "sqrt";
    case ScaleFunction::kSquared:
      return "squared";
    case ScaleFunction::kAsinh:
      return "asinh";
    case ScaleFunction::kEqualize:
      return "equalize";
  }
  return {};
}

std::string ScaleFunctionNames() {
  std::string names;
  for (size_t i = 0; i < kScaleFunctions.size(); ++i) {
    if (i > 0) names += i + 1 == kScaleFunctions.size() ? " or " : ", ";
    names += ScaleFunctionName(kScaleFunctions[i]);
  }
  return names;
}

Result<ScaleFunction> ParseScaleFunction(std::string_view text) {
  for (const ScaleFunction function : kScaleFunctions) {
    if (text == ScaleFunctionName(function)) return function;
  }
  if (text.empty()) return Status::Failure("no scale function given (use " + ScaleFunctionNames() + ")");
  return Status::Failure("unknown scale function " + Quoted(text) + " (use " + ScaleFunctionNames() + ")");
}

Result<ScaleLimits> ParseScaleLimits(std::string_view text) {
  const std::string limits = "limits " + Quoted(text);
  if (text == "minmax") return ScaleLimits::MinMax();
  if (text == "zscale") return ScaleLimits::ZScale();
  if (TrimSpaces(text).empty()) return Status::Failure("no limits given (" + std::string(kLimitsUsage) + ")");

  if (text.back() == '%') {
    const std::string_view number = TrimSpaces(text.substr(0, text.size() - 1));
    if (number.empty()) return Status::Failure(limits + ": give a number before the % sign");
    const std::optional<double> percent = ParseDecimal(number);
    if (!percent) return Status::Failure(limits + ": " + Quoted(number) + " is not a number");
    if (!(*percent >= kMinLimitPercent && *percent <= kMaxLimitPercent)) {
      return Status::Failure(limits + ": the percentage must be from 90 to 99.9");
    }
    return ScaleLimits::Percent(*percent);
  }

  if (const size_t comma = text.find(','); comma != std::string_view::npos) {
    if (text.find(',', comma + 1) != std::string_view::npos) {
      return Status::Failure(limits + ": give two numbers, LOW,HIGH");
    }
    const std::string_view parts[2] = {TrimSpaces(text.substr(0, comma)), TrimSpaces(text.substr(comma + 1))};
    double values[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
      if (parts[i].empty()) return Status::Failure(limits + ": give two numbers, LOW,HIGH");
      const std::optional<double> value = ParseDecimal(parts[i]);
      if (!value) return Status::Failure(limits + ": " + Quoted(parts[i]) + " is not a number");
      if (std::fabs(*value) > kMaxLimitValue) {
        return Status::Failure(limits + ": " + Quoted(parts[i]) + " is out of range (-1000000 to 1000000)");
      }
      values[i] = *value;
    }
    if (values[0] > values[1]) {
      return Status::Failure(limits + ": LOW (" + std::string(parts[0]) + ") is above HIGH (" +
                             std::string(parts[1]) + ")");
    }
    return ScaleLimits::Values(values[0], values[1]);
  }

  if (ParseDecimal(TrimSpaces(text))) {
    return Status::Failure(limits + ": a percentage needs a % sign, and levels need two numbers, LOW,HIGH");
  }
  return Status::Failure("unknown limits " + Quoted(text) + " (" + std::string(kLimitsUsage) + ")");
}

std::string ScaleLimitsText(const ScaleLimits& limits) {
  switch (limits.kind) {
    case LimitsKind::kMinMax:
      return "minmax";
    case LimitsKind::kPercent:
      return DecimalText(limits.percent) + "%";
    case LimitsKind::kZScale:
      return "zscale";
    case LimitsKind::kValues:
      return DecimalText(limits.low) + "," + DecimalText(limits.high);
  }
  return {};
}

// ---- Limits ------------------------------------------------------------------------------

LevelCounts CountLevels(std::span<const uint8_t> samples) {
  // Four counters a level, so that a run of one level does not wait on its own last count.
  std::array<std::array<int32_t, 256>, 4> partial{};
  const size_t n = samples.size();
  const uint8_t* p = samples.data();
  size_t i = 0;
  for (; i + 4 <= n; i += 4) {
    ++partial[0][p[i]];
    ++partial[1][p[i + 1]];
    ++partial[2][p[i + 2]];
    ++partial[3][p[i + 3]];
  }
  for (; i < n; ++i) ++partial[0][p[i]];
  LevelCounts counts{};
  for (size_t v = 0; v < 256; ++v) counts[v] = partial[0][v] + partial[1][v] + partial[2][v] + partial[3][v];
  return counts;
}

LevelRange MinMaxRange(const LevelCounts& counts) {
  LevelRange range;
  size_t v = 1;
  while (v < 256 && counts[v] == 0) ++v;
  if (v == 256) return range;
  range.low = static_cast<double>(v);
  v = 255;
  while (counts[v] == 0) --v;
  range.high = static_cast<double>(v);
  return range;
}

LevelRange PercentRange(const LevelCounts& counts, double percent) {
  const std::array<int64_t, 256> cumulative = Cumulative(counts);
  const int64_t n = cumulative[255];
  if (n == 0) return {};
  // C(L) >= qN with q = (1 - P/100) / 2 is 200000 C(L) >= (100000 - 1000 P) N, in whole
  // numbers with P in thousandths: exact, so that a count that lands on qN exactly (90% of
  // 100 samples) is not lost to the rounding of q. At most 2^31 samples, so no product
  // comes near 2^63.
  const int64_t p = std::llround(std::clamp(percent, 0.0, 100.0) * 1000.0);
  const auto first_reaching = [&](int64_t times_n) {
    size_t v = 0;
    while (v < 255 && 200000 * cumulative[v] < times_n * n) ++v;
    return static_cast<double>(v);
  };
  return {first_reaching(100000 - p), first_reaching(100000 + p)};
}

LevelRange ZScaleRange(std::span<const uint8_t> samples, int32_t width, int32_t height) {
  if (raster::PictureSamples(width, height, samples.size()) == 0) return {};

  // An even grid, the same step along lines and down columns, from the first sample: the
  // smallest step that gives at most kZScaleSamples points.
  const auto points = [&](int64_t step) { return ((width + step - 1) / step) * ((height + step - 1) / step); };
  int64_t step = std::max<int64_t>(1, static_cast<int64_t>(std::sqrt(double(width) * height / kZScaleSamples)));
  while (points(step) > kZScaleSamples) ++step;
  std::vector<double> sorted;
  sorted.reserve(static_cast<size_t>(points(step)));
  for (int64_t line = 0; line < height; line += step) {
    for (int64_t column = 0; column < width; column += step) {
      const uint8_t v = samples[static_cast<size_t>(line * width + column)];
      if (v > 0) sorted.push_back(v);
    }
  }
  if (sorted.empty()) return {};
  std::sort(sorted.begin(), sorted.end());

  // Ranks counted from 1: the midpoint is rank (n + 1) / 2, I(midpoint) the median.
  const size_t n = sorted.size();
  const double z_min = sorted.front();
  const double z_max = sorted.back();
  const size_t midpoint = (n + 1) / 2;
  const double median = n % 2 == 1 ? sorted[midpoint - 1] : (sorted[midpoint - 1] + sorted[midpoint]) / 2.0;
  const auto fraction_kept = static_cast<size_t>(static_cast<double>(n) * kZScaleMinKeptFraction);
  const size_t min_kept = std::max<size_t>(kZScaleMinKept, fraction_kept);
  if (n < min_kept) return {z_min, z_max};

  // The line through the sorted samples against their rank, the points farther from it
  // than kZScaleRejectSigma standard deviations of the kept residuals rejected together
  // with their neighbours, until a pass rejects nothing; the final line is the fit to what
  // is kept. Residuals of an exact fit are rounding only: below kExact nothing is rejected.
  constexpr double kExact = 1e-6;
  std::vector<uint8_t> kept(n, 1);
  std::vector<uint8_t> rejected(n, 0);
  size_t kept_count = n;
  const double centre = static_cast<double>(midpoint - 1);
  Line line = FitLine(sorted, kept, centre);
  for (int pass = 0; pass < kZScaleMaxPasses; ++pass) {
    double sum = 0;
    double sum_squares = 0;
    for (size_t i = 0; i < n; ++i) {
      if (!kept[i]) continue;
      const double r = sorted[i] - (line.intercept + line.slope * (static_cast<double>(i) - centre));
      sum += r;
      sum_squares += r * r;
    }
    const double k = static_cast<double>(kept_count);
    const double sigma = std::sqrt(std::max(0.0, (sum_squares - sum * sum / k) / (k - 1)));
    const double threshold = std::max(kZScaleRejectSigma * sigma, kExact);
    std::fill(rejected.begin(), rejected.end(), 0);
    bool any = false;
    for (size_t i = 0; i < n; ++i) {
      if (!kept[i]) continue;
      const double r = sorted[i] - (line.intercept + line.slope * (static_cast<double>(i) - centre));
      if (std::fabs(r) > threshold) {
        rejected[i] = 1;
        any = true;
      }
    }
    if (!any) break;
    for (size_t i = 0; i < n; ++i) {
      if (!rejected[i]) continue;
      const size_t first = i >= static_cast<size_t>(kZScaleGrow) ? i - kZScaleGrow : 0;
      const size_t last = std::min(n - 1, i + kZScaleGrow);
      for (size_t j = first; j <= last; ++j) {
        if (kept[j]) {
          kept[j] = 0;
          --kept_count;
        }
      }
    }
    // More than half rejected: no slope to speak of, and the sample's range is used.
    if (kept_count < min_kept) return {z_min, z_max};
    line = FitLine(sorted, kept, centre);
  }

  const double slope = line.slope / kZScaleContrast;
  const double z1 = median - slope * static_cast<double>(midpoint - 1);
  const double z2 = median + slope * static_cast<double>(n - midpoint);
  return {std::max(z1, z_min), std::min(z2, z_max)};
}

LevelRange ResolveLimits(const ScaleLimits& limits, std::span<const uint8_t> samples, int32_t width,
                         int32_t height, const LevelCounts& counts) {
  switch (limits.kind) {
    case LimitsKind::kMinMax:
      return MinMaxRange(counts);
    case LimitsKind::kPercent:
      return PercentRange(counts, limits.percent);
    case LimitsKind::kZScale:
      return ZScaleRange(samples, width, height);
    case LimitsKind::kValues:
      return {limits.low, limits.high};
  }
  return {};
}

// ---- Tables ------------------------------------------------------------------------------

ScaleTable BuildScaleTable(ScaleFunction function, LevelRange range, const LevelCounts& counts) {
  ScaleTable table{};
  const double low = range.low;
  const double high = range.high;
  // Where the limits leave no width, a sample is either at or below low, or above it.
  const auto step_at_low = [&] {
    for (size_t v = 1; v < 256; ++v) table[v] = static_cast<double>(v) > low ? 255 : 0;
    return table;
  };
  if (!(high > low)) return step_at_low();

  if (function == ScaleFunction::kEqualize) {
    const std::array<int64_t, 256> cumulative = Cumulative(counts);
    const int64_t c_low = CountUpTo(cumulative, low);
    const int64_t c_high = CountUpTo(cumulative, high);
    if (c_high == c_low) return step_at_low();
    const double span = static_cast<double>(c_high - c_low);
    for (size_t v = 1; v < 256; ++v) table[v] = Level(static_cast<double>(cumulative[v] - c_low) / span);
    return table;
  }
  for (size_t v = 1; v < 256; ++v) {
    const double x = std::clamp((static_cast<double>(v) - low) / (high - low), 0.0, 1.0);
    table[v] = Level(Shape(function, x));
  }
  return table;
}

void ApplyScaleTable(const ScaleTable& table, std::span<const uint8_t> in, std::span<uint8_t> out) {
  // A copy the compiler knows no store can change, so the loop keeps its address in a
  // register.
  uint8_t map[256];
  std::memcpy(map, table.data(), sizeof map);
  const size_t n = std::min(in.size(), out.size());
  const uint8_t* src = in.data();
  uint8_t* dst = out.data();
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint8_t block[8];
    std::memcpy(block, src + i, 8);
    for (int k = 0; k < 8; ++k) block[k] = map[block[k]];
    std::memcpy(dst + i, block, 8);
  }
  for (; i < n; ++i) dst[i] = map[src[i]];
}

ScaleTable ScaleTableFor(const DisplayScale& scale, std::span<const uint8_t> samples, int32_t width,
                         int32_t height) {
  const int32_t n = raster::PictureSamples(width, height, samples.size());
  const std::span<const uint8_t> raster = samples.first(static_cast<size_t>(n));
  const LevelCounts counts = CountLevels(raster);
  return BuildScaleTable(scale.function, ResolveLimits(scale.limits, raster, width, height, counts), counts);
}

void ApplyScale(const DisplayScale& scale, std::span<uint8_t> raster, int32_t width, int32_t height) {
  const int32_t n = raster::PictureSamples(width, height, raster.size());
  if (n == 0) return;
  const std::span<uint8_t> samples = raster.first(static_cast<size_t>(n));
  ApplyScaleTable(ScaleTableFor(scale, samples, width, height), samples, samples);
}

std::vector<uint8_t> ScaledSamples(const DisplayScale& scale, const Picture& picture) {
  const int32_t n = raster::PictureSamples(picture.width, picture.height, picture.samples.size());
  std::vector<uint8_t> out(static_cast<size_t>(n));
  if (n == 0) return out;
  const std::span<const uint8_t> samples(picture.samples.data(), out.size());
  const LevelRange range = ResolveLimits(scale.limits, samples, picture.width, picture.height, picture.histogram);
  ApplyScaleTable(BuildScaleTable(scale.function, range, picture.histogram), samples, out);
  return out;
}

}  // namespace tessaroy
