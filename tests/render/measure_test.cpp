// Box statistics against numbers worked out by hand on a small picture and against a
// plain two-pass computation on the real Viking picture; the box a drag on the shown
// picture covers in the file, against every shown pixel's own block.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "render/measure.h"
#include "render/view_geometry.h"
#include "support/test_data.h"
#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using testing::Switches;

// 4 samples a line, 3 lines: line l, sample s holds 4 l + s + 1 (1 to 12).
std::vector<uint8_t> Twelve() {
  std::vector<uint8_t> p;
  for (int v = 1; v <= 12; ++v) p.push_back(static_cast<uint8_t>(v));
  return p;
}

struct HandCase {
  const char* name;
  SampleBox box;
  int64_t count;
  uint64_t sum;
  double mean;
  double deviation;
  int32_t minimum;
  int32_t maximum;
};

// Worked out by hand: {2, 3, 6, 7} has mean 4.5 and squared deviations 6.25 + 2.25 + 2.25
// + 6.25 = 17, so a variance of 4.25; 1..12 has the variance (12² - 1) / 12 = 143 / 12.
const HandCase kHandCases[] = {
    {"inner", {0, 1, 1, 2}, 4, 18, 4.5, std::sqrt(4.25), 2, 7},
    {"corners swapped", {1, 2, 0, 1}, 4, 18, 4.5, std::sqrt(4.25), 2, 7},
    {"whole", {0, 0, 2, 3}, 12, 78, 6.5, std::sqrt(143.0 / 12.0), 1, 12},
    {"one column", {0, 3, 2, 3}, 3, 24, 8.0, std::sqrt(32.0 / 3.0), 4, 12},
    {"cut to the picture", {-5, 3, 0, 10}, 1, 4, 4.0, 0.0, 4, 4},
    {"past every edge", {-1, -1, 9, 9}, 12, 78, 6.5, std::sqrt(143.0 / 12.0), 1, 12},
    {"off the picture", {3, 0, 5, 3}, 0, 0, 0.0, 0.0, 0, 0},
    {"left of it", {0, -4, 2, -1}, 0, 0, 0.0, 0.0, 0, 0},
};

TEST(MeasureBox, HandWorkedCases) {
  const std::vector<uint8_t> p = Twelve();
  for (const HandCase& c : kHandCases) {
    SCOPED_TRACE(c.name);
    const BoxStatistics s = MeasureBox(p, 4, 3, c.box);
    EXPECT_EQ(s.count, c.count);
    EXPECT_EQ(s.sum, c.sum);
    EXPECT_DOUBLE_EQ(s.mean, c.mean);
    EXPECT_NEAR(s.standard_deviation, c.deviation, 1e-12);
    EXPECT_EQ(s.minimum, c.minimum);
    EXPECT_EQ(s.maximum, c.maximum);
  }
}

// A flat picture of 255 as big as the raster: exactly no spread, and no overflow in the
// sums.
TEST(MeasureBox, FlatFullPictureHasNoSpread) {
  const std::vector<uint8_t> p(size_t{1204} * 1056, 255);
  const BoxStatistics s = MeasureBox(p, 1204, 1056, {0, 0, 1055, 1203});
  EXPECT_EQ(s.count, 1204 * 1056);
  EXPECT_EQ(s.sum, uint64_t{255} * 1204 * 1056);
  EXPECT_EQ(s.mean, 255.0);
  EXPECT_EQ(s.standard_deviation, 0.0);
  EXPECT_EQ(s.minimum, 255);
  EXPECT_EQ(s.maximum, 255);
}

// Samples that hold fewer lines than the height claims: only the whole lines held count.
TEST(MeasureBox, ReadsOnlyTheSamplesGiven) {
  const std::vector<uint8_t> p = Twelve();
  const BoxStatistics s = MeasureBox(std::span(p).first(9), 4, 3, {0, 0, 2, 3});
  EXPECT_EQ(s.count, 8);
  EXPECT_EQ(s.sum, 36u);
}

// The real picture: boxes against a plain loop that takes the mean first, then the squared
// deviations from it.
TEST(MeasureBox, RealPictureAgainstTwoPassLoop) {
  const std::vector<uint8_t> raw = testing::ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  constexpr int32_t kWidth = 1204;
  constexpr int32_t kHeight = 1056;
  ASSERT_EQ(raw.size(), size_t{kWidth} * kHeight);
  const SampleBox boxes[] = {{0, 0, kHeight - 1, kWidth - 1}, {100, 200, 355, 611}, {1000, 1100, 1055, 1203},
                             {517, 9, 517, 1190}};
  for (const SampleBox& box : boxes) {
    SCOPED_TRACE(::testing::Message() << box.first_line << "," << box.first_sample);
    double total = 0;
    int64_t n = 0;
    int lo = 256, hi = -1;
    for (int l = box.first_line; l <= box.last_line; ++l)
      for (int s = box.first_sample; s <= box.last_sample; ++s) {
        const int v = raw[size_t(l) * kWidth + size_t(s)];
        total += v;
        ++n;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
      }
    const double mean = total / double(n);
    double squares = 0;
    for (int l = box.first_line; l <= box.last_line; ++l)
      for (int s = box.first_sample; s <= box.last_sample; ++s) {
        const double d = raw[size_t(l) * kWidth + size_t(s)] - mean;
        squares += d * d;
      }
    const BoxStatistics got = MeasureBox(raw, kWidth, kHeight, box);
    EXPECT_EQ(got.count, n);
    EXPECT_EQ(double(got.sum), total);
    EXPECT_NEAR(got.mean, mean, 1e-9);
    EXPECT_NEAR(got.standard_deviation, std::sqrt(squares / double(n)), 1e-9);
    EXPECT_EQ(got.minimum, lo);
    EXPECT_EQ(got.maximum, hi);
  }
  // The whole picture's sum is what the decode counted.
  uint64_t sum = 0;
  for (uint8_t v : raw) sum += v;
  EXPECT_EQ(MeasureBox(raw, kWidth, kHeight, {0, 0, kHeight - 1, kWidth - 1}).sum, sum);
}

// Every orientation and view: the box equals the bounds of the blocks of every shown pixel
// in the dragged rectangle, found one pixel at a time.
TEST(ShownBoxToDecoded, BoundsEveryShownPixelsBlock) {
  constexpr int32_t kWidth = 120;
  constexpr int32_t kHeight = 96;
  struct Drag {
    int32_t x0, y0, x1, y1;
  };
  const Drag drags[] = {{3, 4, 40, 30}, {40, 30, 3, 4}, {0, 0, kWidth - 1, kHeight - 1}, {70, 50, 75, 51},
                        {-20, -20, 200, 200}, {55, 60, 55, 60}};
  for (bool flip : {false, true})
    for (bool rotate : {false, true})
      for (int32_t factor : {1, 2, 4}) {
        const FilterSwitches flags = Switches(flip, rotate, factor);
        for (const Drag& d : drags) {
          SCOPED_TRACE(::testing::Message() << "flip " << flip << " rotate " << rotate << " factor " << factor
                                            << " drag " << d.x0 << "," << d.y0 << " " << d.x1 << "," << d.y1);
          int32_t l0 = kHeight, s0 = kWidth, l1 = -1, s1 = -1;
          for (int32_t y = std::min(d.y0, d.y1); y <= std::max(d.y0, d.y1); ++y)
            for (int32_t x = std::min(d.x0, d.x1); x <= std::max(d.x0, d.x1); ++x) {
              const auto block = ShownToDecoded(kWidth, kHeight, flags, x, y);
              if (!block) continue;
              l0 = std::min(l0, block->line);
              s0 = std::min(s0, block->sample);
              l1 = std::max(l1, std::min(kHeight - 1, block->line + block->size - 1));
              s1 = std::max(s1, std::min(kWidth - 1, block->sample + block->size - 1));
            }
          const auto box = ShownBoxToDecoded(kWidth, kHeight, flags, d.x0, d.y0, d.x1, d.y1);
          if (l1 < 0) {
            EXPECT_FALSE(box.has_value());
          } else {
            ASSERT_TRUE(box.has_value());
            EXPECT_EQ(*box, (SampleBox{l0, s0, l1, s1}));
          }
        }
      }
}

// Fixed cases a person can check: the full view keeps lines and samples; the half turn
// mirrors both.
TEST(ShownBoxToDecoded, PlainCases) {
  EXPECT_EQ(ShownBoxToDecoded(10, 8, Switches(false, false, 1), 2, 1, 4, 3), (SampleBox{1, 2, 3, 4}));
  EXPECT_EQ(ShownBoxToDecoded(10, 8, Switches(false, true, 1), 2, 1, 4, 3), (SampleBox{4, 5, 6, 7}));
  EXPECT_FALSE(ShownBoxToDecoded(10, 8, Switches(false, false, 1), 10, 0, 12, 3).has_value());
}

}  // namespace
}  // namespace tessaroy

namespace tessaroy {
namespace {

// 5 samples a line, 4 lines: line l, sample s holds 10 l + s.
std::vector<uint8_t> Grid() {
  std::vector<uint8_t> p;
  for (int l = 0; l < 4; ++l)
    for (int s = 0; s < 5; ++s) p.push_back(static_cast<uint8_t>(10 * l + s));
  return p;
}

// Worked out by hand on the grid: a line's samples, one per step of its longer side.
TEST(LineProfile, HandWorkedCases) {
  const std::vector<uint8_t> g = Grid();
  using P = ProfileSample;
  EXPECT_EQ(LineProfile(g, 5, 4, 2, 1, 2, 4), (std::vector<P>{{2, 1, 21}, {2, 2, 22}, {2, 3, 23}, {2, 4, 24}}));
  EXPECT_EQ(LineProfile(g, 5, 4, 3, 0, 0, 0), (std::vector<P>{{3, 0, 30}, {2, 0, 20}, {1, 0, 10}, {0, 0, 0}}));
  EXPECT_EQ(LineProfile(g, 5, 4, 0, 0, 3, 3), (std::vector<P>{{0, 0, 0}, {1, 1, 11}, {2, 2, 22}, {3, 3, 33}}));
  // Two lines down over four samples across: lines 0, 0.5, 1, 1.5, 2 rounded away from
  // the start.
  EXPECT_EQ(LineProfile(g, 5, 4, 0, 0, 2, 4),
            (std::vector<P>{{0, 0, 0}, {1, 1, 11}, {1, 2, 12}, {2, 3, 23}, {2, 4, 24}}));
  EXPECT_EQ(LineProfile(g, 5, 4, 2, 4, 0, 0),
            (std::vector<P>{{2, 4, 24}, {1, 3, 13}, {1, 2, 12}, {0, 1, 1}, {0, 0, 0}}));
  EXPECT_EQ(LineProfile(g, 5, 4, 1, 3, 1, 3), (std::vector<P>{{1, 3, 13}}));
  // An end off the picture gives nothing.
  EXPECT_TRUE(LineProfile(g, 5, 4, 0, 0, 4, 0).empty());
  EXPECT_TRUE(LineProfile(g, 5, 4, 0, -1, 0, 3).empty());
  EXPECT_TRUE(LineProfile(std::span(g).first(19), 5, 4, 0, 0, 0, 3).empty());
}

// On the real picture: a line across is the line's own samples; any line starts and ends
// at its ends, moves at most one sample a step each way, and reads the value there.
TEST(LineProfile, RealPicture) {
  const std::vector<uint8_t> raw = testing::ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  constexpr int32_t kWidth = 1204;
  ASSERT_EQ(raw.size(), size_t{kWidth} * 1056);
  const std::vector<ProfileSample> row = LineProfile(raw, kWidth, 1056, 500, 0, 500, kWidth - 1);
  ASSERT_EQ(row.size(), size_t{kWidth});
  for (int32_t s = 0; s < kWidth; ++s) EXPECT_EQ(row[size_t(s)].value, raw[500 * size_t{kWidth} + size_t(s)]);

  const std::vector<ProfileSample> slant = LineProfile(raw, kWidth, 1056, 1000, 17, 3, 1190);
  ASSERT_EQ(slant.size(), size_t{1174});
  EXPECT_EQ(slant.front(), (ProfileSample{1000, 17, raw[1000 * size_t{kWidth} + 17]}));
  EXPECT_EQ(slant.back(), (ProfileSample{3, 1190, raw[3 * size_t{kWidth} + 1190]}));
  for (size_t i = 1; i < slant.size(); ++i) {
    EXPECT_EQ(slant[i].sample - slant[i - 1].sample, 1);
    EXPECT_LE(std::abs(slant[i].line - slant[i - 1].line), 1);
    // Within half a line of the true line.
    const double exact = 1000.0 + (3.0 - 1000.0) * double(i) / 1173.0;
    EXPECT_LE(std::abs(slant[i].line - exact), 0.5);
    EXPECT_EQ(slant[i].value, raw[size_t(slant[i].line) * kWidth + size_t(slant[i].sample)]);
  }
}

}  // namespace
}  // namespace tessaroy
