// The descriptive facts of a label, as the Inspector, the folder table and the outputs
// that carry them show them.

#include "decode/label_facts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "decode/visible_text.h"
#include "decode/picture.h"
#include "support/decoded_file.h"
#include "support/label_fixture.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

LabelModel LabelOf(const char* sample) { return testing::Decoded(testing::ReadBytes(testing::SamplePath(sample))).label; }

using testing::WithLabel;

TEST(LabelFacts, OfTheSamples) {
  struct Expected {
    const char* file;
    const char* spacecraft;
    const char* target;
    const char* image_id;
    const char* time;
    const char* orbit;
    const char* instrument;
    const char* filter;
    const char* exposure;
    const char* note;
  };
  for (const Expected& e : {
           Expected{"F429A13.IMQ", "VIKING_ORBITER_1", "MARS", "429A13", "1977-08-20T19:19:31Z", "429",
                    "VISUAL_IMAGING_SUBSYSTEM_CAMERA_A", "MINUS_BLUE", "0.016970",
                    "HIGH RESOLUTION STEREO SEQUENCE"},
           Expected{"C2064910.IMQ", "VOYAGER_2", "EUROPA", "1183J2-001", "1979-07-09T14:14:22Z", "",
                    "NARROW_ANGLE_CAMERA", "VIOLET", "0.4800", nullptr},
           // A note over two lines comes out as one, its first line longer than the Info
           // list shows.
           Expected{"c0896631.imq", "VOYAGER_2", "NEPTUNE", "0369N2-081", "1989-06-05T08:54:48Z", "",
                    "NARROW_ANGLE_CAMERA", "CLEAR", "2.8800",
                    "ROUTINE MULTISPECTRAL ATMOSPHERIC LONGITUDE COVERAGE 5 FRAME"},
           Expected{"c3495731.imq", "VOYAGER_1", "S_RINGS", "0815S1+000", "1980-11-13T10:34:10Z", "",
                    "WIDE_ANGLE_CAMERA", "CLEAR", "2.8800", "WA MOSAIC OF EAST ANSA"}}) {
    SCOPED_TRACE(e.file);
    const LabelFacts f = ReadLabelFacts(LabelOf(e.file));
    EXPECT_EQ(f.spacecraft, e.spacecraft);
    EXPECT_EQ(f.target, e.target);
    EXPECT_EQ(f.image_id, e.image_id);
    EXPECT_EQ(f.image_time, e.time);
    EXPECT_EQ(f.orbit, e.orbit);
    EXPECT_EQ(f.instrument, e.instrument);
    EXPECT_EQ(f.filter, e.filter);
    EXPECT_EQ(f.exposure, e.exposure);
    EXPECT_EQ(f.exposure_unit, "SECONDS");
    if (e.note) {
      EXPECT_EQ(f.note, e.note);
    }
  }
}

TEST(LabelFacts, OnlyOutsideObjectsAndFirstOfEach) {
  const LabelFacts f = ReadLabelFacts(WithLabel({
      "TARGET_NAME = MARS",
      "OBJECT = IMAGE",
      " TARGET_NAME = NOT_THIS",
      " FILTER_NAME = NOR_THIS",
      "END_OBJECT = IMAGE",
      "TARGET_NAME = NOT_THE_SECOND",
      "FILTER_NAME = 'GREEN' /* a comment */",
      "EXPOSURE_DURATION = 12",
      "NOTE = \"A /* NOT A COMMENT */ NOTE\"",
      "END",
      "IMAGE_ID = AFTER_END",
  }));
  EXPECT_EQ(f.target, "MARS");
  EXPECT_EQ(f.filter, "GREEN");
  EXPECT_EQ(f.exposure, "12");
  EXPECT_EQ(f.exposure_unit, "");
  EXPECT_EQ(f.note, "A /* NOT A COMMENT */ NOTE");
  EXPECT_EQ(f.image_id, "");  // after END nothing is label
  EXPECT_EQ(f.spacecraft, "");
}

TEST(LabelFacts, AnUnclosedNoteKeepsWhatThereIs) {
  const LabelFacts f = ReadLabelFacts(WithLabel({"NOTE = \"FIRST LINE", "  SECOND LINE"}));
  EXPECT_EQ(f.note, "FIRST LINE SECOND LINE");
}

TEST(LabelFacts, AnyQuotedValueMayGoOnOverLines) {
  const LabelFacts f = ReadLabelFacts(WithLabel({"INSTRUMENT_NAME = \"A LONG", "  CAMERA NAME\"",
                                                  "TARGET_NAME = 'IO'", "END"}));
  EXPECT_EQ(f.instrument, "A LONG CAMERA NAME");
  EXPECT_EQ(f.target, "IO");
}

TEST(LabelFacts, NoLabelNoFacts) {
  const LabelFacts f = ReadLabelFacts(LabelModel{});
  EXPECT_EQ(f.spacecraft, "");
  EXPECT_EQ(f.note, "");
}

// Facts holding control bytes or bytes that are not UTF-8 are shown as the converter
// prints them; the numbers worked out from them stay as they are.
TEST(LabelFacts, VisibleAsTheConverterPrintsThem) {
  const LabelFacts read = ReadLabelFacts(WithLabel({
      "IMAGE_ID = '42\x1b]0;X\x07" "A13'",
      "TARGET_NAME = \"M\x01RS\"",
      "FILTER_NAME = 'CL\xe9" "AR'",
      "SPACECRAFT_NAME = VIKING_ORBITER_1",
      "EXPOSURE_DURATION = 0.5 <SECONDS>",
      "END",
  }));
  const LabelFacts shown = VisibleFacts(read);
  EXPECT_EQ(shown.image_id, "42^[]0;X^GA13");
  EXPECT_EQ(shown.target, "M^ARS");
  EXPECT_EQ(shown.filter, "CL\\xe9AR");
  EXPECT_EQ(shown.spacecraft, "VIKING_ORBITER_1");
  for (const std::string* text : {&shown.image_id, &shown.target, &shown.filter}) {
    EXPECT_EQ(*text, VisibleText(*text)) << *text;
  }
  ASSERT_TRUE(shown.exposure_seconds.has_value());
  EXPECT_EQ(shown.exposure_seconds->value, 0.5);
  EXPECT_EQ(shown.exposure, "0.5");
}

// The keywords another label carries along: outside objects, in label order, their
// comments dropped, quoted values without their quotes and joined over lines.
TEST(LabelKeywords, OutsideObjectsWithQuotedValuesJoined) {
  const std::vector<LabelStatement> k = TopLevelKeywords(WithLabel({
      "^IMAGE = 12",
      "TARGET_NAME = MARS /* a comment */",
      "OBJECT = IMAGE",
      " LINES = 3",
      "END_OBJECT = IMAGE",
      "IMAGE_ID = '429A13'",
      "NOTE = \"FIRST LINE",
      "  IN NOTE = NOT A KEYWORD",
      "  LAST /* TEXT */ LINE\"",
      "OBJECT = TABLE",
      " OBJECT = COLUMN",
      "  NAME = X",
      " END_OBJECT",
      " ROWS = 1",
      "END_OBJECT = TABLE",
      "FILTER_NAME = CLEAR",
      "END",
      "IMAGE_TIME = AFTER_END",
  }));
  ASSERT_EQ(k.size(), 5u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"^IMAGE", "12"}, {"TARGET_NAME", "MARS"}, {"IMAGE_ID", "429A13"},
      {"NOTE", "FIRST LINE IN NOTE = NOT A KEYWORD LAST /* TEXT */ LINE"}, {"FILTER_NAME", "CLEAR"}};
  for (size_t i = 0; i < k.size(); ++i) {
    EXPECT_EQ(k[i].keyword, expected[i].first);
    EXPECT_EQ(k[i].value, expected[i].second);
  }
  EXPECT_EQ(k[0].kind, LabelValueKind::kInteger);
  EXPECT_EQ(k[1].kind, LabelValueKind::kIdentifier);
  EXPECT_EQ(k[2].kind, LabelValueKind::kSymbol);
  EXPECT_EQ(k[3].kind, LabelValueKind::kText);
}

// A symbol stands on one line, so an unclosed one ends with its line; a text may go on
// over lines, so an unclosed one takes the rest of the label.
TEST(LabelKeywords, UnclosedQuotes) {
  const std::vector<LabelStatement> symbol =
      TopLevelKeywords(WithLabel({"NOTE = 'OPEN", "  TARGET_NAME = MARS", "END"}));
  ASSERT_EQ(symbol.size(), 2u);
  EXPECT_EQ(symbol[0].value, "OPEN");
  EXPECT_EQ(symbol[1].value, "MARS");
  const std::vector<LabelStatement> text =
      TopLevelKeywords(WithLabel({"NOTE = \"OPEN", "  TARGET_NAME = MARS", "END"}));
  ASSERT_EQ(text.size(), 1u);
  EXPECT_EQ(text[0].value, "OPEN TARGET_NAME = MARS END");
}

// The exposure in seconds, worked out once for every view and output, whatever the case of
// its unit.
TEST(LabelFacts, ExposureInSeconds) {
  struct Case {
    const char* value;
    const char* seconds;  // nullptr: none
    double number;
  };
  for (const Case& c : {Case{"0.016970 <SECONDS>", "0.016970", 0.01697}, Case{"0.4800 <seconds>", "0.4800", 0.48},
                        Case{"0.4800", "0.4800", 0.48}, Case{"2 <sec>", "2", 2}, Case{"1.5E-3 <S>", "1.5E-3", 0.0015},
                        Case{"12.5 <MILLISECONDS>", "0.0125", 0.0125}, Case{"1500 <Msec>", "1.500", 1.5},
                        Case{"3 <ms>", "0.003", 0.003}, Case{"2E3 <MS>", "2", 2},
                        Case{"12.5 <MINUTES>", nullptr, 0}, Case{"-5 <MILLISECONDS>", nullptr, 0},
                        Case{"FAST", nullptr, 0}, Case{"\"0.5\"", nullptr, 0}, Case{"1E999 <SECONDS>", nullptr, 0}}) {
    SCOPED_TRACE(c.value);
    const LabelFacts f = ReadLabelFacts(WithLabel({std::string("EXPOSURE_DURATION = ") + c.value, "END"}));
    if (c.seconds == nullptr) {
      EXPECT_FALSE(f.exposure_seconds.has_value());
      continue;
    }
    ASSERT_TRUE(f.exposure_seconds.has_value());
    EXPECT_EQ(f.exposure_seconds->text, c.seconds);
    EXPECT_DOUBLE_EQ(f.exposure_seconds->value, c.number);
  }
}

// The one judge of times for every writer: what names a moment, and its parts.
TEST(LabelTime, PartsOfAMoment) {
  struct Case {
    const char* text;
    bool date, time;
    int year, month, day, hour, minute, second;
    const char* fraction;
  };
  for (const Case& c : {Case{"1977-08-20T19:19:31Z", true, true, 1977, 8, 20, 19, 19, 31, ""},
                        Case{"1989-06-05T08:54:48.123", true, true, 1989, 6, 5, 8, 54, 48, "123"},
                        Case{"1977-08-20", true, false, 1977, 8, 20, 0, 0, 0, ""},
                        Case{"19:19", false, true, 0, 0, 0, 19, 19, 0, ""},
                        Case{"1977-08-20t19:19Z", true, true, 1977, 8, 20, 19, 19, 0, ""},
                        // A day of the year as its month and day.
                        Case{"1979-190T14:14:22Z", true, true, 1979, 7, 9, 14, 14, 22, ""},
                        Case{"1979-001", true, false, 1979, 1, 1, 0, 0, 0, ""},
                        Case{"1979-365", true, false, 1979, 12, 31, 0, 0, 0, ""},
                        Case{"1980-060", true, false, 1980, 2, 29, 0, 0, 0, ""},
                        Case{"1980-366", true, false, 1980, 12, 31, 0, 0, 0, ""},
                        Case{"1980-02-29T23:00:00", true, true, 1980, 2, 29, 23, 0, 0, ""},
                        Case{"2000-02-29T23:00:00", true, true, 2000, 2, 29, 23, 0, 0, ""}}) {
    SCOPED_TRACE(c.text);
    const std::optional<LabelTime> t = ReadLabelTime(c.text);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->has_date, c.date);
    EXPECT_EQ(t->has_time, c.time);
    EXPECT_EQ(t->year, c.year);
    EXPECT_EQ(t->month, c.month);
    EXPECT_EQ(t->day, c.day);
    EXPECT_EQ(t->hour, c.hour);
    EXPECT_EQ(t->minute, c.minute);
    EXPECT_EQ(t->second, c.second);
    EXPECT_EQ(t->fraction, c.fraction);
  }
}

TEST(LabelTime, NothingForNoMoment) {
  for (const char* text : {"UNKNOWN", "1977-13-20T19:19:31Z", "1977-00-20", "1977-08-00", "1977-08-20T19:19:31.Z",
                           "1977-08-20T19:19:31Zjunk",
                           // Days of the year 0, 366 outside a leap year, 367.
                           "1979-000", "1979-366", "1979-367T00:00:00",
                           // Only moments that were: no 30th or 31st of February, no 29th
                           // outside a leap year, no hour 24 or 25, minute 60 or 61, second 60.
                           "1979-02-30T12:00:00Z", "1979-02-31T23:00:00", "1979-02-29T23:00:00",
                           "1900-02-29T23:00:00", "1977-04-31T00:00:00", "1977-08-20T24:00:00",
                           "1979-02-03T25:00:00Z", "1979-02-03T12:61:00Z", "12:60", "1977-08-20T23:59:60",
                           // PDS3 times are UTC: one with a zone offset is none.
                           "1977-08-22T09:07:52+05", "09:07-07:30"}) {
    EXPECT_FALSE(ReadLabelTime(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace tessaroy
