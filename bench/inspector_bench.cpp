// The Inspector's costs in the real main window (offscreen): a pointer move to the readout
// painted, and a display (Open, a switch, an adjustment) to the picture, the overview and
// the histogram painted, with the Inspector shown and hidden. The budgets are 2 ms for the
// readout and one 60 Hz frame (16 ms) for a display.
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <string>

#include "bench/shell_window.h"

namespace {

using tessaroy::bench::Window;

const QString kSample = QStringLiteral(TESSAROY_SOURCE_DIR "/samples/F429A13.IMQ");
const std::string kDecodedRaw = TESSAROY_SOURCE_DIR "/tests/data/F429A13.decoded.raw";

QString Readout(const Window& window, const char* name) {
  return Control<QLabel>(*window.form, name)->text();
}

void MoveTo(QWidget* image, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(image->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QApplication::sendEvent(image, &move);
}

// A pointer move over the picture to the readout's new values painted. The moves go back
// and forth between two samples, so every one changes the texts.
void BM_PointerMoveToReadout(benchmark::State& state) {
  Window window(kSample);
  // The readout is kept only while the Inspector is shown.
  window.ShowInspector(true);
  QFile raw(QString::fromStdString(kDecodedRaw));
  if (window.form->Child() == nullptr || !raw.open(QIODevice::ReadOnly)) {
    state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
    return;
  }
  const QByteArray decoded = raw.readAll();
  QWidget* const image = Control<QWidget>(*window.form->Child(), "Image");
  QWidget* const readout = Control<QLabel>(*window.form, "ReadoutLine")->parentWidget();
  // The check first: the readout names the decoded sample under the pointer.
  const QPoint a(120, 340);
  const QPoint b(121, 341);
  MoveTo(image, a);
  const qreal ratio = image->devicePixelRatioF();
  const int line = static_cast<int>(a.y() * ratio);
  const int sample = static_cast<int>(a.x() * ratio);
  if (Readout(window, "ReadoutLine") != QString::number(line) ||
      Readout(window, "ReadoutSample") != QString::number(sample) ||
      Readout(window, "ReadoutDecoded") != QString::number(static_cast<uint8_t>(decoded[line * 1204 + sample]))) {
    state.SkipWithError("the readout does not show the decoded sample under the pointer");
    return;
  }
  bool to_b = true;
  for (auto _ : state) {
    MoveTo(image, to_b ? b : a);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    readout->repaint();
    to_b = !to_b;
  }
}
BENCHMARK(BM_PointerMoveToReadout)->Unit(benchmark::kMicrosecond)->Iterations(2000)->Repetitions(5)
    ->ReportAggregatesOnly(true);

// Open to shown, the Inspector included or hidden.
void OpenToShown(benchmark::State& state, bool inspector) {
  Window window(kSample);
  window.ShowInspector(inspector);
  QAction* const open = window.Action("Open1");
  for (auto _ : state) {
    state.PauseTiming();
    window.CloseChild();
    state.ResumeTiming();
    open->trigger();
    window.Paint();
  }
  if (window.form->Child() == nullptr) state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
}
void BM_OpenToShownInspector(benchmark::State& state) { OpenToShown(state, true); }
void BM_OpenToShownInspectorHidden(benchmark::State& state) { OpenToShown(state, false); }

// Next and Previous between two copies of the sample: a load into the open window.
void NextToShown(benchmark::State& state, bool inspector) {
  QTemporaryDir dir;
  if (!QFile::copy(kSample, dir.filePath("A.IMQ")) || !QFile::copy(kSample, dir.filePath("B.IMQ"))) {
    state.SkipWithError("cannot copy the sample");
    return;
  }
  Window window(dir.filePath("A.IMQ"));
  window.ShowInspector(inspector);
  QAction* const next = window.Action("Next1");
  QAction* const previous = window.Action("Previous1");
  next->trigger();
  if (window.form->Child() == nullptr || window.form->Child()->windowTitle() != "B.IMQ") {
    state.SkipWithError(("Next does not show the next sample " + window.Errors()).c_str());
    return;
  }
  bool forward = false;
  for (auto _ : state) {
    (forward ? next : previous)->trigger();
    window.Paint();
    forward = !forward;
  }
}
void BM_NextToShownInspector(benchmark::State& state) { NextToShown(state, true); }
void BM_NextToShownInspectorHidden(benchmark::State& state) { NextToShown(state, false); }

// A button pressed once per iteration to the new picture, overview and histogram painted.
void PressToShown(benchmark::State& state, const char* button, bool inspector) {
  Window window(kSample);
  if (window.form->Child() == nullptr) {
    state.SkipWithError(("the sample did not open " + window.Errors()).c_str());
    return;
  }
  window.ShowInspector(inspector);
  QAction* const action = window.Action(button);
  for (auto _ : state) {
    action->trigger();
    window.Paint();
  }
}
void BM_StretchPressToShownInspector(benchmark::State& state) { PressToShown(state, "ToolButton13", true); }
void BM_StretchPressToShownInspectorHidden(benchmark::State& state) { PressToShown(state, "ToolButton13", false); }
void BM_HalfPressToShownInspector(benchmark::State& state) { PressToShown(state, "ToolButton30", true); }
void BM_ContrastUpToShownInspector(benchmark::State& state) { PressToShown(state, "ToolButton28", true); }

#define TESSAROY_DISPLAY_BENCH(name) \
  BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true)

TESSAROY_DISPLAY_BENCH(BM_OpenToShownInspector);
TESSAROY_DISPLAY_BENCH(BM_OpenToShownInspectorHidden);
TESSAROY_DISPLAY_BENCH(BM_NextToShownInspector);
TESSAROY_DISPLAY_BENCH(BM_NextToShownInspectorHidden);
TESSAROY_DISPLAY_BENCH(BM_StretchPressToShownInspector);
TESSAROY_DISPLAY_BENCH(BM_StretchPressToShownInspectorHidden);
TESSAROY_DISPLAY_BENCH(BM_HalfPressToShownInspector);
TESSAROY_DISPLAY_BENCH(BM_ContrastUpToShownInspector);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
