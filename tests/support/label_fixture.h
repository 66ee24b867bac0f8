// Labels given line by line, for tests of what is read from labels: the label model the
// lines make, and the classic 78-column block a decode would fill from them.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "decode/classic_label.h"
#include "decode/label_model.h"

namespace tessaroy::testing {

// The label model read from `lines`, one record each.
inline LabelModel WithLabel(const std::vector<std::string>& lines) { return LabelModel::FromRecords(lines); }

// Each line blank-filled to 78 characters and closed by two zero bytes, every line after
// them blank, and as many lines counted as given.
inline ClassicLabel ClassicWith(const std::vector<std::string>& lines) {
  ClassicLabel classic;
  for (int32_t line = 1; line <= kLabelLines; ++line) {
    char* text = classic.text.data() + (line - 1) * kLabelLineChars;
    std::memset(text, ' ', kLabelTextChars);
    text[kLabelTextChars] = text[kLabelTextChars + 1] = '\0';
  }
  for (size_t i = 0; i < lines.size() && i < static_cast<size_t>(kLabelLines); ++i) {
    std::memcpy(classic.text.data() + i * kLabelLineChars, lines[i].data(),
                std::min<size_t>(lines[i].size(), kLabelTextChars));
  }
  classic.line_count = static_cast<int32_t>(lines.size());
  return classic;
}

}  // namespace tessaroy::testing
