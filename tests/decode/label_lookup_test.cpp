// The label model's typed values and its lookups by path: what a value reads as once the
// label is parsed, and which statement a dotted path or "the IMAGE object, else the file"
// finds.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "decode/label_model.h"

namespace tessaroy {
namespace {

// Each string is one record, and so one line of the label.
LabelModel Label(const std::vector<std::string>& records) { return LabelModel::FromRecords(records); }

// CHECKSUM and LINES stand at several levels with a different value at each, so the value found
// tells which statement was picked. The top-level LINES comes after the object's, so a search that
// took the first LINES anywhere would give 800 and not 9.
const std::vector<std::string> kNested = {
    "PDS_VERSION_ID = PDS3",
    "CHECKSUM = 7",
    "OBJECT = IMAGE",
    "  LINES = 800",
    "  CHECKSUM = 16#FF#",
    "  OBJECT = SUBFRAME",
    "    LINES = 3",
    "  END_OBJECT = SUBFRAME",
    "  SAMPLE_BITS = 8",
    "END_OBJECT = IMAGE",
    "GROUP = CAMERA",
    "  FILTER_NAME = CLEAR",
    "END_GROUP = CAMERA",
    "LINES = 9",
    "END"};

struct PathCase {
  const char* path;
  const char* value;  // nullptr: nothing found
};

// A path is followed from the top level down: each part before the last names an object or group,
// and the last names a keyword directly inside it. Case does not matter. A path that leaves out an
// enclosing block finds nothing, even when the keyword occurs only once in the label.
TEST(LabelLookup, FindsEachPathAtItsOwnLevelOnly) {
  const LabelModel label = Label(kNested);
  const PathCase cases[] = {
      {"CHECKSUM", "7"},
      {"checksum", "7"},
      {"IMAGE.CHECKSUM", "16#FF#"},
      {"image.lines", "800"},
      {"IMAGE.SUBFRAME.LINES", "3"},
      {"IMAGE.SAMPLE_BITS", "8"},   // after a nested object has closed
      {"LINES", "9"},               // the top level's, not the object's
      {"CAMERA.FILTER_NAME", "CLEAR"},
      {"FILTER_NAME", nullptr},     // inside a group, not at the top level
      {"SUBFRAME.LINES", nullptr},  // not at the top level
      {"IMAGE.FILTER_NAME", nullptr},
      {"IMAGE", nullptr},           // an object is no keyword of its own
      {"NOPE.LINES", nullptr},
      {"", nullptr},
  };
  for (const PathCase& c : cases) {
    const LabelStatement* s = label.Lookup(c.path);
    // Checked first because a std::string must not be compared with a null char pointer.
    if (c.value == nullptr) {
      EXPECT_EQ(s, nullptr) << c.path;
    } else {
      ASSERT_NE(s, nullptr) << c.path;
      // The value is the text as written: 16#FF# stays so here, and its number is kept apart from
      // it.
      EXPECT_EQ(s->value, c.value) << c.path;
    }
  }
}

// The object's 16#FF# wins over the file's 7 although the file's stands first in the label, so the
// order of the statements does not decide. Only a keyword missing from the object falls back to
// the top level.
TEST(LabelLookup, ImageObjectFirstThenTheFile) {
  const LabelModel label = Label(kNested);
  ASSERT_NE(label.FindForImage("CHECKSUM"), nullptr);
  EXPECT_EQ(label.FindForImage("CHECKSUM")->value, "16#FF#");
  // Not in the object: the file's own.
  const LabelModel outside = Label({"PDS_VERSION_ID = PDS3", "CHECKSUM = 7", "OBJECT = IMAGE", "LINES = 2",
                                    "END_OBJECT = IMAGE", "END"});
  ASSERT_NE(outside.FindForImage("CHECKSUM"), nullptr);
  EXPECT_EQ(outside.FindForImage("CHECKSUM")->value, "7");
  // In neither place, so the fallback ends in null and callers must check for it.
  EXPECT_EQ(outside.FindForImage("SAMPLE_BITS"), nullptr);
}

// What one statement must parse to. An integer fills number as well, a real fills number only, and
// items stays empty for a value that is no set or sequence.
struct TypedCase {
  const char* statement;
  std::optional<int64_t> integer;
  std::optional<double> number;
  const char* unit;
  std::vector<std::string> items;
};

// Based integers are worked out from their digits: 2#11111110# is 128+64+32+16+8+4+2 = 254. An
// integer too large for 63 bits gives no number either, so it is not quietly rounded to a double.
// Lists split only at their own commas: in {A, 'B, C', (1, 2)} the quoted comma and the inner
// list's comma do not split, which leaves three items. A unit after an item stays in that item's
// text, while one after the closing bracket is the statement's unit.
TEST(LabelLookup, ValuesAreTypedAsTheLabelIsRead) {
  const TypedCase cases[] = {
      {"X = 42", 42, 42.0, "", {}},
      {"X = -7", -7, -7.0, "", {}},
      {"X = 2#11111110#", 254, 254.0, "", {}},
      {"X = 16#ff#", 255, 255.0, "", {}},
      {"X = 836 <BYTES>", 836, 836.0, "BYTES", {}},
      {"X = 0.4800 <SECONDS>", std::nullopt, 0.48, "SECONDS", {}},
      {"X = -1.5E-3", std::nullopt, -1.5e-3, "", {}},
      {"X = 99999999999999999999", std::nullopt, std::nullopt, "", {}},  // past 63 bits
      {"X = 1E999", std::nullopt, std::nullopt, "", {}},                 // not finite
      {"X = MARS", std::nullopt, std::nullopt, "", {}},
      {"X = \"12\"", std::nullopt, std::nullopt, "", {}},  // text is text
      {"X = (\"C2064910.IMQ\", 61)", std::nullopt, std::nullopt, "", {"C2064910.IMQ", "61"}},
      {"X = (\"C2064910.IMQ\", 5801 <BYTES>)", std::nullopt, std::nullopt, "", {"C2064910.IMQ", "5801 <BYTES>"}},
      {"X = {A, 'B, C', (1, 2)}", std::nullopt, std::nullopt, "", {"A", "B, C", "(1, 2)"}},
      {"X = (1, 2) <KM>", std::nullopt, std::nullopt, "KM", {"1", "2"}},
  };
  for (const TypedCase& c : cases) {
    const LabelModel label = Label({"PDS_VERSION_ID = PDS3", c.statement, "END"});
    const LabelStatement* s = label.Find("X");
    ASSERT_NE(s, nullptr) << c.statement;
    EXPECT_EQ(s->integer, c.integer) << c.statement;
    // An exact comparison, with no tolerance: 0.4800 must come out as the very double that the
    // literal 0.48 gives.
    EXPECT_EQ(s->number, c.number) << c.statement;
    EXPECT_EQ(s->unit, c.unit) << c.statement;
    EXPECT_EQ(s->items, c.items) << c.statement;
    // The lookups that take a unit read the same typed value.
    EXPECT_EQ(LabelNumberValue(*s), c.number) << c.statement;
    // Asked with the statement's own unit, since 836 <BYTES> gives nothing when no unit is named.
    if (c.integer) {
      EXPECT_EQ(LabelIntegerValue(*s, {c.unit}), c.integer) << c.statement;
    }
  }
}

// A caller that names no unit gets nothing for a value that has one, so a count of bytes cannot
// pass for a plain number. Units named by the caller match in any case.
TEST(LabelLookup, AnIntegerWithAnotherUnitIsNoneOfTheAskedFor) {
  const LabelModel label = Label({"PDS_VERSION_ID = PDS3", "RECORD_BYTES = 836 <BYTES>", "END"});
  const LabelStatement* s = label.Find("RECORD_BYTES");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(LabelIntegerValue(*s), std::nullopt);
  EXPECT_EQ(LabelIntegerValue(*s, {"bytes"}), 836);
  EXPECT_EQ(LabelIntegerValue(*s, {"KM"}), std::nullopt);
}

}  // namespace
}  // namespace tessaroy

namespace tessaroy {
namespace {

// The records of a file's label in the record framing, as a file's first bytes.
std::vector<uint8_t> Framed(const std::vector<std::string>& records) {
  std::vector<uint8_t> out;
  for (const std::string& r : records) {
    // The length goes low byte first, in two bytes: 300 becomes 0x2C 0x01. A record must therefore
    // stay below 65536 bytes, or the upper bits of its length are lost.
    out.push_back(static_cast<uint8_t>(r.size() & 0xFF));
    out.push_back(static_cast<uint8_t>(r.size() >> 8));
    out.insert(out.end(), r.begin(), r.end());
    // The pad byte keeps the next length field at an even offset and is not counted in the length.
    // END is written as 3, 0, the three letters and a 0.
    if (r.size() % 2 != 0) out.push_back(0);
  }
  return out;
}

// One label, given as records so that the same case can be read both framed and unframed.
struct EndCase {
  const char* name;
  std::vector<std::string> records;
  bool ended;
  const char* checksum;  // the CHECKSUM the label gives; nullptr for none
};

// Where a line only looks like END, CHECKSUM stands after it, so a reader that stopped too early
// would lose the keyword and fail. The record padded with NULs is built with an explicit length of
// 8, because a string made from the bare literal would end at the first NUL.
TEST(LabelEnd, EndIsAStatementOnly) {
  const std::string sfdu = "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL";
  const EndCase cases[] = {
      {"plain", {sfdu, "CHECKSUM = 5", "END"}, true, "5"},
      {"lower case, blanks and line end", {sfdu, "CHECKSUM = 5", "  end  \r\n"}, true, "5"},
      {"quoted text holding an END line", {sfdu, "NOTE = \"FIRST", "END", "LAST\"", "CHECKSUM = 5", "END"}, true, "5"},
      {"a line that begins with the word", {sfdu, "end of the notes", "CHECKSUM = 5", "END"}, true, "5"},
      {"END padded with NULs", {sfdu, "CHECKSUM = 5", std::string("END\0\0\0\0\0", 8)}, true, "5"},
      {"END and Ctrl-Z", {sfdu, "CHECKSUM = 5", "END\r\n\x1a"}, true, "5"},
      {"END with a comment", {sfdu, "CHECKSUM = 5", "END /* of the label */"}, true, "5"},
      {"END_OBJECT is not END", {sfdu, "OBJECT = IMAGE", "END_OBJECT", "CHECKSUM = 5", "END"}, true, "5"},
      {"no END", {sfdu, "CHECKSUM = 5"}, false, "5"},
  };
  for (const EndCase& c : cases) {
    const std::vector<uint8_t> bytes = Framed(c.records);
    // Both ways in must agree on where the label ends, so each case runs through the framed bytes
    // and through the bare records.
    for (const LabelModel& label : {LabelModel::FromFile(bytes), LabelModel::FromRecords(c.records)}) {
      EXPECT_EQ(label.ended(), c.ended) << c.name;
      const LabelStatement* checksum = label.Find("CHECKSUM");
      ASSERT_NE(checksum, nullptr) << c.name;
      EXPECT_EQ(checksum->value, c.checksum) << c.name;
    }
  }
  // The records after END are no label, whatever they hold.
  const LabelModel stops = LabelModel::FromFile(Framed({sfdu, "END", "CHECKSUM = 5", "END"}));
  // The END record itself counts as part of the label: the first record and END make two.
  EXPECT_EQ(stops.records().size(), 2u);
  EXPECT_EQ(stops.Find("CHECKSUM"), nullptr);
}

// Find looks through groups at any depth, here TIMES inside IDENTIFICATION, but does not enter
// objects.
TEST(LabelGroups, GroupsGatherTheFilesKeywordsObjectsDoNot) {
  const LabelModel label = LabelModel::FromRecords({"PDS_VERSION_ID = PDS3",
                                                    "GROUP = IDENTIFICATION",
                                                    "  TARGET_NAME = EUROPA",
                                                    "  GROUP = TIMES",
                                                    "    IMAGE_TIME = 1979-07-09T14:14:22Z",
                                                    "  END_GROUP = TIMES",
                                                    "END_GROUP = IDENTIFICATION",
                                                    "OBJECT = IMAGE",
                                                    "  GROUP = CODING",
                                                    "    ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE",
                                                    "  END_GROUP = CODING",
                                                    "  FILTER_NAME = VIOLET",
                                                    "END_OBJECT = IMAGE",
                                                    "END"});
  ASSERT_NE(label.Find("TARGET_NAME"), nullptr);
  EXPECT_EQ(label.Find("TARGET_NAME")->value, "EUROPA");
  ASSERT_NE(label.Find("IMAGE_TIME"), nullptr);
  // An object's keywords stay its own, in a group or not.
  EXPECT_EQ(label.Find("FILTER_NAME"), nullptr);
  EXPECT_EQ(label.Find("ENCODING_TYPE"), nullptr);
  // Within its object a group is looked through as well, so CODING need not be named.
  ASSERT_NE(label.FindInObject("IMAGE", "ENCODING_TYPE"), nullptr);
  ASSERT_NE(label.FindInObject("IMAGE", "FILTER_NAME"), nullptr);
  // Paths still name the groups.
  ASSERT_NE(label.Lookup("IDENTIFICATION.TIMES.IMAGE_TIME"), nullptr);
  // Unlike Find, Lookup does not look through groups, so the two cannot be swapped for a keyword
  // that stands in one.
  EXPECT_EQ(label.Lookup("IMAGE_TIME"), nullptr);
}

}  // namespace
}  // namespace tessaroy
