// The readout's mapping from the shown picture back to the decoded one, the pan limits and
// the level counts, checked against what the pipeline really shows.
#include <numeric>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "render/view_geometry.h"
#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using testing::Picture;
using testing::Switches;

// One row of the coordinate table: a shown pixel of the classic 1204 x 1056 frame and the
// decoded block it must come from (nothing on the grey field).
struct ReadoutCase {
  const char* name;
  bool flip;
  bool rotate;
  int32_t factor;
  int32_t x, y;
  std::optional<DecodedBlock> expected;
};

void PrintTo(const ReadoutCase& c, std::ostream* os) { *os << c.name; }

const ReadoutCase kReadoutCases[] = {
    // The full view: first line at the top; Flip shows it upside down; the half turn
    // mirrors both ways.
    {"Upright", false, false, 1, 10, 20, DecodedBlock{20, 10, 1}},
    {"UprightCorner", false, false, 1, 1203, 1055, DecodedBlock{1055, 1203, 1}},
    {"Flip", true, false, 1, 10, 20, DecodedBlock{1035, 10, 1}},
    {"Rotate", false, true, 1, 10, 20, DecodedBlock{1035, 1193, 1}},
    {"FlipAndRotate", true, true, 1, 10, 20, DecodedBlock{20, 1193, 1}},
    {"OffTheRight", false, false, 1, 1204, 0, std::nullopt},
    {"OffTheBottom", false, false, 1, 0, 1056, std::nullopt},
    {"Negative", false, false, 1, -1, 5, std::nullopt},
    // The half view covers rows 69 to 596 and columns 99 to 700.
    {"HalfTopLeft", false, false, 2, 99, 69, DecodedBlock{0, 0, 2}},
    {"HalfBottomRight", false, false, 2, 700, 596, DecodedBlock{1054, 1202, 2}},
    {"HalfFlip", true, false, 2, 99, 69, DecodedBlock{1054, 0, 2}},
    {"HalfRotate", false, true, 2, 99, 69, DecodedBlock{1054, 1202, 2}},
    {"HalfFlipRotate", true, true, 2, 100, 70, DecodedBlock{2, 1200, 2}},
    {"HalfFieldAbove", false, false, 2, 99, 68, std::nullopt},
    {"HalfFieldLeft", false, false, 2, 98, 69, std::nullopt},
    {"HalfFieldBelow", false, false, 2, 700, 597, std::nullopt},
    {"HalfFieldRight", false, false, 2, 701, 596, std::nullopt},
    // The quarter view covers rows 201 to 464 and columns 250 to 550.
    {"QuarterTopLeft", false, false, 4, 250, 201, DecodedBlock{0, 0, 4}},
    {"QuarterBottomRight", false, false, 4, 550, 464, DecodedBlock{1052, 1200, 4}},
    {"QuarterRotate", false, true, 4, 251, 201, DecodedBlock{1052, 1196, 4}},
    {"QuarterFlip", true, false, 4, 251, 202, DecodedBlock{1048, 4, 4}},
    {"QuarterField", false, false, 4, 249, 300, std::nullopt},
    {"QuarterFieldBelow", false, false, 4, 300, 465, std::nullopt},
};

class ReadoutTable : public ::testing::TestWithParam<ReadoutCase> {};

TEST_P(ReadoutTable, ShownPixelToDecodedBlock) {
  const ReadoutCase& c = GetParam();
  const std::optional<DecodedBlock> got =
      ShownToDecoded(kLineLength, kLineCount, Switches(c.flip, c.rotate, c.factor), c.x, c.y);
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Classic, ReadoutTable, ::testing::ValuesIn(kReadoutCases), testing::CaseName());

// Every shown pixel of a random picture, through every orientation and view: the mapped
// block's mean equals the shown value, and the pixels that map to nothing are the grey
// field. A wrong line, column or block size disagrees almost everywhere.
struct OrientationCase {
  std::string name;
  bool flip;
  bool rotate;
  int32_t factor;
  int32_t width;
  int32_t height;
};
void PrintTo(const OrientationCase& c, std::ostream* os) { *os << c.name; }

class ReadoutMatchesPipeline : public ::testing::TestWithParam<OrientationCase> {};

TEST_P(ReadoutMatchesPipeline, EveryShownPixel) {
  const OrientationCase& c = GetParam();
  const Picture picture = testing::RandomPicture(c.width, c.height, 14);
  ImageState state;
  state.Show(testing::AsPicture(picture));
  state.display_output = ImageState::DisplayOutput::kRaster;
  std::vector<uint8_t> raster;
  const FilterSwitches flags = Switches(c.flip, c.rotate, c.factor);
  const Status s = state.RerenderDisplay([&] { state.FilterFlags = flags; },
                                         [&](std::span<const uint8_t> r) { raster.assign(r.begin(), r.end()); });
  ASSERT_TRUE(s.ok()) << s.reason();
  ASSERT_EQ(raster.size(), picture.px.size());

  int32_t mapped = 0;
  for (int32_t y = 0; y < c.height; ++y) {
    for (int32_t x = 0; x < c.width; ++x) {
      // The raster holds the bottom row of the shown picture first.
      const int shown = raster[static_cast<size_t>(c.height - 1 - y) * c.width + x];
      const std::optional<DecodedBlock> block = ShownToDecoded(c.width, c.height, flags, x, y);
      if (!block) {
        ASSERT_EQ(shown, kReducedViewBackground) << x << "," << y;
        continue;
      }
      ++mapped;
      ASSERT_EQ(block->size, c.factor);
      ASSERT_LE(block->line + block->size, c.height);
      ASSERT_LE(block->sample + block->size, c.width);
      ASSERT_EQ(BlockMean(picture.px.data(), c.width, *block), shown) << x << "," << y;
    }
  }
  EXPECT_EQ(mapped, (c.width / c.factor) * (c.height / c.factor));
  const ShownRect rect = ShownPictureRect(c.width, c.height, flags);
  EXPECT_EQ(rect.width * rect.height, mapped);
}

std::vector<OrientationCase> OrientationCases() {
  std::vector<OrientationCase> cases;
  // The classic size, a Voyager size and a small odd one the spot has to be moved for.
  const std::pair<int32_t, int32_t> sizes[] = {{1204, 1056}, {800, 800}, {37, 23}};
  for (const auto& [w, h] : sizes)
    for (int32_t factor : {1, 2, 4})
      for (bool flip : {false, true})
        for (bool rotate : {false, true}) {
          cases.push_back({"W" + std::to_string(w) + "H" + std::to_string(h) + "Factor" + std::to_string(factor) +
                               (flip ? "Flip" : "") + (rotate ? "Rotate" : ""),
                           flip, rotate, factor, w, h});
        }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(AllViews, ReadoutMatchesPipeline, ::testing::ValuesIn(OrientationCases()),
                         testing::CaseName());

TEST(ClampPan, StaysOnTheContent) {
  struct Row {
    int32_t offset, content, viewport, expected;
  };
  const Row rows[] = {
      {0, 1204, 824, 0},     {-5, 1204, 824, 0},     {100, 1204, 824, 100},
      {380, 1204, 824, 380}, {381, 1204, 824, 380},  {5000, 1204, 824, 380},
      {10, 800, 824, 0},     {10, 800, 800, 0},      {1, 801, 800, 1},
  };
  for (const Row& r : rows)
    EXPECT_EQ(ClampPan(r.offset, r.content, r.viewport), r.expected)
        << r.offset << " " << r.content << " " << r.viewport;
}

// A window reaching past the screen's edge: 700 of its 1,000 logical rows lie on screen,
// from row 0, or from row 120 when its top is off screen. The last row of a 1,204-row
// picture must reach the last visible row, and the first row the first visible one.
TEST(ClampPanInView, EveryRowCanBeBroughtIntoTheVisiblePart) {
  struct Row {
    int32_t offset, content, start, length, expected;
  };
  const Row rows[] = {
      {5000, 1204, 0, 700, 504},  {-5, 1204, 0, 700, 0},      {5000, 1204, 120, 700, 384},
      {-500, 1204, 120, 700, -120}, {0, 600, 120, 700, -120}, {300, 1204, 0, 1204, 0},
  };
  for (const Row& r : rows) {
    const int32_t pan = ClampPanInView(r.offset, r.content, r.start, r.length);
    EXPECT_EQ(pan, r.expected) << r.offset << " " << r.content << " " << r.start << " " << r.length;
    // The visible rows show content rows from pan + start on; all of them exist.
    EXPECT_GE(pan + r.start, 0);
    EXPECT_LE(pan + r.start + std::min(r.length, r.content), r.content);
  }
  // With all of the view visible, the designed clamp.
  for (int32_t offset : {-3, 0, 17, 380, 999}) EXPECT_EQ(ClampPanInView(offset, 1204, 0, 824), ClampPan(offset, 1204, 824));
}

TEST(CountLevels, BinsSumToTheSamplesCounted) {
  const Picture picture = testing::RandomPicture(37, 23, 3);
  const LevelCounts counts = CountLevels(picture.px.data(), 37, 23, 37);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), uint64_t{0}), 37u * 23u);
  LevelCounts slow{};
  for (uint8_t v : picture.px) ++slow[v];
  EXPECT_EQ(counts, slow);
}

TEST(CountLevels, OneChannelOfAPaddedSubRectangle) {
  // 32-bit pixels in rows padded to 9 pixels: count only the first byte of each pixel of
  // the 5 x 3 rectangle starting at pixel (2, 1).
  constexpr int32_t kStride = 9 * 4;
  std::vector<uint8_t> pixels(static_cast<size_t>(kStride) * 4, 7);
  for (int32_t y = 1; y < 4; ++y)
    for (int32_t x = 2; x < 7; ++x) pixels[static_cast<size_t>(y * kStride + x * 4)] = static_cast<uint8_t>(x * 10 + y);
  const LevelCounts counts = CountLevels(pixels.data() + kStride + 2 * 4, 5, 3, kStride, 4);
  EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), uint64_t{0}), 15u);
  EXPECT_EQ(counts[7], 0u);
  EXPECT_EQ(counts[21], 1u);
  EXPECT_EQ(counts[63], 1u);
}

// Each output sample is the mean of the whole source block it covers, blocks tiling the
// source; a 32-bit channel reads only its own bytes.
TEST(ShrinkByArea, MeansOfTheCoveredBlocks) {
  struct Row {
    int32_t width, height, out_width, out_height;
  };
  const Row rows[] = {{12, 8, 4, 2}, {1204, 1056, 256, 224}, {37, 23, 5, 3}, {9, 9, 9, 9}, {10, 10, 1, 1}};
  for (const Row& r : rows) {
    const Picture picture = testing::RandomPicture(r.width, r.height, 5);
    // The same picture as the blue of 32-bit pixels whose other bytes are 255.
    std::vector<uint8_t> pixels(picture.px.size() * 4, 255);
    for (size_t i = 0; i < picture.px.size(); ++i) pixels[i * 4] = picture.px[i];
    std::vector<uint8_t> out(static_cast<size_t>(r.out_width * r.out_height), 0);
    ShrinkByArea(pixels.data(), r.width, r.height, r.width * 4, 4, out.data(), r.out_width, r.out_height, r.out_width);
    for (int32_t oy = 0; oy < r.out_height; ++oy) {
      for (int32_t ox = 0; ox < r.out_width; ++ox) {
        const int32_t x0 = ox * r.width / r.out_width, x1 = (ox + 1) * r.width / r.out_width;
        const int32_t y0 = oy * r.height / r.out_height, y1 = (oy + 1) * r.height / r.out_height;
        uint32_t sum = 0;
        for (int32_t y = y0; y < y1; ++y)
          for (int32_t x = x0; x < x1; ++x) sum += picture.at(y, x);
        ASSERT_EQ(out[static_cast<size_t>(oy * r.out_width + ox)], sum / static_cast<uint32_t>((x1 - x0) * (y1 - y0)))
            << r.width << "x" << r.height << " to " << r.out_width << "x" << r.out_height << " at " << ox << "," << oy;
      }
    }
  }
  // Larger than the source, or empty: nothing is written.
  const Picture small = testing::RandomPicture(4, 4, 1);
  std::vector<uint8_t> out(25, 7);
  ShrinkByArea(small.px.data(), 4, 4, 4, 1, out.data(), 5, 5, 5);
  ShrinkByArea(small.px.data(), 4, 4, 4, 1, out.data(), 0, 2, 5);
  EXPECT_EQ(out, std::vector<uint8_t>(25, 7));
}

}  // namespace
}  // namespace tessaroy
