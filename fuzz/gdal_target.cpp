// The GDAL driver's open and read path, on a file in GDAL's memory file system (see
// fuzz_targets.h, FuzzGdal).

#include <gdal.h>

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_vsi.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "decode/identify.h"
#include "decode/picture.h"
#include "fuzz/fuzz_targets.h"
#include "gdal/imq_driver.h"

namespace tessaroy::fuzz {

namespace {

// Our driver alone, registered once: what it declines opens with no other.
void RegisterOnce() {
  static const bool registered = [] {
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALRegister_IMQ();
    return true;
  }();
  (void)registered;
}

}  // namespace

void FuzzGdal(std::span<const uint8_t> input, GdalFiles files) {
  RegisterOnce();
  const bool ours = IsImqFile(input.first(std::min(input.size(), static_cast<size_t>(kIdentifyBytes))));
  // The label and layout as the driver's open reads them from the whole file.
  const LabelAndLayout head = ReadImqLabel(input);
  if (files == GdalFiles::kSmall && ours) {
    // The picture's size from the file's own label, before anything is decoded.
    if (!head.layout.from_label) return;
    const ImageLayout& layout = head.layout;
    if (layout.lines < 1 || layout.lines > kMostLayoutSide || layout.samples < 1 || layout.samples > kMostLayoutSide) {
      return;
    }
  }

  const char* const path = "/vsimem/fuzz.imq";
  auto* copy = static_cast<GByte*>(CPLMalloc(input.empty() ? 1 : input.size()));
  if (!input.empty()) std::memcpy(copy, input.data(), input.size());
  VSIFCloseL(VSIFileFromMemBuffer(path, copy, input.size(), TRUE));

  const char* const drivers[] = {"IMQ", nullptr};
  GDALDatasetH dataset = GDALOpenEx(path, GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
  // The driver opens exactly what it identifies as ours and the decode layer's rule takes.
  const bool usable = ours && CheckDecodable(head.label, head.layout_problem).ok();
  Require(dataset != nullptr || !usable, "the driver declined a file of ours that the decoder takes");
  if (dataset != nullptr) {
    Require(usable, "the driver opened a file it should have declined");
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    Require(GDALGetRasterCount(dataset) == 1, "not one band");
    Require(width == head.layout.samples && height == head.layout.lines, "the picture's size differs from the label's");
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    Require(GDALGetRasterDataType(band) == GDT_Byte, "not a Byte band");

    // The same bytes through our decoder, as a converter run decodes them: the band is that
    // picture with the lines the file does not hold as 0, or fails to read when there is none.
    const Result<Picture> decoded = DecodeImq(input);
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    const CPLErr read = GDALRasterIO(band, GF_Read, 0, 0, width, height, rows.data(), width, height, GDT_Byte, 0, 0);
    Require((read == CE_None) == decoded.ok(), "the band reads where our decoder gives no picture, or the reverse");
    if (decoded.ok()) {
      std::vector<uint8_t> mask(rows.size());
      Require(GDALRasterIO(GDALGetMaskBand(band), GF_Read, 0, 0, width, height, mask.data(), width, height, GDT_Byte,
                           0, 0) == CE_None,
              "the mask cannot be read");
      for (int y = 0; y < height; ++y) {
        const size_t at = static_cast<size_t>(y) * static_cast<size_t>(width);
        const bool in_file = decoded->LineInFile(y);
        Require(mask[at] == (in_file ? 255 : 0), "the mask differs from the lines' sources");
        for (int x = 0; x < width; ++x) {
          Require(rows[at + static_cast<size_t>(x)] == (in_file ? decoded->samples[at + static_cast<size_t>(x)] : 0),
                  "the band differs from the decoded picture");
        }
      }
      // A window at the far corner, read again through GDAL's block cache.
      const int w = std::min(width, 3);
      const int h = std::min(height, 3);
      std::vector<uint8_t> corner(static_cast<size_t>(w * h));
      Require(GDALRasterIO(band, GF_Read, width - w, height - h, w, h, corner.data(), w, h, GDT_Byte, 0, 0) == CE_None,
              "a window cannot be read");
      for (int y = 0; y < h; ++y) {
        Require(std::memcmp(corner.data() + y * w, rows.data() + static_cast<size_t>(height - h + y) * width + (width - w),
                            static_cast<size_t>(w)) == 0,
                "a window differs from the band");
      }
    }
    // Every item of the metadata is text GDAL can hand on.
    for (const char* domain : {static_cast<const char*>(nullptr), kImqJsonDomain, kImqDomain}) {
      for (char** item = GDALGetMetadata(dataset, domain); item != nullptr && *item != nullptr; ++item) {
        Require(std::strlen(*item) < (size_t{1} << 24), "a metadata item without an end");
      }
    }
    Require(GDALGetMetadataItem(dataset, kImqStateItem, kImqDomain) != nullptr, "no STATE item");
    GDALClose(dataset);
  }
  VSIUnlink(path);
}

}  // namespace tessaroy::fuzz
