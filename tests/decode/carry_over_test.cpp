// ResetCarryOver: a decoder that has decoded other files decodes the next one exactly as a
// new decoder would, without new memory.

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::Work;

using testing::ReadBytes;
using testing::SamplePath;

// Files that each leave something behind that the next decode reads when it is not reset.
const std::map<std::string, std::vector<uint8_t>>& Files() {
  static const auto* files = [] {
    auto* f = new std::map<std::string, std::vector<uint8_t>>;
    const std::vector<uint8_t> viking = ReadBytes(SamplePath("F429A13.IMQ"));
    (*f)["viking"] = viking;
    // Record 1121 is the first picture line: empty, it starts from the last record and the
    // line samples that were there before.
    (*f)["empty_first_line"] = testing::WithEmptyRecord(viking, 1121);
    // An all-black picture: no value reaches either stretch point.
    testing::ImqFixture black;
    black.raster.assign(kPictureSamples, 0);
    std::array<int32_t, 511> counts{};
    counts[255] = 1000;  // step 0
    counts[254] = 1;     // step +1, never used
    black.counts = counts;
    (*f)["black"] = testing::WriteImq(black);
    (*f)["voyager"] = ReadBytes(SamplePath("c0896631.imq"));
    // Three code bytes a line: the rest of every line, the first one's too, stays from
    // the line before.
    std::array<int32_t, 511> spread{};
    for (size_t i = 200; i < 312; ++i) spread[i] = static_cast<int32_t>(1 + i % 7);
    (*f)["short_lines"] = testing::CompactImq(12, spread, 3);
    return f;
  }();
  return *files;
}

std::unique_ptr<ImqDecoder> Decoded(const std::vector<std::string>& names, bool reset_between) {
  auto d = std::make_unique<ImqDecoder>();
  for (size_t i = 0; i < names.size(); ++i) {
    if (reset_between && i > 0) d->ResetCarryOver();
    EXPECT_TRUE(d->PlaceFileBytes(Files().at(names[i])).ok());
    const Status status = d->DecodeImqFile();
    EXPECT_TRUE(status.ok()) << names[i] << ": " << status.reason();
  }
  return d;
}

// Everything a decode gives that the converter reads, compared; the first difference named.
::testing::AssertionResult SameDecode(const ImqDecoder& a, const ImqDecoder& b) {
  if (std::memcmp(a.DecodedImage.data(), b.DecodedImage.data(), kPictureSamples) != 0) {
    for (int32_t k = 0;; ++k) {
      if (a.DecodedImage[k] != b.DecodedImage[k]) {
        return ::testing::AssertionFailure() << "pictures differ first at line " << k / kLineLength
                                             << ", column " << k % kLineLength;
      }
    }
  }
  if (a.LabelText != b.LabelText) return ::testing::AssertionFailure() << "labels differ";
  if (a.ValueHistogram != b.ValueHistogram) return ::testing::AssertionFailure() << "histograms differ";
  const std::array<int32_t, 7> na = {a.LabelLineCount, a.ImageStartRecord, a.LowestCountedValue, a.LowerQuartile,
                                     a.UpperQuartile, a.StretchGain, a.StretchOffsetStep};
  const std::array<int32_t, 7> nb = {b.LabelLineCount, b.ImageStartRecord, b.LowestCountedValue, b.LowerQuartile,
                                     b.UpperQuartile, b.StretchGain, b.StretchOffsetStep};
  if (na != nb) return ::testing::AssertionFailure() << "label numbers or stretch differ";
  return ::testing::AssertionSuccess();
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

TEST_P(AfterAnotherFile, DecodesAsAlone) {
  const auto alone = Decoded({GetParam().file}, false);
  const auto after = Decoded({GetParam().before, GetParam().file}, true);
  EXPECT_TRUE(SameDecode(*alone, *after));
}

INSTANTIATE_TEST_SUITE_P(Files, AfterAnotherFile, ::testing::ValuesIn(AllPairs()),
                         [](const ::testing::TestParamInfo<Pair>& test) {
                           return test.param.before + "_then_" + test.param.file;
                         });

// Without the reset (the viewer's way) these files do show what came before: the cases
// above would hold for any decoder otherwise.
TEST(AfterAnotherFile, WithoutTheResetTheFilesCarryOver) {
  for (const char* file : {"empty_first_line", "black", "short_lines"}) {
    const auto alone = Decoded({file}, false);
    const auto after = Decoded({"viking", file}, false);
    EXPECT_FALSE(SameDecode(*alone, *after)) << file;
  }
}

TEST(ResetCarryOver, LeavesTheWorkingStateOfANewDecoderInTheSameMemory) {
  auto used = Decoded({"viking", "short_lines"}, false);
  const uint8_t* compressed = Work(*used).CompressedLine.data();
  const uint8_t* picture = used->DecodedImage.data();
  used->ResetCarryOver();
  const auto fresh = std::make_unique<ImqDecoder>();

  EXPECT_EQ(Work(*used).CompressedLine.data(), compressed);
  EXPECT_EQ(used->DecodedImage.data(), picture);
  EXPECT_EQ(Work(*used).CompressedLine, Work(*fresh).CompressedLine);
  EXPECT_EQ(Work(*used).LineSamples, Work(*fresh).LineSamples);
  EXPECT_EQ(Work(*used).RecordBuffer, Work(*fresh).RecordBuffer);
  EXPECT_EQ(Work(*used).HistogramBytes, Work(*fresh).HistogramBytes);
  EXPECT_EQ(Work(*used).EncodingCounts, Work(*fresh).EncodingCounts);
  EXPECT_EQ(used->ValueHistogram, fresh->ValueHistogram);
  EXPECT_EQ(used->LabelText, fresh->LabelText);
  EXPECT_EQ(std::memcmp(Work(*used).HuffmanNodeTable.data(), Work(*fresh).HuffmanNodeTable.data(), sizeof Work(*fresh).HuffmanNodeTable), 0);
  EXPECT_EQ(std::memcmp(Work(*used).PendingList.data(), Work(*fresh).PendingList.data(), sizeof Work(*fresh).PendingList), 0);
  EXPECT_EQ(used->BmpSizeBytes, fresh->BmpSizeBytes);
  const auto numbers = [](const ImqDecoder& d) {
    return std::vector<int64_t>{d.ImageWidth,      d.ImageHeight,       d.DespeckleFirstSample, d.DespeckleLastSample,
                                d.StretchGain,     d.StretchOffsetStep, d.LabelLineCount,       d.ImageStartRecord,
                                Work(d).RecordCursor,    Work(d).RecordLength,      Work(d).HuffmanRoot,          Work(d).PendingFirst,
                                Work(d).PendingLive,     d.LowestCountedValue, d.LowerQuartile,       d.UpperQuartile};
  };
  EXPECT_EQ(numbers(*used), numbers(*fresh));
}

}  // namespace
}  // namespace tessaroy
