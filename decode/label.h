// The label of the last decode as text: its lines as the user sees them, the CHECKSUM it
// states, and the sample sum to compare that with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy {

// Label lines 1..LabelLineCount of the last decode, each up to its first NUL.
std::vector<std::string> LabelLines(const ImqDecoder& decoder);

// The CHECKSUM entry of those lines (the first one, if several): blanks and tabs around
// the keyword, the "=" and the value are allowed, and a longer keyword such as
// CHECKSUM_TYPE is another entry.
struct LabelChecksum {
  enum class Kind { kMissing, kValue, kUnreadable } kind = Kind::kMissing;
  uint64_t value = 0;
  std::string text;  // the value as written, for kUnreadable
};
LabelChecksum FindLabelChecksum(const ImqDecoder& decoder);

// Sum of the decoded picture's samples.
uint64_t DecodedSampleSum(const ImqDecoder& decoder);

}  // namespace tessaroy
