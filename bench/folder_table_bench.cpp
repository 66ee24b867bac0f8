// The viewer's "Folder" dock over 1,000 files (hard links to the real Viking sample): the
// time until every row has its label facts, until every row has its state and thumbnail,
// and the longest single hand-over of results on the GUI thread. The rows are checked
// before anything is timed.
#include <QApplication>
#include <QElapsedTimer>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "decode/heap_block.h"
#include "shell/FolderTable.h"
#include "bench/shell_window.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 1000;

// Two folders of copies, so that each run shows another folder than the one before.
struct Volume {
  QString folder;
  QStringList names;
};

const Volume& VolumeAt(int which) {
  static const struct Folders {
    fs::path root = fs::temp_directory_path() / ("tessaroy-table-bench-" + std::to_string(::getpid()));
    Volume volumes[2];
    Folders() {
      const fs::path sample = fs::path(TESSAROY_SOURCE_DIR) / "samples" / "F429A13.IMQ";
      for (int v = 0; v < 2; ++v) {
        const fs::path folder = root / std::to_string(v);
        fs::create_directories(folder);
        volumes[v].folder = QString::fromStdString(folder.string()) + '/';
        for (int i = 0; i < kFiles; ++i) {
          const std::string name = "F" + std::to_string(1000 + i) + "A13.IMQ";
          fs::create_hard_link(sample, folder / name);
          volumes[v].names.append(QString::fromStdString(name));
        }
      }
    }
    ~Folders() {
      std::error_code ec;
      fs::remove_all(root, ec);
    }
  } folders;
  return folders.volumes[which];
}

// Spins the event loop until `done`, for at most a minute.
template <typename Done>
bool Until(Done done) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > 60000) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
  }
  return true;
}

bool RowsAreRight(const TFolderTable& table) {
  const QAbstractItemModel* rows = table.findChild<QTableView*>("FolderTableView")->model();
  if (rows->rowCount() != kFiles) return false;
  for (int r = 0; r < kFiles; r += 97) {
    if (rows->index(r, TFolderTable::kTarget).data().toString() != "MARS" ||
        rows->index(r, TFolderTable::kState).data().toString() != "ok" ||
        rows->index(r, TFolderTable::kThumbnail).data(Qt::DecorationRole).isNull()) {
      return false;
    }
  }
  return true;
}

void BM_FolderTable1000Rows(benchmark::State& state) {
  TFolderTable table;
  table.resize(1000, 600);
  table.show();
  int which = 0;
  const auto fill = [&](double& facts_s, double& all_s) {
    const Volume& volume = VolumeAt(which);
    which ^= 1;
    QElapsedTimer clock;
    clock.start();
    table.ShowFolder(volume.folder, volume.names);
    if (!Until([&] { return table.FactsComplete(); })) return false;
    facts_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    if (!Until([&] { return table.Complete(); })) return false;
    all_s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    return true;
  };
  double facts_s = 0, all_s = 0;
  if (!fill(facts_s, all_s) || !RowsAreRight(table)) {
    state.SkipWithError("the rows did not fill as expected");
    return;
  }
  double facts_total = 0, all_total = 0;
  for (auto _ : state) {
    if (!fill(facts_s, all_s)) {
      state.SkipWithError("the rows did not fill in time");
      return;
    }
    state.SetIterationTime(facts_s);
    facts_total += facts_s;
    all_total += all_s;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["facts_s"] = facts_total / n;
  state.counters["thumbnails_s"] = all_total / n;
  state.counters["longest_hand_over_ms"] = static_cast<double>(table.LongestHandOverNs()) / 1e6;
}
BENCHMARK(BM_FolderTable1000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) { return tessaroy::bench::RunBenchmarks(argc, argv); }
