// ApplyTone and InvertLevels.
#include <gtest/gtest.h>

#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using testing::Current;
using testing::Load;
using testing::Picture;

// One row of settings with the levels expected from them. With `stretch` at 0 the multiplier is 1
// + contrast, and gain and offset_step must have no effect: the unstretched rows carry 4 and 7 and
// still expect unstretched results.
struct ToneCase {
  const char* name;
  int32_t stretch;
  int32_t gain;
  int32_t offset_step;
  int32_t contrast;
  int32_t brightness;
  std::vector<std::pair<uint8_t, uint8_t>> levels;  // before, after
};

void PrintTo(const ToneCase& c, std::ostream* os) { *os << c.name; }

// A level is multiplied by gain + contrast, lowered by 20 per offset step, shifted by the
// brightness and clamped: 20 in StretchWithContrastAndBrightness gives 20 x 3 - 20 - 20 = 20. When
// the multiplier is zero or less the level is halved instead, ties to even: in the last row 81
// gives 40 - 20 = 20 and 83 gives 42 - 20 = 22.
const ToneCase kToneCases[] = {
    {"Identity", 0, 4, 7, 0, 0, {{0, 0}, {1, 1}, {128, 128}, {255, 255}}},
    {"HalvedTiesToEven", 0, 4, 7, -1, 0, {{0, 0}, {1, 0}, {2, 1}, {3, 2}, {5, 2}, {7, 4}, {254, 127}, {255, 128}}},
    {"DoubledAndClamped", 0, 4, 7, 1, 0, {{127, 254}, {128, 255}, {255, 255}}},
    {"BrightnessUp", 0, 4, 7, 0, 20, {{10, 30}, {240, 255}}},
    {"BrightnessDown", 0, 4, 7, 0, -20, {{15, 0}, {30, 10}}},
    {"HalvedThenBrightness", 0, 4, 7, -5, 20, {{3, 22}, {255, 148}}},
    {"Stretch3Offset40", 1, 3, 2, 0, 0, {{10, 0}, {50, 110}, {100, 255}, {14, 2}}},
    {"StretchWithContrastAndBrightness", 1, 2, 1, 1, -20, {{10, 0}, {20, 20}, {100, 255}}},
    {"StretchHalvedWhenStepCancelsGain", 1, 2, 1, -4, 0, {{81, 20}, {83, 22}, {255, 108}}},
};

class ToneTest : public ::testing::TestWithParam<ToneCase> {};

TEST_P(ToneTest, Levels) {
  const ToneCase& c = GetParam();
  Picture p(static_cast<int32_t>(c.levels.size()), 1);
  for (size_t i = 0; i < c.levels.size(); ++i) p.px[i] = c.levels[i].first;
  ImageState state;
  state.FilterFlags[Stretch] = c.stretch;
  state.StretchGain = c.gain;
  state.StretchOffsetStep = c.offset_step;
  state.ContrastStep = c.contrast;
  state.BrightnessOffset = c.brightness;
  Load(state, p);
  state.ApplyTone();
  const Picture result = Current(state);
  for (size_t i = 0; i < c.levels.size(); ++i) {
    // The braces widen the uint8_t to int, so a failure prints the level as a number and not as a
    // character.
    EXPECT_EQ(result.px[i], c.levels[i].second) << "level " << int{c.levels[i].first};
  }
  EXPECT_TRUE(testing::TailIs(state, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, ToneTest, ::testing::ValuesIn(kToneCases),
                         testing::CaseName());

// Every level under many settings, against the arithmetic written out directly. 256
// samples, so the wide path runs as well as the table.
TEST(ApplyTone, WholeRangeMatchesDirectArithmetic) {
  Picture all(256, 1);
  for (int v = 0; v < 256; ++v) all.px[static_cast<size_t>(v)] = static_cast<uint8_t>(v);
  struct Stretching {
    int32_t on, gain, offset_step;
  };
  for (Stretching st : {Stretching{0, 3, 9}, Stretching{1, 2, 0}, Stretching{1, 3, 7}, Stretching{1, 4, 40}}) {
    for (int32_t contrast : {-6, -3, -1, 0, 1, 2, 60, 300}) {
      // Large offsets still matter: with stretch off and contrast 300 the multiplier is 301, so
      // level 233 at -70000 gives 70133 - 70000 = 133.
      for (int32_t brightness : {-70000, -40, 0, 60, 2000, 70000}) {
        ImageState state;
        state.FilterFlags[Stretch] = st.on;
        state.StretchGain = st.gain;
        state.StretchOffsetStep = st.offset_step;
        state.ContrastStep = contrast;
        state.BrightnessOffset = brightness;
        Load(state, all);
        state.ApplyTone();
        const Picture result = Current(state);
        const int64_t gain = st.on ? st.gain : 1;
        const int64_t m = std::max<int64_t>(gain + contrast, 0);
        for (int64_t v = 0; v < 256; ++v) {
          // Halving with ties to even in integers: only a remainder of 3 modulo 4 rounds up, so 5
          // gives 2 and 7 gives 4.
          int64_t r = m > 0 ? v * m : (v % 4 == 3 ? v / 2 + 1 : v / 2);
          // Clamped once, at the end: level 140 doubled at brightness -40 is 240, where an earlier
          // clamp to 255 would give 215.
          r = std::clamp<int64_t>(r - (st.on ? 20 * st.offset_step : 0) + brightness, 0, 255);
          ASSERT_EQ(result.px[static_cast<size_t>(v)], r)
              << v << " stretch " << st.on << " contrast " << contrast << " brightness " << brightness;
        }
      }
    }
  }
}

// A contrast step that takes the multiplier below zero is raised until the sum is 0 and stored
// back in the state, so it also changes later calls.
TEST(ApplyTone, RaisedContrastStepStays) {
  Picture p(4, 1);
  p.px = {10, 11, 100, 200};
  ImageState state;
  state.StretchGain = 4;
  state.StretchOffsetStep = 0;
  state.FilterFlags[Stretch] = 1;
  state.ContrastStep = -3;
  Load(state, p);
  state.ApplyTone();  // m = 1
  EXPECT_EQ(Current(state).px, p.px);
  EXPECT_EQ(state.ContrastStep, -3);

  state.FilterFlags[Stretch] = 0;
  Load(state, p);
  state.ApplyTone();  // 1 - 3 < 0: raised to -1, halved
  EXPECT_EQ(state.ContrastStep, -1);
  EXPECT_EQ(Current(state).px, (std::vector<uint8_t>{5, 6, 50, 100}));

  state.FilterFlags[Stretch] = 1;
  // Loaded again because ApplyTone replaced the samples with the halved ones.
  Load(state, p);
  state.ApplyTone();  // m = 4 - 1 = 3, not 1
  EXPECT_EQ(state.ContrastStep, -1);
  EXPECT_EQ(Current(state).px, (std::vector<uint8_t>{30, 33, 255, 255}));
}

TEST(ApplyTone, ExtremeAdjustmentsDoNotOverflow) {
  Picture p(3, 1);
  p.px = {0, 1, 255};
  ImageState state;
  state.ContrastStep = INT32_MAX;
  state.BrightnessOffset = INT32_MIN;
  Load(state, p);
  state.ApplyTone();
  // The multiplier is 2^31, beyond int32_t: level 1 lands on exactly 2^31 - 2^31 = 0, while 255
  // stays far above the clamp.
  EXPECT_EQ(Current(state).px, (std::vector<uint8_t>{0, 0, 255}));

  state.ContrastStep = INT32_MIN;
  state.BrightnessOffset = INT32_MAX;
  Load(state, p);
  state.ApplyTone();
  EXPECT_EQ(state.ContrastStep, -1);
  EXPECT_EQ(Current(state).px, (std::vector<uint8_t>{255, 255, 255}));
}

TEST(InvertLevels, NegativeOnlyWhileOn) {
  Picture p(4, 1);
  p.px = {0, 100, 155, 255};
  ImageState state;
  Load(state, p);
  state.InvertLevels();
  EXPECT_EQ(Current(state).px, p.px);
  state.FilterFlags[Invert] = 1;
  // No reload is needed, since the call with the switch off left the samples as they were.
  state.InvertLevels();
  EXPECT_EQ(Current(state).px, (std::vector<uint8_t>{255, 155, 100, 0}));
  EXPECT_TRUE(testing::TailIs(state, 0));
}

}  // namespace
}  // namespace tessaroy
