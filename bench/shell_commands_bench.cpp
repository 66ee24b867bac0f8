// A switch or adjustment button press to the new picture on screen, in the real main
// window (offscreen): RerenderImage through ShowFrame to the image window painted. One
// frame at 60 Hz is the budget.
#include <QFile>

#include <functional>
#include <string>

#include "bench/shell_window.h"
#include "render/image_state.h"

namespace {

using tessaroy::bench::Window;

const std::string kSample = TESSAROY_SOURCE_DIR "/samples/F429A13.IMQ";

// The frame the core alone renders for the sample after `change`.
QByteArray CoreFrame(const std::function<void(tessaroy::ImageState&)>& change) {
  QFile file(QString::fromStdString(kSample));
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  auto state = std::make_unique<tessaroy::ImageState>();
  state->PrepareLoad();
  QByteArray frame;
  auto keep = [&frame](std::span<const uint8_t> f) {
    frame = QByteArray(reinterpret_cast<const char*>(f.data()), tessaroy::kBmpFileBytes);
  };
  const std::span<const uint8_t> span(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<size_t>(bytes.size()));
  if (!state->LoadDisplay(span, {}, keep).ok()) return {};
  if (!state->RerenderDisplay([&] { change(*state); }, keep).ok()) return {};
  return frame;
}

using Button = QAction* TMainForm::*;

// Presses `button` once per iteration; the check first: one press shows the core's frame.
void PressToShown(benchmark::State& state, Button button, std::function<void(tessaroy::ImageState&)> change) {
  Window window(QString::fromStdString(kSample));
  if (window.form->Child() == nullptr) {
    state.SkipWithError("the sample did not open");
    return;
  }
  QAction* action = window.form.get()->*button;
  action->trigger();
  window.Paint();
  if (window.form->Child()->FrameBytes() != CoreFrame(change)) {
    state.SkipWithError("the press does not show the frame the core renders");
    return;
  }
  for (auto _ : state) {
    action->trigger();
    window.Paint();
  }
}

void BM_DespecklePressToShown(benchmark::State& state) {
  PressToShown(state, &TMainForm::ToolButton12, [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::Despeckle); });
}
void BM_StretchPressToShown(benchmark::State& state) {
  PressToShown(state, &TMainForm::ToolButton13, [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::Stretch); });
}
void BM_MissingLinesPressToShown(benchmark::State& state) {
  PressToShown(state, &TMainForm::ToolButton18, [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::MissingLines); });
}
void BM_HalfPressToShown(benchmark::State& state) {
  PressToShown(state, &TMainForm::ToolButton30, [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::Half); });
}
void BM_BrightnessUpToShown(benchmark::State& state) {
  PressToShown(state, &TMainForm::ToolButton21, [](tessaroy::ImageState& s) { s.StepBrightness(+1); });
}

void BM_OriginalImageToShown(benchmark::State& state) {
  Window window(QString::fromStdString(kSample));
  if (window.form->Child() == nullptr) {
    state.SkipWithError("the sample did not open");
    return;
  }
  const QByteArray original = window.form->Child()->FrameBytes();
  window.form->ToolButton12->trigger();
  window.form->ToolButton9->trigger();
  if (window.form->Child()->FrameBytes() != original) {
    state.SkipWithError("Original Image does not give back the frame of the load");
    return;
  }
  for (auto _ : state) {
    window.form->ToolButton9->trigger();
    window.Paint();
  }
}

#define TESSAROY_PRESS_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true)

TESSAROY_PRESS_BENCH(BM_DespecklePressToShown);
TESSAROY_PRESS_BENCH(BM_StretchPressToShown);
TESSAROY_PRESS_BENCH(BM_MissingLinesPressToShown);
TESSAROY_PRESS_BENCH(BM_HalfPressToShown);
TESSAROY_PRESS_BENCH(BM_BrightnessUpToShown);
TESSAROY_PRESS_BENCH(BM_OriginalImageToShown);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
