// The installed program itself: its exit codes, streams and files as a shell sees them.
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "cli_test_util.h"
#include "support/child_process.h"
#include "support/param_names.h"

namespace tessaroy::cli::testing {
namespace {

std::string Quote(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// Runs the program through the shell, its streams into files of `folder`.
RunResult RunBinary(const ScratchFolder& folder, const std::vector<std::string>& args) {
  std::string command = Quote(TESSAROY_CONVERT_PATH);
  for (const std::string& arg : args) command += " " + Quote(arg);
  command += " >" + Quote(folder / "stdout.txt") + " 2>" + Quote(folder / "stderr.txt");
  const int status = std::system(command.c_str());
  RunResult result;
  result.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  const std::vector<uint8_t> out = ReadBytes(folder / "stdout.txt");
  const std::vector<uint8_t> err = ReadBytes(folder / "stderr.txt");
  result.out.assign(out.begin(), out.end());
  result.err.assign(err.begin(), err.end());
  fs::remove(folder / "stdout.txt");
  fs::remove(folder / "stderr.txt");
  return result;
}

TEST(Program, PgmNextToTheInputIsTheDecodedPicture) {
  ScratchFolder folder;
  fs::copy_file(SamplePath("F429A13.IMQ"), folder / "F429A13.IMQ");
  const RunResult run = RunBinary(folder, {"-f", "pgm", folder / "F429A13.IMQ"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");  // not a terminal: no progress bar
  const std::vector<uint8_t> pgm = ReadBytes(folder / "F429A13.pgm");
  const std::string header = "P5\n1204 1056\n255\n";
  ASSERT_EQ(pgm.size(), header.size() + 1'271'424u);
  EXPECT_TRUE(std::equal(header.begin(), header.end(), pgm.begin()));
  EXPECT_TRUE(std::vector<uint8_t>(pgm.begin() + static_cast<std::ptrdiff_t>(header.size()), pgm.end()) ==
              ReadBytes(TestDataPath("F429A13.decoded.raw")));
}

TEST(Program, ExitCodesAndMessages) {
  ScratchFolder folder;
  const RunResult usage = RunBinary(folder, {"--format", "tiff", "x.imq"});
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.err,
            "tessaroy-convert: unknown format 'tiff' (use bmp, png or pgm)\n"
            "Usage: tessaroy-convert [OPTIONS] FILE.imq...\n"
            "Try 'tessaroy-convert --help' for more information.\n");

  const RunResult missing = RunBinary(folder, {folder / "none.imq"});
  EXPECT_EQ(missing.code, 1);
  EXPECT_EQ(missing.err, "tessaroy-convert: " + folder / "none.imq" +
                             ": cannot open: No such file or directory\n");

  const RunResult check = RunBinary(folder, {"--check", SamplePath("F429A13.IMQ")});
  EXPECT_EQ(check.code, 0) << check.err;
  EXPECT_EQ(check.out, SamplePath("F429A13.IMQ") + ": sample sum 138608864 equals CHECKSUM\n");

  const RunResult version = RunBinary(folder, {"--version"});
  EXPECT_EQ(version.code, 0);
  EXPECT_EQ(version.out, std::string("tessaroy-convert ") + TESSAROY_VERSION + "\n");

  const RunResult help = RunBinary(folder, {"--help"});
  EXPECT_EQ(help.code, 0);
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
  std::vector<std::string> refused;
};

class NotAFile : public ::testing::TestWithParam<NotAFileCase> {};

TEST_P(NotAFile, IsRefusedAtOnceAndTheBatchGoesOn) {
  const NotAFileCase& c = GetParam();
  ScratchFolder folder;
  fs::create_directory(folder.path() / "out");
  ASSERT_EQ(::mkfifo((folder / "pipe.imq").c_str(), 0644), 0);
  fs::create_directory(folder.path() / "folder.imq");
  WriteBytes(folder / "good1.imq", FixtureFile(GradientRaster(1)));
  WriteBytes(folder / "good2.imq", FixtureFile(GradientRaster(2)));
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
  EXPECT_EQ(run.err, expected);
  std::vector<std::string> outputs;
  for (const auto& e : fs::directory_iterator(folder.path() / "out")) outputs.push_back(e.path().filename().string());
  std::sort(outputs.begin(), outputs.end());
  std::vector<std::string> converted;
  for (const std::string& in : c.inputs) {
    if (std::find(c.refused.begin(), c.refused.end(), in) == c.refused.end()) {
      converted.push_back(fs::path(in).replace_extension(".pgm").string());
    }
  }
  std::sort(converted.begin(), converted.end());
  EXPECT_EQ(outputs, converted);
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

}  // namespace
}  // namespace tessaroy::cli::testing
