// What the viewer benchmarks share: the real main window (offscreen) with a dialog provider
// that answers Open with a chosen file and shows nothing, and a main() that sets the heap
// up as the viewer's does.
#pragma once

#include <QAction>
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "decode/heap_block.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"

namespace tessaroy::bench {

class AnswerOpen final : public DialogProvider {
 public:
  QString path;  // what Open answers
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return path; }
  QString SaveFileName(QWidget*, const QString&, const QString&, const QString&, bool) override { return {}; }
  bool RunPrintDialog(QWidget*, QPrinter&) override { return false; }
  bool RunPageSetup(QWidget*, QPrinter&) override { return false; }
  void ShowModal(QDialog&) override {}
  void ErrorMessage(QWidget*, const QString&, const QString& text) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
  }
};

struct Window {
  std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();
  AnswerOpen* dialogs = nullptr;

  // With a path, the window opens it as the user would.
  explicit Window(const QString& open = {}) {
    auto fake = std::make_unique<AnswerOpen>();
    dialogs = fake.get();
    form->SetDialogProvider(std::move(fake));
    form->resize(1280, 1024);
    form->show();
    if (!open.isEmpty()) Open(open);
  }
  void Open(const QString& path) {
    dialogs->path = path;
    form->Open1->trigger();
  }
  void Close() {
    if (form->Child() != nullptr) form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Shown means painted: force the paint instead of waiting for the event loop.
  void Paint() { form->Child()->Image->repaint(); }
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
