// DespeckleStrong and DespeckleFine: the worked cases, and agreement with a literal,
// sample-by-sample reference pass (the stage skips speck-free blocks, which must never
// change the result).
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using testing::Current;
using testing::Load;
using testing::Picture;

enum class Pass { kStrong, kFine };

// The pass as defined, with nothing skipped.
Picture ReferencePass(Picture p, int32_t first, int32_t last, int bright, int dark, int min_count) {
  const int32_t w = p.w;
  for (int32_t k = first; k <= last; ++k) {
    const int32_t offsets[8] = {-1, 1, w - 1, w + 1, w, -w - 1, -w + 1, -w};
    int c = p.px[k];
    int count = 0, sum = 0;
    for (int32_t o : offsets) {
      const int n = p.px[k + o];
      if (c - n > bright) ++count, sum += n;
    }
    if (count >= min_count) {
      c = sum / count;
      p.px[k] = static_cast<uint8_t>(c);
    }
    count = 0, sum = 0;
    for (int32_t o : offsets) {
      const int n = p.px[k + o];
      if (n - c > dark) ++count, sum += n;
    }
    if (count >= min_count) p.px[k] = static_cast<uint8_t>(sum / count);
  }
  return p;
}

Picture Reference(const Picture& p, Pass pass) {
  const int32_t first = 2 * p.w + 1;
  const int32_t last = (p.h - 1) * p.w - 3;
  return pass == Pass::kStrong ? ReferencePass(p, first, last, 10, 10, 7)
                               : ReferencePass(p, first, last, 5, 5, 8);
}

Picture RunPass(const Picture& p, Pass pass) {
  ImageState state;
  state.FilterFlags[Despeckle] = 1;
  state.PrepareLoad();
  Load(state, p);
  if (pass == Pass::kStrong) {
    state.DespeckleStrong();
  } else {
    state.DespeckleFine();
  }
  EXPECT_TRUE(testing::TailIs(state, 0));
  return Current(state);
}

constexpr int32_t kW = 24;  // wide enough for the skipping path to run
constexpr int32_t kH = 16;
constexpr int32_t kL = 8;  // line and column of the sample under test
constexpr int32_t kC = 10;

struct SpeckCase {
  const char* name;
  std::function<void(Picture&)> setup;  // changes to a flat field of 100
  int strong;  // the sample at (kL, kC) after each pass alone
  int fine;
};

void PrintTo(const SpeckCase& c, std::ostream* os) { *os << c.name; }

const SpeckCase kSpeckCases[] = {
    {"Bright200", [](Picture& p) { p.at(kL, kC) = 200; }, 100, 100},
    {"Bright111", [](Picture& p) { p.at(kL, kC) = 111; }, 100, 100},
    {"Bright110OnlyFine", [](Picture& p) { p.at(kL, kC) = 110; }, 110, 100},
    {"Dark20", [](Picture& p) { p.at(kL, kC) = 20; }, 100, 100},
    {"SevenQualifyBelowIs195",
     [](Picture& p) {
       p.at(kL, kC) = 200;
       p.at(kL + 1, kC) = 195;
     },
     100, 200},
    {"SixQualifyNeverChanged",
     [](Picture& p) {
       p.at(kL, kC) = 200;
       p.at(kL + 1, kC) = 195;
       p.at(kL, kC + 1) = 195;
     },
     200, 200},
    {"MeanOfTheSevenOnly708Div7",
     [](Picture& p) {
       p.at(kL, kC) = 200;
       p.at(kL, kC - 1) = p.at(kL, kC + 1) = 101;
       p.at(kL + 1, kC - 1) = p.at(kL + 1, kC + 1) = 101;
       p.at(kL - 1, kC - 1) = p.at(kL - 1, kC + 1) = 101;
       p.at(kL - 1, kC) = 102;
       p.at(kL + 1, kC) = 195;
     },
     101, 200},
    {"BrightThenDarkBlock255To121",
     [](Picture& p) {
       p.at(kL, kC) = 255;
       p.at(kL, kC + 1) = 0;
       p.at(kL + 1, kC) = 250;
     },
     121, 255},
};

class SpeckTest : public ::testing::TestWithParam<SpeckCase> {};

TEST_P(SpeckTest, WorkedCase) {
  Picture p(kW, kH, 100);
  GetParam().setup(p);
  for (Pass pass : {Pass::kStrong, Pass::kFine}) {
    SCOPED_TRACE(pass == Pass::kStrong ? "strong" : "fine");
    const Picture result = RunPass(p, pass);
    const int expected = pass == Pass::kStrong ? GetParam().strong : GetParam().fine;
    EXPECT_EQ(result.at(kL, kC), expected);
    EXPECT_EQ(result.px, Reference(p, pass).px);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpeckTest, ::testing::ValuesIn(kSpeckCases),
                         testing::CaseName());

TEST(Despeckle, ColumnZeroCaseKeepsTheSpeck) {
  Picture p(kW, kH, 100);
  p.at(10, 0) = 200;
  p.at(9, kW - 1) = p.at(10, kW - 1) = p.at(8, kW - 1) = 195;
  EXPECT_EQ(RunPass(p, Pass::kStrong).at(10, 0), 200);
  // Without the three wrapped neighbours the same speck goes.
  Picture q(kW, kH, 100);
  q.at(10, 0) = 200;
  EXPECT_EQ(RunPass(q, Pass::kStrong).at(10, 0), 100);
}

TEST(Despeckle, AdjacentSpecksStrongSeesReplacedLeftNeighbour) {
  Picture p(kW, kH, 100);
  p.at(kL, kC) = p.at(kL, kC + 1) = 200;
  const Picture strong = RunPass(p, Pass::kStrong);
  EXPECT_EQ(strong.at(kL, kC), 100);
  EXPECT_EQ(strong.at(kL, kC + 1), 100);
  const Picture fine = RunPass(p, Pass::kFine);
  EXPECT_EQ(fine.at(kL, kC), 200);
  EXPECT_EQ(fine.at(kL, kC + 1), 200);
}

TEST(Despeckle, SwitchOffLeavesBufferAlone) {
  Picture p(kW, kH, 100);
  p.at(kL, kC) = 200;
  ImageState state;
  state.PrepareLoad();
  Load(state, p);
  state.DespeckleStrong();
  state.DespeckleFine();
  EXPECT_EQ(Current(state).px, p.px);
}

// Specks just inside and just outside the window's ends on the real geometry.
TEST(Despeckle, WindowEndsOnFullSize) {
  Picture inside(kLineLength, kLineCount, 100);
  inside.px[2409] = inside.px[1'270'217] = 200;
  Picture outside(kLineLength, kLineCount, 100);
  outside.px[2408] = outside.px[1'270'218] = 200;
  for (Pass pass : {Pass::kStrong, Pass::kFine}) {
    EXPECT_EQ(RunPass(inside, pass).px, Picture(kLineLength, kLineCount, 100).px);
    EXPECT_EQ(RunPass(outside, pass).px, outside.px);
  }
}

// Noise with many specks, flat runs and plateaus: the skipping path and the literal pass
// must agree everywhere, including on narrow rasters where nothing is skipped.
class DespeckleAgreement : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(DespeckleAgreement, MatchesReference) {
  const auto [w, h] = GetParam();
  for (uint32_t seed = 1; seed <= 6; ++seed) {
    Picture p = testing::RandomPicture(w, h, seed * 31 + static_cast<uint32_t>(w));
    // Mostly a smooth field with sparse specks and small clusters.
    for (size_t i = 0; i < p.px.size(); ++i) {
      const uint8_t r = p.px[i];
      p.px[i] = r < 8 ? 255 : r < 16 ? 0 : r < 24 ? 140 : static_cast<uint8_t>(90 + (r & 7));
    }
    for (Pass pass : {Pass::kStrong, Pass::kFine}) {
      ASSERT_EQ(RunPass(p, pass).px, Reference(p, pass).px) << "seed " << seed;
    }
    // Uniform noise: changes everywhere, many right next to each other.
    const Picture noise = testing::RandomPicture(w, h, seed);
    for (Pass pass : {Pass::kStrong, Pass::kFine}) {
      ASSERT_EQ(RunPass(noise, pass).px, Reference(noise, pass).px) << "noise seed " << seed;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, DespeckleAgreement,
                         ::testing::Values(std::pair{5, 6}, std::pair{16, 9}, std::pair{17, 9},
                                           std::pair{40, 30}, std::pair{203, 41}),
                         testing::SizeName);

TEST(Despeckle, MatchesReferenceOnTheRealPicture) {
  const auto raw = testing::ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  ASSERT_EQ(raw.size(), static_cast<size_t>(kPictureSamples));
  Picture p(kLineLength, kLineCount);
  p.px = raw;
  for (Pass pass : {Pass::kStrong, Pass::kFine}) {
    const Picture result = RunPass(p, pass);
    EXPECT_EQ(result.px, Reference(p, pass).px);
    EXPECT_NE(result.px, p.px);  // the real picture has specks to remove
  }
  // Stretched four times, as the second pass sees it with every switch on.
  for (auto& v : p.px) v = static_cast<uint8_t>(std::clamp(4 * v - 300, 0, 255));
  EXPECT_EQ(RunPass(p, Pass::kFine).px, Reference(p, Pass::kFine).px);
}

}  // namespace
}  // namespace tessaroy
