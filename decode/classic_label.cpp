#include "decode/classic_label.h"

#include <algorithm>
#include <cstring>

#include "decode/record_framing.h"

namespace tessaroy {

ClassicLabel ClassicLabel::Read(std::span<const uint8_t> file) {
  ClassicLabel label;
  // 78 blanks and two zero bytes per line.
  for (int32_t line = 0; line < kLabelLines; ++line) {
    char* text = label.text.data() + line * kLabelLineChars;
    std::memset(text, ' ', kLabelTextChars);
    text[kLabelTextChars] = text[kLabelTextChars + 1] = '\0';
  }
  const auto read_lines = [&label, file](int32_t count) {
    // The block holds kLabelLines lines; the lines past it are not read.
    int64_t cursor = 0;
    for (int32_t k = 1; k <= std::min(count, kLabelLines); ++k) {
      const RecordFrame frame = FrameAt(file, cursor);
      cursor = frame.next;
      const int64_t n = std::min<int64_t>({frame.length, kLabelTextChars, kRecordBufferBytes});
      char* line = label.text.data() + (k - 1) * kLabelLineChars;
      // Bytes past the file read as zero, as they do behind a short file.
      const int64_t available = std::clamp<int64_t>(static_cast<int64_t>(file.size()) - frame.data, 0, n);
      if (available > 0) std::memcpy(line, file.data() + frame.data, static_cast<size_t>(available));
      if (n > available) std::memset(line + available, 0, static_cast<size_t>(n - available));
    }
  };
  // The count of label records is itself in the label (line 6), so the first six lines
  // are read alone before the whole label; line 12 gives the first image record. Line 6's
  // number takes the digits after every "=" on it (see Number).
  read_lines(6);
  label.line_count = label.Number(6, 2);
  read_lines(label.line_count);
  label.image_start_record = label.Number(12, 4);
  return label;
}

std::vector<std::string> ClassicLabel::Lines() const {
  std::vector<std::string> lines;
  const int32_t count = line_count < 0 ? 0 : (line_count > kLabelLines ? kLabelLines : line_count);
  lines.reserve(static_cast<size_t>(count));
  for (int32_t j = 1; j <= count; ++j) {
    const char* line = Line(j);
    lines.emplace_back(line, ::strnlen(line, kLabelLineChars));
  }
  return lines;
}

int32_t ClassicLabel::Number(int32_t line, int32_t digit_positions) const {
  // Positions count from 1 within the line; look-ahead runs on into the next line, since
  // the label is one block. Past the block's end nothing is a digit.
  const int64_t base = static_cast<int64_t>(line - 1) * kLabelLineChars;
  const auto char_at = [this, base](int32_t position) -> char {
    const int64_t index = base + position - 1;
    return index >= 0 && index < static_cast<int64_t>(text.size()) ? text[static_cast<size_t>(index)] : '\0';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };

  int32_t number = 0;
  for (int32_t p = 1; p <= kLabelTextChars; ++p) {
    if (char_at(p) != '=') continue;
    // The character right after "=" (normally a blank) is never looked at.
    if (digit(char_at(p + 2))) number = char_at(p + 2) - '0';
    for (int32_t q = p + 3; q < p + 2 + digit_positions; ++q) {
      if (digit(char_at(q))) number = number * 10 + (char_at(q) - '0');
    }
  }
  return number;
}

}  // namespace tessaroy
