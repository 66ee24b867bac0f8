// --index: one row of facts per file (what it is, what the label says of it, its size,
// sums and state), as CSV or JSON Lines. A file that cannot be read gets its row too,
// with a state that says why.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "decode/heap_block.h"


namespace tessaroy::cli {

// The CSV header, the field names of a JSON line in the same order.
inline constexpr std::string_view kIndexColumns =
    "file,kind,spacecraft,target,image_id,image_time,filter,exposure_s,lines,samples,label_checksum,"
    "sample_sum,state";

struct IndexRow {
  std::string file;  // the path as given
  bool read = false;  // false: the file could not be read or decoded; only `state` is set
  std::string kind;   // "viking", "voyager" or "unknown"
  std::string spacecraft;
  std::string target;
  std::string image_id;
  std::string image_time;
  std::string filter;
  std::string exposure_s;  // in seconds, as written; empty when absent or in another unit
  int32_t lines = 0;
  int32_t samples = 0;
  std::string label_checksum;  // as written; empty when the label has none
  uint64_t sample_sum = 0;
  // "ok", the short word of the file's first problem, or why it could not be read.
  std::string state;
  std::string reason;  // !read: the failure in a sentence, for the error line
};

// Reads `path` into `input` (see DecodeFile), decodes it afresh, as every decode is, and
// makes its row.
IndexRow ReadIndexRow(const std::filesystem::path& path, PictureBytes& input);
// The row of a file that was not read for want of memory.
IndexRow OutOfMemoryRow(const std::filesystem::path& path);

// One field of RFC 4180: quoted when it holds a comma, a quote or a line break, with every
// quote doubled.
std::string CsvField(std::string_view text);
// The header line, and a row, each ending in a line feed.
std::string CsvHeader();
std::string CsvLine(const IndexRow& row);
// A row as one JSON object on one line: texts as strings (null where empty), the sizes and
// the sum as numbers (null for a file not read). Control characters are \u escapes, and
// each byte that is not part of valid UTF-8 the escape \udcHH (U+DC80 to U+DCFF, which no
// valid UTF-8 holds), so every text has its own string and reads back to its bytes.
std::string JsonLine(const IndexRow& row);


}  // namespace tessaroy::cli
