/*
 * Builds image files in memory for tests: label records, an encoding histogram, then one record
 * per picture line. The writers settle the difference counts first where they code a raster,
 * because HuffmanCodes turns those counts into the codes LineRecord writes and the same counts go
 * into the file for a reader to build its tree from. All parts pass through AppendRecord in a
 * fixed order that the record numbers in the label count on, so a record added or moved here
 * shifts those numbers too. SplitRecords takes a file apart again, and WithEmptyRecord rewrites
 * one from its pieces.
 */
#include "support/imq_writer.h"

#include <algorithm>
#include <stdexcept>

#include "decode/geometry.h"

namespace tessaroy::testing {

namespace {

// A tree still waiting to be merged. Its count is signed and may have wrapped below zero; the
// ordering takes it as it stands.
struct Subtree {
  int32_t count;
  int node;  // index into the node list
};

struct TreeNode {
  int symbol = 0;  // 1..512 for a leaf, 0 for an inner node
  int zero = -1;
  int one = -1;
};

// Adds '0' or '1' to the prefix on the way down and stores the whole path at the leaf's symbol, so
// `codes` must reach index 512. The recursion is as deep as the longest code, at most 511 levels
// for 512 leaves.
void AssignCodes(const std::vector<TreeNode>& nodes, int at, const std::string& prefix,
                 std::vector<std::string>& codes) {
  const TreeNode& n = nodes[at];
  if (n.symbol != 0) {
    codes[n.symbol] = prefix;
    return;
  }
  AssignCodes(nodes, n.zero, prefix + '0', codes);
  AssignCodes(nodes, n.one, prefix + '1', codes);
}

}  // namespace

std::vector<std::string> StandardLabel(int lines) {
  if (lines < 12 || lines > 99) throw std::invalid_argument("a standard label has 12 to 99 lines");
  std::vector<std::string> label;
  for (int k = 1; k <= lines; ++k) {
    switch (k) {
      case 1: label.emplace_back("NJPL1I00PDS1TESSAROY  = TEST FIXTURE"); break;
      case 2: label.emplace_back("RECORD_TYPE           = VARIABLE_LENGTH"); break;
      case 3: label.emplace_back("RECORD_BYTES          = 1204"); break;
      case 6: label.emplace_back("LABEL_RECORDS         = " + std::to_string(lines)); break;
      // The first picture line follows the label, one spare record and the two
      // histogram records.
      case 12: label.emplace_back("^IMAGE                = " + std::to_string(lines + 4)); break;
      default: label.emplace_back("/* LINE " + std::to_string(k) + " */"); break;
    }
  }
  label.back() = "END";
  return label;
}

// The raster must hold kLineCount lines of kLineLength samples; the size is not checked here.
// Counting starts afresh on each line, since a line's first sample is stored as it is. Samples 10
// and 13 give d = 3, symbol 253, index 252.
std::array<int32_t, 511> DifferenceCounts(const std::vector<uint8_t>& raster) {
  std::array<int32_t, 511> counts{};
  for (int32_t line = 0; line < kLineCount; ++line) {
    const uint8_t* x = raster.data() + static_cast<size_t>(line) * kLineLength;
    for (int32_t j = 1; j < kLineLength; ++j) {
      // The signed difference d gives symbol 256 - d, 1..511.
      ++counts[256 - (x[j] - x[j - 1]) - 1];  // stored at index symbol - 1
    }
  }
  return counts;
}

// Merges the two lowest subtrees until one is left, then reads the codes off that root. Counts 1,
// 1 and 2 for symbols 1, 2 and 3: the first two merge into a 2 that goes ahead of symbol 3, which
// gives the codes 00, 01 and 1.
std::vector<std::string> HuffmanCodes(const std::array<int32_t, 511>& counts) {
  std::vector<TreeNode> nodes;
  std::vector<Subtree> pending;
  // Symbol s becomes node s - 1, so the leaves fill nodes 0 to 511 and inner nodes follow. Symbol
  // 512 has no entry in the counts and enters with zero.
  for (int symbol = 1; symbol <= 512; ++symbol) {
    nodes.push_back(TreeNode{symbol, -1, -1});
    pending.push_back(Subtree{symbol <= 511 ? counts[symbol - 1] : 0, symbol - 1});
  }
  // The sort must be stable: equal counts stay in symbol order, and another order among them would
  // give other codes for the same histogram.
  std::stable_sort(pending.begin(), pending.end(),
                   [](const Subtree& a, const Subtree& b) { return a.count < b.count; });
  // Leading zero counts take no part.
  auto live = std::find_if(pending.begin(), pending.end(), [](const Subtree& s) { return s.count != 0; });
  pending.erase(pending.begin(), live);
  // A single leaf would be its own root and get an empty code, which LineRecord takes as a symbol
  // without a code.
  if (pending.size() < 2) throw std::invalid_argument("a code needs two symbols with a count");

  while (pending.size() > 1) {
    // These are copies because the erase below shifts the elements they come from.
    const Subtree lower = pending[0];
    const Subtree upper = pending[1];
    nodes.push_back(TreeNode{0, lower.node, upper.node});
    // Added as unsigned, because signed overflow is undefined. Twice 0x40000000 wraps to
    // -2147483648, which then goes to the front of the list.
    const auto sum = static_cast<int32_t>(static_cast<uint32_t>(lower.count) + static_cast<uint32_t>(upper.count));
    pending.erase(pending.begin(), pending.begin() + 2);
    // The merged subtree goes behind every strictly smaller count and ahead of equal ones.
    const auto at = std::lower_bound(pending.begin(), pending.end(), sum,
                                     [](const Subtree& s, int32_t c) { return s.count < c; });
    pending.insert(at, Subtree{sum, static_cast<int>(nodes.size()) - 1});
  }
  std::vector<std::string> codes(513);
  AssignCodes(nodes, pending[0].node, "", codes);
  return codes;
}

// The length goes low byte first and does not count the pad byte, so a reader must skip the pad
// itself. Three data bytes become 03 00, the data and one 00, six bytes in all. The two-byte field
// sets the limit of 65535.
void AppendRecord(std::vector<uint8_t>& file, const std::vector<uint8_t>& data) {
  if (data.size() > 65535) throw std::invalid_argument("record too long");
  file.push_back(static_cast<uint8_t>(data.size() & 0xFF));
  file.push_back(static_cast<uint8_t>(data.size() >> 8));
  file.insert(file.end(), data.begin(), data.end());
  if (data.size() % 2 == 1) file.push_back(0);
}

std::vector<uint8_t> CompactImq(int label_lines, const std::array<int32_t, 511>& counts, int code_bytes) {
  std::vector<uint8_t> file;
  for (const std::string& line : StandardLabel(label_lines)) AppendRecord(file, {line.begin(), line.end()});
  AppendRecord(file, {'S'});
  // 511 counts of four bytes each, low byte first; the split below makes records of 1000 and 1044
  // bytes.
  std::vector<uint8_t> histogram(2044, 0);
  for (size_t i = 0; i < counts.size(); ++i) {
    const auto v = static_cast<uint32_t>(counts[i]);
    for (size_t b = 0; b < 4; ++b) histogram[4 * i + b] = static_cast<uint8_t>(v >> (8 * b));
  }
  AppendRecord(file, {histogram.begin(), histogram.begin() + 1000});
  AppendRecord(file, {histogram.begin() + 1000, histogram.end()});
  // The fixed start value gives the same bytes on every run. The top byte of x is taken because
  // the low bits of such a generator repeat after a short period.
  uint32_t x = 12345;
  for (int line = 0; line < kLineCount; ++line) {
    std::vector<uint8_t> record{static_cast<uint8_t>(line % 251)};
    for (int b = 0; b < code_bytes; ++b) {
      x = x * 1103515245u + 12345u;
      record.push_back(static_cast<uint8_t>(x >> 24));
    }
    AppendRecord(file, record);
  }
  return file;
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> SlowestFiles() {
  // Both start as a compact file without line records and fill the bytes the decoder
  // reads with the costliest records.
  const auto without_lines = [](const std::array<int32_t, 511>& counts) {
    std::vector<uint8_t> file = CompactImq(12, counts, 0);
    // With no code bytes, each line record is a two-byte length, one sample and a pad byte, so
    // four bytes per line come off the end.
    file.resize(file.size() - 4 * static_cast<size_t>(kLineCount));
    return file;
  };
  // The extra 1 in the test leaves room for a pad byte, so the file never grows past kRasterBytes.
  const auto fill = [](std::vector<uint8_t>& file, const std::vector<uint8_t>& record) {
    while (file.size() + 2 + record.size() + 1 <= static_cast<size_t>(kRasterBytes)) AppendRecord(file, record);
  };

  // Merging equal counts of 0x40000000 gives sums that run through 0x80000000, 0xC0000000, 0 and
  // 0x40000000 again. None sorts behind the remaining leaves, so the merged subtree is always
  // taken next as the zero branch. Zero bits therefore lead down through all 510 merges.
  std::array<int32_t, 511> chain;
  chain.fill(0x40000000);
  std::vector<uint8_t> longest = without_lines(chain);
  fill(longest, std::vector<uint8_t>(kMaxRecordBytes, 0));

  // 511 counts and symbol 512's zero: the zero sorts first and drops out, the rest pair
  // off evenly, nine bits a code (one code is eight bits).
  std::array<int32_t, 511> equal;
  equal.fill(1);
  std::vector<uint8_t> nine_bits = without_lines(equal);
  // One byte for the first sample and 1355 for the codes, (1204 * 9 + 7) / 8. With its length
  // field a record takes 1358 bytes, so more than 1056 of them fit in the file.
  std::vector<uint8_t> record(1 + (kLineLength * 9 + 7) / 8);
  uint32_t x = 2024;
  for (auto& b : record) {
    x = x * 1103515245u + 12345u;
    b = static_cast<uint8_t>(x >> 24);
  }
  fill(nine_bits, record);
  return {{"longest_codes.imq", longest}, {"nine_bit_codes.imq", nine_bits}};
}

// Stops at the first record whose length runs past the end of the file, without reporting it. A
// missing pad byte behind the last record does no harm, as the loop test then ends the walk.
std::vector<std::vector<uint8_t>> SplitRecords(const std::vector<uint8_t>& file, size_t limit) {
  std::vector<std::vector<uint8_t>> records;
  size_t at = 0;
  while (records.size() < limit && at + 2 <= file.size()) {
    const size_t n = file[at] + 256u * file[at + 1];
    if (at + 2 + n > file.size()) break;
    records.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(at + 2),
                         file.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
    at += 2 + n + n % 2;
  }
  return records;
}

// A record number of 0 or past the last one empties nothing. The emptied record keeps its place,
// so the numbers of those behind it still hold.
std::vector<uint8_t> WithEmptyRecord(const std::vector<uint8_t>& file, size_t record) {
  std::vector<uint8_t> damaged;
  damaged.reserve(file.size());
  const auto records = SplitRecords(file, SIZE_MAX);
  for (size_t i = 0; i < records.size(); ++i) AppendRecord(damaged, i + 1 == record ? std::vector<uint8_t>{} : records[i]);
  return damaged;
}

namespace {

// Adds the differences of `count` values to the counts (symbol 256 - d at index 255 - d).
void CountDifferences(const uint8_t* values, int32_t count, std::array<int32_t, 511>& counts) {
  // The bytes are widened to int before the subtraction, so d runs from -255 to 255 and the index
  // from 0 to 510. A single value adds nothing.
  for (int32_t j = 1; j < count; ++j) ++counts[255 - (values[j] - values[j - 1])];
}

// One line record: the first value as it is, then the codes of the differences.
std::vector<uint8_t> LineRecord(const uint8_t* values, int32_t count, const std::vector<std::string>& codes) {
  // Needs at least one value; with just one, the record is that byte alone.
  std::vector<uint8_t> record{values[0]};
  uint32_t acc = 0;
  int filled = 0;
  for (int32_t j = 1; j < count; ++j) {
    const std::string& code = codes[256 - (values[j] - values[j - 1])];
    // Reached when a caller's own counts give zero to a difference the raster contains.
    if (code.empty()) throw std::invalid_argument("a difference of the raster has no code");
    for (char bit : code) {
      // Bits fill each byte from the top, so a code may run on from one byte into the next.
      acc = (acc << 1) | (bit == '1' ? 1u : 0u);
      if (++filled == 8) {
        record.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        filled = 0;
      }
    }
  }
  // Moves the leftover bits to the top of the last byte and fills up with zeros: 101 becomes
  // 10100000.
  if (filled > 0) record.push_back(static_cast<uint8_t>(acc << (8 - filled)));
  return record;
}

std::vector<uint8_t> HistogramBytesOf(const std::array<int32_t, 511>& counts) {
  std::vector<uint8_t> bytes;
  for (int32_t c : counts) {
    const auto u = static_cast<uint32_t>(c);
    for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<uint8_t>(u >> (8 * b)));
  }
  return bytes;
}

}  // namespace

// Along a row the value stays, rises by 1 or drops from 255 to 0, so just three symbols occur:
// 256, 255 and 511. Seeds 0 to 255 all give different pictures.
std::vector<uint8_t> SmoothRaster(int32_t width, int32_t height, int seed) {
  std::vector<uint8_t> raster(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      raster[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((x / 3 + y / 2 + 37 * seed) % 256);
    }
  }
  return raster;
}

// With the default sizes and no extra lines, the label has 18 records, the image histogram is
// record 19, the encoding histogram 20 to 64, the engineering table 65 and the picture 66 to 95.
// The records must be appended in just this order.
std::vector<uint8_t> WriteLayoutImq(const LayoutFixture& fixture) {
  const int32_t values = fixture.width + fixture.suffix;
  if (fixture.raster.size() != static_cast<size_t>(fixture.width) * static_cast<size_t>(fixture.height)) {
    throw std::invalid_argument("the raster must hold width x height samples");
  }
  // Each line's values: its samples, then a suffix that steps on from the last sample.
  std::vector<uint8_t> lines(static_cast<size_t>(values) * static_cast<size_t>(fixture.height));
  for (int32_t y = 0; y < fixture.height; ++y) {
    uint8_t* line = lines.data() + static_cast<size_t>(y) * values;
    std::copy_n(fixture.raster.begin() + static_cast<std::ptrdiff_t>(y) * fixture.width, fixture.width, line);
    // Each suffix value builds on the one before it, so the width must be at least 1. The sum
    // wraps at 256.
    for (int32_t j = fixture.width; j < values; ++j) line[j] = static_cast<uint8_t>(line[j - 1] + 3);
  }
  std::array<int32_t, 511> counts{};
  for (int32_t y = 0; y < fixture.height; ++y) CountDifferences(lines.data() + static_cast<size_t>(y) * values, values, counts);
  // Lines of one value have no differences: two symbols get a count so that a code exists.
  auto live = std::count_if(counts.begin(), counts.end(), [](int32_t c) { return c != 0; });
  // Index 255 is a difference of 0 and index 254 a difference of 1. If one of them is the only
  // live count, the other gets the 1.
  for (size_t i : {255u, 254u}) {
    if (live < 2 && counts[i] == 0) {
      counts[i] = 1;
      ++live;
    }
  }
  const std::vector<std::string> codes = HuffmanCodes(counts);
  const std::vector<uint8_t> histogram = HistogramBytesOf(counts);

  // Rounds up: 46 bytes a record need 45 records for the 2044 bytes, the last holding 20.
  const int32_t record_bytes = fixture.record_bytes > 0 ? fixture.record_bytes : values;
  const int32_t histogram_records = (2044 + record_bytes - 1) / record_bytes;
  std::vector<std::pair<std::string, std::string>> label = {
      {"NJPL1I00PDS100000000", "SFDU_LABEL"},
      {"RECORD_TYPE", "VARIABLE_LENGTH"},
      {"RECORD_BYTES", ""},
      {"FILE_RECORDS", ""},
      {"/* POINTERS TO THE OBJECTS IN THE FILE */", ""},
      {"LABEL_RECORDS", ""},
      {"^IMAGE_HISTOGRAM", ""},
      {"^ENCODING_HISTOGRAM", ""},
      {"^ENGINEERING_TABLE", ""},
      {"^IMAGE", ""},
      {"/* IMAGE DESCRIPTION */", ""},
      {"/* A TEST FIXTURE OF TESSAROY */", ""},
  };
  for (const std::string& line : fixture.extra_label) label.emplace_back(line, "");
  label.insert(label.end(), {{"OBJECT", "IMAGE"},
                             {" LINES", std::to_string(fixture.height)},
                             {" LINE_SAMPLES", std::to_string(fixture.width)},
                             {" LINE_SUFFIX_BYTES", std::to_string(fixture.suffix)},
                             {"END_OBJECT", ""},
                             {"END", ""}});
  // Taken once every line is in, because all the record numbers below follow from it; the empty
  // values above are filled from `numbers` when the label is written.
  const auto label_records = static_cast<int32_t>(label.size());
  const int32_t histogram_record = label_records + 2;
  const int32_t image_record = histogram_record + histogram_records + 1;
  const std::vector<std::pair<std::string, std::string>> numbers = {
      {"RECORD_BYTES", std::to_string(record_bytes)},
      {"FILE_RECORDS", std::to_string(image_record + fixture.height - 1)},
      {"LABEL_RECORDS", std::to_string(label_records)},
      {"^IMAGE_HISTOGRAM", std::to_string(label_records + 1)},
      {"^ENCODING_HISTOGRAM", std::to_string(histogram_record)},
      {"^ENGINEERING_TABLE", std::to_string(image_record - 1)},
      {"^IMAGE", std::to_string(image_record)},
  };

  std::vector<uint8_t> file;
  for (auto [key, value] : label) {
    for (const auto& [k, v] : numbers) {
      if (k == key) value = v;
    }
    // Indented keys such as " LINES" are matched without their blanks. A blank extra label line
    // would make substr throw.
    const std::string bare = key.substr(key.find_first_not_of(' '));
    bool left_out = false;
    // Runs after the true numbers are filled in, so a replacement wins. It changes the label text
    // alone; the records keep their real layout.
    for (const auto& [k, v] : fixture.replace) {
      if (k != bare) continue;
      value = v;
      left_out = v.empty();
    }
    std::string text;
    if (left_out) {
      // A comment takes the entry's place so that the label keeps its record count and the
      // pointers stay right.
      text = "/* " + bare + " LEFT OUT */";
    } else if (value.empty()) {
      text = key;
    } else {
      text = key + std::string(key.size() < 33 ? 33 - key.size() : 1, ' ') + "= " + value;
    }
    AppendRecord(file, std::vector<uint8_t>(text.begin(), text.end()));
  }
  AppendRecord(file, std::vector<uint8_t>(1024, 0));  // the image histogram, unread
  for (int32_t r = 0; r < histogram_records; ++r) {
    const auto first = histogram.begin() + static_cast<std::ptrdiff_t>(r) * record_bytes;
    const auto last = histogram.begin() + std::min<std::ptrdiff_t>(static_cast<std::ptrdiff_t>(r + 1) * record_bytes,
                                                                   static_cast<std::ptrdiff_t>(histogram.size()));
    AppendRecord(file, std::vector<uint8_t>(first, last));
  }
  AppendRecord(file, {'E', 'N', 'G'});  // the engineering table, unread
  for (int32_t y = 0; y < fixture.height; ++y) {
    AppendRecord(file, LineRecord(lines.data() + static_cast<size_t>(y) * values, values, codes));
  }
  return file;
}

// A label given by the caller is written as it is, so its record numbers must allow for one spare
// record and two histogram records ahead of the picture.
std::vector<uint8_t> WriteImq(const ImqFixture& fixture) {
  if (fixture.raster.size() != static_cast<size_t>(kPictureSamples)) {
    throw std::invalid_argument("the raster must hold 1056 lines of 1204 samples");
  }
  std::array<int32_t, 511> counts = fixture.counts ? *fixture.counts : DifferenceCounts(fixture.raster);
  if (!fixture.counts) {
    // A flat picture uses one difference only; give a second symbol a count so that a
    // code can be built.
    if (std::count_if(counts.begin(), counts.end(), [](int32_t c) { return c != 0; }) < 2) {
      ++counts[counts[254] == 0 ? 254 : 253];
    }
  }
  const std::vector<std::string> codes = HuffmanCodes(counts);
  const std::vector<std::string> label = fixture.label.empty() ? StandardLabel() : fixture.label;

  std::vector<uint8_t> file;
  for (const std::string& line : label) AppendRecord(file, std::vector<uint8_t>(line.begin(), line.end()));
  AppendRecord(file, std::vector<uint8_t>{'S', 'P', 'A', 'R', 'E'});
  std::vector<uint8_t> histogram;
  for (int32_t c : counts) {
    const auto u = static_cast<uint32_t>(c);
    for (int b = 0; b < 4; ++b) histogram.push_back(static_cast<uint8_t>(u >> (8 * b)));
  }
  // The first record is full at 1204 bytes, the RECORD_BYTES of the standard label; the second
  // holds the other 840.
  AppendRecord(file, std::vector<uint8_t>(histogram.begin(), histogram.begin() + 1204));
  AppendRecord(file, std::vector<uint8_t>(histogram.begin() + 1204, histogram.end()));

  for (int32_t line = 0; line < kLineCount; ++line) {
    AppendRecord(file, LineRecord(fixture.raster.data() + static_cast<size_t>(line) * kLineLength, kLineLength, codes));
  }
  while (file.size() < fixture.min_file_bytes) {
    // The cap keeps each record under the 65535 limit. The length field comes on top of `room`, so
    // the file may end slightly past the minimum: 5 missing bytes add 8.
    const size_t room = std::min<size_t>(60000, fixture.min_file_bytes - file.size());
    AppendRecord(file, std::vector<uint8_t>(room, 0));
  }
  return file;
}

}  // namespace tessaroy::testing
