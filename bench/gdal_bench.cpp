// The GDAL plugin against the converter, each as a whole process, as a user runs them:
// `gdal_translate -of ENVI` of the Viking sample through gdal_IMQ.so, `tessaroy-convert -f
// pgm` of the same file, and gdal_translate of the already decoded picture (ENVI to ENVI,
// no plugin at work), which is what GDAL's own start costs. Each output is checked against
// the decoded picture's SHA-256 before it is timed. Real time: the work is in the child.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/sha256.h"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = TESSAROY_SOURCE_DIR;
const std::string kSample = kRoot + "/samples/F429A13.IMQ";
const std::string kDecodedSha256 = "ced121d7a4c6bc1189f99f20b325dcb68774987284c0a27ec5297a497c8ab7b5";
// The PGM header of a 1204 x 1056 picture, before its rows.
constexpr size_t kPgmHeaderBytes = sizeof("P5\n1204 1056\n255\n") - 1;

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
  ::setenv("GDAL_DRIVER_PATH", TESSAROY_GDAL_PLUGIN_DIR, 1);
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
  ::setenv("GDAL_DRIVER_PATH", TESSAROY_GDAL_PLUGIN_DIR, 1);
  const fs::path decoded = Scratch() / "decoded.raw";
  const fs::path out = Scratch() / "envi.raw";
  Run(state, TESSAROY_GDAL_TRANSLATE, {"-q", "-of", "ENVI", kSample, decoded});
  TimeProcess(state, TESSAROY_GDAL_TRANSLATE, {"-q", "-of", "ENVI", decoded, out}, out, 0);
}
BENCHMARK(BM_GdalTranslateEnviToEnvi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
