// What the PDS3 and FITS writers carry of a source label reads back as the label says it:
// the PDS3 label through a strict ODL reader and our own, the FITS header through
// cfitsio. Each case below is one the writers fuzz target found.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "cli/science_formats.h"
#include "decode/label_model.h"
#include "support/param_names.h"
#include "support/strict_odl.h"

namespace tessaroy::cli {
namespace {

using tessaroy::testing::CaseName;

// The origin of a picture whose source label has `lines` between its version line and END.
PictureOrigin OriginOf(const std::vector<std::string>& lines, const std::string& name = "C1234567.IMQ") {
  std::vector<std::string> records = {"PDS_VERSION_ID = PDS3"};
  records.insert(records.end(), lines.begin(), lines.end());
  records.emplace_back("END");
  return LabelOrigin(LabelModel::FromRecords(records), name);
}

// The PDS3 label of a 16 x 2 picture up to and with END, and its records.
struct WrittenPds {
  std::string text;
  std::vector<std::string> records;
};

WrittenPds WritePds(const PictureOrigin& origin) {
  const std::string label = PdsLabel(16, 2, 0, origin);
  WrittenPds written;
  const size_t end = label.rfind("\r\nEND\r\n");
  EXPECT_NE(end, std::string::npos);
  written.text = label.substr(0, end + 7);
  for (size_t at = 0; at < written.text.size();) {
    const size_t next = written.text.find("\r\n", at) + 2;
    written.records.push_back(written.text.substr(at, next - at));
    at = next;
  }
  return written;
}

struct CarriedCase {
  const char* name;
  std::string line;  // in the source label
  std::string keyword;
  // How our reader reads the PDS3 label's statement; kNone: the label has none.
  LabelValueKind kind;
  std::string value;
  std::string unit;
};

const CarriedCase kCarriedCases[] = {
    // A unit after a whole set or sequence stays with it (it was dropped).
    {"SequenceWithUnit", "WINDOW = (1, 2) <KM>", "WINDOW", LabelValueKind::kText, "(1, 2) <KM>", ""},
    {"SetWithUnit", "BANDS = {3, 4} <NM>", "BANDS", LabelValueKind::kText, "{3, 4} <NM>", ""},
    {"SequenceWithoutUnit", "WINDOW = (1, 2)", "WINDOW", LabelValueKind::kText, "(1, 2)", ""},
    {"RealWithUnits", "EXPOSURE_DURATION = 1.5 <SECONDS>", "EXPOSURE_DURATION", LabelValueKind::kReal, "1.5",
     "SECONDS"},
    {"NumberWithOddUnit", "GAIN = 3 <A B>", "GAIN", LabelValueKind::kText, "3 <A B>", ""},
    {"Symbol", "IMAGE_ID = 'A.B'", "IMAGE_ID", LabelValueKind::kSymbol, "A.B", ""},
    {"BasedInteger", "MASK = 2#1111#", "MASK", LabelValueKind::kInteger, "2#1111#", ""},
    // A radix with a leading zero is no ODL radix (it was written bare, and a strict
    // reader refused the label).
    {"BasedIntegerWithPaddedRadix", "MASK = 02#11#", "MASK", LabelValueKind::kText, "02#11#", ""},
    {"BasedIntegerWithPaddedRadixAndUnit", "MASK = 08#17# <DN>", "MASK", LabelValueKind::kText, "08#17# <DN>", ""},
    // Only keywords ODL allows: no underscore at the end or doubled, one namespace at most
    // (they were written, and a strict reader refused the label).
    {"KeywordEndingInUnderscore", "MISSION_PHASE_ = CRUISE", "MISSION_PHASE_", LabelValueKind::kNone, "", ""},
    {"KeywordWithDoubledUnderscore", "MISSION__PHASE = CRUISE", "MISSION__PHASE", LabelValueKind::kNone, "", ""},
    {"KeywordWithTwoNamespaces", "VGR:ISS:GAIN = 3", "VGR:ISS:GAIN", LabelValueKind::kNone, "", ""},
    {"KeywordWithEmptyNamespace", "VGR: = 3", "VGR:", LabelValueKind::kNone, "", ""},
    {"KeywordInANamespace", "VGR:GAIN = 3", "VGR:GAIN", LabelValueKind::kInteger, "3", ""},
    // A reserved word is no keyword (BEGIN_OBJECT opens an object to strict readers).
    {"KeywordBeginObject", "BEGIN_OBJECT = HISTORY", "BEGIN_OBJECT", LabelValueKind::kNone, "", ""},
};

class PdsCarries : public ::testing::TestWithParam<CarriedCase> {};

TEST_P(PdsCarries, WhatAStrictReaderAndOursReadBack) {
  const CarriedCase& c = GetParam();
  const WrittenPds pds = WritePds(OriginOf({"TARGET_NAME = IO", c.line}));
  const testing::OdlReading strict = testing::ReadOdlStrictly(pds.text);
  ASSERT_TRUE(strict.ok) << strict.error << "\n" << pds.text;
  const LabelModel back = LabelModel::FromRecords(pds.records);
  ASSERT_NE(back.Find("TARGET_NAME"), nullptr);
  const LabelStatement* s = back.Find(c.keyword);
  if (c.kind == LabelValueKind::kNone) {
    EXPECT_EQ(s, nullptr) << pds.text;
    return;
  }
  ASSERT_NE(s, nullptr) << pds.text;
  EXPECT_EQ(s->kind, c.kind);
  EXPECT_EQ(s->value, c.value);
  EXPECT_EQ(s->unit, c.unit);
}

INSTANTIATE_TEST_SUITE_P(Cases, PdsCarries, ::testing::ValuesIn(kCarriedCases), CaseName());

// cfitsio's reading of a string card of the FITS file written for `origin`.
std::optional<std::string> FitsStringOf(const PictureOrigin& origin, const char* key) {
  const std::vector<uint8_t> raster(4, 7);
  std::optional<std::string> read;
  const Status written = EncodeFits(raster, 2, 2, origin, [&](std::span<const uint8_t> bytes) {
    size_t size = bytes.size();
    void* memory = std::malloc(size);
    std::memcpy(memory, bytes.data(), size);
    fitsfile* f = nullptr;
    int status = 0;
    ffomem(&f, "written.fits", READONLY, &memory, &size, 0, nullptr, &status);
    char* value = nullptr;
    ffgkls(f, key, &value, nullptr, &status);
    if (status == 0) read = value;
    int free_status = 0;
    if (value != nullptr) fffree(value, &free_status);
    ffclos(f, &free_status);
    std::free(memory);
    return Status::Ok();
  });
  EXPECT_TRUE(written.ok()) << written.reason();
  return read;
}

struct FitsCase {
  const char* name;
  std::string target;  // TARGET_NAME as the label quotes it
  std::string read;    // OBJECT as cfitsio reads it
};

const std::string kLong = "A TARGET NAME LONGER THAN ONE FITS CARD HOLDS, SO THAT IT GOES ON IN CONTINUE CARDS";

const FitsCase kFitsCases[] = {
    {"Short", "IO'S PELE", "IO'S PELE"},
    {"Long", kLong, kLong},
    // Blanks at the end made a last CONTINUE card of blanks, read back as '&'.
    {"LongEndingInBlanks", kLong + std::string(70, ' '), kLong},
    // Quotes in a continued value: cfitsio padded pieces with blanks, or never finished.
    {"LongWithAQuote", "IO'S " + kLong, "IO\"S " + kLong},
    {"LongRunOfQuotes", std::string(65, '\''), std::string(65, '"')},
    {"ManyQuotes", std::string(32, '\'') + "A" + std::string(32, '\'') + "A" + std::string(32, '\'') + "A",
     std::string(32, '"') + "A" + std::string(32, '"') + "A" + std::string(32, '"') + "A"},
};

class FitsCarries : public ::testing::TestWithParam<FitsCase> {};

TEST_P(FitsCarries, WhatCfitsioReadsBack) {
  const FitsCase& c = GetParam();
  // The label quotes the name with double quotes, so the single ones stay as they are.
  const PictureOrigin origin = OriginOf({"TARGET_NAME = \"" + c.target + "\""});
  ASSERT_EQ(origin.facts.target, c.target);
  EXPECT_EQ(FitsStringOf(origin, "OBJECT"), std::optional<std::string>(c.read));
}

INSTANTIATE_TEST_SUITE_P(Cases, FitsCarries, ::testing::ValuesIn(kFitsCases), CaseName());

// The PDS3 and FITS writers judge an image time alike: FITS carries it as DATE-OBS (a day
// of the year as month and day) exactly when the PDS3 label writes it bare as a time.
TEST(ImageTime, BothWritersJudgeItAlike) {
  struct Case {
    const char* time;
    const char* date_obs;  // nullptr: none
  };
  for (const Case& c : {Case{"1977-08-20T19:19:31Z", "1977-08-20T19:19:31"},
                        Case{"1989-06-05T08:54:48.125", "1989-06-05T08:54:48.125"},
                        Case{"1979-190T14:14:22Z", "1979-07-09T14:14:22"},
                        Case{"1980-366T23:59:59", "1980-12-31T23:59:59"},
                        Case{"1977-08-20", "1977-08-20"},
                        Case{"1979-02-30T12:00:00Z", nullptr},
                        Case{"1979-13-01T12:00:00Z", nullptr},
                        Case{"1979-000T12:00:00Z", nullptr},
                        Case{"1979-367T12:00:00Z", nullptr},
                        Case{"1979-02-03T25:00:00Z", nullptr},
                        Case{"1979-02-03T12:61:00Z", nullptr},
                        Case{"1977-08-22T09:07:52+05", nullptr},
                        Case{"\"SOMETIME IN 1977\"", nullptr}}) {
    SCOPED_TRACE(c.time);
    const PictureOrigin origin = OriginOf({std::string("IMAGE_TIME = ") + c.time});
    const std::optional<std::string> fits = FitsStringOf(origin, "DATE-OBS");
    EXPECT_EQ(fits, c.date_obs == nullptr ? std::nullopt : std::optional<std::string>(c.date_obs));
    const WrittenPds pds = WritePds(origin);
    const testing::OdlReading strict = testing::ReadOdlStrictly(pds.text);
    ASSERT_TRUE(strict.ok) << strict.error << "\n" << pds.text;
    const LabelModel written = LabelModel::FromRecords(pds.records);
    const LabelStatement* back = written.Find("IMAGE_TIME");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind == LabelValueKind::kDateTime, c.date_obs != nullptr) << pds.text;
    EXPECT_EQ(back->value, origin.facts.image_time);
  }
}

// A reserved word as a value is read as a statement by strict readers (they were written
// bare): it goes out as text, the same word.
TEST(ReservedWords, GoOutAsText) {
  for (const char* word : {"OBJECT", "GROUP", "END_OBJECT", "end_group", "BEGIN_OBJECT", "BEGIN_GROUP", "END"}) {
    SCOPED_TRACE(word);
    const WrittenPds pds = WritePds(OriginOf({std::string("GAIN_MODE_ID = ") + word, "TARGET_NAME = IO"}));
    const testing::OdlReading strict = testing::ReadOdlStrictly(pds.text);
    ASSERT_TRUE(strict.ok) << strict.error << "\n" << pds.text;
    const LabelModel back = LabelModel::FromRecords(pds.records);
    const LabelStatement* s = back.Find("GAIN_MODE_ID");
    ASSERT_NE(s, nullptr) << pds.text;
    EXPECT_EQ(s->kind, LabelValueKind::kText);
    EXPECT_EQ(s->value, word);
    EXPECT_NE(back.Find("TARGET_NAME"), nullptr);
  }
}

// SAMPLE_BIT_MASK as the source gives it while the samples are its own; all 8 bits when
// it gives none, one that is no 8-bit mask, or the samples were processed.
TEST(SampleBitMask, CarriedAsTheSourceGivesIt) {
  struct Case {
    const char* source;  // the IMAGE object's statement, "" for none
    bool processed;
    const char* written;
  };
  for (const Case& c : {Case{"SAMPLE_BIT_MASK = 2#11111110#", false, "2#11111110#"},
                        Case{"SAMPLE_BIT_MASK = 16#7F#", false, "16#7F#"},
                        Case{"SAMPLE_BIT_MASK = 2#11111110#", true, "2#11111111#"},
                        Case{"", false, "2#11111111#"},
                        Case{"SAMPLE_BIT_MASK = 2#111111111111#", false, "2#11111111#"},
                        Case{"SAMPLE_BIT_MASK = 02#1110#", false, "2#11111111#"},
                        Case{"SAMPLE_BIT_MASK = 'ALL'", false, "2#11111111#"}}) {
    SCOPED_TRACE(c.source);
    std::vector<std::string> lines = {"OBJECT = IMAGE", " LINES = 2"};
    if (*c.source != '\0') lines.emplace_back(c.source);
    lines.emplace_back("END_OBJECT = IMAGE");
    PictureOrigin origin = OriginOf(lines);
    if (c.processed) {
      Picture picture;
      picture.label = LabelModel::FromRecords(origin.label_lines);
      origin = MakePictureOrigin(picture, "C1234567.IMQ", FilterSwitches{1}, 0, 0);
      ASSERT_FALSE(origin.processing.empty());
    }
    const WrittenPds pds = WritePds(origin);
    ASSERT_TRUE(testing::ReadOdlStrictly(pds.text).ok) << pds.text;
    const LabelModel written = LabelModel::FromRecords(pds.records);
    const LabelStatement* mask = written.FindInObject("IMAGE", "SAMPLE_BIT_MASK");
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->value, c.written);
  }
}

}  // namespace
}  // namespace tessaroy::cli
