// Render pipeline timings on the decoded F429A13.IMQ: every switch off, every switch on
// (quarter view), and each switch alone. Before anything is timed, every frame is
// compared byte for byte with one built by the literal, sample-by-sample pipeline of the
// tests, so a fast but wrong stage cannot report a time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "render/image_state.h"
#include "tests/render/literal_pipeline.h"

namespace tessaroy {
namespace {

std::vector<uint8_t> ReadFile(const std::string& relative) {
  std::ifstream in(std::string(TESSAROY_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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
    const literal::Settings settings{config.on, 0, 0, state.StretchGain, state.StretchOffsetStep};
    if (!s.ok() || frame != literal::Frame(decoded, settings)) {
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
  state.PrepareLoad();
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
