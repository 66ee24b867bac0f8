#include "decode/label.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace tessaroy {

namespace {

int32_t CountedLines(const ImqDecoder& decoder) { return std::clamp(decoder.LabelLineCount, 0, kLabelLines); }

std::string_view LineText(const ImqDecoder& decoder, int32_t line) {
  const char* text = decoder.LabelLine(line);
  return {text, ::strnlen(text, kLabelLineChars)};
}

}  // namespace

std::vector<std::string> LabelLines(const ImqDecoder& decoder) {
  std::vector<std::string> lines;
  const int32_t count = CountedLines(decoder);
  for (int32_t j = 1; j <= count; ++j) lines.emplace_back(LineText(decoder, j));
  return lines;
}

std::vector<std::string> WholeLabelLines(const ImqDecoder& decoder) { return WholeLabelLines(decoder.Label); }

std::vector<std::string> WholeLabelLines(const LabelModel& label) {
  const std::vector<std::string>& records = label.records();
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const std::string_view text : records) {
    const size_t last = text.find_last_not_of(" \t\r\n");
    lines.emplace_back(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
  }
  return lines;
}

LabelChecksum FindLabelChecksum(const ImqDecoder& decoder) {
  const LabelStatement* statement = decoder.Label.FindInObject("IMAGE", "CHECKSUM");
  if (statement == nullptr) statement = decoder.Label.Find("CHECKSUM");
  if (statement == nullptr || statement->kind == LabelValueKind::kNone) return {};
  LabelChecksum found;
  std::string_view digits = statement->value;
  if (statement->kind == LabelValueKind::kInteger && statement->unit.empty() && !digits.empty() &&
      digits.front() == '+') {
    digits.remove_prefix(1);
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), found.value);
  const bool decimal = statement->kind == LabelValueKind::kInteger && statement->unit.empty() && !digits.empty() &&
                       ec == std::errc() && end == digits.data() + digits.size();
  if (decimal) {
    found.kind = LabelChecksum::Kind::kValue;
  } else if (const auto based = LabelIntegerValue(*statement); based && *based >= 0) {
    found.kind = LabelChecksum::Kind::kValue;
    found.value = static_cast<uint64_t>(*based);
  } else {
    found.kind = LabelChecksum::Kind::kUnreadable;
    found.value = 0;
    found.text = statement->value;
    if (!statement->unit.empty()) found.text += " <" + statement->unit + ">";
  }
  return found;
}

std::string UnreadableChecksumText(const LabelChecksum& checksum, uint64_t sum) {
  return "the label's CHECKSUM '" + checksum.text + "' is not a number (sample sum " + std::to_string(sum) + ")";
}

uint64_t SampleSum(std::span<const uint8_t> samples) {
  // Eight samples at a time: the even and the odd bytes of a word added into four 16-bit
  // lanes. A lane gains at most 2 x 255 a word, so 128 words fit before it is emptied. A
  // plain loop over bytes was a quarter of an --index run.
  constexpr uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  constexpr size_t kWordsPerRound = 128;
  uint64_t total = 0;
  size_t at = 0;
  const size_t whole_words = samples.size() / 8 * 8;
  while (at < whole_words) {
    uint64_t lanes = 0;
    const size_t round_end = std::min(whole_words, at + 8 * kWordsPerRound);
    for (; at < round_end; at += 8) {
      uint64_t word = 0;
      std::memcpy(&word, samples.data() + at, 8);
      lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
    }
    lanes = (lanes & 0x0000FFFF0000FFFFull) + ((lanes >> 16) & 0x0000FFFF0000FFFFull);
    total += (lanes & 0xFFFFFFFFull) + (lanes >> 32);
  }
  for (; at < samples.size(); ++at) total += samples[at];
  return total;
}

uint64_t DecodedSampleSum(const ImqDecoder& decoder) {
  // Counted by the decode along with the histogram: no second pass over the picture.
  return decoder.PictureSampleSum;
}

}  // namespace tessaroy
