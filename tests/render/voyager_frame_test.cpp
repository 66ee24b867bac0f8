// Frames of pictures of other sizes than the classic one, from the file to the BMP: the
// three Voyager samples (800 x 800) and small pictures whose rows need padding, each the
// same as the literal pipeline gives for a few switch sets.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/imq_writer.h"
#include "support/sha256.h"
#include "tests/render/literal_pipeline.h"
#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

// Renders pictures of several sizes under several switch sets and compares each finished BMP byte
// for byte with the output of a separate reference pipeline. The source and switch tables are
// crossed into named cases, and one parameterized test runs them. Each run decodes a file, loads
// it into a fresh ImageState, applies the brightness and contrast presses, and keeps the last
// frame passed to the sink. The decoded samples are checked before the comparison, because the
// reference renders from those same samples.
struct Switches {
  const char* name;
  FilterSwitches on;
  // The sign gives the direction and the magnitude the number of single steps: -2 means two steps
  // of -1, each with its own render.
  int32_t brightness_presses;
  int32_t contrast_presses;
};

const Switches kSwitchSets[] = {
    {"Plain", {}, 0, 0},
    {"EveryStageOn", {1, 1, 1, 1, 1, 1, 1, 1}, 0, 0},
    {"StretchDespeckleHalf", {1, 1, 0, 0, 0, 1, 0, 0}, 0, 0},
    {"FlipRotateInvertBrighter", {0, 0, 1, 1, 1, 0, 0, 0}, 2, 0},
    {"QuarterFillContrastDown", {0, 0, 0, 0, 0, 0, 1, 1}, 0, -2},
};

struct Source {
  const char* name;
  // A function rather than the bytes, so a file is read or built when its case runs, not when the
  // table is set up.
  std::vector<uint8_t> (*file)();
  int32_t width;
  int32_t height;
  const char* sha256;  // of the decoded picture, from independent decoders; empty: the fixture's raster
};

std::vector<uint8_t> Europa() { return testing::ReadBytes(testing::SamplePath("C2064910.IMQ")); }
std::vector<uint8_t> Neptune() { return testing::ReadBytes(testing::SamplePath("c0896631.imq")); }
std::vector<uint8_t> SaturnRings() { return testing::ReadBytes(testing::SamplePath("c3495731.imq")); }
// Called once to write the file and again to check the decoded samples, so it must give the same
// raster on every call.
testing::LayoutFixture Odd() {
  testing::LayoutFixture fixture;
  fixture.width = 37;  // 111 bytes a row, padded to 112
  fixture.height = 23;
  fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 5);
  return fixture;
}
std::vector<uint8_t> OddFile() { return testing::WriteLayoutImq(Odd()); }

const Source kSources[] = {
    {"Europa", Europa, 800, 800, "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300"},
    {"Neptune", Neptune, 800, 800, "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433"},
    {"SaturnRings", SaturnRings, 800, 800, "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd"},
    {"PaddedRows37x23", OddFile, 37, 23, ""},
};

struct FrameCase {
  std::string name;
  const Source* source;
  const Switches* switches;
};

// The cases keep pointers into the two constant tables, so both loops must bind by reference; a
// pointer to a loop copy would dangle. Four sources by five switch sets give 20 cases, with names
// such as Europa_Plain.
std::vector<FrameCase> FrameCases() {
  std::vector<FrameCase> cases;
  for (const Source& source : kSources) {
    for (const Switches& switches : kSwitchSets) {
      cases.push_back({std::string(source.name) + "_" + switches.name, &source, &switches});
    }
  }
  return cases;
}

class SizedFrame : public ::testing::TestWithParam<FrameCase> {};

TEST_P(SizedFrame, MatchesTheLiteralPipeline) {
  const Source& source = *GetParam().source;
  const Switches& switches = *GetParam().switches;
  const int32_t w = source.width;
  const int32_t h = source.height;
  const auto frame_bytes = static_cast<size_t>(BmpFileSize(w, h));

  ImageState state;
  state.PrepareLoad();
  state.DefaultFilterFlags = switches.on;
  std::vector<uint8_t> frame;
  const ImageState::FrameSink keep = [&](std::span<const uint8_t> shown) {
    ASSERT_EQ(shown.size(), static_cast<size_t>(kFrameBufferBytes));
    // Replaces what an earlier render left, so after the presses only the latest frame is
    // compared. The buffer has a fixed size, and whatever follows this picture's file bytes must
    // be zero.
    frame.assign(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(frame_bytes));
    EXPECT_TRUE(std::all_of(shown.begin() + static_cast<std::ptrdiff_t>(frame_bytes), shown.end(),
                            [](uint8_t b) { return b == 0; }));
  };
  const std::shared_ptr<const Picture> picture = testing::Decode(source.file());
  ASSERT_NE(picture, nullptr);
  ASSERT_TRUE(state.LoadDisplay(picture, nullptr, keep).ok());
  for (int32_t i = 0; i < std::abs(switches.brightness_presses); ++i) {
    ASSERT_TRUE(state.RerenderDisplay([&] { state.StepBrightness(switches.brightness_presses > 0 ? 1 : -1); }, keep).ok());
  }
  for (int32_t i = 0; i < std::abs(switches.contrast_presses); ++i) {
    ASSERT_TRUE(state.RerenderDisplay([&] { state.StepContrast(switches.contrast_presses > 0 ? 1 : -1); }, keep).ok());
  }
  ASSERT_EQ(state.ImageWidth, w);
  ASSERT_EQ(state.ImageHeight, h);

  // The decoder's picture is the known one, so the reference starts from the truth.
  const PictureBytes& decoded = picture->samples;
  ASSERT_EQ(decoded.size(), static_cast<size_t>(w) * static_cast<size_t>(h));
  if (*source.sha256 != '\0') {
    ASSERT_EQ(testing::Sha256Hex(decoded), source.sha256);
  } else {
    ASSERT_EQ(decoded, Odd().raster);
  }

  ASSERT_EQ(frame.size(), frame_bytes);
  // Header fields are little-endian: 800 is stored as 32, 3 and read back as 32 + 3 * 256.
  EXPECT_EQ(frame[18] | frame[19] << 8, w);
  EXPECT_EQ(frame[22] | frame[23] << 8, h);
  // Three bytes are needed here: 800 x 800 pixels at 3 bytes each are already 1,920,000, past what
  // two bytes hold.
  EXPECT_EQ(frame[2] | frame[3] << 8 | frame[4] << 16, static_cast<int>(frame_bytes));
  // The offsets and gains are read after the presses, so the reference draws with the values the
  // state ended on.
  const literal::Settings settings{switches.on, state.BrightnessOffset, state.ContrastStep, state.StretchGain,
                                   state.StretchOffsetStep, {}};
  EXPECT_TRUE(frame == literal::Frame(decoded, settings, w, h));
}

INSTANTIATE_TEST_SUITE_P(Table, SizedFrame, ::testing::ValuesIn(FrameCases()), testing::CaseName());

}  // namespace
}  // namespace tessaroy
