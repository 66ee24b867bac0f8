// Automatic stretch statistics from the shown picture's histogram, and what one picture
// leaves of them for the next in the same state.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "tests/render/literal_pipeline.h"
#include "tests/render/render_test_util.h"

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

// A classic-sized picture with histogram `h`: its samples in order of their level.
std::shared_ptr<const Picture> PictureWith(const Histogram& h) {
  testing::Picture raster(kLineLength, kLineCount);
  auto at = raster.px.begin();
  for (int v = 0; v < 256; ++v) at = std::fill_n(at, h[v], static_cast<uint8_t>(v));
  EXPECT_EQ(at, raster.px.end()) << "the histogram does not count the picture's samples";
  return testing::AsPicture(raster);
}

struct Points {
  int32_t lowest, lower, upper, gain, offset_step;
  bool operator==(const Points&) const = default;
};

Points PointsOf(const ImageState& state) {
  return {state.LowestCountedValue, state.LowerQuartile, state.UpperQuartile, state.StretchGain,
          state.StretchOffsetStep};
}

void PrintTo(const Points& p, std::ostream* os) {
  *os << "{" << p.lowest << ", " << p.lower << ", " << p.upper << ", " << p.gain << ", " << p.offset_step << "}";
}

struct StretchCase {
  const char* name;
  Histogram histogram;
  Points expected;
};
void PrintTo(const StretchCase& c, std::ostream* os) { *os << c.name; }

class ComputeAutoStretch : public ::testing::TestWithParam<StretchCase> {};

TEST_P(ComputeAutoStretch, OnAFreshState) {
  const StretchCase& c = GetParam();
  ImageState state;
  state.Show(PictureWith(c.histogram));
  EXPECT_EQ(PointsOf(state), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeAutoStretch,
    ::testing::Values(
        // M(12) = 159, M(13) = 139.
        StretchCase{"All100", AllAt(100), {0, 99, 99, 4, 13}},
        // M(5) = 159, M(6) = 139.
        StretchCase{"Half60Half70", HalfAndHalf(60, 70), {0, 59, 69, 4, 6}},
        StretchCase{"Half50Half200", HalfAndHalf(50, 200), {0, 199, 199, 4, 25}},
        // W = 0: no point is set, N = 1 and every mean is 0.
        StretchCase{"AllZeroFirstPicture", AllAt(0), {11, 0, 0, 4, 0}},
        // M(40) = 219 is still 150 or more.
        StretchCase{"All255", AllAt(255), {0, 254, 254, 4, 40}},
        // Spread 25 -> 4, 26 and 33 -> 3, 34 -> 2.
        StretchCase{"Spread25", HalfAndHalf(60, 85), {0, 59, 84, 4, 7}},
        StretchCase{"Spread26", HalfAndHalf(60, 86), {0, 59, 85, 3, 4}},
        StretchCase{"Spread33", HalfAndHalf(60, 93), {0, 59, 92, 3, 4}},
        StretchCase{"Spread34", HalfAndHalf(60, 94), {0, 59, 93, 2, 1}},
        // One fifth of the samples (254,284) dark is not yet "more than" a fifth.
        StretchCase{"DarkExactlyAFifth", DarkShare(254'284, 5), {0, 99, 99, 4, 11}},
        StretchCase{"DarkOneMoreThanAFifth", DarkShare(254'285, 5), {11, 99, 99, 4, 13}},
        // Dark in 12..19 only, with a large bright share: 19 wins although Dark12 is 0.
        StretchCase{"DarkAndBrightShares", DarkShare(300'000, 15, 300'000), {19, 99, 199, 2, 6}}),
    testing::CaseName());

// ---- What one picture leaves for the next --------------------------------------------

TEST(StretchCarryOver, PointsNoLevelReachesKeepThePreviousPictures) {
  ImageState state;
  state.Show(PictureWith(AllAt(100)));
  state.Show(PictureWith(AllAt(0)));
  EXPECT_EQ(PointsOf(state), (Points{11, 99, 99, 4, 0}));
}

TEST(StretchCarryOver, ResetCarryOverForgetsThemAndThePicture) {
  ImageState state;
  state.DefaultFilterFlags[Stretch] = 1;
  state.Show(PictureWith(AllAt(100)));
  state.ResetCarryOver();
  EXPECT_EQ(state.picture(), nullptr);
  EXPECT_EQ(state.ImageWidth, 0);
  EXPECT_EQ(state.ImageHeight, 0);
  EXPECT_EQ(state.BmpSizeBytes, (std::array<uint8_t, 10>{}));
  EXPECT_EQ(PointsOf(state), (Points{0, 0, 0, 0, 0}));
  EXPECT_EQ(state.DefaultFilterFlags[Stretch], 1);  // the switches are not carry-over
  // With no picture there is nothing to display.
  const Status s = state.RerenderDisplay(nullptr, nullptr);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.reason().find("no picture"), std::string::npos) << s.reason();

  // The next picture meets what a new state starts with.
  state.Show(PictureWith(AllAt(0)));
  EXPECT_EQ(PointsOf(state), (Points{11, 0, 0, 4, 0}));
}

// The carried points change what the viewer shows. Picture A (half 60, half 94) sets the
// points 59 and 93, gain 2. Picture B, all at level 11, counts from 11 and sets no point:
// after A it keeps A's spread of 34 and shows 11 x 2 = 22; in a new state, or after
// ResetCarryOver, the spread is 0, the gain 4 and it shows 44.
TEST(StretchCarryOver, CarriedPointsAreWhatTheNextFrameIsStretchedBy) {
  constexpr int32_t kW = 37;  // rows padded to 112 bytes
  constexpr int32_t kH = 24;
  testing::Picture a(kW, kH, 60);
  std::fill(a.px.begin() + a.px.size() / 2, a.px.end(), uint8_t{94});
  const testing::Picture b(kW, kH, 11);

  // Loads `picture` with only Stretch on and returns the BMP file image shown.
  const auto load = [](ImageState& state, const testing::Picture& picture) {
    std::vector<uint8_t> frame;
    state.DefaultFilterFlags = {};
    state.DefaultFilterFlags[Stretch] = 1;
    const Status s = state.LoadDisplay(testing::AsPicture(picture), nullptr, [&](std::span<const uint8_t> f) {
      frame.assign(f.begin(), f.begin() + BmpFileSize(kW, kH));
    });
    EXPECT_TRUE(s.ok()) << s.reason();
    literal::Settings settings;
    settings.on[Stretch] = 1;
    settings.stretch_gain = state.StretchGain;
    settings.stretch_offset_step = state.StretchOffsetStep;
    EXPECT_EQ(frame, literal::Frame(picture.px, settings, kW, kH));
    return frame;
  };

  ImageState state;
  state.PrepareLoad();
  load(state, a);
  const Points after_a = PointsOf(state);
  EXPECT_EQ(after_a.lower, 59);
  EXPECT_EQ(after_a.upper, 93);
  EXPECT_EQ(after_a.gain, 2);

  const std::vector<uint8_t> carried = load(state, b);
  EXPECT_EQ(PointsOf(state), (Points{11, 59, 93, 2, 0}));
  EXPECT_EQ(carried[kBmpHeaderBytes], 22);

  ImageState fresh;
  fresh.PrepareLoad();
  const std::vector<uint8_t> alone = load(fresh, b);
  EXPECT_EQ(PointsOf(fresh), (Points{11, 0, 0, 4, 0}));
  EXPECT_EQ(alone[kBmpHeaderBytes], 44);

  state.ResetCarryOver();
  EXPECT_EQ(load(state, b), alone);
  EXPECT_EQ(PointsOf(state), PointsOf(fresh));
}

}  // namespace
}  // namespace tessaroy
