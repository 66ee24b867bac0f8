// The real Viking and Voyager sample files.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <numeric>

#include "decode/imq_decoder.h"
#include "support/param_names.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::ReadBytes;
using testing::SamplePath;

std::unique_ptr<ImqDecoder> DecodeSample(const std::string& name, LineDecoder how = LineDecoder::kTable) {
  auto decoder = std::make_unique<ImqDecoder>();
  decoder->line_decoder = how;
  EXPECT_TRUE(decoder->PlaceFileBytes(ReadBytes(SamplePath(name))).ok());
  const Status status = decoder->DecodeImqFile();
  EXPECT_TRUE(status.ok()) << status.reason();
  return decoder;
}

// Names the first differing sample, so a mismatch points at the line that went wrong.
::testing::AssertionResult PictureEquals(const std::vector<uint8_t>& expected, const uint8_t* actual) {
  for (size_t k = 0; k < expected.size(); ++k) {
    if (expected[k] != actual[k]) {
      return ::testing::AssertionFailure()
             << "first difference at line " << k / kLineLength << ", column " << k % kLineLength
             << ": expected " << int{expected[k]} << ", decoded " << int{actual[k]};
    }
  }
  return ::testing::AssertionSuccess();
}

class VikingFile : public ::testing::TestWithParam<LineDecoder> {};

TEST_P(VikingFile, DecodesToTheKnownPicture) {
  const auto d = DecodeSample("F429A13.IMQ", GetParam());
  const std::vector<uint8_t> expected = ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  ASSERT_EQ(expected.size(), static_cast<size_t>(kPictureSamples));
  EXPECT_TRUE(PictureEquals(expected, d->DecodedImage.data()));
  EXPECT_TRUE(std::all_of(d->DecodedImage.begin() + kPictureSamples, d->DecodedImage.end(),
                          [](uint8_t b) { return b == 0; }));
}

INSTANTIATE_TEST_SUITE_P(BothLineDecoders, VikingFile,
                         ::testing::Values(LineDecoder::kTable, LineDecoder::kWalk), testing::LineDecoderName);

TEST(VikingFile, LabelNumbersHistogramAndOutputs) {
  const auto d = DecodeSample("F429A13.IMQ");
  EXPECT_EQ(d->LabelLineCount, 60);
  EXPECT_EQ(d->ImageStartRecord, 1121);
  EXPECT_EQ(std::accumulate(d->ValueHistogram.begin(), d->ValueHistogram.end(), int64_t{0}), 1'271'424);
  const uint64_t sum = std::accumulate(d->DecodedImage.begin(), d->DecodedImage.end(), uint64_t{0});
  EXPECT_EQ(sum, 138'608'864u);  // the label's own CHECKSUM

  EXPECT_EQ(d->ImageWidth, 1204);
  EXPECT_EQ(d->ImageHeight, 1056);
  EXPECT_EQ(d->BmpSizeBytes, (std::array<uint8_t, 10>{0xB6, 0x33, 0x3A, 0xB4, 0x04, 0x20, 0x04, 0x80, 0x33, 0x3A}));
  EXPECT_EQ(d->DespeckleFirstSample, 2409);
  EXPECT_EQ(d->DespeckleLastSample, 1'270'217);
  EXPECT_GE(d->StretchGain, 2);
  EXPECT_LE(d->StretchGain, 4);
  EXPECT_GE(d->StretchOffsetStep, 0);
  EXPECT_LE(d->StretchOffsetStep, 40);
  // The file's bytes are gone: WorkBuffer is a copy of the whole decoded raster.
  EXPECT_EQ(0, std::memcmp(d->WorkBuffer.data(), d->DecodedImage.data(), kRasterBytes));
}

TEST(VikingFile, LabelLinesAreBlankFilledAndEndInTwoZeroBytes) {
  const auto d = DecodeSample("F429A13.IMQ");
  EXPECT_EQ(std::string(d->LabelLine(6)), "LABEL_RECORDS                    = 60" + std::string(41, ' '));
  EXPECT_EQ(std::string(d->LabelLine(58)).substr(0, 44), " CHECKSUM                        = 138608864");
  for (int32_t line = 1; line <= kLabelLines; ++line) {
    const char* text = d->LabelLine(line);
    EXPECT_EQ(text[78], '\0') << "line " << line;
    EXPECT_EQ(text[79], '\0') << "line " << line;
    EXPECT_EQ(std::string(text).size(), 78u) << "line " << line;
  }
  // Lines after the label stay blank.
  EXPECT_EQ(std::string(d->LabelLine(61)), std::string(78, ' '));
}

// The Voyager files have the same framing but another layout: they decode to a
// meaningless picture, without any fault, and both line decoders agree on it.
class VoyagerFile : public ::testing::TestWithParam<const char*> {};

TEST_P(VoyagerFile, DecodesWithoutFaultAndBothDecodersAgree) {
  const auto table = DecodeSample(GetParam(), LineDecoder::kTable);
  const auto walk = DecodeSample(GetParam(), LineDecoder::kWalk);
  EXPECT_EQ(table->DecodedImage, walk->DecodedImage);
  EXPECT_EQ(std::accumulate(table->ValueHistogram.begin(), table->ValueHistogram.end(), int64_t{0}), 1'271'424);
}

INSTANTIATE_TEST_SUITE_P(Samples, VoyagerFile,
                         ::testing::Values("C2064910.IMQ", "c0896631.imq", "c3495731.imq"),
                         testing::FileCaseName);

}  // namespace
}  // namespace tessaroy
