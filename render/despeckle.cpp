// DespeckleStrong and DespeckleFine: replace samples that stand out from (almost) all of
// their eight neighbours by the mean of the neighbours that make them stand out.
#include <algorithm>
#include <bit>
#include <cstring>

#include "render/image_state.h"
#include "render/raster.h"

namespace tessaroy {

namespace {

// One visit of sample k, exactly as the pass defines it: the bright block, then the dark
// block with the value the bright block may have written.
inline void VisitSample(uint8_t* p, int64_t k, int32_t w, int bright, int dark, int min_count) {
  const int n[8] = {p[k - 1], p[k + 1], p[k + w - 1], p[k + w + 1],
                    p[k + w], p[k - w - 1], p[k - w + 1], p[k - w]};
  int c = p[k];

  int count = 0;
  int sum = 0;
  for (int v : n) {
    const bool qualifies = c - v > bright;
    count += qualifies;
    sum += qualifies ? v : 0;
  }
  if (count >= min_count) {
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
  if (count >= min_count) p[k] = static_cast<uint8_t>(sum / count);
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

// Whether any of the 16 samples from k could be changed by its visit, judged on the buffer
// as it is now. Exact as a filter: a lane counts a neighbour when c - n > bright (dark:
// n - c > dark), the same tests as the visit, done with saturating bytes.
inline bool AnyCandidate(const uint8_t* p, int64_t k, int32_t w, U8x16 bright, U8x16 dark,
                         int min_count) {
  const U8x16 c = LoadLanes(p + k);
  const U8x16 c_plus_dark = AddSaturated(c, dark);
  const int64_t offsets[8] = {-1, 1, w - 1, w + 1, w, -w - 1, -w + 1, -w};
  I8x16 bright_count{};  // minus the number of qualifying neighbours, per lane
  I8x16 dark_count{};
  for (int64_t offset : offsets) {
    const U8x16 n = LoadLanes(p + k + offset);
    bright_count += c > AddSaturated(n, bright);
    dark_count += n > c_plus_dark;
  }
  const I8x16 limit = I8x16{} - static_cast<int8_t>(min_count);
  const I8x16 flagged = (bright_count <= limit) | (dark_count <= limit);
  uint64_t halves[2];
  std::memcpy(halves, &flagged, sizeof halves);
  return (halves[0] | halves[1]) != 0;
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
  uint8_t* const p = WorkBuffer.data();

  int64_t k = first;
  // A block of 16 samples that no visit would change can be skipped as a whole: its
  // samples see left neighbours inside the block, which stay unchanged, and neighbours
  // on the line above, which lie before the block (hence 16 <= w - 1) and are final.
  // Any other block is visited sample by sample, as the pass defines.
  if (w - 1 >= kLanes) {
    U8x16 bright_lanes;
    U8x16 dark_lanes;
    for (int i = 0; i < kLanes; ++i) {
      bright_lanes[i] = bright;
      dark_lanes[i] = dark;
    }
    for (; k + kLanes - 1 <= last; k += kLanes) {
      if (!AnyCandidate(p, k, w, bright_lanes, dark_lanes, min_count)) continue;
      for (int64_t j = k; j < k + kLanes; ++j) VisitSample(p, j, w, bright, dark, min_count);
    }
  }
  for (; k <= last; ++k) VisitSample(p, k, w, bright, dark, min_count);
}

void ImageState::DespeckleStrong() {
  DespecklePass(DespeckleBrightThreshold, DespeckleDarkThreshold, 7);
}

void ImageState::DespeckleFine() {
  DespecklePass(kFineDespeckleThreshold, kFineDespeckleThreshold, 8);
}

}  // namespace tessaroy
