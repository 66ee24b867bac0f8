// Writes the fixture part of the fuzz seed corpus: small valid files that reach every
// branch of the decoder quickly, and pairs that exercise what one file leaves to the next.
// The sample files join the corpus as they are (see docs/robustness.md).
//
//   make_seeds <directory>
//   make_seeds --slow <directory>   the slowest files we know of, for timing (2.1 MB, not seeds)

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

std::vector<uint8_t> Join(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
  first.insert(first.end(), tessaroy::fuzz::kNextFile.begin(), tessaroy::fuzz::kNextFile.end());
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

std::vector<uint8_t> Cut(const std::vector<uint8_t>& file, size_t length) {
  return {file.begin(), file.begin() + static_cast<std::ptrdiff_t>(std::min(length, file.size()))};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--slow") {
    for (const auto& [name, bytes] : SlowestFiles()) WriteBytes(std::string(argv[2]) + "/" + name, bytes);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds <directory> | make_seeds --slow <directory>\n");
    return 2;
  }
  const std::string dir = argv[1];

  // Two symbols: one bit per sample.
  Counts two{};
  two[255] = 1000;  // symbol 256: no change
  two[254] = 1;     // symbol 255: +1
  const auto two_file = CompactImq(12, two, 3);

  // The counts of a smooth picture: a dozen symbols, short codes.
  Counts smooth{};
  for (int d = -6; d <= 6; ++d) smooth[static_cast<size_t>(255 - d)] = 5000 >> (d < 0 ? -d : d);
  const auto smooth_file = CompactImq(20, smooth, 6);

  // Every symbol: codes around nine bits, both the table and its fall-back walk.
  Counts all{};
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(1 + (i * 7919) % 97);
  const auto all_file = CompactImq(12, all, 12);

  // Skewed counts give a deep tree, codes far longer than the table's prefix.
  Counts deep{};
  int32_t c = 1;
  for (size_t s = 230; s < 262; ++s, c = c * 3 / 2 + 1) deep[s] = c;
  const auto deep_file = CompactImq(12, deep, 8);

  // Counts that wrap when merged: a chain of codes up to 510 bits.
  Counts chain;
  chain.fill(0x40000000);
  const auto chain_file = CompactImq(12, chain, 24);

  // A negative count keeps every symbol in the tree.
  Counts negative = two;
  negative[10] = -5;
  const auto negative_file = CompactImq(12, negative, 4);

  // Only one symbol with a count: no code can be built.
  Counts one{};
  one[255] = 7;
  const auto one_file = CompactImq(12, one, 2);

  // A layout named in the label: 40 x 30 samples, six suffix values a line, the histogram
  // over 45 records; and the same with a layout that must not be taken.
  LayoutFixture layout;
  layout.raster = SmoothRaster(layout.width, layout.height, 1);
  layout.extra_label = {"SPACECRAFT_NAME = VOYAGER_2", "TARGET_NAME = IO", "IMAGE_TIME = 1979-03-05T00:00:00Z"};
  const auto layout_file = WriteLayoutImq(layout);
  LayoutFixture absurd = layout;
  absurd.replace = {{"LINES", "0"}};
  const auto absurd_file = WriteLayoutImq(absurd);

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
      {"label_layout.imq", layout_file},
      {"label_layout_cut_in_lines.imq", Cut(layout_file, layout_file.size() - 100)},
      {"absurd_layout.imq", absurd_file},
      {"layout_then_two", Join(layout_file, two_file)},
      {"two_then_layout", Join(two_file, layout_file)},
  };
  for (const auto& [name, bytes] : seeds) WriteBytes(dir + "/" + name, bytes);
  std::printf("%zu seeds written to %s\n", seeds.size(), dir.c_str());
  return 0;
}
