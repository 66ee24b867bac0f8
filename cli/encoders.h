// The converter's output formats: what a display must hand over for each, and the file
// written from it (BMP as the viewer saves it, PGM and 8-bit grey PNG of the shown picture,
// and the science formats of cli/science_formats.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "cli/formats.h"
#include "cli/options.h"
#include "cli/science_formats.h"
#include "decode/status.h"
#include "render/image_state.h"

namespace tessaroy::cli {

// The BMP frame for BMP, the finished raster for the grey formats (see
// ImageState::DisplayOutput).
ImageState::DisplayOutput DisplayOutputFor(OutputFormat format);

// Writes the output file for what a display of a width x height picture handed over (the
// frame or the raster, as DisplayOutputFor(format) says): the frame's BMP file image, or
// the shown picture, top row first, as PGM or PNG (PNG with `origin`'s facts as text), or
// as PDS3, FITS or TIFF carrying `origin`'s label and facts.
// `top_row_first`: the raster's rows are top row first already (ImageState::RasterTopRowFirst).
Status WriteOutput(OutputFormat format, std::span<const uint8_t> shown, int32_t width, int32_t height,
                   const std::filesystem::path& path, const PictureOrigin& origin, bool top_row_first = false);

// Writes a width x height picture given top row first (a decoded picture, or a frame as
// shown) in any format but BMP, which needs a display's frame: the rows go in the order
// the format stores them.
Status WritePicture(OutputFormat format, std::span<const uint8_t> picture, int32_t width, int32_t height,
                    const std::filesystem::path& path, const PictureOrigin& origin);

}  // namespace tessaroy::cli
