// The installed program itself: its exit codes, streams and files as a shell sees them.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "cli_test_util.h"
#include "support/child_process.h"
#include "support/param_names.h"

namespace tessaroy::cli::testing {
namespace {

// Wraps `text` in single quotes, between which the shell takes every character as it stands. A
// single quote cannot stand inside them, so each one closes the quotes, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'. An empty text becomes '' and so still counts as an
// argument.
std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program through the shell, its streams into files of `folder`.
RunResult RunBinary(const ScratchFolder& folder, const std::vector<std::string>& args) {
  // Each word is quoted on its own, the program's path and the redirection targets too, so blanks
  // or `$` in a scratch folder's name do no harm. The `>` and `2>` must stay outside the quotes,
  // or the shell would hand them to the program as arguments.
  std::string command = Quote(TESSAROY_CONVERT_PATH);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " >" + Quote(folder / "stdout.txt") + " 2>" + Quote(folder / "stderr.txt");
  const int status = std::system(command.c_str());
  RunResult result;
  // `std::system` returns a wait status, not an exit code: exit code 2 has to be taken out with
  // WEXITSTATUS, which means something only when WIFEXITED holds. Any other end, such as death by
  // a signal, becomes -1, which no exit code can equal.
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<uint8_t> out = ReadBytes(folder / "stdout.txt");
  const std::vector<uint8_t> err = ReadBytes(folder / "stderr.txt");
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  // The captured streams are read by now. Removing them leaves in the folder just what the test
  // and the program put there.
  fs::remove(folder / "stdout.txt");
  fs::remove(folder / "stderr.txt");
  return result;
}

// The sample is copied first because without `-o` the output lands beside its input, here as
// F429A13.pgm in the scratch folder. The run must be silent on both streams, and the file must be
// the PGM header followed by the reference picture.
TEST(Program, PgmNextToTheInputIsTheDecodedPicture) {
  ScratchFolder folder;
  fs::copy_file(SamplePath("F429A13.IMQ"), folder / "F429A13.IMQ");
  const RunResult run = RunBinary(folder, {"-f", "pgm", folder / "F429A13.IMQ"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");  // not a terminal: no progress bar
  const std::vector<uint8_t> pgm = ReadBytes(folder / "F429A13.pgm");
  const std::string header = "P5\n1204 1056\n255\n";
  // The header takes 17 bytes and the picture 1204 x 1056 = 1,271,424, so the file has 1,271,441.
  // The size is asserted, not just expected, because the two comparisons below step through `pgm`
  // by the header's length and would run past the end of a shorter file.
  ASSERT_EQ(pgm.size(), header.size() + 1'271'424u);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), pgm.begin()));
  EXPECT_TRUE(std::vector<uint8_t>(pgm.begin() + static_cast<std::ptrdiff_t>(header.size()), pgm.end()) ==
              ReadBytes(TestDataPath("F429A13.decoded.raw")));
}

// Exit code 2 stands for a wrong command line, 1 for a file that could not be converted and 0 for
// success. The messages are compared whole, so a change of wording in the program has to be made
// here as well.
TEST(Program, ExitCodesAndMessages) {
  ScratchFolder folder;
  // x.imq does not exist, yet the expected text speaks only of the format: the command line is
  // judged before an input is opened.
  const RunResult usage = RunBinary(folder, {"--format", "jpeg", "x.imq"});
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.err,
            "tessaroy-convert: unknown format 'jpeg' (use bmp, png, pgm, pds, fits or tiff)\n"
            "Usage: tessaroy-convert [OPTIONS] FILE.imq...\n"
            "Try 'tessaroy-convert --help' for more information.\n");

  // `/` binds tighter than `+`, so `folder / "none.imq"` is a finished path string before the
  // message is put together around it.
  const RunResult missing = RunBinary(folder, {folder / "none.imq"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "tessaroy-convert: " + folder / "none.imq" +
                             ": cannot open: No such file or directory\n");

  // The sum goes to standard output, since it is the result that was asked for. The file is named
  // just as it was given on the command line, here with the full sample path.
  const RunResult check = RunBinary(folder, {"--check", SamplePath("F429A13.IMQ")});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out, SamplePath("F429A13.IMQ") + ": sample sum 138608864 equals CHECKSUM\n");

  const RunResult version = RunBinary(folder, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("tessaroy-convert ") + TESSAROY_VERSION + "\n");

  const RunResult help = RunBinary(folder, {"--help"});
  EXPECT_EQ(help.code, 0);
  // Only the presence of each option's name is checked, so the help text can be reworded freely.
  // An option that is renamed or dropped must be changed in this list too.
  for (const char* option : {"--output", "--format", "--stretch", "--despeckle", "--flip", "--rotate",
                             "--invert", "--half", "--quarter", "--missing-lines", "--brightness",
                             "--contrast", "--label", "--check", "--jobs", "--version"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

// ---- Inputs that are not files ----------------------------------------------------------

using tessaroy::testing::CaseName;
using tessaroy::testing::ChildResult;
using tessaroy::testing::RunChild;

struct NotAFileCase {
  const char* name;
  std::vector<std::string> inputs;  // names in the scratch folder, or absolute paths
  // The inputs that must be refused, spelled as in `inputs` and in the same order, since the
  // expected messages are built from this list and compared as one string.
  std::vector<std::string> refused;
};

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

// Mixes inputs that are no regular files with good ones. Each refused input must give one message,
// the good ones must still be converted, and the exit code must report the failure all the same.
TEST_P(NotAFile, IsRefusedAtOnceAndTheBatchGoesOn) {
  const NotAFileCase& c = GetParam();
  ScratchFolder folder;
  fs::create_directory(folder.path() / "out");
  // Opening a pipe for reading normally blocks until somebody opens it for writing. The program
  // therefore has to look at the kind of file before it opens it in the ordinary way.
  ASSERT_EQ(::mkfifo((folder / "pipe.imq").c_str(), 0644), 0);
  fs::create_directory(folder.path() / "folder.imq");
  WriteBytes(folder / "good1.imq", FixtureFile(GradientRaster(1)));
  WriteBytes(folder / "good2.imq", FixtureFile(GradientRaster(2)));
  // Absolute names such as /dev/zero stay as they are, while pipe.imq becomes a path in the
  // scratch folder. Arguments and expected messages both go through this function, so they spell a
  // path alike.
  const auto full = [&](const std::string& name) { return name.starts_with('/') ? name : folder / name; };
  std::vector<std::string> args = {"-j", "2", "-f", "pgm", "-o", folder / "out"};
  for (const std::string& in : c.inputs) args.push_back(full(in));

  // Nobody ever writes to the pipe: a program that waits for it never ends.
  const ChildResult run = RunChild(TESSAROY_CONVERT_PATH, args, {}, 60);
  ASSERT_FALSE(run.timed_out) << "still waiting after a minute";
  EXPECT_EQ(run.exit_code, kExitFailed) << run.err;
  std::string expected;
  for (const std::string& in : c.refused) {
    expected += "tessaroy-convert: " + full(in) + ": " +
                (in == "folder.imq" ? "is a directory, not a file" : "not a regular file") + "\n";
  }
  // The whole stream is compared, so the messages must come in the order of the inputs even though
  // two workers share them, and a good input may add none.
  EXPECT_EQ(run.err, expected);
  std::vector<std::string> outputs;
  for (const auto& e : fs::directory_iterator(folder.path() / "out")) outputs.push_back(e.path().filename().string());
  // A directory is listed in no particular order, so both lists are sorted before they are
  // compared.
  std::sort(outputs.begin(), outputs.end());
  std::vector<std::string> converted;
  for (const std::string& in : c.inputs) {
    // What is not refused must be converted: good1.imq is expected as good1.pgm. With the pipe
    // alone this list stays empty, and so must the output folder.
    if (std::find(c.refused.begin(), c.refused.end(), in) == c.refused.end()) {
      converted.push_back(fs::path(in).replace_extension(".pgm").string());
    }
  }
  std::sort(converted.begin(), converted.end());
  EXPECT_EQ(outputs, converted);
  // The first case has no good2.imq, hence the question. Where the file should exist but does not,
  // the comparison of the lists has already failed.
  if (fs::exists(folder.path() / "out/good2.pgm")) {
    EXPECT_EQ(PgmPicture(ReadBytes(folder / "out/good2.pgm")), GradientRaster(2));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Table, NotAFile,
    ::testing::Values(NotAFileCase{"pipe_alone", {"pipe.imq"}, {"pipe.imq"}},
                      NotAFileCase{"pipe_amid_two_workers",
                                   {"good1.imq", "pipe.imq", "good2.imq"},
                                   {"pipe.imq"}},
                      NotAFileCase{"devices_and_a_folder",
                                   {"/dev/urandom", "good1.imq", "/dev/zero", "folder.imq", "good2.imq"},
                                   {"/dev/urandom", "/dev/zero", "folder.imq"}}),
    CaseName());

// ---- Standard output ---------------------------------------------------------------------

using tessaroy::testing::ChildOptions;
using tessaroy::testing::StreamTarget;

// One command line, where its standard output leads, and the system's error text expected in the
// message.
struct StdoutCase {
  const char* name;
  std::vector<std::string> args;
  StreamTarget out;
  std::string reason;  // empty when nothing goes to standard output
};
// GoogleTest finds this function by the type of its argument and prints a failing case by its
// name, where it would otherwise dump the bytes of the struct.
void PrintTo(const StdoutCase& c, std::ostream* os) { *os << c.name; }

class StandardOutput : public ::testing::TestWithParam<StdoutCase> {};

TEST_P(StandardOutput, AFailedWriteIsAFailureWithAMessage) {
  const StdoutCase& c = GetParam();
  ScratchFolder folder;
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "a.imq");
  std::vector<std::string> args = c.args;
  // The table is built before any scratch folder exists, so its rows write `$IN` for the input and
  // the real path is put in here. No shell is involved that would expand it.
  for (std::string& a : args) {
    if (a == "$IN") a = folder / "a.imq";
  }
  ChildOptions options;
  options.out = c.out;
  const ChildResult run = RunChild(TESSAROY_CONVERT_PATH, args, options);
  // Checked before the exit code, which says nothing about the program if the child could not be
  // set up as asked.
  ASSERT_EQ(run.setup_failure, "");
  if (c.reason.empty()) {
    EXPECT_EQ(run.exit_code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
  } else {
    EXPECT_EQ(run.exit_code, kExitFailed) << run.err;
    EXPECT_EQ(run.err, "tessaroy-convert: cannot write to standard output: " + c.reason + "\n");
  }
}

// A full device fails on writing with "No space left on device", a closed descriptor with "Bad
// file descriptor". Small outputs such as the version text may sit in a buffer until the end, so
// the program has to notice a failure of the last flush as well.
INSTANTIATE_TEST_SUITE_P(
    Table, StandardOutput,
    ::testing::Values(
        StdoutCase{"label_on_a_full_disk", {"--label", "$IN"}, StreamTarget::kDevFull, "No space left on device"},
        StdoutCase{"check_on_a_full_disk", {"--check", "$IN"}, StreamTarget::kDevFull, "No space left on device"},
        StdoutCase{"help_on_a_full_disk", {"--help"}, StreamTarget::kDevFull, "No space left on device"},
        StdoutCase{"version_on_a_full_disk", {"--version"}, StreamTarget::kDevFull, "No space left on device"},
        StdoutCase{"label_closed", {"--label", "$IN"}, StreamTarget::kClosed, "Bad file descriptor"},
        StdoutCase{"check_closed", {"--check", "$IN"}, StreamTarget::kClosed, "Bad file descriptor"},
        // A conversion prints nothing there, so neither stops it.
        StdoutCase{"convert_on_a_full_disk", {"-f", "pgm", "$IN"}, StreamTarget::kDevFull, ""},
        StdoutCase{"convert_closed", {"-f", "pgm", "$IN"}, StreamTarget::kClosed, ""}),
    CaseName());

// With standard error closed, the next file opened would take its number and the
// messages would be written into it: into an output, when a worker opens one just then.
TEST(Program, ClosedStandardErrorNeverLandsInAnOutput) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "out");
  const std::vector<uint8_t> file = FixtureFile(GradientRaster(6));
  std::vector<std::string> args = {"-j", "2", "-f", "pgm", "-o", folder / "out"};
  // Good and missing inputs alternate, so that with two workers a message is likely to be due
  // while the other worker has an output open.
  for (int i = 0; i < 12; ++i) {
    WriteBytes(folder / ("p" + std::to_string(i) + ".imq"), file);
    args.push_back(folder / ("p" + std::to_string(i) + ".imq"));
    args.push_back(folder / ("missing" + std::to_string(i) + ".imq"));
  }
  ChildOptions options;
  // Opening a file yields the lowest free descriptor number. With 2 closed, an output could become
  // number 2 and receive whatever is meant for standard error.
  options.err = StreamTarget::kClosed;
  const ChildResult run = RunChild(TESSAROY_CONVERT_PATH, args, options);
  ASSERT_EQ(run.setup_failure, "");
  EXPECT_EQ(run.exit_code, kExitFailed);
  for (int i = 0; i < 12; ++i) {
    const std::string name = "out/p" + std::to_string(i) + ".pgm";
    // All twelve inputs hold the same picture, so one comparison serves for each output. A message
    // that got into a file would show up as wrong bytes.
    EXPECT_EQ(PgmPicture(ReadBytes(folder / name)), GradientRaster(6)) << name;
  }
}

// ---- Signals and limits ----------------------------------------------------------------

// Entries of `folder` that are not finished outputs.
std::vector<std::string> HiddenEntries(const fs::path& folder) {
  // Goes by the leading dot alone, which is how the tests below tell a temporary from a finished
  // output.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().starts_with('.')) names.push_back(e.path().filename().string());
  }
  return names;
}

class Interrupted : public ::testing::TestWithParam<int> {};

// Starts a long batch, waits until a temporary shows in the output folder and sends the signal
// then. The program must remove its temporaries, leave finished outputs whole and still die by the
// signal, so that its parent can see the cause.
TEST_P(Interrupted, RemovesItsTemporariesAndEndsByTheSignal) {
  const int signal_number = GetParam();
  ScratchFolder folder;
  fs::create_directory(folder.path() / "out");
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "p0.imq");
  std::vector<std::string> args = {"-j", "2", "-o", folder / "out"};
  // Enough files that work is still left when the signal comes; the last check of this test
  // depends on it.
  constexpr int kFiles = 40;
  for (int i = 0; i < kFiles; ++i) {
    const std::string name = folder / ("p" + std::to_string(i) + ".imq");
    // Hard links give 40 input names for the disk space of one sample. p0.imq is the copy the
    // others link to, so the loop makes no link for it.
    if (i > 0) fs::create_hard_link(folder.path() / "p0.imq", name);
    args.push_back(name);
  }

  // `Child` leaves the program running beside the test, which has to watch the folder and send a
  // signal meanwhile; `Wait` collects the result later.
  tessaroy::testing::Child child(TESSAROY_CONVERT_PATH, args);
  // The signal comes while an output is being written.
  bool seen = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!seen && std::chrono::steady_clock::now() < deadline) {
    seen = !HiddenEntries(folder.path() / "out").empty();
    // A temporary may exist only briefly, so the folder is looked at about every 200 microseconds.
    // The deadline ends the loop if none ever shows.
    if (!seen) std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  ASSERT_TRUE(seen) << "no output was ever being written";
  ASSERT_EQ(::kill(child.pid(), signal_number), 0);
  const ChildResult run = child.Wait();

  EXPECT_FALSE(run.timed_out);
  // As a shell sees it: 128 + the signal's number, 130 for SIGINT.
  EXPECT_EQ(run.signal, signal_number) << "exit status " << run.exit_code << ": " << run.err;
  // A signal's default action would end the program at once and leave the temporary behind, so an
  // empty list shows that the program cleaned up first.
  EXPECT_EQ(HiddenEntries(folder.path() / "out"), std::vector<std::string>{});
  size_t finished = 0;
  for (const auto& e : fs::directory_iterator(folder.path() / "out")) {
    // No `-f` is given and the outputs are BMP files of one known size. A file under its final
    // name must have that full size, however early the signal came.
    EXPECT_EQ(fs::file_size(e.path()), static_cast<uintmax_t>(kBmpFileBytes)) << e.path();
    ++finished;
  }
  // With all 40 outputs finished, the signal would have come too late to interrupt anything and
  // the checks above would show little.
  EXPECT_LT(finished, static_cast<size_t>(kFiles));
}

// The signals' short names serve as test names: SIGINT gives INT.
INSTANTIATE_TEST_SUITE_P(Signals, Interrupted, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const ::testing::TestParamInfo<int>& signal_number) {
                           return std::string(sigabbrev_np(signal_number.param));
                         });

TEST(Program, FileSizeLimitIsAWriteFailureReportedAndCleanedUp) {
  ScratchFolder folder;
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "a.imq");
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "b.imq");
  ChildOptions options;
  // The limit is set in the child before the program starts; resource limits outlast exec, and the
  // test's own process keeps its own.
  options.before_exec = [] {
    // Less than one picture.
    const struct rlimit limit = {1 << 20, 1 << 20};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  };
  // One worker makes the order of the two messages certain, a.imq before b.imq. The limit of
  // 1,048,576 bytes is below the 1,271,424 samples of the picture, so neither output can be
  // completed.
  const ChildResult run = RunChild(TESSAROY_CONVERT_PATH, {"-j", "1", folder / "a.imq", folder / "b.imq"}, options);
  ASSERT_EQ(run.setup_failure, "");
  // By default a write beyond the limit raises SIGXFSZ, which kills the process. Zero here means
  // the program lived on to get the write error and report it.
  EXPECT_EQ(run.signal, 0);
  EXPECT_EQ(run.exit_code, kExitFailed);
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "a.imq" + ": cannot write " + folder / "a.bmp" +
                         ": File too large\n" + "tessaroy-convert: " + folder / "b.imq" + ": cannot write " +
                         folder / "b.bmp" + ": File too large\n");
  // Neither a cut-off BMP nor a temporary may stay behind, and the inputs must still be there.
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.imq", "b.imq"}));
}

// ---- Permissions -------------------------------------------------------------------------

// Root writes any file, so as root the program runs as the unprivileged user.
TEST(Program, OutputTheUserMayNotWriteIsRefusedAsCpWould) {
  ScratchFolder folder;
  const bool root = ::geteuid() == 0;
  const std::string program =
      root ? tessaroy::testing::ProgramForUnprivileged(TESSAROY_CONVERT_PATH, folder.path()) : TESSAROY_CONVERT_PATH;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(1)));
  // The input must be readable to the other user, or the run would fail on reading and never reach
  // the output.
  fs::permissions(folder / "a.imq", fs::perms(0644), fs::perm_options::replace);
  WriteBytes(folder / "a.pgm", {'o', 'l', 'd'});
  // The folder is open to the user: only the file's own mode stands in the way.
  fs::permissions(folder / "a.pgm", fs::perms(0444), fs::perm_options::replace);
  // In a folder open to all, a new file could be renamed over a.pgm whatever the mode of a.pgm is.
  // The refusal must therefore come from the program's own look at the old file.
  fs::permissions(folder.path(), fs::perms::all, fs::perm_options::replace);

  ChildOptions options;
  options.unprivileged = root;
  options.reachable = folder.path();
  const ChildResult run = RunChild(program, {"-f", "pgm", folder / "a.imq"}, options);
  // Where the child cannot be set up, for instance because the user cannot be switched, nothing is
  // learnt about the program, so the test is skipped and not failed.
  if (!run.setup_failure.empty()) GTEST_SKIP() << run.setup_failure;
  EXPECT_EQ(run.exit_code, kExitFailed);
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "a.imq" + ": cannot write " + folder / "a.pgm" +
                         ": Permission denied\n");
  // The old file must keep its bytes and its mode, and no temporary may be left beside it.
  EXPECT_EQ(ReadBytes(folder / "a.pgm"), (std::vector<uint8_t>{'o', 'l', 'd'}));
  EXPECT_EQ(fs::status(folder / "a.pgm").permissions(), fs::perms(0444));
  EXPECT_EQ(HiddenEntries(folder.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace tessaroy::cli::testing
