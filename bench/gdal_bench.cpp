// The GDAL plugin gdal_IMQ.so, loaded by GDAL from the plugin folder as GDAL's programs load
// it (TESSAROY_GDAL_PLUGIN_DIR, or the folder the environment variable of that name gives:
// the same benchmarks then time another build of the plugin).
//
// In this process:
// - what the plugin costs every other format: GDALOpen (and close) of a TIFF, a PNG, a COG
//   and an ISIS3 cube with the IMQ driver registered first, as GDAL registers plugins, and
//   with its Identify and Open taken out (BM_OpenOtherFormat/<format>/imq:<0 or 1>);
// - opening a Viking file alone (the label; the target is at most 1 ms), opening it and
//   reading its band, and one decode of the same bytes by the decode layer, which the
//   open and read should stay within 1.2 times of.
// As whole processes (when tessaroy-convert is built): `gdal_translate -of ENVI` of the
// Viking sample through the plugin, `tessaroy-convert -f pgm` of it, and gdal_translate of
// the already decoded picture (ENVI to ENVI, no plugin at work), GDAL's own start.
// Each picture is checked against the decoded picture's SHA-256 before it is timed.

#include <benchmark/benchmark.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "support/child_process.h"
#include "support/sha256.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = TESSAROY_SOURCE_DIR;
const std::string kSample = kRoot + "/samples/F429A13.IMQ";
const std::string kDecodedSha256 = "ced121d7a4c6bc1189f99f20b325dcb68774987284c0a27ec5297a497c8ab7b5";

std::string PluginDir() {
  const char* dir = std::getenv("TESSAROY_GDAL_PLUGIN_DIR");
  return dir != nullptr && *dir != '\0' ? dir : TESSAROY_GDAL_PLUGIN_DIR;
}

fs::path Scratch() {
  const fs::path folder = fs::temp_directory_path() / ("tessaroy-gdal-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  return folder;
}

std::vector<uint8_t> ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// ---- In this process ---------------------------------------------------------------------

// GDAL's drivers with the plugin's, registered once: the plugin first, as GDAL registers
// plugins before its own drivers. "Without" the plugin, its driver stays in the list with
// no Identify and no Open, which GDAL passes over: the list is the same, so the difference
// is what the plugin's Identify and Open cost the other formats.
class Drivers {
 public:
  static Drivers& Get() {
    static Drivers drivers;
    return drivers;
  }

  void SetImq(bool registered) {
    if (imq_ == nullptr) return;
    imq_->pfnIdentify = registered ? identify_ : nullptr;
    imq_->pfnOpen = registered ? open_ : nullptr;
  }
  bool ok() const { return imq_ != nullptr; }

 private:
  Drivers() {
    CPLSetConfigOption("GDAL_DRIVER_PATH", PluginDir().c_str());
    GDALAllRegister();
    imq_ = GetGDALDriverManager()->GetDriverByName("IMQ");
    if (imq_ != nullptr) {
      identify_ = imq_->pfnIdentify;
      open_ = imq_->pfnOpen;
    }
  }

  GDALDriver* imq_ = nullptr;
  decltype(GDALDriver::pfnIdentify) identify_ = nullptr;
  decltype(GDALDriver::pfnOpen) open_ = nullptr;
};

// The same 640 x 480 picture in four formats, written once by GDAL's own drivers.
const fs::path& OtherFormats() {
  static const fs::path folder = [] {
    Drivers::Get();
    const fs::path dir = Scratch() / "formats";
    fs::create_directories(dir);
    GDALDatasetUniquePtr source(GetGDALDriverManager()->GetDriverByName("MEM")->Create("", 640, 480, 1, GDT_Byte, nullptr));
    std::vector<GByte> rows(640 * 480);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<GByte>(i % 251);
    if (source->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 640, 480, rows.data(), 640, 480, GDT_Byte, 0, 0,
                                           nullptr) != CE_None) {
      throw std::runtime_error("cannot write the picture");
    }
    for (const auto& [driver, name] : {std::pair{"GTiff", "plain.tif"}, std::pair{"PNG", "picture.png"},
                                       std::pair{"COG", "cog.tif"}, std::pair{"ISIS3", "cube.cub"}}) {
      GDALDatasetUniquePtr(GetGDALDriverManager()->GetDriverByName(driver)->CreateCopy(
          (dir / name).c_str(), source.get(), FALSE, nullptr, nullptr, nullptr));
    }
    return dir;
  }();
  return folder;
}

// Opens and closes `path`, which `driver` must take.
void OpenAndClose(benchmark::State& state, const std::string& path, const char* driver) {
  GDALDatasetH dataset = GDALOpenEx(path.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (dataset == nullptr || std::string(GDALGetDriverShortName(GDALGetDatasetDriver(dataset))) != driver) {
    state.SkipWithError(("not opened by " + std::string(driver) + ": " + path).c_str());
  }
  GDALClose(dataset);
}

void BM_OpenOtherFormat(benchmark::State& state, const char* name, const char* driver) {
  Drivers& drivers = Drivers::Get();
  if (!drivers.ok()) {
    state.SkipWithError(("no IMQ plugin in " + PluginDir()).c_str());
    return;
  }
  const std::string path = (OtherFormats() / name).string();
  drivers.SetImq(state.range(0) != 0);
  OpenAndClose(state, path, driver);
  for (auto _ : state) OpenAndClose(state, path, driver);
  drivers.SetImq(true);
}
BENCHMARK_CAPTURE(BM_OpenOtherFormat, tiff, "plain.tif", "GTiff")->ArgName("imq")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenOtherFormat, png, "picture.png", "PNG")->ArgName("imq")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenOtherFormat, cog, "cog.tif", "GTiff")->ArgName("imq")->Arg(0)->Arg(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_OpenOtherFormat, isis3, "cube.cub", "ISIS3")->ArgName("imq")->Arg(0)->Arg(1)->UseRealTime();

// The Viking sample opened, and with `read` its band read whole, then closed: the picture
// goes with the dataset, so every iteration decodes afresh.
void OpenViking(benchmark::State& state, bool read) {
  GDALDatasetH dataset = GDALOpenEx(kSample.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, nullptr, nullptr, nullptr);
  if (dataset == nullptr) {
    state.SkipWithError("the Viking sample does not open");
    return;
  }
  if (read) {
    static std::vector<GByte> rows(1204 * 1056);
    if (GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, 1204, 1056, rows.data(), 1204, 1056, GDT_Byte, 0,
                     0) != CE_None) {
      state.SkipWithError("the Viking sample does not read");
    }
    benchmark::DoNotOptimize(rows.data());
  }
  GDALClose(dataset);
}

void BM_ImqOpen(benchmark::State& state) {
  if (!Drivers::Get().ok()) return state.SkipWithError(("no IMQ plugin in " + PluginDir()).c_str());
  for (auto _ : state) OpenViking(state, false);
}
BENCHMARK(BM_ImqOpen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ImqOpenAndRead(benchmark::State& state) {
  if (!Drivers::Get().ok()) return state.SkipWithError(("no IMQ plugin in " + PluginDir()).c_str());
  GDALDatasetUniquePtr dataset(GDALDataset::Open(kSample.c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY));
  std::vector<GByte> rows(1204 * 1056);
  if (dataset == nullptr ||
      dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 1204, 1056, rows.data(), 1204, 1056, GDT_Byte, 0, 0,
                                          nullptr) != CE_None ||
      tessaroy::testing::Sha256Hex(rows) != kDecodedSha256) {
    return state.SkipWithError("the band is not the decoded picture");
  }
  dataset.reset();
  for (auto _ : state) OpenViking(state, true);
}
BENCHMARK(BM_ImqOpenAndRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// One decode of the file's bytes, already in memory, by the decode layer.
void BM_DecodeOnly(benchmark::State& state) {
  const std::vector<uint8_t> bytes = ReadAll(kSample);
  const tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(bytes);
  if (!picture.ok() || tessaroy::testing::Sha256Hex(picture->samples) != kDecodedSha256) {
    return state.SkipWithError("wrong picture");
  }
  for (auto _ : state) {
    const tessaroy::Result<tessaroy::Picture> decoded = tessaroy::DecodeImq(bytes);
    benchmark::DoNotOptimize(decoded.ok());
  }
}
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- Whole processes ---------------------------------------------------------------------

#ifdef TESSAROY_CONVERT
// The PGM header of a 1204 x 1056 picture, before its rows.
constexpr size_t kPgmHeaderBytes = sizeof("P5\n1204 1056\n255\n") - 1;

void Run(benchmark::State& state, const std::string& program, const std::vector<std::string>& args) {
  const tessaroy::testing::ChildResult result = tessaroy::testing::RunChild(program, args);
  if (result.exit_code != 0) state.SkipWithError((program + " failed: " + result.err).c_str());
}

// Times `program args` after checking that it writes the decoded picture to `output`,
// behind `header` bytes.
void TimeProcess(benchmark::State& state, const std::string& program, const std::vector<std::string>& args,
                 const fs::path& output, size_t header) {
  Run(state, program, args);
  std::vector<uint8_t> written = ReadAll(output);
  if (written.size() < header ||
      tessaroy::testing::Sha256Hex(std::span(written).subspan(header)) != kDecodedSha256) {
    state.SkipWithError(("wrong picture from " + program).c_str());
    return;
  }
  for (auto _ : state) Run(state, program, args);
}

void BM_GdalTranslateImqToEnvi(benchmark::State& state) {
  ::setenv("GDAL_DRIVER_PATH", PluginDir().c_str(), 1);
  const fs::path out = Scratch() / "imq.raw";
  TimeProcess(state, TESSAROY_GDAL_TRANSLATE, {"-q", "-of", "ENVI", kSample, out}, out, 0);
}
BENCHMARK(BM_GdalTranslateImqToEnvi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TessaroyConvertPgm(benchmark::State& state) {
  const fs::path out = Scratch() / "convert.pgm";
  TimeProcess(state, TESSAROY_CONVERT, {"-f", "pgm", "-o", out, kSample}, out, kPgmHeaderBytes);
}
BENCHMARK(BM_TessaroyConvertPgm)->Unit(benchmark::kMillisecond)->UseRealTime();

// GDAL's floor: the same picture, already decoded, from ENVI to ENVI.
void BM_GdalTranslateEnviToEnvi(benchmark::State& state) {
  ::setenv("GDAL_DRIVER_PATH", PluginDir().c_str(), 1);
  const fs::path decoded = Scratch() / "decoded.raw";
  const fs::path out = Scratch() / "envi.raw";
  Run(state, TESSAROY_GDAL_TRANSLATE, {"-q", "-of", "ENVI", kSample, decoded});
  TimeProcess(state, TESSAROY_GDAL_TRANSLATE, {"-q", "-of", "ENVI", decoded, out}, out, 0);
}
BENCHMARK(BM_GdalTranslateEnviToEnvi)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
