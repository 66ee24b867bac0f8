// The real samples with their labels written a little differently: each decodes to the
// same picture, with the same facts and a clean report.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "decode/file_report.h"
#include "decode/picture.h"
#include "decode/label.h"
#include "decode/label_facts.h"
#include "support/decoded_file.h"
#include "support/relabel.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::Decoded;

using Case = std::tuple<const char*, testing::Relabelling>;

// Each case pairs one sample file with one relabelling and decodes both the file's own bytes and
// the rewritten ones. The untouched decode is the reference, so no expected values are written
// down here. The comparison runs from the picture through its file report to the facts read from
// the label, and only the image id may differ, under one relabelling.
class RelabelledSample : public ::testing::TestWithParam<Case> {};

TEST_P(RelabelledSample, DecodesExactlyWithItsFactsIntact) {
  const auto& [sample, relabelling] = GetParam();
  const std::vector<uint8_t> original = testing::ReadBytes(testing::SamplePath(sample));
  const Picture plain = Decoded(original);
  const Picture changed = Decoded(testing::Relabelled(original, relabelling));

  // A different size ends the case here, before the sample and line comparisons, which would then
  // only add noise.
  ASSERT_EQ(changed.width, plain.width);
  ASSERT_EQ(changed.height, plain.height);
  EXPECT_EQ(changed.samples, plain.samples);
  EXPECT_EQ(changed.lines, plain.lines);
  EXPECT_EQ(changed.sample_sum, plain.sample_sum);
  EXPECT_EQ(changed.layout.lines, plain.layout.lines);
  EXPECT_EQ(changed.layout.samples, plain.layout.samples);

  const FileReport report = MakeFileReport(changed);
  EXPECT_TRUE(report.clean()) << ProblemSummary(report);
  EXPECT_EQ(report.kind, MakeFileReport(plain).kind);
  EXPECT_EQ(report.target, MakeFileReport(plain).target);
  EXPECT_EQ(report.image_time, MakeFileReport(plain).image_time);
  // The checksum is looked up in each label, so a relabelling must leave its value readable and
  // unchanged.
  EXPECT_EQ(FindLabelChecksum(changed.label).value, FindLabelChecksum(plain.label).value);

  const LabelFacts want = ReadLabelFacts(plain.label);
  const LabelFacts got = ReadLabelFacts(changed.label);
  EXPECT_EQ(got.spacecraft, want.spacecraft);
  EXPECT_EQ(got.target, want.target);
  EXPECT_EQ(got.image_time, want.image_time);
  EXPECT_EQ(got.filter, want.filter);
  EXPECT_EQ(got.instrument, want.instrument);
  EXPECT_EQ(got.note, want.note);
  // Fatal on purpose: the next line dereferences this optional.
  ASSERT_TRUE(got.exposure_seconds.has_value());
  EXPECT_EQ(got.exposure_seconds->text, want.exposure_seconds->text);
  if (std::string(relabelling.name) == "NulInQuotedValue") {
    // The NUL is a byte of the id, and the id ends where its quote does.
    std::string id = want.image_id;
    // Puts one NUL after the third character, so "ABCDEF" becomes "ABC\0DEF", seven bytes long.
    // std::string compares by length, so an id cut off at the NUL fails.
    id.insert(3, 1, '\0');
    EXPECT_EQ(got.image_id, id);
  } else {
    EXPECT_EQ(got.image_id, want.image_id);
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, RelabelledSample,
                         ::testing::Combine(::testing::Values("F429A13.IMQ", "C2064910.IMQ", "c0896631.imq",
                                                              "c3495731.imq"),
                                            ::testing::ValuesIn(testing::Relabellings())),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           // GoogleTest allows no dot in a test name, so the extension is dropped:
                           // "F429A13.IMQ" with NulInQuotedValue gives F429A13_NulInQuotedValue.
                           std::string name = std::get<0>(param.param);
                           name = name.substr(0, name.find('.'));
                           return name + "_" + std::get<1>(param.param).name;
                         });

}  // namespace
}  // namespace tessaroy
