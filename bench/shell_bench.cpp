// Open to shown and Next to shown in the real main window (offscreen): the command's whole
// handler, from reading the file to the picture painted in the image window. And the
// process's memory after 200 Next through a folder of the four samples.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <fstream>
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

// A field of /proc/self/status ("VmRSS", "VmHWM"), in MiB; -1 when it cannot be read.
double StatusMiB(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == field + ":") {
      double kib = -1;
      status >> kib;
      return kib / 1024.0;
    }
    status.ignore(4096, '\n');
  }
  return -1;
}

// Opens the first of 201 files (the four samples in turn, hard links where the file system
// allows) and steps through the rest with Next, each painted; then reports the resident
// memory (rss_MiB) and its peak (peak_MiB), and the resident memory after the Open
// (open_rss_MiB). Meant to run alone (--benchmark_filter=MemoryAfter200Next): what other
// benchmarks in the same process left behind counts too.
void BM_MemoryAfter200Next(benchmark::State& state) {
  constexpr int kFiles = 201;
  const char* const samples[] = {"F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"};
  QTemporaryDir dir;
  for (int i = 0; i < kFiles; ++i) {
    const std::string from = kSampleDir + samples[i % 4];
    const QString to = dir.filePath(QString::asprintf("%03d.IMQ", i));
    if (::link(from.c_str(), to.toLocal8Bit().constData()) != 0 && !QFile::copy(QString::fromStdString(from), to)) {
      state.SkipWithError("cannot make the folder");
      return;
    }
  }
  for (auto _ : state) {
    Window window(dir.filePath("000.IMQ"));
    window.Paint();
    const double open_rss = StatusMiB("VmRSS");
    QAction* const next = window.Action("Next1");
    for (int i = 1; i < kFiles; ++i) {
      next->trigger();
      window.Paint();
    }
    if (window.form->Child() == nullptr || window.form->Child()->windowTitle() != "200.IMQ" ||
        !window.dialogs->errors.isEmpty()) {
      state.SkipWithError(("200 Next did not reach the last file " + window.Errors()).c_str());
      return;
    }
    state.counters["open_rss_MiB"] = open_rss;
    state.counters["rss_MiB"] = StatusMiB("VmRSS");
    state.counters["peak_MiB"] = StatusMiB("VmHWM");
  }
}
BENCHMARK(BM_MemoryAfter200Next)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
