#include "decode/identify.h"

#include <algorithm>
#include <string_view>

#include "decode/record_framing.h"

namespace tessaroy {

bool StartsWithPdsOpening(std::span<const uint8_t> head) {
  if (head.size() < 2) return false;
  const RecordFrame first = FrameAt(head, 0);
  const size_t length = std::min(static_cast<size_t>(first.length), head.size() - 2);
  std::string_view data(reinterpret_cast<const char*>(head.data()) + 2, length);
  // Blanks and comments may come first, and keywords may be in any letter case.
  while (true) {
    while (!data.empty() && (data.front() == ' ' || data.front() == '\t')) data.remove_prefix(1);
    if (data.substr(0, 2) != "/*") break;
    const size_t close = data.find("*/", 2);
    if (close == std::string_view::npos) return false;
    data.remove_prefix(close + 2);
  }
  const auto opens_with = [data](std::string_view opening) {
    return data.size() >= opening.size() && SameLetters(data.substr(0, opening.size()), opening);
  };
  return opens_with("CCSD3ZF") || opens_with("NJPL1I00PDS") || opens_with("PDS_VERSION_ID");
}

bool OpensAsPdsLabel(std::span<const uint8_t> head) {
  // An empty first record opens no label; nor does one that the bytes at hand do not hold
  // whole (a real label's first record is a line of 80 characters or so).
  const RecordFrame first = FrameAt(head, 0);
  if (first.length == 0 || first.data + first.length > static_cast<int64_t>(head.size())) return false;
  const auto end = std::min(first.next, static_cast<int64_t>(head.size()));
  return LabelModel::FromFile(head.first(static_cast<size_t>(end))).IsPds();
}

bool NamesImqEncoding(const LabelModel& label) {
  const LabelStatement* encoding = label.FindForImage("ENCODING_TYPE");
  return encoding != nullptr && SameLetters(encoding->value, kImqEncoding);
}

bool IsImqFile(std::span<const uint8_t> head) {
  // The cheap test GDAL's Identify makes first, so that the two agree on every file.
  if (!StartsWithPdsOpening(head) || !OpensAsPdsLabel(head)) return false;
  const LabelModel label = LabelModel::FromFile(head.first(std::min(head.size(), kIdentifyBytes)));
  return label.IsPds() && NamesImqEncoding(label);
}

}  // namespace tessaroy
