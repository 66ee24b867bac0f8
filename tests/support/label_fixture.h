// A decoder holding a given label, as a decode leaves one, for tests of what is read from
// labels.
#pragma once

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"

namespace tessaroy::testing {

// Each line blank-filled to 78 characters and closed by two zero bytes, every line after
// them blank; the records whole beside them, and the label model read from them.
inline std::unique_ptr<ImqDecoder> WithLabel(const std::vector<std::string>& lines) {
  auto d = std::make_unique<ImqDecoder>();
  for (int32_t line = 1; line <= kLabelLines; ++line) {
    char* text = d->LabelText.data() + (line - 1) * kLabelLineChars;
    std::memset(text, ' ', kLabelTextChars);
    text[kLabelTextChars] = text[kLabelTextChars + 1] = '\0';
  }
  for (size_t i = 0; i < lines.size(); ++i) {
    std::memcpy(d->LabelText.data() + i * kLabelLineChars, lines[i].data(),
                std::min<size_t>(lines[i].size(), kLabelTextChars));
  }
  d->LabelLineCount = static_cast<int32_t>(lines.size());
  d->LabelRecords = lines;
  d->Label = LabelModel::FromRecords(lines);
  return d;
}

}  // namespace tessaroy::testing
