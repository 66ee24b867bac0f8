// The fixture writer: checked once against the real file, then by round trips.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

#include "decode/imq_decoder.h"
#include "support/decoded_file.h"
#include "support/decoder_probe.h"
#include "support/param_names.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::ReadBytes;

// Codes the real picture with the real file's own counts. With both inputs the same, any differing
// bit in a line record comes from the writer itself and not from a different choice of code.
TEST(ImqWriter, CodesTheRealPictureBitForBitAsTheRealFileDoes) {
  const auto real = ReadBytes(testing::SamplePath("F429A13.IMQ"));
  const auto records = testing::SplitRecords(real, 2176);
  ASSERT_EQ(records.size(), 2176u);
  // The 511 four-byte counts take 2044 bytes and run over two records, so both are joined before
  // the copy. The memcpy takes the bytes in the host's order and needs at least 2044 of them.
  std::vector<uint8_t> histogram(records[61]);
  histogram.insert(histogram.end(), records[62].begin(), records[62].end());
  std::array<int32_t, 511> counts{};
  std::memcpy(counts.data(), histogram.data(), 2044);

  testing::ImqFixture fixture;
  fixture.raster = ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  fixture.label = testing::StandardLabel(60);
  fixture.counts = counts;
  const auto written = testing::SplitRecords(testing::WriteImq(fixture), 1119);
  ASSERT_EQ(written.size(), 1119u);
  // Line records: our writer's 64..1119 are the real file's 1121..2176. Compare the bits
  // that carry codes; the real encoder's fill bits after the last code are its own.
  for (int line = 0; line < kLineCount; ++line) {
    // Index 63 is record 64: 60 label records and three more come first.
    const auto& ours = written[63 + line];
    const auto& theirs = records[1120 + line];
    // Must hold before the comparison, since std::equal reads as many bytes from theirs as ours
    // supplies.
    ASSERT_LE(ours.size(), theirs.size()) << "line " << line;
    // Our last byte is left out because it may mix code bits with fill bits.
    ASSERT_TRUE(std::equal(ours.begin(), ours.end() - 1, theirs.begin())) << "line " << line;
  }
}

std::vector<uint8_t> TestRaster() {
  // Smooth ramps with noise, specks, a black band and a missing line: every step size.
  std::vector<uint8_t> raster(kPictureSamples);
  // The fixed seed gives the same raster on every run. Plain % is used on purpose of that too: the
  // standard fixes mt19937's output, but not that of its distributions.
  std::mt19937 rng(99);
  for (int32_t line = 0; line < kLineCount; ++line) {
    for (int32_t col = 0; col < kLineLength; ++col) {
      int v = (line / 4 + col / 8) % 200 + static_cast<int>(rng() % 5);
      if (col < 30) v = 0;
      if (rng() % 997 == 0) v = 255;
      if (line == 500) v = 0;
      raster[static_cast<size_t>(line) * kLineLength + col] = static_cast<uint8_t>(v);
    }
  }
  return raster;
}

class RoundTrip : public ::testing::TestWithParam<LineDecoder> {};

TEST_P(RoundTrip, WrittenFileDecodesToItsRaster) {
  testing::ImqFixture fixture;
  fixture.raster = TestRaster();
  fixture.label = testing::StandardLabel(30);
  fixture.min_file_bytes = 250'000;
  const auto file = testing::WriteImq(fixture);
  EXPECT_GE(file.size(), 250'000u);

  const auto d = testing::DecoderAfter(file, GetParam());
  EXPECT_EQ(Probe::Classic(*d).line_count, 30);
  // 30 label records and three more put the first line in record 34.
  EXPECT_EQ(Probe::Classic(*d).image_start_record, 34);
  EXPECT_EQ(Probe::DecodedImage(*d), fixture.raster);
}

// No two neighbouring samples differ here, so a code for differences has next to nothing to tell
// apart. A Huffman tree with a single leaf has no branches and would give its value no bits.
TEST_P(RoundTrip, FlatPictureStillGetsACode) {
  testing::ImqFixture fixture;
  fixture.raster.assign(kPictureSamples, 42);
  const auto d = testing::DecoderAfter(testing::WriteImq(fixture), GetParam());
  EXPECT_EQ(Probe::DecodedImage(*d), fixture.raster);
}

// A further line decoder is tested only once it is listed here.
INSTANTIATE_TEST_SUITE_P(BothLineDecoders, RoundTrip,
                         ::testing::Values(LineDecoder::kTable, LineDecoder::kWalk), testing::LineDecoderName);

}  // namespace
}  // namespace tessaroy
