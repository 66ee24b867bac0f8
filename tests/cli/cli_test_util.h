// Helpers of the tessaroy-convert tests: a scratch folder, running the program in-process,
// fixture files and independent readers of its outputs.
#pragma once

#include <png.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "cli/batch.h"
#include "decode/geometry.h"
#include "decode/picture.h"
#include "support/imq_writer.h"
#include "support/test_data.h"

namespace tessaroy::cli::testing {

namespace fs = std::filesystem;
using tessaroy::testing::ReadBytes;
using tessaroy::testing::SamplePath;
using tessaroy::testing::TestDataPath;
using tessaroy::testing::WriteBytes;

// A fresh folder per test, removed afterwards, and with it the program's own folder that
// holds it once no other test's folder is left there. The destructor runs when a test
// fails too (an ASSERT returns from the test body, an exception unwinds it).
class ScratchFolder {
 public:
  ScratchFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    path_ = fs::temp_directory_path() / ("tessaroy-cli-" + std::to_string(::getpid())) / name;
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~ScratchFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    // Removes only an empty folder: another scratch folder of this process may be alive.
    fs::remove(path_.parent_path(), ec);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }
  std::string operator/(const std::string& name) const { return (path_ / name).string(); }

  // Names of the entries, sorted; shows any temporary file a failure left behind.
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  fs::path path_;
};

struct RunResult {
  int code = -1;
  std::string out;
  std::string err;
};

// `terminal`: the program is told that standard output is a terminal.
inline RunResult RunConvert(const std::vector<std::string>& args, bool progress = false, bool terminal = false) {
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out;
  std::ostringstream err;
  RunResult result;
  result.code = RunProgram(views, out, err, progress, terminal);
  result.out = out.str();
  result.err = err.str();
  return result;
}

// `file` decoded afresh, as the viewer's first file and every file of the converter is;
// null (and a failure) when it gives no picture.
inline std::shared_ptr<const Picture> DecodedPicture(const std::vector<uint8_t>& file) {
  Result<Picture> picture = DecodeImq(file);
  if (!picture.ok()) {
    ADD_FAILURE() << "the file does not decode: " << picture.status().reason();
    return nullptr;
  }
  return std::make_shared<const Picture>(std::move(*picture));
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A smooth full-size picture, different for each seed.
inline std::vector<uint8_t> GradientRaster(int seed) {
  std::vector<uint8_t> raster(kPictureSamples);
  for (int32_t y = 0; y < kLineCount; ++y) {
    for (int32_t x = 0; x < kLineLength; ++x) {
      raster[static_cast<size_t>(y) * kLineLength + x] =
          static_cast<uint8_t>((x / 5 + y / 3 + 37 * seed) % 256);
    }
  }
  return raster;
}

inline uint64_t Sum(const std::vector<uint8_t>& raster) {
  return std::accumulate(raster.begin(), raster.end(), uint64_t{0});
}

// An .imq file of `raster` with the standard label of 20 lines, `extra` replacing its
// lines 13 onward (line 20 stays "END").
inline std::vector<uint8_t> FixtureFile(const std::vector<uint8_t>& raster,
                                        const std::vector<std::string>& extra = {}) {
  tessaroy::testing::ImqFixture fixture;
  fixture.raster = raster;
  fixture.label = tessaroy::testing::StandardLabel(20);
  for (size_t i = 0; i < extra.size() && 12 + i < 19; ++i) fixture.label[12 + i] = extra[i];
  return tessaroy::testing::WriteImq(fixture);
}

// The shown picture of a BMP file image of width x height (rows padded to four bytes),
// top row first, read without the program's code.
inline std::vector<uint8_t> BmpPicture(const std::vector<uint8_t>& bmp, int32_t width = kLineLength,
                                       int32_t height = kLineCount) {
  std::vector<uint8_t> grey;
  const size_t row_bytes = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
  if (bmp.size() != 54 + row_bytes * static_cast<size_t>(height)) return grey;
  for (int32_t row = height - 1; row >= 0; --row) {
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = 54 + static_cast<size_t>(row) * row_bytes + 3 * static_cast<size_t>(x);
      EXPECT_TRUE(bmp[at] == bmp[at + 1] && bmp[at] == bmp[at + 2]) << "pixel not grey at " << at;
      grey.push_back(bmp[at]);
    }
  }
  return grey;
}

// The picture of a PGM file as the program writes it (binary, width x height, 255).
inline std::vector<uint8_t> PgmPicture(const std::vector<uint8_t>& pgm, int32_t width = kLineLength,
                                       int32_t height = kLineCount) {
  const std::string header = "P5\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
  if (pgm.size() != header.size() + static_cast<size_t>(width) * static_cast<size_t>(height) ||
      !std::equal(header.begin(), header.end(), pgm.begin())) {
    ADD_FAILURE() << "not the expected PGM header and size";
    return {};
  }
  return {pgm.begin() + static_cast<std::ptrdiff_t>(header.size()), pgm.end()};
}

// The picture of a PNG file, decoded by libpng; it must be 8-bit grey of width x height.
inline std::vector<uint8_t> PngPicture(const std::vector<uint8_t>& png, int32_t width = kLineLength,
                                       int32_t height = kLineCount) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) {
    ADD_FAILURE() << "libpng cannot read it: " << image.message;
    return {};
  }
  EXPECT_EQ(image.width, static_cast<png_uint_32>(width));
  EXPECT_EQ(image.height, static_cast<png_uint_32>(height));
  EXPECT_EQ(image.format, static_cast<png_uint_32>(PNG_FORMAT_GRAY));
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, grey.data(), 0, nullptr)) {
    ADD_FAILURE() << "libpng cannot decode it: " << image.message;
    return {};
  }
  return grey;
}

}  // namespace tessaroy::cli::testing
