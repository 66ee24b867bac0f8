// The image layout a label names, and the checks that keep an absurd one from being used:
// the decoder's buffers are sized for the classic picture, so a layout is only taken when
// everything it implies fits them and lies inside the file.

#include <algorithm>

#include "decode/imq_decoder.h"
#include "decode/label.h"

namespace tessaroy {

namespace {

using Fault = LayoutFault::Kind;

// Far past any real file, small enough that no sum below can overflow.
constexpr int64_t kMostRecords = int64_t{1} << 30;

}  // namespace

void ImqDecoder::SkipRecords(int64_t count) {
  // Stops at the end of the file: past it every record is empty, and counting them one by
  // one to a huge pointer would only take time.
  for (int64_t r = 0; r < count && RecordCursor < FileBytes; ++r) {
    const auto byte_at = [this](int64_t offset) -> int32_t {
      return offset < kRasterBytes ? WorkBuffer.data()[offset] : 0;
    };
    const int32_t n = byte_at(RecordCursor) + 256 * byte_at(RecordCursor + 1);
    RecordCursor += 2 + n + (n & 1);
  }
}

void ImqDecoder::ChooseImageLayout() {
  Layout = ImageLayout{};
  LayoutProblem = LayoutFault{};

  // A label without all of these gives no layout; the classic one is used without a word.
  const auto record_bytes_text = FindLabelValue(*this, "RECORD_BYTES");
  const auto histogram_text = FindLabelValue(*this, "^ENCODING_HISTOGRAM");
  const auto image_text = FindLabelValue(*this, "^IMAGE");
  const auto lines_text = FindObjectValue(*this, "IMAGE", "LINES");
  const auto samples_text = FindObjectValue(*this, "IMAGE", "LINE_SAMPLES");
  const auto suffix_text = FindObjectValue(*this, "IMAGE", "LINE_SUFFIX_BYTES");
  if (!record_bytes_text || !histogram_text || !image_text || !lines_text || !samples_text) return;

  LayoutFault fault;
  const auto number = [&fault](const char* key, std::string_view text) -> int64_t {
    const std::optional<int64_t> value = LabelInteger(text);
    if (!value && fault.kind == Fault::kNone) fault = {Fault::kNotANumber, key, 0, 0};
    return value.value_or(0);
  };
  const int64_t record_bytes = number("RECORD_BYTES", *record_bytes_text);
  const int64_t histogram = number("^ENCODING_HISTOGRAM", *histogram_text);
  const int64_t image = number("^IMAGE", *image_text);
  const int64_t lines = number("LINES", *lines_text);
  const int64_t samples = number("LINE_SAMPLES", *samples_text);
  const int64_t suffix = suffix_text ? number("LINE_SUFFIX_BYTES", *suffix_text) : 0;
  const auto fail = [this, &fault]() { LayoutProblem = fault; };
  if (fault.kind != Fault::kNone) return fail();

  // The classic layout named in full: the classic path, exactly as without a layout.
  if (histogram == LabelLineCount + 2 && image == std::max(ImageStartRecord, 1) && lines == kLineCount &&
      samples == kLineLength && suffix == 0) {
    return;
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
  if (fault.kind != Fault::kNone) return fail();

  // Sizes: a line's values fit LineSamples, the picture fits DecodedImage and WorkBuffer,
  // its BMP frame fits FrameBuffer.
  const int64_t line_values = samples + suffix;
  if (line_values > kLineLength) {
    fault = {Fault::kLineTooLong, "LINE_SAMPLES", line_values, kLineLength};
    return fail();
  }
  const int64_t most_lines = std::min<int64_t>(kPictureSamples / samples,
                                               (kFrameBufferBytes - kBmpHeaderBytes) / BmpRowBytes(static_cast<int32_t>(samples)));
  if (lines > most_lines) {
    fault = {Fault::kPictureTooLarge, "LINES", lines * samples, most_lines * samples};
    return fail();
  }
  if (line_values > record_bytes) {
    fault = {Fault::kLongerThanRecords, "RECORD_BYTES", line_values, record_bytes};
    return fail();
  }

  // Order: the histogram after the label, with room for its 2,044 bytes before the image.
  const int64_t histogram_records = (kHistogramBytes + record_bytes - 1) / record_bytes;
  if (histogram <= LabelLineCount) {
    fault = {Fault::kOutOfOrder, "^ENCODING_HISTOGRAM", histogram, 0};
    return fail();
  }
  if (image < histogram + histogram_records) {
    fault = {Fault::kOutOfOrder, "^IMAGE", image, 0};
    return fail();
  }

  // Both records must begin inside the file: their length field is there.
  RecordCursor = 0;
  SkipRecords(histogram - 1);
  if (RecordCursor + 2 > FileBytes) {
    fault = {Fault::kPastEnd, "^ENCODING_HISTOGRAM", histogram, 0};
    return fail();
  }
  SkipRecords(image - histogram);
  if (RecordCursor + 2 > FileBytes) {
    fault = {Fault::kPastEnd, "^IMAGE", image, 0};
    return fail();
  }

  Layout.from_label = true;
  Layout.histogram_record = static_cast<int32_t>(histogram);
  Layout.image_record = static_cast<int32_t>(image);
  Layout.lines = static_cast<int32_t>(lines);
  Layout.samples = static_cast<int32_t>(samples);
  Layout.line_values = static_cast<int32_t>(line_values);
}

}  // namespace tessaroy
