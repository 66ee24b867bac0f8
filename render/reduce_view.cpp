// ReduceView: the half and quarter views, drawn on a grey field inside the full raster.
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "render/image_state.h"
#include "render/raster.h"
#include "render/view_geometry.h"

namespace tessaroy {

namespace {

// Sum of the factor x factor block whose top-left sample is `top_left`.
template <int kFactor>
inline int BlockSum(const uint8_t* top_left, int32_t w) {
  int sum = 0;
  for (int row = 0; row < kFactor; ++row) {
    const uint8_t* line = top_left + int64_t{row} * w;
    for (int column = 0; column < kFactor; ++column) sum += line[column];
  }
  return sum;
}

template <int kFactor>
void PlaceBlocks(const uint8_t* source, uint8_t* work, int64_t work_bytes, int32_t w, int32_t h,
                 int64_t first_line, int64_t first_column) {
  const int32_t block_rows = h / kFactor;
  const int32_t block_columns = w / kFactor;
  for (int32_t a = 0; a < block_rows; ++a) {
    // Destination of block (a, b) is row_start + b; the spot keeps it in the picture. The
    // clamp to WorkBuffer only makes that obvious.
    const int64_t row_start = (a + first_line) * w + first_column;
    const int64_t b_begin = std::clamp<int64_t>(-row_start, 0, block_columns);
    const int64_t b_end = std::clamp<int64_t>(work_bytes - row_start, 0, block_columns);
    const uint8_t* block_line = source + int64_t{a} * kFactor * w;
    uint8_t* out = work + row_start;
    for (int64_t b = b_begin; b < b_end; ++b) {
      out[b] = static_cast<uint8_t>(BlockSum<kFactor>(block_line + b * kFactor, w) / (kFactor * kFactor));
    }
  }
}

}  // namespace

void ImageState::ReduceView() {
  const int32_t factor = ReductionFactor(FilterFlags);
  if (factor == 1 || !WorkBuffer.held()) return;
  const int32_t w = ImageWidth;
  const int32_t h = ImageHeight;
  const int32_t samples = raster::PictureSamples(w, h, WorkBuffer.size());
  if (samples == 0) return;

  // The blocks read only the picture, so a copy of the picture is all they need (a copy
  // of the whole buffer, zero-filled, cost a fresh block of megabytes a render).
  const std::vector<uint8_t> copy(WorkBuffer.data(), WorkBuffer.data() + samples);
  std::memset(WorkBuffer.data(), kReducedViewBackground, WorkBuffer.size());

  const int64_t bytes = static_cast<int64_t>(WorkBuffer.size());
  const RasterSpot spot = ReducedViewSpot(w, h, factor);
  if (factor == 4) {
    PlaceBlocks<4>(copy.data(), WorkBuffer.data(), bytes, w, h, spot.line, spot.column);
  } else {
    PlaceBlocks<2>(copy.data(), WorkBuffer.data(), bytes, w, h, spot.line, spot.column);
  }
}

}  // namespace tessaroy
