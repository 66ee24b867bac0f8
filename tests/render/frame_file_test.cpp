// Frames from the raster a display hands over, and their BMP files: the viewer shows
// FrameOfRaster and Save and Print write BmpFile of it, so that file must be byte for byte
// the BMP frame the display writes itself (DisplayOutput::kFrame), which the literal
// pipeline judges.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "render/frame.h"
#include "tests/render/literal_pipeline.h"
#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using Output = ImageState::DisplayOutput;

// What one display handed to its sink.
struct Shown {
  std::vector<uint8_t> bytes;
  int count = 0;
};

ImageState::FrameSink Keep(Shown& into) {
  return [&into](std::span<const uint8_t> shown) {
    into.bytes.assign(shown.begin(), shown.end());
    ++into.count;
  };
}

// A 1 x 2 frame, written out by hand: the bottom row first, each row padded to four bytes.
TEST(BmpFile, TinyFrameByteForByte) {
  const Frame frame{1, 2, {10, 20}};
  const std::vector<uint8_t> expected = {
      'B', 'M', 62, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,   // file header: 62 bytes, pixels at 54
      40,  0,   0,  0, 1, 0, 0, 0, 2, 0, 0,  0,           // header size, width 1, height 2
      1,   0,   24, 0, 0, 0, 0, 0, 8, 0, 0,  0,           // one plane, 24 bits, 8 bytes of pixels
      0,   0,   0,  0, 0, 0, 0, 0, 0, 0, 0,  0, 0, 0, 0, 0,
      20,  20,  20, 0, 10, 10, 10, 0};
  EXPECT_EQ(BmpFile(frame), expected);
}

TEST(BmpFile, NothingForAFrameThatIsNotWhole) {
  EXPECT_TRUE(BmpFile(Frame{}).empty());
  EXPECT_TRUE(BmpFile(Frame{0, 3, {}}).empty());
  EXPECT_TRUE(BmpFile(Frame{2, 2, {1, 2, 3}}).empty());       // a sample short
  EXPECT_TRUE(BmpFile(Frame{2, 2, {1, 2, 3, 4, 5}}).empty());  // a sample over
  EXPECT_TRUE(BmpFile(Frame{-2, -2, {1, 2, 3, 4}}).empty());
}

// ---- Switch combinations, frame against raster --------------------------------------

// Random levels with a zero in every seventh sample, so that the missing-pixel fill has
// holes to fill.
testing::Picture Fixture(int32_t width, int32_t height) {
  testing::Picture picture = testing::RandomPicture(width, height, static_cast<uint32_t>(width * 131 + height));
  for (size_t k = 3; k < picture.px.size(); k += 7) picture.px[k] = 0;
  return picture;
}

struct SizeCase {
  const char* name;
  int32_t width;
  int32_t height;
  // All 256 switch combinations, or (where only the size is in question) each switch alone,
  // each but one, none and all.
  bool every_combination;
};
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// Three bytes a sample: widths 5, 38 and 39 leave rows one, two and three bytes short of
// a multiple of four; 40 none (the display writes the whole picture as one run). The
// larger three are big enough for the despeckle window and the reduced views. (Every
// display obtains both buffers afresh, some 7 MB: the combinations are not multiplied by
// the sizes.)
const SizeCase kSizes[] = {
    {"Pad1_5x3", 5, 3, false},
    {"Pad2_38x22", 38, 22, false},
    {"Pad3_39x21", 39, 21, true},
    {"NoPad_40x24", 40, 24, false},
};

std::vector<int> MasksOf(const SizeCase& c) {
  constexpr int kAll = (1 << kFilterCount) - 1;
  std::vector<int> masks;
  if (c.every_combination) {
    for (int mask = 0; mask <= kAll; ++mask) masks.push_back(mask);
    return masks;
  }
  masks = {0, kAll};
  for (int i = 0; i < kFilterCount; ++i) {
    masks.push_back(1 << i);
    masks.push_back(kAll & ~(1 << i));
  }
  return masks;
}

class FrameFromRaster : public ::testing::TestWithParam<SizeCase> {};

TEST_P(FrameFromRaster, GivesTheDisplaysBmpFrameForTheSwitches) {
  const SizeCase& c = GetParam();
  const testing::Picture fixture = Fixture(c.width, c.height);
  const std::shared_ptr<const Picture> picture = testing::AsPicture(fixture);
  const auto file_bytes = static_cast<size_t>(BmpFileSize(c.width, c.height));

  // One state for each output, every one showing the same picture.
  std::array<ImageState, 3> states;
  const std::array<Output, 3> outputs = {Output::kFrame, Output::kRaster, Output::kRasterAnyOrder};
  std::array<Shown, 3> shown;
  for (size_t i = 0; i < states.size(); ++i) {
    states[i].display_output = outputs[i];
    states[i].PrepareLoad();
    const Status s = states[i].LoadDisplay(picture, nullptr, Keep(shown[i]));
    ASSERT_TRUE(s.ok()) << s.reason();
  }

  // The kFrame display's BMP file image and what the raster outputs make of theirs.
  const auto compare = [&](const std::string& what) -> std::vector<uint8_t> {
    SCOPED_TRACE(what);
    if (shown[0].bytes.size() != static_cast<size_t>(kFrameBufferBytes)) {
      ADD_FAILURE() << "the frame display handed over " << shown[0].bytes.size() << " bytes";
      return {};
    }
    const std::vector<uint8_t> frame(shown[0].bytes.begin(), shown[0].bytes.begin() + file_bytes);
    for (size_t i = 1; i < states.size(); ++i) {
      SCOPED_TRACE(outputs[i] == Output::kRaster ? "raster" : "raster in any order");
      EXPECT_EQ(shown[i].bytes.size(), fixture.px.size());
      const Frame shown_frame = FrameOfRaster(states[i], shown[i].bytes);
      EXPECT_EQ(shown_frame.width, c.width);
      EXPECT_EQ(shown_frame.height, c.height);
      EXPECT_EQ(BmpFile(shown_frame), frame);
    }
    return frame;
  };

  const std::vector<uint8_t> plain = compare("load");
  literal::Settings nothing_on;
  EXPECT_EQ(plain, literal::Frame(fixture.px, nothing_on, c.width, c.height));

  const std::vector<int> masks = MasksOf(c);
  for (const int mask : masks) {
    FilterSwitches on{};
    for (int i = 0; i < kFilterCount; ++i) on[static_cast<size_t>(i)] = (mask >> i) & 1;
    // The adjustments go round -1, 0 and 1 press each, so that every combination meets
    // some and the tone stage clamps both ways.
    const int32_t brightness = mask % 3 - 1;
    const int32_t contrast = mask / 3 % 3 - 1;
    for (size_t i = 0; i < states.size(); ++i) {
      ImageState& state = states[i];
      const Status s = state.RerenderDisplay(
          [&] {
            state.FilterFlags = on;
            state.BrightnessOffset = 0;
            state.ContrastStep = 0;
            state.StepBrightness(brightness);
            state.StepContrast(contrast);
          },
          Keep(shown[i]));
      ASSERT_TRUE(s.ok()) << s.reason();
    }
    const std::vector<uint8_t> frame = compare("switches " + std::to_string(mask));
    const ImageState& judged = states[0];
    const literal::Settings settings{on, judged.BrightnessOffset, judged.ContrastStep, judged.StretchGain,
                                     judged.StretchOffsetStep, {}};
    EXPECT_EQ(frame, literal::Frame(fixture.px, settings, c.width, c.height)) << "switches " << mask;
    if (HasFailure()) return;  // one combination's report is enough
  }

  for (size_t i = 0; i < states.size(); ++i) ASSERT_TRUE(states[i].OriginalImageDisplay(Keep(shown[i])).ok());
  EXPECT_EQ(compare("Original Image"), plain);
  for (const Shown& s : shown) EXPECT_EQ(s.count, 2 + static_cast<int>(masks.size()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, FrameFromRaster, ::testing::ValuesIn(kSizes), testing::CaseName());

// ---- The frame itself -----------------------------------------------------------------

// The frame holds the shown picture top row first: the file's first line with every switch
// off, its last with Flip on, whichever order the raster came in.
TEST(FrameOfRaster, RowsAreTheShownPicturesTopRowFirst) {
  const testing::Picture fixture = Fixture(5, 3);
  for (const Output output : {Output::kRaster, Output::kRasterAnyOrder}) {
    for (const int flip : {0, 1}) {
      SCOPED_TRACE(std::string(output == Output::kRaster ? "raster" : "any order") + (flip ? ", flipped" : ""));
      ImageState state;
      state.display_output = output;
      state.DefaultFilterFlags[Flip] = flip;
      Shown shown;
      ASSERT_TRUE(state.LoadDisplay(testing::AsPicture(fixture), nullptr, Keep(shown)).ok());
      const Frame frame = FrameOfRaster(state, shown.bytes);
      ASSERT_EQ(frame.width, 5);
      ASSERT_EQ(frame.height, 3);
      ASSERT_EQ(frame.pixels.size(), fixture.px.size());
      for (int32_t row = 0; row < 3; ++row) {
        const int32_t line = flip ? 2 - row : row;
        for (int32_t x = 0; x < 5; ++x) {
          EXPECT_EQ(frame.pixels[static_cast<size_t>(row * 5 + x)], fixture.at(line, x)) << row << "," << x;
        }
      }
    }
  }
}

TEST(FrameOfRaster, EmptyForARasterShorterThanThePicture) {
  const testing::Picture fixture = Fixture(7, 9);
  ImageState state;
  state.display_output = Output::kRaster;
  Shown shown;
  ASSERT_TRUE(state.LoadDisplay(testing::AsPicture(fixture), nullptr, Keep(shown)).ok());
  ASSERT_EQ(shown.bytes.size(), 63u);
  const Frame cut = FrameOfRaster(state, std::span<const uint8_t>(shown.bytes).first(62));
  EXPECT_EQ(cut.width, 0);
  EXPECT_EQ(cut.height, 0);
  EXPECT_TRUE(cut.pixels.empty());
  EXPECT_TRUE(BmpFile(cut).empty());
  // Before any picture there is no size to hold.
  EXPECT_TRUE(FrameOfRaster(ImageState{}, shown.bytes).pixels.empty());
}

}  // namespace
}  // namespace tessaroy
