#include "cli/batch.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "cli/convert.h"
#include "cli/encoders.h"
#include "cli/file_io.h"
#include "cli/index.h"
#include "cli/science_formats.h"
#include "decode/file_report.h"
#include "decode/label.h"
#include "decode/picture.h"
#include "decode/visible_text.h"

namespace tessaroy::cli {

namespace fs = std::filesystem;

namespace {

constexpr char kOutOfMemory[] = "out of memory";

struct Job {
  fs::path input;
  fs::path output;         // convert mode only
  std::string early_error;  // found while planning; the file is not read
};

struct FileResult {
  bool done = false;
  bool failed = false;
  bool warned = false;
  std::string out;
  std::string err;
};

// Every line that names an input is made here: "tessaroy-convert: NAME: TEXT".
std::string FileLine(const fs::path& input, const std::string& text) {
  return std::string(kProgramName) + ": " + input.string() + ": " + text + "\n";
}

// One line for all of a file's problems, or nothing for a clean file.
std::string WarningLine(const fs::path& input, const FileReport& report) {
  return report.clean() ? std::string() : FileLine(input, "warning: " + ProblemSummary(report));
}

FileResult Failed(const fs::path& input, const std::string& reason) {
  FileResult result;
  result.failed = true;
  result.err = FileLine(input, reason);
  return result;
}

// Where a file of this name really is, or would be written: the folder as the system
// finds it (links, "." and ".." resolved) with the name in it, or for a symbolic link the
// file it names. Two spellings of one place give one path, whether the file exists or not.
fs::path Identity(const fs::path& path) {
  std::error_code ec;
  if (fs::is_symlink(fs::symlink_status(path, ec))) {
    fs::path target = fs::canonical(path, ec);
    if (!ec) return target;
  }
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  fs::path real_folder = fs::canonical(folder, ec);
  if (!ec) return real_folder / path.filename();
  fs::path absolute = fs::absolute(path, ec);
  return ec ? path.lexically_normal() : absolute.lexically_normal();
}

// Chooses each output path. Returns a usage error, or empty. A file whose output would
// replace an input or another file's output gets an early error instead of a path, so
// nothing given on the command line is overwritten by the batch itself.
std::string PlanOutputs(const Options& options, std::vector<Job>& jobs) {
  const std::string_view extension = FormatExtension(options.format);
  bool into_folder = false;
  if (options.output) {
    std::error_code ec;
    into_folder = fs::is_directory(*options.output, ec);
    if (!into_folder && jobs.size() > 1) {
      return "with several input files, --output must be an existing directory (" +
             options.output->string() + " is not)";
    }
    if (!into_folder && !options.output->has_filename()) {
      return "--output " + options.output->string() + " is not an existing directory";
    }
  }

  std::map<fs::path, size_t> inputs;
  for (size_t i = 0; i < jobs.size(); ++i) inputs.emplace(Identity(jobs[i].input), i);
  std::map<fs::path, size_t> outputs;
  for (size_t i = 0; i < jobs.size(); ++i) {
    Job& job = jobs[i];
    fs::path name = job.input.filename();
    name.replace_extension(extension);
    if (!options.output) {
      job.output = job.input;
      job.output.replace_extension(extension);
    } else if (into_folder) {
      job.output = *options.output / name;
    } else {
      job.output = *options.output;
    }

    const fs::path identity = Identity(job.output);
    if (inputs.contains(identity)) {
      job.early_error = "its output " + job.output.string() + " would replace an input file";
    } else if (auto [it, inserted] = outputs.emplace(identity, i); !inserted) {
      job.early_error = "its output " + job.output.string() + " is already the output of " +
                        jobs[it->second].input.string();
    }
  }
  return {};
}

FileResult ConvertOne(ImageState& state, PictureBytes& input, const Job& job, const Options& options) {
  if (!job.early_error.empty()) return Failed(job.input, job.early_error);
  Result<Picture> decoded = DecodeFile(job.input, input);
  if (!decoded.ok()) return Failed(job.input, decoded.status().reason());
  const auto picture = std::make_shared<const Picture>(std::move(*decoded));
  const RenderSettings settings{options.switches, options.brightness_presses, options.contrast_presses,
                                options.scale};
  bool shown = false;
  Status written;
  // What the display hands over lives only while it runs, so it is encoded and written
  // from inside the sink.
  state.display_output = DisplayOutputFor(options.format);
  const Status rendered = RenderFrame(state, picture, settings, [&](std::span<const uint8_t> shown_picture) {
    shown = true;
    try {
      written = WriteOutput(options.format, shown_picture, state.ImageWidth, state.ImageHeight, job.output,
                            MakePictureOrigin(*picture, job.input, options.switches, options.brightness_presses,
                                              options.contrast_presses, options.scale),
                            state.RasterTopRowFirst);
    } catch (const std::bad_alloc&) {
      written = Status::Failure(kOutOfMemory);
    }
  });
  // The picture goes now, not when the state takes the next one: a worker holds one at a time.
  state.ResetCarryOver();
  if (!rendered.ok()) return Failed(job.input, rendered.reason());
  if (!shown) return Failed(job.input, "internal error: no frame was rendered");
  if (!written.ok()) return Failed(job.input, written.reason());
  // Converted as the viewer shows it; what the decode found is said beside it.
  FileResult result;
  result.err = WarningLine(job.input, MakeFileReport(*picture));
  result.warned = !result.err.empty();
  return result;
}

FileResult LabelOne(PictureBytes& input, const Job& job, bool with_heading) {
  const Result<Picture> picture = DecodeFile(job.input, input);
  if (!picture.ok()) return Failed(job.input, picture.status().reason());

  FileResult result;
  if (with_heading) result.out = job.input.string() + ":\n";
  for (const std::string& line : picture->classic.Lines()) result.out += line + "\n";
  if (with_heading) result.out += "\n";
  return result;
}

FileResult CheckOne(PictureBytes& input, const Job& job) {
  const Result<Picture> picture = DecodeFile(job.input, input);
  if (!picture.ok()) return Failed(job.input, picture.status().reason());

  const uint64_t sum = picture->sample_sum;
  const LabelChecksum checksum = FindLabelChecksum(picture->label);
  FileResult result;
  // The checksum is this line's own subject; the other problems go to the warning line.
  FileReport report = MakeFileReport(*picture);
  std::erase_if(report.problems, [](const FileProblem& p) { return p.kind == ProblemKind::kChecksumMismatch; });
  result.err = WarningLine(job.input, report);
  result.warned = !result.err.empty();
  const std::string name = job.input.string() + ": ";
  const std::string sum_text = std::to_string(sum);
  switch (checksum.kind) {
    case LabelChecksum::Kind::kMissing:
      result.out = name + "the label has no CHECKSUM (sample sum " + sum_text + ")\n";
      break;
    case LabelChecksum::Kind::kUnreadable:
      result.failed = true;
      result.out = name + UnreadableChecksumText(checksum, sum) + "\n";
      break;
    case LabelChecksum::Kind::kValue:
      if (checksum.value == sum) {
        result.out = name + "sample sum " + sum_text + " equals CHECKSUM\n";
      } else {
        result.failed = true;
        result.out = name + "sample sum " + sum_text + " differs from CHECKSUM " +
                     std::to_string(checksum.value) + "\n";
      }
      break;
  }
  return result;
}

// A row for every file, also one that could not be read (its reason goes to standard
// error as well). A damaged or foreign file counts as a warning: its state says why.
FileResult IndexOne(PictureBytes& input, const Job& job, bool json_lines) {
  IndexRow row;
  try {
    row = ReadIndexRow(job.input, input);
  } catch (const std::bad_alloc&) {
    row = OutOfMemoryRow(job.input);
  }
  FileResult result;
  result.out = json_lines ? JsonLine(row) : CsvLine(row);
  if (!row.read) {
    result.failed = true;
    result.err = FileLine(job.input, row.reason);
  }
  result.warned = row.state != "ok";
  return result;
}

// Prints each file's result in input order as soon as every earlier file is done, and
// keeps the progress bar on the last line of a terminal.
class Reporter {
 public:
  // `raw_out`: what goes to `out` is data for a program (an index written to a file or a
  // pipe), passed on byte for byte; else it is shown harmlessly, as on a terminal.
  Reporter(std::ostream& out, std::ostream& err, size_t total, bool progress, bool raw_out)
      : out_(out), err_(err), results_(total), progress_(progress && total > 1), raw_out_(raw_out) {
    if (progress_) DrawBar();
  }

  void Finish(size_t index, FileResult result) {
    std::lock_guard lock(mutex_);
    result.done = true;
    results_[index] = std::move(result);
    ++completed_;
    if (progress_) err_ << "\r\033[K" << std::flush;
    for (; next_ < results_.size() && results_[next_].done; ++next_) {
      FileResult& r = results_[next_];
      any_failed_ = any_failed_ || r.failed;
      any_warned_ = any_warned_ || r.warned;
      // Names, label lines and reasons may hold any bytes a file or its name holds.
      out_ << (raw_out_ ? r.out : VisibleText(r.out)) << std::flush;
      err_ << VisibleText(r.err) << std::flush;
      r.out.clear();
      r.err.clear();
    }
    if (progress_) DrawBar();
  }

  void End() {
    if (progress_) err_ << "\n" << std::flush;
  }
  bool any_failed() const { return any_failed_; }
  bool any_warned() const { return any_warned_; }

 private:
  void DrawBar() {
    constexpr size_t kWidth = 30;
    const size_t total = results_.size();
    const size_t filled = total == 0 ? kWidth : completed_ * kWidth / total;
    err_ << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] "
         << completed_ << "/" << total << std::flush;
  }

  std::ostream& out_;
  std::ostream& err_;
  std::mutex mutex_;
  std::vector<FileResult> results_;
  size_t next_ = 0;
  size_t completed_ = 0;
  bool progress_;
  bool raw_out_;
  bool any_failed_ = false;
  bool any_warned_ = false;
};

int WorkerCount(const Options& options, size_t files) {
  int jobs = options.jobs;
  if (jobs <= 0) jobs = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  return static_cast<int>(std::min<size_t>(static_cast<size_t>(jobs), files));
}

int RunOptions(const Options& options, std::ostream& out, std::ostream& err, bool show_progress,
               bool out_is_terminal) {
  if (options.mode == Mode::kHelp) {
    out << HelpText();
    return kExitOk;
  }
  if (options.mode == Mode::kVersion) {
    out << kProgramName << " " << TESSAROY_VERSION << "\n";
    return kExitOk;
  }

  std::vector<Job> jobs(options.inputs.size());
  for (size_t i = 0; i < jobs.size(); ++i) jobs[i].input = options.inputs[i];
  if (options.mode == Mode::kConvert) {
    if (const std::string usage = PlanOutputs(options, jobs); !usage.empty()) {
      err << kProgramName << ": " << VisibleText(usage) << "\n" << UsageHint();
      return kExitUsage;
    }
  }

  if (options.mode == Mode::kIndex && !options.json_lines) out << CsvHeader() << std::flush;
  // An index in a file keeps every name exactly, whatever bytes it holds; the CSV quoting
  // and the JSON escapes (see JsonLine) make that safe to read back.
  Reporter reporter(out, err, jobs.size(), show_progress, options.mode == Mode::kIndex && !out_is_terminal);
  std::atomic<size_t> next{0};
  const bool headings = jobs.size() > 1;
  auto work = [&] {
    // Only a conversion renders: it needs an image state, one per worker. Each file is
    // read into the worker's `input` and decoded afresh on the worker's own thread;
    // nothing else runs inside a decode.
    PictureBytes input;
    std::unique_ptr<ImageState> state;
    if (options.mode == Mode::kConvert) {
      try {
        state = std::make_unique<ImageState>();
      } catch (const std::bad_alloc&) {
        // Leave the files to the other workers; with none left, each is reported below.
      }
    }
    for (size_t i = next++; i < jobs.size(); i = next++) {
      FileResult result;
      try {
        if (options.mode == Mode::kIndex) {
          result = IndexOne(input, jobs[i], options.json_lines);
        } else if (options.mode == Mode::kLabel) {
          result = LabelOne(input, jobs[i], headings);
        } else if (options.mode == Mode::kCheck) {
          result = CheckOne(input, jobs[i]);
        } else if (!state) {
          result = Failed(jobs[i].input, kOutOfMemory);
        } else {
          result = ConvertOne(*state, input, jobs[i], options);
        }
      } catch (const std::bad_alloc&) {
        result = Failed(jobs[i].input, kOutOfMemory);
      } catch (const std::exception& e) {
        result = Failed(jobs[i].input, e.what());
      }
      reporter.Finish(i, std::move(result));
    }
  };

  const int workers = WorkerCount(options, jobs.size());
  // cfitsio sets itself up on its first use, and two workers starting that at once race.
  // So it is loaded and set up here, before any worker starts, and only for FITS: every
  // other run leaves it unloaded. Should that fail, each file says why when it is written.
  if (options.mode == Mode::kConvert && options.format == OutputFormat::kFits) {
    (void)PrepareFits();
  }

  // The calling thread is one of the workers, so the batch runs even when no thread
  // can be started.
  std::vector<std::jthread> helpers;
  for (int w = 1; w < workers; ++w) {
    try {
      helpers.emplace_back(work);
    } catch (const std::system_error&) {
      break;
    }
  }
  work();
  helpers.clear();  // joins
  reporter.End();
  if (reporter.any_failed()) return kExitFailed;
  return reporter.any_warned() ? kExitWarnings : kExitOk;
}

}  // namespace

int RunProgram(std::span<const std::string_view> args, std::ostream& out, std::ostream& err,
               bool show_progress, bool out_is_terminal) {
  const ParseResult parsed = ParseOptions(args);
  if (!parsed.ok()) {
    err << kProgramName << ": " << VisibleText(parsed.error) << "\n" << UsageHint();
    return kExitUsage;
  }
  try {
    return RunOptions(parsed.options, out, err, show_progress, out_is_terminal);
  } catch (const std::exception& e) {
    err << kProgramName << ": " << VisibleText(e.what()) << "\n";
    return kExitFailed;
  }
}

}  // namespace tessaroy::cli
