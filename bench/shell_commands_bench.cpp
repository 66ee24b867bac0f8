// A switch or adjustment button press to the new picture on screen, in the real main
// window (offscreen): RerenderImage through ShowFrame to the image window painted. One
// frame at 60 Hz is the budget. And a change of the display scale in the Scale dock, at
// 1:1 and at Fit.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "bench/shell_window.h"
#include "decode/picture.h"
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
  tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(span);
  if (!picture.ok()) return {};
  if (!state->LoadDisplay(std::make_shared<const tessaroy::Picture>(std::move(picture).value()), {}, keep).ok()) {
    return {};
  }
  if (!state->RerenderDisplay([&] { change(*state); }, keep).ok()) return {};
  return frame;
}

// Presses the tool button named `button` once per iteration; the check first: one press
// shows the core's frame.
void PressToShown(benchmark::State& state, const char* button, std::function<void(tessaroy::ImageState&)> change) {
  Window window(QString::fromStdString(kSample));
  if (window.form->Child() == nullptr) {
    state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
    return;
  }
  QAction* const action = window.Action(button);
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
  PressToShown(state, "ToolButton12", [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::Despeckle); });
}
void BM_StretchPressToShown(benchmark::State& state) {
  PressToShown(state, "ToolButton13", [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::Stretch); });
}
void BM_MissingLinesPressToShown(benchmark::State& state) {
  PressToShown(state, "ToolButton18", [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::MissingLines); });
}
void BM_HalfPressToShown(benchmark::State& state) {
  PressToShown(state, "ToolButton30", [](tessaroy::ImageState& s) { s.ToggleFilter(tessaroy::Half); });
}
void BM_BrightnessUpToShown(benchmark::State& state) {
  PressToShown(state, "ToolButton21", [](tessaroy::ImageState& s) { s.StepBrightness(+1); });
}

void BM_OriginalImageToShown(benchmark::State& state) {
  Window window(QString::fromStdString(kSample));
  if (window.form->Child() == nullptr) {
    state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
    return;
  }
  const QByteArray original = window.form->Child()->FrameBytes();
  QAction* const original_image = window.Action("ToolButton9");
  window.Action("ToolButton12")->trigger();
  original_image->trigger();
  if (window.form->Child()->FrameBytes() != original) {
    state.SkipWithError("Original Image does not give back the frame of the load");
    return;
  }
  for (auto _ : state) {
    original_image->trigger();
    window.Paint();
  }
}

// The Scale dock's function changed (log and sqrt in turn, zscale limits found anew each
// time) to the new picture painted in the image window at `zoom` (Fit makes its smooth copy
// anew) and on the dock's histogram. The check first: the core's frame with that scale.
void BM_ScaleChangeToShown(benchmark::State& state) {
  const auto zoom = static_cast<int>(state.range(0));
  Window window(QString::fromStdString(kSample));
  if (window.form->Child() == nullptr) {
    state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
    return;
  }
  window.Action("Scale1")->trigger();
  auto* on = Control<QCheckBox>(*window.form, "ScaleOn");
  auto* function = Control<QComboBox>(*window.form, "ScaleFunction");
  auto* limits = Control<QComboBox>(*window.form, "ScaleLimits");
  QWidget* histogram = Control<QWidget>(*window.form, "ScaleHistogram");
  window.form->Child()->SetZoom(zoom);
  on->setChecked(true);
  limits->setCurrentIndex(1);  // zscale
  function->setCurrentIndex(1);  // log
  window.Paint();
  const tessaroy::DisplayScale log{tessaroy::ScaleFunction::kLog, tessaroy::ScaleLimits::ZScale()};
  if (window.form->Child()->FrameBytes() != CoreFrame([&log](tessaroy::ImageState& s) { s.Scale = log; })) {
    state.SkipWithError("the scale does not show the frame the core renders");
    return;
  }
  bool sqrt = true;
  for (auto _ : state) {
    function->setCurrentIndex(sqrt ? 2 : 1);
    window.Paint();
    histogram->repaint();
    sqrt = !sqrt;
  }
  if (window.form->Child()->Zoom() != zoom) state.SkipWithError("the zoom changed");
}

#define TESSAROY_PRESS_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true)

TESSAROY_PRESS_BENCH(BM_DespecklePressToShown);
TESSAROY_PRESS_BENCH(BM_StretchPressToShown);
TESSAROY_PRESS_BENCH(BM_MissingLinesPressToShown);
TESSAROY_PRESS_BENCH(BM_HalfPressToShown);
TESSAROY_PRESS_BENCH(BM_BrightnessUpToShown);
TESSAROY_PRESS_BENCH(BM_OriginalImageToShown);
TESSAROY_PRESS_BENCH(BM_ScaleChangeToShown)->ArgName("zoom")->Arg(1)->Arg(TChild::kZoomFit);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
