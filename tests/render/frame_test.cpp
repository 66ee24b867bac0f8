// ReduceView and the BMP writers.
#include <gtest/gtest.h>

#include "tests/render/render_test_util.h"

namespace tessaroy {
namespace {

using testing::Load;
using testing::Picture;

// Expected WorkBuffer after a reduced view of a uniform picture of `level`: the grey field,
// the reduced picture in lines first_line.., columns first_column.. of the given size.
std::vector<uint8_t> UniformView(int32_t first_line, int32_t lines, int32_t first_column,
                                 int32_t columns, uint8_t level) {
  std::vector<uint8_t> expected(kRasterBytes, kReducedViewBackground);
  for (int32_t l = first_line; l < first_line + lines; ++l) {
    for (int32_t c = first_column; c < first_column + columns; ++c) {
      expected[static_cast<size_t>(l) * kLineLength + c] = level;
    }
  }
  return expected;
}

std::vector<uint8_t> WorkBytes(const ImageState& state) {
  return {state.WorkBuffer.data(), state.WorkBuffer.data() + state.WorkBuffer.size()};
}

size_t At(int32_t line, int32_t column) { return static_cast<size_t>(line) * kLineLength + column; }

TEST(ReduceView, HalfViewPlacementAndBlockMeans) {
  Picture p(kLineLength, kLineCount, 77);
  p.at(0, 0) = 10;  // 10 + 11 + 11 + 11 = 43, 43 div 4 = 10
  p.at(0, 1) = p.at(1, 0) = p.at(1, 1) = 11;
  p.at(1054, 1202) = p.at(1054, 1203) = p.at(1055, 1202) = 200;
  p.at(1055, 1203) = 203;  // 803 div 4 = 200
  ImageState state;
  state.FilterFlags[Half] = 1;
  Load(state, p);
  state.ReduceView();

  auto expected = UniformView(459, 528, 99, 602, 77);
  expected[At(459, 99)] = 10;
  expected[At(986, 700)] = 200;
  EXPECT_EQ(WorkBytes(state), expected);
}

TEST(ReduceView, QuarterViewPlacementAndBlockMeans) {
  Picture p(kLineLength, kLineCount, 77);
  for (int32_t l = 0; l < 4; ++l) {
    for (int32_t c = 0; c < 4; ++c) p.at(l, c) = 128;
  }
  p.at(3, 3) = 127;  // 15 x 128 + 127 = 2047, 2047 div 16 = 127
  for (int32_t l = 1052; l < 1056; ++l) {
    for (int32_t c = 1200; c < 1204; ++c) p.at(l, c) = 9;
  }
  ImageState state;
  state.FilterFlags[Quarter] = 1;
  state.FilterFlags[Half] = 1;  // the quarter view wins
  Load(state, p);
  state.ReduceView();

  auto expected = UniformView(591, 264, 250, 301, 77);
  expected[At(591, 250)] = 127;
  expected[At(854, 550)] = 9;
  EXPECT_EQ(WorkBytes(state), expected);
}

// The block mean over a random picture, compared with one block computed by hand.
TEST(ReduceView, RandomPictureBlockMeans) {
  const Picture p = testing::RandomPicture(kLineLength, kLineCount, 3);
  for (int factor : {2, 4}) {
    ImageState state;
    state.FilterFlags[factor == 4 ? Quarter : Half] = 1;
    Load(state, p);
    state.ReduceView();
    const int32_t line0 = factor == 4 ? 591 : 459;
    const int32_t column0 = factor == 4 ? 250 : 99;
    for (int32_t a : {0, 17, kLineCount / factor - 1}) {
      for (int32_t b : {0, 101, kLineLength / factor - 1}) {
        int sum = 0;
        for (int32_t l = 0; l < factor; ++l) {
          for (int32_t c = 0; c < factor; ++c) sum += p.at(a * factor + l, b * factor + c);
        }
        EXPECT_EQ(state.WorkBuffer.data()[At(line0 + a, column0 + b)], sum / (factor * factor))
            << "factor " << factor << " block " << a << "," << b;
      }
    }
  }
}

TEST(ReduceView, BothOffLeavesBufferAlone) {
  const Picture p = testing::RandomPicture(kLineLength, kLineCount, 4);
  ImageState state;
  Load(state, p);
  state.ReduceView();
  EXPECT_EQ(testing::Current(state).px, p.px);
  EXPECT_TRUE(testing::TailIs(state, 0));
}

// On a picture far smaller than the one the placement was made for, the blocks whose
// destination lies outside WorkBuffer are dropped instead of written out of bounds.
TEST(ReduceView, SmallGeometryStaysInsideTheBuffer) {
  ImageState state;
  state.FilterFlags[Half] = 1;
  Load(state, Picture(12, 8, 50));
  state.ReduceView();
  EXPECT_EQ(state.WorkBuffer.data()[0], kReducedViewBackground);
}

constexpr uint8_t kHeader[54] = {0x42, 0x4D, 0xB6, 0x33, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36,
                                 0x00, 0x00, 0x00, 0x28, 0x00, 0x00, 0x00, 0xB4, 0x04, 0x00, 0x00,
                                 0x20, 0x04, 0x00, 0x00, 0x01, 0x00, 0x18, 0x00, 0x00, 0x00, 0x00,
                                 0x00, 0x80, 0x33, 0x3A, 0x00};

void SetViking(ImageState& state) {
  state.BmpSizeBytes = {0xB6, 0x33, 0x3A, 0xB4, 0x04, 0x20, 0x04, 0x80, 0x33, 0x3A};
}

TEST(BmpFrame, HeaderBytes) {
  ImageState state;
  SetViking(state);
  ASSERT_TRUE(state.FrameBuffer.Obtain());
  state.WriteBmpHeader();
  EXPECT_TRUE(std::equal(std::begin(kHeader), std::end(kHeader), state.FrameBuffer.data()));
}

TEST(BmpFrame, PixelsAreThreeEqualBytesAndTheRestStaysZero) {
  Picture p = testing::RandomPicture(kLineLength, kLineCount, 9);
  p.px[0] = 7;
  ImageState state;
  SetViking(state);
  Load(state, p);
  ASSERT_TRUE(state.FrameBuffer.Obtain());
  state.WriteBmpHeader();
  state.WriteBmpPixels();
  const uint8_t* f = state.FrameBuffer.data();
  EXPECT_EQ(f[54], 7);
  EXPECT_EQ(f[55], 7);
  EXPECT_EQ(f[56], 7);
  for (size_t k = 0; k < p.px.size(); ++k) {
    ASSERT_TRUE(f[54 + 3 * k] == p.px[k] && f[55 + 3 * k] == p.px[k] && f[56 + 3 * k] == p.px[k])
        << "pixel " << k;
  }
  for (size_t i = kBmpFileBytes; i < static_cast<size_t>(kFrameBufferBytes); ++i) {
    ASSERT_EQ(f[i], 0) << "byte " << i;
  }
}

// A width whose rows are not a multiple of four bytes: each row of 39 bytes is padded to
// 40 with a zero, and a sample count that is not a multiple of eight exercises the tail
// after the wide loop. The frame buffer is filled first, so the padding must be written.
TEST(BmpFrame, OddSizedPictureHasPaddedRowsAndEndsExactly) {
  const Picture p = testing::RandomPicture(13, 7, 2);
  ImageState state;
  Load(state, p);
  ASSERT_TRUE(state.FrameBuffer.Obtain());
  std::fill_n(state.FrameBuffer.data(), state.FrameBuffer.size(), uint8_t{0xEE});
  state.WriteBmpPixels();
  const uint8_t* f = state.FrameBuffer.data();
  for (int32_t line = 0; line < 7; ++line) {
    const uint8_t* row = f + 54 + 40 * line;
    for (int32_t c = 0; c < 13; ++c) {
      for (int i = 0; i < 3; ++i) ASSERT_EQ(row[3 * c + i], p.at(line, c)) << line << "," << c;
    }
    EXPECT_EQ(row[39], 0) << "padding of row " << line;
  }
  EXPECT_EQ(f[54 + 40 * 7], 0xEE);
  for (int i = 0; i < 54; ++i) EXPECT_EQ(f[i], 0xEE);
}

// A picture too small for the fixed spot of the reduced views gets it moved inside.
TEST(ReduceView, SpotMovesInsideASmallPicture) {
  Picture p(40, 30, 90);
  for (int factor : {2, 4}) {
    ImageState state;
    state.FilterFlags[factor == 4 ? Quarter : Half] = 1;
    Load(state, p);
    state.ReduceView();
    const Picture shown = testing::Current(state);
    // Lines 0.. and the right edge: the spot's line lies above the picture, its column right of it.
    int32_t reduced = 0;
    for (int32_t line = 0; line < 30; ++line) {
      for (int32_t c = 0; c < 40; ++c) {
        const bool inside = line < 30 / factor && c >= 40 - 40 / factor;
        EXPECT_EQ(shown.at(line, c), inside ? 90 : kReducedViewBackground) << factor << ": " << line << "," << c;
        reduced += inside;
      }
    }
    EXPECT_EQ(reduced, (30 / factor) * (40 / factor));
  }
}

TEST(BmpFrame, GreyFieldOfReducedViewComesOutAsA0) {
  Picture p(kLineLength, kLineCount, 30);
  ImageState state;
  SetViking(state);
  state.FilterFlags[Quarter] = 1;
  Load(state, p);
  ASSERT_TRUE(state.FrameBuffer.Obtain());
  state.ReduceView();
  state.WriteBmpHeader();
  state.WriteBmpPixels();
  EXPECT_TRUE(std::equal(std::begin(kHeader), std::end(kHeader), state.FrameBuffer.data()));
  const uint8_t* f = state.FrameBuffer.data();
  EXPECT_EQ(f[54], 0xA0);
  EXPECT_EQ(f[54 + 3 * At(591, 250)], 30);
}

}  // namespace
}  // namespace tessaroy
