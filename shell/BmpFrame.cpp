#include "shell/BmpFrame.h"

#include <cstring>
#include <utility>

namespace {

uint32_t ReadLittle(std::span<const uint8_t> bytes, size_t offset, size_t count) {
  uint32_t value = 0;
  for (size_t i = 0; i < count; ++i) value |= static_cast<uint32_t>(bytes[offset + i]) << (8 * i);
  return value;
}

}  // namespace

bool DecodeBmpFrame(std::span<const uint8_t> bytes, QByteArray& bmp, QImage& picture) {
  constexpr size_t kHeaderBytes = 54;
  if (bytes.size() < kHeaderBytes || bytes[0] != 'B' || bytes[1] != 'M') return false;
  const uint32_t file_size = ReadLittle(bytes, 2, 4);
  const uint32_t pixel_offset = ReadLittle(bytes, 10, 4);
  const auto width = static_cast<int32_t>(ReadLittle(bytes, 18, 4));
  const auto height = static_cast<int32_t>(ReadLittle(bytes, 22, 4));
  const uint32_t bits = ReadLittle(bytes, 28, 2);
  const uint32_t compression = ReadLittle(bytes, 30, 4);
  // Only what the pipeline writes: bottom-up, 24 bits, uncompressed, of a sane size.
  if (bits != 24 || compression != 0 || width <= 0 || height <= 0 || width > 8192 || height > 8192)
    return false;
  const size_t stride = (static_cast<size_t>(width) * 3 + 3) & ~size_t{3};
  const size_t pixel_end = pixel_offset + stride * static_cast<size_t>(height);
  if (pixel_offset < kHeaderBytes || file_size < pixel_end || file_size > bytes.size()) return false;

  // Reuse the storage of the frame shown before: the next one has the same size, and
  // fresh pages for a few megabytes cost more than the copy itself.
  if (picture.size() != QSize(width, height) || picture.format() != QImage::Format_RGB32) {
    QImage fresh(width, height, QImage::Format_RGB32);
    if (fresh.isNull()) return false;
    picture = std::move(fresh);
  }
  // The checks above keep every row inside `bytes`.
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = bytes.data() + pixel_offset + stride * static_cast<size_t>(height - 1 - y);
    auto* out = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int32_t x = 0; x < width; ++x, row += 3) out[x] = qRgb(row[2], row[1], row[0]);
  }
  bmp.resize(static_cast<qsizetype>(file_size));
  std::memcpy(bmp.data(), bytes.data(), file_size);
  return true;
}
