// FillMissingPixels, FlipRows and RotateHalfTurn on small rasters.
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using testing::Current;
using testing::Load;
using testing::Picture;

constexpr int32_t kW = 24;
constexpr int32_t kH = 16;
constexpr uint8_t kField = 90;

struct FillCase {
  const char* name;
  std::function<void(Picture&)> setup;   // changes to a field of kField
  std::function<void(Picture&)> expect;  // changes the fill makes to the set-up picture
};

void PrintTo(const FillCase& c, std::ostream* os) { *os << c.name; }

const FillCase kFillCases[] = {
    {"HorizontalPairWins",
     [](Picture& p) {
       p.at(10, 10) = 0;
       p.at(10, 9) = 100;
       p.at(10, 11) = 120;
       p.at(9, 10) = 50;
       p.at(11, 10) = 70;
     },
     [](Picture& p) { p.at(10, 10) = 110; }},
    {"MissingLeftTakesVerticalTruncated",
     [](Picture& p) {
       p.at(12, 2) = 0;
       p.at(12, 1) = 0;
       p.at(12, 3) = 120;
       p.at(11, 2) = 50;
       p.at(13, 2) = 71;
     },
     [](Picture& p) { p.at(12, 2) = 60; }},
    {"RunOfTwoSeesItsOwnFill",
     [](Picture& p) {
       p.at(10, 9) = 100;
       p.at(10, 10) = 0;
       p.at(10, 11) = 0;
       p.at(10, 12) = 150;
       p.at(9, 10) = 40;
       p.at(11, 10) = 60;
       p.at(9, 11) = 30;
       p.at(11, 11) = 50;
     },
     [](Picture& p) {
       p.at(10, 10) = 50;
       p.at(10, 11) = 100;
     }},
    {"LastColumnRightIsNextLineColumnZero",
     [](Picture& p) {
       p.at(1, kW - 1) = 0;
       p.at(1, kW - 2) = 80;
       p.at(2, 0) = 120;
       p.at(0, kW - 1) = 10;
       p.at(2, kW - 1) = 30;
     },
     [](Picture& p) { p.at(1, kW - 1) = 100; }},
    {"NoPresentPairStaysZero",
     [](Picture& p) {
       p.at(5, 6) = 0;
       p.at(6, 6) = 0;
       p.at(6, 7) = 0;
     },
     [](Picture& p) {
       p.at(5, 6) = kField;  // left and right present
       // (6, 6): right missing, and up was missing when the pass began but is filled by
       // now; so the vertical pair is present after all.
       p.at(6, 6) = kField;
       p.at(6, 7) = kField;  // left filled just before
     }},
    {"NeitherPairEverPresent",
     [](Picture& p) {
       p.at(6, 6) = 0;
       p.at(6, 7) = 0;
       p.at(7, 6) = 0;
     },
     [](Picture& p) {
       // (6, 6) has neither pair when visited and stays 0.
       p.at(6, 7) = kField;  // left is that 0, vertical pair present
       p.at(7, 6) = kField;  // up is that 0, horizontal pair present
     }},
    {"SingleMissingLineFromAboveAndBelow",
     [](Picture& p) {
       for (int32_t c = 0; c < kW; ++c) {
         p.at(7, c) = static_cast<uint8_t>(10 + c);
         p.at(8, c) = 0;
         p.at(9, c) = static_cast<uint8_t>(200 - 3 * c);
       }
     },
     [](Picture& p) {
       for (int32_t c = 2; c < kW - 1; ++c) p.at(8, c) = static_cast<uint8_t>((10 + c + 200 - 3 * c) / 2);
       // The last column's right neighbour is column 0 of the next line: present, so it
       // takes the horizontal average.
       p.at(8, kW - 1) = static_cast<uint8_t>((p.at(8, kW - 2) + p.at(9, 0)) / 2);
     }},
    {"TwoMissingLinesStayZero",
     [](Picture& p) {
       for (int32_t c = 0; c < kW; ++c) p.at(8, c) = p.at(9, c) = 0;
     },
     [](Picture&) {}},
    {"FirstAndLastLineAndFirstTwoColumnsNeverFilled",
     [](Picture& p) {
       for (int32_t c = 0; c < kW; ++c) p.at(0, c) = p.at(kH - 1, c) = 0;
       for (int32_t l = 0; l < kH; ++l) p.at(l, 0) = p.at(l, 1) = 0;
     },
     [](Picture&) {}},
    {"BlockOfZerosAroundPresentSample",
     [](Picture& p) {
       for (int32_t l = 4; l <= 6; ++l) {
         for (int32_t c = 4; c <= 6; ++c) p.at(l, c) = 0;
       }
       p.at(5, 5) = 33;
     },
     [](Picture& p) {
       // Visited line by line; each fill is a present neighbour for the targets after it.
       // (4,4) has no present pair and stays 0; the 33 is never changed.
       p.at(4, 5) = 61;  // (90 + 33) / 2, vertical
       p.at(4, 6) = 75;  // (61 + 90) / 2, left is the fill just made
       p.at(5, 4) = 61;  // (90 + 33) / 2
       p.at(5, 6) = 61;  // (33 + 90) / 2
       p.at(6, 4) = 75;  // right missing; (61 + 90) / 2 vertical, up filled
       p.at(6, 5) = 61;  // right missing; (33 + 90) / 2 vertical
       p.at(6, 6) = 75;  // (61 + 90) / 2
     }},
};

class FillTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillTest, FillsExactlyAsExpected) {
  Picture before(kW, kH, kField);
  GetParam().setup(before);
  Picture expected = before;
  GetParam().expect(expected);

  ImageState state;
  state.FilterFlags[MissingLines] = 1;
  Load(state, before);
  state.FillMissingPixels();
  EXPECT_EQ(Current(state).px, expected.px);
  EXPECT_TRUE(testing::TailIs(state, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, FillTest, ::testing::ValuesIn(kFillCases),
                         testing::CaseName());

// The literal definition: every target visited in order, reading the buffer as it is.
Picture ReferenceFill(Picture p) {
  for (int32_t l = 1; l <= p.h - 2; ++l) {
    for (int32_t c = 2; c <= p.w - 1; ++c) {
      const size_t k = static_cast<size_t>(l) * p.w + c;
      if (p.px[k] != 0) continue;
      const int left = p.px[k - 1], right = p.px[k + 1];
      const int up = p.px[k - p.w], down = p.px[k + p.w];
      if (left != 0 && right != 0) {
        p.px[k] = static_cast<uint8_t>((left + right) / 2);
      } else if (up != 0 && down != 0) {
        p.px[k] = static_cast<uint8_t>((up + down) / 2);
      }
    }
  }
  return p;
}

TEST(FillMissingPixels, MatchesLiteralDefinitionOnSparsePictures) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    Picture p = testing::RandomPicture(37, 23, seed);
    for (auto& v : p.px) v = v < 80 ? 0 : v;  // about a third missing, runs included
    ImageState state;
    state.FilterFlags[MissingLines] = 1;
    Load(state, p);
    state.FillMissingPixels();
    EXPECT_EQ(Current(state).px, ReferenceFill(p).px) << "seed " << seed;
  }
}

TEST(FillMissingPixels, SwitchOffLeavesBufferAlone) {
  Picture p(kW, kH, 0);
  p.at(5, 4) = 9;
  p.at(5, 6) = 9;
  ImageState state;
  Load(state, p);
  state.FillMissingPixels();
  EXPECT_EQ(Current(state).px, p.px);
}

// Rasters with even and odd line counts and odd sample counts.
class OrientationTest : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(OrientationTest, FlipReversesLinesAndIsItsOwnInverse) {
  const auto [w, h] = GetParam();
  const Picture p = testing::RandomPicture(w, h, static_cast<uint32_t>(w * 1000 + h));
  ImageState state;
  Load(state, p);
  state.FlipRows();
  const Picture flipped = Current(state);
  for (int32_t l = 0; l < h; ++l) {
    for (int32_t c = 0; c < w; ++c) ASSERT_EQ(flipped.at(l, c), p.at(h - 1 - l, c)) << l << "," << c;
  }
  state.FlipRows();
  EXPECT_EQ(Current(state).px, p.px);
  EXPECT_TRUE(testing::TailIs(state, 0));
}

TEST_P(OrientationTest, RotateReversesSamplesAndIsItsOwnInverse) {
  const auto [w, h] = GetParam();
  const Picture p = testing::RandomPicture(w, h, static_cast<uint32_t>(w * 7 + h));
  ImageState state;
  state.FilterFlags[Rotate] = 1;
  Load(state, p);
  state.RotateHalfTurn();
  std::vector<uint8_t> reversed(p.px.rbegin(), p.px.rend());
  EXPECT_EQ(Current(state).px, reversed);
  state.RotateHalfTurn();
  EXPECT_EQ(Current(state).px, p.px);
  EXPECT_TRUE(testing::TailIs(state, 0));
}

INSTANTIATE_TEST_SUITE_P(Sizes, OrientationTest,
                         ::testing::Values(std::pair{1, 1}, std::pair{3, 5}, std::pair{7, 2},
                                           std::pair{17, 9}, std::pair{24, 16}, std::pair{101, 33}),
                         testing::SizeName);

TEST(Orientation, SwitchesThatLeaveTheBufferAlone) {
  const Picture p = testing::RandomPicture(24, 16, 5);
  ImageState state;
  state.FilterFlags[Flip] = 1;
  Load(state, p);
  state.FlipRows();
  state.RotateHalfTurn();  // Rotate is 0
  EXPECT_EQ(Current(state).px, p.px);
}

TEST(Orientation, FullSizeIndexChecks) {
  const Picture p = testing::RandomPicture(kLineLength, kLineCount, 77);
  ImageState state;
  Load(state, p);
  state.FlipRows();
  const Picture flipped = Current(state);
  EXPECT_TRUE(std::equal(flipped.px.begin(), flipped.px.begin() + kLineLength,
                         p.px.begin() + int64_t{1055} * kLineLength));
  EXPECT_TRUE(std::equal(flipped.px.begin() + int64_t{527} * kLineLength,
                         flipped.px.begin() + int64_t{528} * kLineLength,
                         p.px.begin() + int64_t{528} * kLineLength));

  Load(state, p);
  state.FilterFlags[Rotate] = 1;
  state.RotateHalfTurn();
  const Picture turned = Current(state);
  EXPECT_EQ(turned.px[0], p.px[1'271'423]);
  EXPECT_EQ(turned.px[635'711], p.px[635'712]);
  EXPECT_EQ(turned.px[635'712], p.px[635'711]);
  EXPECT_EQ(turned.px[1'271'423], p.px[0]);
}

}  // namespace
}  // namespace tessaroy
