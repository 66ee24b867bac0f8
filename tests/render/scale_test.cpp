// Display scales: every function and every kind of limit on the real pictures against the
// definitions, every sample checked; zscale on pictures whose numbers were worked out by
// hand; the tables' edge cases; the parser of --scale and --limits.
#include "render/scale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "decode/picture.h"
#include "support/param_names.h"
#include "support/test_data.h"
#include "tests/render/literal_scale.h"

namespace tessaroy {

void PrintTo(const LevelRange& range, std::ostream* os) { *os << "{" << range.low << ", " << range.high << "}"; }

namespace {


const Picture& Sample(const std::string& name) {
  static std::map<std::string, std::unique_ptr<Picture>> decoded;
  std::unique_ptr<Picture>& picture = decoded[name];
  if (!picture) {
    Result<Picture> result = DecodeImq(testing::ReadBytes(testing::SamplePath(name)));
    EXPECT_TRUE(result.ok()) << name << ": " << result.status().reason();
    picture = std::make_unique<Picture>(result.ok() ? std::move(result).value() : Picture{});
  }
  return *picture;
}

// ---- Every function and every kind of limit on the samples --------------------------------

const char* const kSampleFiles[] = {"F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"};

struct LimitsCase {
  const char* name;
  ScaleLimits limits;
  int64_t tenths = 0;  // kPercent: P in tenths, for the literal rule
};

const LimitsCase kLimitsCases[] = {
    {"minmax", ScaleLimits::MinMax()},
    {"percent90", ScaleLimits::Percent(90), 900},
    {"percent95", ScaleLimits::Percent(95), 950},
    {"percent99_5", ScaleLimits::Percent(99.5), 995},
    {"percent99_9", ScaleLimits::Percent(99.9), 999},
    {"zscale", ScaleLimits::ZScale()},
    {"values20_180", ScaleLimits::Values(20, 180)},
    {"values_beyond_levels", ScaleLimits::Values(-50, 300)},
    {"values_between_levels", ScaleLimits::Values(60.25, 140.75)},
    {"values_equal", ScaleLimits::Values(100, 100)},
};

class ScaleOnSamples : public ::testing::TestWithParam<std::tuple<const char*, LimitsCase>> {};

TEST_P(ScaleOnSamples, EveryFunctionMatchesTheDefinitionSampleBySample) {
  const auto& [file, limits] = GetParam();
  const Picture& picture = Sample(file);
  ASSERT_GT(picture.samples.size(), 0u);
  const std::vector<uint8_t> counted = literal::Counted(picture.samples);
  ASSERT_EQ(CountLevels(picture.samples), picture.histogram);

  const LevelRange range =
      ResolveLimits(limits.limits, picture.samples, picture.width, picture.height, picture.histogram);
  switch (limits.limits.kind) {
    case LimitsKind::kMinMax:
      EXPECT_EQ(range, literal::MinMax(counted));
      break;
    case LimitsKind::kPercent:
      EXPECT_EQ(range, literal::Percent(counted, limits.tenths));
      break;
    case LimitsKind::kValues:
      EXPECT_EQ(range, (LevelRange{limits.limits.low, limits.limits.high}));
      break;
    case LimitsKind::kZScale:
      // Worked out on its own below; here only that it lies in the samples' range.
      EXPECT_GE(range.low, counted.front());
      EXPECT_LE(range.high, counted.back());
      EXPECT_LE(range.low, range.high);
      break;
  }

  for (const ScaleFunction function : kScaleFunctions) {
    SCOPED_TRACE(ScaleFunctionName(function));
    const DisplayScale scale{function, limits.limits};
    const std::vector<uint8_t> scaled = ScaledSamples(scale, picture);
    ASSERT_EQ(scaled.size(), picture.samples.size());
    // The converter's way: in place, counting the raster's own levels.
    std::vector<uint8_t> in_place(picture.samples.begin(), picture.samples.end());
    ApplyScale(scale, in_place, picture.width, picture.height);
    ASSERT_EQ(in_place, scaled);

    // The definition's output depends on a sample's level alone: worked out once for every
    // level, and every sample checked against its level's.
    std::array<uint8_t, 256> defined{};
    for (int level = 0; level < 256; ++level) {
      defined[level] = literal::Scaled(function, range, counted, static_cast<uint8_t>(level));
    }
    size_t wrong = 0;
    size_t first_wrong = 0;
    for (size_t i = 0; i < scaled.size(); ++i) {
      if (scaled[i] != defined[picture.samples[i]]) {
        if (wrong++ == 0) first_wrong = i;
      }
    }
    EXPECT_EQ(wrong, 0u) << "first at sample " << first_wrong << " (level "
                         << int(picture.samples[first_wrong]) << " gave " << int(scaled[first_wrong]) << ")";
  }
}

std::string SampleCaseName(const ::testing::TestParamInfo<ScaleOnSamples::ParamType>& instance) {
  return testing::NameOf(std::get<0>(instance.param)) + "_" + std::get<1>(instance.param).name;
}

INSTANTIATE_TEST_SUITE_P(Samples, ScaleOnSamples,
                         ::testing::Combine(::testing::ValuesIn(kSampleFiles), ::testing::ValuesIn(kLimitsCases)),
                         SampleCaseName);

// ---- zscale -------------------------------------------------------------------------------

// 100 samples: 3 dark outliers (1, 2, 3), 94 around the middle (100, 100, 101, 101, ...,
// 146, 146) and 3 bright ones (250, 251, 252), in no order.
std::vector<uint8_t> OutlierSamples() {
  std::vector<uint8_t> v = {1, 2, 3, 250, 251, 252};
  for (int i = 0; i < 94; ++i) v.push_back(static_cast<uint8_t>(100 + i / 2));
  std::shuffle(v.begin(), v.end(), std::mt19937(38));
  return v;
}

TEST(ZScale, SmallPictureGivesTheWorkedOutLimits) {
  // Sorted, the line through all 100 leaves residuals with sigma 22.5: the six outliers lie
  // beyond 2.5 sigma and go, with ranks 4 and 97 beside them. The 92 left (100, 101 twice,
  // ..., 145 twice, 146 at ranks 5 to 96) fit a line of slope 1411/2821 with residuals of a
  // quarter level, and the next pass rejects nothing. The median (ranks 50 and 51) is 123,
  // so with the contrast of 0.25:
  //   z1 = 123 - 4 x 49 x 1411/2821 = 10061/403      (24.97)
  //   z2 = 123 + 4 x 50 x 1411/2821 = 629183/2821    (223.04)
  const std::vector<uint8_t> samples = OutlierSamples();
  const LevelRange range = ZScaleRange(samples, 10, 10);
  EXPECT_NEAR(range.low, 10061.0 / 403.0, 1e-9);
  EXPECT_NEAR(range.high, 629183.0 / 2821.0, 1e-9);
}

TEST(ZScale, SamplesAnEvenGridAndLeavesOutMissingPixels) {
  // 100 x 100 is 10000 samples: step 3 would take 34 x 34 = 1156 > 1000, step 4 takes
  // 25 x 25. The small picture sits on the first 10 x 10 grid points; the grid's other
  // points are 0 (missing) and every sample off the grid is 255, so the result is the
  // small picture's only when the grid and the missing pixels are right.
  const std::vector<uint8_t> small = OutlierSamples();
  std::vector<uint8_t> samples(100 * 100, 255);
  for (int line = 0; line < 100; line += 4) {
    for (int column = 0; column < 100; column += 4) {
      const bool inside = line < 40 && column < 40;
      samples[line * 100 + column] = inside ? small[(line / 4) * 10 + column / 4] : 0;
    }
  }
  const LevelRange range = ZScaleRange(samples, 100, 100);
  EXPECT_NEAR(range.low, 10061.0 / 403.0, 1e-9);
  EXPECT_NEAR(range.high, 629183.0 / 2821.0, 1e-9);
}

TEST(ZScale, VikingPictureGivesTheWorkedOutLimits) {
  // 1204 x 1056: step 37 (33 x 29 = 957 points; 36 gives 34 x 30 = 1020), of which 39 are
  // missing. Five passes reject the first 67 and the last 38 of the 918 ranks; the line
  // through the 813 kept has slope 693148/22390291 and the median is 112. Worked out in
  // exact fractions from tests/data/F429A13.decoded.raw.
  const Picture& picture = Sample("F429A13.IMQ");
  const LevelRange range = ZScaleRange(picture.samples, picture.width, picture.height);
  EXPECT_NEAR(range.low, 1237865456.0 / 22390291.0, 1e-9);   // 55.29
  EXPECT_NEAR(range.high, 3780332320.0 / 22390291.0, 1e-9);  // 168.84
}

struct ZScaleCase {
  const char* name;
  int32_t width;
  int32_t height;
  std::vector<uint8_t> samples;
  LevelRange expected;
};

class ZScaleCases : public ::testing::TestWithParam<ZScaleCase> {};

TEST_P(ZScaleCases, GivesTheExpectedRange) {
  const ZScaleCase& c = GetParam();
  const LevelRange range = ZScaleRange(c.samples, c.width, c.height);
  EXPECT_NEAR(range.low, c.expected.low, 1e-9);
  EXPECT_NEAR(range.high, c.expected.high, 1e-9);
}

std::vector<uint8_t> Repeated(std::initializer_list<std::pair<uint8_t, int>> runs) {
  std::vector<uint8_t> v;
  for (const auto& [level, count] : runs) v.insert(v.end(), static_cast<size_t>(count), level);
  return v;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ZScaleCases,
    ::testing::Values(
        // One level: no slope, low = high.
        ZScaleCase{"constant", 4, 4, Repeated({{77, 16}}), {77, 77}},
        // Missing pixels count for nothing.
        ZScaleCase{"constant_among_missing", 4, 4, Repeated({{0, 10}, {30, 6}}), {30, 30}},
        ZScaleCase{"all_missing", 4, 4, Repeated({{0, 16}}), {0, 0}},
        // Fewer than five samples: their range.
        ZScaleCase{"four_samples", 2, 2, {30, 10, 0, 20}, {10, 30}},
        // A ramp fits exactly; four times its slope reaches past both ends, so the ends.
        ZScaleCase{"ramp", 5, 2, {10, 20, 30, 40, 50, 60, 70, 80, 90, 100}, {10, 100}},
        // 1, then 100 to 110: pass one rejects the 1 (and 100 beside it); the rest has
        // slope 1 and median (104 + 105) / 2, so 104.5 - 4 x 5 = 84.5 and the top, 110.
        ZScaleCase{"one_outlier", 12, 1, {1, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}, {84.5, 110}},
        // The raster shorter than its size: nothing.
        ZScaleCase{"short_raster", 4, 4, Repeated({{50, 15}}), {0, 0}}),
    testing::CaseName());

// ---- Tables -------------------------------------------------------------------------------

TEST(ScaleTable, LinearOverTheFullRangeIsTheIdentity) {
  const ScaleTable table = BuildScaleTable(ScaleFunction::kLinear, {0, 255}, {});
  for (int v = 0; v < 256; ++v) EXPECT_EQ(table[v], v);
}

// A few levels of each table, worked out by hand.
struct TableCase {
  const char* name;
  ScaleFunction function;
  LevelRange range;
  std::vector<uint8_t> raster;  // for the counts of equalize
  std::vector<std::pair<int, int>> levels;  // {in, out}
};

class ScaleTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(ScaleTables, GiveTheWorkedOutLevels) {
  const TableCase& c = GetParam();
  const ScaleTable table = BuildScaleTable(c.function, c.range, CountLevels(c.raster));
  for (const auto& [in, out] : c.levels) EXPECT_EQ(int(table[in]), out) << "level " << in;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ScaleTables,
    ::testing::Values(
        // 255 x 127/254 = 127.5 rounds up.
        TableCase{"linear_half_rounds_up", ScaleFunction::kLinear, {0, 254}, {}, {{127, 128}, {254, 255}, {255, 255}}},
        // 255 log10(1000/255 + 1)/3 = 58.83; at 128, 229.63.
        TableCase{"log", ScaleFunction::kLog, {0, 255}, {}, {{0, 0}, {1, 59}, {128, 230}, {255, 255}}},
        // 255 sqrt(64/255) = 127.75.
        TableCase{"sqrt", ScaleFunction::kSqrt, {0, 255}, {}, {{1, 16}, {64, 128}, {255, 255}}},
        // 255 (128/255)^2 = 64.25.
        TableCase{"squared", ScaleFunction::kSquared, {0, 255}, {}, {{1, 0}, {128, 64}, {255, 255}}},
        // 255 asinh(10/255)/3 = 3.33; at 128, 196.88; at 255, 254.85.
        TableCase{"asinh", ScaleFunction::kAsinh, {0, 255}, {}, {{1, 3}, {128, 197}, {255, 255}}},
        // Limits outside the levels: 255 x 51/350 = 37.16, 255 x 305/350 = 222.21; 0 stays 0.
        TableCase{"linear_beyond_levels", ScaleFunction::kLinear, {-50, 300}, {}, {{0, 0}, {1, 37}, {255, 222}}},
        // Below low 0, above high 255.
        TableCase{"sqrt_clipped", ScaleFunction::kSqrt, {100, 200}, {}, {{99, 0}, {100, 0}, {200, 255}, {201, 255}}},
        // C(10) = 5, C(20) = 10, C(30) = 20 (the 0s not counted): (C(v) - 5) / 15.
        TableCase{"equalize",
                  ScaleFunction::kEqualize,
                  {10, 30},
                  Repeated({{0, 50}, {10, 5}, {20, 5}, {30, 10}}),
                  {{0, 0}, {5, 0}, {10, 0}, {19, 0}, {20, 85}, {29, 85}, {30, 255}, {200, 255}}},
        // Limits between levels: C(14.5) = C(10) = 5, C(25.5) = C(20) = 10, (C(v) - 5) / 5.
        TableCase{"equalize_fractional_limits",
                  ScaleFunction::kEqualize,
                  {14.5, 25.5},
                  Repeated({{10, 5}, {20, 5}, {30, 10}}),
                  {{10, 0}, {14, 0}, {15, 0}, {20, 255}, {30, 255}}},
        // No samples between the limits, C(high) = C(low): a step above low.
        TableCase{"equalize_empty_between",
                  ScaleFunction::kEqualize,
                  {15, 25},
                  Repeated({{10, 5}, {30, 5}}),
                  {{0, 0}, {10, 0}, {15, 0}, {16, 255}, {30, 255}}},
        // No samples at all.
        TableCase{"equalize_no_samples", ScaleFunction::kEqualize, {0, 0}, Repeated({{0, 9}}), {{0, 0}, {1, 255}}}),
    testing::CaseName());

TEST(ScaleTable, EqualLimitsMakeAStepAboveLowForEveryFunction) {
  const LevelCounts counts = CountLevels(Repeated({{50, 3}, {100, 4}, {150, 5}}));
  // high below low counts as high = low.
  for (const LevelRange range : {LevelRange{100, 100}, LevelRange{100, 60}}) {
    for (const ScaleFunction function : kScaleFunctions) {
      SCOPED_TRACE(std::string(ScaleFunctionName(function)) + " " + std::to_string(range.high));
      const ScaleTable table = BuildScaleTable(function, range, counts);
      for (int v = 0; v < 256; ++v) EXPECT_EQ(int(table[v]), v > 100 ? 255 : 0) << "level " << v;
    }
  }
}

TEST(ScaleTable, AllMissingStaysMissingForEveryFunctionAndLimit) {
  const int32_t width = 9;
  const int32_t height = 7;
  const std::vector<uint8_t> zeros(width * height, 0);
  for (const LimitsCase& limits : kLimitsCases) {
    if (limits.limits.kind != LimitsKind::kValues) {
      EXPECT_EQ(ResolveLimits(limits.limits, zeros, width, height, CountLevels(zeros)), LevelRange{}) << limits.name;
    }
    for (const ScaleFunction function : kScaleFunctions) {
      std::vector<uint8_t> raster = zeros;
      ApplyScale({function, limits.limits}, raster, width, height);
      EXPECT_EQ(raster, zeros) << limits.name << " " << ScaleFunctionName(function);
    }
  }
}

TEST(PercentLimits, CountsThatLandOnQNExactlyAreReached) {
  // Levels 1 to 100 once each and 50 missing: N = 100. At 90%, q N = 5 and (1 - q) N = 95
  // exactly; at 99%, 0.5 and 99.5; at 99.9%, 0.05 and 99.95.
  std::vector<uint8_t> raster(50, 0);
  for (int v = 1; v <= 100; ++v) raster.push_back(static_cast<uint8_t>(v));
  const LevelCounts counts = CountLevels(raster);
  EXPECT_EQ(PercentRange(counts, 90), (LevelRange{5, 95}));
  EXPECT_EQ(PercentRange(counts, 95), (LevelRange{3, 98}));  // 2.5 and 97.5
  EXPECT_EQ(PercentRange(counts, 99), (LevelRange{1, 100}));
  EXPECT_EQ(PercentRange(counts, 99.9), (LevelRange{1, 100}));
  EXPECT_EQ(MinMaxRange(counts), (LevelRange{1, 100}));

  // Where q N in doubles comes out just above a whole count: at 90.8% of 500, q N = 23
  // (23.00000000000002 in doubles); at 91% of 1000, (1 - q) N = 955 (955.0000000000001).
  LevelCounts c500{};
  c500[1] = 23;
  c500[2] = 454;
  c500[3] = 23;
  EXPECT_EQ(PercentRange(c500, 90.8), (LevelRange{1, 2}));
  LevelCounts c1000{};
  c1000[10] = 955;
  c1000[20] = 45;
  EXPECT_EQ(PercentRange(c1000, 91), (LevelRange{10, 10}));
}

TEST(ApplyScaleTable, MapsEverySampleInPlaceOrNotAtAnyLength) {
  std::mt19937 rng(38);
  ScaleTable table;
  for (auto& entry : table) entry = static_cast<uint8_t>(rng());
  for (size_t length = 0; length <= 40; ++length) {
    std::vector<uint8_t> in(length);
    for (auto& v : in) v = static_cast<uint8_t>(rng());
    std::vector<uint8_t> expected(length);
    for (size_t i = 0; i < length; ++i) expected[i] = table[in[i]];

    std::vector<uint8_t> out(length + 3, 7);
    ApplyScaleTable(table, in, std::span<uint8_t>(out).first(length));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), out.begin())) << length;
    EXPECT_EQ(out[length], 7) << "wrote past the end at length " << length;

    std::vector<uint8_t> in_place = in;
    ApplyScaleTable(table, in_place, in_place);
    EXPECT_EQ(in_place, expected) << length;
  }
}

TEST(ApplyScale, LeavesARasterOfTheWrongSizeAlone) {
  std::vector<uint8_t> raster = {5, 10, 15, 20, 25};
  ApplyScale({ScaleFunction::kLinear, ScaleLimits::MinMax()}, raster, 3, 2);
  EXPECT_EQ(raster, (std::vector<uint8_t>{5, 10, 15, 20, 25}));
  // Only width x height samples are scaled; what follows is left as it was.
  ApplyScale({ScaleFunction::kLinear, ScaleLimits::MinMax()}, raster, 2, 2);
  EXPECT_EQ(raster, (std::vector<uint8_t>{0, 85, 170, 255, 25}));
}

// ---- Parsing ------------------------------------------------------------------------------

TEST(ParseScaleFunction, ReadsEveryNameAndRefusesOthers) {
  for (const ScaleFunction function : kScaleFunctions) {
    const Result<ScaleFunction> parsed = ParseScaleFunction(ScaleFunctionName(function));
    ASSERT_TRUE(parsed.ok()) << ScaleFunctionName(function);
    EXPECT_EQ(*parsed, function);
  }
  const struct {
    const char* text;
    const char* reason;
  } bad[] = {
      {"Log", "unknown scale function 'Log' (use linear, log, sqrt, squared, asinh or equalize)"},
      {"histeq", "unknown scale function 'histeq' (use linear, log, sqrt, squared, asinh or equalize)"},
      {"log ", "unknown scale function 'log ' (use linear, log, sqrt, squared, asinh or equalize)"},
      {"", "no scale function given (use linear, log, sqrt, squared, asinh or equalize)"},
  };
  for (const auto& b : bad) {
    const Result<ScaleFunction> parsed = ParseScaleFunction(b.text);
    ASSERT_FALSE(parsed.ok()) << b.text;
    EXPECT_EQ(parsed.status().reason(), b.reason);
  }
}

struct LimitsText {
  const char* name;
  const char* text;
  bool ok;
  ScaleLimits limits;       // when ok
  std::string reason;       // when not
  std::string canonical;    // ScaleLimitsText of the result, when ok
};

class ParseLimits : public ::testing::TestWithParam<LimitsText> {};

TEST_P(ParseLimits, ReadsTheTextOrSaysWhatIsWrong) {
  const LimitsText& c = GetParam();
  const Result<ScaleLimits> parsed = ParseScaleLimits(c.text);
  if (!c.ok) {
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.status().reason(), c.reason);
    return;
  }
  ASSERT_TRUE(parsed.ok()) << parsed.status().reason();
  EXPECT_EQ(*parsed, c.limits);
  EXPECT_EQ(ScaleLimitsText(*parsed), c.canonical);
  const Result<ScaleLimits> again = ParseScaleLimits(ScaleLimitsText(*parsed));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *parsed);
}

const std::string kUse = " (use minmax, zscale, P% with P from 90 to 99.9, or LOW,HIGH)";

INSTANTIATE_TEST_SUITE_P(
    Table, ParseLimits,
    ::testing::Values(
        LimitsText{"minmax", "minmax", true, ScaleLimits::MinMax(), "", "minmax"},
        LimitsText{"zscale", "zscale", true, ScaleLimits::ZScale(), "", "zscale"},
        LimitsText{"percent", "99.5%", true, ScaleLimits::Percent(99.5), "", "99.5%"},
        LimitsText{"percent_low_end", "90%", true, ScaleLimits::Percent(90), "", "90%"},
        LimitsText{"percent_high_end", "99.9%", true, ScaleLimits::Percent(99.9), "", "99.9%"},
        LimitsText{"percent_two_decimals", "92.25%", true, ScaleLimits::Percent(92.25), "", "92.25%"},
        LimitsText{"values", "10,200", true, ScaleLimits::Values(10, 200), "", "10,200"},
        LimitsText{"values_spaces", " 10 , 200 ", true, ScaleLimits::Values(10, 200), "", "10,200"},
        LimitsText{"values_decimals", "20.5,180.25", true, ScaleLimits::Values(20.5, 180.25), "", "20.5,180.25"},
        LimitsText{"values_beyond_levels", "-50,300", true, ScaleLimits::Values(-50, 300), "", "-50,300"},
        LimitsText{"values_equal", "100,100", true, ScaleLimits::Values(100, 100), "", "100,100"},
        LimitsText{"values_plus_sign", "+5,.5e", false, {}, "limits '+5,.5e': '.5e' is not a number", ""},
        LimitsText{"values_leading_point", ".5,1.", true, ScaleLimits::Values(0.5, 1), "", "0.5,1"},
        LimitsText{"values_large", "-1000000,1000000", true, ScaleLimits::Values(-1e6, 1e6), "", "-1000000,1000000"},
        LimitsText{"values_too_large", "0,1000001", false, {},
                   "limits '0,1000001': '1000001' is out of range (-1000000 to 1000000)", ""},
        LimitsText{"values_reversed", "200,10", false, {}, "limits '200,10': LOW (200) is above HIGH (10)", ""},
        LimitsText{"values_one", "10,", false, {}, "limits '10,': give two numbers, LOW,HIGH", ""},
        LimitsText{"values_three", "1,2,3", false, {}, "limits '1,2,3': give two numbers, LOW,HIGH", ""},
        LimitsText{"values_word", "low,200", false, {}, "limits 'low,200': 'low' is not a number", ""},
        LimitsText{"values_exponent", "1e2,200", false, {}, "limits '1e2,200': '1e2' is not a number", ""},
        LimitsText{"values_nan", "nan,200", false, {}, "limits 'nan,200': 'nan' is not a number", ""},
        LimitsText{"percent_too_low", "89.9%", false, {},
                   "limits '89.9%': the percentage must be from 90 to 99.9", ""},
        LimitsText{"percent_too_high", "99.95%", false, {},
                   "limits '99.95%': the percentage must be from 90 to 99.9", ""},
        LimitsText{"percent_hundred", "100%", false, {}, "limits '100%': the percentage must be from 90 to 99.9", ""},
        LimitsText{"percent_word", "high%", false, {}, "limits 'high%': 'high' is not a number", ""},
        LimitsText{"percent_alone", "%", false, {}, "limits '%': give a number before the % sign", ""},
        LimitsText{"percent_without_sign", "99.5", false, {},
                   "limits '99.5': a percentage needs a % sign, and levels need two numbers, LOW,HIGH", ""},
        LimitsText{"unknown_word", "auto", false, {}, "unknown limits 'auto'" + kUse, ""},
        LimitsText{"upper_case", "MinMax", false, {}, "unknown limits 'MinMax'" + kUse, ""},
        LimitsText{"empty", "", false, {}, "no limits given" + kUse, ""},
        LimitsText{"spaces", "  ", false, {}, "no limits given" + kUse, ""}),
    testing::CaseName());

}  // namespace
}  // namespace tessaroy
