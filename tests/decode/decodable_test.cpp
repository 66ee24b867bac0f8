// Which labels give a picture: real files with one statement of their label written
// otherwise. Legal spellings of the layout give the file's own picture; a picture the
// decoder does not read (another coding, other samples, a layout that cannot be used) is
// refused with a reason that names the keyword, never decoded as noise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "support/relabel.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

// The statement whose keyword (after any blanks) is `keyword` becomes `statement`.
void Replace(std::vector<std::string>& label, const std::string& keyword, const std::string& statement) {
  for (std::string& record : label) {
    const size_t first = record.find_first_not_of(' ');
    if (first != std::string::npos && record.compare(first, keyword.size(), keyword) == 0 &&
        (record.size() == first + keyword.size() || record[first + keyword.size()] == ' ')) {
      record = statement;
      return;
    }
  }
  ADD_FAILURE() << "no " << keyword << " in the label";
}

struct Case {
  const char* name;
  const char* sample;
  void (*change)(std::vector<std::string>& label);
  const char* word;  // "": the picture decodes as the sample's own
  const char* says;  // what the reason names
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class Decodable : public ::testing::TestWithParam<Case> {};

TEST_P(Decodable, GivesTheFilesPictureOrRefusesIt) {
  const Case& c = GetParam();
  const std::vector<uint8_t> original = testing::ReadBytes(testing::SamplePath(c.sample));
  const std::vector<uint8_t> file = testing::Relabelled(original, {c.name, c.change});
  const Result<Picture> expected = DecodeImq(original);
  ASSERT_TRUE(expected.ok());
  const Result<Picture> got = DecodeImq(file);
  if (*c.word == '\0') {
    ASSERT_TRUE(got.ok()) << got.status().reason();
    EXPECT_EQ(got->width, expected->width);
    EXPECT_EQ(got->height, expected->height);
    EXPECT_TRUE(got->samples == expected->samples);
    EXPECT_TRUE(got->problems.empty()) << got->problems.front().sentence;
  } else {
    ASSERT_FALSE(got.ok());
    EXPECT_EQ(got.status().word(), c.word);
    EXPECT_NE(got.status().reason().find(c.says), std::string::npos) << got.status().reason();
    // The rule alone, on the label alone, says the same.
    const LabelAndLayout label = ReadImqLabel(file);
    const Status rule = CheckDecodable(label.label, label.layout_problem);
    EXPECT_EQ(rule.word(), c.word);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Labels, Decodable,
    ::testing::Values(
        Case{"PointerAfterAFileName", "C2064910.IMQ",
             [](auto& l) { Replace(l, "^IMAGE", "^IMAGE = (\"C2064910.IMQ\", 61)"); }, "", ""},
        Case{"HistogramPointerAfterAFileName", "C2064910.IMQ",
             [](auto& l) { Replace(l, "^ENCODING_HISTOGRAM", "^ENCODING_HISTOGRAM = ('C2064910.IMQ', 57)"); }, "",
             ""},
        Case{"SuffixInBytes", "C2064910.IMQ",
             [](auto& l) { Replace(l, "LINE_SUFFIX_BYTES", " LINE_SUFFIX_BYTES = 36 <BYTES>"); }, "", ""},
        Case{"RecordBytesAsTheLongestRecord", "C2064910.IMQ",
             [](auto& l) { Replace(l, "RECORD_BYTES", "RECORD_BYTES = 700"); }, "", ""},
        Case{"SixteenBitSamples", "C2064910.IMQ", [](auto& l) { Replace(l, "SAMPLE_BITS", " SAMPLE_BITS = 16"); },
             "unsupported", "SAMPLE_BITS = 16"},
        Case{"SignedSamples", "F429A13.IMQ", [](auto& l) { Replace(l, "SAMPLE_TYPE", " SAMPLE_TYPE = INTEGER"); },
             "unsupported", "SAMPLE_TYPE = INTEGER"},
        Case{"RealSamples", "C2064910.IMQ", [](auto& l) { Replace(l, "SAMPLE_TYPE", " SAMPLE_TYPE = IEEE_REAL"); },
             "unsupported", "SAMPLE_TYPE = IEEE_REAL"},
        Case{"AnotherCoding", "F429A13.IMQ",
             [](auto& l) { Replace(l, "ENCODING_TYPE", " ENCODING_TYPE = \"MOC-PRED-X-5\""); }, "unsupported",
             "ENCODING_TYPE = MOC-PRED-X-5"},
        Case{"UnusableVoyagerLayout", "C2064910.IMQ", [](auto& l) { Replace(l, "LINES", " LINES = 0"); },
             "bad-layout", "LINES = 0"},
        Case{"PictureTooLargeForTheDecoder", "C2064910.IMQ", [](auto& l) { Replace(l, "LINES", " LINES = 9000"); },
             "bad-layout", "larger than"}));

TEST(Decodable, AVikingLabelWithAnUnusableLayoutKeepsTheClassicReading) {
  const std::vector<uint8_t> original = testing::ReadBytes(testing::SamplePath("F429A13.IMQ"));
  const std::vector<uint8_t> file = testing::Relabelled(
      original, {"ZeroLines", [](std::vector<std::string>& l) { Replace(l, "LINES", " LINES = 0"); }});
  const Result<Picture> got = DecodeImq(file);
  ASSERT_TRUE(got.ok()) << got.status().reason();
  EXPECT_TRUE(got->samples == DecodeImq(original)->samples);
  ASSERT_EQ(got->problems.size(), 1u);
  EXPECT_EQ(got->problems.front().kind, ProblemKind::kBadLayout);
}

TEST(Decodable, APrefixIsHonouredTheSamplesAreThoseTheLabelNames) {
  // The Voyager lines code 836 values: 800 samples, then 36 suffix bytes. Named as a
  // 36-byte prefix and 800 samples instead, the picture is the last 800 of each line.
  const std::vector<uint8_t> original = testing::ReadBytes(testing::SamplePath("C2064910.IMQ"));
  const auto as_prefix = [](std::vector<std::string>& l) {
    Replace(l, "LINE_SUFFIX_BYTES", " LINE_PREFIX_BYTES = 36 <BYTES>");
  };
  const auto as_whole = [](std::vector<std::string>& l) {
    Replace(l, "LINE_SUFFIX_BYTES", " LINE_SUFFIX_BYTES = 0");
    Replace(l, "LINE_SAMPLES", " LINE_SAMPLES = 836");
  };
  const Result<Picture> prefixed = DecodeImq(testing::Relabelled(original, {"Prefix", as_prefix}));
  const Result<Picture> whole = DecodeImq(testing::Relabelled(original, {"Whole", as_whole}));
  ASSERT_TRUE(prefixed.ok()) << prefixed.status().reason();
  ASSERT_TRUE(whole.ok()) << whole.status().reason();
  ASSERT_EQ(prefixed->width, 800);
  ASSERT_EQ(whole->width, 836);
  for (int32_t line = 0; line < 800; ++line) {
    const auto a = prefixed->Line(line);
    const auto b = whole->Line(line).subspan(36);
    ASSERT_TRUE(std::equal(a.begin(), a.end(), b.begin())) << "line " << line;
  }
  EXPECT_TRUE(prefixed->problems.empty());
}

TEST(Decodable, AFileWithoutALabelIsReadTheClassicWay) {
  // No PDS label: nothing to refuse; the decode says what it can.
  const std::vector<uint8_t> nothing(5000, 0);
  const Result<Picture> got = DecodeImq(nothing);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.status().word(), "bad-histogram");
}

}  // namespace
}  // namespace tessaroy
