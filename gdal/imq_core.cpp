// The decode layer in the IMQ driver's terms (imq_core.h). Built as C++20, with the
// decode layer.

#include "gdal/imq_core.h"

#include <algorithm>
#include <span>
#include <string_view>

#include "decode/file_report.h"
#include "decode/identify.h"
#include "decode/label_model.h"
#include "decode/layout.h"
#include "decode/picture.h"

namespace tessaroy::gdal {

namespace {

// imq_core.h restates the decode layer's limits because the driver's own sources do not include
// its headers, and this file sees both. The driver cuts a file off at kMostFileBytes, so a larger
// decoder limit left unmatched there would have pictures decoded from too few bytes; the build
// stops instead.
static_assert(kMostFileBytes == kRasterBytes, "the driver reads what a decode reads");
static_assert(kLabelProbeBytes == kLayoutProbeBytes, "the driver's first read holds a label and its layout");

// A null pointer gives an empty span whatever `size` claims.
std::span<const uint8_t> Bytes(const uint8_t* data, size_t size) { return {data, data == nullptr ? 0 : size}; }

ValueKind KindOf(LabelValueKind kind) {
  switch (kind) {
    case LabelValueKind::kNone: return ValueKind::kNone;
    case LabelValueKind::kInteger: return ValueKind::kInteger;
    case LabelValueKind::kReal: return ValueKind::kReal;
    case LabelValueKind::kDateTime: return ValueKind::kDateTime;
    case LabelValueKind::kIdentifier: return ValueKind::kIdentifier;
    case LabelValueKind::kSymbol: return ValueKind::kSymbol;
    case LabelValueKind::kText: return ValueKind::kText;
    case LabelValueKind::kSet: return ValueKind::kSet;
    case LabelValueKind::kSequence: return ValueKind::kSequence;
    // Without a default case, a compiler that warns about switches can point out a newly added
    // kind; until it is mapped, it comes out as kOther.
    case LabelValueKind::kOther: break;
  }
  return ValueKind::kOther;
}

// Drops at most one sign and then wants at least one digit: "+12" passes, "-" and "2#1111#" do
// not. Range is not checked; the driver turns a number too long for 64 bits into a real.
bool IsDecimal(std::string_view text) {
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) text.remove_prefix(1);
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An item of a set or sequence, as the label model gives it (quotes off).
ListItem ItemOf(const std::string& text) {
  ListItem item;
  item.text = text;
  item.kind = KindOf(BareValueKind(text));
  // A ListItem has no `decimal` flag, so the kind itself must say it. The driver hands kInteger
  // items to strtoll in base 10, which would read "2#1111#" as 2; as kOther the item stays text.
  if (item.kind == ValueKind::kInteger && !IsDecimal(text)) item.kind = ValueKind::kOther;
  return item;
}

// The label's records to END, one line each, without their line ends. A NUL byte in a
// record (GDAL's strings would end there) reads as a blank.
std::string LabelText(const LabelModel& label) {
  std::string text;
  for (const std::string& record : label.records()) {
    std::string_view line = record;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    const size_t start = text.size();
    text.append(line);
    // Only the part just added is scanned. Trailing NULs are gone by now, so "A\0B\0\r\n" becomes
    // "A B" and a line feed.
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\0', ' ');
    text += '\n';
  }
  return text;
}

}  // namespace

bool StartsWithPdsOpening(const uint8_t* head, size_t size) {
  return tessaroy::StartsWithPdsOpening(Bytes(head, size));
}

HeadVerdict IdentifyHead(const uint8_t* head, size_t size) {
  const std::span<const uint8_t> bytes = Bytes(head, size).first(std::min(size, kIdentifyBytes));
  if (!OpensAsPdsLabel(bytes)) return HeadVerdict::kNotImq;
  const LabelModel label = LabelModel::FromFile(bytes);
  if (label.IsPds() && NamesImqEncoding(label)) return HeadVerdict::kImq;
  // An ended label is a final no, while an open one lets Identify read further and ask again.
  return label.ended() ? HeadVerdict::kNotImq : HeadVerdict::kLabelGoesOn;
}

Head ReadHead(const uint8_t* head, size_t size) {
  const LabelAndLayout read = ReadImqLabel(Bytes(head, size));
  Head out;
  out.width = read.layout.samples;
  out.height = read.layout.lines;
  // The one rule of what the decoder reads, as DecodeImq applies it.
  if (const Status ours = CheckDecodable(read.label, read.layout_problem); !ours.ok()) {
    out.refusal = ours.reason();
    // OpenHead answers this flag by reading up to kMostFileBytes and calling ReadHead once more.
    out.refusal_past_head = ours.word() == "bad-layout" &&
                            (read.layout_problem.kind == LayoutFault::Kind::kPastEnd ||
                             read.layout_problem.kind == LayoutFault::Kind::kNotARecord);
  }
  out.label_ended = read.label.ended();
  // As IdentifyHead asks it, without parsing the label again when it read the same bytes.
  const std::span<const uint8_t> bytes = Bytes(head, size);
  if (size <= kIdentifyBytes) {
    out.imq = OpensAsPdsLabel(bytes) && read.label.IsPds() && NamesImqEncoding(read.label);
  } else {
    // `read` may have parsed beyond kIdentifyBytes and found an encoding that IdentifyHead does
    // not reach, so its label cannot answer here.
    out.imq = IdentifyHead(head, size) == HeadVerdict::kImq;
  }
  out.statements.reserve(read.label.statements().size());
  // Every statement is copied in label order, none skipped: `parent` refers to positions in this
  // list, and IsSfdu in the driver expects the opening line at index 0.
  for (const LabelStatement& s : read.label.statements()) {
    Statement statement;
    statement.keyword = s.keyword;
    statement.kind = KindOf(s.kind);
    statement.value = s.value;
    statement.unit = s.unit;
    statement.parent = s.parent;
    statement.decimal = s.kind == LabelValueKind::kInteger && IsDecimal(s.value);
    for (const std::string& item : s.items) statement.items.push_back(ItemOf(item));
    out.statements.push_back(std::move(statement));
  }
  out.text = LabelText(read.label);
  return out;
}

Picture Decode(const uint8_t* file, size_t size) {
  Picture out;
  Result<tessaroy::Picture> decoded = DecodeImq(Bytes(file, size));
  if (!decoded.ok()) {
    out.failure = decoded.status().reason();
    return out;
  }
  tessaroy::Picture& picture = decoded.value();
  out.width = picture.width;
  out.height = picture.height;
  out.samples.assign(picture.samples.begin(), picture.samples.end());
  out.line_in_file.reserve(picture.lines.size());
  // Short and long records count as 1 too; the driver blanks only the 0 lines and masks them out.
  for (const LineSource source : picture.lines) out.line_in_file.push_back(source != LineSource::kNotInFile ? 1 : 0);
  // Both lists grow together, since the driver uses one index for a word and its sentence.
  for (const FileProblem& problem : picture.problems) {
    out.problem_words.emplace_back(ProblemWord(problem.kind));
    out.problem_sentences.push_back(problem.sentence);
  }
  return out;
}

}  // namespace tessaroy::gdal
