// Runs the fuzz entry points over files, without libFuzzer: CTest replays the seed corpus
// and every past crasher with it, and it times each input to find the slowest.
//
//   fuzz_replay [--times] decode|render|both|label|line|layout|writers <file or directory>...
//   fuzz_replay_gdal [--times] gdal <file or directory>...   (the GDAL driver's target)
//   fuzz_replay --times table|walk <file or directory>...
//
// The last form times one decode of each input with that line decoder alone (the best of
// five), for comparing the slowest input with a real picture.
//
// A broken invariant aborts, as under the fuzzer. Directories are read recursively, files
// in name order, so runs compare.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "fuzz/fuzz_targets.h"
#include "support/decoder_probe.h"

namespace fs = std::filesystem;

namespace {

std::vector<fs::path> CollectInputs(const std::vector<std::string>& roots, bool& missing) {
  std::vector<fs::path> inputs;
  for (const std::string& root : roots) {
    std::error_code ec;
    if (fs::is_directory(root, ec)) {
      std::vector<fs::path> found;
      for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
        if (entry.is_regular_file()) found.push_back(entry.path());
      }
      std::sort(found.begin(), found.end());
      inputs.insert(inputs.end(), found.begin(), found.end());
    } else if (fs::is_regular_file(root, ec)) {
      inputs.emplace_back(root);
    } else {
      std::fprintf(stderr, "%s: no such file or directory\n", root.c_str());
      missing = true;
    }
  }
  return inputs;
}

// Best of five decodes of `bytes` in one decoder, in milliseconds: the table decoder as
// DecodeImq runs it (with a CarryOver, so that no run pays for a new decoder), the walk
// through the tests' probe.
double TimeOneDecode(std::span<const uint8_t> bytes, tessaroy::LineDecoder how) {
  using Probe = tessaroy::testing::DecoderProbe;
  static tessaroy::CarryOver carry;
  static tessaroy::ImqDecoder& walk = *new tessaroy::ImqDecoder;
  Probe::SetLineDecoder(walk, tessaroy::LineDecoder::kWalk);
  double best = 1e300;
  for (int run = 0; run < 5; ++run) {
    const auto start = std::chrono::steady_clock::now();
    if (how == tessaroy::LineDecoder::kTable) {
      (void)tessaroy::DecodeImq(bytes, carry);
    } else if (Probe::PlaceFileBytes(walk, bytes).ok()) {
      (void)Probe::DecodeImqFile(walk);
    }
    best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool ReadFile(const fs::path& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

int main(int argc, char** argv) {
  int arg = 1;
  bool times = false;
  if (arg < argc && std::strcmp(argv[arg], "--times") == 0) {
    times = true;
    ++arg;
  }
  if (argc - arg < 2) {
    std::fprintf(stderr,
                 "usage: fuzz_replay [--times] decode|render|both|label|line|layout|writers <file or directory>...\n");
    return 2;
  }
  const std::string which = argv[arg++];
  const bool decode = which == "decode" || which == "both";
  const bool render = which == "render" || which == "both";
  const bool time_table = which == "table";
  const bool time_walk = which == "walk";
  const bool label = which == "label";
  const bool line = which == "line";
  const bool layout = which == "layout";
  const bool writers = which == "writers";
#if defined(TESSAROY_FUZZ_GDAL)
  const bool gdal = which == "gdal";
#else
  const bool gdal = false;
#endif
  if (!decode && !render && !time_table && !time_walk && !label && !line && !layout && !writers && !gdal) {
    std::fprintf(stderr, "fuzz_replay: unknown target \"%s\"\n", which.c_str());
    return 2;
  }

  bool missing = false;
  const auto inputs = CollectInputs({argv + arg, argv + argc}, missing);
  if (missing) return 1;

  double slowest_ms = 0;
  std::string slowest;
  std::vector<uint8_t> bytes;
  for (const fs::path& path : inputs) {
    if (!ReadFile(path, bytes)) {
      std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
      return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    if (decode) tessaroy::fuzz::FuzzDecode(bytes);
    if (render) tessaroy::fuzz::FuzzRender(bytes);
    if (label) tessaroy::fuzz::FuzzLabel(bytes);
    if (line) tessaroy::fuzz::FuzzLine(bytes);
    if (layout) tessaroy::fuzz::FuzzLayout(bytes);
    if (writers) tessaroy::fuzz::FuzzWriters(bytes);
#if defined(TESSAROY_FUZZ_GDAL)
    if (gdal) tessaroy::fuzz::FuzzGdal(bytes, tessaroy::fuzz::GdalFiles::kAll);
#endif
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (time_table || time_walk) {
      ms = TimeOneDecode(bytes, time_table ? tessaroy::LineDecoder::kTable : tessaroy::LineDecoder::kWalk);
    }
    if (times) std::printf("%10.2f ms  %8zu bytes  %s\n", ms, bytes.size(), path.c_str());
    if (ms > slowest_ms) {
      slowest_ms = ms;
      slowest = path.string();
    }
  }
  std::printf("%zu inputs replayed (%s)", inputs.size(), which.c_str());
  if (!inputs.empty()) std::printf("; slowest %.2f ms: %s", slowest_ms, slowest.c_str());
  std::printf("\n");
  return 0;
}
