#include "decode/identify.h"

#include <algorithm>

#include "decode/record_framing.h"

namespace tessaroy {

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
  if (!OpensAsPdsLabel(head)) return false;
  const LabelModel label = LabelModel::FromFile(head.first(std::min(head.size(), kIdentifyBytes)));
  return label.IsPds() && NamesImqEncoding(label);
}

}  // namespace tessaroy
