// Render pipeline timings on the decoded F429A13.IMQ: every switch off, every switch on
// (quarter view), and each switch alone. Before anything is timed, every frame is
// compared byte for byte with one built by a literal, sample-by-sample pipeline written
// here from the definitions, so a fast but wrong stage cannot report a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/image_state.h"

namespace tessaroy {
namespace {

std::vector<uint8_t> ReadFile(const std::string& relative) {
  std::ifstream in(std::string(TESSAROY_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr int32_t W = kLineLength;
constexpr int32_t H = kLineCount;
constexpr int32_t N = kPictureSamples;

void LiteralDespeckle(std::vector<uint8_t>& p, int bright, int dark, int min_count) {
  for (int32_t k = 2 * W + 1; k <= (H - 1) * W - 3; ++k) {
    const int32_t neighbours[8] = {k - 1, k + 1, k + W - 1, k + W + 1, k + W, k - W - 1, k - W + 1, k - W};
    int c = p[k];
    int count = 0, sum = 0;
    for (int32_t n : neighbours) {
      if (c - p[n] > bright) ++count, sum += p[n];
    }
    if (count >= min_count) p[k] = static_cast<uint8_t>(c = sum / count);
    count = 0, sum = 0;
    for (int32_t n : neighbours) {
      if (p[n] - c > dark) ++count, sum += p[n];
    }
    if (count >= min_count) p[k] = static_cast<uint8_t>(sum / count);
  }
}

// The whole pipeline, one sample at a time, adjustments 0 and thresholds 10.
std::vector<uint8_t> LiteralFrame(const std::vector<uint8_t>& decoded, const FilterSwitches& on,
                                  int32_t gain, int32_t offset_step) {
  std::vector<uint8_t> p(decoded.begin(), decoded.begin() + N);
  if (on[MissingLines]) {
    for (int32_t k = W + 2; k < (H - 1) * W; ++k) {
      if (k % W < 2 || p[k] != 0) continue;
      if (p[k - 1] && p[k + 1]) {
        p[k] = static_cast<uint8_t>((p[k - 1] + p[k + 1]) / 2);
      } else if (p[k - W] && p[k + W]) {
        p[k] = static_cast<uint8_t>((p[k - W] + p[k + W]) / 2);
      }
    }
  }
  if (!on[Flip]) {
    std::vector<uint8_t> q(p.size());
    for (int32_t k = 0; k < N; ++k) q[k] = p[(H - 1 - k / W) * W + k % W];
    p = q;
  }
  if (on[Rotate]) {
    std::vector<uint8_t> q(p.size());
    for (int32_t k = 0; k < N; ++k) q[k] = p[N - 1 - k];
    p = q;
  }
  if (on[Despeckle]) LiteralDespeckle(p, 10, 10, 7);
  const int m = on[Stretch] ? gain : 1;
  const int o = on[Stretch] ? 20 * offset_step : 0;
  for (auto& v : p) v = static_cast<uint8_t>(std::clamp(v * m - o, 0, 255));
  if (on[Despeckle]) LiteralDespeckle(p, 5, 5, 8);
  if (on[Invert]) {
    for (auto& v : p) v = static_cast<uint8_t>(255 - v);
  }
  const int f = on[Quarter] ? 4 : on[Half] ? 2 : 0;
  if (f != 0) {
    std::vector<uint8_t> q(p.size(), 160);
    const int32_t line0 = f == 4 ? 591 : 459;
    const int32_t column0 = f == 4 ? 250 : 99;
    for (int32_t a = 0; a < H / f; ++a) {
      for (int32_t b = 0; b < W / f; ++b) {
        int sum = 0;
        for (int32_t i = 0; i < f * f; ++i) sum += p[(a * f + i / f) * W + b * f + i % f];
        q[(line0 + a) * W + column0 + b] = static_cast<uint8_t>(sum / (f * f));
      }
    }
    p = q;
  }
  const uint8_t header[54] = {0x42, 0x4D, 0xB6, 0x33, 0x3A, 0, 0, 0, 0, 0, 0x36, 0, 0, 0, 0x28, 0, 0, 0,
                              0xB4, 0x04, 0, 0, 0x20, 0x04, 0, 0, 1, 0, 0x18, 0, 0, 0, 0, 0, 0x80, 0x33, 0x3A};
  std::vector<uint8_t> frame(header, header + 54);
  for (uint8_t v : p) frame.insert(frame.end(), {v, v, v});
  return frame;
}

struct Config {
  std::string name;
  FilterSwitches on;
};

std::vector<Config> Configs() {
  std::vector<Config> configs = {{"all_off", {}}, {"all_on_quarter", {1, 1, 1, 1, 1, 1, 1, 1}}};
  const char* names[kFilterCount] = {"stretch", "despeckle", "flip", "rotate", "invert", "half", "quarter", "missing_lines"};
  for (int i = 0; i < kFilterCount; ++i) {
    FilterSwitches one{};
    one[i] = 1;
    configs.push_back({std::string("only_") + names[i], one});
  }
  return configs;
}

ImageState* g_state = nullptr;

// Rendering as every display does it, with the two buffers already held: restore the
// decoded picture, run the ten stages.
void BM_Render(benchmark::State& run, FilterSwitches on) {
  ImageState& state = *g_state;
  DisplayBuffers buffers(state);
  if (!buffers.ok()) {
    run.SkipWithError("no memory for the display buffers");
    return;
  }
  state.FilterFlags = on;
  for (auto _ : run) {
    state.RestoreWorkBuffer();
    state.RenderPipeline();
    benchmark::DoNotOptimize(state.FrameBuffer.data());
    benchmark::ClobberMemory();
  }
}

// A whole toolbar display operation: the two fresh zero-filled buffers included.
void BM_RerenderDisplay(benchmark::State& run, FilterSwitches on) {
  ImageState& state = *g_state;
  state.FilterFlags = on;
  for (auto _ : run) {
    const Status s = state.RerenderDisplay(nullptr, [](std::span<const uint8_t> frame) {
      benchmark::DoNotOptimize(frame.data());
    });
    if (!s.ok()) run.SkipWithError(s.reason().c_str());
  }
}

bool CheckFrames(ImageState& state, const std::vector<uint8_t>& decoded) {
  for (const Config& config : Configs()) {
    std::vector<uint8_t> frame;
    const Status s = state.RerenderDisplay([&] { state.FilterFlags = config.on; },
                                           [&](std::span<const uint8_t> f) {
                                             frame.assign(f.begin(), f.begin() + kBmpFileBytes);
                                           });
    if (!s.ok() || frame != LiteralFrame(decoded, config.on, state.StretchGain, state.StretchOffsetStep)) {
      std::fprintf(stderr, "render_bench: the %s frame is wrong; nothing timed\n", config.name.c_str());
      return false;
    }
  }
  return true;
}

}  // namespace
}  // namespace tessaroy

int main(int argc, char** argv) {
  using namespace tessaroy;
  benchmark::Initialize(&argc, argv);

  const std::vector<uint8_t> file = ReadFile("samples/F429A13.IMQ");
  const std::vector<uint8_t> raw = ReadFile("tests/data/F429A13.decoded.raw");
  static ImageState state;
  state.DespeckleBrightThreshold = state.DespeckleDarkThreshold = 10;
  if (const Status s = state.LoadDisplay(file, nullptr, nullptr); !s.ok()) {
    std::fprintf(stderr, "render_bench: samples/F429A13.IMQ: %s\n", s.reason().c_str());
    return 1;
  }
  if (raw.size() != static_cast<size_t>(kPictureSamples) ||
      !std::equal(raw.begin(), raw.end(), state.DecodedImage.begin())) {
    std::fprintf(stderr, "render_bench: the decoded picture differs from tests/data/F429A13.decoded.raw\n");
    return 1;
  }
  if (!CheckFrames(state, raw)) return 1;
  std::fprintf(stderr, "render_bench: all %zu frames equal the literal pipeline's\n", Configs().size());

  g_state = &state;
  for (const Config& config : Configs()) {
    benchmark::RegisterBenchmark(("Render/" + config.name).c_str(), BM_Render, config.on)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("RerenderDisplay/all_off", BM_RerenderDisplay, FilterSwitches{})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RerenderDisplay/all_on_quarter", BM_RerenderDisplay,
                               FilterSwitches{1, 1, 1, 1, 1, 1, 1, 1})
      ->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
