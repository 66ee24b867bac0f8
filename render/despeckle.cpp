// DespeckleStrong and DespeckleFine: replace samples that stand out from (almost) all of
// their eight neighbours by the mean of the neighbours that make them stand out.
#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/image_state.h"
#include "render/raster.h"

namespace tessaroy {

namespace {

// One visit of sample k, exactly as the pass defines it: the bright block, then the dark
// block with the value the bright block may have written. True when the value changed.
template <int kMinCount>
inline bool VisitSample(uint8_t* p, int64_t k, int32_t w, int bright, int dark) {
  const int n[8] = {p[k - 1], p[k + 1], p[k + w - 1], p[k + w + 1],
                    p[k + w], p[k - w - 1], p[k - w + 1], p[k - w]};
  const int original = p[k];
  int c = original;

  int count = 0;
  int sum = 0;
  for (int v : n) {
    const bool qualifies = c - v > bright;
    count += qualifies;
    sum += qualifies ? v : 0;
  }
  if (count >= kMinCount) {
    c = sum / count;
    p[k] = static_cast<uint8_t>(c);
  }

  count = 0;
  sum = 0;
  for (int v : n) {
    const bool qualifies = v - c > dark;
    count += qualifies;
    sum += qualifies ? v : 0;
  }
  if (count >= kMinCount) p[k] = static_cast<uint8_t>(sum / count);
  return p[k] != original;
}

// Under the all-eight rule the visit has a closed form. All eight qualify for the bright
// block exactly when c - max > bright, and the replacement is the mean of all eight; that
// mean is at least the minimum, so the dark block cannot follow. All eight qualify for the
// dark block exactly when min - c > dark. Either way the mean lies between min and max, on
// the other side of c, so a replacement is always a change.
template <>
inline bool VisitSample<8>(uint8_t* p, int64_t k, int32_t w, int bright, int dark) {
  const int n[8] = {p[k - 1], p[k + 1], p[k + w - 1], p[k + w + 1],
                    p[k + w], p[k - w - 1], p[k - w + 1], p[k - w]};
  int low = n[0];
  int high = n[0];
  int sum = n[0];
  for (int i = 1; i < 8; ++i) {
    low = std::min(low, n[i]);
    high = std::max(high, n[i]);
    sum += n[i];
  }
  const int c = p[k];
  if (c - high > bright || low - c > dark) {
    p[k] = static_cast<uint8_t>(sum / 8);
    return true;
  }
  return false;
}

using U8x16 = uint8_t __attribute__((vector_size(16)));
using I8x16 = int8_t __attribute__((vector_size(16)));
constexpr int kLanes = 16;

inline U8x16 LoadLanes(const uint8_t* p) {
  U8x16 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// a + b, stopping at 255.
inline U8x16 AddSaturated(U8x16 a, U8x16 b) {
  const U8x16 sum = a + b;
  return sum | std::bit_cast<U8x16>(sum < a);
}

inline uint32_t LaneBits(I8x16 flagged) {
#if defined(__SSE2__)
  return static_cast<uint32_t>(_mm_movemask_epi8(std::bit_cast<__m128i>(flagged)));
#else
  uint32_t lanes = 0;
  for (int i = 0; i < kLanes; ++i) lanes |= (flagged[i] != 0 ? 1u : 0u) << i;
  return lanes;
#endif
}

// For each of the 16 samples from k, bit i set when sample k + i might change under the
// at-least-seven rule, judged on the buffer as it is now. A filter, not the decision: with
// at most one of the eight neighbours failing, each of four disjoint pairs holds one that
// qualifies, so the smaller of each pair qualifies (bright: c - n > bright), and so does
// the largest of those four minima; likewise for dark with the smallest of the pair
// maxima. Lanes that pass are visited, and the visit decides. c - n > t is tested as
// c > min(n + t, 255).
inline uint32_t CandidateLanesAtLeast7(const uint8_t* p, int64_t k, int32_t w, U8x16 bright,
                                       U8x16 dark) {
  const auto min = [](U8x16 a, U8x16 b) { return a < b ? a : b; };
  const auto max = [](U8x16 a, U8x16 b) { return a > b ? a : b; };
  const U8x16 c = LoadLanes(p + k);
  const U8x16 left = LoadLanes(p + k - 1), right = LoadLanes(p + k + 1);
  const U8x16 next_left = LoadLanes(p + k + w - 1), next_right = LoadLanes(p + k + w + 1);
  const U8x16 below = LoadLanes(p + k + w), previous_left = LoadLanes(p + k - w - 1);
  const U8x16 previous_right = LoadLanes(p + k - w + 1), above = LoadLanes(p + k - w);
  const U8x16 largest_minimum = max(max(min(left, right), min(next_left, next_right)),
                                    max(min(below, previous_left), min(previous_right, above)));
  const U8x16 smallest_maximum = min(min(max(left, right), max(next_left, next_right)),
                                     min(max(below, previous_left), max(previous_right, above)));
  return LaneBits(std::bit_cast<I8x16>(c > AddSaturated(largest_minimum, bright)) |
                  std::bit_cast<I8x16>(smallest_maximum > AddSaturated(c, dark)));
}

// The same judgement under the all-eight rule (the closed form of VisitSample<8>), which
// also yields each lane's replacement, the mean of its eight neighbours.
using U16x16 = uint16_t __attribute__((vector_size(32)));
inline uint32_t CandidateLanesAllEight(const uint8_t* p, int64_t k, int32_t w, U8x16 bright,
                                       U8x16 dark, U8x16& means) {
  const U8x16 c = LoadLanes(p + k);
  const int64_t offsets[8] = {-1, 1, w - 1, w + 1, w, -w - 1, -w + 1, -w};
  U8x16 low = LoadLanes(p + k + offsets[0]);
  U8x16 high = low;
  U16x16 sum = __builtin_convertvector(low, U16x16);
  for (int i = 1; i < 8; ++i) {
    const U8x16 n = LoadLanes(p + k + offsets[i]);
    low = n < low ? n : low;
    high = n > high ? n : high;
    sum += __builtin_convertvector(n, U16x16);
  }
  means = __builtin_convertvector(sum >> 3, U8x16);
  return LaneBits(std::bit_cast<I8x16>(c > AddSaturated(high, bright)) |
                  std::bit_cast<I8x16>(low > AddSaturated(c, dark)));
}

#if defined(__SSE2__)
// 16 samples from k under the all-eight rule, entirely in vector lanes. A lane's visit
// depends on the rest of the block only through its left neighbour (the lane before it
// as its own visit left it); its other neighbours are final (line above) or untouched
// (right, line below). So the visits' result is the one vector V with
// V[i] = visit(c[i], left = V[i - 1]) for every lane, V[-1] being the final sample k - 1.
// Recomputing every lane from the previous round's V reaches it: after round r, lanes
// 0..r-1 are exact, and a round that changes nothing has found it. Round one runs on the
// buffer as it is, which is V = c; most blocks end there.
inline void BlockAllEight(uint8_t* p, int64_t k, int32_t w, __m128i bright, __m128i dark) {
  const auto load = [p](int64_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at)); };
  const __m128i zero = _mm_setzero_si128();
  const __m128i c = load(k);
  const __m128i others[7] = {load(k + 1),     load(k + w - 1), load(k + w + 1), load(k + w),
                             load(k - w - 1), load(k - w + 1), load(k - w)};
  __m128i low7 = others[0];
  __m128i high7 = others[0];
  for (int i = 1; i < 7; ++i) {
    low7 = _mm_min_epu8(low7, others[i]);
    high7 = _mm_max_epu8(high7, others[i]);
  }
  // Zero in the lanes that keep their value: c - max > bright or min - c > dark, tested
  // as saturating differences.
  const auto changing = [&](__m128i left) {
    const __m128i low = _mm_min_epu8(low7, left);
    const __m128i high = _mm_max_epu8(high7, left);
    return _mm_or_si128(_mm_subs_epu8(_mm_subs_epu8(c, high), bright),
                        _mm_subs_epu8(_mm_subs_epu8(low, c), dark));
  };
  __m128i left = load(k - 1);
  __m128i stays = _mm_cmpeq_epi8(changing(left), zero);
  if (_mm_movemask_epi8(stays) == 0xFFFF) return;

  __m128i sum_low = zero;
  __m128i sum_high = zero;
  for (const __m128i& n : others) {
    sum_low = _mm_add_epi16(sum_low, _mm_unpacklo_epi8(n, zero));
    sum_high = _mm_add_epi16(sum_high, _mm_unpackhi_epi8(n, zero));
  }
  const __m128i before_block = _mm_cvtsi32_si128(p[k - 1]);
  __m128i value = c;
  for (int round = 0; round < kLanes; ++round) {
    const __m128i mean = _mm_packus_epi16(
        _mm_srli_epi16(_mm_add_epi16(sum_low, _mm_unpacklo_epi8(left, zero)), 3),
        _mm_srli_epi16(_mm_add_epi16(sum_high, _mm_unpackhi_epi8(left, zero)), 3));
    const __m128i next = _mm_or_si128(_mm_and_si128(stays, c), _mm_andnot_si128(stays, mean));
    if (_mm_movemask_epi8(_mm_cmpeq_epi8(next, value)) == 0xFFFF) break;
    value = next;
    left = _mm_or_si128(_mm_slli_si128(value, 1), before_block);
    stays = _mm_cmpeq_epi8(changing(left), zero);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p + k), value);
}
#endif

// One pass over samples first..last, all of whose neighbours lie inside the picture.
template <int kMinCount>
void Pass(uint8_t* p, int32_t w, int64_t first, int64_t last, uint8_t bright, uint8_t dark) {
  int64_t k = first;
  // Blocks of 16 samples, judged at once on the buffer as the block starts. Within the
  // block, a sample's neighbours on the line above lie before the block (hence
  // 16 <= w - 1) and are final, those ahead are untouched, and its left neighbour is the
  // previous lane. So the judgement of a lane holds as long as the lane before it kept
  // its value: an unflagged lane then stays as it is, and under the all-eight rule a
  // flagged one changes to its mean. Flagged lanes of the other rule, and any lane right
  // after a changed one, get a visit of their own.
  if (w - 1 >= kLanes) {
    U8x16 bright_lanes;
    U8x16 dark_lanes;
    for (int i = 0; i < kLanes; ++i) {
      bright_lanes[i] = bright;
      dark_lanes[i] = dark;
    }
#if defined(__SSE2__)
    if constexpr (kMinCount == 8) {
      const __m128i bright_vector = _mm_set1_epi8(static_cast<char>(bright));
      const __m128i dark_vector = _mm_set1_epi8(static_cast<char>(dark));
      for (; k + kLanes - 1 <= last; k += kLanes) BlockAllEight(p, k, w, bright_vector, dark_vector);
    }
#endif
    for (; k + kLanes - 1 <= last; k += kLanes) {
      U8x16 means;
      uint32_t lanes;
      if constexpr (kMinCount == 8) {
        lanes = CandidateLanesAllEight(p, k, w, bright_lanes, dark_lanes, means);
      } else {
        lanes = CandidateLanesAtLeast7(p, k, w, bright_lanes, dark_lanes);
      }
      while (lanes != 0) {
        int lane = std::countr_zero(lanes);
        if constexpr (kMinCount == 8) {
          p[k + lane] = means[lane];
          ++lane;
        }
        while (lane < kLanes && VisitSample<kMinCount>(p, k + lane, w, bright, dark)) ++lane;
        if (lane >= kLanes - 1) break;
        // Lane `lane` kept its value: the judgements from lane + 1 on hold again.
        lanes &= ~((2u << lane) - 1);
      }
    }
  }
  for (; k <= last; ++k) VisitSample<kMinCount>(p, k, w, bright, dark);
}

}  // namespace

void ImageState::DespecklePass(uint8_t bright, uint8_t dark, int min_count) {
  if (FilterFlags[Despeckle] != 1 || !WorkBuffer.held()) return;
  const int32_t w = ImageWidth;
  const int32_t samples = raster::PictureSamples(w, ImageHeight, WorkBuffer.size());
  if (samples == 0) return;
  // Every neighbour k-w-1 .. k+w+1 must lie inside the picture. The window from the decode
  // always does; one set by hand is cut to that range.
  const int64_t first = std::max<int64_t>(DespeckleFirstSample, int64_t{w} + 1);
  const int64_t last = std::min<int64_t>(DespeckleLastSample, int64_t{samples} - w - 2);
  if (min_count == 8) {
    Pass<8>(WorkBuffer.data(), w, first, last, bright, dark);
  } else {
    Pass<7>(WorkBuffer.data(), w, first, last, bright, dark);
  }
}

void ImageState::DespeckleStrong() {
  DespecklePass(DespeckleBrightThreshold, DespeckleDarkThreshold, 7);
}

void ImageState::DespeckleFine() {
  DespecklePass(kFineDespeckleThreshold, kFineDespeckleThreshold, 8);
}

}  // namespace tessaroy
