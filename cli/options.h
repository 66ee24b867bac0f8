// Command line of tessaroy-convert: what the user asked for, parsed without touching files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "render/image_state.h"
#include "render/scale.h"

namespace tessaroy::cli {

enum class OutputFormat { kBmp, kPng, kPgm, kPds, kFits, kTiff };

enum class Mode {
  kConvert,  // write one picture per input
  kLabel,    // print the label lines
  kCheck,    // compare the sample sum with the label's CHECKSUM
  kIndex,    // one row of facts per file (cli/index.h)
  kHelp,
  kVersion,
};

// Presses of one adjustment button are bounded: far past the point where every sample
// saturates, and small enough that 20 x presses cannot overflow BrightnessOffset.
inline constexpr int32_t kMaxPresses = 1000;
// Each worker holds its input block, and while it converts a picture, an image state and
// two display buffers (about 10 MB).
inline constexpr int kMaxJobs = 256;

struct Options {
  Mode mode = Mode::kConvert;
  OutputFormat format = OutputFormat::kBmp;
  std::optional<std::filesystem::path> output;
  FilterSwitches switches{};  // DefaultFilterFlags of every load
  int32_t brightness_presses = 0;
  int32_t contrast_presses = 0;
  // --scale and --limits: in place of --stretch, --brightness and --contrast.
  std::optional<DisplayScale> scale;
  int jobs = 0;  // 0: one per core
  bool json_lines = false;  // --index as JSON Lines instead of CSV
  std::vector<std::filesystem::path> inputs;
};

struct ParseResult {
  Options options;
  std::string error;  // empty when the command line is usable
  bool ok() const { return error.empty(); }
};

// `args` are the arguments after the program name.
ParseResult ParseOptions(std::span<const std::string_view> args);

// The option that turns a switch on ("--stretch" for Stretch).
std::string_view SwitchOptionName(FilterIndex index);

extern const char kProgramName[];
// Full --help text and the short hint printed after a usage error.
std::string HelpText();
std::string UsageHint();

}  // namespace tessaroy::cli
