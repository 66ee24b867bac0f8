// The label as the Viking reading takes it, record by record: the first kLabelLines
// records, each cut to kLabelTextChars characters in a line of kLabelLineChars (the rest
// blanks, then two zero bytes), the number of lines the Info list shows (from label line 6)
// and the first image record (from label line 12). The classic layout and the Info list
// read this; everything else asks the label model.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decode/geometry.h"

namespace tessaroy {

struct ClassicLabel {
  std::array<char, kLabelLines * kLabelLineChars> text{};
  // Lines to list, as label line 6 gives it (0 to 99 on a real file; any number on others).
  int32_t line_count = 0;
  // The record of the first image line, as label line 12 gives it.
  int32_t image_start_record = 0;

  // The classic reading of a file's first bytes (bytes past them read as zero): the first
  // six records, then as many as line 6 names (at most kLabelLines), each cut to
  // kLabelTextChars characters.
  static ClassicLabel Read(std::span<const uint8_t> file);

  // Line `line` (from 1) of the block.
  const char* Line(int32_t line) const { return text.data() + (line - 1) * kLabelLineChars; }
  // Lines 1..line_count (at most kLabelLines), each up to its first zero byte: the Info list.
  std::vector<std::string> Lines() const;
  // The number on label line `line`: the digits after every "=" on it, up to
  // `digit_positions` places from the second character after it, reading on into the
  // next line; the last "=" with a digit in its first place wins.
  int32_t Number(int32_t line, int32_t digit_positions) const;
};

}  // namespace tessaroy
