// Where things lie in the shown picture: which samples of the decoded picture a shown pixel
// comes from (through the flip, the half turn and the reduced views), where the reduced
// picture sits on its grey field, how far a view may be panned, and the level counts of a
// picture. Plain functions on numbers, so the viewer's readout, overview and histogram can
// be tested without a window.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "render/image_state.h"
#include "render/scale.h"

namespace tessaroy {

// 4 for the quarter view, 2 for the half view, 1 for the full picture: what ReduceView
// makes of these switches.
int32_t ReductionFactor(const FilterSwitches& flags);

// The first WorkBuffer line and column of the reduced picture of a width x height raster,
// `factor` 2 or 4: the fixed spot, moved as little as it takes to keep the reduced picture
// inside the raster (the classic 1204 x 1056 and a Voyager 800 x 800 need no move).
struct RasterSpot {
  int32_t line = 0;
  int32_t column = 0;
};
RasterSpot ReducedViewSpot(int32_t width, int32_t height, int32_t factor);

// A rectangle of the shown picture: x counts columns from the left, y rows from the top.
struct ShownRect {
  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  bool Contains(int32_t px, int32_t py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};

// Where the picture lies in the shown frame under `flags`: all of it in the full view, the
// reduced picture (without its grey field) in the half and quarter views.
ShownRect ShownPictureRect(int32_t width, int32_t height, const FilterSwitches& flags);

// The block of the decoded picture (lines and samples in the file's own order, line 0 the
// first decoded) that one shown pixel comes from: one sample in the full view, 2 x 2 or
// 4 x 4 samples in the reduced views, starting at `line`, `sample`.
struct DecodedBlock {
  int32_t line = 0;
  int32_t sample = 0;
  int32_t size = 1;
  bool operator==(const DecodedBlock&) const = default;
};

// The decoded block under shown pixel (x, y), or nothing off the picture and on the grey
// field of the reduced views.
std::optional<DecodedBlock> ShownToDecoded(int32_t width, int32_t height, const FilterSwitches& flags, int32_t x,
                                           int32_t y);

// The mean of a block of the decoded picture `decoded` (width samples a line), truncated
// as ReduceView truncates: the value the reduced views start from.
int32_t BlockMean(const uint8_t* decoded, int32_t width, const DecodedBlock& block);

// A view `viewport` long looking at `content` from `offset`: the offset held so that the
// view stays on the content, 0 when all of it fits.
int32_t ClampPan(int32_t offset, int32_t content, int32_t viewport);
// The same for a view of which only `visible_length` from `visible_start` can be seen (the
// rest lies off screen): the offset held so that the visible part stays on the content,
// and at the content's start when all of it fits there. With the whole view visible this
// is ClampPan.
int32_t ClampPanInView(int32_t offset, int32_t content, int32_t visible_start, int32_t visible_length);

// The levels (render/scale.h's counts) of a width x height picture whose rows start
// `row_stride` bytes apart and whose samples lie `sample_step` bytes apart within a row (1
// for a raster, 4 for one channel of 32-bit pixels).
LevelCounts CountLevels(const uint8_t* first, int32_t width, int32_t height, std::ptrdiff_t row_stride,
                        int32_t sample_step = 1);

// Shrinks a width x height picture (laid out as for CountLevels) to out_width x out_height
// samples at `out` (rows `out_stride` bytes apart): each output sample is the mean of the
// block of whole source samples it covers, so specks and marks are averaged in rather than
// picked or dropped. Nothing is written unless 1 <= out size <= source size both ways.
void ShrinkByArea(const uint8_t* first, int32_t width, int32_t height, std::ptrdiff_t row_stride, int32_t sample_step,
                  uint8_t* out, int32_t out_width, int32_t out_height, std::ptrdiff_t out_stride);

}  // namespace tessaroy
