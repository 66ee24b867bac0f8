// The label read by the rules of PDS labels: keywords in any case, values of every ODL
// form, quoted text over lines, objects, comments, END, and any byte inside a value.

#include "decode/label_model.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/imq_writer.h"
#include "support/param_names.h"

namespace tessaroy {
namespace {

using Kind = LabelValueKind;

struct ValueCase {
  const char* name;
  std::vector<std::string> records;
  const char* keyword;  // looked up at the top level
  Kind kind;
  std::string value;
  std::string unit;
};

class LabelValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(LabelValue, IsReadAsOdlReadsIt) {
  const ValueCase& c = GetParam();
  const LabelModel label = LabelModel::FromRecords(c.records);
  const LabelStatement* s = label.Find(c.keyword);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->kind, c.kind);
  EXPECT_EQ(s->value, c.value);
  EXPECT_EQ(s->unit, c.unit);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, LabelValue,
    ::testing::Values(
        ValueCase{"Integer", {"LINES = 800"}, "LINES", Kind::kInteger, "800", ""},
        ValueCase{"SignedInteger", {"X = -7"}, "X", Kind::kInteger, "-7", ""},
        ValueCase{"BasedInteger", {"SAMPLE_BIT_MASK = 2#11111110#"}, "SAMPLE_BIT_MASK", Kind::kInteger, "2#11111110#", ""},
        ValueCase{"Real", {"IMAGE_NUMBER = 20649.10 /*FLIGHT DATA SUBSYSTEM (FDS)*/"}, "IMAGE_NUMBER", Kind::kReal,
                  "20649.10", ""},
        ValueCase{"RealWithExponent", {"X = -1.5E-3"}, "X", Kind::kReal, "-1.5E-3", ""},
        ValueCase{"RealWithUnit", {"EXPOSURE_DURATION = 0.016970 <SECONDS>"}, "EXPOSURE_DURATION", Kind::kReal,
                  "0.016970", "SECONDS"},
        ValueCase{"PointerInBytes", {"^IMAGE = 2401 <BYTES>"}, "^IMAGE", Kind::kInteger, "2401", "BYTES"},
        ValueCase{"DateTime", {"IMAGE_TIME = 1977-08-20T19:19:31Z"}, "IMAGE_TIME", Kind::kDateTime,
                  "1977-08-20T19:19:31Z", ""},
        ValueCase{"DayOfYear", {"T = 1977-232T19:19:31.250"}, "T", Kind::kDateTime, "1977-232T19:19:31.250", ""},
        ValueCase{"Identifier", {"SPACECRAFT_NAME = VIKING_ORBITER_1"}, "SPACECRAFT_NAME", Kind::kIdentifier,
                  "VIKING_ORBITER_1", ""},
        ValueCase{"Symbol", {"IMAGE_ID = '1183J2-001'"}, "IMAGE_ID", Kind::kSymbol, "1183J2-001", ""},
        ValueCase{"Text", {"NOTE = \"A /* NOT A COMMENT */ NOTE\""}, "NOTE", Kind::kText, "A /* NOT A COMMENT */ NOTE",
                  ""},
        ValueCase{"TextOverLines", {"NOTE = \"FIRST  ", "   SECOND", "", "  THIRD\" /* done */"}, "NOTE", Kind::kText,
                  "FIRST SECOND THIRD", ""},
        ValueCase{"Set", {"S = {A, 'B',", "  3}"}, "S", Kind::kSet, "{A, 'B',   3}", ""},
        ValueCase{"Sequence", {"^IMAGE = (\"F429A13.IMQ\", 12)"}, "^IMAGE", Kind::kSequence,
                  "(\"F429A13.IMQ\", 12)", ""},
        ValueCase{"NotOdl", {"ID = 12ABC"}, "ID", Kind::kOther, "12ABC", ""},
        ValueCase{"TwoWords", {"TARGET_NAME = MARS AND PHOBOS"}, "TARGET_NAME", Kind::kOther, "MARS AND PHOBOS", ""},
        ValueCase{"NothingAfterTheEquals", {"CHECKSUM ="}, "CHECKSUM", Kind::kOther, "", ""},
        // How the label is written does not change what it says.
        ValueCase{"LowerCaseKeyword", {"lines = 800"}, "LINES", Kind::kInteger, "800", ""},
        ValueCase{"CrLfEnds", {"LINES = 800\r\n"}, "LINES", Kind::kInteger, "800", ""},
        ValueCase{"LfEnds", {"LINES = 800\n"}, "LINES", Kind::kInteger, "800", ""},
        ValueCase{"PastColumn78", {std::string(74, ' ') + "LINES = 800"}, "LINES", Kind::kInteger, "800", ""},
        ValueCase{"TabsAndNoBlanks", {"\tLINES=800\t"}, "LINES", Kind::kInteger, "800", ""},
        // A NUL or control byte is a byte of the value, not the end of a line.
        ValueCase{"NulInASymbol", {std::string("IMAGE_ID = '1183J2\0-001'", 24), "TARGET_NAME = EUROPA"}, "IMAGE_ID",
                  Kind::kSymbol, std::string("1183J2\0-001", 11), ""},
        ValueCase{"NulInAText", {std::string("NOTE = \"A\0B\x01\"", 13), "TARGET_NAME = EUROPA"}, "NOTE", Kind::kText,
                  std::string("A\0B\x01", 4), ""},
        // Records are the lines: a CR or LF inside one is a byte of its value too.
        ValueCase{"CrInsideARecord", {"NOTE = 'FINE\rCHECKSUM = 1'", "CHECKSUM = 2"}, "NOTE", Kind::kSymbol,
                  "FINE\rCHECKSUM = 1", ""},
        ValueCase{"LfInsideARecord", {"CHECKSUM = 2\nCHECKSUM = 1"}, "CHECKSUM", Kind::kOther, "2\nCHECKSUM = 1", ""},
        ValueCase{"CrEnd", {"LINES = 800\r"}, "LINES", Kind::kInteger, "800", ""},
        ValueCase{"NulDoesNotSwallowTheNext", {std::string("IMAGE_ID = '1183J2\0-001'", 24), "TARGET_NAME = EUROPA"},
                  "TARGET_NAME", Kind::kIdentifier, "EUROPA", "" }),
    testing::CaseName());

// A keyword in an object belongs to the object: the file's own is the top-level one (or
// one in a GROUP there), wherever the object stands.
TEST(LabelModel, ObjectsKeepTheirKeywords) {
  const LabelModel label = LabelModel::FromRecords({
      "OBJECT = ENGINEERING_TABLE",
      " TARGET_NAME = CALIBRATION_LAMP",
      " OBJECT = IMAGE",
      "  LINES = 3",
      " END_OBJECT = IMAGE",
      "END_OBJECT = ENGINEERING_TABLE",
      "TARGET_NAME = EUROPA",
      "object = image",
      " OBJECT = COLUMN",
      "  LINES = 9",
      " END_OBJECT",
      " LINES = 800",
      "END_OBJECT",
      "GROUP = G",
      " LINE_SAMPLES = 5",
      "END_GROUP",
      "END",
  });
  ASSERT_NE(label.Find("TARGET_NAME"), nullptr);
  EXPECT_EQ(label.Find("TARGET_NAME")->value, "EUROPA");
  EXPECT_EQ(label.Find("TARGET_NAME")->record, 7);
  EXPECT_EQ(label.Find("LINES"), nullptr);
  // A GROUP only gathers the file's own keywords.
  ASSERT_NE(label.Find("LINE_SAMPLES"), nullptr);
  EXPECT_EQ(label.Find("LINE_SAMPLES")->value, "5");
  ASSERT_NE(label.FindInObject("IMAGE", "LINES"), nullptr);
  EXPECT_EQ(label.FindInObject("IMAGE", "LINES")->value, "800");  // not the nested object's 9
  EXPECT_EQ(label.FindInObject("IMAGE", "LINE_SAMPLES"), nullptr);
  EXPECT_TRUE(label.ended());
}

// Text over lines is text, whatever its lines look like.
TEST(LabelModel, QuotedTextHidesStatementLikeLines) {
  const LabelModel label = LabelModel::FromRecords({
      "NOTE = \"THE FILE'S PICTURE:",
      "OBJECT = IMAGE IS DESCRIBED BELOW",
      "END\"",
      "SPACECRAFT_NAME = VOYAGER_2",
      "TARGET_NAME = EUROPA",
      "END",
  });
  EXPECT_EQ(label.Find("NOTE")->value, "THE FILE'S PICTURE: OBJECT = IMAGE IS DESCRIBED BELOW END");
  ASSERT_NE(label.Find("TARGET_NAME"), nullptr);
  EXPECT_EQ(label.Find("TARGET_NAME")->value, "EUROPA");
  EXPECT_EQ(label.statements().size(), 3u);
  EXPECT_EQ(label.records().size(), 6u);
}

TEST(LabelModel, EndClosesTheLabel) {
  const LabelModel label = LabelModel::FromRecords({"A = 1", "  end  /* the end */", "B = 2"});
  EXPECT_TRUE(label.ended());
  EXPECT_EQ(label.records().size(), 2u);
  EXPECT_EQ(label.Find("B"), nullptr);
  const LabelModel open = LabelModel::FromRecords({"A = 1", "ENDING = 2"});
  EXPECT_FALSE(open.ended());
  EXPECT_NE(open.Find("ENDING"), nullptr);
}

// Without END nothing tells where a label stops: what follows it would read as noise, so
// only the first 100 records count.
TEST(LabelModel, WithoutEndOnlyTheFirstHundredRecordsCount) {
  std::vector<std::string> records;
  for (int i = 1; i <= 150; ++i) records.push_back("K" + std::to_string(i) + " = " + std::to_string(i));
  const LabelModel label = LabelModel::FromRecords(records);
  EXPECT_FALSE(label.ended());
  EXPECT_EQ(label.records().size(), 100u);
  EXPECT_NE(label.Find("K100"), nullptr);
  EXPECT_EQ(label.Find("K101"), nullptr);
  records.push_back("END");
  EXPECT_NE(LabelModel::FromRecords(records).Find("K150"), nullptr);
}

TEST(LabelModel, OpensAsPdsOrNot) {
  EXPECT_TRUE(LabelModel::FromRecords({"CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL"}).IsPds());
  EXPECT_TRUE(LabelModel::FromRecords({"/* a comment first */", "PDS_VERSION_ID = PDS3"}).IsPds());
  EXPECT_FALSE(LabelModel::FromRecords({"SIMPLE = T"}).IsPds());
  EXPECT_FALSE(LabelModel::FromRecords({}).IsPds());
}

// From a file: the records by their length fields (a pad byte after an odd length), up to
// the one holding END; what follows is no label.
TEST(LabelModel, FromTheFileRecords) {
  std::vector<uint8_t> file;
  for (const std::string record : {"PDS_VERSION_ID = PDS3\r\n", "ODD = 1", "END\r\n", "NOT = LABEL"}) {
    testing::AppendRecord(file, std::vector<uint8_t>(record.begin(), record.end()));
  }
  const LabelModel label = LabelModel::FromFile(file);
  EXPECT_EQ(label.records().size(), 3u);
  EXPECT_EQ(label.records()[0], "PDS_VERSION_ID = PDS3\r\n");
  EXPECT_EQ(label.Find("ODD")->record, 2);
  EXPECT_EQ(label.Find("NOT"), nullptr);
  // A record cut by the end of the file gives what there is.
  file.resize(file.size() - 20);
  EXPECT_EQ(LabelModel::FromFile(file).records().size(), 3u);
  EXPECT_EQ(LabelModel::FromFile({}).statements().size(), 0u);
}

TEST(LabelModel, IntegersAndNumbers) {
  const LabelModel label = LabelModel::FromRecords({
      "A = 2#1111#", "B = 16#-FF#", "C = +42", "D = 9223372036854775808", "E = 12 <BYTES>", "F = 0.5", "G = 1E999",
  });
  EXPECT_EQ(LabelIntegerValue(*label.Find("A")), 15);
  EXPECT_EQ(LabelIntegerValue(*label.Find("B")), -255);
  EXPECT_EQ(LabelIntegerValue(*label.Find("C")), 42);
  EXPECT_EQ(LabelIntegerValue(*label.Find("D")), std::nullopt);  // past 63 bits
  EXPECT_EQ(LabelIntegerValue(*label.Find("E")), std::nullopt);  // a unit not asked for
  EXPECT_EQ(LabelIntegerValue(*label.Find("E"), {"bytes"}), 12);
  EXPECT_EQ(LabelIntegerValue(*label.Find("F")), std::nullopt);
  EXPECT_EQ(LabelNumberValue(*label.Find("F")), 0.5);
  EXPECT_EQ(LabelNumberValue(*label.Find("G")), std::nullopt);  // not finite
}

}  // namespace
}  // namespace tessaroy
