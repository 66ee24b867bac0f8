// Display scales on the decoded F429A13.IMQ at 1:1 (1204 x 1056): the table build, one
// pass of a table over the picture, and a whole repaint. Before anything is timed, every
// function with every kind of limit is compared sample by sample with the literal
// definitions of the tests, so a fast but wrong table cannot report a time.
//
// A repaint after the user changes the function or drags a limit is a table build and
// one pass (the counts and zscale's limits stay as they were while the picture does); a
// new picture or a correction switched on counts the levels again as well (ApplyScale).
// A frame at 60 Hz leaves 16 ms for either.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "decode/picture.h"
#include "render/scale.h"
#include "tests/render/literal_scale.h"

namespace tessaroy {
namespace {

std::vector<uint8_t> ReadFile(const std::string& relative) {
  std::ifstream in(std::string(TESSAROY_SOURCE_DIR) + "/" + relative, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

const Picture* g_picture = nullptr;

struct NamedLimits {
  const char* name;
  ScaleLimits limits;
  int64_t tenths;  // kPercent: P in tenths, for the literal rule
};
const NamedLimits kLimits[] = {
    {"minmax", ScaleLimits::MinMax(), 0},
    {"99.5%", ScaleLimits::Percent(99.5), 995},
    {"zscale", ScaleLimits::ZScale(), 0},
    {"20,180", ScaleLimits::Values(20, 180), 0},
};

LevelRange RangeOf(const ScaleLimits& limits) {
  const Picture& p = *g_picture;
  return ResolveLimits(limits, p.samples, p.width, p.height, p.histogram);
}

void BM_BuildTable(benchmark::State& run, ScaleFunction function) {
  const LevelRange range = RangeOf(ScaleLimits::Percent(99.5));
  for (auto _ : run) {
    ScaleTable table = BuildScaleTable(function, range, g_picture->histogram);
    benchmark::DoNotOptimize(table);
  }
}

void BM_ApplyTable(benchmark::State& run) {
  const ScaleTable table = BuildScaleTable(ScaleFunction::kLog, RangeOf(ScaleLimits::MinMax()), g_picture->histogram);
  std::vector<uint8_t> out(g_picture->samples.size());
  for (auto _ : run) {
    ApplyScaleTable(table, g_picture->samples, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  run.SetBytesProcessed(static_cast<int64_t>(run.iterations()) * static_cast<int64_t>(out.size()));
}

// The viewer's repaint with the counts and the range held: a table build and one pass.
void BM_Repaint(benchmark::State& run, ScaleFunction function) {
  const LevelRange range = RangeOf(ScaleLimits::Percent(99.5));
  std::vector<uint8_t> out(g_picture->samples.size());
  for (auto _ : run) {
    ApplyScaleTable(BuildScaleTable(function, range, g_picture->histogram), g_picture->samples, out);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
}

void BM_CountLevels(benchmark::State& run) {
  for (auto _ : run) {
    LevelCounts counts = CountLevels(g_picture->samples);
    benchmark::DoNotOptimize(counts);
  }
}

void BM_ZScaleRange(benchmark::State& run) {
  const Picture& p = *g_picture;
  for (auto _ : run) {
    LevelRange range = ZScaleRange(p.samples, p.width, p.height);
    benchmark::DoNotOptimize(range);
  }
}

// Everything from the raster: the counts, the limits, the table, the pass, in place (what
// the converter does, and the viewer after a correction changes the samples).
void BM_ApplyScale(benchmark::State& run, DisplayScale scale) {
  const Picture& p = *g_picture;
  std::vector<uint8_t> raster(p.samples.size());
  for (auto _ : run) {
    run.PauseTiming();
    raster.assign(p.samples.begin(), p.samples.end());
    run.ResumeTiming();
    ApplyScale(scale, raster, p.width, p.height);
    benchmark::DoNotOptimize(raster.data());
    benchmark::ClobberMemory();
  }
}

bool CheckScales() {
  const Picture& p = *g_picture;
  const std::vector<uint8_t> counted = literal::Counted(p.samples);
  for (const NamedLimits& limits : kLimits) {
    const LevelRange range = RangeOf(limits.limits);
    bool range_ok = true;
    if (limits.limits.kind == LimitsKind::kMinMax) range_ok = range == literal::MinMax(counted);
    if (limits.limits.kind == LimitsKind::kPercent) range_ok = range == literal::Percent(counted, limits.tenths);
    if (!range_ok) {
      std::fprintf(stderr, "scale_bench: the %s limits are wrong; nothing timed\n", limits.name);
      return false;
    }
    for (const ScaleFunction function : kScaleFunctions) {
      const std::vector<uint8_t> scaled = ScaledSamples({function, limits.limits}, p);
      for (size_t i = 0; i < scaled.size(); ++i) {
        if (scaled[i] != literal::Scaled(function, range, counted, p.samples[i])) {
          std::fprintf(stderr, "scale_bench: %s with %s limits is wrong at sample %zu; nothing timed\n",
                       std::string(ScaleFunctionName(function)).c_str(), limits.name, i);
          return false;
        }
      }
    }
  }
  return true;
}

}  // namespace
}  // namespace tessaroy

int main(int argc, char** argv) {
  using namespace tessaroy;
  benchmark::Initialize(&argc, argv);

  Result<Picture> picture = DecodeImq(ReadFile("samples/F429A13.IMQ"));
  if (!picture.ok()) {
    std::fprintf(stderr, "scale_bench: samples/F429A13.IMQ: %s\n", picture.status().reason().c_str());
    return 1;
  }
  g_picture = &*picture;
  if (!CheckScales()) return 1;
  std::fprintf(stderr, "scale_bench: every function with every kind of limit equals the definitions on %d x %d\n",
               picture->width, picture->height);

  for (const ScaleFunction function : kScaleFunctions) {
    const std::string name(ScaleFunctionName(function));
    benchmark::RegisterBenchmark(("BuildTable/" + name).c_str(), BM_BuildTable, function)
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::RegisterBenchmark("ApplyTable", BM_ApplyTable)->Unit(benchmark::kMillisecond);
  for (const ScaleFunction function : kScaleFunctions) {
    const std::string name(ScaleFunctionName(function));
    benchmark::RegisterBenchmark(("Repaint/" + name).c_str(), BM_Repaint, function)->Unit(benchmark::kMillisecond);
  }
  benchmark::RegisterBenchmark("CountLevels", BM_CountLevels)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("ZScaleRange", BM_ZScaleRange)->Unit(benchmark::kMicrosecond);
  for (const NamedLimits& limits : kLimits) {
    for (const ScaleFunction function : {ScaleFunction::kLinear, ScaleFunction::kEqualize}) {
      const std::string name = "ApplyScale/" + std::string(ScaleFunctionName(function)) + "/" + limits.name;
      benchmark::RegisterBenchmark(name.c_str(), BM_ApplyScale, DisplayScale{function, limits.limits})
          ->Unit(benchmark::kMillisecond);
    }
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
