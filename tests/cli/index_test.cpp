// tessaroy-convert --index: one row per file, read back with an RFC 4180 reader of the
// test's own, for the samples, damaged and foreign copies and files that cannot be read.
#include <sys/stat.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "cli/index.h"
#include "cli_test_util.h"
#include "support/damage.h"
#include "support/param_names.h"
#include "support/relabel.h"

namespace tessaroy::cli::testing {
namespace {

using tessaroy::testing::Bytes;
using tessaroy::testing::CaseName;
using Record = std::vector<std::string>;

const char kHeader[] =
    "file,kind,spacecraft,target,image_id,image_time,filter,exposure_s,lines,samples,label_checksum,sample_sum,state";

// RFC 4180, written from the RFC: fields separated by commas, records by a line break
// (CRLF or LF); a field in double quotes may hold commas, line breaks and doubled quotes.
// Fails the test on anything else (a quote inside an unquoted field, text after a
// closing quote, an unclosed quote).
std::vector<Record> ReadCsv(const std::string& text) {
  std::vector<Record> records;
  Record record;
  std::string field;
  size_t i = 0;
  bool at_field_start = true;
  const auto end_field = [&] {
    record.push_back(field);
    field.clear();
    at_field_start = true;
  };
  while (i < text.size()) {
    const char c = text[i];
    if (at_field_start && c == '"') {
      ++i;
      for (;;) {
        if (i >= text.size()) {
          ADD_FAILURE() << "unclosed quote";
          return records;
        }
        if (text[i] == '"') {
          if (i + 1 < text.size() && text[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += text[i++];
      }
      if (i < text.size() && text[i] != ',' && text[i] != '\n' && text[i] != '\r') {
        ADD_FAILURE() << "text after a closing quote at byte " << i;
        return records;
      }
      at_field_start = false;
      continue;
    }
    at_field_start = false;
    if (c == ',') {
      end_field();
      ++i;
    } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
      end_field();
      records.push_back(std::move(record));
      record.clear();
      i += c == '\r' ? 2 : 1;
    } else if (c == '"') {
      ADD_FAILURE() << "a quote inside an unquoted field at byte " << i;
      return records;
    } else {
      field += c;
      ++i;
    }
  }
  if (!field.empty() || !record.empty()) ADD_FAILURE() << "the last record has no line break";
  return records;
}

TEST(CsvReader, ReadsQuotedFields) {
  EXPECT_EQ(ReadCsv("a,\"b,c\",\"d\"\"e\",\"f\ng\",\n"), (std::vector<Record>{{"a", "b,c", "d\"e", "f\ng", ""}}));
}

// The rows by column name, with the header checked.
std::vector<std::map<std::string, std::string>> ReadIndex(const std::string& csv) {
  const std::vector<Record> records = ReadCsv(csv);
  std::vector<std::map<std::string, std::string>> rows;
  if (records.empty()) {
    ADD_FAILURE() << "no header";
    return rows;
  }
  const Record& header = records.front();
  std::string joined;
  for (const std::string& name : header) joined += (joined.empty() ? "" : ",") + name;
  EXPECT_EQ(joined, kHeader);
  for (size_t r = 1; r < records.size(); ++r) {
    EXPECT_EQ(records[r].size(), header.size()) << "row " << r;
    std::map<std::string, std::string> row;
    for (size_t k = 0; k < header.size() && k < records[r].size(); ++k) row[header[k]] = records[r][k];
    rows.push_back(row);
  }
  return rows;
}

Bytes Sample(const char* name) { return ReadBytes(SamplePath(name)); }

// ---- One file, one row ------------------------------------------------------------------

struct RowCase {
  const char* name;
  Bytes (*file)();  // null: the file named `name` is made by the test (see below)
  // Expected values; "*" takes any value that is not empty.
  std::map<std::string, std::string> fields;
  int code;
};

const std::map<std::string, std::string> kVikingFacts = {
    {"kind", "viking"},        {"spacecraft", "VIKING_ORBITER_1"},  {"target", "MARS"},
    {"image_id", "429A13"},    {"image_time", "1977-08-20T19:19:31Z"}, {"filter", "MINUS_BLUE"},
    {"exposure_s", "0.016970"}, {"lines", "1056"},                  {"samples", "1204"},
    {"label_checksum", "138608864"}};

std::map<std::string, std::string> Viking(std::map<std::string, std::string> changes) {
  std::map<std::string, std::string> fields = kVikingFacts;
  for (auto& [key, value] : changes) fields[key] = value;
  return fields;
}

const std::map<std::string, std::string> kUnread = {
    {"kind", ""},   {"spacecraft", ""},     {"target", ""},     {"image_id", ""},
    {"image_time", ""}, {"filter", ""},     {"exposure_s", ""}, {"lines", ""},
    {"samples", ""},    {"label_checksum", ""}, {"sample_sum", ""}};

std::map<std::string, std::string> Unread(const std::string& state) {
  std::map<std::string, std::string> fields = kUnread;
  fields["state"] = state;
  return fields;
}

Bytes Viking() { return Sample("F429A13.IMQ"); }
Bytes Europa() { return Sample("C2064910.IMQ"); }
Bytes VikingCut() { return tessaroy::testing::Cut(Viking(), 219'915); }
Bytes VikingChecksumChanged() {
  return tessaroy::testing::EditLabel(Viking(), "= 138608864", "= 138608865");
}
Bytes VikingNoHistogram() { return tessaroy::testing::ZeroRecord(tessaroy::testing::ZeroRecord(Viking(), 62), 63); }
Bytes VoyagerRecordZeroed() { return tessaroy::testing::ZeroRecord(Sample("c0896631.imq"), 500); }
Bytes VoyagerRecordHalved() { return tessaroy::testing::HalveRecord(Sample("c0896631.imq"), 500); }
Bytes VoyagerLinesNotANumber() {
  return tessaroy::testing::EditLabel(Sample("c3495731.imq"), "LINES                           = 800",
                                      "LINES                           = 0x8");
}
Bytes VikingLinesNotANumber() {
  return tessaroy::testing::EditLabel(Viking(), "LINES                           = 1056",
                                      "LINES                           = 0x10");
}
Bytes VoyagerOtherEncoding() {
  return tessaroy::testing::EditLabel(Sample("c3495731.imq"), "= HUFFMAN_FIRST_DIFFERENCE", "= HUFFMAN_THIRD_DIFFERENCE");
}
// An image id with a comma and a quote: the label's own quotes go, the inner quote stays.
Bytes VikingOddImageId() { return tessaroy::testing::EditLabel(Viking(), "'429A13'", "'4,9\"13'"); }
Bytes Empty() { return {}; }

const RowCase kRowCases[] = {
    {"VikingSample", Viking, Viking({{"sample_sum", "138608864"}, {"state", "ok"}}), kExitOk},
    {"EuropaSample", Europa,
     {{"kind", "voyager"},
      {"spacecraft", "VOYAGER_2"},
      {"target", "EUROPA"},
      {"image_id", "1183J2-001"},
      {"image_time", "1979-07-09T14:14:22Z"},
      {"filter", "VIOLET"},
      {"exposure_s", "0.4800"},
      {"lines", "800"},
      {"samples", "800"},
      {"label_checksum", ""},
      {"sample_sum", "37178750"},
      {"state", "ok"}},
     kExitOk},
    {"VikingCut", VikingCut, Viking({{"sample_sum", "139289308"}, {"state", "truncated"}}), kExitWarnings},
    {"ChecksumChanged", VikingChecksumChanged,
     Viking({{"label_checksum", "138608865"}, {"sample_sum", "138608864"}, {"state", "checksum-mismatch"}}),
     kExitWarnings},
    {"RecordZeroed", VoyagerRecordZeroed, {{"kind", "voyager"}, {"lines", "800"}, {"state", "long-records"}},
     kExitWarnings},
    {"RecordHalved", VoyagerRecordHalved, {{"kind", "voyager"}, {"state", "short-records"}}, kExitWarnings},
    // A Viking label's unusable layout is a problem of a picture read the classic way; any
    // other label's, like a picture the decoder does not read, keeps the file from being read.
    {"VikingLayoutUnusable", VikingLinesNotANumber, Viking({{"state", "bad-layout"}}), kExitWarnings},
    {"LayoutUnusable", VoyagerLinesNotANumber, Unread("bad-layout"), kExitFailed},
    {"OtherEncoding", VoyagerOtherEncoding, Unread("unsupported"), kExitFailed},
    {"TextRenamed", tessaroy::testing::TextFile,
     {{"kind", "unknown"}, {"spacecraft", ""}, {"target", ""}, {"sample_sum", "*"}, {"state", "no-label"}},
     kExitWarnings},
    {"PngRenamed", tessaroy::testing::ForeignPng, {{"kind", "unknown"}, {"state", "no-label"}}, kExitWarnings},
    {"OddImageId", VikingOddImageId, Viking({{"image_id", "4,9\"13"}, {"state", "ok"}}), kExitOk},
    {"NoHistogram", VikingNoHistogram, Unread("bad-histogram"), kExitFailed},
    {"Empty", Empty, Unread("empty"), kExitFailed},
    {"missing", nullptr, Unread("missing"), kExitFailed},
    {"directory", nullptr, Unread("directory"), kExitFailed},
    {"fifo", nullptr, Unread("not-a-file"), kExitFailed},
};

class IndexRowOf : public ::testing::TestWithParam<RowCase> {};

TEST_P(IndexRowOf, SaysWhatTheFileIs) {
  const RowCase& c = GetParam();
  ScratchFolder folder;
  const std::string path = folder / "file.imq";
  if (c.file != nullptr) {
    WriteBytes(path, c.file());
  } else if (std::string(c.name) == "directory") {
    fs::create_directory(path);
  } else if (std::string(c.name) == "fifo") {
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  }
  const RunResult run = RunConvert({"--index", path});
  EXPECT_EQ(run.code, c.code) << run.err;
  const auto rows = ReadIndex(run.out);
  ASSERT_EQ(rows.size(), 1u) << run.out;
  const auto& row = rows[0];
  EXPECT_EQ(row.at("file"), path);
  for (const auto& [key, value] : c.fields) {
    if (value == "*") {
      EXPECT_NE(row.at(key), "") << key;
    } else {
      EXPECT_EQ(row.at(key), value) << key;
    }
  }
  // A file that was not read is also named on standard error with the reason; a damaged
  // one is said by its row alone.
  if (c.code == kExitFailed) {
    EXPECT_EQ(Lines(run.err).size(), 1u) << run.err;
    EXPECT_TRUE(run.err.starts_with("tessaroy-convert: " + path + ": ")) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, IndexRowOf, ::testing::ValuesIn(kRowCases), CaseName());

// ---- Many files -------------------------------------------------------------------------

// Rows in the order of the command line, whatever the workers finish first, and the same
// rows with one worker or several: no file's row depends on the file before it.
TEST(IndexBatch, RowsFollowTheCommandLineWithAnyNumberOfWorkers) {
  ScratchFolder folder;
  std::vector<std::string> names;
  const std::pair<const char*, Bytes (*)()> files[] = {
      {"b_cut.imq", VikingCut}, {"a_viking.imq", Viking}, {"d_europa.imq", Europa},
      {"c_text.imq", tessaroy::testing::TextFile}, {"e_zeroed.imq", VoyagerRecordZeroed}, {"f_viking.imq", Viking}};
  for (const auto& [name, make] : files) {
    WriteBytes(folder / name, make());
    names.push_back(folder / name);
  }
  names.insert(names.begin() + 2, folder / "gone.imq");
  std::vector<std::string> one = {"--index", "-j", "1"};
  std::vector<std::string> three = {"--index", "-j", "3"};
  one.insert(one.end(), names.begin(), names.end());
  three.insert(three.end(), names.begin(), names.end());

  const RunResult serial = RunConvert(one);
  const RunResult parallel = RunConvert(three);
  EXPECT_EQ(serial.code, kExitFailed);
  EXPECT_EQ(parallel.code, kExitFailed);
  EXPECT_EQ(serial.out, parallel.out);
  const auto rows = ReadIndex(parallel.out);
  ASSERT_EQ(rows.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(rows[i].at("file"), names[i]);
  EXPECT_EQ(rows[0].at("state"), "truncated");
  EXPECT_EQ(rows[2].at("state"), "missing");
  // The Viking file after the Voyager one and the text file decodes as it does alone.
  EXPECT_EQ(rows[6].at("sample_sum"), "138608864");
  EXPECT_EQ(rows[6].at("state"), "ok");
}

struct StatusCase {
  const char* name;
  std::vector<std::string> files;  // "good", "cut" or "missing"
  int code;
};

class IndexStatus : public ::testing::TestWithParam<StatusCase> {};

TEST_P(IndexStatus, IsTheGravestOfItsRows) {
  const StatusCase& c = GetParam();
  ScratchFolder folder;
  WriteBytes(folder / "good.imq", Europa());
  WriteBytes(folder / "cut.imq", VikingCut());
  std::vector<std::string> args = {"--index", "-j", "2"};
  for (const std::string& f : c.files) args.push_back(folder / (f + ".imq"));
  const RunResult run = RunConvert(args);
  EXPECT_EQ(run.code, c.code) << run.err;
  EXPECT_EQ(ReadIndex(run.out).size(), c.files.size());
}

INSTANTIATE_TEST_SUITE_P(Table, IndexStatus,
                         ::testing::Values(StatusCase{"AllOk", {"good", "good"}, kExitOk},
                                           StatusCase{"OneDamaged", {"good", "cut"}, kExitWarnings},
                                           StatusCase{"DamagedAndMissing", {"cut", "missing", "good"}, kExitFailed}),
                         CaseName());

// File names are data too: commas, quotes and line breaks are quoted, and terminal
// controls are shown harmlessly as in the other modes.
TEST(IndexQuoting, FileNamesWithCommasQuotesAndLineBreaks) {
  ScratchFolder folder;
  const std::vector<std::string> names = {"a,b.imq", "say \"cheese\".imq", "two\nlines.imq", "plain.imq"};
  std::vector<std::string> args = {"--index"};
  for (const std::string& name : names) {
    WriteBytes(folder / name, Europa());
    args.push_back(folder / name);
  }
  const RunResult run = RunConvert(args);
  EXPECT_EQ(run.code, kExitOk) << run.err;
  EXPECT_NE(run.out.find("\n\"" + folder / "say \"\"cheese\"\".imq\","), std::string::npos) << run.out;
  const auto rows = ReadIndex(run.out);
  ASSERT_EQ(rows.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    EXPECT_EQ(rows[i].at("file"), folder / names[i]);
    EXPECT_EQ(rows[i].at("image_id"), "1183J2-001");
  }
}

TEST(IndexQuoting, TerminalControlsInANameAreShownVisiblyOnATerminal) {
  ScratchFolder folder;
  WriteBytes(folder / "bell\a\x1b]0;x.imq", Europa());
  const RunResult run = RunConvert({"--index", folder / "bell\a\x1b]0;x.imq"}, false, true);
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  const auto rows = ReadIndex(run.out);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].at("file"), folder / "bell^G^[]0;x.imq");
}

// Names that a terminal would show differently or that are not UTF-8. In a file (or any
// output that is not a terminal) the CSV keeps each one byte for byte, the quoting alone
// keeping the rows apart; on a terminal they are shown harmlessly.
const std::vector<std::pair<std::string, std::string>> kAwkwardNames = {
    // name, as a terminal shows it
    {"car\rriage.imq", "car^Mriage.imq"},
    {"line\nfeed.imq", "line\nfeed.imq"},
    {"a,b.imq", "a,b.imq"},
    {"say \"cheese\".imq", "say \"cheese\".imq"},
    {"caf\xe9.imq", "caf\\xe9.imq"},
    {"caf\\xe9.imq", "caf\\xe9.imq"},
    {"caf\xc3\xa9.imq", "caf\xc3\xa9.imq"},
    {"cr\r\n\xff,\".imq", "cr^M\n\\xff,\".imq"},
};

TEST(IndexQuoting, NamesKeepEveryByteInAFile) {
  ScratchFolder folder;
  std::vector<std::string> args = {"--index"};
  for (const auto& [name, shown] : kAwkwardNames) {
    WriteBytes(folder / name, Europa());
    args.push_back(folder / name);
  }
  const RunResult run = RunConvert(args);
  EXPECT_EQ(run.code, kExitOk) << run.err;
  const auto rows = ReadIndex(run.out);
  ASSERT_EQ(rows.size(), kAwkwardNames.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].at("file"), folder / kAwkwardNames[i].first);
    EXPECT_EQ(rows[i].at("image_id"), "1183J2-001");
  }

  const RunResult shown = RunConvert(args, false, true);
  EXPECT_EQ(shown.code, kExitOk) << shown.err;
  const auto shown_rows = ReadIndex(shown.out);
  ASSERT_EQ(shown_rows.size(), kAwkwardNames.size());
  for (size_t i = 0; i < shown_rows.size(); ++i) {
    EXPECT_EQ(shown_rows[i].at("file"), folder / kAwkwardNames[i].second);
  }
}

TEST(IndexCsv, FieldQuoting) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},           {"MARS", "MARS"},       {"a,b", "\"a,b\""}, {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"a\nb", "\"a\nb\""}, {"a\rb", "\"a\rb\""}, {" x ", " x "},
  };
  for (const auto& [text, field] : cases) EXPECT_EQ(CsvField(text), field) << text;
}

// ---- JSON Lines -------------------------------------------------------------------------

TEST(IndexJsonLines, OneObjectPerFileWithTheSameFacts) {
  ScratchFolder folder;
  WriteBytes(folder / "v.imq", Viking());
  WriteBytes(folder / "odd.imq", VikingOddImageId());
  const RunResult run = RunConvert({"--index", "--jsonl", folder / "v.imq", folder / "odd.imq", folder / "no.imq"});
  EXPECT_EQ(run.code, kExitFailed);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 3u) << run.out;
  EXPECT_EQ(lines[0], "{\"file\":\"" + folder / "v.imq" +
                          "\",\"kind\":\"viking\",\"spacecraft\":\"VIKING_ORBITER_1\",\"target\":\"MARS\","
                          "\"image_id\":\"429A13\",\"image_time\":\"1977-08-20T19:19:31Z\",\"filter\":\"MINUS_BLUE\","
                          "\"exposure_s\":\"0.016970\",\"lines\":1056,\"samples\":1204,"
                          "\"label_checksum\":\"138608864\",\"sample_sum\":138608864,\"state\":\"ok\"}");
  EXPECT_NE(lines[1].find("\"image_id\":\"4,9\\\"13\""), std::string::npos) << lines[1];
  EXPECT_NE(lines[2].find("\"lines\":null,\"samples\":null,\"label_checksum\":null,\"sample_sum\":null,"
                          "\"state\":\"missing\"}"),
            std::string::npos)
      << lines[2];
}

TEST(IndexJsonLines, EscapesControlsAndBytesThatAreNotUtf8) {
  IndexRow row;
  row.file = "a\x1b\x7f\xc2\x9b\xff\xc3\xa9\\\".imq";
  row.state = "missing";
  EXPECT_EQ(JsonLine(row), "{\"file\":\"a\\u001b\\u007f\\u009b\\udcff\xc3\xa9\\\\\\\".imq\",\"kind\":null,"
                           "\"spacecraft\":null,\"target\":null,\"image_id\":null,\"image_time\":null,"
                           "\"filter\":null,\"exposure_s\":null,\"lines\":null,\"samples\":null,"
                           "\"label_checksum\":null,\"sample_sum\":null,\"state\":\"missing\"}\n");
}

// Each byte that is not part of valid UTF-8 becomes \udcHH, so every name has its own
// JSON string, which reads back to the name's bytes (as Python's surrogateescape does).
TEST(IndexJsonLines, BytesThatAreNotUtf8AreEscapedReversibly) {
  const std::pair<std::string, std::string> cases[] = {
      {"caf\xe9", "caf\\udce9"},                    // a Latin-1 name
      {"caf\\xe9", "caf\\\\xe9"},                   // the same name as it was once written
      {"caf\\udce9", "caf\\\\udce9"},               // the escape itself, as text
      {"caf\xc3\xa9", "caf\xc3\xa9"},                 // valid UTF-8 stays
      {"\xc3", "\\udcc3"},                          // a sequence cut short
      {"\xc3(", "\\udcc3("},                        // a lead byte without its continuation
      {"\x80\xbf", "\\udc80\\udcbf"},               // continuation bytes alone
      {"\xc0\xaf", "\\udcc0\\udcaf"},               // an overlong "/"
      {"\xed\xb3\xa9", "\\udced\\udcb3\\udca9"},    // U+DCE9 itself, which UTF-8 may not hold
      {"\xf4\x90\x80\x80", "\\udcf4\\udc90\\udc80\\udc80"},  // past U+10FFFF
      {"\xf5\x80\x80", "\\udcf5\\udc80\\udc80"},     // a byte that never starts a character
      {"\xff\xfe", "\\udcff\\udcfe"},
      {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},      // four bytes, valid
  };
  std::set<std::string> lines;
  for (const auto& [name, json] : cases) {
    IndexRow row;
    row.file = name;
    row.state = "ok";
    const std::string line = JsonLine(row);
    EXPECT_TRUE(line.starts_with("{\"file\":\"" + json + "\",\"kind\":null,")) << line;
    EXPECT_TRUE(lines.insert(line).second) << "two names give " << line;
  }
}

// The samples with their labels written a little differently give the rows of the
// samples themselves, but for the file's name (and the NUL a relabelling puts in the id).
class IndexOfRelabelled : public ::testing::TestWithParam<const char*> {};

TEST_P(IndexOfRelabelled, RowsAreTheOriginals) {
  ScratchFolder folder;
  const Bytes original = Sample(GetParam());
  std::vector<std::string> args = {"--index", folder / "original.imq"};
  WriteBytes(args.back(), original);
  for (const auto& r : tessaroy::testing::Relabellings()) {
    args.push_back(folder / (std::string(r.name) + ".imq"));
    WriteBytes(args.back(), tessaroy::testing::Relabelled(original, r));
  }
  const RunResult run = RunConvert(args);
  EXPECT_EQ(run.code, kExitOk) << run.err;
  const auto rows = ReadIndex(run.out);
  ASSERT_EQ(rows.size(), args.size() - 1);
  EXPECT_EQ(rows[0].at("state"), "ok");
  for (size_t i = 1; i < rows.size(); ++i) {
    SCOPED_TRACE(args[i + 1]);
    for (const auto& [key, value] : rows[0]) {
      if (key == "file" || (key == "image_id" && args[i + 1].ends_with("NulInQuotedValue.imq"))) continue;
      EXPECT_EQ(rows[i].at(key), value) << key;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, IndexOfRelabelled,
                         ::testing::Values("F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param).substr(0, std::string(param.param).find('.'));
                         });

TEST(IndexOptions, HelpListsTheColumnsAndStates) {
  const RunResult run = RunConvert({"--help"});
  EXPECT_NE(run.out.find("--index"), std::string::npos);
  for (const char* word : {"no-label", "bad-layout", "truncated", "short-records", "long-records", "checksum-mismatch",
                           "missing", "directory", "not-a-file", "no-permission", "cannot-open", "read-error",
                           "empty", "unsupported", "bad-histogram", "out-of-memory"}) {
    EXPECT_NE(run.out.find(word), std::string::npos) << word;
  }
}

}  // namespace
}  // namespace tessaroy::cli::testing
