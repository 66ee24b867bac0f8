// What one decode leaves for the next. DecodeImq(bytes) decodes every file as if it were the
// first; a CarryOver gives the viewer's carry-over (the last line's samples, the
// last image record) exactly as one decoder decoding file after file has it; and
// ResetCarryOver returns a used decoder to a new one's state without new memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoded_file.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::ReadBytes;
using testing::SamplePath;

// Three code bytes a line record (at most 24 values): the rest of every line, the first
// one's too, stays from the line before. With `label_lines` 12 the label's line 12 is its
// END, so the picture's lines start at record 1: the label's records, the spare one and
// the histogram's are its first lines.
std::vector<uint8_t> ShortLinesFile(int label_lines) {
  std::array<int32_t, 511> spread{};
  for (size_t i = 200; i < 312; ++i) spread[i] = static_cast<int32_t>(1 + i % 7);
  return testing::CompactImq(label_lines, spread, 3);
}

// Samples from here on in a line of the short_lines file are never decoded.
constexpr int32_t kShortLineDecoded = 1 + 24;

// Files that each leave something behind that the next decode reads when it is not reset.
const std::map<std::string, std::vector<uint8_t>>& Files() {
  static const auto* files = [] {
    auto* f = new std::map<std::string, std::vector<uint8_t>>;
    const std::vector<uint8_t> viking = ReadBytes(SamplePath("F429A13.IMQ"));
    (*f)["viking"] = viking;
    // Record 1121 is the first picture line: empty, it starts from the last record and the
    // line samples that were there before.
    (*f)["empty_first_line"] = testing::WithEmptyRecord(viking, 1121);
    // An all-black picture: its histogram has a single grey level.
    testing::ImqFixture black;
    black.raster.assign(kPictureSamples, 0);
    std::array<int32_t, 511> counts{};
    counts[255] = 1000;  // step 0
    counts[254] = 1;     // step +1, never used
    black.counts = counts;
    (*f)["black"] = testing::WriteImq(black);
    (*f)["voyager"] = ReadBytes(SamplePath("c0896631.imq"));
    (*f)["short_lines"] = ShortLinesFile(20);
    (*f)["label_as_lines"] = ShortLinesFile(12);
    return f;
  }();
  return *files;
}

Picture Alone(const std::string& name) { return testing::Decoded(Files().at(name)); }

// Everything a picture holds, compared; the first difference named.
::testing::AssertionResult SamePicture(const Picture& a, const Picture& b) {
  if (a.width != b.width || a.height != b.height) {
    return ::testing::AssertionFailure() << a.width << " x " << a.height << " against " << b.width << " x " << b.height;
  }
  if (a.samples != b.samples) {
    for (size_t k = 0;; ++k) {
      if (a.samples[k] != b.samples[k]) {
        return ::testing::AssertionFailure() << "pictures differ first at line " << k / a.width << ", column "
                                             << k % a.width;
      }
    }
  }
  if (a.lines != b.lines) return ::testing::AssertionFailure() << "line sources differ";
  if (a.histogram != b.histogram || a.sample_sum != b.sample_sum) {
    return ::testing::AssertionFailure() << "histograms or sums differ";
  }
  if (a.classic.text != b.classic.text || a.classic.line_count != b.classic.line_count ||
      a.classic.image_start_record != b.classic.image_start_record) {
    return ::testing::AssertionFailure() << "classic labels differ";
  }
  if (a.label.records() != b.label.records()) return ::testing::AssertionFailure() << "labels differ";
  if (a.layout != b.layout || a.layout_problem != b.layout_problem) {
    return ::testing::AssertionFailure() << "layouts differ";
  }
  if (a.file_bytes != b.file_bytes || a.problems.size() != b.problems.size()) {
    return ::testing::AssertionFailure() << "file sizes or problems differ";
  }
  return ::testing::AssertionSuccess();
}

// What one decoder gives for the last of `names` decoded one after the other, reset between
// them or not, with the line decoder `how`, as a picture.
Picture OneDecoder(const std::vector<std::string>& names, bool reset_between, LineDecoder how) {
  auto d = std::make_unique<ImqDecoder>();
  Probe::SetLineDecoder(*d, how);
  for (size_t i = 0; i < names.size(); ++i) {
    if (reset_between && i > 0) Probe::ResetCarryOver(*d);
    EXPECT_TRUE(Probe::PlaceFileBytes(*d, Files().at(names[i])).ok());
    const Status status = Probe::DecodeImqFile(*d);
    EXPECT_TRUE(status.ok()) << names[i] << ": " << status.reason();
  }
  Picture p;
  p.width = Probe::Layout(*d).samples;
  p.height = Probe::Layout(*d).lines;
  p.samples = Probe::DecodedImage(*d);
  p.lines = Probe::LineSources(*d);
  p.histogram = Probe::ValueHistogram(*d);
  p.sample_sum = Probe::PictureSampleSum(*d);
  p.classic = Probe::Classic(*d);
  p.label = Probe::Label(*d);
  p.layout = Probe::Layout(*d);
  p.layout_problem = Probe::LayoutProblem(*d);
  p.file_bytes = Probe::FileBytes(*d);
  return p;
}

// The last of `names` decoded with one CarryOver.
Picture Carried(const std::vector<std::string>& names) {
  CarryOver carry;
  Picture last;
  for (const std::string& name : names) {
    Result<Picture> p = DecodeImq(Files().at(name), carry);
    EXPECT_TRUE(p.ok()) << name << ": " << p.status().reason();
    if (p.ok()) last = std::move(p).value();
  }
  return last;
}

struct Pair {
  std::string before;
  std::string file;
};
void PrintTo(const Pair& pair, std::ostream* os) { *os << pair.before << " then " << pair.file; }

std::vector<Pair> AllPairs() {
  std::vector<Pair> pairs;
  for (const auto& [before, unused_b] : Files()) {
    for (const auto& [file, unused_f] : Files()) {
      if (before != file) pairs.push_back({before, file});
    }
  }
  return pairs;
}

class AfterAnotherFile : public ::testing::TestWithParam<Pair> {};

TEST_P(AfterAnotherFile, DecodesAsAloneWithoutACarryOver) {
  const Picture alone = Alone(GetParam().file);
  ASSERT_TRUE(DecodeImq(Files().at(GetParam().before)).ok());
  EXPECT_TRUE(SamePicture(alone, testing::Decoded(Files().at(GetParam().file))));
  // One decoder reset between the files, as the fuzz targets reuse one.
  Picture reset = OneDecoder({GetParam().before, GetParam().file}, true, LineDecoder::kTable);
  reset.problems = alone.problems;  // the picture's own, not the decoder's
  EXPECT_TRUE(SamePicture(alone, reset));
}

// The viewer's CarryOver gives, with the table decoder, what one decoder decoding the files
// one after the other gives with the literal walk.
TEST_P(AfterAnotherFile, WithACarryOverAsOneDecoderWalkingBoth) {
  const Picture carried = Carried({GetParam().before, GetParam().file});
  Picture walked = OneDecoder({GetParam().before, GetParam().file}, false, LineDecoder::kWalk);
  walked.problems = carried.problems;
  EXPECT_TRUE(SamePicture(carried, walked));
}

INSTANTIATE_TEST_SUITE_P(Files, AfterAnotherFile, ::testing::ValuesIn(AllPairs()),
                         [](const ::testing::TestParamInfo<Pair>& test) {
                           return test.param.before + "_then_" + test.param.file;
                         });

// The viewer's carry-over, said in samples: an empty first line record starts from the
// last record and line of the file before, and a line its record does not reach keeps the
// samples of the line before, the first line those of the last picture's last line. With
// the viewer's CarryOver that is the Viking picture's last line; decoded alone, zeros.
TEST(CarryOver, AnEmptyFirstRecordRepeatsTheLastLineOfTheFileBefore) {
  const std::vector<uint8_t> known = ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  ASSERT_EQ(known.size(), static_cast<size_t>(kPictureSamples));
  const std::vector<uint8_t> last_line(known.end() - kLineLength, known.end());

  const Picture carried = Carried({"viking", "empty_first_line"});
  ASSERT_EQ(carried.samples.size(), known.size());
  const auto line0 = carried.Line(0);
  EXPECT_TRUE(std::equal(line0.begin(), line0.end(), last_line.begin()));
  EXPECT_EQ(carried.lines[0], LineSource::kShortRecord);
  // Every later line is its own record's, as in the file the line was emptied in.
  EXPECT_TRUE(std::equal(known.begin() + kLineLength, known.end(), carried.samples.begin() + kLineLength));
  EXPECT_EQ(carried.CountLines(LineSource::kDecoded), kLineCount - 1);

  const Picture alone = Alone("empty_first_line");
  const auto alone0 = alone.Line(0);
  EXPECT_TRUE(std::all_of(alone0.begin(), alone0.end(), [](uint8_t v) { return v == 0; }));
  EXPECT_EQ(alone.lines[0], LineSource::kShortRecord);
  EXPECT_TRUE(std::equal(known.begin() + kLineLength, known.end(), alone.samples.begin() + kLineLength));
}

TEST(CarryOver, ShortRecordsKeepTheLastPicturesLastLineDownThePicture) {
  const std::vector<uint8_t> known = ReadBytes(testing::TestDataPath("F429A13.decoded.raw"));
  const std::vector<uint8_t> last_line(known.end() - kLineLength, known.end());
  const Picture carried = Carried({"viking", "short_lines"});
  const Picture alone = Alone("short_lines");
  ASSERT_EQ(carried.height, kLineCount);
  EXPECT_EQ(carried.CountLines(LineSource::kShortRecord), kLineCount);
  EXPECT_EQ(carried.lines, alone.lines);
  for (int32_t line = 0; line < kLineCount; ++line) {
    const auto c = carried.Line(line);
    const auto a = alone.Line(line);
    ASSERT_TRUE(std::equal(c.begin() + kShortLineDecoded, c.end(), last_line.begin() + kShortLineDecoded)) << line;
    ASSERT_TRUE(std::all_of(a.begin() + kShortLineDecoded, a.end(), [](uint8_t v) { return v == 0; })) << line;
    // The decoded samples are the file's own either way.
    ASSERT_TRUE(std::equal(c.begin(), c.begin() + 2, a.begin())) << line;
  }
}

// A file that gives no picture in between changes nothing that is carried over.
TEST(CarryOver, AFileWithoutAPictureInBetweenCarriesNothing) {
  CarryOver carry;
  ASSERT_TRUE(DecodeImq(Files().at("viking"), carry).ok());
  EXPECT_FALSE(DecodeImq(testing::CompactImq(12, {}, 3), carry).ok());
  EXPECT_FALSE(DecodeImq(std::vector<uint8_t>{}, carry).ok());
  const Result<Picture> after = DecodeImq(Files().at("empty_first_line"), carry);
  ASSERT_TRUE(after.ok());
  EXPECT_TRUE(SamePicture(*after, Carried({"viking", "empty_first_line"})));
}

// Without the reset (the viewer's way) these files do show what came before: the cases
// above would hold for any decoder otherwise.
TEST(CarryOver, TheseFilesShowWhatCameBefore) {
  for (const char* file : {"empty_first_line", "short_lines", "label_as_lines"}) {
    EXPECT_FALSE(SamePicture(Alone(file), Carried({"viking", file}))) << file;
    EXPECT_FALSE(SamePicture(Alone(file), Carried({"voyager", file}))) << file;
  }
}

TEST(ResetCarryOver, LeavesTheWorkingStateOfANewDecoderInTheSameMemory) {
  auto used = std::make_unique<ImqDecoder>();
  for (const char* name : {"viking", "short_lines"}) {
    ASSERT_TRUE(Probe::PlaceFileBytes(*used, Files().at(name)).ok());
    ASSERT_TRUE(Probe::DecodeImqFile(*used).ok());
  }
  const DecoderWork& u = Probe::Work(*used);
  const uint8_t* compressed = u.CompressedLine.data();
  const uint8_t* picture = Probe::DecodedImage(*used).data();
  Probe::ResetCarryOver(*used);
  const auto fresh = std::make_unique<ImqDecoder>();
  const DecoderWork& f = Probe::Work(*fresh);

  EXPECT_EQ(u.CompressedLine.data(), compressed);
  EXPECT_EQ(Probe::DecodedImage(*used).data(), picture);
  EXPECT_EQ(u.CompressedLine, f.CompressedLine);
  EXPECT_EQ(u.LineSamples, f.LineSamples);
  EXPECT_EQ(u.RecordBuffer, f.RecordBuffer);
  EXPECT_EQ(u.HistogramBytes, f.HistogramBytes);
  EXPECT_EQ(u.EncodingCounts, f.EncodingCounts);
  EXPECT_EQ(Probe::ValueHistogram(*used), Probe::ValueHistogram(*fresh));
  EXPECT_EQ(Probe::PictureSampleSum(*used), 0u);
  EXPECT_EQ(Probe::Classic(*used).text, Probe::Classic(*fresh).text);
  EXPECT_TRUE(Probe::Label(*used).records().empty());
  EXPECT_EQ(std::memcmp(u.HuffmanNodeTable.data(), f.HuffmanNodeTable.data(), sizeof f.HuffmanNodeTable), 0);
  EXPECT_EQ(std::memcmp(u.PendingList.data(), f.PendingList.data(), sizeof f.PendingList), 0);
  EXPECT_EQ(u.step_cache_.table_of, f.step_cache_.table_of);
  EXPECT_EQ(u.heavy_nodes_, f.heavy_nodes_);
  const auto numbers = [](const ImqDecoder& d) {
    const DecoderWork& w = Probe::Work(d);
    return std::vector<int64_t>{Probe::Classic(d).line_count, Probe::Classic(d).image_start_record,
                                w.RecordCursor, w.RecordLength, w.HuffmanRoot, w.PendingFirst, w.PendingLive,
                                w.DecodedLineValues, w.DecodedLineBytes};
  };
  EXPECT_EQ(numbers(*used), numbers(*fresh));
}

}  // namespace
}  // namespace tessaroy
