/*
 * Turns a parsed label into trimmed text lines and a checksum verdict, whose text is filled only
 * when unreadable, for UnreadableChecksumText to quote.
 */
#include "decode/label.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <string_view>

namespace tessaroy {

std::vector<std::string> WholeLabelLines(const LabelModel& label) {
  const std::vector<std::string>& records = label.records();
  std::vector<std::string> lines;
  lines.reserve(records.size());
  for (const std::string_view text : records) {
    // A record of nothing but blanks gives npos and becomes an empty line, so lines and records
    // keep the same indices.
    const size_t last = text.find_last_not_of(" \t\r\n");
    lines.emplace_back(text.substr(0, last == std::string_view::npos ? 0 : last + 1));
  }
  return lines;
}

LabelChecksum FindLabelChecksum(const LabelModel& label) {
  const LabelStatement* statement = label.FindForImage("CHECKSUM");
  if (statement == nullptr || statement->kind == LabelValueKind::kNone) return {};
  LabelChecksum found;
  std::string_view digits = statement->value;
  // std::from_chars accepts no leading plus, so "+42" is parsed as "42".
  if (statement->kind == LabelValueKind::kInteger && statement->unit.empty() && !digits.empty() &&
      digits.front() == '+') {
    digits.remove_prefix(1);
  }
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), found.value);
  // Requiring the parse to end at the last digit rejects text with a numeric start; overflow fails
  // through ec.
  const bool decimal = statement->kind == LabelValueKind::kInteger && statement->unit.empty() && !digits.empty() &&
                       ec == std::errc() && end == digits.data() + digits.size();
  if (decimal) {
    found.kind = LabelChecksum::Kind::kValue;
  } else if (const auto based = LabelIntegerValue(*statement); based && *based >= 0) {
    found.kind = LabelChecksum::Kind::kValue;
    found.value = static_cast<uint64_t>(*based);
  } else {
    found.kind = LabelChecksum::Kind::kUnreadable;
    // std::from_chars may have stored a leading part, such as 12 from "12.5", so the value is
    // cleared.
    found.value = 0;
    found.text = statement->value;
    if (!statement->unit.empty()) found.text += " <" + statement->unit + ">";
  }
  return found;
}

std::string UnreadableChecksumText(const LabelChecksum& checksum, uint64_t sum) {
  return "the label's CHECKSUM '" + checksum.text + "' is not a number (sample sum " + std::to_string(sum) + ")";
}

}  // namespace tessaroy
