/*
 * Rewrites the label of an image file in other forms while the records behind it keep their bytes.
 * Relabelled splits the file, collects the records up to END, lets one change edit them as
 * strings, and then moves the record numbers by as many records as the change added. The changes
 * themselves therefore leave those numbers alone. ReplaceStatement and InsertBefore are edits for
 * callers with a label of their own, and they renumber nothing.
 */
#include "support/relabel.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <string_view>

#include "support/imq_writer.h"

namespace tessaroy::testing {

namespace {

// Blanks on both sides and a CR LF behind are allowed, but "END_OBJECT" and a lower-case "end" do
// not count.
bool IsEnd(std::string_view record) {
  const size_t first = record.find_first_not_of(' ');
  return first != std::string_view::npos && record.substr(first, 3) == "END" &&
         record.find_last_not_of(" \r\n") == first + 2;
}

// The keyword of a "KEY = VALUE" record (blanks before it kept apart), or empty.
size_t KeywordEnd(const std::string& record) {
  const size_t equals = record.find('=');
  if (equals == std::string::npos) return 0;
  // For " LINES   = 800" this gives 6, just past the S. With only blanks before the sign, npos + 1
  // wraps to 0, which means no keyword.
  return record.find_last_not_of(' ', equals - 1) + 1;
}

std::string KeywordOf(const std::string& record) {
  const size_t end = KeywordEnd(record);
  const size_t start = record.find_first_not_of(' ');
  return end == 0 || start >= end ? std::string() : record.substr(start, end - start);
}

// Inserts records after the first two (the SFDU header and the comment under it).
void InsertNearTheTop(std::vector<std::string>& label, const std::vector<std::string>& records) {
  // The label must already have two records.
  label.insert(label.begin() + 2, records.begin(), records.end());
}

void CrLfEnds(std::vector<std::string>& label) {
  for (std::string& r : label) r += "\r\n";
}

void LowerCaseKeys(std::vector<std::string>& label) {
  for (std::string& r : label) {
    // Values keep their case; an END record has no '=' and is lowered whole.
    const size_t end = IsEnd(r) ? r.size() : KeywordEnd(r);
    std::transform(r.begin(), r.begin() + static_cast<std::ptrdiff_t>(end), r.begin(),
                   [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    // Catches an END_OBJECT without '=', for which KeywordEnd gave 0. One with a value has its
    // keyword in lower case by now and no longer matches.
    if (r.find_first_not_of(' ') != std::string::npos && r.substr(r.find_first_not_of(' '), 10) == "END_OBJECT") {
      std::transform(r.begin(), r.end(), r.begin(),
                     [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
    }
  }
}

void ValuesPastColumn78(std::vector<std::string>& label) {
  for (std::string& r : label) {
    const std::string key = KeywordOf(r);
    if (key != "LINES" && key != "LINE_SAMPLES" && key != "CHECKSUM") continue;
    std::string value = r.substr(r.find('=') + 1);
    value.erase(0, value.find_first_not_of(' '));
    const std::string tail = "= " + value;
    // Pads the record to 80 characters with the value at its right end. For LINES = 800 the digits
    // stand in columns 78 to 80, so a reader that stops at 78 sees only the 8. Keyword and value
    // must fit in the 80, or the blank count wraps.
    r = " " + key + std::string(80 - 1 - key.size() - tail.size(), ' ') + tail;
  }
}

void HundredRecords(std::vector<std::string>& label) {
  int n = 0;
  while (label.size() < 100) {
    // Goes in ahead of the last record, so END stays last. A label that already has 100 records is
    // left as it is.
    label.insert(label.end() - 1, "/* comment record " + std::to_string(++n) + " */");
  }
}

void NulInQuotedValue(std::vector<std::string>& label) {
  for (std::string& r : label) {
    if (KeywordOf(r) != "IMAGE_ID") continue;
    const size_t open = r.find('\'');
    // Puts the zero byte behind the third character of the value: 'ABCDEF' becomes ABC, a zero
    // byte, then DEF. The value must be in single quotes.
    r.insert(open + 4, 1, '\0');
  }
}

void TextOverLines(std::vector<std::string>& label) {
  // The middle record looks like the start of an IMAGE object but lies inside a quoted text, so
  // only a reader that follows the quotes passes over it.
  InsertNearTheTop(label, {"DESCRIPTION                      = \"THE PICTURE OF THIS FILE:",
                           "OBJECT = IMAGE IS DESCRIBED BELOW",
                           "  IN ITS OWN OBJECT\""});
}

void KeywordInsideObject(std::vector<std::string>& label) {
  // This TARGET_NAME belongs to the CALIBRATION object and comes early in the label, where a plain
  // search for the keyword could meet it first.
  InsertNearTheTop(label, {"OBJECT                           = CALIBRATION",
                           " TARGET_NAME                     = CALIBRATION_LAMP",
                           "END_OBJECT                       = CALIBRATION"});
}

// "^NAME = 61", "LABEL_RECORDS = 60", "FILE_RECORDS = 2176" with `delta` added.
void MoveRecordNumbers(std::vector<std::string>& label, int delta) {
  for (std::string& r : label) {
    std::string key = KeywordOf(r);
    // Compared in upper case because LowerCaseKeys may have run before.
    std::transform(key.begin(), key.end(), key.begin(),
                   [](char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); });
    if (key.empty() || (key.front() != '^' && key != "LABEL_RECORDS" && key != "FILE_RECORDS")) continue;
    const size_t first = r.find_first_of("0123456789", r.find('='));
    if (first == std::string::npos) continue;
    const size_t last = r.find_first_not_of("0123456789", first);
    const size_t length = (last == std::string::npos ? r.size() : last) - first;
    // Only the first run of digits behind the '=' changes: with a delta of 3, "^IMAGE = 61"
    // becomes "^IMAGE = 64".
    r.replace(first, length, std::to_string(std::stol(r.substr(first, length)) + delta));
  }
}

// The record whose keyword (after any blanks) is `keyword`; a label without one is no
// label the change was written for.
std::vector<std::string>::iterator Statement(std::vector<std::string>& label, const std::string& keyword) {
  // The keyword must be followed by a blank or the record's end, so LINE does not find LINES.
  const auto found = std::find_if(label.begin(), label.end(), [&keyword](const std::string& record) {
    const size_t first = record.find_first_not_of(' ');
    return first != std::string::npos && record.compare(first, keyword.size(), keyword) == 0 &&
           (record.size() == first + keyword.size() || record[first + keyword.size()] == ' ');
  });
  if (found == label.end()) throw std::invalid_argument("no " + keyword + " in the label");
  return found;
}

}  // namespace

void ReplaceStatement(std::vector<std::string>& label, const std::string& keyword, const std::string& record) {
  *Statement(label, keyword) = record;
}

void InsertBefore(std::vector<std::string>& label, const std::string& keyword, const std::vector<std::string>& records) {
  const auto at = Statement(label, keyword);
  // The new records go directly ahead of the statement found; `at` is no longer valid after this.
  label.insert(at, records.begin(), records.end());
}

const std::vector<Relabelling>& Relabellings() {
  static const std::vector<Relabelling> all = {
      {"CrLfEnds", CrLfEnds},
      {"LowerCaseKeys", LowerCaseKeys},
      {"ValuesPastColumn78", ValuesPastColumn78},
      {"HundredRecords", HundredRecords},
      {"NulInQuotedValue", NulInQuotedValue},
      {"TextOverLines", TextOverLines},
      {"KeywordInsideObject", KeywordInsideObject},
  };
  return all;
}

// Without an END record every whole record counts as label.
std::vector<uint8_t> Relabelled(const std::vector<uint8_t>& file, const Relabelling& change) {
  const auto records = SplitRecords(file, SIZE_MAX);
  std::vector<std::string> label;
  size_t label_bytes = 0;
  for (const auto& record : records) {
    label.emplace_back(record.begin(), record.end());
    // Counts the bytes as they lie in the file, with length field and pad, to find where the
    // untouched rest begins.
    label_bytes += 2 + record.size() + record.size() % 2;
    if (IsEnd(label.back())) break;
  }
  const size_t before = label.size();
  change.change(label);
  // Must come after the change, when the number of added records is known. Everything behind the
  // label moves by that number.
  MoveRecordNumbers(label, static_cast<int>(label.size()) - static_cast<int>(before));

  std::vector<uint8_t> out;
  for (const std::string& r : label) AppendRecord(out, std::vector<uint8_t>(r.begin(), r.end()));
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(label_bytes), file.end());
  return out;
}

}  // namespace tessaroy::testing
