// The label of the last decode as text: its lines as the user sees them, its records whole,
// the CHECKSUM it states, and the sample sum to compare that with.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy {

// Label lines 1..LabelLineCount of the last decode, each up to its first NUL.
std::vector<std::string> LabelLines(const ImqDecoder& decoder);

// The label's records up to END (whatever LabelLineCount says), each whole, not cut at the
// Info list's width: without the blanks and line end after its text, any other byte kept.
// What an output that carries the label along writes.
std::vector<std::string> WholeLabelLines(const ImqDecoder& decoder);
std::vector<std::string> WholeLabelLines(const LabelModel& label);

// The picture's CHECKSUM: the one in the label's IMAGE object, or else the file's own (at
// the top level). A value is a whole number of 0 or more without a unit; anything else
// written there is kUnreadable.
struct LabelChecksum {
  enum class Kind { kMissing, kValue, kUnreadable } kind = Kind::kMissing;
  uint64_t value = 0;
  std::string text;  // the value as written, for kUnreadable
};
LabelChecksum FindLabelChecksum(const ImqDecoder& decoder);
// What is said of a kUnreadable checksum, beside the picture's sample sum `sum`.
std::string UnreadableChecksumText(const LabelChecksum& checksum, uint64_t sum);

// Sum of the samples: what a label's CHECKSUM states of its picture.
uint64_t SampleSum(std::span<const uint8_t> samples);
// Sum of the decoded picture's samples (ImageWidth x ImageHeight of them).
uint64_t DecodedSampleSum(const ImqDecoder& decoder);

}  // namespace tessaroy
