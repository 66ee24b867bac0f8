// A finished frame as a grey raster, and the 24-bit BMP file image of one: what the viewer
// shows, and what Save and Print write.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace tessaroy {

class ImageState;

// A frame as shown: `height` rows of `width` grey levels, the top row first.
struct Frame {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

// The frame of a display that handed over its raster (ImageState::DisplayOutput kRaster
// or kRasterAnyOrder), `raster` as the FrameSink received it: rows put top row first.
// Empty when the raster does not hold the state's picture size.
Frame FrameOfRaster(const ImageState& state, std::span<const uint8_t> raster);

// The 24-bit bottom-up BMP file image of `frame`: byte for byte what the display
// operations write into FrameBuffer for the same picture. Empty for an empty frame.
std::vector<uint8_t> BmpFile(const Frame& frame);

}  // namespace tessaroy
