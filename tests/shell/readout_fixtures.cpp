// Writes the readout's fixtures into a folder, for the test on a real X server
// (readout_on_x.py): three 1140 x 350 pictures in browse order.
//
//   a_speck.imq  a speck of 255 at line 175, sample 570, between samples of 1 and 2, on a
//                background of 60..159 (Background(1, line, sample))
//   b_speck.imq  the same speck on another background (Background(2, ...))
//   c_cut.imq    a_speck.imq cut short: its last lines are not in the file
//
// and prints the first line of c_cut.imq that does not come whole from the file.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "tests/support/imq_writer.h"

namespace {

constexpr int32_t kWidth = 1140;
constexpr int32_t kHeight = 350;

// The background level at (line, sample); readout_on_x.py computes it the same way.
uint8_t Background(int kind, int32_t line, int32_t sample) {
  if (kind == 1) return static_cast<uint8_t>(60 + (sample / 4 + line / 3) % 100);
  return static_cast<uint8_t>(100 + (sample / 5 + (2 * line) / 7) % 90);
}

std::vector<uint8_t> SpeckFile(int kind) {
  tessaroy::testing::LayoutFixture fixture;
  fixture.width = kWidth;
  fixture.height = kHeight;
  fixture.suffix = 0;
  fixture.raster.resize(size_t{kWidth} * size_t{kHeight});
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < kWidth; ++x) fixture.raster[size_t(y) * kWidth + size_t(x)] = Background(kind, y, x);
  }
  const size_t speck = size_t{175} * kWidth + 570;
  fixture.raster[speck - 1] = 1;
  fixture.raster[speck] = 255;
  fixture.raster[speck + 1] = 2;
  return tessaroy::testing::WriteLayoutImq(fixture);
}

bool Write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return out.good();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<uint8_t> a = SpeckFile(1);
  std::vector<uint8_t> cut(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(a.size() * 3 / 4));
  if (!Write(folder + "/a_speck.imq", a) || !Write(folder + "/b_speck.imq", SpeckFile(2)) ||
      !Write(folder + "/c_cut.imq", cut)) {
    std::fprintf(stderr, "cannot write the fixtures into %s\n", folder.c_str());
    return 1;
  }
  const tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(cut);
  if (!picture.ok()) {
    std::fprintf(stderr, "the cut fixture does not decode\n");
    return 1;
  }
  int32_t first = 0;
  while (first < picture->height && picture->lines[size_t(first)] == tessaroy::LineSource::kDecoded) ++first;
  if (first >= picture->height - 20) {
    std::fprintf(stderr, "the cut fixture has its lines\n");
    return 1;
  }
  std::printf("first_not_decoded %d\n", first);
  return 0;
}
