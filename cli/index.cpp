/*
 * Makes the row of facts for one picture file and writes such a row as a CSV or a JSON line.
 * ReadIndexRow opens, reads and decodes in that order, and the first step that fails ends the row
 * through Unread with a word and a sentence; after a good decode the row is filled from the label
 * and the samples. CsvLine and JsonLine list the same fields in the same order, and both look at
 * `read` to tell a measured 0 from a number that is not known.
 */
#include "cli/index.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>
#include <vector>

#include "cli/file_io.h"
#include "decode/file_report.h"
#include "decode/label.h"
#include "decode/label_facts.h"
#include "decode/picture.h"

namespace tessaroy::cli {

namespace fs = std::filesystem;

namespace {

std::string_view KindWord(ImageKind kind) {
  switch (kind) {
    case ImageKind::kVikingOrbiter1:
    case ImageKind::kVikingOrbiter2: return "viking";
    case ImageKind::kVoyager1:
    case ImageKind::kVoyager2: return "voyager";
    case ImageKind::kOtherPds:
    case ImageKind::kNotPds: break;
  }
  return "unknown";
}

// Why a file could not be opened, in one word, from what the file system says of it now.
std::string OpenFailureWord(const fs::path& path) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  // A parent that is a plain file counts as missing too: with a file a.imq, the path a.imq/b gives
  // not_a_directory.
  if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return "missing";
  if (ec == std::errc::permission_denied) return "no-permission";
  if (!ec && fs::is_directory(status)) return "directory";
  if (!ec && fs::exists(status) && !fs::is_regular_file(status)) return "not-a-file";
  // A file's status can be had without the right to read it, so that right is asked for
  // separately.
  if (!ec && ::access(path.c_str(), R_OK) != 0) return "no-permission";
  return "cannot-open";
}

// Keeps `file` as set by the caller; with `read` false both writers leave out the numbers.
IndexRow Unread(IndexRow row, std::string state, std::string reason) {
  row.read = false;
  row.state = std::move(state);
  row.reason = std::move(reason);
  return row;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      ++i;
      continue;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
      ++i;
      continue;
    }
    // A valid UTF-8 sequence is kept, a C1 control escaped. Any other byte HH is written
    // as the escape \udcHH: the line stays UTF-8, and since no valid UTF-8 stands for a
    // code point U+DC80 to U+DCFF, the escape cannot be mistaken for a character of the
    // name. Python reads it back to the byte with json.loads and os.fsencode (its
    // "surrogateescape").
    const int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 0;
    // A sequence cut off by the end of the text is invalid, and so is a byte given length 0, such
    // as 0xC0 or a stray continuation byte.
    bool valid = length > 0 && i + static_cast<size_t>(length) <= text.size();
    // The lead byte's payload bits, to which the loop adds six per following byte: C3 A9 gives 3,
    // then 3 << 6 | 0x29 = 0xE9.
    uint32_t code = length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
      valid = (next & 0xC0) == 0x80;
      code = code << 6 | (next & 0x3F);
    }
    valid = valid && !(length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) &&
            !(length == 4 && (code < 0x10000 || code > 0x10FFFF));
    if (!valid) {
      out += "\\udc";
      out += kHex[c >> 4];
      out += kHex[c & 15];
      // Passes over one byte, not the supposed length, so a good character right after a broken
      // lead byte is still kept.
      ++i;
    } else if (code < 0xA0) {
      out += "\\u00";
      out += kHex[code >> 4];
      out += kHex[code & 15];
      i += 2;
    } else {
      out.append(text.substr(i, static_cast<size_t>(length)));
      i += static_cast<size_t>(length);
    }
  }
  out += '"';
}

// A size of 1 means that just the opening brace is there, so no comma is due. The key is not
// escaped and must be plain text.
void AppendJsonText(std::string& out, std::string_view key, std::string_view text) {
  out += out.size() == 1 ? "\"" : ",\"";
  out += key;
  out += "\":";
  if (text.empty()) {
    out += "null";
  } else {
    AppendJsonString(out, text);
  }
}

// Writes its comma unconditionally, so a text member must come before it.
void AppendJsonNumber(std::string& out, std::string_view key, bool known, uint64_t number) {
  out += ",\"";
  out += key;
  out += "\":";
  out += known ? std::to_string(number) : "null";
}

}  // namespace

IndexRow OutOfMemoryRow(const fs::path& path) {
  IndexRow row;
  row.file = path.string();
  return Unread(std::move(row), "out-of-memory", "out of memory");
}

IndexRow ReadIndexRow(const fs::path& path, PictureBytes& input) {
  IndexRow row;
  row.file = path.string();
  FileDescriptor fd(-1);
  if (Status opened = OpenInput(path, fd); !opened.ok()) {
    return Unread(std::move(row), OpenFailureWord(path), opened.reason());
  }
  if (Status read = ReadOpenInput(fd, input); !read.ok()) {
    struct stat info {};
    // Asks the open descriptor, not the path, so the answer is about the file that was opened even
    // if the name now leads elsewhere. If fstat fails, the state is "read-error".
    const bool empty = ::fstat(fd.get(), &info) == 0 && info.st_size == 0;
    return Unread(std::move(row), empty ? "empty" : "read-error", read.reason());
  }
  const Result<Picture> picture = DecodeImq(input);
  if (!picture.ok()) {
    // What the file holds gives no picture ("unsupported", "bad-layout", "bad-histogram"),
    // or, the one failure without a word, the memory to decode it was not there.
    const Status& failure = picture.status();
    return Unread(std::move(row), failure.word().empty() ? "out-of-memory" : failure.word(), failure.reason());
  }

  const LabelFacts facts = ReadLabelFacts(picture->label);
  const FileReport report = MakeFileReport(*picture);
  const LabelChecksum checksum = FindLabelChecksum(picture->label);
  row.read = true;
  row.kind = KindWord(report.kind);
  row.spacecraft = facts.spacecraft;
  row.target = facts.target;
  row.image_id = facts.image_id;
  row.image_time = facts.image_time;
  row.filter = facts.filter;
  if (facts.exposure_seconds) row.exposure_s = facts.exposure_seconds->text;
  row.lines = report.height;
  row.samples = report.width;
  // A numeric checksum is written in decimal, an unreadable one as its text; for any other kind
  // the field stays empty.
  if (checksum.kind == LabelChecksum::Kind::kValue) row.label_checksum = std::to_string(checksum.value);
  if (checksum.kind == LabelChecksum::Kind::kUnreadable) row.label_checksum = checksum.text;
  row.sample_sum = picture->sample_sum;
  // Relies on the problem list holding an entry whenever clean() is false.
  row.state = report.clean() ? "ok" : std::string(ProblemWord(report.problems.front().kind));
  return row;
}

// The text a,"b" becomes "a,""b""", while a text with none of the four characters is returned
// unchanged.
std::string CsvField(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string CsvHeader() { return std::string(kIndexColumns) + "\n"; }

std::string CsvLine(const IndexRow& row) {
  const auto number = [&row](uint64_t value) { return row.read ? std::to_string(value) : std::string(); };
  // The order must follow kIndexColumns, since nothing checks the values against the header.
  const std::string fields[] = {
      row.file,           row.kind,       row.spacecraft,          row.target,
      row.image_id,       row.image_time, row.filter,              row.exposure_s,
      number(row.lines),  number(row.samples), row.label_checksum, number(row.sample_sum),
      row.state,
  };
  std::string line = CsvField(fields[0]);
  for (size_t i = 1; i < std::size(fields); ++i) line += ',' + CsvField(fields[i]);
  line += '\n';
  return line;
}

std::string JsonLine(const IndexRow& row) {
  std::string line = "{";
  AppendJsonText(line, "file", row.file);
  AppendJsonText(line, "kind", row.kind);
  AppendJsonText(line, "spacecraft", row.spacecraft);
  AppendJsonText(line, "target", row.target);
  AppendJsonText(line, "image_id", row.image_id);
  AppendJsonText(line, "image_time", row.image_time);
  AppendJsonText(line, "filter", row.filter);
  AppendJsonText(line, "exposure_s", row.exposure_s);
  AppendJsonNumber(line, "lines", row.read, static_cast<uint64_t>(row.lines));
  AppendJsonNumber(line, "samples", row.read, static_cast<uint64_t>(row.samples));
  AppendJsonText(line, "label_checksum", row.label_checksum);
  AppendJsonNumber(line, "sample_sum", row.read, row.sample_sum);
  AppendJsonText(line, "state", row.state);
  line += "}\n";
  return line;
}

}  // namespace tessaroy::cli
