// Fixed sizes of the classic Viking Orbiter .imq product and of Tessaroy's buffers.
// Every buffer in the core is sized from these constants and nowhere else. A picture of
// another layout (a Voyager file's 800 x 800) is never larger than the classic one, so the
// same buffers hold it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tessaroy {

// The picture: 1056 lines of 1204 eight-bit samples, line 0 first.
inline constexpr int32_t kLineLength = 1204;
inline constexpr int32_t kLineCount = 1056;
inline constexpr int32_t kPictureSamples = kLineLength * kLineCount;  // 1,271,424

// DecodedImage and WorkBuffer; also the most of a file that is ever read.
inline constexpr int32_t kRasterBytes = 2'100'000;
// FrameBuffer: the BMP file image followed by zero bytes.
inline constexpr int32_t kFrameBufferBytes = 4'700'000;
inline constexpr int32_t kBmpHeaderBytes = 54;
inline constexpr int32_t kBmpPixelBytes = kPictureSamples * 3;              // 3,814,272
inline constexpr int32_t kBmpFileBytes = kBmpHeaderBytes + kBmpPixelBytes;  // 3,814,326

// A 24-bit BMP row: three bytes a sample, padded to a multiple of four.
inline constexpr int64_t BmpRowBytes(int32_t width) { return (int64_t{width} * 3 + 3) / 4 * 4; }
// The BMP file image of a width x height picture: header and padded rows.
inline constexpr int64_t BmpFileSize(int32_t width, int32_t height) {
  return kBmpHeaderBytes + BmpRowBytes(width) * height;
}
static_assert(BmpFileSize(kLineLength, kLineCount) == kBmpFileBytes, "classic rows need no padding");

// Label: 100 lines of 80 characters, at most 78 of them text, then two zero bytes.
inline constexpr int32_t kLabelLines = 100;
inline constexpr int32_t kLabelLineChars = 80;
inline constexpr int32_t kLabelTextChars = 78;

// Record framing: a 16-bit length field, so no record holds more than this.
inline constexpr int32_t kMaxRecordBytes = 65535;
inline constexpr int32_t kRecordBufferBytes = 5000;

// Encoding histogram and Huffman tree.
inline constexpr int32_t kHistogramBytes = 2044;
inline constexpr int32_t kSymbolCount = 512;    // symbols 1..512; 512 is never coded
inline constexpr int32_t kNodeSlots = 1024;     // slots 1..1024 of the node table

}  // namespace tessaroy
