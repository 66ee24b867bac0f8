#include "cli/encoders.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cli/file_io.h"
#include "cli/formats.h"
#include "decode/label.h"

namespace tessaroy::cli {

namespace {

std::string PgmHeader(int32_t width, int32_t height) {
  return "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
}

// Shared with libpng's callbacks. Trivial members only: libpng leaves its frames by
// longjmp, which must not skip a destructor.
struct PngTarget {
  PictureBytes* out;
  char error[128];
};

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    target->out->insert(target->out->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
  auto* target = static_cast<PngTarget*>(png_get_error_ptr(png));
  std::snprintf(target->error, sizeof target->error, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// No object with a destructor lives in this frame: a libpng error leaves it by longjmp.
bool WritePngRows(png_structp png, png_infop info, png_bytepp rows, png_uint_32 width, png_uint_32 height,
                  png_textp texts, int text_count, PngTarget* target) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, target, PngWrite, PngFlush);
  // libpng refuses by default a picture over a million rows or columns, yet a layout the
  // decoder takes may be one sample wide and 1,174,986 lines tall. This picture's own size
  // is the limit: libpng then writes every layout the decoder accepts.
  png_set_user_limits(png, width, height);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (text_count > 0) png_set_text(png, info, texts, text_count);
  // The horizontal difference filter and the fastest deflate level: on Viking pictures
  // this is both smaller and about ten times faster than libpng's adaptive defaults.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// The rows of a finished raster (bottom row first, as the frame stores them, unless
// `top_row_first`) in the order the picture is shown, top row first.
std::vector<const uint8_t*> ShownRows(std::span<const uint8_t> raster, int32_t width, int32_t height,
                                      bool top_row_first) {
  std::vector<const uint8_t*> rows(static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const int32_t row = top_row_first ? y : height - 1 - y;
    rows[static_cast<size_t>(y)] = raster.data() + static_cast<size_t>(row) * static_cast<size_t>(width);
  }
  return rows;
}

// 8-bit grey PNG of the rows, top row first, with the text chunks (uncompressed tEXt).
Status EncodePng(const std::vector<const uint8_t*>& picture_rows, int32_t width,
                 const std::vector<std::pair<std::string, std::string>>& text_entries, PictureBytes& png_bytes) {
  png_bytes.clear();
  // libpng's text type is not const either; it copies the texts into its own info.
  std::vector<png_text> texts(text_entries.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i].compression = PNG_TEXT_COMPRESSION_NONE;
    texts[i].key = const_cast<png_charp>(text_entries[i].first.c_str());
    texts[i].text = const_cast<png_charp>(text_entries[i].second.c_str());
    texts[i].text_length = text_entries[i].second.size();
  }
  std::vector<png_bytep> rows(picture_rows.size());
  // libpng's row type is not const, but it only reads the rows it writes out.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(picture_rows[y]);
  png_bytes.reserve(static_cast<size_t>(width) * rows.size() / 2);

  PngTarget target{&png_bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, PngError, PngWarning);
  if (png == nullptr) return Status::Failure("cannot start the PNG encoder (out of memory)");
  png_infop info = png_create_info_struct(png);
  const bool started = info != nullptr;
  const bool written = started && WritePngRows(png, info, rows.data(), static_cast<png_uint_32>(width),
                                                static_cast<png_uint_32>(rows.size()), texts.data(),
                                                static_cast<int>(texts.size()), &target);
  png_destroy_write_struct(&png, started ? &info : nullptr);
  if (!started) return Status::Failure("cannot start the PNG encoder (out of memory)");
  if (!written) {
    png_bytes.clear();
    return Status::Failure(std::string("PNG encoding failed: ") + target.error);
  }
  return Status::Ok();
}

}  // namespace

namespace {

// ---- The writers, one a format --------------------------------------------------------

Status WriteBmp(const ShownPicture& p) {
  const auto frame_bytes = static_cast<size_t>(BmpFileSize(p.width, p.height));
  if (p.shown.size() < frame_bytes) return Status::Failure("internal error: the rendered frame is too short");
  return WriteFileAtomically(p.path, p.shown.first(frame_bytes));
}

// A header, then the rows straight from the raster to the file, without a copy.
Status WriteHeaderAndRows(const ShownPicture& p, std::string_view header) {
  std::vector<std::span<const uint8_t>> pieces;
  pieces.reserve(static_cast<size_t>(p.height) + 1);
  pieces.emplace_back(reinterpret_cast<const uint8_t*>(header.data()), header.size());
  if (p.top_row_first) {
    // The rows follow one another in the file as in the raster: one piece.
    pieces.emplace_back(p.shown.first(static_cast<size_t>(p.width) * static_cast<size_t>(p.height)));
  } else {
    for (const uint8_t* row : ShownRows(p.shown, p.width, p.height, false)) {
      pieces.emplace_back(row, static_cast<size_t>(p.width));
    }
  }
  return WriteFileAtomically(p.path, pieces);
}

Status WritePgm(const ShownPicture& p) { return WriteHeaderAndRows(p, PgmHeader(p.width, p.height)); }

Status WritePds(const ShownPicture& p) {
  return WriteHeaderAndRows(p, PdsLabel(p.width, p.height, SampleSum(p.shown), p.origin));
}

Status WriteFits(const ShownPicture& p) {
  return EncodeFits(p.shown, p.width, p.height, p.origin,
                    [&p](std::span<const uint8_t> fits) { return WriteFileAtomically(p.path, fits); });
}

Status WriteEncoded(const ShownPicture& p, const Status& status, const PictureBytes& encoded) {
  if (!status.ok()) return status;
  return WriteFileAtomically(p.path, encoded);
}

Status WriteTiff(const ShownPicture& p) {
  PictureBytes encoded;
  const Status status = EncodeTiff(ShownRows(p.shown, p.width, p.height, p.top_row_first), p.width, p.origin, encoded);
  return WriteEncoded(p, status, encoded);
}

Status WritePng(const ShownPicture& p) {
  PictureBytes encoded;
  const Status status = EncodePng(ShownRows(p.shown, p.width, p.height, p.top_row_first), p.width, PngTextEntries(p.origin), encoded);
  return WriteEncoded(p, status, encoded);
}

using Output = ImageState::DisplayOutput;

// Only a BMP needs the frame; the grey formats take the finished raster directly, in
// whichever row order it comes but FITS, which stores the bottom row first.
constexpr OutputFormatInfo kOutputFormats[] = {
    {OutputFormat::kBmp, "bmp", ".bmp", "the viewer's 24-bit frame, byte for byte (the default)", Output::kFrame,
     WriteBmp},
    {OutputFormat::kPng, "png", ".png", "8-bit grey, top row first, the label's facts as text", Output::kRasterAnyOrder,
     WritePng},
    {OutputFormat::kPgm, "pgm", ".pgm", "8-bit grey, top row first", Output::kRasterAnyOrder, WritePgm},
    {OutputFormat::kPds, "pds", ".img", "uncompressed PDS3 with the label's facts, line 1 first",
     Output::kRasterAnyOrder, WritePds},
    {OutputFormat::kFits, "fits", ".fits", "FITS with the label's facts, bottom row first (shows upright)",
     Output::kRaster, WriteFits},
    {OutputFormat::kTiff, "tiff", ".tif", "8-bit grey TIFF with the label's facts, top row first",
     Output::kRasterAnyOrder, WriteTiff},
};

}  // namespace

std::span<const OutputFormatInfo> OutputFormats() { return kOutputFormats; }

const OutputFormatInfo& FormatInfo(OutputFormat format) {
  for (const OutputFormatInfo& info : kOutputFormats) {
    if (info.format == format) return info;
  }
  return kOutputFormats[0];
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  for (const OutputFormatInfo& info : kOutputFormats) {
    if (info.name == name) return info.format;
  }
  return std::nullopt;
}

std::string FormatNames() {
  std::string names;
  const size_t count = std::size(kOutputFormats);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) names += i + 1 == count ? " or " : ", ";
    names += kOutputFormats[i].name;
  }
  return names;
}

std::string_view FormatExtension(OutputFormat format) { return FormatInfo(format).extension; }

ImageState::DisplayOutput DisplayOutputFor(OutputFormat format) { return FormatInfo(format).hands_over; }

Status WriteOutput(OutputFormat format, std::span<const uint8_t> shown, int32_t width, int32_t height,
                   const std::filesystem::path& path, const PictureOrigin& origin, bool top_row_first) {
  if (width <= 0 || height <= 0) return Status::Failure("internal error: the rendered picture has no size");
  const OutputFormatInfo& info = FormatInfo(format);
  if (info.hands_over != ImageState::DisplayOutput::kFrame &&
      shown.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return Status::Failure("internal error: the rendered picture has the wrong size");
  }
  const bool top_first = top_row_first && info.hands_over == ImageState::DisplayOutput::kRasterAnyOrder;
  return info.write(ShownPicture{shown, width, height, path, origin, top_first});
}

Status WritePicture(OutputFormat format, std::span<const uint8_t> picture, int32_t width, int32_t height,
                    const std::filesystem::path& path, const PictureOrigin& origin) {
  const OutputFormatInfo& info = FormatInfo(format);
  if (info.hands_over == ImageState::DisplayOutput::kFrame) {
    return Status::Failure("internal error: " + std::string(info.name) + " is written from a display's frame");
  }
  if (width <= 0 || height <= 0 || picture.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return Status::Failure("internal error: the picture's size does not match its samples");
  }
  if (info.hands_over == ImageState::DisplayOutput::kRasterAnyOrder) {
    return WriteOutput(format, picture, width, height, path, origin, true);
  }
  // The bottom row first, as a display hands it over.
  std::vector<uint8_t> bottom_up(picture.size());
  const auto w = static_cast<size_t>(width);
  for (size_t row = 0; row < static_cast<size_t>(height); ++row) {
    std::memcpy(bottom_up.data() + (static_cast<size_t>(height) - 1 - row) * w, picture.data() + row * w, w);
  }
  return WriteOutput(format, bottom_up, width, height, path, origin, false);
}

}  // namespace tessaroy::cli
