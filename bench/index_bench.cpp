// tessaroy-convert --index over a volume of 400 Viking pictures (hard links to the real
// sample, so the files cost no disk): every file read, decoded for its sum and state, and
// its row printed. The rows are checked before anything is timed.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/batch.h"
#include "decode/heap_block.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 400;
const std::string kRow = ",viking,VIKING_ORBITER_1,MARS,429A13,1977-08-20T19:19:31Z,MINUS_BLUE,0.016970,1056,1204,"
                         "138608864,138608864,ok";

// The folder of copies, made once and removed at exit.
const std::vector<std::string>& Volume() {
  static const struct Folder {
    fs::path path = fs::temp_directory_path() / ("tessaroy-index-bench-" + std::to_string(::getpid()));
    std::vector<std::string> files;
    Folder() {
      fs::create_directories(path);
      const fs::path sample = fs::path(TESSAROY_SOURCE_DIR) / "samples" / "F429A13.IMQ";
      for (int i = 0; i < kFiles; ++i) {
        const fs::path file = path / ("F" + std::to_string(1000 + i) + "A13.IMQ");
        fs::create_hard_link(sample, file);
        files.push_back(file.string());
      }
    }
    ~Folder() {
      std::error_code ec;
      fs::remove_all(path, ec);
    }
  } folder;
  return folder.files;
}

int RunIndex(int jobs, std::string& out) {
  std::vector<std::string> args = {"--index", "-j", std::to_string(jobs)};
  args.insert(args.end(), Volume().begin(), Volume().end());
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream o, e;
  const int code = tessaroy::cli::RunProgram(views, o, e, false);
  out = o.str();
  return code;
}

void BM_Index400Viking(benchmark::State& state) {
  const int jobs = static_cast<int>(state.range(0));
  std::string out;
  if (RunIndex(jobs, out) != 0) {
    state.SkipWithError("--index did not succeed");
    return;
  }
  std::istringstream lines(out);
  std::string line;
  std::getline(lines, line);
  int rows = 0;
  for (; std::getline(lines, line); ++rows) {
    if (line != Volume()[static_cast<size_t>(rows)] + kRow) {
      state.SkipWithError(("unexpected row: " + line).c_str());
      return;
    }
  }
  if (rows != kFiles) {
    state.SkipWithError("not one row per file");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(RunIndex(jobs, out));
  }
  state.counters["files_per_s"] = benchmark::Counter(kFiles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_Index400Viking)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  // As tessaroy-convert's main() does.
  tessaroy::KeepLargeBlocksInHeap();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
