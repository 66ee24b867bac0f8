// Record framing and the two numbers taken from the label.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "decode/classic_label.h"
#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoded_file.h"
#include "support/decoder_probe.h"
#include "support/param_names.h"
#include "support/imq_writer.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::AppendRecord;

std::unique_ptr<ImqDecoder> WithFile(const std::vector<uint8_t>& file) {
  auto d = std::make_unique<ImqDecoder>();
  EXPECT_TRUE(Probe::PlaceFileBytes(*d, file).ok());
  return d;
}

DecoderWork& Work(ImqDecoder& d) { return Probe::Work(d); }

TEST(ReadNextRecord, OddLengthsSkipTheirPadByteAndEmptyRecordsAdvanceByTwo) {
  std::vector<uint8_t> file;
  AppendRecord(file, {'a', 'b', 'c'});  // 2 + 3 + pad
  AppendRecord(file, {});               // 2
  AppendRecord(file, {'d', 'e'});       // 2 + 2
  const auto d = WithFile(file);

  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 3);
  EXPECT_EQ(Work(*d).RecordCursor, 6);  // c + 3 + n
  EXPECT_EQ(0, std::memcmp(Work(*d).RecordBuffer.data(), "abc", 3));
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 0);
  EXPECT_EQ(Work(*d).RecordCursor, 8);
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 2);
  EXPECT_EQ(Work(*d).RecordCursor, 12);
  EXPECT_EQ(0, std::memcmp(Work(*d).RecordBuffer.data(), "de", 2));
  // Past the file's end the zero-filled buffer reads as empty records.
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 0);
  EXPECT_EQ(Work(*d).RecordCursor, 14);
}

TEST(ReadNextRecord, RecordsReachingPastTheBufferReadZerosThere) {
  // A length field in the last two bytes of the buffer promises 65535 bytes it does not
  // have; the cursor still moves by the length field, and nothing outside is read.
  std::vector<uint8_t> file(kRasterBytes, 0x41);
  file[kRasterBytes - 2] = 0xFF;
  file[kRasterBytes - 1] = 0xFF;
  const auto d = WithFile(file);
  Work(*d).RecordCursor = kRasterBytes - 2;
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 65535);
  EXPECT_EQ(Work(*d).RecordCursor, int64_t{kRasterBytes} + 65535 + 1);
  EXPECT_TRUE(std::all_of(Work(*d).RecordBuffer.begin(), Work(*d).RecordBuffer.end(), [](uint8_t b) { return b == 0; }));

  // A length field that is itself half outside reads its missing byte as zero.
  Work(*d).RecordCursor = kRasterBytes - 1;
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 0xFF);
  // And one wholly outside is an empty record.
  Work(*d).RecordCursor = int64_t{kRasterBytes} + 1000;
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 0);
}

TEST(ReadNextRecord, LongRecordFillsRecordBufferAndMovesByItsLength) {
  std::vector<uint8_t> data(6001);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i % 251);
  std::vector<uint8_t> file;
  AppendRecord(file, data);
  AppendRecord(file, {'x'});
  const auto d = WithFile(file);
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 6001);
  EXPECT_EQ(0, std::memcmp(Work(*d).RecordBuffer.data(), data.data(), kRecordBufferBytes));
  Probe::ReadNextRecord(*d);
  EXPECT_EQ(Work(*d).RecordLength, 1);
  EXPECT_EQ(Work(*d).RecordBuffer[0], 'x');
}

struct LabelNumberCase {
  const char* name;
  std::string line;
  int32_t digits;
  int32_t expected;
};

class ReadLabelNumber : public ::testing::TestWithParam<LabelNumberCase> {};

TEST_P(ReadLabelNumber, ReadsTheDigitsAfterTheLastEqualsSign) {
  const LabelNumberCase& c = GetParam();
  ClassicLabel classic;
  std::memset(classic.text.data(), ' ', classic.text.size());
  std::memcpy(classic.text.data() + 5 * kLabelLineChars, c.line.data(), std::min<size_t>(c.line.size(), 160));
  EXPECT_EQ(classic.Number(6, c.digits), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadLabelNumber,
    ::testing::Values(
        LabelNumberCase{"TwoDigits", "LABEL_RECORDS = 42", 2, 42},
        LabelNumberCase{"TwoDigitsOfAThreeDigitValue", "LABEL_RECORDS = 100", 2, 10},
        LabelNumberCase{"FourDigitsFollowedByBlanks", "^IMAGE = 57  ", 4, 57},
        LabelNumberCase{"LeadingZeros", "^IMAGE = 0057", 4, 57},
        LabelNumberCase{"FiveDigitsReadAsFour", "^IMAGE = 10000", 4, 1000},
        LabelNumberCase{"NonDigitsInsideAreSkipped", "^IMAGE = 1x2", 4, 12},
        LabelNumberCase{"NoBlankAfterEquals", "^IMAGE =1121", 4, 121},
        LabelNumberCase{"NoEqualsSign", "LABEL_RECORDS 60", 2, 0},
        LabelNumberCase{"NoDigitTwoPlacesOn", "LABEL_RECORDS = ?6", 2, 6},
        LabelNumberCase{"LaterEqualsStartsAgain", "A = 12 B = 34", 2, 34},
        LabelNumberCase{"LaterEqualsWithoutDigitKeepsTheNumber", "A = 12 B = x", 2, 12},
        LabelNumberCase{"LaterEqualsWithoutDigitGoesOnWithIt", "A = 12 =xx5", 2, 125},
        // "=" at position 78: positions 80 (a zero byte) and 81 on, in the next line.
        LabelNumberCase{"EqualsAtTheLastTextPosition", std::string(77, ' ') + "=  " + "7", 2, 7}),
    testing::CaseName());

TEST(DecodeImqFile, LabelRecordsKeepSeventyEightCharactersAndEmptyOnesStayBlank) {
  std::vector<std::string> label = testing::StandardLabel(20);
  label[2] = std::string(100, 'Q');
  label[3] = "";
  testing::ImqFixture fixture{std::vector<uint8_t>(kPictureSamples, 9), label, {}, 0};
  const Picture p = testing::Decoded(testing::WriteImq(fixture));
  EXPECT_EQ(std::string(p.classic.Line(3)), std::string(78, 'Q'));
  EXPECT_EQ(std::string(p.classic.Line(4)), std::string(78, ' '));
  EXPECT_EQ(p.classic.line_count, 20);
  EXPECT_EQ(p.classic.image_start_record, 24);
  // The label model keeps the long record whole.
  ASSERT_GE(p.label.records().size(), 3u);
  EXPECT_EQ(p.label.records()[2].substr(0, 100), std::string(100, 'Q'));
}

// Line 6 may name more label lines than the block holds ("= 12 =xx5" reads as 125): the
// first 100 are read into it and nothing past it is written (the label fuzz target found a
// file that wrote past LabelText).
TEST(ReadImqLabel, LineCountPastTheBlockReadsTheBlockOnly) {
  std::vector<std::string> label = testing::StandardLabel(99);
  for (int k = 100; k <= 130; ++k) label.push_back("/* LINE " + std::to_string(k) + " */");
  label[98] = "/* LINE 99 */";
  label.back() = "END";
  label[5] = "LABEL_RECORDS = 12 =xx5";
  label[99] = "THE HUNDREDTH LINE";
  label[100] = "THE HUNDRED AND FIRST LINE";
  testing::ImqFixture fixture{std::vector<uint8_t>(kPictureSamples, 9), label, {}, 0};
  const std::vector<uint8_t> file = testing::WriteImq(fixture);
  const auto d = WithFile(file);
  ASSERT_TRUE(Probe::ReadImqLabel(*d).ok());
  const ClassicLabel& classic = Probe::Classic(*d);
  EXPECT_EQ(classic.line_count, 125);
  EXPECT_EQ(std::string(classic.Line(100)).substr(0, 18), "THE HUNDREDTH LINE");
  EXPECT_EQ(std::string(classic.Line(1)).substr(0, 8), label[0].substr(0, 8));
  EXPECT_EQ(classic.Lines().size(), static_cast<size_t>(kLabelLines));
  // The label read by itself says the same.
  const LabelAndLayout alone = ReadImqLabel(file);
  EXPECT_EQ(alone.classic.line_count, 125);
  EXPECT_EQ(alone.classic.text, classic.text);
}

TEST(DecodeImqFile, LabelWithoutLineCountTakesPictureFromRecordOne) {
  // With no count on line 6 nothing is label, line 12 is blank, the histogram comes from
  // records 2 and 3 and the picture lines from record 1 on.
  std::vector<uint8_t> file;
  std::vector<uint8_t> line_record{77};  // a single byte: first sample only
  AppendRecord(file, line_record);
  std::vector<uint8_t> histogram(2044, 0);
  histogram[4 * 255] = 5;  // symbol 256 (no change)
  histogram[4 * 254] = 1;  // symbol 255
  AppendRecord(file, std::vector<uint8_t>(histogram.begin(), histogram.begin() + 1204));
  AppendRecord(file, std::vector<uint8_t>(histogram.begin() + 1204, histogram.end()));
  const Picture p = testing::Decoded(file);
  EXPECT_EQ(p.classic.line_count, 0);
  EXPECT_EQ(p.classic.image_start_record, 0);
  ASSERT_EQ(p.samples.size(), static_cast<size_t>(kPictureSamples));
  EXPECT_EQ(p.samples[0], 77);  // line 0 from record 1
  EXPECT_EQ(p.samples[kLineLength], 0);  // record 2 is histogram data: first byte 0
}

}  // namespace
}  // namespace tessaroy
