// The zoom and the pan in the real main window (offscreen), each step until the image
// window is painted again: a zoom step (1:1 to 2x and back), Fit from 1:1 (the smooth
// copy made anew each time) and one step of a drag at 4x.
#include <QMouseEvent>

#include <string>

#include "bench/shell_window.h"

namespace {

using tessaroy::bench::Window;

const QString kSample = QStringLiteral(TESSAROY_SOURCE_DIR "/samples/F429A13.IMQ");

bool Opened(benchmark::State& state, const Window& window) {
  if (window.form->Child() != nullptr) return true;
  state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
  return false;
}

void BM_ZoomStep(benchmark::State& state) {
  Window window(kSample);
  if (!Opened(state, window)) return;
  TChild* child = window.form->Child();
  QAction* const in = window.Action("ZoomIn1");
  QAction* const out = window.Action("ZoomOut1");
  bool up = true;
  for (auto _ : state) {
    (up ? in : out)->trigger();
    window.Paint();
    up = !up;
  }
  if (child->Zoom() != 1 && child->Zoom() != 2) state.SkipWithError("the zoom did not step between 1:1 and 2x");
}
BENCHMARK(BM_ZoomStep)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_FitToScreen(benchmark::State& state) {
  Window window(kSample);
  if (!Opened(state, window)) return;
  TChild* child = window.form->Child();
  for (auto _ : state) {
    state.PauseTiming();
    child->SetZoom(1);
    window.Paint();
    state.ResumeTiming();
    window.Action("ZoomFit1")->trigger();
    window.Paint();
  }
  if (child->Zoom() != TChild::kZoomFit) state.SkipWithError("Fit was not taken");
}
BENCHMARK(BM_FitToScreen)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_DragPanStep(benchmark::State& state) {
  Window window(kSample);
  if (!Opened(state, window)) return;
  TChild* child = window.form->Child();
  child->SetZoom(4);
  QWidget* image = Control<QWidget>(*child, "Image");
  QWidget* client = child->widget();
  // `at` in the client area, which stays put while the picture moves under the pointer.
  const auto send = [image, client](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, at - QPointF(image->pos()), client->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(image, &event);
  };
  send(QEvent::MouseButtonPress, QPointF(400, 300), Qt::LeftButton, Qt::LeftButton);
  int step = 0;
  for (auto _ : state) {
    // Back and forth by 7 pixels, as a hand drags.
    const qreal x = (step++ % 2 == 0) ? 393 : 400;
    send(QEvent::MouseMove, QPointF(x, 300), Qt::NoButton, Qt::LeftButton);
    window.Paint();
  }
  send(QEvent::MouseButtonRelease, QPointF(400, 300), Qt::LeftButton, Qt::NoButton);
}
BENCHMARK(BM_DragPanStep)->Unit(benchmark::kMillisecond)->Iterations(200)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
