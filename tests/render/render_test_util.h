// Small rasters for the stage tests: build a picture, load it into an ImageState by hand
// (as a display would leave it), run a stage, compare. And pictures for the display
// operations: built by hand as a decode would give them, or decoded from a file.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "decode/picture.h"
#include "render/image_state.h"
#include "support/param_names.h"
#include "support/test_data.h"

namespace tessaroy::testing {

struct Picture {
  Picture(int32_t width, int32_t height, uint8_t fill = 0)
      : w(width), h(height), px(static_cast<size_t>(width) * static_cast<size_t>(height), fill) {}
  uint8_t& at(int32_t line, int32_t column) { return px[static_cast<size_t>(line) * w + column]; }
  uint8_t at(int32_t line, int32_t column) const { return px[static_cast<size_t>(line) * w + column]; }
  int32_t w;
  int32_t h;
  std::vector<uint8_t> px;
};

inline Picture RandomPicture(int32_t w, int32_t h, uint32_t seed) {
  Picture p(w, h);
  std::mt19937 rng(seed);
  for (auto& v : p.px) v = static_cast<uint8_t>(rng());
  return p;
}

// The orientation and reduction switches: flipped, rotated, and a reduction factor of 1,
// 2 or 4; every other switch off.
inline FilterSwitches Switches(bool flip, bool rotate, int32_t factor) {
  FilterSwitches flags{};
  flags[Flip] = flip ? 1 : 0;
  flags[Rotate] = rotate ? 1 : 0;
  flags[Half] = factor == 2 ? 1 : 0;
  flags[Quarter] = factor == 4 ? 1 : 0;
  return flags;
}

// Puts `picture` in WorkBuffer (obtained zero-filled) and sets the geometry and the
// despeckle window the way a decode of that size would.
inline void Load(ImageState& state, const Picture& picture) {
  state.ImageWidth = picture.w;
  state.ImageHeight = picture.h;
  state.DespeckleFirstSample = 2 * picture.w + 1;
  state.DespeckleLastSample = (picture.h - 1) * picture.w - 3;
  ASSERT_TRUE(state.WorkBuffer.Obtain());
  std::memcpy(state.WorkBuffer.data(), picture.px.data(), picture.px.size());
}

// The picture part of WorkBuffer.
inline Picture Current(const ImageState& state) {
  Picture p(state.ImageWidth, state.ImageHeight);
  std::memcpy(p.px.data(), state.WorkBuffer.data(), p.px.size());
  return p;
}

// True when every WorkBuffer byte behind the picture is still `value`.
inline bool TailIs(const ImageState& state, uint8_t value) {
  const size_t start = static_cast<size_t>(state.ImageWidth) * static_cast<size_t>(state.ImageHeight);
  for (size_t i = start; i < state.WorkBuffer.size(); ++i) {
    if (state.WorkBuffer.data()[i] != value) return false;
  }
  return true;
}

// The picture a decode of a file holding `raster` whole would give: its samples, every line
// decoded from the file, its histogram and sum (no label, the classic layout).
inline std::shared_ptr<const ::tessaroy::Picture> AsPicture(const Picture& raster) {
  auto picture = std::make_shared<::tessaroy::Picture>();
  picture->width = raster.w;
  picture->height = raster.h;
  picture->samples.assign(raster.px.begin(), raster.px.end());
  picture->lines.assign(static_cast<size_t>(raster.h), LineSource::kDecoded);
  for (const uint8_t v : raster.px) {
    ++picture->histogram[v];
    picture->sample_sum += v;
  }
  return picture;
}

// The picture of `file`, decoded afresh; null, and a test failure, when the decode fails.
inline std::shared_ptr<const ::tessaroy::Picture> Decode(const std::vector<uint8_t>& file) {
  Result<::tessaroy::Picture> decoded = DecodeImq(file);
  if (!decoded.ok()) {
    ADD_FAILURE() << "decode failed: " << decoded.status().reason();
    return nullptr;
  }
  return std::make_shared<const ::tessaroy::Picture>(std::move(decoded).value());
}

}  // namespace tessaroy::testing
