// WriteBmpHeader and WriteBmpPixels: the 24-bit BMP file image in FrameBuffer; and the
// same file image of a frame for Save and Print.
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <tmmintrin.h>
#endif

#include "render/frame.h"
#include "render/image_state.h"
#include "render/raster.h"

namespace tessaroy {

namespace {
// Writes the header of a frame with the ten size bytes `size` into the first
// kBmpHeaderBytes of `f` (bytes 37 to 53 are left as they are: zero).
void WriteHeader(uint8_t* f, const std::array<uint8_t, 10>& size);
// Bytes 0 to 36 of the header with the size fields still zero; 37 to 53 stay as the zero
// fill left them.
constexpr std::array<uint8_t, 37> kHeaderTemplate = {
    'B', 'M', 0, 0, 0, 0,  0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 0,
    0,   0,   0, 0, 0, 0, 0, 1, 0, 24, 0, 0, 0, 0, 0, 0,  0, 0};
}  // namespace

void ImageState::WriteBmpHeader() {
  if (!FrameBuffer.held()) return;
  WriteHeader(FrameBuffer.data(), BmpSizeBytes);
}

namespace {

void WriteHeader(uint8_t* f, const std::array<uint8_t, 10>& size) {
  std::memcpy(f, kHeaderTemplate.data(), kHeaderTemplate.size());
  f[2] = size[0];
  f[3] = size[1];
  f[4] = size[2];
  f[18] = size[3];
  f[19] = size[4];
  f[22] = size[5];
  f[23] = size[6];
  f[34] = size[7];
  f[35] = size[8];
  f[36] = size[9];
}

#if defined(__x86_64__) || defined(__i386__)
#define TESSAROY_HAVE_SHUFFLE 1
// Sixteen samples become 48 bytes through three byte shuffles.
__attribute__((target("ssse3"))) int32_t SpreadShuffled(const uint8_t* in, uint8_t* out, int32_t samples) {
  const __m128i first = _mm_setr_epi8(0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5);
  const __m128i second = _mm_setr_epi8(5, 5, 6, 6, 6, 7, 7, 7, 8, 8, 8, 9, 9, 9, 10, 10);
  const __m128i third = _mm_setr_epi8(10, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15);
  int32_t k = 0;
  for (; k + 16 <= samples; k += 16, in += 16, out += 48) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_shuffle_epi8(s, first));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_shuffle_epi8(s, second));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), _mm_shuffle_epi8(s, third));
  }
  return k;
}
#endif

// Writes `samples` grey samples as three equal bytes each, `in` to `out`.
void SpreadGrey(const uint8_t* in, uint8_t* out, int32_t samples) {
  int32_t k = 0;
#if defined(TESSAROY_HAVE_SHUFFLE)
  if (__builtin_cpu_supports("ssse3")) {
    k = SpreadShuffled(in, out, samples);
    in += k;
    out += int64_t{k} * 3;
  }
#endif
  if constexpr (std::endian::native == std::endian::little) {
    // Eight samples s0..s7 become 24 bytes s0 s0 s0 s1 s1 s1 ... s7 s7 s7, built as three
    // 64-bit words from the spread-out bytes.
    for (; k + 8 <= samples; k += 8, in += 8, out += 24) {
      uint64_t s;
      std::memcpy(&s, in, sizeof s);
      uint64_t b[8];
      for (int i = 0; i < 8; ++i) b[i] = (s >> (8 * i)) & 0xFF;
      const uint64_t w0 = b[0] * 0x010101u | b[1] * 0x010101u << 24 | b[2] * 0x0101u << 48;
      const uint64_t w1 = b[2] | b[3] * 0x010101u << 8 | b[4] * 0x010101u << 32 | b[5] << 56;
      const uint64_t w2 = b[5] * 0x0101u | b[6] * 0x010101u << 16 | b[7] * 0x010101u << 40;
      std::memcpy(out, &w0, 8);
      std::memcpy(out + 8, &w1, 8);
      std::memcpy(out + 16, &w2, 8);
    }
  }
  for (; k < samples; ++k, ++in, out += 3) {
    out[0] = *in;
    out[1] = *in;
    out[2] = *in;
  }
}

}  // namespace

void ImageState::WriteBmpPixels() {
  if (!WorkBuffer.held() || !FrameBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  if (samples == 0 || BmpFileSize(ImageWidth, ImageHeight) > static_cast<int64_t>(FrameBuffer.size())) return;
  const uint8_t* in = WorkBuffer.data();
  uint8_t* out = FrameBuffer.data() + kBmpHeaderBytes;

  // Rows of a width whose three bytes a sample come to a multiple of four (the classic
  // 1204, a Voyager 800) follow each other without gaps and go as one run; others end in
  // one to three zero bytes.
  const int64_t row_bytes = BmpRowBytes(ImageWidth);
  const int64_t pixel_bytes = int64_t{ImageWidth} * 3;
  if (row_bytes == pixel_bytes) {
    SpreadGrey(in, out, samples);
    return;
  }
  for (int32_t line = 0; line < ImageHeight; ++line, in += ImageWidth, out += row_bytes) {
    SpreadGrey(in, out, ImageWidth);
    std::memset(out + pixel_bytes, 0, static_cast<size_t>(row_bytes - pixel_bytes));
  }
}

Frame FrameOfRaster(const ImageState& state, std::span<const uint8_t> raster) {
  Frame frame;
  const int32_t samples = raster::PictureSamples(state.ImageWidth, state.ImageHeight, raster.size());
  if (samples == 0) return frame;
  frame.width = state.ImageWidth;
  frame.height = state.ImageHeight;
  if (state.RasterTopRowFirst) {
    frame.pixels.assign(raster.begin(), raster.begin() + samples);
    return frame;
  }
  frame.pixels.resize(static_cast<size_t>(samples));
  const auto w = static_cast<size_t>(frame.width);
  for (int32_t row = 0; row < frame.height; ++row) {
    std::memcpy(frame.pixels.data() + static_cast<size_t>(row) * w,
                raster.data() + static_cast<size_t>(frame.height - 1 - row) * w, w);
  }
  return frame;
}

std::vector<uint8_t> BmpFile(const Frame& frame) {
  if (frame.width <= 0 || frame.height <= 0 ||
      frame.pixels.size() != static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height)) {
    return {};
  }
  const int64_t row_bytes = BmpRowBytes(frame.width);
  const int64_t pixel_bytes = int64_t{frame.width} * 3;
  std::vector<uint8_t> file(static_cast<size_t>(BmpFileSize(frame.width, frame.height)), 0);
  WriteHeader(file.data(), BmpSizeBytesOf(frame.width, frame.height));
  // Bottom-up: the frame's last row first.
  uint8_t* out = file.data() + kBmpHeaderBytes;
  for (int32_t row = frame.height - 1; row >= 0; --row, out += row_bytes) {
    SpreadGrey(frame.pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(frame.width), out, frame.width);
    if (row_bytes > pixel_bytes) std::memset(out + pixel_bytes, 0, static_cast<size_t>(row_bytes - pixel_bytes));
  }
  return file;
}

}  // namespace tessaroy
