// Mutation sweep: every bit flip and every cut of a tiny file, and a spread of flips and
// cuts of a real picture. Each case must decode, the table (DecodeImq with the viewer's
// CarryOver) and the walk (a decoder of its own, through the probe) in agreement, or fail
// with a reason and leave the previous picture alone; under the sanitizers a read or write
// out of bounds fails the test on the spot.
//
// The tiny file is as small as a complete file gets: empty label records except lines 6
// and 12, an eight-byte histogram (the counts of symbols 1 and 2, so every sample costs
// one bit) and 1,056 two-byte line records: 4,270 bytes in all.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "render/image_state.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::AppendRecord;

std::vector<uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

struct TinyFile {
  std::vector<uint8_t> bytes;
  size_t lines_start = 0;  // offset of the first line record's length field
};

TinyFile MakeTinyFile() {
  TinyFile t;
  for (int k = 1; k <= 12; ++k) {
    if (k == 6) {
      AppendRecord(t.bytes, Text("= 12"));  // label records
    } else if (k == 12) {
      AppendRecord(t.bytes, Text("= 16"));  // first line: label, spare, two histogram records
    } else {
      AppendRecord(t.bytes, {});
    }
  }
  AppendRecord(t.bytes, {});                           // spare record
  AppendRecord(t.bytes, {3, 0, 0, 0, 1, 0, 0, 0});     // symbol 1 (step -1): 3, symbol 2 (step -2): 1
  AppendRecord(t.bytes, {});                           // second histogram record
  t.lines_start = t.bytes.size();
  for (int line = 0; line < kLineCount; ++line) {
    AppendRecord(t.bytes, {static_cast<uint8_t>(line), static_cast<uint8_t>(0x5A ^ line)});
  }
  return t;
}

// The table and the walk kept across the cases, as the viewer keeps its carry-over:
// whatever a case leaves behind meets the next.
class Sweep {
 public:
  Sweep() { Probe::SetLineDecoder(*walk_, LineDecoder::kWalk); }

  // Decodes `file` both ways; false (with a note naming the case) on any breach.
  ::testing::AssertionResult Check(std::span<const uint8_t> file, const std::string& what) {
    ++cases_;
    Result<Picture> t = DecodeImq(file, table_);
    const Status w = Probe::DecodeLikeDecodeImq(*walk_, file);
    if (t.ok() != w.ok() || (!t.ok() && t.status().reason() != w.reason())) {
      return ::testing::AssertionFailure() << what << ": decoders disagree: \"" << t.status().reason() << "\" vs \""
                                           << w.reason() << "\"";
    }
    if (t.ok()) {
      ++decoded_;
      if (t->samples != Probe::DecodedImage(*walk_) || t->lines != Probe::LineSources(*walk_)) {
        return ::testing::AssertionFailure() << what << ": table and walk decode different pictures";
      }
      // What the viewer works out from the picture, which stays the walk's picture until
      // another case decodes.
      last_ = std::make_shared<const Picture>(std::move(t).value());
      numbers_.Show(last_);
      if (numbers_.StretchGain < 2 || numbers_.StretchGain > 4 || numbers_.StretchOffsetStep < 0 ||
          numbers_.StretchOffsetStep > 40) {
        return ::testing::AssertionFailure() << what << ": stretch numbers out of range";
      }
    } else {
      // A sentence, or the short one that says the file is empty.
      if (w.reason().size() < 20 && w.reason() != NoPictureReason(0, LabelModel{})) {
        return ::testing::AssertionFailure() << what << ": unclear reason \"" << w.reason() << "\"";
      }
      if (last_ ? Probe::DecodedImage(*walk_) != last_->samples : !Probe::DecodedImage(*walk_).empty()) {
        return ::testing::AssertionFailure() << what << ": a failed decode changed the previous picture";
      }
    }
    return ::testing::AssertionSuccess();
  }

  // Decodes `file` as the viewer does and loads it through the display operation with
  // every switch on.
  ::testing::AssertionResult Render(std::span<const uint8_t> file, const std::string& what) {
    viewer_->DefaultFilterFlags.fill(1);
    viewer_->PrepareLoad();
    Result<Picture> decoded = DecodeImq(file, viewer_carry_);
    std::shared_ptr<const Picture> picture;
    if (decoded.ok()) picture = std::make_shared<const Picture>(std::move(decoded).value());
    bool shown = false;
    const Status s = viewer_->LoadDisplay(picture, nullptr, [&](std::span<const uint8_t> frame) {
      shown = frame.size() == static_cast<size_t>(kFrameBufferBytes) && frame[0] == 'B' && frame[1] == 'M';
    });
    if (s.ok() != shown) return ::testing::AssertionFailure() << what << ": load status and frame disagree";
    if (s.ok() != (picture != nullptr)) return ::testing::AssertionFailure() << what << ": a decoded picture not shown";
    if (viewer_->WorkBuffer.held() || viewer_->FrameBuffer.held()) {
      return ::testing::AssertionFailure() << what << ": the load kept its buffers";
    }
    return ::testing::AssertionSuccess();
  }

  int cases() const { return cases_; }
  int decoded() const { return decoded_; }

 private:
  CarryOver table_;
  std::unique_ptr<ImqDecoder> walk_ = std::make_unique<ImqDecoder>();
  ImageState numbers_;
  std::shared_ptr<const Picture> last_;  // the last case's picture that decoded
  CarryOver viewer_carry_;
  std::unique_ptr<ImageState> viewer_ = std::make_unique<ImageState>();
  int cases_ = 0;
  int decoded_ = 0;
};

std::vector<uint8_t> Flipped(std::vector<uint8_t> file, size_t bit) {
  file[bit / 8] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
  return file;
}

std::span<const uint8_t> Cut(const std::vector<uint8_t>& file, size_t length) { return {file.data(), length}; }

TEST(MutationSweep, TinyFileIsCompleteAndDecodes) {
  const TinyFile t = MakeTinyFile();
  EXPECT_EQ(t.bytes.size(), 4270u);
  const Result<Picture> d = DecodeImq(t.bytes);
  ASSERT_TRUE(d.ok()) << d.status().reason();
  EXPECT_EQ(d->classic.line_count, 12);
  EXPECT_EQ(d->classic.image_start_record, 16);
  EXPECT_EQ(d->CountLines(LineSource::kShortRecord), kLineCount);
  // Line 3: first sample 3, then 0x5A ^ 3 = 0101 1001. The rarer symbol 2 takes the 0
  // branch: steps -2, -1, -2, -1, -1, -2, -2, -1 from 3.
  const uint8_t* line3 = d->Line(3).data();
  const std::vector<uint8_t> expected = {3, 1, 0, 254, 253, 252, 250, 248, 247};
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), line3));
}

// Every bit of the label, spare and histogram records and of the first and last two line
// records; a stride of 11 bits over the other line records, whose bits all take the same
// path (a flip there only changes the samples of one line). Each case costs a full decode
// twice, so all 34,160 bits would take minutes under the sanitizers.
std::vector<size_t> TinyFileBits(const TinyFile& t) {
  const size_t total = t.bytes.size() * 8;
  const size_t lines_from = t.lines_start * 8 + 2 * 32;
  const size_t lines_to = total - 2 * 32;
  std::vector<size_t> bits;
  for (size_t bit = 0; bit < total; ++bit) {
    if (bit < lines_from || bit >= lines_to || (bit - lines_from) % 11 == 0) bits.push_back(bit);
  }
  return bits;
}

TEST(MutationSweep, BitFlipsOfTheTinyFile) {
  const TinyFile t = MakeTinyFile();
  Sweep sweep;
  for (size_t bit : TinyFileBits(t)) {
    const auto file = Flipped(t.bytes, bit);
    ASSERT_TRUE(sweep.Check(file, "bit " + std::to_string(bit)));
    // The label, spare and histogram records steer the decode: render those cases too.
    if (bit < t.lines_start * 8) {
      ASSERT_TRUE(sweep.Render(file, "bit " + std::to_string(bit)));
    }
  }
  EXPECT_GT(sweep.decoded(), 0);
  EXPECT_LT(sweep.decoded(), sweep.cases());  // some flips break the histogram
}

// Every length from empty to whole.
TEST(MutationSweep, EveryCutOfTheTinyFile) {
  const TinyFile t = MakeTinyFile();
  Sweep sweep;
  for (size_t length = 0; length <= t.bytes.size(); ++length) {
    ASSERT_TRUE(sweep.Check(Cut(t.bytes, length), "cut at " + std::to_string(length)));
    if (length <= t.lines_start + 8) {
      ASSERT_TRUE(sweep.Render(Cut(t.bytes, length), "cut at " + std::to_string(length)));
    }
  }
  EXPECT_GT(sweep.decoded(), 0);
}

// Line records of the longest length until the file runs past the 2,100,000 bytes that are
// read: the last record read is cut by that limit and the records behind it lie beyond
// it. The file must decode exactly as its first 2,100,000 bytes do, both ways.
TEST(MutationSweep, RecordsRunningPastTheReadLimit) {
  const TinyFile t = MakeTinyFile();
  std::vector<uint8_t> file(t.bytes.begin(), t.bytes.begin() + static_cast<std::ptrdiff_t>(t.lines_start));
  std::vector<uint8_t> record(static_cast<size_t>(kMaxRecordBytes));
  uint32_t x = 1;
  while (file.size() < static_cast<size_t>(kRasterBytes) + 200'000) {
    for (uint8_t& b : record) {
      x = x * 1103515245u + 12345u;
      b = static_cast<uint8_t>(x >> 24);
    }
    AppendRecord(file, record);
  }
  const std::vector<uint8_t> read_part(file.begin(), file.begin() + kRasterBytes);

  Sweep sweep;
  ASSERT_TRUE(sweep.Check(file, "the long file"));
  const Result<Picture> whole = DecodeImq(file);
  const Result<Picture> cut = DecodeImq(read_part);
  ASSERT_TRUE(whole.ok());
  ASSERT_TRUE(cut.ok());
  EXPECT_TRUE(whole->samples == cut->samples);
  EXPECT_EQ(whole->lines, cut->lines);
  // 32 records fit whole; the 33rd (line 32) is cut, and every record after it lies
  // beyond the limit, reads as empty and repeats line 32. None of those is in the file.
  EXPECT_EQ(whole->LinesInFile(), 32);
  const auto line = [&](int n) { return whole->Line(n).data(); };
  EXPECT_FALSE(std::equal(line(31), line(32), line(32)));
  for (int n : {33, 500, kLineCount - 1}) EXPECT_TRUE(std::equal(line(32), line(33), line(n))) << n;
  ASSERT_TRUE(sweep.Render(file, "the long file"));
}

// Offsets of every record's length field in a real file.
std::vector<size_t> RecordStarts(const std::vector<uint8_t>& file) {
  std::vector<size_t> starts;
  for (size_t at = 0; at + 2 <= file.size();) {
    starts.push_back(at);
    const size_t n = file[at] + 256u * file[at + 1];
    at += 2 + n + n % 2;
  }
  return starts;
}

class RealFileSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = testing::ReadBytes(testing::SamplePath("F429A13.IMQ"));
    starts_ = RecordStarts(file_);
    // 60 label records, one spare, two histogram records, then 1,056 lines from record 1121.
    ASSERT_GE(starts_.size(), 1120u + 1056u);
  }
  std::vector<uint8_t> file_;
  std::vector<size_t> starts_;
  Sweep sweep_;
};

TEST_F(RealFileSweep, SpreadOfBitFlips) {
  // Every bit of the length fields that frame the label, the histogram and the first
  // line, of the numbers on label lines 6 and 12 and of the first histogram counts; then a
  // stride over the whole file. A case is a full decode of a real picture, twice.
  std::vector<size_t> bits;
  const auto all_bits = [&bits](size_t from_byte, size_t to_byte) {
    for (size_t b = from_byte * 8; b < to_byte * 8; ++b) bits.push_back(b);
  };
  for (size_t record : {0, 1, 5, 11, 59, 60, 61, 62, 1120, 1121}) all_bits(starts_[record], starts_[record] + 2);
  for (size_t record : {5, 11}) {
    const uint8_t* data = file_.data() + starts_[record] + 2;
    const uint8_t* eq = std::find(data, data + (starts_[record + 1] - starts_[record] - 2), uint8_t{'='});
    const auto at = static_cast<size_t>(eq - file_.data());
    all_bits(at, at + 7);
  }
  all_bits(starts_[61] + 2 + 4 * 250, starts_[61] + 2 + 4 * 262);  // counts of steps -6..+5
  for (size_t b = 5; b < file_.size() * 8; b += 16381) bits.push_back(b);
  for (size_t bit : bits) ASSERT_TRUE(sweep_.Check(Flipped(file_, bit), "bit " + std::to_string(bit)));
  EXPECT_GT(sweep_.decoded(), 0);
  EXPECT_LT(sweep_.decoded(), sweep_.cases());
}

TEST_F(RealFileSweep, CutsInsideLabelHistogramAndLastLine) {
  const size_t last = starts_[1120 + 1055];
  const struct {
    const char* where;
    size_t from, to, stride;
  } ranges[] = {
      {"label", 0, starts_[60], 97},
      {"label line 6", starts_[5], starts_[6] + 1, 1},
      {"label line 12", starts_[11], starts_[12] + 1, 1},
      {"histogram", starts_[61], starts_[63] + 1, 61},
      {"histogram record boundaries", starts_[62] - 3, starts_[62] + 4, 1},
      {"lines", starts_[1120], last, 4099},
      {"last line", last, file_.size() + 1, 1},
  };
  for (const auto& r : ranges) {
    for (size_t length = r.from; length < std::min(r.to, file_.size() + 1); length += r.stride) {
      ASSERT_TRUE(sweep_.Check(Cut(file_, length), std::string(r.where) + ": cut at " + std::to_string(length)));
    }
  }
  // A cut inside the label or the histogram, rendered once each.
  ASSERT_TRUE(sweep_.Render(Cut(file_, starts_[30] + 5), "cut in label"));
  ASSERT_TRUE(sweep_.Render(Cut(file_, starts_[62] + 100), "cut in histogram"));
  ASSERT_TRUE(sweep_.Render(Cut(file_, last + 10), "cut in last line"));
}

}  // namespace
}  // namespace tessaroy
