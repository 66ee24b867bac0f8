// Measurements on the decoded picture, in the file's own lines and samples: the statistics
// of a box, and where a box dragged on the shown picture lies in the file. Plain functions
// on numbers, so the viewer's Measure panel can be checked without a window.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "render/image_state.h"

namespace tessaroy {

// Lines first_line..last_line and samples first_sample..last_sample of the decoded picture,
// both ends counted; line 0 is the first decoded.
struct SampleBox {
  int32_t first_line = 0;
  int32_t first_sample = 0;
  int32_t last_line = 0;
  int32_t last_sample = 0;
  bool operator==(const SampleBox&) const = default;
};

// The statistics of the samples in a box: every sample counts, 0 included. The standard
// deviation is the population's (divided by the count). All 0 for an empty box.
struct BoxStatistics {
  int64_t count = 0;
  uint64_t sum = 0;
  double mean = 0.0;
  double standard_deviation = 0.0;
  int32_t minimum = 0;
  int32_t maximum = 0;
};

// The statistics of `box`, cut to a width x height picture whose samples lie line after
// line in `samples` (as Picture holds them). Nothing is read outside the picture or past
// `samples`.
BoxStatistics MeasureBox(std::span<const uint8_t> samples, int32_t width, int32_t height, SampleBox box);

// The box of the decoded picture that the shown pixels between corners (x0, y0) and
// (x1, y1) come from (any two opposite corners, both counted), through the flip, the half
// turn and the reduced views of `flags`; the corners are first held to where the picture
// lies in the shown frame. Nothing when the box lies wholly off the picture.
std::optional<SampleBox> ShownBoxToDecoded(int32_t width, int32_t height, const FilterSwitches& flags, int32_t x0,
                                           int32_t y0, int32_t x1, int32_t y1);

// One sample along a line: where it lies and its decoded value.
struct ProfileSample {
  int32_t line = 0;
  int32_t sample = 0;
  int32_t value = 0;
  bool operator==(const ProfileSample&) const = default;
};

// The decoded values along the straight line from (line0, sample0) to (line1, sample1):
// one value per step of the longer side, max(|line1 - line0|, |sample1 - sample0|) + 1 in
// all, each at the sample nearest the line (halves rounded away from the start). Both ends
// must lie in the width x height picture held in `samples`; otherwise nothing.
std::vector<ProfileSample> LineProfile(std::span<const uint8_t> samples, int32_t width, int32_t height,
                                       int32_t line0, int32_t sample0, int32_t line1, int32_t sample1);

}  // namespace tessaroy
