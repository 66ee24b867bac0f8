// One file through the engine: read it and render it as the viewer would. Each function
// works on the caller's ImageState, so a batch can give every worker its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

#include "decode/status.h"
#include "render/image_state.h"

namespace tessaroy::cli {

// What a conversion does to the image state, taken from the command line.
struct RenderSettings {
  FilterSwitches switches{};
  int32_t brightness_presses = 0;
  int32_t contrast_presses = 0;
};

// Every function here starts from the decoder's start-up state (ImqDecoder::ResetCarryOver),
// so a file gives the same result whatever the state converted before it.

// Loads the file with `settings.switches` as the defaults, then presses the brightness
// and contrast buttons one display at a time, as the toolbar would. `use` receives what
// the final display hands over (the frame, or the raster, as state.display_output says)
// and nothing from the displays before it.
Status RenderFrame(ImageState& state, const ImageState::FileFiller& fill, const RenderSettings& settings,
                   const ImageState::FrameSink& use);

// RenderFrame for a file on disk, read (at most kRasterBytes, as ReadInputFile) straight
// into the display's WorkBuffer. The reasons are those of ReadInputFile.
Status RenderFile(ImageState& state, const std::filesystem::path& path, const RenderSettings& settings,
                  const ImageState::FrameSink& use);

// Decodes the file bytes without rendering (for --label and --check). Releases
// WorkBuffer again on every way out.
Status DecodeOnly(ImageState& state, std::span<const uint8_t> file_bytes);

}  // namespace tessaroy::cli
