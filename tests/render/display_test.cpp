// The three display operations on the real sample picture: their effect on the image
// state, the frames they hand over, and the buffers they leave behind; and the pictures a
// state refuses to display.
#include <algorithm>
#include <array>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "render/frame.h"
#include "render/view_geometry.h"
#include "tests/render/literal_pipeline.h"
#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using Frame = std::vector<uint8_t>;

class DisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    file_ = new std::vector<uint8_t>(testing::ReadBytes(testing::SamplePath("F429A13.IMQ")));
    raw_ = new std::vector<uint8_t>(
        testing::ReadBytes(testing::TestDataPath("F429A13.decoded.raw")));
    picture_ = new std::shared_ptr<const Picture>(testing::Decode(*file_));
  }
  static void TearDownTestSuite() {
    delete file_;
    delete raw_;
    delete picture_;
  }

  void SetUp() override {
    ASSERT_EQ(raw_->size(), static_cast<size_t>(kPictureSamples));
    // The frames below are judged against the known decoded picture.
    ASSERT_NE(*picture_, nullptr);
    ASSERT_EQ((*picture_)->samples, *raw_);
    state_.PrepareLoad();
  }

  // A sink that keeps the BMP file image and counts its calls.
  ImageState::FrameSink Keep(Frame& into) {
    return [this, &into](std::span<const uint8_t> frame) {
      ++shown_;
      EXPECT_EQ(frame.size(), static_cast<size_t>(kFrameBufferBytes));
      into.assign(frame.begin(), frame.begin() + kBmpFileBytes);
      // What lies behind the BMP file image is zero.
      EXPECT_TRUE(std::all_of(frame.begin() + kBmpFileBytes, frame.end(), [](uint8_t b) { return b == 0; }));
    };
  }

  Frame Load() {
    Frame frame;
    const Status s = state_.LoadDisplay(*picture_, nullptr, Keep(frame));
    EXPECT_TRUE(s.ok()) << s.reason();
    return frame;
  }

  Frame Rerender(const ImageState::Step& change) {
    Frame frame;
    const Status s = state_.RerenderDisplay(change, Keep(frame));
    EXPECT_TRUE(s.ok()) << s.reason();
    return frame;
  }

  bool BuffersReleased() const { return !state_.WorkBuffer.held() && !state_.FrameBuffer.held(); }

  // The picture of a frame, top row first, one byte per pixel; checks the three bytes agree.
  static std::vector<uint8_t> ShownPicture(const Frame& frame) {
    std::vector<uint8_t> shown(static_cast<size_t>(kPictureSamples));
    for (int32_t row = 0; row < kLineCount; ++row) {
      const size_t stored = static_cast<size_t>(kLineCount - 1 - row);  // bottom-up rows
      for (int32_t c = 0; c < kLineLength; ++c) {
        const size_t at = kBmpHeaderBytes + 3 * (stored * kLineLength + c);
        EXPECT_TRUE(frame[at] == frame[at + 1] && frame[at] == frame[at + 2]);
        shown[static_cast<size_t>(row) * kLineLength + c] = frame[at];
      }
    }
    return shown;
  }

  static void ExpectFullSizeHeader(const Frame& frame) {
    ASSERT_EQ(frame.size(), static_cast<size_t>(kBmpFileBytes));
    const uint8_t expected[] = {0x42, 0x4D, 0xB6, 0x33, 0x3A, 0x00};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), frame.begin()));
    EXPECT_EQ(frame[18], 0xB4);
    EXPECT_EQ(frame[19], 0x04);
    EXPECT_EQ(frame[22], 0x20);
    EXPECT_EQ(frame[23], 0x04);
  }

  static std::vector<uint8_t>* file_;
  static std::vector<uint8_t>* raw_;
  static std::shared_ptr<const Picture>* picture_;  // F429A13.IMQ decoded
  ImageState state_;
  int shown_ = 0;
};

std::vector<uint8_t>* DisplayTest::file_ = nullptr;
std::vector<uint8_t>* DisplayTest::raw_ = nullptr;
std::shared_ptr<const Picture>* DisplayTest::picture_ = nullptr;

TEST_F(DisplayTest, LoadWithEverySwitchOffShowsTheDecodedPictureTopLineFirst) {
  const Frame frame = Load();
  ExpectFullSizeHeader(frame);
  EXPECT_EQ(ShownPicture(frame), *raw_);
  EXPECT_EQ(shown_, 1);
  EXPECT_TRUE(BuffersReleased());
}

TEST_F(DisplayTest, LoadCopiesDefaultsAndResetsAdjustments) {
  state_.DefaultFilterFlags = {1, 0, 1, 0, 0, 1, 0, 1};
  state_.FilterFlags = {0, 1, 0, 1, 1, 0, 1, 0};
  state_.BrightnessOffset = 60;
  state_.ContrastStep = -2;
  bool hook_ran = false;
  const Status s = state_.LoadDisplay(
      *picture_,
      [&] {
        hook_ran = true;
        // The hook runs once the picture is taken and before the switches are set.
        EXPECT_EQ(state_.picture(), *picture_);
        EXPECT_EQ(state_.ImageWidth, kLineLength);
        EXPECT_EQ(state_.FilterFlags, (FilterSwitches{0, 1, 0, 1, 1, 0, 1, 0}));
      },
      nullptr);
  ASSERT_TRUE(s.ok()) << s.reason();
  EXPECT_TRUE(hook_ran);
  EXPECT_EQ(state_.FilterFlags, state_.DefaultFilterFlags);
  EXPECT_EQ(state_.BrightnessOffset, 0);
  EXPECT_EQ(state_.ContrastStep, 0);
  EXPECT_TRUE(BuffersReleased());
}

class ToggleTwice : public DisplayTest, public ::testing::WithParamInterface<FilterIndex> {};

TEST_P(ToggleTwice, GivesBackTheSameFrame) {
  const Frame before = Load();
  const FilterIndex which = GetParam();
  const Frame toggled = Rerender([&] { state_.ToggleFilter(which); });
  EXPECT_EQ(state_.FilterFlags[which], 1);
  EXPECT_NE(toggled, before);  // every switch changes this picture
  const Frame back = Rerender([&] { state_.ToggleFilter(which); });
  EXPECT_EQ(state_.FilterFlags[which], 0);
  EXPECT_EQ(back, before);
  EXPECT_TRUE(BuffersReleased());
}

std::string SwitchName(const ::testing::TestParamInfo<FilterIndex>& info) {
  constexpr const char* kNames[kFilterCount] = {"Stretch", "Despeckle", "Flip",    "Rotate",
                                                "Invert",  "Half",      "Quarter", "MissingLines"};
  return kNames[info.param];
}

INSTANTIATE_TEST_SUITE_P(Switches, ToggleTwice,
                         ::testing::Values(Stretch, Despeckle, Flip, Rotate, Invert, Half, Quarter,
                                           MissingLines),
                         SwitchName);

TEST_F(DisplayTest, EverySwitchCombinationGivesAFullSizeFrame) {
  Load();
  for (int mask = 0; mask < (1 << kFilterCount); ++mask) {
    SCOPED_TRACE(mask);
    Frame header;
    const Status s = state_.RerenderDisplay(
        [&] {
          for (int i = 0; i < kFilterCount; ++i) state_.FilterFlags[i] = (mask >> i) & 1;
        },
        [&](std::span<const uint8_t> frame) {
          ASSERT_EQ(frame.size(), static_cast<size_t>(kFrameBufferBytes));
          header.assign(frame.begin(), frame.begin() + kBmpHeaderBytes);
        });
    ASSERT_TRUE(s.ok()) << s.reason();
    ASSERT_EQ(header.size(), static_cast<size_t>(kBmpHeaderBytes));
    EXPECT_EQ(header[0], 0x42);
    EXPECT_EQ(header[1], 0x4D);
    EXPECT_EQ(header[18] | header[19] << 8, kLineLength);
    EXPECT_EQ(header[22] | header[23] << 8, kLineCount);
    EXPECT_EQ(header[2] | header[3] << 8 | header[4] << 16, kBmpFileBytes);
  }
  EXPECT_TRUE(BuffersReleased());
}

TEST_F(DisplayTest, OriginalImageEqualsFullPipelineWithEverythingOff) {
  const Frame plain = Load();
  state_.DefaultFilterFlags = {1, 1, 0, 1, 1, 0, 1, 1};
  Rerender([&] {
    state_.FilterFlags = {1, 1, 1, 1, 1, 1, 1, 1};
    state_.StepBrightness(2);
    state_.StepContrast(-1);
  });
  Frame original;
  const Status s = state_.OriginalImageDisplay(Keep(original));
  ASSERT_TRUE(s.ok()) << s.reason();
  EXPECT_EQ(original, plain);
  EXPECT_EQ(state_.FilterFlags, FilterSwitches{});
  EXPECT_EQ(state_.BrightnessOffset, 0);
  EXPECT_EQ(state_.ContrastStep, 0);
  EXPECT_EQ(state_.DefaultFilterFlags, (FilterSwitches{1, 1, 0, 1, 1, 0, 1, 1}));
  EXPECT_TRUE(BuffersReleased());
}

TEST_F(DisplayTest, ContrastDownThreeTimesThenUp) {
  const Frame plain = Load();
  for (int press = 0; press < 3; ++press) Rerender([&] { state_.StepContrast(-1); });
  EXPECT_EQ(state_.ContrastStep, -1);  // raised on every render, the raise stays
  const Frame halved = Rerender([] {});
  std::vector<uint8_t> expected = *raw_;
  for (auto& v : expected) v = static_cast<uint8_t>(v % 4 == 3 ? v / 2 + 1 : v / 2);
  EXPECT_EQ(ShownPicture(halved), expected);
  const Frame up = Rerender([&] { state_.StepContrast(1); });
  EXPECT_EQ(state_.ContrastStep, 0);
  EXPECT_EQ(up, plain);
}

TEST_F(DisplayTest, ReloadAfterChangesStartsFromDefaults) {
  const Frame plain = Load();
  Rerender([&] {
    state_.ToggleFilter(Invert);
    state_.StepBrightness(-3);
  });
  EXPECT_EQ(Load(), plain);
}

// Whole frames of the real picture against the literal pipeline, for switch and
// adjustment settings that exercise every stage and their interplay.
struct FrameCase {
  const char* name;
  FilterSwitches on;
  int32_t brightness_presses;
  int32_t contrast_presses;
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

const FrameCase kFrameCases[] = {
    {"EveryStageOn", {1, 1, 1, 1, 1, 1, 1, 1}, 0, 0},
    {"HalfViewWithDespeckleAndStretch", {1, 1, 0, 0, 0, 1, 0, 0}, 0, 0},
    {"FillFlipRotate", {0, 0, 1, 1, 0, 0, 0, 1}, 0, 0},
    {"RotateOnly", {0, 0, 0, 1, 0, 0, 0, 0}, 0, 0},
    {"InvertedBrighter", {0, 0, 0, 0, 1, 0, 0, 0}, 2, 0},
    {"StretchWithContrastUpAndDarker", {1, 0, 0, 0, 0, 0, 0, 0}, -3, 1},
    {"HalvedDespeckled", {0, 1, 0, 0, 0, 0, 0, 0}, 1, -2},
};

class RealFrame : public DisplayTest, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(RealFrame, MatchesLiteralPipeline) {
  Load();
  const FrameCase& c = GetParam();
  const Frame frame = Rerender([&] {
    state_.FilterFlags = c.on;
    state_.StepBrightness(c.brightness_presses);
    state_.StepContrast(c.contrast_presses);
  });
  // The settings as ApplyTone saw them (it may raise ContrastStep, and the raise stays).
  literal::Settings settings{c.on, state_.BrightnessOffset, state_.ContrastStep, state_.StretchGain,
                             state_.StretchOffsetStep, {}};
  EXPECT_EQ(frame, literal::Frame(*raw_, settings));
}

INSTANTIATE_TEST_SUITE_P(Settings, RealFrame, ::testing::ValuesIn(kFrameCases), testing::CaseName());

// A display scale in place of the stretch and the adjustments: whole frames against the
// literal pipeline, with every kind of limit, the corrections before the scale and the
// orientation and views after it. The stretch and the presses given stay in the state but
// must not show.
struct ScaledFrameCase {
  const char* name;
  DisplayScale scale;
  FilterSwitches on;
  int32_t brightness_presses;
  int32_t contrast_presses;
};

void PrintTo(const ScaledFrameCase& c, std::ostream* os) { *os << c.name; }

const ScaledFrameCase kScaledFrameCases[] = {
    {"LogMinMax", {ScaleFunction::kLog, ScaleLimits::MinMax()}, {}, 0, 0},
    {"LinearOverStretchAndPresses", {ScaleFunction::kLinear, ScaleLimits::Values(20, 180)}, {1, 0, 0, 0, 0, 0, 0, 0}, 3, 2},
    {"SqrtPercentFilledDespeckledInverted", {ScaleFunction::kSqrt, ScaleLimits::Percent(99.5)}, {0, 1, 0, 0, 1, 0, 0, 1}, 0, 0},
    {"EqualizePercentHalf", {ScaleFunction::kEqualize, ScaleLimits::Percent(95)}, {0, 0, 0, 0, 0, 1, 0, 0}, 0, 0},
    {"AsinhZScale", {ScaleFunction::kAsinh, ScaleLimits::ZScale()}, {}, 0, 0},
    {"AsinhZScaleFlipped", {ScaleFunction::kAsinh, ScaleLimits::ZScale()}, {0, 0, 1, 0, 0, 0, 0, 0}, 0, 0},
    {"AsinhZScaleTurned", {ScaleFunction::kAsinh, ScaleLimits::ZScale()}, {0, 0, 0, 1, 0, 0, 0, 0}, 0, 0},
    {"LinearZScaleFlippedTurnedDespeckledQuarter", {ScaleFunction::kLinear, ScaleLimits::ZScale()}, {0, 1, 1, 1, 0, 0, 1, 0}, 0, 0},
    {"SquaredEqualLimits", {ScaleFunction::kSquared, ScaleLimits::Values(100, 100)}, {}, 0, 0},
};

class ScaledFrame : public DisplayTest, public ::testing::WithParamInterface<ScaledFrameCase> {};

TEST_P(ScaledFrame, MatchesLiteralPipeline) {
  const ScaledFrameCase& c = GetParam();
  state_.Scale = c.scale;
  Load();
  const Frame frame = Rerender([&] {
    state_.FilterFlags = c.on;
    state_.StepBrightness(c.brightness_presses);
    state_.StepContrast(c.contrast_presses);
  });
  literal::Settings settings{c.on, 0, 0, state_.StretchGain, state_.StretchOffsetStep, c.scale};
  EXPECT_EQ(frame, literal::Frame(*raw_, settings));
  // The presses are kept for when the scale goes.
  EXPECT_EQ(state_.BrightnessOffset, c.brightness_presses * kBrightnessStep);
}

INSTANTIATE_TEST_SUITE_P(Scales, ScaledFrame, ::testing::ValuesIn(kScaledFrameCases), testing::CaseName());

TEST_F(DisplayTest, ZScaleLimitsStayPutThroughTheFlipAndTheTurn) {
  state_.Scale = DisplayScale{ScaleFunction::kLinear, ScaleLimits::ZScale()};
  Load();
  const LevelRange upright = state_.ScaleLevels;
  ASSERT_LT(upright.low, upright.high);
  for (const FilterSwitches& on : {FilterSwitches{0, 0, 1, 0, 0, 0, 0, 0}, FilterSwitches{0, 0, 0, 1, 0, 0, 0, 0},
                                   FilterSwitches{0, 0, 1, 1, 0, 0, 0, 0}}) {
    Rerender([&] { state_.FilterFlags = on; });
    EXPECT_EQ(state_.ScaleLevels, upright);
  }
}

TEST_F(DisplayTest, ScaleStaysForTheNextLoadAndGoingBackGivesTheDesignedFrame) {
  const Frame designed = Load();
  state_.Scale = DisplayScale{ScaleFunction::kLog, ScaleLimits::Percent(99)};
  const Frame scaled = Load();
  EXPECT_NE(scaled, designed);
  EXPECT_EQ(Load(), scaled);
  EXPECT_EQ(Rerender([&] { state_.Scale.reset(); }), designed);
}

TEST_F(DisplayTest, EveryStageOnChangesThePicture) {
  // Guards the comparison above against a reference that is wrong the same way.
  const Frame plain = Load();
  const Frame all = Rerender([&] { state_.FilterFlags = {1, 1, 1, 1, 1, 1, 1, 1}; });
  EXPECT_NE(all, plain);
  EXPECT_EQ(all[54], kReducedViewBackground);
}

// The raster output: the same operations in a second state that hands over only the
// finished raster must show the frame's picture, without ever obtaining FrameBuffer. A
// raster in any order may come top row first, which it does whenever no stage after the
// row reversal depends on the rows' order: that is the converter's plain conversion.
TEST_F(DisplayTest, RasterOutputHoldsTheFramesPictureWithoutAFrameBuffer) {
  for (const auto output : {ImageState::DisplayOutput::kRaster, ImageState::DisplayOutput::kRasterAnyOrder}) {
    const bool any_order = output == ImageState::DisplayOutput::kRasterAnyOrder;
    SCOPED_TRACE(any_order ? "any order" : "bottom row first");
    ImageState raster_state;
    raster_state.display_output = output;
    raster_state.PrepareLoad();
    std::vector<uint8_t> raster;
    const ImageState::FrameSink keep_raster = [&](std::span<const uint8_t> shown) {
      EXPECT_FALSE(raster_state.FrameBuffer.held());
      raster.assign(shown.begin(), shown.end());
    };
    // The raster's rows as shown: stored bottom-up, as the frame's, unless it says otherwise.
    const auto top_first = [&raster_state](const std::vector<uint8_t>& stored) {
      if (raster_state.RasterTopRowFirst) return stored;
      std::vector<uint8_t> shown(stored.size());
      for (int32_t row = 0; row < kLineCount; ++row) {
        std::copy_n(stored.begin() + static_cast<ptrdiff_t>(kLineCount - 1 - row) * kLineLength, kLineLength,
                    shown.begin() + static_cast<ptrdiff_t>(row) * kLineLength);
      }
      return shown;
    };

    const Frame loaded = Load();
    ASSERT_TRUE(raster_state.LoadDisplay(*picture_, nullptr, keep_raster).ok());
    ASSERT_EQ(raster.size(), static_cast<size_t>(kPictureSamples));
    EXPECT_EQ(raster_state.RasterTopRowFirst, any_order);
    EXPECT_EQ(top_first(raster), ShownPicture(loaded));
    EXPECT_EQ(BmpFile(FrameOfRaster(raster_state, raster)), loaded);

    for (const FrameCase& c : kFrameCases) {
      SCOPED_TRACE(c.name);
      const auto change = [&c](ImageState& state) {
        return [&c, &state] {
          state.FilterFlags = c.on;
          state.StepBrightness(c.brightness_presses);
          state.StepContrast(c.contrast_presses);
        };
      };
      const Frame frame = Rerender(change(state_));
      raster.clear();
      ASSERT_TRUE(raster_state.RerenderDisplay(change(raster_state), keep_raster).ok());
      EXPECT_EQ(top_first(raster), ShownPicture(frame));
      // What Save writes of the frame the viewer shows.
      EXPECT_EQ(BmpFile(FrameOfRaster(raster_state, raster)), frame);
      EXPECT_EQ(raster_state.ContrastStep, state_.ContrastStep);
      const bool order_free = c.on[Flip] == 0 && c.on[Despeckle] != 1 && ReductionFactor(c.on) == 1;
      EXPECT_EQ(raster_state.RasterTopRowFirst, any_order && order_free);
    }

    Frame original;
    ASSERT_TRUE(state_.OriginalImageDisplay(Keep(original)).ok());
    raster.clear();
    ASSERT_TRUE(raster_state.OriginalImageDisplay(keep_raster).ok());
    EXPECT_EQ(top_first(raster), ShownPicture(original));
    EXPECT_EQ(BmpFile(FrameOfRaster(raster_state, raster)), original);
    EXPECT_FALSE(raster_state.WorkBuffer.held());
    EXPECT_FALSE(raster_state.FrameBuffer.held());
  }
}

// ---- Failures: a clear reason, nothing shown, both buffers released ------------------

TEST_F(DisplayTest, RerenderBeforeAnyLoadFails) {
  Frame frame;
  const Status s = state_.RerenderDisplay([] {}, Keep(frame));
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.reason().find("no picture"), std::string::npos) << s.reason();
  EXPECT_EQ(shown_, 0);
  EXPECT_TRUE(BuffersReleased());
  EXPECT_FALSE(state_.OriginalImageDisplay(Keep(frame)).ok());
  EXPECT_TRUE(BuffersReleased());
}

// The viewer decodes each file with what the files before it left (its CarryOver); a
// sound file gives the same picture, and so the same frame, either way.
TEST_F(DisplayTest, PictureDecodedAfterAnotherFileGivesTheSameFrame) {
  const Frame plain = Load();
  CarryOver carry;
  ASSERT_TRUE(DecodeImq(testing::ReadBytes(testing::SamplePath("C2064910.IMQ")), carry).ok());
  Result<Picture> after = DecodeImq(*file_, carry);
  ASSERT_TRUE(after.ok()) << after.status().reason();
  Frame frame;
  const Status s = state_.LoadDisplay(std::make_shared<const Picture>(std::move(after).value()), nullptr, Keep(frame));
  ASSERT_TRUE(s.ok()) << s.reason();
  EXPECT_EQ(frame, plain);
  EXPECT_TRUE(BuffersReleased());
}

// A file that gives no picture leaves the viewer nothing to load: the load of no picture
// fails, shows nothing, runs no step and leaves the state as the last display left it.
TEST_F(DisplayTest, LoadOfNoPictureKeepsTheStateWhole) {
  Load();
  state_.DefaultFilterFlags[Invert] = 1;
  const Frame changed = Rerender([&] {
    state_.ToggleFilter(Stretch);
    state_.StepBrightness(-2);
    state_.StepContrast(1);
  });
  const std::vector<uint8_t> not_an_image(1000, 0);
  const Result<Picture> decoded = DecodeImq(not_an_image);
  ASSERT_FALSE(decoded.ok());

  const FilterSwitches flags = state_.FilterFlags;
  const std::array<int32_t, 7> numbers = {state_.ImageWidth,    state_.ImageHeight,   state_.LowestCountedValue,
                                          state_.LowerQuartile, state_.UpperQuartile, state_.StretchGain,
                                          state_.StretchOffsetStep};
  const auto size_bytes = state_.BmpSizeBytes;
  const auto window = std::make_pair(state_.DespeckleFirstSample, state_.DespeckleLastSample);
  bool hook_ran = false;
  Frame frame;
  const Status s = state_.LoadDisplay(nullptr, [&] { hook_ran = true; }, Keep(frame));
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.reason().find("no picture"), std::string::npos) << s.reason();
  EXPECT_EQ(shown_, 2);  // the load and the change before
  EXPECT_FALSE(hook_ran);
  EXPECT_TRUE(BuffersReleased());
  EXPECT_EQ(state_.picture(), *picture_);
  EXPECT_EQ(state_.FilterFlags, flags);  // the defaults were not taken
  EXPECT_EQ(state_.BrightnessOffset, -2 * kBrightnessStep);
  EXPECT_EQ(state_.ContrastStep, 1);
  EXPECT_EQ((std::array<int32_t, 7>{state_.ImageWidth, state_.ImageHeight, state_.LowestCountedValue,
                                    state_.LowerQuartile, state_.UpperQuartile, state_.StretchGain,
                                    state_.StretchOffsetStep}),
            numbers);
  EXPECT_EQ(state_.BmpSizeBytes, size_bytes);
  EXPECT_EQ(std::make_pair(state_.DespeckleFirstSample, state_.DespeckleLastSample), window);
  EXPECT_EQ(Rerender([] {}), changed);
}

TEST_F(DisplayTest, ExceptionsInsideAnOperationBecomeAStatus) {
  Load();
  const Status memory = state_.RerenderDisplay([] { throw std::bad_alloc(); }, nullptr);
  EXPECT_FALSE(memory.ok());
  EXPECT_NE(memory.reason().find("memory"), std::string::npos) << memory.reason();
  EXPECT_TRUE(BuffersReleased());

  const Status sink = state_.OriginalImageDisplay(
      [](std::span<const uint8_t>) { throw std::runtime_error("the window is gone"); });
  EXPECT_FALSE(sink.ok());
  EXPECT_NE(sink.reason().find("the window is gone"), std::string::npos) << sink.reason();
  EXPECT_TRUE(BuffersReleased());

  const Status hook = state_.LoadDisplay(*picture_, [] { throw std::runtime_error("label"); }, nullptr);
  EXPECT_FALSE(hook.ok());
  EXPECT_TRUE(BuffersReleased());
}

TEST_F(DisplayTest, DisplayStartedFromInsideADisplayIsRefused) {
  const Frame plain = Load();
  Status inner;
  Frame outer;
  const Status s = state_.RerenderDisplay(nullptr, [&](std::span<const uint8_t> frame) {
    inner = state_.OriginalImageDisplay(nullptr);
    // The outer frame is still there after the refused inner display.
    outer.assign(frame.begin(), frame.begin() + kBmpFileBytes);
  });
  EXPECT_TRUE(s.ok()) << s.reason();
  EXPECT_FALSE(inner.ok());
  EXPECT_EQ(outer, plain);
  EXPECT_TRUE(BuffersReleased());
  EXPECT_EQ(Rerender([] {}), plain);  // and the next display runs normally
}

TEST_F(DisplayTest, OversizedGeometryIsRefusedNotRendered) {
  Load();
  const Status s = state_.RerenderDisplay([&] { state_.ImageHeight = 5000; }, nullptr);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(s.reason().find("does not fit"), std::string::npos) << s.reason();
  EXPECT_TRUE(BuffersReleased());
}

// ---- Pictures too big for the display buffers ---------------------------------------

// A picture is displayed only when its samples fit WorkBuffer and its BMP file image, rows
// padded to four bytes, fits FrameBuffer (4,700,000 bytes): each side of both edges.
struct SizeCase {
  const char* name;
  int32_t width;
  int32_t height;
  bool fits;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

const SizeCase kSizeCases[] = {
    {"Classic", kLineLength, kLineCount, true},
    {"LastLineThatFits", kLineLength, 1301, true},     // 54 + 3,612 x 1,301 = 4,699,266
    {"OneLineTooMany", kLineLength, 1302, false},       // 4,702,878
    {"OneWideLastThatFits", 1, 1'174'986, true},       // 54 + 4 x 1,174,986 = 4,699,998
    {"OneWideOneLineTooMany", 1, 1'174'987, false},   // 4,700,002: the padding counts
    {"ThreeWideTooLong", 3, 400'000, false},           // 1,200,000 samples, 4,800,054 bytes
    {"MoreSamplesThanWorkBuffer", 1500, 1500, false},  // 2,250,000 samples
    {"NoLines", 5, 0, false},
};

class PictureSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PictureSize, DisplayedOnlyWhenItsFrameFits) {
  const SizeCase& c = GetParam();
  const std::shared_ptr<const Picture> picture = testing::AsPicture(testing::Picture(c.width, c.height, 90));
  const std::string reason = "the picture's size (" + std::to_string(c.width) + " x " + std::to_string(c.height) +
                             ") does not fit the display buffers";

  ImageState state;
  state.Show(picture);
  const Status renderable = state.CheckRenderable();
  EXPECT_EQ(renderable.ok(), c.fits) << renderable.reason();
  if (!c.fits) {
    EXPECT_EQ(renderable.reason(), reason);
  }

  // The load refuses it alike and shows nothing; a picture that fits is shown whole.
  ImageState loading;
  int shown = 0;
  const Status loaded = loading.LoadDisplay(picture, nullptr, [&](std::span<const uint8_t> frame) {
    ++shown;
    ASSERT_EQ(frame.size(), static_cast<size_t>(kFrameBufferBytes));
    EXPECT_EQ(frame[2] | frame[3] << 8 | frame[4] << 16, BmpFileSize(c.width, c.height));
    EXPECT_EQ(frame[kBmpHeaderBytes], 90);
    // The last row stored, which is the picture's first.
    EXPECT_EQ(frame[static_cast<size_t>(BmpFileSize(c.width, c.height) - BmpRowBytes(c.width) + 2)], 90);
  });
  EXPECT_EQ(loaded.ok(), c.fits) << loaded.reason();
  if (!c.fits) {
    EXPECT_EQ(loaded.reason(), reason);
  }
  EXPECT_EQ(shown, c.fits ? 1 : 0);
  EXPECT_FALSE(loading.WorkBuffer.held());
  EXPECT_FALSE(loading.FrameBuffer.held());
}

INSTANTIATE_TEST_SUITE_P(Sizes, PictureSize, ::testing::ValuesIn(kSizeCases), testing::CaseName());

}  // namespace
}  // namespace tessaroy
