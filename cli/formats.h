// The converter's output formats, one row each: the word after -f, the extension of its
// files, what the help says of it, what a display hands over for it and the writer that
// makes its file. Parsing, the extension, the help, the error text and the writing all
// read this one table: a new format is a row and its writer (both in cli/encoders.cpp).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "cli/options.h"
#include "cli/science_formats.h"
#include "decode/status.h"
#include "render/image_state.h"

namespace tessaroy::cli {

// What a display of a width x height picture handed over (the BMP frame or the finished
// raster, as the format's row asks), and where and with which label the file goes. For a
// raster, `shown` is exactly width x height samples, top row first.
struct ShownPicture {
  std::span<const uint8_t> shown;
  int32_t width = 0;
  int32_t height = 0;
  const std::filesystem::path& path;
  const PictureOrigin& origin;
  // For a raster: its rows are already top row first (else bottom row first, as the frame).
  bool top_row_first = false;
};

struct OutputFormatInfo {
  OutputFormat format;
  std::string_view name;       // after -f
  std::string_view extension;  // with its dot
  std::string_view help;       // the help's words for it, one line
  ImageState::DisplayOutput hands_over;
  Status (*write)(const ShownPicture& picture);
};

// Every format, in the order the help lists them.
std::span<const OutputFormatInfo> OutputFormats();
const OutputFormatInfo& FormatInfo(OutputFormat format);
// The format named `name` after -f, or nothing.
std::optional<OutputFormat> FormatNamed(std::string_view name);
// "bmp, png, pgm, pds, fits or tiff", for the error text.
std::string FormatNames();
// File extension of a format, with its dot.
std::string_view FormatExtension(OutputFormat format);

}  // namespace tessaroy::cli
