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
#include "decode/imq_decoder.h"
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
  static auto decoder = std::make_unique<ImqDecoder>();
  decoder->ResetCarryOver();
  const bool ours = IsImqFile(input.first(std::min(input.size(), static_cast<size_t>(kIdentifyBytes))));
  // A file that is not ours needs no decode, so its bytes are not placed.
  const bool placed = ours && decoder->PlaceFileBytes(input).ok();
  if (files == GdalFiles::kSmall && ours) {
    // The picture's size from the file's own label, before anything is decoded.
    if (!placed || !decoder->ReadImqLabel().ok() || !decoder->Layout.from_label) return;
    const ImageLayout& layout = decoder->Layout;
    if (layout.lines < 1 || layout.lines > kMostLayoutSide || layout.samples < 1 || layout.samples > kMostLayoutSide) {
      return;
    }
  }

  const char* const path = "/vsimem/fuzz.imq";
  auto* copy = static_cast<GByte*>(CPLMalloc(input.empty() ? 1 : input.size()));
  if (!input.empty()) std::memcpy(copy, input.data(), input.size());
  VSIFCloseL(VSIFileFromMemBuffer(path, copy, input.size(), TRUE));

  // The same bytes through our decoder, as a converter run decodes them (a file that is not
  // ours must be declined, so it needs no picture).
  const bool decoded = ours && placed && decoder->DecodeImqFile().ok() && decoder->ImageWidth > 0 &&
                       decoder->ImageHeight > 0;

  const char* const drivers[] = {"IMQ", nullptr};
  GDALDatasetH dataset = GDALOpenEx(path, GDAL_OF_RASTER | GDAL_OF_READONLY, drivers, nullptr, nullptr);
  // The driver opens exactly what it identifies as ours and our decoder gives a picture for.
  Require(dataset != nullptr || !decoded, "the driver declined a file our decoder gives a picture for");
  if (dataset != nullptr) {
    Require(ours, "the driver opened a file it should have declined");
    Require(decoded, "the driver opened a file our decoder gives no picture for");
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    Require(GDALGetRasterCount(dataset) == 1, "not one band");
    Require(width == decoder->ImageWidth && height == decoder->ImageHeight, "the picture's size differs from the decoder's");
    GDALRasterBandH band = GDALGetRasterBand(dataset, 1);
    Require(GDALGetRasterDataType(band) == GDT_Byte, "not a Byte band");
    std::vector<uint8_t> rows(static_cast<size_t>(width) * static_cast<size_t>(height));
    Require(GDALRasterIO(band, GF_Read, 0, 0, width, height, rows.data(), width, height, GDT_Byte, 0, 0) == CE_None,
            "the band cannot be read whole");
    Require(std::memcmp(rows.data(), decoder->DecodedImage.data(), rows.size()) == 0,
            "the band differs from the decoded picture");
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
    // Every item of the metadata is text GDAL can hand on.
    for (const char* domain : {static_cast<const char*>(nullptr), kImqLabelDomain}) {
      for (char** item = GDALGetMetadata(dataset, domain); item != nullptr && *item != nullptr; ++item) {
        Require(std::strlen(*item) < (size_t{1} << 24), "a metadata item without an end");
      }
    }
    Require(GDALGetMetadataItem(dataset, kImqStateItem, nullptr) != nullptr, "no IMQ_STATE item");
    GDALClose(dataset);
  }
  VSIUnlink(path);
}

}  // namespace tessaroy::fuzz
