// Which labels give a picture, the decoder's own details: a Viking label keeps the classic
// reading of an unusable layout, a prefix is honoured, a file without a label is read the
// classic way.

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

using testing::ReplaceStatement;

// Each case of a label the decoder reads or refuses is a row of the table in
// tests/gdal/label_cases_test.cpp, which runs it through the decoder, the converter and
// the GDAL driver alike; these are the decoder's own details beside it.

TEST(Decodable, AVikingLabelWithAnUnusableLayoutKeepsTheClassicReading) {
  const std::vector<uint8_t> original = testing::ReadBytes(testing::SamplePath("F429A13.IMQ"));
  const std::vector<uint8_t> file = testing::Relabelled(
      original, {"ZeroLines", [](std::vector<std::string>& l) { ReplaceStatement(l, "LINES", " LINES = 0"); }});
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
    ReplaceStatement(l, "LINE_SUFFIX_BYTES", " LINE_PREFIX_BYTES = 36 <BYTES>");
  };
  const auto as_whole = [](std::vector<std::string>& l) {
    ReplaceStatement(l, "LINE_SUFFIX_BYTES", " LINE_SUFFIX_BYTES = 0");
    ReplaceStatement(l, "LINE_SAMPLES", " LINE_SAMPLES = 836");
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
