// The installed program itself: its exit codes, streams and files as a shell sees them.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>

#include "cli_test_util.h"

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

}  // namespace
}  // namespace tessaroy::cli::testing
