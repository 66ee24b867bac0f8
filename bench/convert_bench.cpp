// Writing the converter's outputs: PGM beside the science formats (PDS3, FITS, TIFF) and
// PNG, for one file (the decoded Viking picture encoded and written atomically) and for a
// batch (the whole program over the four samples, decode and render included). Each
// output is read back and compared with the decoded picture before it is timed.

#include <benchmark/benchmark.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "cli/encoders.h"
#include "cli/science_formats.h"
#include "decode/picture.h"

namespace {

namespace fs = std::filesystem;
using tessaroy::cli::OutputFormat;

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const std::string kRoot = TESSAROY_SOURCE_DIR;

fs::path ScratchFolder(const std::string& name) {
  const fs::path folder = fs::temp_directory_path() / ("tessaroy-bench-" + std::to_string(::getpid())) / name;
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

// The picture's samples in a written file, top row first, read without the encoders:
// behind the PGM header, behind the PDS3 label, the FITS data turned round, the TIFF's
// lines through libtiff, the PNG's through libpng. Empty when the file is not as expected.
std::vector<uint8_t> PictureIn(OutputFormat format, const fs::path& path, size_t width, size_t height) {
  const size_t samples = width * height;
  if (format == OutputFormat::kTiff) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (tif == nullptr) return {};
    std::vector<uint8_t> picture(samples);
    bool ok = true;
    for (size_t y = 0; ok && y < height; ++y) ok = TIFFReadScanline(tif, picture.data() + y * width, static_cast<uint32_t>(y)) == 1;
    TIFFClose(tif);
    return ok ? picture : std::vector<uint8_t>{};
  }
  const std::vector<uint8_t> bytes = ReadAll(path);
  if (format == OutputFormat::kPng) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return {};
    image.format = PNG_FORMAT_GRAY;
    std::vector<uint8_t> picture(PNG_IMAGE_SIZE(image));
    if (picture.size() != samples || !png_image_finish_read(&image, nullptr, picture.data(), 0, nullptr)) return {};
    return picture;
  }
  if (format == OutputFormat::kPgm || format == OutputFormat::kPds) {
    if (bytes.size() < samples) return {};
    return {bytes.end() - static_cast<std::ptrdiff_t>(samples), bytes.end()};
  }
  // FITS: the data start at the 2880-byte block after the END card, bottom row first.
  size_t end_card = 0;
  while (end_card + 80 <= bytes.size() && std::string_view(reinterpret_cast<const char*>(&bytes[end_card]), 4) != "END ") {
    end_card += 80;
  }
  const size_t data = (end_card + 80 + 2879) / 2880 * 2880;
  if (data + samples > bytes.size()) return {};
  std::vector<uint8_t> picture(samples);
  for (size_t y = 0; y < height; ++y) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(data + (height - 1 - y) * width), width,
                picture.begin() + static_cast<std::ptrdiff_t>(y * width));
  }
  return picture;
}

std::string Extension(OutputFormat format) { return std::string(tessaroy::cli::FormatExtension(format)); }

// One file: the finished raster of the Viking picture (the defaults: the decoded picture,
// bottom row first as a display hands it over) encoded and written over the last output.
void WriteOneFile(benchmark::State& state, OutputFormat format) {
  constexpr int32_t kWidth = 1204, kHeight = 1056;
  const std::vector<uint8_t> decoded = ReadAll(kRoot + "/tests/data/F429A13.decoded.raw");
  std::vector<uint8_t> raster(decoded.size());
  for (size_t y = 0; y < kHeight; ++y) {
    std::copy_n(decoded.begin() + static_cast<std::ptrdiff_t>(y * kWidth), kWidth,
                raster.begin() + static_cast<std::ptrdiff_t>((kHeight - 1 - y) * kWidth));
  }
  // The Viking label, for the facts.
  const tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(ReadAll(kRoot + "/samples/F429A13.IMQ"));
  if (!picture.ok()) {
    state.SkipWithError("the sample does not decode");
    return;
  }
  const tessaroy::cli::PictureOrigin origin =
      tessaroy::cli::MakePictureOrigin(*picture, kRoot + "/samples/F429A13.IMQ", {}, 0, 0);
  const fs::path folder = ScratchFolder("one" + Extension(format));
  const fs::path output = folder / ("F429A13" + Extension(format));
  auto write = [&] { return tessaroy::cli::WriteOutput(format, raster, kWidth, kHeight, output, origin); };

  if (!write().ok() || PictureIn(format, output, kWidth, kHeight) != decoded) {
    state.SkipWithError("the written picture differs from the decoded one");
    return;
  }
  for (auto _ : state) {
    if (!write().ok()) state.SkipWithError("write failed");
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(decoded.size()));
  fs::remove_all(folder);
}

// A batch: the program over the four samples, one worker, so that the figure is the
// work of one core; decode and render are the same for every format.
void ConvertBatch(benchmark::State& state, OutputFormat format, const char* name) {
  const fs::path folder = ScratchFolder(std::string("batch") + Extension(format));
  const std::vector<std::string> inputs = {"F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"};
  std::vector<std::string> args = {"-f", name, "-j", "1", "-o", folder.string()};
  for (const std::string& input : inputs) args.push_back(kRoot + "/samples/" + input);
  const std::vector<std::string_view> views(args.begin(), args.end());
  auto run = [&] {
    std::ostringstream out, err;
    return tessaroy::cli::RunProgram(views, out, err, false);
  };

  if (run() != tessaroy::cli::kExitOk) {
    state.SkipWithError("the batch failed");
    return;
  }
  const fs::path viking = folder / ("F429A13" + Extension(format));
  if (PictureIn(format, viking, 1204, 1056) != ReadAll(kRoot + "/tests/data/F429A13.decoded.raw")) {
    state.SkipWithError("the written picture differs from the decoded one");
    return;
  }
  for (auto _ : state) {
    if (run() != tessaroy::cli::kExitOk) state.SkipWithError("the batch failed");
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(inputs.size()));
  fs::remove_all(folder);
}

}  // namespace

BENCHMARK_CAPTURE(WriteOneFile, pgm, OutputFormat::kPgm)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteOneFile, pds, OutputFormat::kPds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteOneFile, fits, OutputFormat::kFits)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteOneFile, tiff, OutputFormat::kTiff)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WriteOneFile, png, OutputFormat::kPng)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(ConvertBatch, pgm, OutputFormat::kPgm, "pgm")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBatch, pds, OutputFormat::kPds, "pds")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBatch, fits, OutputFormat::kFits, "fits")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBatch, tiff, OutputFormat::kTiff, "tiff")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ConvertBatch, png, OutputFormat::kPng, "png")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
