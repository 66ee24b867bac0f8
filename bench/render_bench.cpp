// Render pipeline timings on the decoded F429A13.IMQ: every switch off, every switch on
// (quarter view), and each switch alone; a display handing over its raster and the frame
// made of it (what the viewer shows), and the BMP file of that frame (what Save writes).
// Before anything is timed, every frame, and the BMP file of every raster's frame, is
// compared byte for byte with one built by the literal, sample-by-sample pipeline of the
// tests, so a fast but wrong stage cannot report a time.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "render/frame.h"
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
ImageState* g_raster_state = nullptr;  // hands over the raster, rows in any order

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

// The viewer's toolbar display: the raster handed over and the frame made of it.
void BM_RerenderRaster(benchmark::State& run, FilterSwitches on) {
  ImageState& state = *g_raster_state;
  state.FilterFlags = on;
  for (auto _ : run) {
    Frame frame;
    const Status s = state.RerenderDisplay(nullptr, [&](std::span<const uint8_t> raster) {
      frame = FrameOfRaster(state, raster);
    });
    if (!s.ok()) run.SkipWithError(s.reason().c_str());
    benchmark::DoNotOptimize(frame.pixels.data());
  }
}

// Save: the BMP file of the frame shown.
void BM_BmpFile(benchmark::State& run, const Frame& frame) {
  for (auto _ : run) {
    std::vector<uint8_t> file = BmpFile(frame);
    benchmark::DoNotOptimize(file.data());
  }
}

bool CheckFrames(ImageState& state, ImageState& raster_state, const std::vector<uint8_t>& decoded) {
  for (const Config& config : Configs()) {
    std::vector<uint8_t> frame;
    const Status s = state.RerenderDisplay([&] { state.FilterFlags = config.on; },
                                           [&](std::span<const uint8_t> f) {
                                             frame.assign(f.begin(), f.begin() + kBmpFileBytes);
                                           });
    std::vector<uint8_t> file;
    const Status r = raster_state.RerenderDisplay([&] { raster_state.FilterFlags = config.on; },
                                                  [&](std::span<const uint8_t> raster) {
                                                    file = BmpFile(FrameOfRaster(raster_state, raster));
                                                  });
    const literal::Settings settings{config.on, 0, 0, state.StretchGain, state.StretchOffsetStep, {}};
    const std::vector<uint8_t> expected = literal::Frame(decoded, settings);
    if (!s.ok() || frame != expected) {
      std::fprintf(stderr, "render_bench: the %s frame is wrong; nothing timed\n", config.name.c_str());
      return false;
    }
    if (!r.ok() || file != expected) {
      std::fprintf(stderr, "render_bench: the BMP file of the %s raster is wrong; nothing timed\n",
                   config.name.c_str());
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
  Result<Picture> decoded = DecodeImq(file);
  if (!decoded.ok()) {
    std::fprintf(stderr, "render_bench: samples/F429A13.IMQ: %s\n", decoded.status().reason().c_str());
    return 1;
  }
  if (decoded->samples != raw) {
    std::fprintf(stderr, "render_bench: the decoded picture differs from tests/data/F429A13.decoded.raw\n");
    return 1;
  }
  const auto picture = std::make_shared<const Picture>(std::move(decoded).value());
  static ImageState state;
  static ImageState raster_state;
  raster_state.display_output = ImageState::DisplayOutput::kRasterAnyOrder;
  static Frame shown;
  for (ImageState* s : {&state, &raster_state}) {
    s->PrepareLoad();
    const Status loaded = s->LoadDisplay(picture, nullptr, [&](std::span<const uint8_t> raster) {
      if (s == &raster_state) shown = FrameOfRaster(raster_state, raster);
    });
    if (!loaded.ok()) {
      std::fprintf(stderr, "render_bench: samples/F429A13.IMQ: %s\n", loaded.reason().c_str());
      return 1;
    }
  }
  if (!CheckFrames(state, raster_state, raw)) return 1;
  std::fprintf(stderr, "render_bench: all %zu frames and raster frames' BMP files equal the literal pipeline's\n",
               Configs().size());

  g_state = &state;
  g_raster_state = &raster_state;
  for (const Config& config : Configs()) {
    benchmark::RegisterBenchmark(("Render/" + config.name).c_str(), BM_Render, config.on)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("RerenderDisplay/all_off", BM_RerenderDisplay, FilterSwitches{})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RerenderDisplay/all_on_quarter", BM_RerenderDisplay,
                               FilterSwitches{1, 1, 1, 1, 1, 1, 1, 1})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RerenderRaster/all_off", BM_RerenderRaster, FilterSwitches{})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("RerenderRaster/all_on_quarter", BM_RerenderRaster,
                               FilterSwitches{1, 1, 1, 1, 1, 1, 1, 1})
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BmpFile/plain", BM_BmpFile, shown)->Unit(benchmark::kMillisecond);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
