#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>

#include "cli/convert.h"
#include "cli/file_io.h"
#include "cli_test_util.h"
#include "render/image_state.h"
#include "render/scale.h"
#include "support/param_names.h"
#include "tests/render/literal_scale.h"

namespace tessaroy::cli::testing {
namespace {

using tessaroy::testing::CaseName;

const std::vector<uint8_t>& DecodedSample() {
  static const std::vector<uint8_t> raw = ReadBytes(TestDataPath("F429A13.decoded.raw"));
  return raw;
}

// The frame the viewer shows after opening `file` with `switches` as the Options defaults
// (and `scale` set), built straight from the image state.
std::vector<uint8_t> ViewerFrame(const std::vector<uint8_t>& file, const FilterSwitches& switches,
                                 const std::optional<DisplayScale>& scale = std::nullopt) {
  ImageState state;
  state.PrepareLoad();
  state.DefaultFilterFlags = switches;
  state.Scale = scale;
  std::vector<uint8_t> frame;
  const Status status = state.LoadDisplay(DecodedPicture(file), [] {}, [&](std::span<const uint8_t> f) {
    frame.assign(f.begin(), f.begin() + kBmpFileBytes);
  });
  EXPECT_TRUE(status.ok()) << status.reason();
  return frame;
}

struct SwitchCase {
  const char* name;
  std::vector<std::string> options;
  FilterSwitches switches;
};

const std::vector<SwitchCase>& SwitchCases() {
  static const std::vector<SwitchCase> cases = {
      {"none", {}, {}},
      {"all", {"--stretch", "--despeckle", "--flip", "--rotate", "--invert", "--half", "--quarter",
               "--missing-lines"}, {1, 1, 1, 1, 1, 1, 1, 1}},
      {"flip_rotate", {"--rotate", "--flip"}, {0, 0, 1, 1, 0, 0, 0, 0}},
      {"stretch_despeckle_fill", {"--despeckle", "--missing-lines", "--stretch"}, {1, 1, 0, 0, 0, 0, 0, 1}},
      {"half_invert", {"--half", "--invert"}, {0, 0, 0, 0, 1, 1, 0, 0}},
      {"quarter", {"--quarter"}, {0, 0, 0, 0, 0, 0, 1, 0}},
  };
  return cases;
}

// Converts the Viking sample to BMP, PNG and PGM with `options`: the BMP must be `frame`
// byte for byte, PNG and PGM its picture, top row first (the PGM's samples go to `pgm`).
void ExpectOutputsShowTheFrame(const ScratchFolder& folder, const std::vector<std::string>& options,
                               const std::vector<uint8_t>& frame, std::vector<uint8_t>* pgm = nullptr) {
  for (const std::string format : {"bmp", "png", "pgm"}) {
    const std::string output = folder / ("out." + format);
    std::vector<std::string> args = {"-f", format, "-o", output, SamplePath("F429A13.IMQ")};
    args.insert(args.end(), options.begin(), options.end());
    const RunResult run = RunConvert(args);
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    const std::vector<uint8_t> written = ReadBytes(output);
    if (format == "bmp") {
      EXPECT_TRUE(written == frame) << "BMP differs from the viewer's frame";
    } else {
      const std::vector<uint8_t> picture = format == "png" ? PngPicture(written) : PgmPicture(written);
      EXPECT_TRUE(picture == BmpPicture(frame)) << format << " differs from the frame's picture";
      if (format == "pgm" && pgm != nullptr) *pgm = picture;
    }
  }
}

class SwitchesOnSample : public ::testing::TestWithParam<SwitchCase> {};

// The BMP is the viewer's frame byte for byte; PNG and PGM are its picture, top row first.
TEST_P(SwitchesOnSample, OutputsMatchTheViewerFrame) {
  const SwitchCase& c = GetParam();
  ScratchFolder folder;
  const std::vector<uint8_t> file = ReadBytes(SamplePath("F429A13.IMQ"));
  const std::vector<uint8_t> frame = ViewerFrame(file, c.switches);
  ASSERT_EQ(frame.size(), static_cast<size_t>(kBmpFileBytes));

  ExpectOutputsShowTheFrame(folder, c.options, frame);
}

INSTANTIATE_TEST_SUITE_P(Table, SwitchesOnSample, ::testing::ValuesIn(SwitchCases()),
                         CaseName());

// --scale and --limits: every format's picture is the viewer's frame with that scale, and
// with no other correction it is the definition applied to the decoded samples one by one.
struct ScaleCase {
  const char* name;
  std::vector<std::string> options;
  DisplayScale scale;
  FilterSwitches switches;
};

const std::vector<ScaleCase>& ScaleCases() {
  static const std::vector<ScaleCase> cases = {
      {"log_minmax_by_default", {"--scale", "log"}, {ScaleFunction::kLog, ScaleLimits::MinMax()}, {}},
      {"linear_percent", {"--scale=linear", "--limits=90%"}, {ScaleFunction::kLinear, ScaleLimits::Percent(90)}, {}},
      {"sqrt_zscale", {"--limits", "zscale", "--scale", "sqrt"}, {ScaleFunction::kSqrt, ScaleLimits::ZScale()}, {}},
      {"squared_values", {"--scale", "squared", "--limits", "40,160"},
       {ScaleFunction::kSquared, ScaleLimits::Values(40, 160)}, {}},
      {"equalize_percent", {"--scale", "equalize", "--limits", "99.5%"},
       {ScaleFunction::kEqualize, ScaleLimits::Percent(99.5)}, {}},
      {"asinh_after_fill_and_despeckle_then_flip_invert",
       {"--scale", "asinh", "--limits", "99%", "--missing-lines", "--despeckle", "--flip", "--invert"},
       {ScaleFunction::kAsinh, ScaleLimits::Percent(99)}, {0, 1, 1, 0, 1, 0, 0, 1}},
      {"zscale_turned_half", {"--rotate", "--half", "--scale", "log", "--limits", "zscale"},
       {ScaleFunction::kLog, ScaleLimits::ZScale()}, {0, 0, 0, 1, 0, 1, 0, 0}},
      {"values_quarter", {"--quarter", "--scale", "linear", "--limits", "-10.5,300"},
       {ScaleFunction::kLinear, ScaleLimits::Values(-10.5, 300)}, {0, 0, 0, 0, 0, 0, 1, 0}},
  };
  return cases;
}

class ScaleOnSample : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleOnSample, OutputsMatchTheViewerFrameWithTheScale) {
  const ScaleCase& c = GetParam();
  ScratchFolder folder;
  const std::vector<uint8_t> file = ReadBytes(SamplePath("F429A13.IMQ"));
  const std::vector<uint8_t> frame = ViewerFrame(file, c.switches, c.scale);
  ASSERT_EQ(frame.size(), static_cast<size_t>(kBmpFileBytes));
  ASSERT_NE(frame, ViewerFrame(file, c.switches)) << "the scale changed nothing";

  std::vector<uint8_t> pgm;
  ExpectOutputsShowTheFrame(folder, c.options, frame, &pgm);
  if (::testing::Test::HasFatalFailure()) return;

  if (c.switches != FilterSwitches{}) return;
  const std::vector<uint8_t>& decoded = DecodedSample();
  const std::vector<uint8_t> counted = literal::Counted(decoded);
  LevelRange range{c.scale.limits.low, c.scale.limits.high};
  if (c.scale.limits.kind == LimitsKind::kMinMax) range = literal::MinMax(counted);
  if (c.scale.limits.kind == LimitsKind::kPercent) {
    range = literal::Percent(counted, std::llround(c.scale.limits.percent * 10));
  }
  if (c.scale.limits.kind == LimitsKind::kZScale) range = ZScaleRange(decoded, kLineLength, kLineCount);
  ASSERT_EQ(pgm.size(), decoded.size());
  size_t wrong = 0;
  for (size_t k = 0; k < decoded.size(); ++k) {
    wrong += pgm[k] != literal::Scaled(c.scale.function, range, counted, decoded[k]);
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, ScaleOnSample, ::testing::ValuesIn(ScaleCases()), CaseName());

TEST(ConvertSample, ScaleIsNamedInTheScienceFormatsProcessingText) {
  ScratchFolder folder;
  const RunResult run = RunConvert({"-f", "pds", "-o", folder / "s.img", "--scale", "log", "--limits", "99.5%",
                                    SamplePath("F429A13.IMQ")});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  const std::vector<uint8_t> pds = ReadBytes(folder / "s.img");
  const std::string text(pds.begin(), pds.begin() + std::min<size_t>(pds.size(), 20000));
  EXPECT_TRUE(std::regex_search(text, std::regex("\r\nPROCESSING_HISTORY_TEXT += +\"--scale log --limits 99\\.5%\"\r\n")))
      << "no processing line naming the scale";
}

TEST(ConvertSample, SwitchesOffGiveTheDecodedPictureTopRowFirst) {
  ScratchFolder folder;
  for (const std::string format : {"pgm", "png", "bmp"}) {
    const std::string output = folder / ("plain." + format);
    const RunResult run = RunConvert({"-f", format, "-o", output, SamplePath("F429A13.IMQ")});
    ASSERT_EQ(run.code, kExitOk) << run.err;
    const std::vector<uint8_t> written = ReadBytes(output);
    const std::vector<uint8_t> picture = format == "pgm"   ? PgmPicture(written)
                                         : format == "png" ? PngPicture(written)
                                                           : BmpPicture(written);
    EXPECT_TRUE(picture == DecodedSample()) << format;
  }
}

TEST(ConvertSample, BmpHasTheViewerHeader) {
  ScratchFolder folder;
  const RunResult run = RunConvert({"-o", folder / "x.bmp", SamplePath("F429A13.IMQ")});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  const std::vector<uint8_t> bmp = ReadBytes(folder / "x.bmp");
  ASSERT_EQ(bmp.size(), 3'814'326u);
  const std::array<uint8_t, 54> header = {
      0x42, 0x4D, 0xB6, 0x33, 0x3A, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00, 0x00,
      0x28, 0x00, 0x00, 0x00, 0xB4, 0x04, 0x00, 0x00, 0x20, 0x04, 0x00, 0x00, 0x01, 0x00,
      0x18, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x33, 0x3A, 0x00};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), bmp.begin()));
}

// Presses are applied one display at a time, as the toolbar applies them.
struct PressCase {
  const char* name;
  int32_t brightness;
  int32_t contrast;
  bool stretch;
  int32_t contrast_after;  // ContrastStep left in the state; -1000 means -StretchGain
};

class Presses : public ::testing::TestWithParam<PressCase> {};

uint8_t HalveToEven(int v) {
  const int half = v / 2;
  return static_cast<uint8_t>((v % 2 == 1 && half % 2 == 1) ? half + 1 : half);
}

TEST_P(Presses, GiveTheToolbarPicture) {
  const PressCase& c = GetParam();
  ImageState state;
  state.PrepareLoad();
  const std::vector<uint8_t> file = ReadBytes(SamplePath("F429A13.IMQ"));
  RenderSettings settings;
  settings.switches[Stretch] = c.stretch ? 1 : 0;
  settings.brightness_presses = c.brightness;
  settings.contrast_presses = c.contrast;
  std::vector<uint8_t> picture;
  int frames = 0;
  const auto keep = [&](std::span<const uint8_t> frame) {
    ++frames;
    const size_t bmp_size = std::min(frame.size(), static_cast<size_t>(kBmpFileBytes));
    picture = BmpPicture({frame.begin(), frame.begin() + static_cast<std::ptrdiff_t>(bmp_size)});
  };
  const Status status = RenderFrame(state, DecodedPicture(file), settings, keep);
  ASSERT_TRUE(status.ok()) << status.reason();
  EXPECT_EQ(frames, 1) << "only the last display is handed over";
  EXPECT_EQ(state.BrightnessOffset, 20 * c.brightness);
  EXPECT_EQ(state.ContrastStep, c.contrast_after == -1000 ? -state.StretchGain : c.contrast_after);

  const int gain = c.stretch ? state.StretchGain : 1;
  const int offset = c.stretch ? 20 * state.StretchOffsetStep : 0;
  const int m = gain + state.ContrastStep;
  ASSERT_EQ(picture.size(), DecodedSample().size());
  size_t wrong = 0;
  for (size_t k = 0; k < picture.size(); ++k) {
    const int v = DecodedSample()[k];
    const int r = (m > 0 ? v * m : HalveToEven(v)) - offset + 20 * c.brightness;
    wrong += picture[k] != std::clamp(r, 0, 255);
  }
  EXPECT_EQ(wrong, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Presses,
    ::testing::Values(
        // Three "Contrast Down" with Stretch off: the halved picture, ContrastStep raised to -1.
        PressCase{"contrast_down_3", 0, -3, false, -1},
        PressCase{"contrast_up_1", 0, 1, false, 1},
        PressCase{"brightness_up_2", 2, 0, false, 0},
        PressCase{"brightness_down_1_contrast_up_1", -1, 1, false, 1},
        PressCase{"stretch_contrast_down_6", 0, -6, true, -1000},
        PressCase{"stretch_brightness_up_1", 1, 0, true, 0}),
    CaseName());

TEST(ConvertSample, ContrastDownThreeTimesIsTheHalvedPicture) {
  ScratchFolder folder;
  const RunResult run = RunConvert({"-f", "pgm", "-o", folder / "h.pgm", "--contrast", "-3", SamplePath("F429A13.IMQ")});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  const std::vector<uint8_t> picture = PgmPicture(ReadBytes(folder / "h.pgm"));
  ASSERT_EQ(picture.size(), DecodedSample().size());
  size_t wrong = 0;
  for (size_t k = 0; k < picture.size(); ++k) wrong += picture[k] != HalveToEven(DecodedSample()[k]);
  EXPECT_EQ(wrong, 0u);
}

// ---- --check ---------------------------------------------------------------------------

TEST(Check, RealSampleEqualsItsLabel) {
  const RunResult run = RunConvert({"--check", SamplePath("F429A13.IMQ")});
  EXPECT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(run.out, SamplePath("F429A13.IMQ") + ": sample sum 138608864 equals CHECKSUM\n");
  EXPECT_EQ(run.err, "");
}

struct CheckCase {
  const char* name;
  std::vector<std::string> extra_label;  // "$SUM" stands for the picture's sum
  int code;
  std::string says;
};

class CheckLabel : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckLabel, ComparesTheSampleSum) {
  const CheckCase& c = GetParam();
  ScratchFolder folder;
  const std::vector<uint8_t> raster = GradientRaster(1);
  const std::string sum = std::to_string(Sum(raster));
  std::vector<std::string> extra;
  for (std::string line : c.extra_label) {
    if (const size_t at = line.find("$SUM"); at != std::string::npos) line.replace(at, 4, sum);
    if (const size_t at = line.find("$OFF"); at != std::string::npos) {
      line.replace(at, 4, std::to_string(Sum(raster) + 1));
    }
    extra.push_back(line);
  }
  WriteBytes(folder / "f.imq", FixtureFile(raster, extra));
  const RunResult run = RunConvert({"--check", folder / "f.imq"});
  EXPECT_EQ(run.code, c.code) << run.out << run.err;
  std::string says = c.says;
  if (const size_t at = says.find("$SUM"); at != std::string::npos) says.replace(at, 4, sum);
  if (const size_t at = says.find("$OFF"); at != std::string::npos) {
    says.replace(at, 4, std::to_string(Sum(raster) + 1));
  }
  EXPECT_EQ(run.out, folder / "f.imq" + ": " + says + "\n");
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CheckLabel,
    ::testing::Values(
        CheckCase{"equal", {"CHECKSUM = $SUM"}, kExitOk, "sample sum $SUM equals CHECKSUM"},
        CheckCase{"equal_indented", {"OBJECT = IMAGE", " CHECKSUM                        = $SUM   "},
                  kExitOk, "sample sum $SUM equals CHECKSUM"},
        CheckCase{"differs", {"CHECKSUM = $OFF"}, kExitFailed,
                  "sample sum $SUM differs from CHECKSUM $OFF"},
        CheckCase{"first_one_counts", {"CHECKSUM = $OFF", "CHECKSUM = $SUM"}, kExitFailed,
                  "sample sum $SUM differs from CHECKSUM $OFF"},
        CheckCase{"missing", {"IMAGE_ID = 'X'"}, kExitOk, "the label has no CHECKSUM (sample sum $SUM)"},
        CheckCase{"longer_keyword_only", {"CHECKSUM_TYPE = BYTE_SUM"}, kExitOk,
                  "the label has no CHECKSUM (sample sum $SUM)"},
        CheckCase{"not_a_number", {"CHECKSUM = 12AB"}, kExitFailed,
                  "the label's CHECKSUM '12AB' is not a number (sample sum $SUM)"}),
    CaseName());

TEST(Check, UnreadableFileFailsAndTheOthersAreChecked) {
  ScratchFolder folder;
  const std::vector<uint8_t> raster = GradientRaster(2);
  WriteBytes(folder / "good.imq", FixtureFile(raster, {"CHECKSUM = " + std::to_string(Sum(raster))}));
  const RunResult run = RunConvert({"--check", folder / "gone.imq", folder / "good.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.out, folder / "good.imq" + ": sample sum " + std::to_string(Sum(raster)) + " equals CHECKSUM\n");
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "gone.imq" + ": cannot open: No such file or directory\n");
}

// ---- --label ---------------------------------------------------------------------------

std::string Padded(const std::string& line) { return line + std::string(78 - line.size(), ' '); }

TEST(Label, ListsEachLabelLineAsTheInfoDialog) {
  ScratchFolder folder;
  const std::vector<std::string> extra = {"IMAGE_ID = 'ONE'", std::string(90, 'L')};
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(3), extra));
  const RunResult run = RunConvert({"--label", folder / "a.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");

  std::vector<std::string> expected;
  std::vector<std::string> label = tessaroy::testing::StandardLabel(20);
  label[12] = extra[0];
  label[13] = extra[1];
  // Each line is blank-filled to 78 characters; longer records keep their first 78.
  for (const std::string& line : label) expected.push_back(Padded(line.substr(0, 78)));
  EXPECT_EQ(Lines(run.out), expected);
  EXPECT_EQ(ReadBytes(folder / "a.imq"), FixtureFile(GradientRaster(3), extra)) << "input changed";
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.imq"}) << "--label wrote a file";
}

TEST(Label, SeveralFilesAreHeadedByTheirNames) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(3), {"IMAGE_ID = 'A'"}));
  WriteBytes(folder / "b.imq", FixtureFile(GradientRaster(4), {"IMAGE_ID = 'B'"}));
  const RunResult run = RunConvert({"--label", "-j", "2", folder / "a.imq", folder / "b.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u * (1 + 20 + 1));
  EXPECT_EQ(lines[0], folder / "a.imq" + ":");
  EXPECT_EQ(lines[13], Padded("IMAGE_ID = 'A'"));
  EXPECT_EQ(lines[21], "");
  EXPECT_EQ(lines[22], folder / "b.imq" + ":");
  EXPECT_EQ(lines[35], Padded("IMAGE_ID = 'B'"));
}

// ---- Batches and failures ---------------------------------------------------------------

TEST(Batch, BadFilesAreReportedAndTheOthersConverted) {
  ScratchFolder folder;
  WriteBytes(folder / "good1.imq", FixtureFile(GradientRaster(5)));
  WriteBytes(folder / "good2.imq", FixtureFile(GradientRaster(6)));
  fs::create_directory(folder / "folder.imq");
  WriteBytes(folder / "empty.imq", {});
  WriteBytes(folder / "zeros.imq", std::vector<uint8_t>(5000, 0));
  const std::vector<std::string> bad = {folder / "missing.imq", folder / "folder.imq",
                                        folder / "empty.imq", folder / "zeros.imq"};
  const RunResult run = RunConvert({"-j", "3", "-f", "pgm", bad[0], folder / "good1.imq", bad[1],
                             bad[2], folder / "good2.imq", bad[3]});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.out, "");

  const std::vector<std::string> errors = Lines(run.err);
  ASSERT_EQ(errors.size(), bad.size()) << run.err;
  const std::vector<std::string> reasons = {"cannot open: No such file or directory",
                                            "is a directory", "the file is empty", ""};
  for (size_t i = 0; i < bad.size(); ++i) {
    // In the order given, each naming its file and a reason.
    EXPECT_TRUE(errors[i].starts_with("tessaroy-convert: " + bad[i] + ": ")) << errors[i];
    EXPECT_NE(errors[i].find(reasons[i]), std::string::npos) << errors[i];
    EXPECT_GT(errors[i].size(), ("tessaroy-convert: " + bad[i] + ": ").size());
  }
  EXPECT_EQ(PgmPicture(ReadBytes(folder / "good1.pgm")), GradientRaster(5));
  EXPECT_EQ(PgmPicture(ReadBytes(folder / "good2.pgm")), GradientRaster(6));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"empty.imq", "folder.imq", "good1.imq",
                                                        "good1.pgm", "good2.imq", "good2.pgm",
                                                        "zeros.imq"}));
}

TEST(Batch, UnreadableFileIsReported) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not hold for root";
  ScratchFolder folder;
  WriteBytes(folder / "locked.imq", FixtureFile(GradientRaster(1)));
  ::chmod((folder / "locked.imq").c_str(), 0);
  const RunResult run = RunConvert({folder / "locked.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "locked.imq" + ": cannot open: Permission denied\n");
}

TEST(Batch, FailedConversionLeavesTheExistingOutputAlone) {
  ScratchFolder folder;
  const std::vector<uint8_t> precious = {'k', 'e', 'e', 'p', '\n'};
  WriteBytes(folder / "out.bmp", precious);
  WriteBytes(folder / "bad.imq", std::vector<uint8_t>(3000, 0x55));
  const RunResult run = RunConvert({"-o", folder / "out.bmp", folder / "bad.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
  EXPECT_EQ(ReadBytes(folder / "out.bmp"), precious);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"bad.imq", "out.bmp"}));
}

TEST(Batch, UnwritableOutputLeavesNoTemporaryFile) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(1)));
  // The output name is taken by a folder: it is refused, nothing is left behind.
  fs::create_directory(folder / "a.bmp");
  const RunResult run = RunConvert({folder / "a.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_TRUE(run.err.starts_with("tessaroy-convert: " + folder / "a.imq" + ": cannot write " +
                                  folder / "a.bmp"))
      << run.err;
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.bmp", "a.imq"}));
  EXPECT_TRUE(fs::is_empty(folder.path() / "a.bmp"));
}

// The temporary name the manual's FILES section gives for `output`, with `pid` and a
// counter `n` in it: its ".BI" line alternates literal (bold) and placeholder (italic)
// words. Empty when the manual has no such line or a placeholder it does not explain.
std::optional<std::regex> ManualTemporaryName(const std::string& output, pid_t pid) {
  std::ifstream manual(TESSAROY_CONVERT_MANUAL);
  bool in_files = false;
  for (std::string line; std::getline(manual, line);) {
    if (line.starts_with(".SH ")) in_files = line == ".SH FILES";
    if (!in_files || !line.starts_with(".BI ") || line.find(" pid ") == std::string::npos) continue;
    std::istringstream words(line.substr(4));
    std::string pattern;
    bool literal = true;
    for (std::string word; words >> word; literal = !literal) {
      if (literal) {
        for (char c : word) pattern += std::string(std::isalnum(static_cast<unsigned char>(c)) ? "" : "\\") + c;
      } else if (word == "pid") {
        pattern += std::to_string(pid);
      } else if (word == "n") {
        pattern += "[0-9]+";
      } else if (word == "output") {
        pattern += output;  // letters, digits and dots only in the test
      } else {
        return std::nullopt;
      }
    }
    return std::regex(pattern);
  }
  return std::nullopt;
}

// The name a conversion writes to before it renames the file is the one the manual
// gives, so that a user who finds one left by a crash knows what it is.
TEST(Batch, TemporaryNameIsTheOneTheManualGives) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(1)));
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0) << std::strerror(errno);
  ASSERT_GE(::inotify_add_watch(watch, folder.path().c_str(), IN_CREATE), 0) << std::strerror(errno);
  const RunResult run = RunConvert({"-f", "pgm", folder / "a.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;

  std::vector<std::string> created;
  alignas(inotify_event) char events[4096];
  for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;) {
    for (ssize_t at = 0; at < n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(events + at);
      if (event->len > 0) created.emplace_back(event->name);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
    }
  }
  ::close(watch);
  ASSERT_EQ(created.size(), 1u) << "the output is made under another name and renamed";
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.imq", "a.pgm"}));
  const std::optional<std::regex> manual = ManualTemporaryName("a.pgm", ::getpid());
  ASSERT_TRUE(manual) << "no temporary name with a pid in the manual's FILES section";
  EXPECT_TRUE(std::regex_match(created.front(), *manual)) << created.front();
}

TEST(WriteFileAtomically, PiecesArriveInOrderAcrossManyGatheredWrites) {
  ScratchFolder folder;
  // More pieces than one gathered write takes, of every size, empty ones among them.
  std::vector<std::vector<uint8_t>> storage;
  std::vector<uint8_t> expected;
  uint32_t x = 7;
  for (int i = 0; i < 700; ++i) {
    x = x * 1103515245u + 12345u;
    std::vector<uint8_t> piece((x >> 16) % 5 == 0 ? 0 : (x >> 8) % 3000);
    for (auto& b : piece) b = static_cast<uint8_t>(x += 31);
    expected.insert(expected.end(), piece.begin(), piece.end());
    storage.push_back(std::move(piece));
  }
  std::vector<std::span<const uint8_t>> pieces(storage.begin(), storage.end());
  ASSERT_TRUE(WriteFileAtomically(folder.path() / "out.bin", pieces).ok());
  EXPECT_EQ(ReadBytes(folder / "out.bin"), expected);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.bin"}));
}

TEST(WriteFileAtomically, WriteStoppedPartWayLeavesTheEarlierFileAndNoTemporary) {
  ScratchFolder folder;
  const std::vector<uint8_t> earlier = {'o', 'l', 'd'};
  WriteBytes(folder / "out.pgm", earlier);
  // A file size limit stops the write after its first 64 KiB, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previous_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit limited = saved;
  limited.rlim_cur = 65536;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
  const std::vector<uint8_t> big(200000, 0x5A);
  const std::span<const uint8_t> pieces[] = {std::span(big).first(1000), std::span(big).subspan(1000)};
  const Status status = WriteFileAtomically(folder.path() / "out.pgm", pieces);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previous_handler);

  EXPECT_FALSE(status.ok());
  EXPECT_TRUE(status.reason().starts_with("cannot write " + folder / "out.pgm" + ": ")) << status.reason();
  EXPECT_EQ(ReadBytes(folder / "out.pgm"), earlier);
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"out.pgm"}));
}

// ---- What stands where the output goes ---------------------------------------------------

// Names of every entry below `folder` that a writer would leave behind.
std::vector<std::string> Temporaries(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& e : fs::recursive_directory_iterator(folder)) {
    if (e.path().filename().string().starts_with(".")) found.push_back(e.path().string());
  }
  return found;
}

fs::file_type TypeOf(const std::string& path) { return fs::symlink_status(path).type(); }

// Runs with the scratch folder as the working directory, as a user typing relative names.
class InFolder {
 public:
  explicit InFolder(const fs::path& folder) : saved_(fs::current_path()) { fs::current_path(folder); }
  ~InFolder() { fs::current_path(saved_); }
  InFolder(const InFolder&) = delete;
  InFolder& operator=(const InFolder&) = delete;

 private:
  fs::path saved_;
};

// A socket named `name` in `folder` (bound from inside it: socket paths are short).
bool MakeSocket(const fs::path& folder, const std::string& name) {
  InFolder in(folder);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || name.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, name.c_str(), name.size() + 1);
  const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return bound;
}

struct OutputKindCase {
  const char* name;
  // Makes what stands at the output's place in `folder` and returns the --output path;
  // empty to skip the case, with the reason in `skip`.
  std::function<std::string(const ScratchFolder& folder, std::string& skip)> setup;
  std::string refusal;  // the reason given; empty when the file converts
  // What must hold afterwards, beyond the output's bytes.
  std::function<void(const ScratchFolder& folder)> check;
};
void PrintTo(const OutputKindCase& c, std::ostream* os) { *os << c.name; }

const std::vector<uint8_t> kEarlier = {'o', 'l', 'd'};

class OutputKind : public ::testing::TestWithParam<OutputKindCase> {};

TEST_P(OutputKind, RegularFilesAreReplacedLinksFollowedAndAllElseRefused) {
  const OutputKindCase& c = GetParam();
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(3)));
  std::string skip;
  const std::string output = c.setup(folder, skip);
  if (output.empty()) GTEST_SKIP() << skip;

  const RunResult run = RunConvert({"-f", "pgm", "-o", output, folder / "a.imq"});
  if (c.refusal.empty()) {
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(PgmPicture(ReadBytes(output)), GradientRaster(3));
  } else {
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "a.imq" + ": cannot write " + output + ": " + c.refusal + "\n");
  }
  c.check(folder);
  EXPECT_EQ(Temporaries(folder.path()), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Table, OutputKind,
    ::testing::Values(
        OutputKindCase{"pipe",
                       [](const ScratchFolder& f, std::string&) {
                         EXPECT_EQ(::mkfifo((f / "out.pgm").c_str(), 0600), 0);
                         return f / "out.pgm";
                       },
                       "it is not a regular file",
                       [](const ScratchFolder& f) { EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::fifo); }},
        OutputKindCase{"socket",
                       [](const ScratchFolder& f, std::string&) {
                         EXPECT_TRUE(MakeSocket(f.path(), "out.pgm"));
                         return f / "out.pgm";
                       },
                       "it is not a regular file",
                       [](const ScratchFolder& f) { EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::socket); }},
        OutputKindCase{"device",
                       [](const ScratchFolder& f, std::string& skip) {
                         // The null device's numbers, in the scratch folder.
                         if (::mknod((f / "out.pgm").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return f / "out.pgm";
                         skip = std::string("cannot make a device node (it takes root): ") + std::strerror(errno);
                         return std::string();
                       },
                       "it is not a regular file",
                       [](const ScratchFolder& f) { EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::character); }},
        OutputKindCase{"link_to_a_file",
                       [](const ScratchFolder& f, std::string&) {
                         WriteBytes(f / "real.pgm", kEarlier);
                         ::chmod((f / "real.pgm").c_str(), 0600);
                         fs::create_symlink("real.pgm", f.path() / "out.pgm");
                         return f / "out.pgm";
                       },
                       "",
                       [](const ScratchFolder& f) {
                         EXPECT_EQ(fs::read_symlink(f.path() / "out.pgm"), "real.pgm");
                         EXPECT_EQ(fs::status(f.path() / "real.pgm").permissions(),
                                   fs::perms::owner_read | fs::perms::owner_write);
                       }},
        OutputKindCase{"chain_of_links_into_another_folder",
                       [](const ScratchFolder& f, std::string&) {
                         fs::create_directory(f.path() / "sub");
                         WriteBytes(f / "sub/real.pgm", kEarlier);
                         fs::create_symlink("real.pgm", f.path() / "sub/second.pgm");
                         fs::create_symlink("sub/second.pgm", f.path() / "out.pgm");
                         return f / "out.pgm";
                       },
                       "",
                       [](const ScratchFolder& f) {
                         EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::symlink);
                         EXPECT_EQ(TypeOf(f / "sub/second.pgm"), fs::file_type::symlink);
                         EXPECT_EQ(PgmPicture(ReadBytes(f / "sub/real.pgm")), GradientRaster(3));
                       }},
        OutputKindCase{"link_to_a_pipe",
                       [](const ScratchFolder& f, std::string&) {
                         EXPECT_EQ(::mkfifo((f / "fifo").c_str(), 0600), 0);
                         fs::create_symlink("fifo", f.path() / "out.pgm");
                         return f / "out.pgm";
                       },
                       "it is not a regular file",
                       [](const ScratchFolder& f) {
                         EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::symlink);
                         EXPECT_EQ(TypeOf(f / "fifo"), fs::file_type::fifo);
                       }},
        OutputKindCase{"link_to_a_pipe_without_a_name",
                       [](const ScratchFolder& f, std::string&) {
                         // As /dev/stdout is, when standard output is a pipe.
                         static int ends[2] = {-1, -1};
                         if (ends[0] < 0) {
                           EXPECT_EQ(::pipe(ends), 0);
                         }
                         fs::create_symlink("/proc/self/fd/" + std::to_string(ends[1]), f.path() / "out.pgm");
                         return f / "out.pgm";
                       },
                       "it is not a regular file",
                       [](const ScratchFolder& f) { EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::symlink); }},
        OutputKindCase{"link_to_a_missing_file",
                       [](const ScratchFolder& f, std::string&) {
                         fs::create_symlink("missing.pgm", f.path() / "out.pgm");
                         return f / "out.pgm";
                       },
                       "it is a symbolic link to a missing file",
                       [](const ScratchFolder& f) {
                         EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::symlink);
                         EXPECT_FALSE(fs::exists(f.path() / "missing.pgm"));
                       }},
        OutputKindCase{"loop_of_links",
                       [](const ScratchFolder& f, std::string&) {
                         fs::create_symlink("other.pgm", f.path() / "out.pgm");
                         fs::create_symlink("out.pgm", f.path() / "other.pgm");
                         return f / "out.pgm";
                       },
                       "Too many levels of symbolic links",
                       [](const ScratchFolder& f) { EXPECT_EQ(TypeOf(f / "out.pgm"), fs::file_type::symlink); }}),
    CaseName());

class ReplacedOutputMode : public ::testing::TestWithParam<fs::perms> {};

TEST_P(ReplacedOutputMode, StaysAsItWas) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(4)));
  WriteBytes(folder / "a.pgm", kEarlier);
  fs::permissions(folder / "a.pgm", GetParam(), fs::perm_options::replace);
  const RunResult run = RunConvert({"-f", "pgm", folder / "a.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(PgmPicture(ReadBytes(folder / "a.pgm")), GradientRaster(4));
  EXPECT_EQ(fs::status(folder / "a.pgm").permissions(), GetParam());
}

// Modes the owner may write, so that they hold for every user.
INSTANTIATE_TEST_SUITE_P(Table, ReplacedOutputMode,
                         ::testing::Values(fs::perms(0600), fs::perms(0640), fs::perms(0604), fs::perms(0620),
                                           fs::perms(0755), fs::perms(0700), fs::perms(0666)),
                         [](const ::testing::TestParamInfo<fs::perms>& mode) {
                           char text[24];
                           std::snprintf(text, sizeof text, "mode_%04o", static_cast<unsigned>(mode.param));
                           return std::string(text);
                         });

TEST(Batch, NewOutputGetsTheUsualModeOfANewFile) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(4)));
  const mode_t mask = ::umask(027);
  const RunResult run = RunConvert({"-f", "pgm", folder / "a.imq"});
  ::umask(mask);
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(fs::status(folder / "a.pgm").permissions(), fs::perms(0640));
}

TEST(Batch, ReplacedOutputKeepsItsOwner) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(4)));
  WriteBytes(folder / "a.pgm", kEarlier);
  ASSERT_EQ(::chown((folder / "a.pgm").c_str(), 65534, 65534), 0);
  ASSERT_EQ(RunConvert({"-f", "pgm", folder / "a.imq"}).code, kExitOk);
  struct stat info {};
  ASSERT_EQ(::stat((folder / "a.pgm").c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_gid, 65534u);
}

struct SpellingCase {
  const char* name;
  std::string second;  // how the second input, x.IMQ, is named; "$ABS" the folder's path
};
void PrintTo(const SpellingCase& c, std::ostream* os) { *os << c.name; }

class TwoSpellingsOfOneOutput : public ::testing::TestWithParam<SpellingCase> {};

TEST_P(TwoSpellingsOfOneOutput, TheSecondIsRefused) {
  ScratchFolder folder;
  WriteBytes(folder / "x.imq", FixtureFile(GradientRaster(1)));
  WriteBytes(folder / "x.IMQ", FixtureFile(GradientRaster(2)));
  fs::create_directory(folder.path() / "sub");
  fs::create_directory_symlink(".", folder.path() / "here");
  std::string second = GetParam().second;
  if (second.starts_with("$ABS")) second = folder.path().string() + second.substr(4);
  const std::string second_output = fs::path(second).replace_extension(".pgm").string();

  InFolder in(folder.path());
  const RunResult run = RunConvert({"-f", "pgm", "x.imq", second});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.err, "tessaroy-convert: " + second + ": its output " + second_output +
                         " is already the output of x.imq\n");
  EXPECT_EQ(PgmPicture(ReadBytes("x.pgm")), GradientRaster(1));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"here", "sub", "x.IMQ", "x.imq", "x.pgm"}));
}

INSTANTIATE_TEST_SUITE_P(Table, TwoSpellingsOfOneOutput,
                         ::testing::Values(SpellingCase{"dot_slash", "./x.IMQ"},
                                           SpellingCase{"through_a_subfolder", "sub/../x.IMQ"},
                                           SpellingCase{"absolute", "$ABS/x.IMQ"},
                                           SpellingCase{"through_a_linked_folder", "here/x.IMQ"}),
                         CaseName());

class LongOutputName : public ::testing::TestWithParam<size_t> {};

TEST_P(LongOutputName, IsWritten) {
  ScratchFolder folder;
  const std::string stem(GetParam() - 4, 'n');
  WriteBytes(folder / (stem + ".imq"), FixtureFile(GradientRaster(5)));
  const RunResult run = RunConvert({"-f", "pgm", folder / (stem + ".imq")});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(PgmPicture(ReadBytes(folder / (stem + ".pgm"))), GradientRaster(5));
  EXPECT_EQ(Temporaries(folder.path()), std::vector<std::string>{});
}

// 255 bytes is the longest name most file systems allow.
INSTANTIATE_TEST_SUITE_P(Table, LongOutputName, ::testing::Values(size_t{200}, size_t{241}, size_t{250}, size_t{255}),
                         [](const ::testing::TestParamInfo<size_t>& length) {
                           return "bytes_" + std::to_string(length.param);
                         });

// Runs `body` in a forked child and gives its exit status: for changes to the process
// (its descriptors) that the test program must not see.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

TEST(HoldStandardDescriptors, NoFileTakesTheNumberOfAClosedStream) {
  ScratchFolder folder;
  const std::string file = folder / "file";
  for (const int closed : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    const int status = InChild([&] {
      ::close(closed);
      HoldStandardDescriptors();
      const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT, 0600);
      if (fd < 0) return 1;
      if (fd == closed) return 2;                          // the file took the stream's place
      if (::write(closed, "x", 1) != -1) return 3;         // writing there must still fail
      if (::fcntl(STDIN_FILENO, F_GETFD) < 0) return 4;    // the others stay as they were
      if (::fcntl(STDOUT_FILENO, F_GETFD) < 0) return 4;
      if (::fcntl(STDERR_FILENO, F_GETFD) < 0) return 4;
      return 0;
    });
    EXPECT_EQ(status, 0) << "descriptor " << closed;
  }
}

TEST(Batch, SuccessfulConversionReplacesTheOutput) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(7)));
  WriteBytes(folder / "a.pgm", {'o', 'l', 'd'});
  const RunResult run = RunConvert({"-f", "pgm", folder / "a.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(PgmPicture(ReadBytes(folder / "a.pgm")), GradientRaster(7));
  EXPECT_EQ(folder.Entries(), (std::vector<std::string>{"a.imq", "a.pgm"}));
}

TEST(Batch, OutputFolderCollectsEveryFile) {
  ScratchFolder folder;
  fs::create_directories(folder.path() / "in" / "x");
  fs::create_directories(folder.path() / "out");
  WriteBytes(folder / "in/a.imq", FixtureFile(GradientRaster(1)));
  WriteBytes(folder / "in/b.IMQ", FixtureFile(GradientRaster(2)));
  // Same name in another folder: its output would overwrite a.png, so it is refused.
  WriteBytes(folder / "in/x/a.imq", FixtureFile(GradientRaster(3)));
  const RunResult run = RunConvert({"-f", "png", "-o", folder / "out", folder / "in/a.imq",
                             folder / "in/b.IMQ", folder / "in/x/a.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "in/x/a.imq" + ": its output " +
                         (folder.path() / "out" / "a.png").string() + " is already the output of " +
                         folder / "in/a.imq" + "\n");
  EXPECT_EQ(PngPicture(ReadBytes(folder / "out/a.png")), GradientRaster(1));
  EXPECT_EQ(PngPicture(ReadBytes(folder / "out/b.png")), GradientRaster(2));
}

TEST(Batch, OutputNeverReplacesAnInput) {
  ScratchFolder folder;
  // A picture file named like the output it would give.
  const std::vector<uint8_t> file = FixtureFile(GradientRaster(1));
  WriteBytes(folder / "pic.pgm", file);
  const RunResult run = RunConvert({"-f", "pgm", folder / "pic.pgm"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_NE(run.err.find("would replace an input file"), std::string::npos) << run.err;
  EXPECT_EQ(ReadBytes(folder / "pic.pgm"), file);
}

TEST(Batch, OutputForSeveralFilesMustBeAFolder) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(1)));
  const RunResult run = RunConvert({"-o", folder / "one.bmp", folder / "a.imq", folder / "a.imq"});
  EXPECT_EQ(run.code, kExitUsage);
  EXPECT_NE(run.err.find("--output must be an existing directory"), std::string::npos) << run.err;
  // A folder that does not exist is not made up, not even for one file.
  const RunResult slash = RunConvert({"-o", folder / "new/", folder / "a.imq"});
  EXPECT_EQ(slash.code, kExitUsage);
  EXPECT_NE(slash.err.find("is not an existing directory"), std::string::npos) << slash.err;
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"a.imq"});
}

TEST(Batch, OneFileIntoAnExistingFolder) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "out");
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(1)));
  const RunResult run = RunConvert({"-f", "pgm", "-o", folder / "out", folder / "a.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(PgmPicture(ReadBytes(folder / "out/a.pgm")), GradientRaster(1));
}

TEST(Batch, WorkersGiveTheSameFilesAsOne) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "one");
  fs::create_directory(folder.path() / "four");
  std::vector<std::string> inputs;
  for (int i = 0; i < 6; ++i) {
    const std::string name = folder / ("p" + std::to_string(i) + ".imq");
    WriteBytes(name, FixtureFile(GradientRaster(i)));
    inputs.push_back(name);
  }
  std::vector<std::string> common = {"--despeckle", "--stretch", "--contrast", "1", "--half"};
  std::vector<std::string> one = common;
  one.insert(one.end(), {"-j", "1", "-o", folder / "one"});
  one.insert(one.end(), inputs.begin(), inputs.end());
  std::vector<std::string> four = common;
  four.insert(four.end(), {"-j", "4", "-o", folder / "four"});
  four.insert(four.end(), inputs.begin(), inputs.end());
  ASSERT_EQ(RunConvert(one).code, kExitOk);
  ASSERT_EQ(RunConvert(four).code, kExitOk);
  for (int i = 0; i < 6; ++i) {
    const std::string name = "p" + std::to_string(i) + ".bmp";
    EXPECT_EQ(ReadBytes(folder / ("one/" + name)), ReadBytes(folder / ("four/" + name))) << name;
  }
}

// Files whose decode reads what the file before left when it is not reset: the real
// picture with its first line record empty, and an all-black picture (no value reaches
// the stretch points).
std::vector<std::pair<std::string, std::vector<uint8_t>>> CarryOverFiles() {
  std::vector<uint8_t> black(kPictureSamples, 0);
  black[kPictureSamples - 1] = 1;  // a second symbol, so there is a code
  return {{"damaged.imq", tessaroy::testing::WithEmptyRecord(ReadBytes(SamplePath("F429A13.IMQ")), 1121)},
          {"black.imq", FixtureFile(black)}};
}

struct AloneCase {
  const char* name;
  std::vector<std::string> options;
  std::string extension;
};

class EveryFileAsAlone : public ::testing::TestWithParam<AloneCase> {};

TEST_P(EveryFileAsAlone, WhateverComesBeforeItAndHoweverManyWorkers) {
  const AloneCase& c = GetParam();
  ScratchFolder folder;
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "first.imq");
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "second.imq");
  fs::copy_file(SamplePath("c0896631.imq"), folder.path() / "voyager.imq");
  std::vector<std::string> names;
  for (const auto& [name, bytes] : CarryOverFiles()) {
    WriteBytes(folder / name, bytes);
    names.push_back(name);
  }
  const auto run = [&](const std::string& into, const std::string& jobs, const std::vector<std::string>& files) {
    fs::create_directories(folder.path() / into);
    std::vector<std::string> args = c.options;
    args.insert(args.end(), {"-j", jobs, "-o", folder / into});
    for (const std::string& f : files) args.push_back(folder / f);
    const RunResult result = RunConvert(args);
    // The damaged copy converts with its warning; the rest convert clean.
    const bool damaged = std::find(files.begin(), files.end(), "damaged.imq") != files.end();
    EXPECT_EQ(result.code, damaged ? kExitWarnings : kExitOk) << result.err;
  };
  for (const std::string& name : names) run("alone", "1", {name});
  // Each worker's first file is a real picture, so every damaged file follows one.
  run("one_worker", "1", {"first.imq", names[0], "voyager.imq", names[1]});
  run("two_workers", "2", {"first.imq", "second.imq", names[0], names[1], "voyager.imq"});
  for (const std::string& name : names) {
    const std::string out = fs::path(name).replace_extension(c.extension).string();
    const std::vector<uint8_t> alone = ReadBytes(folder / ("alone/" + out));
    ASSERT_FALSE(alone.empty()) << out;
    EXPECT_TRUE(ReadBytes(folder / ("one_worker/" + out)) == alone) << out << " after another file, one worker";
    EXPECT_TRUE(ReadBytes(folder / ("two_workers/" + out)) == alone) << out << " after another file, two workers";
  }
}

INSTANTIATE_TEST_SUITE_P(Table, EveryFileAsAlone,
                         ::testing::Values(AloneCase{"bmp", {}, ".bmp"},
                                           AloneCase{"pgm_stretch", {"-f", "pgm", "--stretch"}, ".pgm"},
                                           AloneCase{"png_despeckle_contrast",
                                                     {"-f", "png", "--despeckle", "--contrast", "2"}, ".png"}),
                         CaseName());

TEST(Check, SumOfAFileIsTheSameAfterAnother) {
  ScratchFolder folder;
  fs::copy_file(SamplePath("F429A13.IMQ"), folder.path() / "first.imq");
  WriteBytes(folder / "damaged.imq", CarryOverFiles()[0].second);
  const auto line_of = [&](const RunResult& run) {
    for (const std::string& line : Lines(run.out)) {
      if (line.starts_with(folder / "damaged.imq")) return line;
    }
    return std::string("(none)");
  };
  const std::string alone = line_of(RunConvert({"--check", folder / "damaged.imq"}));
  EXPECT_NE(alone, "(none)");
  EXPECT_EQ(line_of(RunConvert({"--check", "-j", "1", folder / "first.imq", folder / "damaged.imq"})), alone);
  EXPECT_EQ(line_of(RunConvert({"--check", "-j", "2", folder / "first.imq", folder / "first.imq",
                                folder / "damaged.imq"})),
            alone);
}

TEST(Batch, ProgressBarKeepsToItsOwnLine) {
  ScratchFolder folder;
  WriteBytes(folder / "a.imq", FixtureFile(GradientRaster(1)));
  WriteBytes(folder / "c.imq", FixtureFile(GradientRaster(2)));
  const RunResult run = RunConvert({"-j", "1", "-f", "pgm", folder / "a.imq", folder / "b.imq", folder / "c.imq"},
                                   /*progress=*/true);
  EXPECT_EQ(run.code, kExitFailed);
  const std::string bar_start = "\r[" + std::string(30, '.') + "] 0/3";
  const std::string bar_end = "\r[" + std::string(30, '#') + "] 3/3\n";
  EXPECT_TRUE(run.err.starts_with(bar_start)) << run.err;
  EXPECT_TRUE(run.err.ends_with(bar_end)) << run.err;
  // The bar is wiped before the error line, which stays whole.
  EXPECT_NE(run.err.find("\r\033[Ktessaroy-convert: " + folder / "b.imq" +
                         ": cannot open: No such file or directory\n"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("] 2/3"), std::string::npos);

  // One file: no bar, even on a terminal.
  const RunResult single = RunConvert({"-f", "pgm", folder / "a.imq"}, /*progress=*/true);
  EXPECT_EQ(single.code, kExitOk);
  EXPECT_EQ(single.err, "");
}

TEST(Batch, LongFilesAreReadOnlyUpToTheRasterSize) {
  ScratchFolder folder;
  std::vector<uint8_t> file = ReadBytes(SamplePath("F429A13.IMQ"));
  std::vector<uint8_t> longer = file;
  longer.resize(kRasterBytes, 0);
  longer.resize(kRasterBytes + 100000, 0xEE);  // never read
  WriteBytes(folder / "long.imq", longer);
  PictureBytes bytes;
  ASSERT_TRUE(ReadInputFile(folder / "long.imq", bytes).ok());
  EXPECT_EQ(bytes.size(), static_cast<size_t>(kRasterBytes));
  const RunResult run = RunConvert({"-f", "pgm", folder / "long.imq"});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_TRUE(PgmPicture(ReadBytes(folder / "long.pgm")) == DecodedSample());

  // A stream without a size is not a file to read.
  EXPECT_EQ(ReadInputFile("/dev/zero", bytes).reason(), "not a regular file");
  EXPECT_TRUE(bytes.empty());
}

// ---- The largest layouts ----------------------------------------------------------------

struct PngSource {
  const std::vector<uint8_t>* bytes;
  size_t at;
};

void ReadPngBytes(png_structp png, png_bytep data, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (length > source->bytes->size() - source->at) png_error(png, "the file ends early");
  std::memcpy(data, source->bytes->data() + source->at, length);
  source->at += length;
}

// No object with a destructor lives in this frame: a libpng error leaves it by longjmp.
bool ReadGreyRows(png_structp png, png_infop info, PngSource* source, std::vector<uint8_t>* grey,
                  png_uint_32* width, png_uint_32* height) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_read_fn(png, source, ReadPngBytes);
  png_set_user_limits(png, 0x7fffffff, 0x7fffffff);  // its default refuses a million rows
  png_read_info(png, info);
  *width = png_get_image_width(png, info);
  *height = png_get_image_height(png, info);
  if (png_get_bit_depth(png, info) != 8 || png_get_color_type(png, info) != PNG_COLOR_TYPE_GRAY ||
      png_get_interlace_type(png, info) != PNG_INTERLACE_NONE) {
    return false;
  }
  grey->resize(static_cast<size_t>(*width) * *height);
  for (png_uint_32 y = 0; y < *height; ++y) png_read_row(png, grey->data() + static_cast<size_t>(y) * *width, nullptr);
  png_read_end(png, nullptr);
  return true;
}

// The picture of an 8-bit grey PNG of any size, read by libpng; it must be width x height.
std::vector<uint8_t> AnySizePngPicture(const std::vector<uint8_t>& bytes, int32_t width, int32_t height) {
  std::vector<uint8_t> grey;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
  PngSource source{&bytes, 0};
  png_uint_32 w = 0;
  png_uint_32 h = 0;
  const bool read = info != nullptr && ReadGreyRows(png, info, &source, &grey, &w, &h);
  png_destroy_read_struct(&png, &info, nullptr);
  EXPECT_TRUE(read) << "libpng cannot read it as 8-bit grey";
  EXPECT_EQ(w, static_cast<png_uint_32>(width));
  EXPECT_EQ(h, static_cast<png_uint_32>(height));
  return read ? grey : std::vector<uint8_t>{};
}

struct LargestLayoutCase {
  const char* name;
  int32_t width;
  int32_t height;  // the most lines the decoder takes at this width
};

class LargestLayout : public ::testing::TestWithParam<LargestLayoutCase> {};

// The decoder takes any layout whose picture and BMP frame fit its buffers: at one sample
// a line that is 1,174,986 lines, past libpng's default limit of a million rows. PNG
// writes it as PGM does. The file is longer than the decoder reads, so its last lines are
// missing (a warning); the picture keeps its size.
TEST_P(LargestLayout, PngHoldsTheWholePicture) {
  const LargestLayoutCase& c = GetParam();
  ScratchFolder folder;
  tessaroy::testing::LayoutFixture fixture;
  fixture.width = c.width;
  fixture.height = c.height;
  fixture.suffix = 0;
  fixture.record_bytes = 64;
  fixture.raster.resize(static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
  for (size_t i = 0; i < fixture.raster.size(); ++i) fixture.raster[i] = static_cast<uint8_t>(i / 7 % 251);
  WriteBytes(folder / "tall.imq", tessaroy::testing::WriteLayoutImq(fixture));
  // One line more is refused by the decoder: these are the largest.
  fixture.height = c.height + 1;
  fixture.raster.resize(fixture.raster.size() + static_cast<size_t>(c.width), 0);
  WriteBytes(folder / "taller.imq", tessaroy::testing::WriteLayoutImq(fixture));

  const RunResult pgm = RunConvert({"-f", "pgm", folder / "tall.imq", folder / "taller.imq"});
  EXPECT_NE(pgm.err.find(folder / "taller.imq: "), std::string::npos) << pgm.err;
  EXPECT_FALSE(fs::exists(folder / "taller.pgm"));
  const std::vector<uint8_t> reference = PgmPicture(ReadBytes(folder / "tall.pgm"), c.width, c.height);
  ASSERT_EQ(reference.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height));

  const RunResult png = RunConvert({"-f", "png", folder / "tall.imq"});
  ASSERT_NE(png.code, kExitFailed) << png.err;
  EXPECT_EQ(png.err, pgm.err.substr(0, pgm.err.find('\n') + 1));
  EXPECT_TRUE(AnySizePngPicture(ReadBytes(folder / "tall.png"), c.width, c.height) == reference);
}

INSTANTIATE_TEST_SUITE_P(Widths, LargestLayout,
                         ::testing::Values(LargestLayoutCase{"OneSampleWide", 1, 1'174'986},
                                           LargestLayoutCase{"TwoSamplesWide", 2, 587'493}),
                         CaseName());

}  // namespace
}  // namespace tessaroy::cli::testing
