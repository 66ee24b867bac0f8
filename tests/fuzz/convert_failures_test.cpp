// tessaroy-convert over inputs of every kind at once: the fuzz corpus and past crashers,
// an empty file, a folder, a missing name, an over-long file and, when the tests run as
// root, a file without read permission read by an unprivileged user. Every input ends as
// a picture (with at most one warning naming it) or as one failure naming it; nothing
// else is left in the folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/batch.h"
#include "support/child_process.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

namespace fs = std::filesystem;
using testing::ReadBytes;
using testing::WriteBytes;

class Scratch {
 public:
  Scratch() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    path_ = fs::temp_directory_path() / ("tessaroy-robust-" + std::to_string(::getpid())) / info->name();
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_.parent_path(), ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::set<std::string> Entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

TEST(ConvertEveryKindOfInput, EachBecomesAPictureOrOneMessageNamingIt) {
  Scratch scratch;
  const fs::path& dir = scratch.path();
  std::vector<std::string> inputs;
  std::set<std::string> expected_entries;
  const auto add = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteBytes((dir / name).string(), bytes);
    inputs.push_back((dir / name).string());
    expected_entries.insert(name);
  };
  for (const char* folder : {"fuzz/corpus", "fuzz/crashers"}) {
    for (const auto& e : fs::directory_iterator(fs::path(TESSAROY_SOURCE_DIR) / folder)) {
      if (!e.is_regular_file() || e.path().filename().string().starts_with('.')) continue;
      add(std::string(folder).substr(5) + "_" + e.path().filename().string() + ".imq", ReadBytes(e.path().string()));
    }
  }
  std::vector<uint8_t> long_file = ReadBytes(testing::SamplePath("F429A13.IMQ"));
  long_file.resize(2'300'000, 0xEE);
  add("long.imq", long_file);
  add("empty.imq", {});
  fs::create_directory(dir / "folder.imq");
  expected_entries.insert("folder.imq");
  inputs.push_back((dir / "folder.imq").string());
  inputs.push_back((dir / "missing.imq").string());

  std::vector<std::string> args = {"-f", "pgm", "-j", "2"};
  args.insert(args.end(), inputs.begin(), inputs.end());
  const std::vector<std::string_view> views(args.begin(), args.end());
  std::ostringstream out, err;
  const int code = cli::RunProgram(views, out, err, false);

  // One message per failed or damaged input, in the order given, each naming its file:
  // a failure, or for a converted file a warning.
  std::map<std::string, std::string> reasons;
  std::map<std::string, std::string> warnings;
  for (const std::string& line : Lines(err.str())) {
    const auto named = std::find_if(inputs.begin(), inputs.end(), [&](const std::string& in) {
      return line.starts_with("tessaroy-convert: " + in + ": ");
    });
    ASSERT_NE(named, inputs.end()) << "message naming no input: " << line;
    const std::string text = line.substr(("tessaroy-convert: " + *named + ": ").size());
    EXPECT_GE(text.size(), 8u) << line;
    const bool warning = text.starts_with("warning: ");
    EXPECT_TRUE((warning ? warnings : reasons).emplace(*named, text).second) << "two messages for " << *named;
    EXPECT_FALSE(warnings.count(*named) == 1 && reasons.count(*named) == 1) << "warned and failed: " << *named;
  }
  for (const std::string& in : inputs) {
    const fs::path picture = fs::path(in).replace_extension(".pgm");
    const bool converted = fs::is_regular_file(picture);
    EXPECT_NE(converted, reasons.count(in) == 1) << in << ": converted and failed, or neither";
    if (warnings.count(in) == 1) {
      EXPECT_TRUE(converted) << in << ": warned of but not converted";
    }
    if (converted) {
      // A picture of the layout's size: at most the classic one, never empty.
      EXPECT_GT(fs::file_size(picture), 10u) << picture;
      EXPECT_LE(fs::file_size(picture), static_cast<uintmax_t>(kPictureSamples) + 20) << picture;
      expected_entries.insert(picture.filename().string());
    }
  }
  for (const char* bad : {"empty.imq", "folder.imq", "missing.imq"}) EXPECT_EQ(reasons.count((dir / bad).string()), 1u) << bad;
  // The real picture with bytes behind it that are never read is neither a failure nor damaged.
  EXPECT_EQ(reasons.count((dir / "long.imq").string()), 0u) << reasons[(dir / "long.imq").string()];
  EXPECT_EQ(warnings.count((dir / "long.imq").string()), 0u) << warnings[(dir / "long.imq").string()];
  // The corpus is made of small hand-built and damaged files: some of them are warned of.
  EXPECT_FALSE(warnings.empty());
  EXPECT_EQ(code, !reasons.empty() ? cli::kExitFailed : !warnings.empty() ? cli::kExitWarnings : cli::kExitOk);
  // No temporary or half-written file is left behind.
  EXPECT_EQ(Entries(dir), expected_entries);
}

// As root, whose reads no permission bit stops, the program runs as the unprivileged
// user: a copy of it in the scratch folder, since the checkout may lie where that user
// cannot go (a fresh clone in a 0700 folder).
TEST(ConvertEveryKindOfInput, FileWithoutReadPermissionIsReportedAndTheOthersConverted) {
  Scratch scratch;
  const fs::path& dir = scratch.path();
  const bool root = ::geteuid() == 0;
  const std::string program = root ? testing::ProgramForUnprivileged(TESSAROY_CONVERT_PATH, dir) : TESSAROY_CONVERT_PATH;
  const std::vector<uint8_t> sample = ReadBytes(testing::SamplePath("F429A13.IMQ"));
  const std::string locked = (dir / "locked.imq").string();
  const std::string good = (dir / "good.imq").string();
  WriteBytes(locked, sample);
  WriteBytes(good, sample);
  fs::permissions(good, fs::perms(0644), fs::perm_options::replace);
  fs::permissions(locked, fs::perms::none, fs::perm_options::replace);

  testing::ChildOptions options;
  options.unprivileged = root;
  options.reachable = dir;
  const testing::ChildResult run = testing::RunChild(program, {"-f", "pgm", locked, good}, options);
  if (!run.setup_failure.empty()) GTEST_SKIP() << "cannot run the program as the unprivileged user: " << run.setup_failure;
  EXPECT_EQ(run.exit_code, cli::kExitFailed) << run.err;
  EXPECT_EQ(run.err, "tessaroy-convert: " + locked + ": cannot open: Permission denied\n");
  EXPECT_TRUE(fs::is_regular_file(dir / "good.pgm"));
  EXPECT_FALSE(fs::exists(dir / "locked.pgm"));
  std::set<std::string> expected = {"good.imq", "good.pgm", "locked.imq"};
  if (root) expected.insert(fs::path(program).filename().string());
  EXPECT_EQ(Entries(dir), expected);
}

}  // namespace
}  // namespace tessaroy
