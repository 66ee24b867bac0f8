// Automatic stretch statistics from the value histogram.

#include <gtest/gtest.h>

#include <memory>

#include "decode/imq_decoder.h"
#include "support/param_names.h"

namespace tessaroy {
namespace {

using Histogram = std::array<int32_t, 256>;

Histogram AllAt(int value) {
  Histogram h{};
  h[value] = kPictureSamples;
  return h;
}

Histogram HalfAndHalf(int a, int b) {
  Histogram h{};
  h[a] = kPictureSamples / 2;
  h[b] += kPictureSamples / 2;
  return h;
}

Histogram DarkShare(int dark_samples, int dark_value, int bright_samples = 0) {
  Histogram h{};
  h[dark_value] = dark_samples;
  h[200] = bright_samples;
  h[100] = kPictureSamples - dark_samples - bright_samples;
  return h;
}

struct StretchCase {
  const char* name;
  Histogram histogram;
  int32_t lowest, lower, upper, gain, offset_step;
};

class ComputeAutoStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(ComputeAutoStretch, OnAFreshDecoder) {
  const StretchCase& c = GetParam();
  auto d = std::make_unique<ImqDecoder>();
  d->ValueHistogram = c.histogram;
  d->ComputeAutoStretch();
  EXPECT_EQ(d->LowestCountedValue, c.lowest);
  EXPECT_EQ(d->LowerQuartile, c.lower);
  EXPECT_EQ(d->UpperQuartile, c.upper);
  EXPECT_EQ(d->StretchGain, c.gain);
  EXPECT_EQ(d->StretchOffsetStep, c.offset_step);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeAutoStretch,
    ::testing::Values(
        // M(12) = 159, M(13) = 139.
        StretchCase{"All100", AllAt(100), 0, 99, 99, 4, 13},
        // M(5) = 159, M(6) = 139.
        StretchCase{"Half60Half70", HalfAndHalf(60, 70), 0, 59, 69, 4, 6},
        StretchCase{"Half50Half200", HalfAndHalf(50, 200), 0, 199, 199, 4, 25},
        // W = 0: no point is set, N = 1 and every mean is 0.
        StretchCase{"AllZeroFirstDecode", AllAt(0), 11, 0, 0, 4, 0},
        // M(40) = 219 is still 150 or more.
        StretchCase{"All255", AllAt(255), 0, 254, 254, 4, 40},
        // Spread 25 -> 4, 26 and 33 -> 3, 34 -> 2.
        StretchCase{"Spread25", HalfAndHalf(60, 85), 0, 59, 84, 4, 7},
        StretchCase{"Spread26", HalfAndHalf(60, 86), 0, 59, 85, 3, 4},
        StretchCase{"Spread33", HalfAndHalf(60, 93), 0, 59, 92, 3, 4},
        StretchCase{"Spread34", HalfAndHalf(60, 94), 0, 59, 93, 2, 1},
        // One fifth of the samples (254,284) dark is not yet "more than" a fifth.
        StretchCase{"DarkExactlyAFifth", DarkShare(254'284, 5), 0, 99, 99, 4, 11},
        StretchCase{"DarkOneMoreThanAFifth", DarkShare(254'285, 5), 11, 99, 99, 4, 13},
        // Dark in 12..19 only, with a large bright share: 19 wins although Dark12 is 0.
        StretchCase{"DarkAndBrightShares", DarkShare(300'000, 15, 300'000), 19, 99, 199, 2, 6}),
    testing::CaseName());

TEST(ComputeAutoStretchCarryOver, PointsNoValueReachesKeepThePreviousPictures) {
  auto d = std::make_unique<ImqDecoder>();
  d->ValueHistogram = AllAt(100);
  d->ComputeAutoStretch();
  d->ValueHistogram = AllAt(0);
  d->ComputeAutoStretch();
  EXPECT_EQ(d->LowestCountedValue, 11);
  EXPECT_EQ(d->LowerQuartile, 99);
  EXPECT_EQ(d->UpperQuartile, 99);
  EXPECT_EQ(d->StretchGain, 4);
  EXPECT_EQ(d->StretchOffsetStep, 0);
}

}  // namespace
}  // namespace tessaroy
