// Open to shown and Next to shown in the real main window (offscreen): the command's whole
// handler, from reading the file to the picture painted in the image window.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <string>

#include "bench/shell_window.h"

namespace {

using tessaroy::bench::Window;

const std::string kSampleDir = TESSAROY_SOURCE_DIR "/samples/";
const std::string kDecodedRaw = TESSAROY_SOURCE_DIR "/tests/data/F429A13.decoded.raw";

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
  Window window(QString::fromStdString(kSampleDir + "F429A13.IMQ"));
  if (!ShowsSample(*window.form)) {
    state.SkipWithError(("the opened sample is not shown as decoded " + window.Errors()).c_str());
    return;
  }
  QAction* const open = window.Action("Open1");
  for (auto _ : state) {
    state.PauseTiming();
    window.CloseChild();
    state.ResumeTiming();
    open->trigger();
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
  Window window(dir.filePath("A.IMQ"));
  window.Action("Next1")->trigger();
  if (window.form->Child()->windowTitle() != "B.IMQ" || !ShowsSample(*window.form)) {
    state.SkipWithError(("Next does not show the next sample " + window.Errors()).c_str());
    return;
  }
  QAction* const next = window.Action("Next1");
  QAction* const previous = window.Action("Previous1");
  bool forward = false;
  for (auto _ : state) {
    (forward ? next : previous)->trigger();
    window.Paint();
    forward = !forward;
  }
}
BENCHMARK(BM_NextToShown)->Unit(benchmark::kMillisecond)->Iterations(40)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
