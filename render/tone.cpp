// ApplyTone, ApplyDisplayScale and InvertLevels: grey-level changes sample by sample.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/image_state.h"
#include "render/raster.h"
#include "render/scale.h"

namespace tessaroy {

namespace {
// v x 0.5, a half going to the even neighbour.
constexpr int64_t HalveToEven(int64_t v) {
  const int64_t half = v / 2;
  return (v % 2 == 1 && half % 2 == 1) ? half + 1 : half;
}
#if !defined(__SSE2__)
using U8x16 = uint8_t __attribute__((vector_size(16)));
using U16x16 = uint16_t __attribute__((vector_size(32)));
#endif

// clamp(v * multiplier - shift, 0, 255) for 16 samples at a time, in 16-bit lanes: v times
// a multiplier of at most 257 is at most 65535, and the shift is applied saturating, so
// every intermediate is exact or already beyond the clamp. Returns the samples done; the
// table finishes the rest.
int32_t ApplyLinear(uint8_t* p, int32_t samples, uint16_t multiplier, int32_t shift) {
  const uint16_t magnitude = static_cast<uint16_t>(shift < 0 ? -shift : shift);
  int32_t k = 0;
#if defined(__SSE2__)
  // Saturating 16-bit add and subtract; min(r, 255) as r - max(r - 255, 0).
  const __m128i zero = _mm_setzero_si128();
  const __m128i m = _mm_set1_epi16(static_cast<int16_t>(multiplier));
  const __m128i d = _mm_set1_epi16(static_cast<int16_t>(magnitude));
  const __m128i top = _mm_set1_epi16(255);
  const auto map = [&](__m128i v) {
    __m128i r = _mm_mullo_epi16(v, m);
    r = shift >= 0 ? _mm_subs_epu16(r, d) : _mm_adds_epu16(r, d);
    return _mm_sub_epi16(r, _mm_subs_epu16(r, top));
  };
  for (; k + 16 <= samples; k += 16) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k));
    const __m128i low = map(_mm_unpacklo_epi8(in, zero));
    const __m128i high = map(_mm_unpackhi_epi8(in, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), _mm_packus_epi16(low, high));
  }
#else
  for (; k + 16 <= samples; k += 16) {
    U8x16 in;
    std::memcpy(&in, p + k, sizeof in);
    U16x16 r = __builtin_convertvector(in, U16x16) * multiplier;
    if (shift >= 0) {
      r = r > magnitude ? r - magnitude : U16x16{};
    } else {
      const U16x16 sum = r + magnitude;
      r = sum < r ? U16x16{} - 1 : sum;
    }
    const U16x16 top = U16x16{} + 255;
    r = r > top ? top : r;
    const U8x16 out = __builtin_convertvector(r, U8x16);
    std::memcpy(p + k, &out, sizeof out);
  }
#endif
  return k;
}

// The w x h raster `shown` back in the file's order: its rows reversed and each row
// reversed as asked.
std::vector<uint8_t> InFileOrder(std::span<const uint8_t> shown, int32_t w, int32_t h, bool rows_reversed,
                                 bool columns_reversed) {
  std::vector<uint8_t> file(shown.size());
  for (int32_t line = 0; line < h; ++line) {
    const uint8_t* from = shown.data() + int64_t{rows_reversed ? h - 1 - line : line} * w;
    uint8_t* to = file.data() + int64_t{line} * w;
    if (columns_reversed) {
      std::reverse_copy(from, from + w, to);
    } else {
      std::memcpy(to, from, static_cast<size_t>(w));
    }
  }
  return file;
}

}  // namespace

ToneLine ToneLineOf(bool stretch, int32_t stretch_gain, int32_t stretch_offset_step, int32_t contrast_step,
                    int32_t brightness_offset) {
  const int64_t gain = stretch ? stretch_gain : 1;
  const int64_t offset = stretch ? int64_t{kStretchOffsetLevels} * stretch_offset_step : 0;
  return {gain + contrast_step, int64_t{brightness_offset} - offset};
}

void ImageState::ApplyTone() {
  const bool stretch = FilterFlags[Stretch] == 1;
  const int64_t gain = stretch ? StretchGain : 1;
  // The raise stays in the image state: the next contrast press starts from it.
  if (gain + ContrastStep < 0) ContrastStep = static_cast<int32_t>(std::clamp<int64_t>(-gain, INT32_MIN, INT32_MAX));
  const ToneLine line = ToneLineOf(stretch, StretchGain, StretchOffsetStep, ContrastStep, BrightnessOffset);
  const int64_t multiplier = line.multiplier;

  std::array<uint8_t, 256> table;
  bool identity = true;
  for (int64_t v = 0; v < 256; ++v) {
    const int64_t scaled = multiplier > 0 ? v * multiplier : HalveToEven(v);
    const int64_t level = std::clamp<int64_t>(scaled + line.add, 0, 255);
    table[static_cast<size_t>(v)] = static_cast<uint8_t>(level);
    identity = identity && level == v;
  }

  if (identity || !WorkBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  uint8_t* const p = WorkBuffer.data();
  int32_t k = 0;
  const int64_t shift = -line.add;
  if (multiplier >= 1 && multiplier <= 257 && shift >= -65535 && shift <= 65535) {
    k = ApplyLinear(p, samples, static_cast<uint16_t>(multiplier), static_cast<int32_t>(shift));
  }
  for (; k < samples; ++k) p[k] = table[p[k]];
}

void ImageState::ApplyDisplayScale() {
  if (!Scale || !WorkBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  if (samples == 0) return;
  const std::span<uint8_t> raster(WorkBuffer.data(), static_cast<size_t>(samples));
  const LevelCounts counts = CountLevels(raster);
  if (Scale->limits.kind == LimitsKind::kZScale) {
    // zscale's grid lies on the picture as the file has it, so that the flip and the turn
    // do not move the limits. The rows are reversed here when FlipRows ran or the turn did
    // (not both); the turn also reverses each row.
    const bool turned = FilterFlags[Rotate] == 1;
    const bool rows_flipped = FilterFlags[Flip] == 0 && !RasterTopRowFirst;
    if (turned || rows_flipped) {
      const std::vector<uint8_t> file =
          InFileOrder(raster, ImageWidth, ImageHeight, rows_flipped != turned, turned);
      ScaleLevels = ZScaleRange(file, ImageWidth, ImageHeight);
    } else {
      ScaleLevels = ZScaleRange(raster, ImageWidth, ImageHeight);
    }
  } else {
    ScaleLevels = ResolveLimits(Scale->limits, raster, ImageWidth, ImageHeight, counts);
  }
  ApplyScaleTable(BuildScaleTable(Scale->function, ScaleLevels, counts), raster, raster);
}

void ImageState::InvertLevels() {
  if (FilterFlags[Invert] != 1 || !WorkBuffer.held()) return;
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  uint8_t* const p = WorkBuffer.data();
  for (int32_t k = 0; k < samples; ++k) p[k] = static_cast<uint8_t>(255 - p[k]);
}

}  // namespace tessaroy
