// The label of the last decode as text: its lines as the user sees them, its "KEY = VALUE"
// entries, the CHECKSUM it states, and the sample sum to compare that with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy {

// Label lines 1..LabelLineCount of the last decode, each up to its first NUL.
std::vector<std::string> LabelLines(const ImqDecoder& decoder);

// The same label records whole, not cut at the Info list's width: each up to its first NUL,
// without the blanks and line ends after its text. What an output that carries the label
// along writes, and what the label's facts are read from.
std::vector<std::string> WholeLabelLines(const ImqDecoder& decoder);

// One "KEY = VALUE" line: the keyword and the value, without the blanks and tabs around
// them and without a trailing /* comment */. Nothing for a line without "=".
struct LabelEntry {
  std::string_view key;
  std::string_view value;
};
std::optional<LabelEntry> SplitLabelEntry(std::string_view line);

// The value of the first entry `key` anywhere in the label lines.
std::optional<std::string_view> FindLabelValue(const ImqDecoder& decoder, std::string_view key);
// The value of `key` directly inside the first "OBJECT = `object`" (not inside an object
// nested in it), up to that object's END_OBJECT.
std::optional<std::string_view> FindObjectValue(const ImqDecoder& decoder, std::string_view object,
                                                std::string_view key);

// `text` without the blanks and tabs at either end.
std::string_view TrimBlanks(std::string_view text);

// A value written as decimal digits only (no sign, no unit), up to 18 of them.
std::optional<int64_t> LabelInteger(std::string_view value);
// A value without the quotes around it, for showing.
std::string_view Unquoted(std::string_view value);

// The CHECKSUM entry of those lines (the first one, if several): blanks and tabs around
// the keyword, the "=" and the value are allowed, and a longer keyword such as
// CHECKSUM_TYPE is another entry.
struct LabelChecksum {
  enum class Kind { kMissing, kValue, kUnreadable } kind = Kind::kMissing;
  uint64_t value = 0;
  std::string text;  // the value as written, for kUnreadable
};
LabelChecksum FindLabelChecksum(const ImqDecoder& decoder);

// Sum of the decoded picture's samples (ImageWidth x ImageHeight of them).
uint64_t DecodedSampleSum(const ImqDecoder& decoder);

}  // namespace tessaroy
