// FillMissingPixels, FlipRows and RotateHalfTurn: the first three stages, which repair
// gaps and set the orientation before any other filter runs.
#include <algorithm>
#include <array>
#include <cstring>

#include "render/image_state.h"
#include "render/raster.h"

namespace tessaroy {

void ImageState::FillMissingPixels() {
  if (FilterFlags[MissingLines] != 1 || !WorkBuffer.held()) return;
  const int32_t w = ImageWidth;
  const int32_t h = ImageHeight;
  if (raster::PictureSamples(w, h, WorkBuffer.size()) == 0) return;
  uint8_t* const picture = WorkBuffer.data();

  // Targets are lines 1 .. h-2, columns 2 .. w-1, so k-w, k+w, k-1 and k+1 all lie inside
  // the picture; k+1 of the last column is column 0 of the next line, which no target
  // ever changes. Only zeros are targets that change, and filling one never creates or
  // removes a zero ahead, so memchr over the unvisited part finds exactly the work left.
  for (int32_t line = 1; line <= h - 2; ++line) {
    uint8_t* k = picture + int64_t{line} * w + 2;
    uint8_t* const end = picture + int64_t{line} * w + w;
    while (k < end) {
      k = static_cast<uint8_t*>(std::memchr(k, 0, static_cast<size_t>(end - k)));
      if (k == nullptr) break;
      const int left = k[-1];
      const int right = k[1];
      const int up = k[-w];
      const int down = k[w];
      if (left != 0 && right != 0) {
        *k = static_cast<uint8_t>((left + right) / 2);
      } else if (up != 0 && down != 0) {
        *k = static_cast<uint8_t>((up + down) / 2);
      }
      ++k;
    }
  }
}

// Reverses the rows when Flip is OFF, not on. The BMP frame that follows stores its rows
// bottom first, so a picture whose rows are reversed here shows the file's first line at
// the top: the unflipped view. With Flip on the rows stay in file order and the frame shows
// the picture upside down (see view_geometry.cpp, which maps shown pixels back through it).
void ImageState::FlipRows() {
  if (FilterFlags[Flip] != 0 || !WorkBuffer.held()) return;
  const int32_t w = ImageWidth;
  const int32_t h = ImageHeight;
  if (raster::PictureSamples(w, h, WorkBuffer.size()) == 0) return;
  uint8_t* const picture = WorkBuffer.data();

  std::array<uint8_t, 4096> scratch;
  for (int32_t line = 0; line < h / 2; ++line) {
    uint8_t* top = picture + int64_t{line} * w;
    uint8_t* bottom = picture + int64_t{h - 1 - line} * w;
    for (int32_t done = 0; done < w;) {
      const size_t n = static_cast<size_t>(std::min<int32_t>(w - done, scratch.size()));
      std::memcpy(scratch.data(), top + done, n);
      std::memcpy(top + done, bottom + done, n);
      std::memcpy(bottom + done, scratch.data(), n);
      done += static_cast<int32_t>(n);
    }
  }
}

namespace {
uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void Store64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, sizeof v); }
}  // namespace

void ImageState::RotateHalfTurn() {
  if (FilterFlags[Rotate] != 1 || !WorkBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  if (samples == 0) return;

  // Reversing the picture swaps sample k with samples-1-k. Done eight bytes at a time: the
  // mirrored eight-byte chunks trade places, each with its byte order reversed; the short
  // middle left over is reversed byte by byte.
  uint8_t* low = WorkBuffer.data();
  uint8_t* high = low + samples;  // one past the last sample
  while (high - low >= 16) {
    const uint64_t front = Load64(low);
    const uint64_t back = Load64(high - 8);
    Store64(low, __builtin_bswap64(back));
    Store64(high - 8, __builtin_bswap64(front));
    low += 8;
    high -= 8;
  }
  std::reverse(low, high);
}

}  // namespace tessaroy
