// Name generators for parameterised tests, so that every instance has a readable name
// that stays the same from build to build (letters, digits and underscores only).
#pragma once

#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <gtest/gtest.h>

#include "decode/imq_decoder.h"

namespace tessaroy::testing {

// Names each instance after its case's `name` field.
struct CaseName {
  template <typename Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& info) const {
    return info.param.name;
  }
};

// `text` with every character but letters and digits turned into '_'.
inline std::string NameOf(std::string_view text) {
  std::string name(text);
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
}

// "Table" or "Walk".
inline std::string LineDecoderName(const ::testing::TestParamInfo<LineDecoder>& info) {
  return info.param == LineDecoder::kTable ? "Table" : "Walk";
}

// A width and height: "17x9".
inline std::string SizeName(const ::testing::TestParamInfo<std::pair<int32_t, int32_t>>& info) {
  return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
}

}  // namespace tessaroy::testing
