// DecodeLine: what a short or odd record leaves in the line, and the table decoder
// agreeing with the literal bit-by-bit walk everywhere.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoded_file.h"
#include "support/decoder_probe.h"
#include "support/param_names.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::AppendRecord;

DecoderWork& Work(ImqDecoder& d) { return Probe::Work(d); }

std::unique_ptr<ImqDecoder> DecoderWithTree(const std::array<int32_t, 511>& counts, LineDecoder how) {
  std::vector<uint8_t> bytes;
  for (int32_t c : counts) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) >> (8 * b)));
  }
  std::vector<uint8_t> file;
  AppendRecord(file, {0});
  AppendRecord(file, std::vector<uint8_t>(bytes.begin(), bytes.begin() + 1204));
  AppendRecord(file, std::vector<uint8_t>(bytes.begin() + 1204, bytes.end()));
  auto d = std::make_unique<ImqDecoder>();
  EXPECT_TRUE(Probe::PlaceFileBytes(*d, file).ok());
  Probe::Classic(*d).line_count = 0;
  EXPECT_TRUE(Probe::BuildHuffmanTree(*d));
  Probe::SetLineDecoder(*d, how);
  return d;
}

void DecodeRecord(ImqDecoder& d, const std::vector<uint8_t>& record) {
  if (!record.empty()) std::memcpy(Work(d).CompressedLine.data(), record.data(), record.size());
  Work(d).RecordLength = static_cast<int32_t>(record.size());
  Probe::DecodeLine(d);
}

// Symbol 255 (+1) gets code 0, symbol 256 (no change) code 1: one bit per sample.
std::array<int32_t, 511> TwoSymbols() {
  std::array<int32_t, 511> c{};
  c[255] = 9;  // symbol 256
  c[254] = 9;  // symbol 255; equal counts keep symbol order, so 255 is the 0-branch
  return c;
}

class ShortRecords : public ::testing::TestWithParam<LineDecoder> {};

TEST_P(ShortRecords, SamplesTheRecordDoesNotReachKeepThePreviousLine) {
  auto d = DecoderWithTree(TwoSymbols(), GetParam());
  // Symbol 255 (step +1) is the 0-branch: a zero byte adds 1 eight times.
  std::vector<uint8_t> full(1 + 151, 0x00);
  full[0] = 10;
  DecodeRecord(*d, full);
  EXPECT_EQ(Work(*d).LineSamples[0], 10);
  EXPECT_EQ(Work(*d).LineSamples[1], 11);
  EXPECT_EQ(Work(*d).LineSamples[1203], static_cast<uint8_t>(10 + 1203));
  const auto previous = Work(*d).LineSamples;

  // One byte: the first sample only.
  DecodeRecord(*d, {200});
  EXPECT_EQ(Work(*d).LineSamples[0], 200);
  EXPECT_TRUE(std::equal(previous.begin() + 1, previous.end(), Work(*d).LineSamples.begin() + 1));

  // Empty record: CompressedLine keeps the previous record's bytes, so the first sample is
  // its first byte again and the whole line repeats.
  const auto before_empty = Work(*d).LineSamples;
  DecodeRecord(*d, {});
  EXPECT_EQ(Work(*d).LineSamples, before_empty);

  // Two bytes: 8 codes of "no change" (bits 1) after the first sample, then the old line.
  DecodeRecord(*d, {50, 0xFF});
  for (int k = 0; k <= 8; ++k) EXPECT_EQ(Work(*d).LineSamples[k], 50) << k;
  EXPECT_TRUE(std::equal(previous.begin() + 9, previous.end(), Work(*d).LineSamples.begin() + 9));
}

TEST_P(ShortRecords, TheLineEndsAtItsLastSampleInTheMiddleOfAByte) {
  auto d = DecoderWithTree(TwoSymbols(), GetParam());
  // 1203 codes of one bit fill 150 bytes and 3 bits of the next; the remaining bits and
  // bytes must not matter.
  std::vector<uint8_t> record(1 + 160, 0xFF);
  record[0] = 3;
  record[151] = 0x1F;  // bits 0,0,0 are the last three codes (+1 each); then ignored ones
  DecodeRecord(*d, record);
  EXPECT_EQ(Work(*d).LineSamples[1199], 3);
  EXPECT_EQ(Work(*d).LineSamples[1200], 3);
  EXPECT_EQ(Work(*d).LineSamples[1201], 4);
  EXPECT_EQ(Work(*d).LineSamples[1203], 6);
}

TEST_P(ShortRecords, UnfinishedCodeAtTheRecordEndIsDropped) {
  // Three symbols: 10 (count 1) -> "00", 20 (count 1) -> "01", 256 (count 5) -> "1".
  std::array<int32_t, 511> c{};
  c[9] = 1;
  c[19] = 1;
  c[255] = 5;
  auto d = DecoderWithTree(c, GetParam());
  DecodeRecord(*d, std::vector<uint8_t>(1 + 151, 0xFF));  // a flat line of 0xFF
  // 1, 1, 1, 1, 1, 1, 1, then a lone 0 that starts a code the record never finishes.
  DecodeRecord(*d, {100, 0xFE});
  for (int k = 0; k <= 7; ++k) EXPECT_EQ(Work(*d).LineSamples[k], 100);
  EXPECT_EQ(Work(*d).LineSamples[8], 0xFF);
  // The next line starts again at the root: "01" is symbol 20, a step of 236.
  DecodeRecord(*d, {100, 0x40});
  EXPECT_EQ(Work(*d).LineSamples[1], static_cast<uint8_t>(100 + 236));
}

INSTANTIATE_TEST_SUITE_P(BothLineDecoders, ShortRecords,
                         ::testing::Values(LineDecoder::kTable, LineDecoder::kWalk), testing::LineDecoderName);

// Trees of every shape the histogram can give.
struct TreeCase {
  const char* name;
  std::function<std::array<int32_t, 511>()> counts;
};

std::array<int32_t, 511> RealVikingCounts() {
  const auto file = testing::ReadBytes(testing::SamplePath("F429A13.IMQ"));
  const auto records = testing::SplitRecords(file, 63);
  std::vector<uint8_t> bytes(records[61]);
  bytes.insert(bytes.end(), records[62].begin(), records[62].end());
  std::array<int32_t, 511> c{};
  std::memcpy(c.data(), bytes.data(), std::min<size_t>(bytes.size(), 2044));
  return c;
}

std::array<int32_t, 511> Fibonacci() {
  // Counts 1, 1, 2, 3, 5, ... give the deepest tree: each merge hangs one symbol deeper.
  std::array<int32_t, 511> c{};
  int64_t a = 1, b = 1;
  for (int i = 0; i < 45; ++i) {
    c[200 + i] = static_cast<int32_t>(a);
    const int64_t next = a + b;
    a = b;
    b = next;
  }
  return c;
}

std::array<int32_t, 511> WrappingChain() {
  // Equal counts of 2^30 wrap negative when merged, so each merged subtree sorts first
  // again: a chain 510 levels deep whose long codes are runs of zeros.
  std::array<int32_t, 511> c;
  c.fill(0x40000000);
  return c;
}

std::array<int32_t, 511> Zigzag() {
  // A chain about 30 levels deep that turns at random: the next symbol's count is one
  // less than the subtree so far (the subtree becomes the 1-branch) or one more (the
  // 0-branch).
  std::mt19937 rng(99);
  std::array<int32_t, 511> c{};
  c[0] = 1;
  c[1] = 1;
  int64_t subtree = 2;
  for (size_t i = 2; subtree < (int64_t{1} << 30); ++i) {
    c[i] = static_cast<int32_t>(rng() % 2 == 0 ? subtree - 1 : subtree + 1);
    subtree += c[i];
  }
  return c;
}

std::array<int32_t, 511> NegativeCounts() {
  std::array<int32_t, 511> c{};
  c[100] = -5;
  c[300] = 17;
  c[255] = 1000;
  return c;
}

std::array<int32_t, 511> RandomCounts() {
  std::mt19937 rng(7);
  std::array<int32_t, 511> c{};
  for (auto& x : c) x = static_cast<int32_t>(rng() % 4 == 0 ? rng() % 100000 : 0);
  return c;
}

class TableAgreesWithWalk : public ::testing::TestWithParam<TreeCase> {};

TEST_P(TableAgreesWithWalk, OnRandomRecordsOfEveryLength) {
  const auto counts = GetParam().counts();
  auto table = DecoderWithTree(counts, LineDecoder::kTable);
  auto walk = DecoderWithTree(counts, LineDecoder::kWalk);
  // The tree's own codes, the longest ones most often: streams that run far down the
  // tree and leave a long path at every depth.
  const std::vector<std::string> codes = testing::HuffmanCodes(counts);
  std::vector<int> symbols;
  for (int v = 1; v <= 512; ++v) {
    if (!codes[v].empty()) symbols.push_back(v);
  }
  std::sort(symbols.begin(), symbols.end(), [&](int a, int b) { return codes[a].size() > codes[b].size(); });

  std::mt19937 rng(12345);
  for (int trial = 0; trial < 600; ++trial) {
    // Mostly short records (the end-of-record path), some long ones past 2,000 bytes.
    const size_t length = trial % 10 == 0 ? 2000 + rng() % 3000 : rng() % 700;
    std::vector<uint8_t> record(length);
    if (trial % 3 == 2 && length > 0) {
      std::string stream;
      while (stream.size() < 8 * length) {
        const size_t pick = rng() % 4 == 0 ? rng() % symbols.size() : rng() % std::min<size_t>(4, symbols.size());
        stream += codes[symbols[pick]];
        if (rng() % 50 == 0) stream += (rng() % 2 == 0 ? "0" : "1");  // a stray bit
      }
      record[0] = static_cast<uint8_t>(rng());
      for (size_t i = 8; i < 8 * length; ++i) {
        if (stream[i - 8] == '1') record[i / 8] |= static_cast<uint8_t>(0x80u >> (i % 8));
      }
    } else {
      const auto bias = static_cast<uint32_t>(rng() % 3);  // some streams rich in ones or zeros
      for (auto& b : record) {
        const auto r = static_cast<uint32_t>(rng());
        b = static_cast<uint8_t>(bias == 0 ? r : bias == 1 ? (r | (r >> 8)) : (r & (r >> 8)));
      }
    }
    DecodeRecord(*table, record);
    DecodeRecord(*walk, record);
    ASSERT_EQ(Work(*table).LineSamples, Work(*walk).LineSamples) << GetParam().name << ", trial " << trial << ", length " << length;
  }
}

INSTANTIATE_TEST_SUITE_P(Trees, TableAgreesWithWalk,
                         ::testing::Values(TreeCase{"RealViking", RealVikingCounts},
                                           TreeCase{"TwoSymbols", TwoSymbols},
                                           TreeCase{"Fibonacci", Fibonacci},
                                           TreeCase{"WrappingChain", WrappingChain},
                                           TreeCase{"Zigzag", Zigzag},
                                           TreeCase{"NegativeCounts", NegativeCounts},
                                           TreeCase{"Random", RandomCounts}),
                         testing::CaseName());

// The costliest whole files we know of (codes 510 bits long, nine-bit codes filling
// every line): both decoders give the same picture, and the long codes really are decoded.
TEST(CostliestFiles, DecodeAlikeWithBothDecoders) {
  for (const auto& [name, file] : testing::SlowestFiles()) {
    SCOPED_TRACE(name);
    ASSERT_LE(file.size(), static_cast<size_t>(kRasterBytes));
    const Picture table = testing::Decoded(file);
    const auto walk = testing::DecoderAfter(file, LineDecoder::kWalk);
    ASSERT_EQ(table.samples.size(), static_cast<size_t>(kPictureSamples));
    EXPECT_TRUE(table.samples == Probe::DecodedImage(*walk));
    EXPECT_EQ(table.lines, Probe::LineSources(*walk));
    EXPECT_EQ(table.histogram, Probe::ValueHistogram(*walk));
    // The first line changes along its length: codes were decoded, not just its first byte.
    const uint8_t* first_line = table.samples.data();
    EXPECT_FALSE(std::all_of(first_line, first_line + kLineLength, [&](uint8_t v) { return v == first_line[0]; }));
  }
}

}  // namespace
}  // namespace tessaroy
