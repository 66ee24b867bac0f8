#include "cli/convert.h"

#include <utility>
#include <vector>

#include "cli/file_io.h"

namespace tessaroy::cli {

Result<Picture> DecodeFile(const std::filesystem::path& path, PictureBytes& input) {
  if (Status read = ReadInputFile(path, input); !read.ok()) return read;
  return DecodeImq(input);
}

Status RenderFrame(ImageState& state, std::shared_ptr<const Picture> picture, const RenderSettings& settings,
                   const ImageState::FrameSink& use) {
  const ImageState::FrameSink ignore = [](std::span<const uint8_t>) {};
  // A scale takes the place of the presses.
  int32_t brightness_left = settings.scale ? 0 : settings.brightness_presses;
  int32_t contrast_left = settings.scale ? 0 : settings.contrast_presses;
  auto presses_left = [&] { return brightness_left != 0 || contrast_left != 0; };

  // Each file renders as if it were the first: nothing of the picture before it may show.
  state.ResetCarryOver();
  state.PrepareLoad();
  state.DefaultFilterFlags = settings.switches;
  state.Scale = settings.scale;
  Status status = state.LoadDisplay(std::move(picture), nullptr, presses_left() ? ignore : use);
  if (!status.ok()) return status;

  // One display per press: ApplyTone may raise ContrastStep during a display, and the
  // next press starts from the raised value.
  while (status.ok() && brightness_left != 0) {
    const int32_t direction = brightness_left > 0 ? 1 : -1;
    brightness_left -= direction;
    status = state.RerenderDisplay([&state, direction] { state.StepBrightness(direction); },
                                   presses_left() ? ignore : use);
  }
  while (status.ok() && contrast_left != 0) {
    const int32_t direction = contrast_left > 0 ? 1 : -1;
    contrast_left -= direction;
    status = state.RerenderDisplay([&state, direction] { state.StepContrast(direction); },
                                   presses_left() ? ignore : use);
  }
  return status;
}

}  // namespace tessaroy::cli
