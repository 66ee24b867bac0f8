// What the report says of the real files and of damaged and foreign copies of them: the
// four samples come out clean, every copy does not.

#include "decode/file_report.h"

#include <gtest/gtest.h>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/decoded_file.h"
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "support/damage.h"
#include "support/imq_writer.h"
#include "support/param_names.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::Bytes;
using testing::Cut;
using testing::EditLabel;
using testing::ForeignPng;
using testing::HalveRecord;
using testing::LengthenRecord;
using testing::TextFile;
using testing::ZeroRecord;

// Checks which problems the decoder reports for a file, and in which words. Most cases start from
// the bytes of a real sample, apply at most one or two kinds of damage, and pass the result to
// DecodeImq. When a picture comes back, MakeFileReport turns it into kind, size and problems,
// which are compared with a table row or with exact sentences. When none comes back, the status
// must carry the reason and a short word, with or without a carry-over from an earlier file. The
// cases share no state, since each one reads or builds its own bytes.
Bytes Sample(const char* name) { return testing::ReadBytes(testing::SamplePath(name)); }

// One row of the report table. The file is held as a function, so its bytes are built when the
// case runs and not when the table is set up. An empty word list means that the report must be
// clean.
struct ReportCase {
  const char* name;
  std::function<Bytes()> file;
  ImageKind kind;
  int32_t width;
  int32_t height;
  std::vector<std::string> words;
};

// Keeps the order of the problems and any repeats, so comparing the result with a row's words
// checks order and number as well as presence. A cut Viking file must say truncated before
// checksum-mismatch.
std::vector<std::string> Words(const FileReport& report) {
  std::vector<std::string> words;
  for (const FileProblem& p : report.problems) words.emplace_back(ProblemWord(p.kind));
  return words;
}

class FileReports : public ::testing::TestWithParam<ReportCase> {};

// Damage alone must not cost the picture: each row has to decode, and the report then says what is
// wrong. A failed decode ends the case at once, because the report is made from the picture.
TEST_P(FileReports, NameWhatIsWrong) {
  const ReportCase& c = GetParam();
  const Result<Picture> picture = DecodeImq(c.file());
  ASSERT_TRUE(picture.ok()) << picture.status().reason();
  const FileReport report = MakeFileReport(*picture);
  EXPECT_EQ(report.kind, c.kind);
  EXPECT_EQ(report.width, c.width);
  EXPECT_EQ(report.height, c.height);
  EXPECT_EQ(Words(report), c.words) << ProblemSummary(report);
  EXPECT_EQ(report.clean(), c.words.empty());
  // The picture carries the same problems as the report.
  EXPECT_EQ(report.problems.size(), picture->problems.size());
  // ProblemSummary puts "; " behind a sentence when another follows, so a full stop at its end
  // would land in the middle of the summary.
  for (const FileProblem& p : report.problems) {
    EXPECT_FALSE(p.sentence.empty());
    EXPECT_NE(p.sentence.back(), '.') << "sentences end without a full stop: " << p.sentence;
  }
}

// The IMAGE object's LINES in the Viking sample's label.
constexpr const char* kVikingLines = "LINES                           = 1056";

constexpr auto kVo1 = ImageKind::kVikingOrbiter1;
constexpr auto kVg1 = ImageKind::kVoyager1;
constexpr auto kVg2 = ImageKind::kVoyager2;
// The kind expected when the label is not recognised. The picture still has a size: the Voyager
// file with its SFDU header altered stays 800 x 800, while the renamed PNG and text files come out
// as 1204 x 1056.
constexpr auto kNot = ImageKind::kNotPds;

// The label edits swap text for text of the same length, as 1056 for 1O56 with a letter O, so the
// bytes behind them keep their offsets and only the label's meaning changes. The Viking rows with
// damaged lines expect checksum-mismatch beside the damage itself, while the Voyager rows do not.
INSTANTIATE_TEST_SUITE_P(
    Table, FileReports,
    ::testing::Values(
        // The samples are clean.
        ReportCase{"VikingSample", [] { return Sample("F429A13.IMQ"); }, kVo1, 1204, 1056, {}},
        ReportCase{"EuropaSample", [] { return Sample("C2064910.IMQ"); }, kVg2, 800, 800, {}},
        ReportCase{"NeptuneSample", [] { return Sample("c0896631.imq"); }, kVg2, 800, 800, {}},
        ReportCase{"SaturnRingsSample", [] { return Sample("c3495731.imq"); }, kVg1, 800, 800, {}},
        // Cut copies.
        ReportCase{"VikingCutInTheLines", [] { return Cut(Sample("F429A13.IMQ"), 219'915); }, kVo1, 1204, 1056,
                   {"truncated", "checksum-mismatch"}},
        ReportCase{"VikingCutInItsLastLine", [] { return Cut(Sample("F429A13.IMQ"), 439'730); }, kVo1, 1204, 1056,
                   {"truncated", "checksum-mismatch"}},
        ReportCase{"VoyagerCutInTheLines", [] { return Cut(Sample("C2064910.IMQ"), 159'021); }, kVg2, 800, 800,
                   {"truncated"}},
        // Damaged records.
        ReportCase{"VikingRecordZeroed", [] { return ZeroRecord(Sample("F429A13.IMQ"), 1800); }, kVo1, 1204, 1056,
                   {"long-records", "checksum-mismatch"}},
        ReportCase{"VoyagerRecordHalved", [] { return HalveRecord(Sample("c0896631.imq"), 500); }, kVg2, 800, 800,
                   {"short-records"}},
        ReportCase{"VoyagerRecordZeroed", [] { return ZeroRecord(Sample("c0896631.imq"), 500); }, kVg2, 800, 800,
                   {"long-records"}},
        ReportCase{"VoyagerFramingLost", [] { return LengthenRecord(Sample("C2064910.IMQ"), 500); }, kVg2, 800, 800,
                   {"truncated", "long-records"}},
        // Damaged labels.
        ReportCase{"VikingChecksumChanged",
                   [] { return EditLabel(Sample("F429A13.IMQ"), "= 138608864", "= 138608865"); }, kVo1, 1204, 1056,
                   {"checksum-mismatch"}},
        ReportCase{"VikingChecksumNotANumber",
                   [] { return EditLabel(Sample("F429A13.IMQ"), "= 138608864", "= 1386O8864"); }, kVo1, 1204, 1056,
                   {"checksum-mismatch"}},
        // A Viking label whose layout cannot be used keeps the classic reading, and says so.
        ReportCase{"VikingLinesNotANumber", [] { return EditLabel(Sample("F429A13.IMQ"), kVikingLines, "LINES                           = 1O56"); },
                   kVo1, 1204, 1056, {"bad-layout"}},
        ReportCase{"VoyagerWithoutItsSfduHeader",
                   [] { return EditLabel(Sample("c0896631.imq"), "NJPL1I00PDS", "NJPL1I00XXX"); }, kNot, 800, 800,
                   {"no-label"}},
        // Foreign files.
        ReportCase{"PngRenamed", ForeignPng, kNot, 1204, 1056, {"no-label", "truncated", "long-records"}},
        ReportCase{"TextRenamed", TextFile, kNot, 1204, 1056, {"no-label", "truncated", "long-records"}}),
    testing::CaseName());

TEST(FileReport, LabelFieldsOfTheSamples) {
  struct Expected {
    const char* file;
    ImageKind kind;
    const char* target;
    const char* time;
  };
  // The failure messages name the sample, and the checks are not fatal, so one wrong field does
  // not hide those of the samples after it.
  for (const Expected& e :
       {Expected{"F429A13.IMQ", ImageKind::kVikingOrbiter1, "MARS", "1977-08-20T19:19:31Z"},
        Expected{"C2064910.IMQ", ImageKind::kVoyager2, "EUROPA", "1979-07-09T14:14:22Z"},
        Expected{"c0896631.imq", ImageKind::kVoyager2, "NEPTUNE", "1989-06-05T08:54:48Z"},
        Expected{"c3495731.imq", ImageKind::kVoyager1, "S_RINGS", "1980-11-13T10:34:10Z"}}) {
    const FileReport report = MakeFileReport(testing::Decoded(Sample(e.file)));
    EXPECT_EQ(report.kind, e.kind) << e.file;
    EXPECT_EQ(report.target, e.target) << e.file;
    EXPECT_EQ(report.image_time, e.time) << e.file;
  }
}

// The numbers and sentences a reader of the warning sees.
TEST(FileReport, SentencesCarryTheNumbers) {
  // The same cut as the table's VikingCutInTheLines row, here checked for its figures and wording.
  const Picture d = testing::Decoded(Cut(Sample("F429A13.IMQ"), 219'915));
  const FileReport report = MakeFileReport(d);
  // Fatal, because the lines below index into the problems.
  ASSERT_EQ(report.problems.size(), 2u);
  const FileProblem& cut = report.problems[0];
  // The line count comes from the picture itself, so the test ties report and picture together
  // without fixing how many lines survive the cut.
  EXPECT_EQ(cut.found, d.LinesInFile());
  EXPECT_EQ(cut.expected, 1056);
  EXPECT_EQ(cut.sentence, "the file ends before the last image line (" + std::to_string(d.LinesInFile()) +
                              " of 1056 lines)");
  const FileProblem& sum = report.problems[1];
  EXPECT_EQ(sum.expected, 138'608'864);
  // The sum found is taken from the report, so this fixes the wording and the label's value, not
  // the sum computed from the damaged picture.
  EXPECT_EQ(sum.sentence, "the sample sum " + std::to_string(sum.found) +
                              " differs from the label's CHECKSUM 138608864");

  // Two faults in one file: 0x56 has four characters like 1056, so the cut falls at the same place
  // as above, and the layout problem must come first of the three.
  const FileReport layout =
      MakeFileReport(testing::Decoded(Cut(EditLabel(Sample("F429A13.IMQ"), kVikingLines, "LINES                           = 0x56"), 219'915)));
  ASSERT_EQ(layout.problems.size(), 3u);
  EXPECT_EQ(layout.problems[0].sentence,
            "the label's image layout is not usable (LINES is not a whole number); the Viking layout was used "
            "instead");
  // The two extra characters are the separator, which shows that the summary goes on after the
  // first sentence.
  EXPECT_EQ(ProblemSummary(layout).substr(0, layout.problems[0].sentence.size() + 2),
            layout.problems[0].sentence + "; ");
}


// A file that gives no picture says why, in the words the converter and the viewer share:
// nothing in it, no label at all, or a label whose histogram gives no code.
struct NoPictureCase {
  const char* name;
  std::function<Bytes()> file;
  const char* reason;  // the start of the reason
  const char* word;
};

class NoPicture : public ::testing::TestWithParam<NoPictureCase> {};

// Decodes the same bytes twice, first alone and then with a carry-over, and wants the same reason
// both times.
TEST_P(NoPicture, SaysWhy) {
  const NoPictureCase& c = GetParam();
  const Bytes file = c.file();
  const Result<Picture> picture = DecodeImq(file);
  ASSERT_FALSE(picture.ok());
  const std::string& reason = picture.status().reason();
  EXPECT_TRUE(reason.starts_with(c.reason)) << reason;
  EXPECT_EQ(picture.status().word(), c.word);
  // Only these rows are compared with NoPictureReason, which works from the file size and the
  // label. The copy into a string makes this compare text and not pointers.
  if (std::string(c.word) == "bad-histogram") {
    EXPECT_EQ(reason, NoPictureReason(static_cast<int64_t>(file.size()), LabelModel::FromFile(file)));
  }
  // The viewer's carried-over decode gives the same reason, after a picture too.
  CarryOver carry;
  // Fills the carry-over with a good picture first, so the failing file has something earlier that
  // it must not return as its own.
  ASSERT_TRUE(DecodeImq(Sample("c0896631.imq"), carry).ok());
  const Result<Picture> carried = DecodeImq(file, carry);
  ASSERT_FALSE(carried.ok());
  EXPECT_EQ(carried.status().reason(), reason);
}

// The whole text file and PNG decode to a damaged picture in the table above; only their short
// cuts fail here. LINES = 0 fails for this Voyager label, whereas an unusable LINES in the Viking
// label falls back to the Viking layout.
INSTANTIATE_TEST_SUITE_P(
    Table, NoPicture,
    ::testing::Values(
        NoPictureCase{"Empty", [] { return Bytes{}; }, "the file is empty", "bad-histogram"},
        NoPictureCase{"SmallText", [] { return Cut(TextFile(), 300); }, "the file has no PDS label", "bad-histogram"},
        NoPictureCase{"SmallPng", [] { return Cut(ForeignPng(), 200); }, "the file has no PDS label", "bad-histogram"},
        NoPictureCase{"Zeros", [] { return Bytes(5000, 0); }, "the file has no PDS label", "bad-histogram"},
        NoPictureCase{"LabelWithoutCounts", [] { return testing::CompactImq(12, {}, 3); },
                      "no usable encoding histogram", "bad-histogram"},
        // A label that names a layout of its own that cannot be used gives no picture.
        NoPictureCase{"VoyagerCutBeforeTheImage", [] { return Cut(Sample("c3495731.imq"), 4000); },
                      "the label's image layout cannot be used: ^IMAGE", "bad-layout"},
        NoPictureCase{"VoyagerLinesZero", [] { return EditLabel(Sample("C2064910.IMQ"), "= 800", "= 000"); },
                      "the label's image layout cannot be used: LINES = 0", "bad-layout"}),
    testing::CaseName());

}  // namespace
}  // namespace tessaroy
