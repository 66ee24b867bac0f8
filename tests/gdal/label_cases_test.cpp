// Which labels give a picture, asked of every reader at once: real files with their label
// rewritten one way each, run through the decoder (DecodeImq and the rule CheckDecodable),
// the converter (--check, --index and every output format) and the GDAL driver, which
// must agree on every file. Legal spellings give the file's own picture; a picture the
// decoder does not read (other samples, another coding, a layout that cannot be used) is
// refused everywhere with a reason that names the keyword, never decoded as noise. What
// the PDS3 output writes of a label reads back the same, to a strict ODL reader, to our
// own label model and to GDAL's PDS driver.

#include <cpl_json.h>
#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/cli_test_util.h"
#include "decode/picture.h"
#include "gdal_test_util.h"
#include "support/child_process.h"
#include "support/param_names.h"
#include "support/relabel.h"
#include "support/strict_odl.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Label = std::vector<std::string>;
using testing::InsertBefore;
using testing::ReplaceStatement;

enum class Reading {
  kSampleItself,  // the sample's picture, facts and checksum, as if nothing were changed
  kSamePicture,   // the sample's picture and checksum; the facts the label now gives
  kOwnPicture,    // a picture of its own, the one the label names
  kRefused,       // no picture: the state word and a reason naming the keyword
};

struct Case {
  const char* name;
  const char* sample;  // in samples/; or a file in tests/data when `change` is empty
  std::function<void(Label& label)> change;
  Reading reading;
  const char* state;  // the --index state
  const char* says;   // kRefused: what the reason names
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr const char* kViking = "F429A13.IMQ";
constexpr const char* kVoyager = "C2064910.IMQ";

// A row whose one change is the statement of `record`'s keyword written as `record`.
Case Rewritten(const char* name, const char* sample, const std::string& record, Reading reading,
               const char* state = "ok", const char* says = "") {
  const size_t start = record.find_first_not_of(' ');
  const std::string keyword = record.substr(start, record.find(' ', start) - start);
  return {name, sample, [keyword, record](Label& l) { ReplaceStatement(l, keyword, record); }, reading, state, says};
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // END only as a statement: a line END inside quoted text or a comment line
      // beginning "end" left the CHECKSUM after it out of the label.
      {"EndLineInQuotedText", kViking,
       [](Label& l) { InsertBefore(l, "CHECKSUM", {" NOTE = \"THE FIRST LINE", "END", " THE THIRD LINE\""}); },
       Reading::kSampleItself, "ok", ""},
      {"CommentLineBeginningEnd", kViking,
       [](Label& l) { InsertBefore(l, "CHECKSUM", {"/* A COMMENT OVER TWO LINES,", "end OF IT */"}); },
       Reading::kSampleItself, "ok", ""},
      {"EndPaddedWithNuls", kViking, [](Label& l) { l.back() = std::string("END\0\0\0\0\0", 8); },
       Reading::kSampleItself, "ok", ""},
      {"EndThenCtrlZ", kViking, [](Label& l) { l.back() = "END\r\n\x1a"; }, Reading::kSampleItself, "ok", ""},
      // A GROUP gathers the file's own keywords.
      {"FactsInAGroup", kViking,
       [](Label& l) {
         InsertBefore(l, "DATA_SET_ID", {"GROUP = IDENTIFICATION"});
         InsertBefore(l, "/*          DESCRIPTION OF THE OBJECTS", {"END_GROUP = IDENTIFICATION"});
       },
       Reading::kSampleItself, "ok", ""},
      // Legal spellings of the layout.
      Rewritten("PointerAfterAFileName", kVoyager, "^IMAGE = (\"C2064910.IMQ\", 61)", Reading::kSampleItself),
      Rewritten("PointerAfterAFileNameInRecords", kVoyager, "^IMAGE = (\"C2064910.IMQ\", 61 <RECORDS>)",
                Reading::kSampleItself),
      // Record 61 begins at byte 5705; the rewritten record takes as many bytes as the
      // original (37 and a pad byte), so nothing after it moves.
      Rewritten("PointerInBytes", kVoyager, "^IMAGE = 5705 <BYTES>                ", Reading::kSampleItself),
      Rewritten("PointerAfterAFileNameInBytes", kVoyager, "^IMAGE = (\"C2064910.IMQ\",5705 <BYTES>)",
                Reading::kSampleItself),
      Rewritten("HistogramPointerAfterAFileName", kVoyager, "^ENCODING_HISTOGRAM = ('C2064910.IMQ', 57)",
                Reading::kSampleItself),
      Rewritten("SuffixInBytes", kVoyager, " LINE_SUFFIX_BYTES = 36 <BYTES>", Reading::kSampleItself),
      Rewritten("RecordBytesAsTheLongestRecord", kVoyager, "RECORD_BYTES = 700", Reading::kSampleItself),
      // A prefix is honoured: the picture is the 800 samples after it.
      {"LinePrefix", kVoyager,
       [](Label& l) { ReplaceStatement(l, "LINE_SUFFIX_BYTES", " LINE_PREFIX_BYTES = 36 <BYTES>"); },
       Reading::kOwnPicture, "ok", ""},
      // Values that must not reach a PDS3 label bare: times that name no moment or carry
      // a zone offset, reserved words. A day of the year is a moment.
      Rewritten("ThirtiethOfFebruary", kViking, "IMAGE_TIME = 1979-02-30T12:00:00Z", Reading::kSamePicture),
      Rewritten("MonthThirteen", kViking, "IMAGE_TIME = 1979-13-01T12:00:00Z", Reading::kSamePicture),
      Rewritten("DayOfYearZero", kViking, "EARTH_RECEIVED_TIME = 1979-000T12:00:00Z", Reading::kSamePicture),
      Rewritten("DayOfYear367", kViking, "IMAGE_TIME = 1979-367T12:00:00Z", Reading::kSamePicture),
      Rewritten("Hour25", kViking, "IMAGE_TIME = 1979-02-03T25:00:00Z", Reading::kSamePicture),
      Rewritten("Minute61", kViking, "EARTH_RECEIVED_TIME = 1979-02-03T12:61:00Z", Reading::kSamePicture),
      Rewritten("ZoneOffset", kViking, "EARTH_RECEIVED_TIME = 1977-08-22T09:07:52+05", Reading::kSamePicture),
      Rewritten("DayOfTheYear", kViking, "IMAGE_TIME = 1979-190T14:14:22Z", Reading::kSamePicture),
      {"ReservedWordsAsValues", kViking,
       [](Label& l) {
         ReplaceStatement(l, "GAIN_MODE_ID", "GAIN_MODE_ID = END");
         ReplaceStatement(l, "FLOOD_MODE_ID", "FLOOD_MODE_ID = OBJECT");
         ReplaceStatement(l, "OFFSET_MODE_ID", "OFFSET_MODE_ID = END_GROUP");
         ReplaceStatement(l, "FILTER_NAME", "FILTER_NAME = BEGIN_OBJECT");
         InsertBefore(l, "NOTE", {"MISSION_NAME = GROUP", "PRODUCER_ID = END_OBJECT"});
       },
       Reading::kSamePicture, "ok", ""},
      // Pictures the decoder does not read.
      Rewritten("SixteenBitSamples", kVoyager, " SAMPLE_BITS = 16", Reading::kRefused, "unsupported",
                "SAMPLE_BITS = 16"),
      Rewritten("SignedSamples", kViking, " SAMPLE_TYPE = INTEGER", Reading::kRefused, "unsupported",
                "SAMPLE_TYPE = INTEGER"),
      Rewritten("RealSamples", kVoyager, " SAMPLE_TYPE = IEEE_REAL", Reading::kRefused, "unsupported",
                "SAMPLE_TYPE = IEEE_REAL"),
      Rewritten("AnotherCoding", kViking, " ENCODING_TYPE = \"MOC-PRED-X-5\"", Reading::kRefused, "unsupported",
                "ENCODING_TYPE = MOC-PRED-X-5"),
      // ENCODING_TYPE beyond the first 64 KiB, after a long NOTE.
      {"AnotherCodingAfterALongNote", kViking,
       [](Label& l) {
         Label note = {"NOTE2 = \"" + std::string(70, 'X')};
         note.insert(note.end(), 1000, std::string(70, 'Y'));
         note.emplace_back("\"");
         InsertBefore(l, "DATA_SET_ID", note);
         ReplaceStatement(l, "ENCODING_TYPE", " ENCODING_TYPE = \"MOC-PRED-X-5\"");
       },
       Reading::kRefused, "unsupported", "ENCODING_TYPE = MOC-PRED-X-5"},
      {"ForeignVariableRecords", "foreign/moc_variable_records.imq", nullptr, Reading::kRefused, "unsupported",
       "ENCODING_TYPE = MOC-PRED-X-5"},
      // A layout of its own that cannot be used: no Viking fallback outside a Viking label.
      Rewritten("UnusableVoyagerLayout", kVoyager, " LINES = 0", Reading::kRefused, "bad-layout", "LINES = 0"),
      Rewritten("PictureTooLargeForTheDecoder", kVoyager, " LINES = 9000", Reading::kRefused, "bad-layout",
                "larger than"),
  };
  return cases;
}

const char* const kFormats[] = {"bmp", "png", "pgm", "pds", "fits", "tiff"};

// The converter as a user runs it: the program, in a process of its own.
testing::ChildResult Convert(const std::vector<std::string>& args) {
  testing::ChildResult run = testing::RunChild(TESSAROY_CONVERT_PATH, args);
  EXPECT_TRUE(run.setup_failure.empty() && !run.timed_out && run.signal == 0)
      << run.setup_failure << " signal " << run.signal << "\n" << run.err;
  return run;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// The --index row of `path`, its file name left out.
std::string IndexRow(const std::string& path) {
  const testing::ChildResult index = Convert({"--index", path});
  const std::vector<std::string> lines = cli::testing::Lines(index.out);
  EXPECT_EQ(lines.size(), 2u) << index.out << index.err;
  if (lines.size() < 2 || !lines[1].starts_with(path + ",")) return "(no row)";
  return lines[1].substr(path.size());
}

// The label of a PDS3 file the converter wrote, up to and with END and its line end.
std::string PdsLabelText(const std::vector<uint8_t>& file) {
  const std::string_view text(reinterpret_cast<const char*>(file.data()), file.size());
  const size_t end = text.find("\r\nEND\r\n");
  EXPECT_NE(end, std::string::npos);
  return std::string(text.substr(0, end == std::string::npos ? 0 : end + 7));
}

// The same label read by our own reader, line by line.
LabelModel PdsLabelModel(const std::vector<uint8_t>& file) {
  const std::string text = PdsLabelText(file);
  std::vector<std::string> records;
  for (size_t at = 0; at < text.size();) {
    const size_t next = text.find("\r\n", at) + 2;
    records.push_back(text.substr(at, next - at));
    at = next;
  }
  return LabelModel::FromRecords(records);
}

// The PDS3 file the converter wrote for `picture`: a label a strict ODL reader takes, whose
// keywords from the source label our reader reads back as the source gives them, then the
// samples. GDAL's PDS driver reads the same picture and values from it.
void CheckPdsOutput(const std::string& path, const Picture& picture) {
  const std::vector<uint8_t> bytes = testing::ReadBytes(path);
  const std::string text = PdsLabelText(bytes);
  const testing::OdlReading strict = testing::ReadOdlStrictly(text);
  ASSERT_TRUE(strict.ok) << strict.error << "\n" << text;
  const LabelModel back = PdsLabelModel(bytes);
  // The source's own keywords the label carries: all but those of the file's records,
  // which it writes for itself.
  std::vector<const LabelStatement*> carried;
  for (const LabelStatement& written : back.statements()) {
    const LabelStatement* source = picture.label.Find(written.keyword);
    const bool structure = written.keyword == "OBJECT" || written.keyword == "END_OBJECT";
    if (written.object != -1 || structure || source == nullptr || written.keyword.find("RECORD") != std::string::npos ||
        written.keyword.front() == '^') {
      continue;
    }
    carried.push_back(source);
    EXPECT_EQ(written.value, source->value) << written.keyword;
    EXPECT_EQ(written.unit, source->unit) << written.keyword;
  }
  EXPECT_GE(carried.size(), 10u);
  // The samples' mask as the source gives it (Viking's lowest bit carries nothing).
  const LabelStatement* source_mask = picture.label.FindInObject("IMAGE", "SAMPLE_BIT_MASK");
  const LabelStatement* mask = back.FindInObject("IMAGE", "SAMPLE_BIT_MASK");
  ASSERT_TRUE(source_mask != nullptr && mask != nullptr);
  EXPECT_EQ(mask->value, source_mask->value);
  const LabelStatement* label_records = back.Find("LABEL_RECORDS");
  ASSERT_TRUE(label_records != nullptr && label_records->integer);
  const size_t samples_at = static_cast<size_t>(*label_records->integer) * static_cast<size_t>(picture.width);
  ASSERT_EQ(bytes.size(), samples_at + picture.samples.size());
  EXPECT_TRUE(std::equal(picture.samples.begin(), picture.samples.end(), bytes.begin() + static_cast<ptrdiff_t>(samples_at)));

  const testing::Messages quiet;
  const GDALDatasetUniquePtr pds = testing::OpenRaster(path);
  ASSERT_NE(pds, nullptr);
  EXPECT_STREQ(pds->GetDriver()->GetDescription(), "PDS");
  ASSERT_EQ(pds->GetRasterXSize(), picture.width);
  ASSERT_EQ(pds->GetRasterYSize(), picture.height);
  EXPECT_TRUE(testing::Pixels(*pds) == picture.samples);
  // GDAL's reading of the label: every identifier, time and text as the source gives it
  // (GDAL keeps a symbol's quotes, and numbers as numbers).
  char** json = pds->GetMetadata("json:PDS");
  ASSERT_TRUE(json != nullptr && json[0] != nullptr);
  CPLJSONDocument document;
  ASSERT_TRUE(document.LoadMemory(json[0]));
  for (const LabelStatement* source : carried) {
    if (source->kind == LabelValueKind::kIdentifier || source->kind == LabelValueKind::kDateTime ||
        source->kind == LabelValueKind::kText) {
      EXPECT_EQ(document.GetRoot().GetString(source->keyword, "(none)"), source->value) << source->keyword;
    }
  }
}

class LabelCase : public ::testing::TestWithParam<Case> {};

TEST_P(LabelCase, EveryReaderAgrees) {
  const Case& c = GetParam();
  const cli::testing::ScratchFolder folder;
  const std::string path = folder / "relabelled.imq";
  std::vector<uint8_t> file;
  std::vector<uint8_t> original;
  if (!c.change) {
    file = testing::ReadBytes(testing::TestDataPath(c.sample));
  } else {
    original = testing::ReadBytes(testing::SamplePath(c.sample));
    file = testing::Relabelled(original, {c.name, c.change});
  }
  testing::WriteBytes(path, file);

  // The decoder, and the rule on the label alone.
  const Result<Picture> got = DecodeImq(file);
  const LabelAndLayout label = ReadImqLabel(file);
  const Status rule = CheckDecodable(label.label, label.layout_problem);
  const bool refused = c.reading == Reading::kRefused;
  ASSERT_EQ(got.ok(), !refused) << (got.ok() ? "a picture" : got.status().reason());
  EXPECT_EQ(rule.ok(), !refused);
  if (refused) {
    EXPECT_EQ(got.status().word(), c.state);
    EXPECT_EQ(rule.word(), c.state);
    EXPECT_NE(got.status().reason().find(c.says), std::string::npos) << got.status().reason();
  } else {
    EXPECT_TRUE(got->problems.empty()) << got->problems.front().sentence;
  }

  // The converter: --check, --index and every output format.
  const testing::ChildResult check = Convert({"--check", path});
  EXPECT_TRUE(IndexRow(path).ends_with(std::string(",") + c.state));
  if (refused) {
    EXPECT_EQ(check.exit_code, 1);
    EXPECT_NE(check.err.find(path + ": " + got.status().reason()), std::string::npos) << check.err;
  } else {
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_NE(check.out.find("sample sum " + std::to_string(got->sample_sum)), std::string::npos) << check.out;
  }
  if (c.reading == Reading::kSampleItself || c.reading == Reading::kSamePicture) {
    const std::string original_path = folder / "original.imq";
    testing::WriteBytes(original_path, original);
    const Result<Picture> expected = DecodeImq(original);
    ASSERT_TRUE(expected.ok());
    EXPECT_TRUE(got->samples == expected->samples);
    EXPECT_EQ(check.out, Replaced(Convert({"--check", original_path}).out, original_path, path));
    if (c.reading == Reading::kSampleItself) {
      EXPECT_EQ(IndexRow(path), IndexRow(original_path));
    }
  }
  for (const char* format : kFormats) {
    SCOPED_TRACE(format);
    const std::string out = folder / (std::string("out.") + format);
    const testing::ChildResult convert = Convert({"-f", format, "-o", out, path});
    EXPECT_EQ(convert.exit_code, refused ? 1 : 0) << convert.err;
    EXPECT_EQ(std::filesystem::exists(out), !refused);
    if (refused) {
      EXPECT_NE(convert.err.find(got.status().reason()), std::string::npos) << convert.err;
    }
    if (!refused && std::string(format) == "pds") CheckPdsOutput(out, *got);
    // FITS carries the image time as DATE-OBS (read here by GDAL's FITS driver) exactly
    // when the PDS3 label writes it bare, as a time.
    if (!refused && std::string(format) == "fits") {
      const LabelStatement* time = got->label.Find("IMAGE_TIME");
      ASSERT_NE(time, nullptr);
      const GDALDatasetUniquePtr fits = testing::OpenRaster(out);
      ASSERT_NE(fits, nullptr);
      const LabelModel pds = PdsLabelModel(testing::ReadBytes(folder / "out.pds"));
      const LabelStatement* written = pds.Find("IMAGE_TIME");
      ASSERT_NE(written, nullptr);
      EXPECT_EQ(fits->GetMetadataItem("DATE-OBS") != nullptr, written->kind == LabelValueKind::kDateTime)
          << time->value;
    }
  }

  // The GDAL driver: the same picture, or none. A file it takes for its own fails with the
  // file and the reason; one coded otherwise is not its own, and is declined.
  const testing::MemoryFile in_gdal("relabelled.imq", file);
  const char* const only_ours[] = {"IMQ", nullptr};
  const bool identified = GDALIdentifyDriverEx(in_gdal.path().c_str(), GDAL_OF_RASTER, only_ours, nullptr) != nullptr;
  const testing::Messages messages;
  const GDALDatasetUniquePtr dataset = testing::OpenRaster(in_gdal.path());
  if (refused) {
    EXPECT_TRUE(dataset == nullptr || std::string(dataset->GetDriver()->GetDescription()) != "IMQ");
    if (identified) {
      EXPECT_EQ(messages.Of(CE_Failure), std::vector<std::string>{in_gdal.path() + ": " + got.status().reason()});
    } else {
      EXPECT_NE(std::string(c.says).find("ENCODING_TYPE"), std::string::npos) << "declined";
    }
  } else {
    EXPECT_TRUE(identified);
    ASSERT_NE(dataset, nullptr);
    EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "IMQ");
    ASSERT_EQ(dataset->GetRasterXSize(), got->width);
    ASSERT_EQ(dataset->GetRasterYSize(), got->height);
    EXPECT_TRUE(testing::Pixels(*dataset) == got->samples);
    EXPECT_TRUE(messages.list().empty()) << messages.list().front().text;
  }
}

INSTANTIATE_TEST_SUITE_P(Labels, LabelCase, ::testing::ValuesIn(Cases()), testing::CaseName());

}  // namespace
}  // namespace tessaroy
