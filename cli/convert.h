// One file through the engine: read and decode it afresh, and render the picture as the
// viewer would. Rendering works on the caller's ImageState, so a batch can give every
// worker its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "decode/heap_block.h"
#include "decode/picture.h"
#include "decode/status.h"
#include "render/image_state.h"
#include "render/scale.h"

namespace tessaroy::cli {

// What a conversion does to the image state, taken from the command line.
struct RenderSettings {
  FilterSwitches switches{};
  int32_t brightness_presses = 0;
  int32_t contrast_presses = 0;
  // In place of the stretch and the presses (which are then not made).
  std::optional<DisplayScale> scale;
};

// Reads `path` into `input` (at most kRasterBytes, as ReadInputFile) and decodes it. Every
// decode starts afresh: nothing of a file decoded before shows in the picture. A worker
// reads all its files into one `input`. The reasons are those of ReadInputFile, or why the
// bytes give no picture.
Result<Picture> DecodeFile(const std::filesystem::path& path, PictureBytes& input);

// Renders `picture` as opening it in the viewer would, with `settings.switches` as the
// defaults, then presses the brightness and contrast buttons one display at a time, as
// the toolbar would; with a scale, renders once with it instead. The state starts from what a new one has (ImageState::ResetCarryOver,
// PrepareLoad), so a file gives the same frame whatever the state rendered before it.
// `use` receives what the final display hands over (the frame, or the raster, as
// state.display_output says) and nothing from the displays before it.
Status RenderFrame(ImageState& state, std::shared_ptr<const Picture> picture, const RenderSettings& settings,
                   const ImageState::FrameSink& use);

}  // namespace tessaroy::cli
