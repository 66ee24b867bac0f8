// The layout a label names: taken when it is complete and fits, the classic one otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "decode/label_model.h"
#include "decode/layout.h"
#include "decode/picture.h"
#include "decode/problems.h"
#include "support/decoded_file.h"
#include "support/imq_writer.h"
#include "support/param_names.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Fault = LayoutFault::Kind;
using testing::LayoutFixture;

struct LayoutCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> replace;  // label entries changed or left out
  bool from_label;
  Fault fault;
  const char* key;  // the entry the fault names
};

using testing::Decoded;

class LabelLayout : public ::testing::TestWithParam<LayoutCase> {};

// A 40 x 30 picture with six suffix values a line, the histogram in one record of 2,044
// bytes, the first line in record 23. A layout that cannot be used is refused with the fault's words; a Viking label
// falls back to the classic layout instead, whose first histogram record is that one, so
// the file still decodes (to whatever the classic reading gives).
TEST_P(LabelLayout, IsTakenOnlyWhenCompleteAndUsable) {
  const LayoutCase& c = GetParam();
  for (const bool viking : {false, true}) {
    SCOPED_TRACE(viking ? "Viking label" : "Voyager label");
    LayoutFixture fixture;
    fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 1);
    fixture.record_bytes = 2044;
    fixture.replace = c.replace;
    fixture.extra_label = {viking ? "SPACECRAFT_NAME = VIKING_ORBITER_1" : "SPACECRAFT_NAME = VOYAGER_2"};
    const std::vector<uint8_t> file = testing::WriteLayoutImq(fixture);

    // What a folder listing or a dataset's opening reads from the label alone.
    const LabelAndLayout label = ReadImqLabel(file);
    EXPECT_EQ(label.layout.from_label, c.from_label);
    EXPECT_EQ(label.layout_problem.kind, c.fault);
    EXPECT_STREQ(label.layout_problem.key, c.key);
    // What the folder listing asks of a small file's first bytes: the decoder's own answer.
    ASSERT_LE(file.size(), size_t{kLayoutProbeBytes});
    EXPECT_EQ(NamesOwnLayout(file), c.from_label);

    const Result<Picture> d = DecodeImq(file);
    if (c.fault != Fault::kNone && !viking) {
      ASSERT_FALSE(d.ok());
      EXPECT_EQ(d.status().word(), "bad-layout");
      EXPECT_NE(d.status().reason().find(LayoutFaultText(label.layout_problem)), std::string::npos)
          << d.status().reason();
      continue;
    }
    ASSERT_TRUE(d.ok()) << d.status().reason();
    EXPECT_EQ(d->layout, label.layout);
    EXPECT_EQ(d->layout_problem, label.layout_problem);
    const bool reported = std::any_of(d->problems.begin(), d->problems.end(),
                                      [](const FileProblem& p) { return p.kind == ProblemKind::kBadLayout; });
    EXPECT_EQ(reported, c.fault != Fault::kNone);
    if (c.from_label) {
      EXPECT_EQ(d->width, 40);
      EXPECT_EQ(d->height, 30);
      EXPECT_EQ(d->layout.line_values, 46);
      EXPECT_EQ(d->samples, fixture.raster);
      EXPECT_EQ(d->CountLines(LineSource::kDecoded), 30);
    } else {
      // The classic picture, whatever it decodes to.
      EXPECT_EQ(d->layout, ImageLayout{});
      EXPECT_EQ(d->width, kLineLength);
      EXPECT_EQ(d->height, kLineCount);
      EXPECT_EQ(d->samples.size(), static_cast<size_t>(kPictureSamples));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, LabelLayout,
    ::testing::Values(
        LayoutCase{"Complete", {}, true, Fault::kNone, ""},
        LayoutCase{"SpelledWithAComment", {{"LINES", "30 /* LINES OF THE PICTURE */"}}, true, Fault::kNone, ""},
        // Missing keys: no layout, no word.
        LayoutCase{"NoLines", {{"LINES", ""}}, false, Fault::kNone, ""},
        LayoutCase{"NoLineSamples", {{"LINE_SAMPLES", ""}}, false, Fault::kNone, ""},
        LayoutCase{"NoImagePointer", {{"^IMAGE", ""}}, false, Fault::kNone, ""},
        LayoutCase{"NoHistogramPointer", {{"^ENCODING_HISTOGRAM", ""}}, false, Fault::kNone, ""},
        LayoutCase{"NoRecordBytes", {{"RECORD_BYTES", ""}}, false, Fault::kNone, ""},
        // Values that do not parse.
        LayoutCase{"LinesWithAUnit", {{"LINES", "30 <LINES>"}}, false, Fault::kNotANumber, "LINES"},
        LayoutCase{"NegativeSamples", {{"LINE_SAMPLES", "-40"}}, false, Fault::kOutOfRange, "LINE_SAMPLES"},
        LayoutCase{"PointerWithAnotherUnit", {{"^IMAGE", "24 <LINES>"}}, false, Fault::kNotANumber, "^IMAGE"},
        // After a file name, as an attached label writes it, a pointer leads into its own file.
        LayoutCase{"PointerAfterAFileName", {{"^IMAGE", "(\"F.IMG\", 23)"}}, true, Fault::kNone, ""},
        // Records begin at even offsets: an even byte number (from 1) is never one's start.
        LayoutCase{"BytePointerInsideARecord", {{"^IMAGE", "2402 <BYTES>"}}, false, Fault::kNotARecord, "^IMAGE"},
        LayoutCase{"SuffixInWords", {{"LINE_SUFFIX_BYTES", "SIX"}}, false, Fault::kNotANumber, "LINE_SUFFIX_BYTES"},
        // Zero and huge sizes.
        LayoutCase{"ZeroLines", {{"LINES", "0"}}, false, Fault::kOutOfRange, "LINES"},
        LayoutCase{"ZeroSamples", {{"LINE_SAMPLES", "0"}}, false, Fault::kOutOfRange, "LINE_SAMPLES"},
        LayoutCase{"ZeroRecordBytes", {{"RECORD_BYTES", "0"}}, false, Fault::kOutOfRange, "RECORD_BYTES"},
        LayoutCase{"RecordBytesPastTheFraming", {{"RECORD_BYTES", "65536"}}, false, Fault::kOutOfRange, "RECORD_BYTES"},
        LayoutCase{"HugePointer", {{"^IMAGE", "999999999999"}}, false, Fault::kOutOfRange, "^IMAGE"},
        LayoutCase{"LinesWiderThanTheLineBuffer", {{"LINE_SAMPLES", "1200"}, {"RECORD_BYTES", "2000"}}, false,
                   Fault::kLineTooLong, "LINE_SAMPLES"},
        LayoutCase{"PictureLargerThanTheBuffers", {{"LINES", "2000"}, {"LINE_SAMPLES", "800"}, {"RECORD_BYTES", "836"}},
                   false, Fault::kPictureTooLarge, "LINES"},
        // 2,044 bytes of histogram in records of 1,000 take three, not one.
        LayoutCase{"NoRoomForTheHistogram", {{"RECORD_BYTES", "1000"}}, false, Fault::kOutOfOrder, "^IMAGE"},
        // Pointers out of order or past the end of the file.
        LayoutCase{"HistogramInsideTheLabel", {{"^ENCODING_HISTOGRAM", "3"}}, false, Fault::kOutOfOrder,
                   "^ENCODING_HISTOGRAM"},
        LayoutCase{"ImageOnTheHistogram", {{"^IMAGE", "20"}}, false, Fault::kOutOfOrder, "^IMAGE"},
        LayoutCase{"ImagePastTheEnd", {{"^IMAGE", "5000"}}, false, Fault::kPastEnd, "^IMAGE"},
        LayoutCase{"HistogramPastTheEnd", {{"^ENCODING_HISTOGRAM", "4000"}, {"^IMAGE", "4100"}}, false,
                   Fault::kPastEnd, "^ENCODING_HISTOGRAM"}),
    testing::CaseName());

// The decoder's limit is its picture buffer: a picture one sample wide and as many lines
// high as the buffer holds is taken (a display that cannot show it says so itself). Each
// line is its record's first sample; the lines the file does not have are marked so.
TEST(LabelLayout, OneSampleWideAsHighAsTheBufferHolds) {
  LayoutFixture fixture;
  fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 6);
  fixture.replace = {{"LINES", "1271424"}, {"LINE_SAMPLES", "1"}, {"LINE_SUFFIX_BYTES", "0"}};
  const std::vector<uint8_t> file = testing::WriteLayoutImq(fixture);
  EXPECT_TRUE(NamesOwnLayout(file));
  const Picture d = Decoded(file);
  EXPECT_TRUE(d.layout.from_label);
  EXPECT_EQ(d.layout_problem.kind, Fault::kNone);
  ASSERT_EQ(d.width, 1);
  ASSERT_EQ(d.height, kPictureSamples);
  ASSERT_EQ(d.samples.size(), static_cast<size_t>(kPictureSamples));
  for (int32_t line = 0; line < fixture.height; ++line) {
    EXPECT_EQ(d.samples[static_cast<size_t>(line)], fixture.raster[static_cast<size_t>(line * fixture.width)]) << line;
    // Each record codes 46 values of which the line takes one: far more to spare than a
    // line record has.
    EXPECT_EQ(d.lines[static_cast<size_t>(line)], LineSource::kLongRecord) << line;
  }
  EXPECT_EQ(d.LinesInFile(), fixture.height);
  EXPECT_FALSE(d.LineInFile(fixture.height));
  EXPECT_EQ(d.CountLines(LineSource::kNotInFile), kPictureSamples - fixture.height);
}

// A small file is listed when its first bytes name a layout of its own. The real Voyager
// files do from their first 16 KiB, and go on doing so cut short (the listing reads no
// further); the Viking file names the Viking picture, and what has no label names nothing.
struct FirstBytesCase {
  const char* name;
  const char* sample;  // empty: `other` instead
  size_t length;       // of the sample's first bytes
  std::vector<uint8_t> other;
  bool names_own_layout;
};

class FirstBytes : public ::testing::TestWithParam<FirstBytesCase> {};

TEST_P(FirstBytes, NameTheirOwnLayout) {
  const FirstBytesCase& c = GetParam();
  std::vector<uint8_t> bytes = c.other;
  if (*c.sample != '\0') {
    bytes = testing::ReadBytes(testing::SamplePath(c.sample));
    bytes.resize(std::min(bytes.size(), c.length));
  }
  EXPECT_EQ(NamesOwnLayout(bytes), c.names_own_layout);
}

INSTANTIATE_TEST_SUITE_P(
    Table, FirstBytes,
    ::testing::Values(
        FirstBytesCase{"NeptuneProbe", "c0896631.imq", kLayoutProbeBytes, {}, true},
        FirstBytesCase{"EuropaProbe", "C2064910.IMQ", kLayoutProbeBytes, {}, true},
        FirstBytesCase{"RingsProbe", "c3495731.imq", kLayoutProbeBytes, {}, true},
        FirstBytesCase{"NeptuneWhole", "c0896631.imq", SIZE_MAX, {}, true},
        // The first image record's length field is at bytes 5,758 and 5,759.
        FirstBytesCase{"NeptuneUpToItsFirstLine", "c0896631.imq", 5760, {}, true},
        FirstBytesCase{"NeptuneShortOfItsFirstLine", "c0896631.imq", 5759, {}, false},
        FirstBytesCase{"NeptuneLabelOnly", "c0896631.imq", 2436, {}, false},
        FirstBytesCase{"VikingProbe", "F429A13.IMQ", kLayoutProbeBytes, {}, false},
        FirstBytesCase{"Empty", "", 0, {}, false},
        FirstBytesCase{"Text", "", 0, std::vector<uint8_t>(5000, 'x'), false},
        FirstBytesCase{"Zeros", "", 0, std::vector<uint8_t>(kLayoutProbeBytes, 0), false}),
    testing::CaseName());

// A pointer may give the byte (from 1) where its record begins instead of the record.
TEST(LabelLayout, PointerInBytes) {
  LayoutFixture fixture;
  fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 5);
  const int64_t image_record = *LabelIntegerValue(*LabelModel::FromFile(testing::WriteLayoutImq(fixture)).Find("^IMAGE"));
  // A value of the same width first, so that the records lie where they will.
  fixture.replace = {{"^IMAGE", "00000 <BYTES>"}};
  const std::vector<uint8_t> placed = testing::WriteLayoutImq(fixture);
  size_t at = 0;
  for (int64_t r = 1; r < image_record; ++r) {
    const size_t n = placed[at] + 256u * placed[at + 1];
    at += 2 + n + n % 2;
  }
  std::string bytes = std::to_string(at + 1);
  fixture.replace = {{"^IMAGE", std::string(5 - bytes.size(), '0') + bytes + " <bytes>"}};
  const Picture d = Decoded(testing::WriteLayoutImq(fixture));
  EXPECT_TRUE(d.layout.from_label);
  EXPECT_EQ(d.layout.image_record, image_record);
  EXPECT_EQ(d.samples, fixture.raster);
}

// Without LINE_SUFFIX_BYTES a line is its samples alone: the suffix values the records
// still code are never decoded, and the picture is the same.
TEST(LabelLayout, SuffixLeftOutDecodesTheSamplesOnly) {
  LayoutFixture fixture;
  fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 4);
  fixture.replace = {{"LINE_SUFFIX_BYTES", ""}};
  const Picture d = Decoded(testing::WriteLayoutImq(fixture));
  EXPECT_TRUE(d.layout.from_label);
  EXPECT_EQ(d.layout.line_values, 40);
  EXPECT_EQ(d.samples, fixture.raster);
  EXPECT_EQ(d.CountLines(LineSource::kShortRecord), 0);
}

// The classic layout written out in full in the label gives the classic decode, byte for
// byte, even where the classic reading of label line 12 is all the decoder looks at.
TEST(ClassicLayoutInTheLabel, DecodesExactlyAsWithoutIt) {
  testing::ImqFixture plain;
  plain.raster.resize(kPictureSamples);
  for (size_t k = 0; k < plain.raster.size(); ++k) plain.raster[k] = static_cast<uint8_t>((k % kLineLength) / 7 + k / 9000);
  testing::ImqFixture named = plain;
  named.label = testing::StandardLabel(24);
  named.label[13] = "^ENCODING_HISTOGRAM = 26";
  named.label[14] = "OBJECT = IMAGE";
  named.label[15] = " LINES = 1056";
  named.label[16] = " LINE_SAMPLES = 1204";
  named.label[17] = "END_OBJECT";
  plain.label = testing::StandardLabel(24);

  const Picture a = Decoded(testing::WriteImq(plain));
  const Picture b = Decoded(testing::WriteImq(named));
  EXPECT_FALSE(b.layout.from_label);
  EXPECT_EQ(b.layout_problem.kind, Fault::kNone);
  EXPECT_EQ(a.samples, b.samples);
  EXPECT_EQ(b.samples, plain.raster);
}

// The Viking sample names the classic layout: it takes the classic path.
TEST(ClassicLayoutInTheLabel, VikingSampleTakesTheClassicPath) {
  const Picture d = Decoded(testing::ReadBytes(testing::SamplePath("F429A13.IMQ")));
  EXPECT_EQ(d.layout, ImageLayout{});
  EXPECT_EQ(d.layout_problem.kind, Fault::kNone);
}

// The histogram runs on over as many records as it takes, and a histogram that ends
// early leaves the counts it does not reach at 0 (here: the code of the whole picture is
// in the first records, so the picture still comes out).
TEST(LabelLayoutHistogram, SpreadOverManySmallRecords) {
  for (const int32_t record_bytes : {46, 100, 1022, 2044, 3000}) {
    LayoutFixture fixture;
    fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 2);
    fixture.record_bytes = record_bytes;
    const Picture d = Decoded(testing::WriteLayoutImq(fixture));
    EXPECT_TRUE(d.layout.from_label) << record_bytes;
    EXPECT_EQ(d.samples, fixture.raster) << record_bytes;
  }
}

// Lines of odd widths, one sample wide and as wide as the line buffer.
TEST(LabelLayoutSizes, OddAndExtremeWidths) {
  for (const auto& [width, height, suffix] :
       {std::tuple{13, 7, 0}, std::tuple{1, 50, 0}, std::tuple{1, 3, 5}, std::tuple{1204, 4, 0}, std::tuple{1168, 3, 36}}) {
    LayoutFixture fixture;
    fixture.width = width;
    fixture.height = height;
    fixture.suffix = suffix;
    fixture.raster = testing::SmoothRaster(width, height, 3);
    const Picture d = Decoded(testing::WriteLayoutImq(fixture));
    EXPECT_TRUE(d.layout.from_label) << width << " x " << height;
    EXPECT_EQ(d.width, width);
    EXPECT_EQ(d.height, height);
    EXPECT_EQ(d.samples, fixture.raster) << width << " x " << height;
  }
}

}  // namespace
}  // namespace tessaroy
