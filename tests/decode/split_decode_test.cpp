// A picture's lines decoded on two threads: the first thread takes lines from the top, the
// second from the bottom, as far as each of them owes nothing to the line before it, and
// they meet wherever they are. Whatever the records near the meeting point are like (empty,
// short, past the file's end), and wherever it falls, the decode must be the one the single
// thread and the literal walk give, down to the state the next file starts from.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "decode/imq_decoder.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::Work;

// The file with record `record` (from 1) cut to its first `keep` bytes.
std::vector<uint8_t> WithShortRecord(const std::vector<uint8_t>& file, size_t record, size_t keep) {
  std::vector<std::vector<uint8_t>> records = testing::SplitRecords(file, SIZE_MAX);
  records.at(record - 1).resize(keep);
  std::vector<uint8_t> out;
  for (const auto& r : records) testing::AppendRecord(out, r);
  return out;
}

struct SplitCase {
  const char* name;
  const char* sample;
  size_t first_line_record;  // the record of the picture's first line
  int32_t lines;
  // Changes the sample around line `split` (lines / 2, where the middle meeting point lies).
  std::vector<uint8_t> (*change)(const std::vector<uint8_t>& file, size_t split_record);
};

void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.name; }

std::vector<uint8_t> Unchanged(const std::vector<uint8_t>& file, size_t) { return file; }
std::vector<uint8_t> EmptyAtSplit(const std::vector<uint8_t>& file, size_t at) {
  return testing::WithEmptyRecord(file, at);
}
std::vector<uint8_t> EmptyAfterSplit(const std::vector<uint8_t>& file, size_t at) {
  return testing::WithEmptyRecord(file, at + 1);
}
std::vector<uint8_t> EmptyBeforeSplit(const std::vector<uint8_t>& file, size_t at) {
  return testing::WithEmptyRecord(file, at - 1);
}
// Four bytes: the line runs out and keeps most of the line before it.
std::vector<uint8_t> ShortAtSplit(const std::vector<uint8_t>& file, size_t at) {
  return WithShortRecord(file, at, 4);
}
std::vector<uint8_t> ShortLater(const std::vector<uint8_t>& file, size_t at) {
  return WithShortRecord(WithShortRecord(file, at + 7, 4), at + 8, 1);
}
std::vector<uint8_t> ShortLastLine(const std::vector<uint8_t>& file, size_t) {
  const size_t records = testing::SplitRecords(file, SIZE_MAX).size();
  return WithShortRecord(file, records, 10);
}
// The file ends inside the second half: the later lines' records lie past its end.
std::vector<uint8_t> CutInSecondHalf(const std::vector<uint8_t>& file, size_t at) {
  const auto records = testing::SplitRecords(file, at + 20);
  std::vector<uint8_t> out;
  for (const auto& r : records) testing::AppendRecord(out, r);
  out.resize(out.size() - 5);
  return out;
}

std::unique_ptr<ImqDecoder> Decoder(LineDecoder how, int32_t threads) {
  auto d = std::make_unique<ImqDecoder>();
  d->line_decoder = how;
  d->line_threads = threads;
  return d;
}

void Decode(ImqDecoder& d, const std::vector<uint8_t>& file) {
  ASSERT_TRUE(d.PlaceFileBytes(file).ok());
  const Status status = d.DecodeImqFile();
  ASSERT_TRUE(status.ok()) << status.reason();
}

// Everything a decode gives and leaves behind for the next file, compared.
void ExpectSameDecode(const ImqDecoder& a, const ImqDecoder& b, const std::string& what) {
  SCOPED_TRACE(what);
  for (int64_t k = 0; k < kPictureSamples; ++k) {
    if (a.DecodedImage[k] != b.DecodedImage[k]) {
      ADD_FAILURE() << "pictures differ first at sample " << k << " (line " << k / a.ImageWidth << ")";
      break;
    }
  }
  EXPECT_EQ(a.ValueHistogram, b.ValueHistogram);
  EXPECT_EQ(a.PictureSampleSum, b.PictureSampleSum);
  EXPECT_EQ(a.LinesInFile, b.LinesInFile);
  EXPECT_EQ(a.ShortLines, b.ShortLines);
  EXPECT_EQ(a.LongLines, b.LongLines);
  const DecoderWork& wa = Work(a);
  const DecoderWork& wb = Work(b);
  EXPECT_EQ(wa.LineSamples, wb.LineSamples);
  EXPECT_EQ(wa.RecordCursor, wb.RecordCursor);
  EXPECT_EQ(wa.RecordLength, wb.RecordLength);
  EXPECT_EQ(wa.DecodedLineValues, wb.DecodedLineValues);
  EXPECT_EQ(wa.DecodedLineBytes, wb.DecodedLineBytes);
  // What the next file may read of the last record: its bytes.
  const auto n = static_cast<size_t>(std::clamp(wa.RecordLength, 0, kRecordBufferBytes));
  EXPECT_EQ(std::memcmp(wa.RecordBuffer.data(), wb.RecordBuffer.data(), n), 0);
  EXPECT_EQ(std::memcmp(wa.CompressedLine.data(), wb.CompressedLine.data(), n), 0);
}

// Where the two threads meet: wherever their speeds take them, or placed: at the first
// line (the second thread takes every line it can, from the bottom), or in the middle,
// the line the cases change the records around.
enum class Meeting { kWherever, kFirstLine, kMiddle };

void PrintTo(Meeting m, std::ostream* os) {
  *os << (m == Meeting::kWherever ? "Wherever" : m == Meeting::kFirstLine ? "FirstLine" : "Middle");
}

class SplitDecode : public ::testing::TestWithParam<std::tuple<SplitCase, Meeting>> {};

TEST_P(SplitDecode, GivesTheOneThreadDecodeAndLeavesTheSameState) {
  const auto& [c, meeting] = GetParam();
  const size_t split_record = c.first_line_record + static_cast<size_t>(c.lines / 2);
  const std::vector<uint8_t> file = c.change(testing::ReadBytes(testing::SamplePath(c.sample)), split_record);
  auto split = Decoder(LineDecoder::kTable, 2);
  if (meeting != Meeting::kWherever) {
    testing::DecoderProbe::SetMeetingLine(*split, meeting == Meeting::kFirstLine ? 0 : c.lines / 2);
  }
  auto single = Decoder(LineDecoder::kTable, 1);
  auto walk = Decoder(LineDecoder::kWalk, 1);
  for (ImqDecoder* d : {split.get(), single.get(), walk.get()}) Decode(*d, file);
  ASSERT_EQ(split->ImageHeight, c.lines);
  ExpectSameDecode(*split, *single, "two threads against one");
  ExpectSameDecode(*split, *walk, "two threads against the walk");

  // The viewer decodes the next file on what the last one left: one whose lines are all
  // short shows it.
  std::array<int32_t, 511> spread{};
  for (size_t i = 200; i < 312; ++i) spread[i] = static_cast<int32_t>(1 + i % 7);
  const std::vector<uint8_t> next = testing::CompactImq(12, spread, 3);
  for (ImqDecoder* d : {split.get(), walk.get()}) Decode(*d, next);
  ExpectSameDecode(*split, *walk, "the next file, after two threads and after the walk");
}

constexpr size_t kVikingFirstLine = 1121;
constexpr size_t kNeptuneFirstLine = 62;

INSTANTIATE_TEST_SUITE_P(
    Records, SplitDecode,
    ::testing::Combine(::testing::Values(SplitCase{"Viking", "F429A13.IMQ", kVikingFirstLine, 1056, Unchanged},
                      SplitCase{"VikingEmptyAtSplit", "F429A13.IMQ", kVikingFirstLine, 1056, EmptyAtSplit},
                      SplitCase{"VikingEmptyAfterSplit", "F429A13.IMQ", kVikingFirstLine, 1056, EmptyAfterSplit},
                      SplitCase{"VikingEmptyBeforeSplit", "F429A13.IMQ", kVikingFirstLine, 1056, EmptyBeforeSplit},
                      SplitCase{"VikingShortAtSplit", "F429A13.IMQ", kVikingFirstLine, 1056, ShortAtSplit},
                      SplitCase{"VikingShortLater", "F429A13.IMQ", kVikingFirstLine, 1056, ShortLater},
                      SplitCase{"VikingShortLastLine", "F429A13.IMQ", kVikingFirstLine, 1056, ShortLastLine},
                      SplitCase{"VikingCutInSecondHalf", "F429A13.IMQ", kVikingFirstLine, 1056, CutInSecondHalf},
                      // Lines of 836 values of which the picture keeps 800.
                      SplitCase{"Neptune", "c0896631.imq", kNeptuneFirstLine, 800, Unchanged},
                      SplitCase{"NeptuneShortAtSplit", "c0896631.imq", kNeptuneFirstLine, 800, ShortAtSplit},
                      SplitCase{"NeptuneShortLastLine", "c0896631.imq", kNeptuneFirstLine, 800, ShortLastLine}),
                       ::testing::Values(Meeting::kWherever, Meeting::kFirstLine, Meeting::kMiddle)),
    [](const ::testing::TestParamInfo<std::tuple<SplitCase, Meeting>>& test) {
      std::ostringstream meeting;
      PrintTo(std::get<1>(test.param), &meeting);
      return std::string(std::get<0>(test.param).name) + "_Meeting" + meeting.str();
    });

}  // namespace
}  // namespace tessaroy
