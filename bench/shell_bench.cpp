// Open to shown and Next to shown in the real main window (offscreen): the command's whole
// handler, from reading the file to the picture painted in the image window.
#include <malloc.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "shell/MDIChild.h"
#include "shell/MainUnit.h"

namespace {

const std::string kSampleDir = TESSAROY_SOURCE_DIR "/samples/";
const std::string kDecodedRaw = TESSAROY_SOURCE_DIR "/tests/data/F429A13.decoded.raw";

class AnswerOpen final : public DialogProvider {
 public:
  QString path;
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
  Window() {
    auto fake = std::make_unique<AnswerOpen>();
    dialogs = fake.get();
    form->SetDialogProvider(std::move(fake));
    form->resize(1280, 1024);
    form->show();
  }
  void Close() {
    if (form->Child() != nullptr) form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  // Shown means painted: force the paint instead of waiting for the event loop.
  void Paint() { form->Child()->Image->repaint(); }
};

// The shown picture is the decoded sample with its first line at the top.
bool ShowsSample(const TMainForm& form) {
  QFile raw(QString::fromStdString(kDecodedRaw));
  if (form.Child() == nullptr || !raw.open(QIODevice::ReadOnly)) return false;
  const QByteArray samples = raw.readAll();
  const QImage picture = form.Child()->Picture();
  if (picture.size() != QSize(1204, 1056) || samples.size() != 1204 * 1056) return false;
  for (int y = 0; y < 1056; ++y)
    for (int x = 0; x < 1204; ++x)
      if (qGray(picture.pixel(x, y)) != static_cast<uint8_t>(samples[y * 1204 + x])) return false;
  return true;
}

void BM_OpenToShown(benchmark::State& state) {
  Window window;
  window.dialogs->path = QString::fromStdString(kSampleDir + "F429A13.IMQ");
  window.form->Open1->trigger();
  if (!ShowsSample(*window.form)) {
    state.SkipWithError("the opened sample is not shown as decoded");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    window.Close();
    state.ResumeTiming();
    window.form->Open1->trigger();
    window.Paint();
  }
}
BENCHMARK(BM_OpenToShown)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_NextToShown(benchmark::State& state) {
  // Two copies of the sample: Next and Previous alternate between them.
  QTemporaryDir dir;
  const QString sample = QString::fromStdString(kSampleDir + "F429A13.IMQ");
  if (!QFile::copy(sample, dir.filePath("A.IMQ")) || !QFile::copy(sample, dir.filePath("B.IMQ"))) {
    state.SkipWithError("cannot copy the sample");
    return;
  }
  Window window;
  window.dialogs->path = dir.filePath("A.IMQ");
  window.form->Open1->trigger();
  window.form->Next1->trigger();
  if (window.form->Child()->windowTitle() != "B.IMQ" || !ShowsSample(*window.form)) {
    state.SkipWithError("Next does not show the next sample");
    return;
  }
  bool forward = false;
  for (auto _ : state) {
    (forward ? window.form->Next1 : window.form->Previous1)->trigger();
    window.Paint();
    forward = !forward;
  }
}
BENCHMARK(BM_NextToShown)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  // As the viewer's main() sets it: large blocks stay in the heap between displays.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  // The window is real but needs no screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
