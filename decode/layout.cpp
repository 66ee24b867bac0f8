// The image layout a label names, and the checks that keep an absurd one from being used:
// the decoder's buffers are sized for the classic picture, so a layout is only taken when
// everything it implies fits them and lies inside the file.

#include <algorithm>
#include <span>
#include <string>

#include "decode/imq_decoder.h"
#include "decode/layout.h"
#include "decode/label_model.h"
#include "decode/record_framing.h"

namespace tessaroy {

namespace {

using Fault = LayoutFault::Kind;

// Far past any real file, small enough that no sum below can overflow.
constexpr int64_t kMostRecords = int64_t{1} << 30;

// The file's records as far as its bytes go: past them every record is empty.
class RecordWalk {
 public:
  explicit RecordWalk(std::span<const uint8_t> file) : file_(file) {}

  int64_t cursor() const { return cursor_; }
  void Rewind() { cursor_ = 0; }

  // Moves over `count` records without copying them, or to the end of the file: counting
  // empty records one by one to a huge pointer would only take time.
  void Skip(int64_t count) {
    const auto end = static_cast<int64_t>(file_.size());
    for (int64_t r = 0; r < count && cursor_ < end; ++r) cursor_ = FrameAt(file_, cursor_).next;
  }

  // The number (from 1) of the record whose length field is at byte `offset`, or 0 when
  // no record begins there.
  int64_t RecordStartingAt(int64_t offset) {
    if (offset < 0) return 0;
    Rewind();
    const auto end = static_cast<int64_t>(file_.size());
    for (int64_t record = 1; cursor_ < end && cursor_ <= offset; ++record) {
      if (cursor_ == offset) return record;
      Skip(1);
    }
    return 0;
  }

  // Whether a record whose length field is at the cursor begins inside the file.
  bool AtRecordInFile() const { return cursor_ + 2 <= static_cast<int64_t>(file_.size()); }

 private:
  std::span<const uint8_t> file_;
  int64_t cursor_ = 0;
};

}  // namespace

std::string LayoutFaultText(const LayoutFault& fault) {
  const std::string key = fault.key;
  const std::string value = std::to_string(fault.value);
  const std::string limit = std::to_string(fault.limit);
  switch (fault.kind) {
    case LayoutFault::Kind::kNotANumber: return key + " is not a whole number";
    case LayoutFault::Kind::kOutOfRange: return key + " = " + value + " is out of range";
    case LayoutFault::Kind::kLineTooLong:
      return "lines of " + value + " values are longer than the " + limit + " the decoder holds";
    case LayoutFault::Kind::kPictureTooLarge:
      return "a picture of " + value + " samples is larger than the " + limit + " the decoder holds";
    case LayoutFault::Kind::kOutOfOrder: return key + " = " + value + " is out of order with the other records";
    case LayoutFault::Kind::kPastEnd: return key + " = " + value + " lies past the end of the file";
    case LayoutFault::Kind::kNotARecord: return key + " = " + value + " <BYTES> is not where a record begins";
    case LayoutFault::Kind::kNone: break;
  }
  return {};
}

void ImqDecoder::ChooseImageLayout() {
  work_fresh_ = false;
  const LayoutChoice choice = ChooseLayout(
      Label, Classic.line_count, Classic.image_start_record,
      {WorkBuffer.data(), static_cast<size_t>(std::clamp<int64_t>(FileBytes, 0, kRasterBytes))});
  Layout = choice.layout;
  LayoutProblem = choice.problem;
}

LayoutChoice ChooseLayout(const LabelModel& label, int32_t label_lines, int32_t image_start_record,
                          std::span<const uint8_t> file) {
  LayoutChoice choice;
  ImageLayout& layout = choice.layout;
  RecordWalk records(file);

  // A label without all of these gives no layout; the classic one is used without a word.
  // The file's own keywords stand at the top level, the picture's in its IMAGE object.
  const LabelStatement* record_bytes_value = label.Find("RECORD_BYTES");
  const LabelStatement* histogram_value = label.Find("^ENCODING_HISTOGRAM");
  const LabelStatement* image_value = label.Find("^IMAGE");
  const LabelStatement* lines_value = label.FindInObject("IMAGE", "LINES");
  const LabelStatement* samples_value = label.FindInObject("IMAGE", "LINE_SAMPLES");
  const LabelStatement* suffix_value = label.FindInObject("IMAGE", "LINE_SUFFIX_BYTES");
  const LabelStatement* prefix_value = label.FindInObject("IMAGE", "LINE_PREFIX_BYTES");
  if (!record_bytes_value || !histogram_value || !image_value || !lines_value || !samples_value) return choice;

  LayoutFault fault;
  const auto number = [&fault](const char* key, const LabelStatement& statement,
                               std::initializer_list<std::string_view> units = {}) -> int64_t {
    const std::optional<int64_t> value = LabelIntegerValue(statement, units);
    if (!value && fault.kind == Fault::kNone) fault = {Fault::kNotANumber, key, 0, 0};
    return value.value_or(0);
  };
  // A pointer names a record, or with <BYTES> the byte (from 1) where a record begins;
  // after a file name, as ("FILE.IMQ", 61), the same.
  const auto pointer = [&](const char* key, const LabelStatement& given) -> int64_t {
    LabelModel offset_label;
    const LabelStatement* offset = &given;
    if (given.kind == LabelValueKind::kSequence && given.items.size() == 2 && given.unit.empty()) {
      offset_label = LabelModel::FromRecords({"OFFSET = " + given.items[1], "END"});
      offset = offset_label.Find("OFFSET");
      if (offset == nullptr) offset = &given;
    }
    const LabelStatement& statement = *offset;
    const int64_t value = number(key, statement, {"RECORDS", "BYTES"});
    if (fault.kind != Fault::kNone || !SameLetters(statement.unit, "BYTES")) return value;
    const int64_t record = records.RecordStartingAt(value - 1);
    if (record == 0) fault = {Fault::kNotARecord, key, value, 0};
    return record;
  };
  const int64_t record_bytes = number("RECORD_BYTES", *record_bytes_value, {"BYTES"});
  const int64_t histogram = pointer("^ENCODING_HISTOGRAM", *histogram_value);
  const int64_t image = pointer("^IMAGE", *image_value);
  const int64_t lines = number("LINES", *lines_value);
  const int64_t samples = number("LINE_SAMPLES", *samples_value);
  const int64_t suffix = suffix_value ? number("LINE_SUFFIX_BYTES", *suffix_value, {"BYTES"}) : 0;
  const int64_t prefix = prefix_value ? number("LINE_PREFIX_BYTES", *prefix_value, {"BYTES"}) : 0;
  const auto fail = [&choice, &fault]() {
    choice.problem = fault;
    return choice;
  };
  if (fault.kind != Fault::kNone) return fail();

  // The classic layout named in full: the classic path, exactly as without a layout.
  if (histogram == label_lines + 2 && image == std::max(image_start_record, 1) && lines == kLineCount &&
      samples == kLineLength && suffix == 0 && prefix == 0) {
    return choice;
  }

  const auto in_range = [&fault](const char* key, int64_t value, int64_t low, int64_t high) {
    if (fault.kind == Fault::kNone && (value < low || value > high)) fault = {Fault::kOutOfRange, key, value, 0};
  };
  in_range("RECORD_BYTES", record_bytes, 1, kMaxRecordBytes);
  in_range("^ENCODING_HISTOGRAM", histogram, 1, kMostRecords);
  in_range("^IMAGE", image, 1, kMostRecords);
  in_range("LINES", lines, 1, kPictureSamples);
  in_range("LINE_SAMPLES", samples, 1, kPictureSamples);
  in_range("LINE_SUFFIX_BYTES", suffix, 0, kPictureSamples);
  in_range("LINE_PREFIX_BYTES", prefix, 0, kPictureSamples);
  if (fault.kind != Fault::kNone) return fail();

  // Sizes: a line's values fit the line buffer, the picture the decoder's picture buffer.
  const int64_t line_values = prefix + samples + suffix;
  if (line_values > kLineLength) {
    fault = {Fault::kLineTooLong, "LINE_SAMPLES", line_values, kLineLength};
    return fail();
  }
  const int64_t most_lines = kPictureSamples / samples;
  if (lines > most_lines) {
    fault = {Fault::kPictureTooLarge, "LINES", lines * samples, most_lines * samples};
    return fail();
  }

  // Order: the histogram after the label, with room for its 2,044 bytes before the image.
  const int64_t histogram_records = (kHistogramBytes + record_bytes - 1) / record_bytes;
  if (histogram <= static_cast<int64_t>(label.records().size())) {
    fault = {Fault::kOutOfOrder, "^ENCODING_HISTOGRAM", histogram, 0};
    return fail();
  }
  if (image < histogram + histogram_records) {
    fault = {Fault::kOutOfOrder, "^IMAGE", image, 0};
    return fail();
  }

  // Both records must begin inside the file: their length field is there.
  records.Rewind();
  records.Skip(histogram - 1);
  if (!records.AtRecordInFile()) {
    fault = {Fault::kPastEnd, "^ENCODING_HISTOGRAM", histogram, 0};
    return fail();
  }
  records.Skip(image - histogram);
  if (!records.AtRecordInFile()) {
    fault = {Fault::kPastEnd, "^IMAGE", image, 0};
    return fail();
  }

  layout.from_label = true;
  layout.histogram_record = static_cast<int32_t>(histogram);
  layout.image_record = static_cast<int32_t>(image);
  layout.lines = static_cast<int32_t>(lines);
  layout.prefix = static_cast<int32_t>(prefix);
  layout.samples = static_cast<int32_t>(samples);
  layout.line_values = static_cast<int32_t>(line_values);
  return choice;
}

bool NamesOwnLayout(std::span<const uint8_t> first_bytes) {
  // Without the classic label reading the classic layout named in full cannot be told
  // from another; it is the Viking picture's size either way, which this is not about.
  const LayoutChoice choice = ChooseLayout(LabelModel::FromFile(first_bytes), 0, 0, first_bytes);
  return choice.layout.from_label &&
         !(choice.layout.lines == kLineCount && choice.layout.samples == kLineLength);
}

}  // namespace tessaroy
