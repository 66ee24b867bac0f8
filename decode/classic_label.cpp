#include "decode/classic_label.h"

#include <cstring>

namespace tessaroy {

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
