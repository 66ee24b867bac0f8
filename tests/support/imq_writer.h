// Writes small valid .imq files for tests: label records, an encoding histogram in two
// records, and one Huffman-coded first-difference record per picture line.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tessaroy::testing {

// A label of `lines` records (at least 12) whose line 6 gives the count of label records
// and line 12 the record of the first picture line, as the decoder expects.
std::vector<std::string> StandardLabel(int lines = 20);

struct ImqFixture {
  // kPictureSamples bytes, line 0 first.
  std::vector<uint8_t> raster;
  // Label lines, one record each; StandardLabel() when empty.
  std::vector<std::string> label;
  // Counts of symbols 1..511 (index 0 is symbol 1); taken from the raster's differences
  // when not given.
  std::optional<std::array<int32_t, 511>> counts;
  // The file is padded with records behind the picture to at least this many bytes.
  size_t min_file_bytes = 0;
};

// The file bytes. Lines are coded with the same tree the decoder builds from the counts.
std::vector<uint8_t> WriteImq(const ImqFixture& fixture);

// A file whose label names its layout, as the Voyager files' labels do: RECORD_BYTES,
// ^ENCODING_HISTOGRAM and ^IMAGE, and an IMAGE object with LINES, LINE_SAMPLES and
// LINE_SUFFIX_BYTES. Label line 12 is a comment, so the classic layout would take the
// picture from record 1. The histogram is spread over records of at most `record_bytes`;
// each line record codes the line's samples, then `suffix` values of its own.
struct LayoutFixture {
  int32_t width = 40;
  int32_t height = 30;
  int32_t suffix = 6;
  // width x height samples, line 0 first.
  std::vector<uint8_t> raster;
  // Longest record; 0 for width + suffix.
  int32_t record_bytes = 0;
  // Lines put before the IMAGE object, such as "SPACECRAFT_NAME = VOYAGER_2".
  std::vector<std::string> extra_label;
  // Entries written with another value than the true one, by keyword ("LINES" -> "0"); an
  // empty value leaves the entry out (a comment stands in its line).
  std::vector<std::pair<std::string, std::string>> replace;
};
std::vector<uint8_t> WriteLayoutImq(const LayoutFixture& fixture);
// A smooth width x height picture, different for each seed.
std::vector<uint8_t> SmoothRaster(int32_t width, int32_t height, int seed);

// The symbol counts of a raster's first differences: symbol 256 - d for the signed
// difference d, as the real files code them.
std::array<int32_t, 511> DifferenceCounts(const std::vector<uint8_t>& raster);

// Codes of symbols 1..512 (bit strings of '0' and '1', empty for symbols not in the tree)
// for the given counts, built independently of the decoder.
std::vector<std::string> HuffmanCodes(const std::array<int32_t, 511>& counts);

// A file as small as the format allows: `label_lines` label records, a spare record, the
// counts in two histogram records and one short record per line (its first sample and
// `code_bytes` pseudo-random code bytes; the rest of each line stays from the line before).
std::vector<uint8_t> CompactImq(int label_lines, const std::array<int32_t, 511>& counts, int code_bytes);

// The costliest files for the line decoder that we know of, each as long as the decoder
// reads (2,100,000 bytes), with a name:
// - "longest_codes.imq": counts that wrap when merged give a chain 510 levels deep, and
//   records of 65,535 zero bytes descend it all the way for every sample;
// - "nine_bit_codes.imq": 512 equal counts give a balanced tree, nine bits a sample, and
//   records long enough for every line: one symbol per table lookup, all 1,204 samples.
std::vector<std::pair<std::string, std::vector<uint8_t>>> SlowestFiles();

// Appends one record (length field, data, pad byte when the length is odd).
void AppendRecord(std::vector<uint8_t>& file, const std::vector<uint8_t>& data);

// Splits a file into its records' data, at most `limit` of them.
std::vector<std::vector<uint8_t>> SplitRecords(const std::vector<uint8_t>& file, size_t limit);

// The file with record number `record` (from 1) emptied: its length field 0 and its data
// gone, every other record as it was. What lies behind the last whole record is dropped.
std::vector<uint8_t> WithEmptyRecord(const std::vector<uint8_t>& file, size_t record);

}  // namespace tessaroy::testing
