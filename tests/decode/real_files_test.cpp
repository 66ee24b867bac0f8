// The real Viking and Voyager sample files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoded_file.h"
#include "support/decoder_probe.h"
#include "support/param_names.h"
#include "support/sha256.h"
#include "support/test_data.h"
#include "support/voyager_samples.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::ReadBytes;
using testing::SamplePath;

Picture DecodeSample(const std::string& name) { return testing::Decoded(ReadBytes(SamplePath(name))); }

// The samples `how` decodes the file to: DecodeImq's for the table (what every client
// gets), the decoder's own for the literal walk.
PictureBytes SamplesBy(const std::string& name, LineDecoder how) {
  if (how == LineDecoder::kTable) return DecodeSample(name).samples;
  return Probe::DecodedImage(*testing::DecoderAfter(ReadBytes(SamplePath(name)), how));
}

// Names the first differing sample, so a mismatch points at the line that went wrong.
::testing::AssertionResult PictureEquals(std::span<const uint8_t> expected, std::span<const uint8_t> actual,
                                         int32_t width = kLineLength) {
  if (actual.size() != expected.size()) {
    return ::testing::AssertionFailure() << actual.size() << " samples, expected " << expected.size();
  }
  for (size_t k = 0; k < expected.size(); ++k) {
    if (expected[k] != actual[k]) {
      return ::testing::AssertionFailure()
             << "first difference at line " << k / width << ", column " << k % width << ": expected "
             << int{expected[k]} << ", decoded " << int{actual[k]};
    }
  }
  return ::testing::AssertionSuccess();
}

class VikingFile : public ::testing::TestWithParam<LineDecoder> {};

TEST_P(VikingFile, DecodesToTheKnownPicture) {
  const std::vector<uint8_t> expected = ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  ASSERT_EQ(expected.size(), static_cast<size_t>(kPictureSamples));
  EXPECT_TRUE(PictureEquals(expected, SamplesBy("F429A13.IMQ", GetParam())));
}

INSTANTIATE_TEST_SUITE_P(BothLineDecoders, VikingFile,
                         ::testing::Values(LineDecoder::kTable, LineDecoder::kWalk), testing::LineDecoderName);

TEST(VikingFile, LabelNumbersHistogramAndSum) {
  const std::vector<uint8_t> file = ReadBytes(SamplePath("F429A13.IMQ"));
  const Picture p = testing::Decoded(file);
  EXPECT_EQ(p.width, 1204);
  EXPECT_EQ(p.height, 1056);
  EXPECT_EQ(p.classic.line_count, 60);
  EXPECT_EQ(p.classic.image_start_record, 1121);
  EXPECT_EQ(p.layout, ImageLayout{});
  EXPECT_EQ(p.file_bytes, static_cast<int64_t>(file.size()));
  EXPECT_EQ(std::accumulate(p.histogram.begin(), p.histogram.end(), int64_t{0}), 1'271'424);
  std::array<int32_t, 256> counted{};
  for (const uint8_t v : p.samples) ++counted[v];
  EXPECT_EQ(p.histogram, counted);
  EXPECT_EQ(p.sample_sum, 138'608'864u);  // the label's own CHECKSUM
  EXPECT_EQ(std::accumulate(p.samples.begin(), p.samples.end(), uint64_t{0}), p.sample_sum);
  EXPECT_EQ(p.CountLines(LineSource::kDecoded), 1056);
  EXPECT_TRUE(p.problems.empty());
}

TEST(VikingFile, LabelLinesAreBlankFilledAndEndInTwoZeroBytes) {
  const Picture p = DecodeSample("F429A13.IMQ");
  EXPECT_EQ(std::string(p.classic.Line(6)), "LABEL_RECORDS                    = 60" + std::string(41, ' '));
  EXPECT_EQ(std::string(p.classic.Line(58)).substr(0, 44), " CHECKSUM                        = 138608864");
  for (int32_t line = 1; line <= kLabelLines; ++line) {
    const char* text = p.classic.Line(line);
    EXPECT_EQ(text[78], '\0') << "line " << line;
    EXPECT_EQ(text[79], '\0') << "line " << line;
    EXPECT_EQ(std::string(text).size(), 78u) << "line " << line;
  }
  // Lines after the label stay blank.
  EXPECT_EQ(std::string(p.classic.Line(61)), std::string(78, ' '));
  EXPECT_EQ(p.classic.Lines().size(), 60u);
}

// The Voyager files: the same framing, their layout in the label. Each decodes to the
// picture independent decoders give (the first 800 of the 836 values of each line).
using VoyagerCase = tessaroy::testing::VoyagerSample;

class VoyagerFile : public ::testing::TestWithParam<VoyagerCase> {};

TEST_P(VoyagerFile, DecodesToTheKnownPictureWithBothLineDecoders) {
  const VoyagerCase& c = GetParam();
  for (LineDecoder how : {LineDecoder::kTable, LineDecoder::kWalk}) {
    SCOPED_TRACE(how == LineDecoder::kTable ? "table" : "walk");
    const PictureBytes picture = SamplesBy(c.file, how);
    ASSERT_EQ(picture.size(), 800u * 800u);
    EXPECT_EQ(testing::Sha256Hex(picture), c.sha256);
    EXPECT_EQ(std::accumulate(picture.begin(), picture.end(), uint64_t{0}), c.sum);
  }
}

TEST_P(VoyagerFile, LayoutLinesAndSumFollowThePictureSize) {
  const Picture p = DecodeSample(GetParam().file);
  EXPECT_TRUE(p.layout.from_label);
  EXPECT_EQ(p.layout.lines, 800);
  EXPECT_EQ(p.layout.samples, 800);
  EXPECT_EQ(p.layout.line_values, 836);
  EXPECT_EQ(p.layout_problem.kind, LayoutFault::Kind::kNone);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 800);
  ASSERT_EQ(p.lines.size(), 800u);
  EXPECT_EQ(p.LinesInFile(), 800);
  EXPECT_EQ(p.CountLines(LineSource::kDecoded), 800);
  EXPECT_EQ(std::accumulate(p.histogram.begin(), p.histogram.end(), int64_t{0}), 640'000);
  EXPECT_EQ(p.sample_sum, GetParam().sum);
  EXPECT_TRUE(p.problems.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Samples, VoyagerFile,
    ::testing::ValuesIn(tessaroy::testing::kVoyagerSamples),
    testing::CaseName());

// A Voyager picture after the Viking one, and the Viking one after it, in the viewer's
// carried-over decode: nothing of the larger picture stays behind the smaller, and the
// classic layout comes back whole.
TEST(VoyagerFile, AlternatesWithTheVikingFileWhenCarriedOver) {
  CarryOver carry;
  const std::vector<uint8_t> viking = ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  Result<Picture> p = Status::Failure("not decoded");
  for (const char* name : {"F429A13.IMQ", "c0896631.imq", "F429A13.IMQ"}) {
    p = DecodeImq(ReadBytes(SamplePath(name)), carry);
    ASSERT_TRUE(p.ok()) << name;
  }
  EXPECT_FALSE(p->layout.from_label);
  EXPECT_EQ(p->width, 1204);
  EXPECT_TRUE(PictureEquals(viking, p->samples));
  p = DecodeImq(ReadBytes(SamplePath("c0896631.imq")), carry);
  ASSERT_TRUE(p.ok());
  EXPECT_EQ(p->samples.size(), 640'000u);
  EXPECT_EQ(testing::Sha256Hex(p->samples), "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433");
}

}  // namespace
}  // namespace tessaroy
