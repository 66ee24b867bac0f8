// What the viewer benchmarks share: the tests' main window (offscreen), whose dialogs answer
// Open with a chosen file and show nothing, and a main() that sets the heap up as the
// viewer's does.
#pragma once

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QWindow>
#include <QPointer>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "decode/heap_block.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"
#include "tests/shell/viewer.h"

namespace tessaroy::bench {

// The tests' window, sized as on a desktop and shown.
struct Window : Viewer {
  // With a path, the window opens it as the user would.
  explicit Window(const QString& open = {}) {
    form->resize(1280, 1024);
    form->show();
    // A paint reaches the screen only once the window is exposed.
    QElapsedTimer waited;
    waited.start();
    while (!form->windowHandle()->isExposed() && waited.elapsed() < 5000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    if (!open.isEmpty()) OpenPath(open);
  }
  // Shown means painted: force the paint instead of waiting for the event loop. While the
  // Inspector shows, its overview and histogram are part of what is shown.
  void Paint() {
    // The layouts that the new texts and sizes ask for come first, as the event loop does.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    if (!image_) image_ = Control<TImage>(*form->Child(), "Image");
    image_->repaint();
    QWidget* inspector = Control<QWidget>(*form, "Inspector");
    if (inspector->isVisible()) {
      Control<QWidget>(*inspector, "Overview")->repaint();
      Control<QWidget>(*inspector, "Histogram")->repaint();
    }
  }
  // Shows or hides the Inspector through its View item.
  void ShowInspector(bool shown) {
    QAction* item = Action("Inspector1");
    if (item->isChecked() != shown) item->trigger();
  }

 private:
  QPointer<TImage> image_;  // of the image window open now; gone with the window
};

inline int RunBenchmarks(int argc, char** argv) {
  // As the viewer's main() does.
  tessaroy::KeepLargeBlocksInHeap();
  // The window is real but needs no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace tessaroy::bench
