// What the tests of the IMQ driver inside GDAL share: files in GDAL's memory file system,
// GDAL's messages collected, a dataset opened and its pixels read.
#pragma once

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tessaroy::testing {

// A file in GDAL's memory file system, removed when this goes.
class MemoryFile {
 public:
  MemoryFile(const std::string& name, const std::vector<uint8_t>& bytes) : path_("/vsimem/" + name) {
    auto* copy = static_cast<GByte*>(CPLMalloc(bytes.empty() ? 1 : bytes.size()));
    if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
    VSIFCloseL(VSIFileFromMemBuffer(path_.c_str(), copy, bytes.size(), TRUE));
  }
  ~MemoryFile() { VSIUnlink(path_.c_str()); }
  MemoryFile(const MemoryFile&) = delete;
  MemoryFile& operator=(const MemoryFile&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Message {
  CPLErr level;
  std::string text;
};

// GDAL's messages while it lives, instead of on the standard error.
class Messages {
 public:
  Messages() { CPLPushErrorHandlerEx(Collect, &list_); }
  ~Messages() { CPLPopErrorHandler(); }
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  const std::vector<Message>& list() const { return list_; }
  std::vector<std::string> Of(CPLErr level) const {
    std::vector<std::string> texts;
    for (const Message& m : list_) {
      if (m.level == level) texts.push_back(m.text);
    }
    return texts;
  }

 private:
  static void CPL_STDCALL Collect(CPLErr level, CPLErrorNum, const char* text) {
    static_cast<std::vector<Message>*>(CPLGetErrorHandlerUserData())->push_back({level, text});
  }
  std::vector<Message> list_;
};

inline GDALDatasetUniquePtr OpenRaster(const std::string& path, unsigned flags = GDAL_OF_READONLY) {
  return GDALDatasetUniquePtr(GDALDataset::Open(path.c_str(), GDAL_OF_RASTER | GDAL_OF_VERBOSE_ERROR | flags));
}

// Every pixel of band 1, top row first, read in one request.
inline std::vector<uint8_t> Pixels(GDALDataset& dataset) {
  const int width = dataset.GetRasterXSize();
  const int height = dataset.GetRasterYSize();
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  const CPLErr read = dataset.GetRasterBand(1)->RasterIO(GF_Read, 0, 0, width, height, pixels.data(), width,
                                                         height, GDT_Byte, 0, 0, nullptr);
  EXPECT_EQ(read, CE_None);
  return pixels;
}

}  // namespace tessaroy::testing
