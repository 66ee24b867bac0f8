#include "cli/convert.h"

#include "cli/file_io.h"

namespace tessaroy::cli {

Status RenderFile(ImageState& state, const std::filesystem::path& path, const RenderSettings& settings,
                  const ImageState::FrameSink& use) {
  FileDescriptor fd(-1);
  if (Status opened = OpenInput(path, fd); !opened.ok()) return opened;
  // Straight into the display's WorkBuffer: no copy of the file in fresh memory.
  return RenderFrame(state, FillFrom(fd), settings, use);
}

Status RenderFrame(ImageState& state, const ImageState::FileFiller& fill, const RenderSettings& settings,
                   const ImageState::FrameSink& use) {
  const ImageState::FrameSink ignore = [](std::span<const uint8_t>) {};
  int32_t brightness_left = settings.brightness_presses;
  int32_t contrast_left = settings.contrast_presses;
  auto presses_left = [&] { return brightness_left != 0 || contrast_left != 0; };

  state.DefaultFilterFlags = settings.switches;
  // Each file converts as if it were the first: nothing of the file before it may show.
  state.ResetCarryOver();
  Status status = state.LoadDisplay(fill, [] {}, presses_left() ? ignore : use);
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

Status DecodeOnly(ImageState& state, std::span<const uint8_t> file_bytes) {
  // A held WorkBuffer would keep the previous file's bytes behind a shorter one.
  state.WorkBuffer.Release();
  state.ResetCarryOver();
  Status status = state.PlaceFileBytes(file_bytes);
  if (status.ok()) status = state.DecodeImqFile();
  state.WorkBuffer.Release();
  return status;
}

}  // namespace tessaroy::cli
