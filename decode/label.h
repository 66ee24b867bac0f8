// The label as text (its records whole) and the CHECKSUM it states.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/label_model.h"

namespace tessaroy {

// The label's records up to END (whatever LabelLineCount says), each whole, not cut at the
// Info list's width: without the blanks and line end after its text, any other byte kept.
// What an output that carries the label along writes.
std::vector<std::string> WholeLabelLines(const LabelModel& label);

// The picture's CHECKSUM: the one in the label's IMAGE object, or else the file's own (at
// the top level). A value is a whole number of 0 or more without a unit; anything else
// written there is kUnreadable.
struct LabelChecksum {
  enum class Kind { kMissing, kValue, kUnreadable } kind = Kind::kMissing;
  uint64_t value = 0;
  std::string text;  // the value as written, for kUnreadable
};
LabelChecksum FindLabelChecksum(const LabelModel& label);
// What is said of a kUnreadable checksum, beside the picture's sample sum `sum`.
std::string UnreadableChecksumText(const LabelChecksum& checksum, uint64_t sum);

}  // namespace tessaroy
