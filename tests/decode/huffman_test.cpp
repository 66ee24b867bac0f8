// The Huffman tree built from the encoding histogram: its tie-breaks and its limits.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::AppendRecord;

const DecoderWork& Work(const ImqDecoder& d) { return Probe::Work(d); }

// A file with no label: records 2 and 3 hold the histogram (counts of symbols 1..511).
std::vector<uint8_t> HistogramFile(const std::array<int32_t, 511>& counts, size_t first_record_bytes = 1204) {
  std::vector<uint8_t> bytes;
  for (int32_t c : counts) {
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(c) >> (8 * b)));
  }
  std::vector<uint8_t> file;
  AppendRecord(file, {0});
  AppendRecord(file, std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(first_record_bytes)));
  AppendRecord(file, std::vector<uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(first_record_bytes), bytes.end()));
  return file;
}

std::unique_ptr<ImqDecoder> BuiltTree(const std::array<int32_t, 511>& counts, bool* usable = nullptr) {
  auto d = std::make_unique<ImqDecoder>();
  EXPECT_TRUE(Probe::PlaceFileBytes(*d, HistogramFile(counts)).ok());
  Probe::Classic(*d).line_count = 0;
  const bool ok = Probe::BuildHuffmanTree(*d);
  if (usable != nullptr) *usable = ok;
  return d;
}

std::array<int32_t, 511> Counts(std::initializer_list<std::pair<int, int32_t>> symbol_counts) {
  std::array<int32_t, 511> counts{};
  for (auto [symbol, count] : symbol_counts) counts[symbol - 1] = count;
  return counts;
}

int CountLeaves(const ImqDecoder& d, int32_t slot, int depth = 0) {
  const auto& n = Work(d).HuffmanNodeTable[slot];
  if (n.value != -1) return 1;
  EXPECT_LT(depth, 600);
  return CountLeaves(d, n.left, depth + 1) + CountLeaves(d, n.right, depth + 1);
}

// The code of each symbol in the tree (its 0 and 1 bits from the root), or nothing for a
// symbol that is no leaf: what the order of merges decides, said without slot numbers.
std::map<int, std::string> CodesOf(const ImqDecoder& d) {
  std::map<int, std::string> codes;
  const auto& t = Work(d).HuffmanNodeTable;
  std::vector<std::pair<int32_t, std::string>> stack = {{Work(d).HuffmanRoot, ""}};
  while (!stack.empty()) {
    auto [slot, code] = stack.back();
    stack.pop_back();
    if (t[slot].value != -1) {
      codes[t[slot].value] = code;
      continue;
    }
    if (code.size() > 600) {
      ADD_FAILURE() << "a code longer than any tree allows";
      break;
    }
    stack.emplace_back(t[slot].left, code + "0");
    stack.emplace_back(t[slot].right, code + "1");
  }
  return codes;
}

TEST(BuildHuffmanTree, EqualCountsKeepSymbolOrderAndMergedNodeGoesBehindSmallerCounts) {
  // Counts 5, 5 and 3: the 3 (0-branch) joins the lower-numbered 5 (1-branch) into a node
  // of 8, which sorts behind the other 5; the root has that 5 on its 0-branch.
  const auto d = BuiltTree(Counts({{10, 5}, {20, 5}, {30, 3}}));
  EXPECT_EQ(CodesOf(*d), (std::map<int, std::string>{{20, "0"}, {30, "10"}, {10, "11"}}));
}

TEST(BuildHuffmanTree, MergedCountEqualToAWaitingSymbolSortsAheadOfIt) {
  const auto d = BuiltTree(Counts({{1, 1}, {2, 1}, {3, 2}}));
  EXPECT_EQ(CodesOf(*d), (std::map<int, std::string>{{1, "00"}, {2, "01"}, {3, "1"}}));
}

TEST(BuildHuffmanTree, SumsWrapAtThirtyTwoBits) {
  // 100 + 0x7FFFFFF0 wraps negative, so the merged node sorts ahead of the other large
  // count and becomes the root's 0-branch.
  const auto d = BuiltTree(Counts({{1, 0x7FFFFFF0}, {2, 0x7FFFFFF0}, {3, 100}}));
  EXPECT_EQ(Work(*d).PendingList[Work(*d).PendingFirst].count, static_cast<int32_t>(0x7FFFFFF0u * 2u + 100u));
  const std::map<int, std::string> codes = CodesOf(*d);
  EXPECT_EQ(codes.at(2), "1");
  EXPECT_EQ(codes.at(1).front(), '0');
  EXPECT_EQ(codes.at(3).front(), '0');
}

TEST(BuildHuffmanTree, NegativeCountKeepsEverySymbolInTheTree) {
  const auto d = BuiltTree(Counts({{7, -1}, {8, 5}}));
  const std::map<int, std::string> codes = CodesOf(*d);
  EXPECT_EQ(codes.size(), 512u);  // symbol 512 too, and 511 merges: no slot left over
  EXPECT_EQ(CountLeaves(*d, Work(*d).HuffmanRoot), 512);
}

TEST(BuildHuffmanTree, FewerThanTwoLiveSymbolsGiveNoTree) {
  bool usable = true;
  BuiltTree(Counts({}), &usable);
  EXPECT_FALSE(usable);
  BuiltTree(Counts({{300, 12}}), &usable);
  EXPECT_FALSE(usable);
  // A single negative count is not alone: the zero counts behind it stay live.
  BuiltTree(Counts({{300, -12}}), &usable);
  EXPECT_TRUE(usable);
}

TEST(BuildHuffmanTree, BytesBeyondTheHistogramAreIgnoredAndMissingOnesCountZero) {
  // A first decode leaves a full histogram behind; a second file whose records hold only
  // symbols 1..3 must build exactly the tree a fresh decoder builds from it.
  std::array<int32_t, 511> full{};
  for (int i = 0; i < 511; ++i) full[i] = i + 1;
  auto reused = BuiltTree(full);

  std::vector<uint8_t> file;
  AppendRecord(file, {0});
  AppendRecord(file, {1, 0, 0, 0, 2, 0, 0, 0});
  AppendRecord(file, {3, 0, 0, 0});
  ASSERT_TRUE(Probe::PlaceFileBytes(*reused, file).ok());
  ASSERT_TRUE(Probe::BuildHuffmanTree(*reused));
  auto fresh = std::make_unique<ImqDecoder>();
  ASSERT_TRUE(Probe::PlaceFileBytes(*fresh, file).ok());
  ASSERT_TRUE(Probe::BuildHuffmanTree(*fresh));
  EXPECT_EQ(Work(*reused).EncodingCounts, Work(*fresh).EncodingCounts);
  EXPECT_EQ(Work(*reused).HuffmanRoot, 514);
  EXPECT_EQ(CountLeaves(*reused, Work(*reused).HuffmanRoot), 3);

  // A first histogram record longer than 2,044 bytes: the second record adds nothing.
  std::vector<uint8_t> long_file;
  AppendRecord(long_file, {0});
  std::vector<uint8_t> first(3000, 0);
  first[0] = 4;     // symbol 1
  first[2040] = 6;  // symbol 511
  first[2044] = 9;  // would be symbol 512: ignored
  AppendRecord(long_file, first);
  AppendRecord(long_file, {8, 0, 0, 0});
  ASSERT_TRUE(Probe::PlaceFileBytes(*fresh, long_file).ok());
  ASSERT_TRUE(Probe::BuildHuffmanTree(*fresh));
  EXPECT_EQ(Work(*fresh).EncodingCounts[1], 4);
  EXPECT_EQ(Work(*fresh).EncodingCounts[511], 6);
  EXPECT_EQ(Work(*fresh).EncodingCounts[512], 0);
  EXPECT_EQ(CountLeaves(*fresh, Work(*fresh).HuffmanRoot), 2);
}

// A file whose histogram gives no code fails with the reason, before any line is
// decoded: the decoder's picture and lines stay as the file before left them, so the
// viewer's next file still carries over from the last one that decoded.
TEST(DecodeImqFile, FileWithoutUsableHistogramFailsAndKeepsThePreviousPicture) {
  auto d = std::make_unique<ImqDecoder>();
  std::vector<uint8_t> raster(kPictureSamples);
  for (size_t k = 0; k < raster.size(); ++k) raster[k] = static_cast<uint8_t>(k * 7 % 253);
  const std::vector<uint8_t> good = testing::WriteImq({raster, {}, {}, 0});
  ASSERT_TRUE(Probe::PlaceFileBytes(*d, good).ok());
  ASSERT_TRUE(Probe::DecodeImqFile(*d).ok());
  const PictureBytes before = Probe::DecodedImage(*d);
  const auto line_before = Work(*d).LineSamples;

  CarryOver carry;
  ASSERT_TRUE(DecodeImq(good, carry).ok());
  for (const auto& counts : {Counts({}), Counts({{256, 1000}})}) {
    const std::vector<uint8_t> bad = HistogramFile(counts);
    ASSERT_TRUE(Probe::PlaceFileBytes(*d, bad).ok());
    const Status status = Probe::DecodeImqFile(*d);
    EXPECT_FALSE(status.ok());
    EXPECT_NE(status.reason().find("no usable encoding histogram"), std::string::npos) << status.reason();
    EXPECT_EQ(Probe::DecodedImage(*d), before);
    EXPECT_EQ(Work(*d).LineSamples, line_before);

    for (Result<Picture> result : {DecodeImq(bad), DecodeImq(bad, carry)}) {
      ASSERT_FALSE(result.ok());
      EXPECT_EQ(result.status().reason(), status.reason());
    }
  }
}

}  // namespace
}  // namespace tessaroy
