// Writes the fixture part of the fuzz seed corpus: small valid files that reach every
// branch of the decoder quickly, and pairs that exercise what one file leaves to the next.
// The sample files join the corpus as they are (see docs/robustness.md).
//
//   make_seeds <directory>
//   make_seeds --slow <file>   the slowest file we know of, for timing (2.1 MB, not a seed)

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "decode/geometry.h"
#include "fuzz/fuzz_targets.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

using tessaroy::kLineLength;
using namespace tessaroy::testing;

namespace {

using Counts = std::array<int32_t, 511>;

// A file as small as the format allows: the label, a spare record, the counts in two
// histogram records and one short record per line (its first sample and a few code bytes;
// the rest of each line stays from the line before).
std::vector<uint8_t> Compact(int label_lines, const Counts& counts, int code_bytes) {
  std::vector<uint8_t> file;
  for (const std::string& line : StandardLabel(label_lines)) AppendRecord(file, {line.begin(), line.end()});
  AppendRecord(file, {'S'});
  std::vector<uint8_t> histogram(2044, 0);
  for (size_t i = 0; i < counts.size(); ++i) {
    const auto v = static_cast<uint32_t>(counts[i]);
    for (size_t b = 0; b < 4; ++b) histogram[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  AppendRecord(file, {histogram.begin(), histogram.begin() + 1000});
  AppendRecord(file, {histogram.begin() + 1000, histogram.end()});
  uint32_t x = 12345;
  for (int line = 0; line < tessaroy::kLineCount; ++line) {
    std::vector<uint8_t> record{static_cast<uint8_t>(line % 251)};
    for (int b = 0; b < code_bytes; ++b) {
      x = x * 1103515245u + 12345u;
      record.push_back(static_cast<uint8_t>(x >> 24));
    }
    AppendRecord(file, record);
  }
  return file;
}

std::vector<uint8_t> Join(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), tessaroy::fuzz::kNextFile.begin(), tessaroy::fuzz::kNextFile.end());
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& file, size_t length) {
  return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(length, file.size()))};
}

}  // namespace

// Equal counts of 2^30 wrap to negative sums when merged, so every merged subtree sorts
// first again: the tree becomes a chain 510 levels deep, and a zero bit always goes down
// it. Records of 65,535 zero bytes then cost the most bits per sample the format allows,
// as many of them as fit the bytes that are read.
std::vector<uint8_t> SlowestFile() {
  Counts chain;
  chain.fill(0x40000000);
  std::vector<uint8_t> file = Compact(12, chain, 0);
  file.resize(file.size() - 4 * static_cast<size_t>(tessaroy::kLineCount));  // drop the line records
  const std::vector<uint8_t> zeros(tessaroy::kMaxRecordBytes, 0);
  while (file.size() + 2 + zeros.size() + 1 <= static_cast<size_t>(tessaroy::kRasterBytes)) AppendRecord(file, zeros);
  return file;
}

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--slow") {
    WriteBytes(argv[2], SlowestFile());
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory> | make_seeds --slow <file>\n");
    return 2;
  }
  const std::string dir = argv[1];

  // Two symbols: one bit per sample.
  Counts two{};
  two[255] = 1000;  // symbol 256: no change
  two[254] = 1;     // symbol 255: +1
  const auto two_file = Compact(12, two, 3);

  // The counts of a smooth picture: a dozen symbols, short codes.
  Counts smooth{};
  for (int d = -6; d <= 6; ++d) smooth[static_cast<size_t>(255 - d)] = 5000 >> (d < 0 ? -d : d);
  const auto smooth_file = Compact(20, smooth, 6);

  // Every symbol: codes around nine bits, both the table and its fall-back walk.
  Counts all{};
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(1 + (i * 7919) % 97);
  const auto all_file = Compact(12, all, 12);

  // Skewed counts give a deep tree, codes far longer than the table's prefix.
  Counts deep{};
  int32_t c = 1;
  for (size_t s = 230; s < 262; ++s, c = c * 3 / 2 + 1) deep[s] = c;
  const auto deep_file = Compact(12, deep, 8);

  // Counts that wrap when merged: a chain of codes up to 510 bits.
  Counts chain;
  chain.fill(0x40000000);
  const auto chain_file = Compact(12, chain, 24);

  // A negative count keeps every symbol in the tree.
  Counts negative = two;
  negative[10] = -5;
  const auto negative_file = Compact(12, negative, 4);

  // Only one symbol with a count: no code can be built.
  Counts one{};
  one[255] = 7;
  const auto one_file = Compact(12, one, 2);

  const std::vector<std::pair<std::string, std::vector<uint8_t>>> seeds = {
      {"two_symbols.imq", two_file},
      {"smooth_counts.imq", smooth_file},
      {"all_symbols.imq", all_file},
      {"deep_tree.imq", deep_file},
      {"chain_tree.imq", chain_file},
      {"negative_count.imq", negative_file},
      {"one_symbol.imq", one_file},
      {"cut_in_label.imq", Cut(all_file, 300)},
      {"cut_in_histogram.imq", Cut(all_file, 1400)},
      {"cut_in_lines.imq", Cut(all_file, all_file.size() / 2)},
      {"empty_file", {}},
      {"all_then_one_symbol", Join(all_file, one_file)},
      {"deep_then_two", Join(deep_file, two_file)},
      {"smooth_then_cut_label", Join(smooth_file, Cut(two_file, 200))},
  };
  for (const auto& [name, bytes] : seeds) WriteBytes(dir + "/" + name, bytes);
  std::printf("%zu seeds written to %s\n", seeds.size(), dir.c_str());
  return 0;
}
