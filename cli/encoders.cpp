#include "cli/encoders.h"

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cli/file_io.h"

namespace tessaroy::cli {

namespace {

std::string PgmHeader() {
  return "P5\n" + std::to_string(kLineLength) + " " + std::to_string(kLineCount) + "\n255\n";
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
bool WritePngRows(png_structp png, png_infop info, png_bytepp rows, PngTarget* target) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, target, PngWrite, PngFlush);
  png_set_IHDR(png, info, kLineLength, kLineCount, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The horizontal difference filter and the fastest deflate level: on Viking pictures
  // this is both smaller and about ten times faster than libpng's adaptive defaults.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// The rows of a finished raster (bottom row first, as the frame stores them) in the order
// the picture is shown, top row first.
std::vector<const uint8_t*> ShownRows(std::span<const uint8_t> raster) {
  std::vector<const uint8_t*> rows(kLineCount);
  for (int32_t y = 0; y < kLineCount; ++y) {
    rows[y] = raster.data() + static_cast<size_t>(kLineCount - 1 - y) * kLineLength;
  }
  return rows;
}

// 8-bit grey PNG of the rows, top row first.
Status EncodePng(const std::vector<const uint8_t*>& picture_rows, PictureBytes& png_bytes) {
  png_bytes.clear();
  std::vector<png_bytep> rows(picture_rows.size());
  // libpng's row type is not const, but it only reads the rows it writes out.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(picture_rows[y]);
  png_bytes.reserve(static_cast<size_t>(kPictureSamples) / 2);

  PngTarget target{&png_bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, PngError, PngWarning);
  if (png == nullptr) return Status::Failure("cannot start the PNG encoder (out of memory)");
  png_infop info = png_create_info_struct(png);
  const bool started = info != nullptr;
  const bool written = started && WritePngRows(png, info, rows.data(), &target);
  png_destroy_write_struct(&png, started ? &info : nullptr);
  if (!started) return Status::Failure("cannot start the PNG encoder (out of memory)");
  if (!written) {
    png_bytes.clear();
    return Status::Failure(std::string("PNG encoding failed: ") + target.error);
  }
  return Status::Ok();
}

}  // namespace

ImageState::DisplayOutput DisplayOutputFor(OutputFormat format) {
  // Only a BMP needs the frame; the grey formats take the finished raster directly.
  return format == OutputFormat::kBmp ? ImageState::DisplayOutput::kFrame : ImageState::DisplayOutput::kRaster;
}

Status WriteOutput(OutputFormat format, std::span<const uint8_t> shown, const std::filesystem::path& path) {
  if (format == OutputFormat::kBmp) {
    if (shown.size() < static_cast<size_t>(kBmpFileBytes)) {
      return Status::Failure("internal error: the rendered frame is too short");
    }
    return WriteFileAtomically(path, shown.first(kBmpFileBytes));
  }
  if (shown.size() != static_cast<size_t>(kPictureSamples)) {
    return Status::Failure("internal error: the rendered picture has the wrong size");
  }
  const std::vector<const uint8_t*> rows = ShownRows(shown);
  if (format == OutputFormat::kPgm) {
    // The header and the rows go straight from the raster to the file, without a copy.
    const std::string header = PgmHeader();
    std::vector<std::span<const uint8_t>> pieces;
    pieces.reserve(rows.size() + 1);
    pieces.emplace_back(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    for (const uint8_t* row : rows) pieces.emplace_back(row, static_cast<size_t>(kLineLength));
    return WriteFileAtomically(path, pieces);
  }
  PictureBytes png;
  if (Status status = EncodePng(rows, png); !status.ok()) return status;
  return WriteFileAtomically(path, png);
}

}  // namespace tessaroy::cli
