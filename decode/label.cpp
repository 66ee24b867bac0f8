#include "decode/label.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace tessaroy {

std::vector<std::string> LabelLines(const ImqDecoder& decoder) {
  std::vector<std::string> lines;
  const int32_t count = std::clamp(decoder.LabelLineCount, 0, kLabelLines);
  for (int32_t j = 1; j <= count; ++j) {
    const char* line = decoder.LabelLine(j);
    lines.emplace_back(line, ::strnlen(line, kLabelLineChars));
  }
  return lines;
}

LabelChecksum FindLabelChecksum(const ImqDecoder& decoder) {
  constexpr std::string_view kKey = "CHECKSUM";
  constexpr std::string_view kBlanks = " \t";
  for (const std::string& text : LabelLines(decoder)) {
    std::string_view line = text;
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    if (!line.starts_with('=')) continue;  // a longer keyword, such as CHECKSUM_TYPE
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    line = line.substr(0, line.find_last_not_of(kBlanks) + 1);

    LabelChecksum found;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), found.value);
    if (line.empty() || ec != std::errc() || end != line.data() + line.size()) {
      found.kind = LabelChecksum::Kind::kUnreadable;
      found.text = std::string(line);
      found.value = 0;
    } else {
      found.kind = LabelChecksum::Kind::kValue;
    }
    return found;
  }
  return {};
}

uint64_t DecodedSampleSum(const ImqDecoder& decoder) {
  const size_t count = std::min(decoder.DecodedImage.size(), static_cast<size_t>(kPictureSamples));
  uint64_t sum = 0;
  for (size_t k = 0; k < count; ++k) sum += decoder.DecodedImage[k];
  return sum;
}

}  // namespace tessaroy
