#include "decode/label.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace tessaroy {

namespace {

constexpr std::string_view kBlanks = " \t";


int32_t CountedLines(const ImqDecoder& decoder) { return std::clamp(decoder.LabelLineCount, 0, kLabelLines); }

std::string_view LineText(const ImqDecoder& decoder, int32_t line) {
  const char* text = decoder.LabelLine(line);
  return {text, ::strnlen(text, kLabelLineChars)};
}

// END_OBJECT closes an object, with or without "= NAME" after it.
bool EndsObject(std::string_view line) {
  const std::string_view word = TrimBlanks(line);
  return word.starts_with("END_OBJECT") &&
         (word.size() == 10 || kBlanks.find(word[10]) != std::string_view::npos || word[10] == '=');
}

}  // namespace

std::vector<std::string> LabelLines(const ImqDecoder& decoder) {
  std::vector<std::string> lines;
  const int32_t count = CountedLines(decoder);
  for (int32_t j = 1; j <= count; ++j) lines.emplace_back(LineText(decoder, j));
  return lines;
}

std::vector<std::string> WholeLabelLines(const ImqDecoder& decoder) {
  const size_t count = std::min(static_cast<size_t>(CountedLines(decoder)), decoder.LabelRecords.size());
  std::vector<std::string> lines;
  lines.reserve(count);
  for (size_t j = 0; j < count; ++j) {
    std::string_view text = decoder.LabelRecords[j];
    text = text.substr(0, text.find('\0'));
    const size_t last = text.find_last_not_of(" \t\r\n");
    lines.emplace_back(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
  }
  return lines;
}

std::optional<LabelEntry> SplitLabelEntry(std::string_view line) {
  const size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  std::string_view value = line.substr(equals + 1);
  value = value.substr(0, value.find("/*"));
  return LabelEntry{TrimBlanks(line.substr(0, equals)), TrimBlanks(value)};
}

std::optional<std::string_view> FindLabelValue(const ImqDecoder& decoder, std::string_view key) {
  const int32_t count = CountedLines(decoder);
  for (int32_t j = 1; j <= count; ++j) {
    const auto entry = SplitLabelEntry(LineText(decoder, j));
    if (entry && entry->key == key) return entry->value;
  }
  return std::nullopt;
}

std::optional<std::string_view> FindObjectValue(const ImqDecoder& decoder, std::string_view object,
                                                std::string_view key) {
  const int32_t count = CountedLines(decoder);
  int depth = 0;  // objects open; 1 is inside the one looked for
  for (int32_t j = 1; j <= count; ++j) {
    const std::string_view line = LineText(decoder, j);
    const auto entry = SplitLabelEntry(line);
    if (depth == 0) {
      if (entry && entry->key == "OBJECT" && entry->value == object) depth = 1;
      continue;
    }
    if (EndsObject(line)) {
      if (--depth == 0) return std::nullopt;
    } else if (entry && entry->key == "OBJECT") {
      ++depth;
    } else if (depth == 1 && entry && entry->key == key) {
      return entry->value;
    }
  }
  return std::nullopt;
}

std::string_view TrimBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

std::optional<int64_t> LabelInteger(std::string_view value) {
  if (value.empty() || value.size() > 18 || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  int64_t number = 0;
  std::from_chars(value.data(), value.data() + value.size(), number);
  return number;
}

std::string_view Unquoted(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

LabelChecksum FindLabelChecksum(const ImqDecoder& decoder) {
  const std::optional<std::string_view> value = FindLabelValue(decoder, "CHECKSUM");
  if (!value) return {};
  LabelChecksum found;
  const auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), found.value);
  if (value->empty() || ec != std::errc() || end != value->data() + value->size()) {
    found.kind = LabelChecksum::Kind::kUnreadable;
    found.text = std::string(*value);
    found.value = 0;
  } else {
    found.kind = LabelChecksum::Kind::kValue;
  }
  return found;
}

uint64_t DecodedSampleSum(const ImqDecoder& decoder) {
  const int64_t samples = std::clamp<int64_t>(int64_t{decoder.ImageWidth} * decoder.ImageHeight, 0,
                                              static_cast<int64_t>(decoder.DecodedImage.size()));
  const uint8_t* p = decoder.DecodedImage.data();
  uint64_t sum = 0;
  int64_t k = 0;
  // Eight samples a step: the bytes at even and at odd places are added into four 16-bit
  // lanes, each step adding at most 2 x 255 to a lane, so 128 steps fit before the lanes
  // are emptied into the sum. A plain loop over bytes was a quarter of an --index run.
  constexpr uint64_t kLow = 0x00FF00FF00FF00FFull;
  constexpr int64_t kStepsPerFlush = 128;
  while (samples - k >= 8) {
    uint64_t lanes = 0;
    for (int64_t step = 0; step < kStepsPerFlush && samples - k >= 8; ++step, k += 8) {
      uint64_t word = 0;
      std::memcpy(&word, p + k, sizeof word);
      lanes += (word & kLow) + ((word >> 8) & kLow);
    }
    sum += (lanes & 0xFFFF) + ((lanes >> 16) & 0xFFFF) + ((lanes >> 32) & 0xFFFF) + (lanes >> 48);
  }
  for (; k < samples; ++k) sum += p[k];
  return sum;
}

}  // namespace tessaroy
