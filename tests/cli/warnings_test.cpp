// Voyager pictures through the converter, and what it says of damaged and foreign files:
// each converted as the viewer shows it, one warning line naming it, and exit status 3.
#include <string>
#include <vector>

#include "cli_test_util.h"
#include "render/image_state.h"
#include "support/damage.h"
#include "support/param_names.h"
#include "support/sha256.h"
#include "support/voyager_samples.h"

namespace tessaroy::cli::testing {
namespace {

using tessaroy::testing::Bytes;
using tessaroy::testing::CaseName;

// Returns a buffer of its own on each call, so the damage functions below work on a copy and the
// sample on disk stays intact.
Bytes Sample(const char* name) { return ReadBytes(SamplePath(name)); }

// ---- The Voyager samples ----------------------------------------------------------------

using VoyagerCase = tessaroy::testing::VoyagerSample;

// Has the same name as the struct in tessaroy::testing, which is why the tests name the parameter
// type through the alias VoyagerCase.
class VoyagerSample : public ::testing::TestWithParam<VoyagerCase> {};

// PGM and PNG are the decoded picture; the BMP is the viewer's frame byte for byte.
TEST_P(VoyagerSample, ConvertsCleanlyToItsOwnSize) {
  const VoyagerCase& c = GetParam();
  ScratchFolder folder;
  for (const std::string format : {"pgm", "png", "bmp"}) {
    const std::string output = folder / ("out." + format);
    const RunResult run = RunConvert({"-f", format, "-o", output, SamplePath(c.file)});
    // Stops the whole test, later formats included, because there would be no output file worth
    // reading.
    ASSERT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    const Bytes written = ReadBytes(output);
    if (format == "bmp") {
      ImageState state;
      state.PrepareLoad();
      Bytes frame;
      // The span is only a view of the frame, so its bytes are copied inside the callback for the
      // comparison afterwards. Just the first BmpFileSize(800, 800) bytes are taken; f must hold
      // at least that many.
      ASSERT_TRUE(state.LoadDisplay(DecodedPicture(Sample(c.file)), nullptr, [&](std::span<const uint8_t> f) {
                         frame.assign(f.begin(), f.begin() + static_cast<std::ptrdiff_t>(BmpFileSize(800, 800)));
                       }).ok());
      EXPECT_TRUE(written == frame) << "BMP differs from the viewer's frame";
      // The picture taken out of the BMP must have the same hash as those from PGM and PNG, so one
      // reference value ties all three formats together.
      EXPECT_EQ(tessaroy::testing::Sha256Hex(BmpPicture(written, 800, 800)), c.sha256);
    } else {
      const Bytes picture = format == "pgm" ? PgmPicture(written, 800, 800) : PngPicture(written, 800, 800);
      EXPECT_EQ(tessaroy::testing::Sha256Hex(picture), c.sha256) << format;
    }
  }
}

// A missing CHECKSUM is no failure and no warning: the status is kExitOk, and the computed sum is
// still printed for the user.
TEST_P(VoyagerSample, CheckSaysTheLabelHasNoChecksum) {
  const VoyagerCase& c = GetParam();
  const RunResult run = RunConvert({"--check", SamplePath(c.file)});
  EXPECT_EQ(run.code, kExitOk);
  EXPECT_EQ(run.out, SamplePath(c.file) + ": the label has no CHECKSUM (sample sum " + std::to_string(c.sum) + ")\n");
  EXPECT_EQ(run.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    Samples, VoyagerSample,
    ::testing::ValuesIn(tessaroy::testing::kVoyagerSamples),
    CaseName());

// ---- Damaged and foreign files ----------------------------------------------------------

struct WarningCase {
  const char* name;
  // A function rather than the bytes, so that the sample is read and damaged when the case runs
  // and not while the static table is being set up.
  Bytes (*file)();
  int32_t width;  // of the picture written
  int32_t height;
  // Several problems of one file are joined with "; " into this single text.
  std::string warning;  // the text after "warning: "; a trailing "..." matches any rest
};

Bytes VikingCut() { return tessaroy::testing::Cut(Sample("F429A13.IMQ"), 219'915); }
// Shared by the warning table, the batch test and the --check test, which expect 427 of 800 lines
// from it; moving the cut changes the expected texts there.
Bytes VoyagerCut() { return tessaroy::testing::Cut(Sample("C2064910.IMQ"), 159'021); }
Bytes VoyagerRecordZeroed() { return tessaroy::testing::ZeroRecord(Sample("c0896631.imq"), 500); }
Bytes VoyagerRecordHalved() { return tessaroy::testing::HalveRecord(Sample("c0896631.imq"), 500); }
// The new value is as long as the old one ("800" and "0x8"), as in the other label edits here, so
// no byte after it moves and only the label's meaning changes.
Bytes VoyagerLinesNotANumber() {
  return tessaroy::testing::EditLabel(Sample("c3495731.imq"), "LINES                           = 800",
                                      "LINES                           = 0x8");
}
// The same kind of edit as VoyagerLinesNotANumber with the other outcome: a Viking label falls
// back to the Viking layout with a warning, while the Voyager file is refused.
Bytes VikingLinesNotANumber() {
  return tessaroy::testing::EditLabel(Sample("F429A13.IMQ"), "LINES                           = 1056",
                                      "LINES                           = 0x10");
}
Bytes VoyagerOtherEncoding() {
  return tessaroy::testing::EditLabel(Sample("c3495731.imq"), "= HUFFMAN_FIRST_DIFFERENCE", "= HUFFMAN_THIRD_DIFFERENCE");
}
Bytes VoyagerNineBitSamples() {
  return tessaroy::testing::EditLabel(Sample("c3495731.imq"), "SAMPLE_BITS                     = 8",
                                      "SAMPLE_BITS                     = 9");
}

// The cut Viking file reports two problems because its label has a CHECKSUM that the shortened
// picture no longer meets; the cut Voyager file has none to compare and reports one. Files without
// a PDS label are still converted, at the Viking size of 1204 x 1056.
const WarningCase kWarningCases[] = {
    {"VikingCut", VikingCut, 1204, 1056,
     "the file ends before the last image line (420 of 1056 lines); the sample sum 139289308 differs from the "
     "label's CHECKSUM 138608864"},
    {"VoyagerCut", VoyagerCut, 800, 800, "the file ends before the last image line (427 of 800 lines)"},
    {"VoyagerRecordZeroed", VoyagerRecordZeroed, 800, 800, "1 of 800 image records are longer than their line"},
    {"VoyagerRecordHalved", VoyagerRecordHalved, 800, 800, "1 of 800 image records are shorter than their line"},
    // A Viking label's pictures keep the classic reading, whatever layout the label names.
    {"VikingLayoutUnusable", VikingLinesNotANumber, 1204, 1056,
     "the label's image layout is not usable (LINES is not a whole number); the Viking layout was used instead"},
    {"TextRenamed", tessaroy::testing::TextFile, 1204, 1056, "the file has no PDS label; ..."},
    {"PngRenamed", tessaroy::testing::ForeignPng, 1204, 1056, "the file has no PDS label; ..."},
};

class DamagedFile : public ::testing::TestWithParam<WarningCase> {};

TEST_P(DamagedFile, IsConvertedWithOneWarningLineAndStatusThree) {
  const WarningCase& c = GetParam();
  ScratchFolder folder;
  WriteBytes(folder / "damaged.imq", c.file());
  // Without -o the picture is written beside the input as damaged.pgm, which is read back at the
  // end.
  const RunResult run = RunConvert({"-f", "pgm", folder / "damaged.imq"});
  EXPECT_EQ(run.code, kExitWarnings);
  EXPECT_EQ(run.out, "");
  const std::string prefix = "tessaroy-convert: " + folder / "damaged.imq" + ": warning: ";
  // One line per file, even for VikingCut with its two problems. This must hold before the text is
  // compared, since the prefix comparison below would not notice extra lines.
  ASSERT_EQ(Lines(run.err).size(), 1u) << run.err;
  // The three dots are dropped and the rest is compared as a prefix: "the file has no PDS label;
  // ..." requires everything up to and including the blank after the semicolon.
  if (c.warning.ends_with("...")) {
    EXPECT_TRUE(run.err.starts_with(prefix + c.warning.substr(0, c.warning.size() - 3))) << run.err;
  } else {
    EXPECT_EQ(run.err, prefix + c.warning + "\n");
  }
  // Converted all the same, at the size the decode gave.
  EXPECT_EQ(PgmPicture(ReadBytes(folder / "damaged.pgm"), c.width, c.height).size(),
            static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
}

INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, ::testing::ValuesIn(kWarningCases), CaseName());

// A label that declares a picture the decoder does not read: the file is refused, by a
// conversion and by --check alike, with one line naming it and why, and nothing written.
struct RefusedCase {
  const char* name;
  Bytes (*file)();
  // The full text after the file name. No "warning: " stands before it, which sets a refusal apart
  // from a damaged file that is still converted.
  std::string reason;
};

const RefusedCase kRefusedCases[] = {
    {"VoyagerLayoutUnusable", VoyagerLinesNotANumber, "the label's image layout cannot be used: LINES is not a whole number"},
    {"OtherEncoding", VoyagerOtherEncoding,
     "ENCODING_TYPE = HUFFMAN_THIRD_DIFFERENCE: only pictures coded as HUFFMAN_FIRST_DIFFERENCE can be decoded"},
    {"NineBitSamples", VoyagerNineBitSamples, "SAMPLE_BITS = 9: only 8-bit samples can be decoded"},
};

class RefusedFile : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, IsNamedWithTheReasonAndNothingIsWritten) {
  const RefusedCase& c = GetParam();
  ScratchFolder folder;
  WriteBytes(folder / "foreign.imq", c.file());
  const std::string line = "tessaroy-convert: " + folder / "foreign.imq" + ": " + c.reason + "\n";
  // The first entry spells out its type so that the element type of the list can be deduced; the
  // plain braces after it are then converted to the same vector type. --label is refused like the
  // rest, although it asks for no picture.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"-f", "pgm", folder / "foreign.imq"}, {"-f", "bmp", folder / "foreign.imq"},
        {"--check", folder / "foreign.imq"}, {"--label", folder / "foreign.imq"}}) {
    SCOPED_TRACE(args.front());
    const RunResult run = RunConvert(args);
    EXPECT_EQ(run.code, kExitFailed);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, line);
  }
  // Looked at after all four commands, so an output or leftover temporary file from any of them
  // would show up beside the input.
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"foreign.imq"});
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedFile, ::testing::ValuesIn(kRefusedCases), CaseName());

// A batch ends with the gravest status of its files: a failure over a warning, a warning
// over success; every line names its file.
struct BatchCase {
  const char* name;
  std::vector<std::string> files;  // "good", "good2", "cut" or "missing", in this order on the command line
  int code;
  // One line for each damaged or missing file and none for a good one, so {"cut", "missing",
  // "good"} gives 2.
  size_t error_lines;
};

class BatchStatus : public ::testing::TestWithParam<BatchCase> {};

TEST_P(BatchStatus, IsTheGravestOfItsFiles) {
  const BatchCase& c = GetParam();
  ScratchFolder folder;
  // All three files are written for every case, whether it names them or not; missing.imq is
  // deliberately left out so that opening it fails.
  WriteBytes(folder / "good.imq", Sample("c3495731.imq"));
  WriteBytes(folder / "good2.imq", Sample("F429A13.IMQ"));
  WriteBytes(folder / "cut.imq", VoyagerCut());
  std::vector<std::string> args = {"-f", "pgm", "-j", "2"};
  for (const std::string& f : c.files) args.push_back(folder / (f + ".imq"));
  const RunResult run = RunConvert(args);
  EXPECT_EQ(run.code, c.code) << run.err;
  const std::vector<std::string> lines = Lines(run.err);
  EXPECT_EQ(lines.size(), c.error_lines) << run.err;
  for (const std::string& line : lines) {
    // Accepts the two kinds of line in either order. A line about good.imq or good2.imq matches
    // neither and fails the test.
    const bool names_a_file = line.starts_with("tessaroy-convert: " + folder / "cut.imq" + ": warning: ") ||
                              line.starts_with("tessaroy-convert: " + folder / "missing.imq" + ": cannot open");
    EXPECT_TRUE(names_a_file) << line;
  }
}

// In the last case the good file comes after the damaged and the missing one, so a status taken
// from the last file alone would be caught.
INSTANTIATE_TEST_SUITE_P(Table, BatchStatus,
                         ::testing::Values(BatchCase{"AllClean", {"good", "good2"}, kExitOk, 0},
                                           BatchCase{"OneDamaged", {"good", "cut"}, kExitWarnings, 1},
                                           BatchCase{"DamagedAndMissing", {"cut", "missing", "good"}, kExitFailed, 2}),
                         CaseName());

// --check says the same of a damaged file: the sum on its line, the other problems on a
// warning line; a differing CHECKSUM is still a failed check.
TEST(CheckDamaged, VikingCutFailsTheCheckAndWarnsOfTheCut) {
  // A conversion puts both problems on one warning line; here the sum goes to out as the result of
  // the check and only the cut goes to err. The failed check outranks the warning in the status.
  ScratchFolder folder;
  WriteBytes(folder / "cut.imq", VikingCut());
  const RunResult run = RunConvert({"--check", folder / "cut.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  EXPECT_EQ(run.out, folder / "cut.imq" + ": sample sum 139289308 differs from CHECKSUM 138608864\n");
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "cut.imq" +
                         ": warning: the file ends before the last image line (420 of 1056 lines)\n");
}

// With no CHECKSUM in the label there is nothing to fail, so the cut alone sets the status to
// kExitWarnings.
TEST(CheckDamaged, VoyagerCutIsCheckedWithAWarning) {
  ScratchFolder folder;
  WriteBytes(folder / "cut.imq", VoyagerCut());
  const RunResult run = RunConvert({"--check", folder / "cut.imq"});
  EXPECT_EQ(run.code, kExitWarnings);
  // Only the start is compared, as the sum of the shortened picture is not fixed here.
  EXPECT_TRUE(run.out.starts_with(folder / "cut.imq" + ": the label has no CHECKSUM (sample sum ")) << run.out;
  EXPECT_EQ(run.err, "tessaroy-convert: " + folder / "cut.imq" +
                         ": warning: the file ends before the last image line (427 of 800 lines)\n");
  EXPECT_EQ(folder.Entries(), std::vector<std::string>{"cut.imq"}) << "--check wrote a file";
}

TEST(Help, DocumentsTheWarningStatus) {
  const RunResult run = RunConvert({"--help"});
  EXPECT_EQ(run.code, kExitOk);
  // The words, wherever the help's lines happen to break them.
  std::string words;
  for (const char c : run.out) {
    const bool blank = c == ' ' || c == '\n';
    // Each run of blanks and line ends becomes one blank, and those at the very start are dropped:
    // "checked\n    but" is stored as "checked but", so the sentence is found however it is
    // wrapped or indented.
    if (!blank) {
      words += c;
    } else if (!words.empty() && words.back() != ' ') {
      words += ' ';
    }
  }
  EXPECT_NE(words.find("3 when every file was converted or checked but some with warnings"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("Voyager"), std::string::npos);
}

}  // namespace
}  // namespace tessaroy::cli::testing
