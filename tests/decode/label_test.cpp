// The label as text: its lines, the CHECKSUM entry and the sample sum it is compared with.

#include "decode/label.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "support/decoded_file.h"
#include "support/imq_writer.h"
#include "support/param_names.h"
#include "support/label_fixture.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::ClassicWith;
using testing::WithLabel;

std::string Padded(const std::string& line) { return line + std::string(78 - line.size(), ' '); }

TEST(LabelLines, AreTheCountedLinesEachUpToItsFirstZeroByte) {
  ClassicLabel classic = ClassicWith({"PDS_VERSION_ID = PDS3", "", "X"});
  // A zero byte inside a line ends it there, as it ends the Info list's item.
  classic.text[kLabelLineChars + 3] = '\0';
  EXPECT_EQ(classic.Lines(), (std::vector<std::string>{Padded("PDS_VERSION_ID = PDS3"), "   ", Padded("X")}));
}

TEST(LabelLines, CountOutsideTheLabelIsCutToIt) {
  ClassicLabel classic = ClassicWith({"A"});
  classic.line_count = 0;
  EXPECT_TRUE(classic.Lines().empty());
  classic.line_count = -5;
  EXPECT_TRUE(classic.Lines().empty());
  classic.line_count = 1000;
  const std::vector<std::string> lines = classic.Lines();
  ASSERT_EQ(lines.size(), static_cast<size_t>(kLabelLines));
  EXPECT_EQ(lines.front(), Padded("A"));
  EXPECT_EQ(lines.back(), std::string(78, ' '));
}

struct ChecksumCase {
  const char* name;
  std::vector<std::string> lines;
  LabelChecksum::Kind kind;
  uint64_t value;
  std::string text;
};

class LabelChecksumEntry : public ::testing::TestWithParam<ChecksumCase> {};

TEST_P(LabelChecksumEntry, IsFoundAndRead) {
  const ChecksumCase& c = GetParam();
  const LabelChecksum found = FindLabelChecksum(WithLabel(c.lines));
  EXPECT_EQ(found.kind, c.kind);
  EXPECT_EQ(found.value, c.value);
  EXPECT_EQ(found.text, c.text);
}

using Kind = LabelChecksum::Kind;

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelChecksumEntry,
    ::testing::Values(
        ChecksumCase{"Plain", {"CHECKSUM = 138608864"}, Kind::kValue, 138608864, ""},
        ChecksumCase{"BlanksAndTabsAround", {"  \tCHECKSUM\t  =\t 42"}, Kind::kValue, 42, ""},
        ChecksumCase{"NoBlanks", {"CHECKSUM=7"}, Kind::kValue, 7, ""},
        ChecksumCase{"LargestValue", {"CHECKSUM = 18446744073709551615"}, Kind::kValue,
                     18446744073709551615u, ""},
        ChecksumCase{"FirstOfTwo", {"CHECKSUM = 7", "CHECKSUM = 8"}, Kind::kValue, 7, ""},
        ChecksumCase{"AfterALongerKeyword", {"CHECKSUM_TYPE = 5", "CHECKSUM = 9"}, Kind::kValue, 9, ""},
        ChecksumCase{"NoLines", {}, Kind::kMissing, 0, ""},
        ChecksumCase{"LongerKeywordOnly", {"CHECKSUM_TYPE = 5"}, Kind::kMissing, 0, ""},
        // Keywords are read without regard to case; the picture's own CHECKSUM (in its
        // IMAGE object) comes before the file's; one in another object is not the picture's.
        ChecksumCase{"LowerCase", {"checksum = 5"}, Kind::kValue, 5, ""},
        ChecksumCase{"InTheImageObject", {"CHECKSUM = 1", "OBJECT = IMAGE", " CHECKSUM = 2", "END_OBJECT"},
                     Kind::kValue, 2, ""},
        ChecksumCase{"InAnotherObjectOnly", {"OBJECT = IMAGE_HISTOGRAM", " CHECKSUM = 2", "END_OBJECT"},
                     Kind::kMissing, 0, ""},
        ChecksumCase{"PastColumn78", {std::string(70, ' ') + "CHECKSUM = 138608864"}, Kind::kValue, 138608864, ""},
        ChecksumCase{"Based", {"CHECKSUM = 16#FF#"}, Kind::kValue, 255, ""},
        ChecksumCase{"WithAUnit", {"CHECKSUM = 5 <BYTES>"}, Kind::kUnreadable, 0, "5 <BYTES>"},
        ChecksumCase{"NotAtTheLineStart", {"X CHECKSUM = 5"}, Kind::kMissing, 0, ""},
        ChecksumCase{"NoEqualsSign", {"CHECKSUM 5"}, Kind::kMissing, 0, ""},
        ChecksumCase{"AfterEnd", {"END", "CHECKSUM = 5"}, Kind::kMissing, 0, ""},
        ChecksumCase{"Letters", {"CHECKSUM = 12AB"}, Kind::kUnreadable, 0, "12AB"},
        ChecksumCase{"NoValue", {"CHECKSUM ="}, Kind::kUnreadable, 0, ""},
        ChecksumCase{"Negative", {"CHECKSUM = -5"}, Kind::kUnreadable, 0, "-5"},
        ChecksumCase{"PlusSign", {"CHECKSUM = +5"}, Kind::kValue, 5, ""},
        ChecksumCase{"TwoNumbers", {"CHECKSUM = 5 6"}, Kind::kUnreadable, 0, "5 6"},
        ChecksumCase{"PastSixtyFourBits", {"CHECKSUM = 18446744073709551616"}, Kind::kUnreadable, 0,
                     "18446744073709551616"}),
    testing::CaseName());

// The whole label counts, whatever its line 6 says of its length.
TEST(LabelChecksumEntry, LinesPastTheCountAreRead) {
  std::vector<std::string> label = testing::StandardLabel(20);
  label[5] = "LABEL_RECORDS = 1";
  label[14] = "CHECKSUM = 5";
  testing::ImqFixture fixture{std::vector<uint8_t>(kPictureSamples, 0), label, {}, 0};
  const LabelAndLayout read = ReadImqLabel(testing::WriteImq(fixture));
  EXPECT_EQ(read.classic.line_count, 1);
  EXPECT_EQ(FindLabelChecksum(read.label).kind, Kind::kValue);
  EXPECT_EQ(FindLabelChecksum(read.label).value, 5u);
}

// The sum a CHECKSUM states, eight samples at a time, against the plain one: every length
// up to a few rounds of words, the brightest samples (the largest lane sums) and a
// ramp.
TEST(SampleSum, EqualsThePlainSum) {
  for (const uint8_t fill : {uint8_t{255}, uint8_t{0}, uint8_t{1}}) {
    for (size_t length : {size_t{0}, size_t{1}, size_t{7}, size_t{8}, size_t{9}, size_t{1023}, size_t{1024},
                          size_t{1025}, size_t{2049}, size_t{1'271'424}}) {
      std::vector<uint8_t> samples(length, fill);
      if (fill == 1) {
        for (size_t i = 0; i < length; ++i) samples[i] = static_cast<uint8_t>(i * 7 + i / 300);
      }
      EXPECT_EQ(SampleSum(samples), std::accumulate(samples.begin(), samples.end(), uint64_t{0}))
          << length << " samples of " << int{fill};
    }
  }
}

// The sum is counted by the decode, of the picture only: a smaller picture after a larger
// one in the viewer's carried-over decode does not count what lay behind it. The sums are
// those the independent decoders give (samples/README.md).
TEST(DecodedSampleSum, CountsThePictureOnly) {
  CarryOver carry;
  for (const auto& [name, sum] : {std::pair{"F429A13.IMQ", uint64_t{138'608'864}}, std::pair{"C2064910.IMQ", uint64_t{37'178'750}},
                                  std::pair{"c0896631.imq", uint64_t{13'325'596}}, std::pair{"F429A13.IMQ", uint64_t{138'608'864}},
                                  std::pair{"c3495731.imq", uint64_t{54'057'589}}}) {
    const std::vector<uint8_t> file = testing::ReadBytes(testing::SamplePath(name));
    const Result<Picture> carried = DecodeImq(file, carry);
    ASSERT_TRUE(carried.ok()) << name;
    EXPECT_EQ(carried->sample_sum, sum) << name;
    EXPECT_EQ(SampleSum(carried->samples), sum) << name;
    EXPECT_EQ(testing::Decoded(file).sample_sum, sum) << name;
  }
  EXPECT_FALSE(DecodeImq(std::vector<uint8_t>(5000, 0), carry).ok());
}

// The real file states the sum of its picture; a fixture of ours says what we wrote.
TEST(Label, RealFileChecksumIsItsSampleSum) {
  const Picture p = testing::Decoded(testing::ReadBytes(testing::SamplePath("F429A13.IMQ")));
  EXPECT_EQ(p.classic.Lines().size(), 60u);
  const LabelChecksum checksum = FindLabelChecksum(p.label);
  EXPECT_EQ(checksum.kind, Kind::kValue);
  EXPECT_EQ(checksum.value, 138'608'864u);
  EXPECT_EQ(p.sample_sum, 138'608'864u);
}

TEST(Label, FixtureLinesComeBackAsWritten) {
  testing::ImqFixture fixture;
  fixture.raster.assign(kPictureSamples, 3);
  fixture.label = testing::StandardLabel(20);
  fixture.label[12] = "CHECKSUM = " + std::to_string(3 * kPictureSamples);
  fixture.label[13] = std::string(90, 'L');
  const Picture p = testing::Decoded(testing::WriteImq(fixture));

  std::vector<std::string> expected;
  for (const std::string& line : fixture.label) expected.push_back(Padded(line.substr(0, 78)));
  EXPECT_EQ(p.classic.Lines(), expected);
  EXPECT_EQ(FindLabelChecksum(p.label).value, p.sample_sum);
  EXPECT_EQ(p.sample_sum, uint64_t{3} * kPictureSamples);
  // The whole records, not cut at 78 characters.
  EXPECT_EQ(WholeLabelLines(p.label)[13], std::string(90, 'L'));
}

}  // namespace
}  // namespace tessaroy
