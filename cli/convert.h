// One file through the engine: read it, render it as the viewer would, encode the frame,
// write it safely. Each function works on the caller's ImageState, so a batch can give
// every worker its own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "cli/options.h"
#include "decode/status.h"
#include "render/image_state.h"

namespace tessaroy::cli {

// What a conversion does to the image state, taken from the command line.
struct RenderSettings {
  FilterSwitches switches{};
  int32_t brightness_presses = 0;
  int32_t contrast_presses = 0;
};

// Sets what Open sets before its first load (the despeckle thresholds).
void PrepareState(ImageState& state);

// Reads at most kRasterBytes of a file. The reason names what went wrong (missing file,
// a directory, no permission, a read error), not the file.
Status ReadInputFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// Loads the file bytes with `settings.switches` as the defaults, then presses the
// brightness and contrast buttons one display at a time, as the toolbar would. `use`
// receives what the final display hands over (the frame, or the raster, as
// state.display_output says) and nothing from the displays before it.
Status RenderFrame(ImageState& state, std::span<const uint8_t> file_bytes,
                   const RenderSettings& settings, const ImageState::FrameSink& use);
Status RenderFrame(ImageState& state, const ImageState::FileFiller& fill, const RenderSettings& settings,
                   const ImageState::FrameSink& use);

// RenderFrame for a file on disk, read (at most kRasterBytes, as ReadInputFile) straight
// into the display's WorkBuffer. The reasons are those of ReadInputFile.
Status RenderFile(ImageState& state, const std::filesystem::path& path, const RenderSettings& settings,
                  const ImageState::FrameSink& use);

// The shown picture of a frame as 8-bit grey, top row first (1204 x 1056 bytes).
PictureBytes FrameToGrey(std::span<const uint8_t> frame);

// What a display must hand over for an output format: the BMP frame for BMP, the
// finished raster for the grey formats (see ImageState::DisplayOutput).
ImageState::DisplayOutput DisplayOutputFor(OutputFormat format);

// Writes the output file for what a display handed over (the frame or the raster, as
// DisplayOutputFor(format) says): the frame's first kBmpFileBytes, or the shown picture,
// top row first, as PGM or PNG.
Status WriteOutput(OutputFormat format, std::span<const uint8_t> shown, const std::filesystem::path& path);

// Writes `bytes` (or the `pieces` one after another) to a new file beside `path` and
// renames it over `path`, so that a failure leaves neither a partial file nor a damaged
// earlier one.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces);

// Label lines 1..LabelLineCount of the last decode, each up to its first NUL.
std::vector<std::string> LabelLines(const ImqDecoder& decoder);

// The CHECKSUM entry of the listed label lines (the first one, if several).
struct LabelChecksum {
  enum class Kind { kMissing, kValue, kUnreadable } kind = Kind::kMissing;
  uint64_t value = 0;
  std::string text;  // the value as written, for kUnreadable
};
LabelChecksum FindLabelChecksum(const ImqDecoder& decoder);

// Sum of the decoded picture's samples.
uint64_t DecodedSampleSum(const ImqDecoder& decoder);

// Decodes the file bytes without rendering (for --label and --check). Releases
// WorkBuffer again on every way out.
Status DecodeOnly(ImageState& state, std::span<const uint8_t> file_bytes);

}  // namespace tessaroy::cli
