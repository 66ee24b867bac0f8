#include "decode/visible_text.h"

#include <cstdint>

namespace tessaroy {

namespace {

bool Continuation(uint8_t byte) { return (byte & 0xC0) == 0x80; }

// Length of the valid UTF-8 sequence of a printable character at the start of `text`
// (2 to 4), or 0: an invalid sequence, an overlong form, a surrogate, a code point past
// U+10FFFF, or a C1 control.
size_t PrintableSequence(std::string_view text) {
  const auto at = [&text](size_t i) { return static_cast<uint8_t>(text[i]); };
  const uint8_t lead = at(0);
  size_t length = 0;
  uint8_t low = 0x80;  // the range of the second byte, which rules out the bad forms
  uint8_t high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if (!Continuation(at(i))) return 0;
  }
  if (lead == 0xC2 && at(1) <= 0x9F) return 0;  // U+0080 to U+009F
  return length;
}

}  // namespace

std::string VisibleText(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string safe;
  safe.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const auto byte = static_cast<uint8_t>(text[i]);
    if ((byte >= 0x20 && byte < 0x7F) || byte == '\n' || byte == '\t') {
      safe += static_cast<char>(byte);
      ++i;
    } else if (byte < 0x20 || byte == 0x7F) {
      safe += '^';
      safe += static_cast<char>(byte ^ 0x40);
      ++i;
    } else if (const size_t length = PrintableSequence(text.substr(i)); length > 0) {
      safe.append(text.substr(i, length));
      i += length;
    } else {
      safe += "\\x";
      safe += kHex[byte >> 4];
      safe += kHex[byte & 15];
      ++i;
    }
  }
  return safe;
}

}  // namespace tessaroy
