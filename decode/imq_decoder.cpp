// Record stream, label and the decode as a whole.

#include "decode/imq_decoder.h"
#include "decode/record_framing.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace tessaroy {

namespace {

// BMP size bytes of a width x height frame: file size (3), width (2), height (2),
// pixel-data size (3), each least significant byte first. B6 33 3A B4 04 20 04 80 33 3A
// for the classic 1204 x 1056.
std::array<uint8_t, 10> BmpSizeBytesOf(int32_t width, int32_t height) {
  const auto file = static_cast<uint32_t>(BmpFileSize(width, height));
  const auto pixels = static_cast<uint32_t>(file - kBmpHeaderBytes);
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  const auto byte = [](uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); };
  return {byte(file, 0), byte(file, 1), byte(file, 2), byte(w, 0), byte(w, 1),
          byte(h, 0),    byte(h, 1),    byte(pixels, 0), byte(pixels, 1), byte(pixels, 2)};
}

}  // namespace

std::string NoPictureReason(int64_t file_bytes, const LabelModel& label) {
  if (file_bytes <= 0) return "the file is empty";
  if (!label.IsPds()) return "the file has no PDS label and no usable encoding histogram: it is not a compressed image";
  return "no usable encoding histogram: fewer than two difference values have a count, so no Huffman code can be "
         "built (the file is damaged or not a compressed image)";
}

ImqDecoder::ImqDecoder() : DecodedImage(kRasterBytes, 0) {
  // One thread more only where there is a core for it.
  if (std::thread::hardware_concurrency() < 2) line_threads = 1;
}

ImqDecoder::~ImqDecoder() = default;

ImqDecoder::FileFiller ImqDecoder::CopyFrom(std::span<const uint8_t> file) {
  return [file](std::span<uint8_t> into, size_t& size) {
    size = std::min(file.size(), into.size());
    if (size > 0) std::memcpy(into.data(), file.data(), size);
    return Status::Ok();
  };
}

void ImqDecoder::ResetCarryOver() {
  ImageWidth = 0;
  ImageHeight = 0;
  BmpSizeBytes.fill(0);
  DespeckleFirstSample = 0;
  DespeckleLastSample = 0;
  StretchGain = 0;
  StretchOffsetStep = 0;
  LabelText.fill('\0');
  LabelLineCount = 0;
  ImageStartRecord = 0;
  Label = LabelModel{};
  ValueHistogram.fill(0);
  PictureSampleSum = 0;
  LowestCountedValue = 0;
  LowerQuartile = 0;
  UpperQuartile = 0;
  // The working state whole: the record stream, the tree, its tables, the last line. A
  // state nothing has changed since it was new is left as it is: a new state is built
  // and copied in, which in a process that converts one file costs a good many fresh
  // pages for nothing.
  if (!work_fresh_) static_cast<DecoderWork&>(*this) = DecoderWork{};
  work_fresh_ = true;
}

Status ImqDecoder::PlaceFileBytes(std::span<const uint8_t> file) { return PlaceFileBytes(CopyFrom(file)); }

Status ImqDecoder::PlaceFileBytes(const FileFiller& fill) {
  work_fresh_ = false;
  if (!WorkBuffer.held() && !WorkBuffer.Obtain()) return Status::Failure("not enough memory to read the file");
  // A block just obtained is zero already: only the file's bytes are written then.
  const bool zeroed = WorkBuffer.TakeZeroed();
  const std::span<uint8_t> into(WorkBuffer.data(), static_cast<size_t>(kRasterBytes));
  size_t size = 0;
  const Status filled = fill(into, size);
  // Nothing of an earlier file may stay behind a shorter one, nor behind a failed read.
  size = filled.ok() ? std::min(size, into.size()) : 0;
  if (!zeroed || !filled.ok()) std::memset(into.data() + size, 0, into.size() - size);
  FileBytes = static_cast<int64_t>(size);
  work_zero_from_ = FileBytes;
  return filled;
}

// Copies the data of the record read last into `destination`, at most `capacity` bytes.
// Bytes that would lie past the end of WorkBuffer read as zero, like the bytes behind a
// short file.
void ImqDecoder::CopyRecordData(uint8_t* destination, int64_t capacity) const {
  const int64_t wanted = std::min<int64_t>(RecordLength, capacity);
  const int64_t start = record_data_;
  const int64_t available = std::clamp<int64_t>(kRasterBytes - start, 0, wanted);
  if (available > 0) std::memcpy(destination, WorkBuffer.data() + start, static_cast<size_t>(available));
  if (wanted > available) std::memset(destination + available, 0, static_cast<size_t>(wanted - available));
}

void ImqDecoder::ReadNextRecord() {
  work_fresh_ = false;
  const RecordFrame frame = FrameAt({WorkBuffer.data(), static_cast<size_t>(kRasterBytes)}, RecordCursor);
  RecordLength = static_cast<int32_t>(frame.length);
  record_data_ = frame.data;
  RecordCursor = frame.next;
  // A label record longer than RecordBuffer contributes what fits.
  CopyRecordData(RecordBuffer.data(), kRecordBufferBytes);
}

void ImqDecoder::ReadLineRecord() {
  ReadNextRecord();
  // A record is copied over the start of CompressedLine; an empty one leaves it as it
  // was, so its line starts from the previous record's first byte.
  CopyRecordData(CompressedLine.data(), kMaxRecordBytes);
}

int32_t ImqDecoder::ReadLabelNumber(int32_t line, int32_t digit_positions) const {
  // Positions count from 1 within the line; look-ahead runs on into the next line, since
  // the label is one block. Past the block's end nothing is a digit.
  const int64_t base = static_cast<int64_t>(line - 1) * kLabelLineChars;
  const auto char_at = [this, base](int32_t position) -> char {
    const int64_t index = base + position - 1;
    return index >= 0 && index < static_cast<int64_t>(LabelText.size()) ? LabelText[index] : '\0';
  };
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };

  int32_t number = 0;
  for (int32_t p = 1; p <= kLabelTextChars; ++p) {
    if (char_at(p) != '=') continue;
    // The character right after "=" (normally a blank) is never looked at.
    if (digit(char_at(p + 2))) number = char_at(p + 2) - '0';
    for (int32_t q = p + 3; q < p + 2 + digit_positions; ++q) {
      if (digit(char_at(q))) number = number * 10 + (char_at(q) - '0');
    }
  }
  return number;
}

Status ImqDecoder::ReadImqLabel() {
  work_fresh_ = false;
  if (!WorkBuffer.held()) return Status::Failure("no file bytes to decode");

  // A fresh label of 78 blanks and two zero bytes per line: nothing of an earlier file's
  // label stays behind a shorter one.
  for (int32_t line = 0; line < kLabelLines; ++line) {
    char* text = LabelText.data() + line * kLabelLineChars;
    std::memset(text, ' ', kLabelTextChars);
    text[kLabelTextChars] = text[kLabelTextChars + 1] = '\0';
  }
  const auto read_label_lines = [this](int32_t count) {
    RecordCursor = 0;
    // The block holds kLabelLines lines. Line 6 may name more: its number takes the
    // digits after every "=" on it, and a digit two places after one starts it afresh only
    // where there is one ("= 12 =xx5" is 125). The lines past the block are not read.
    for (int32_t k = 1; k <= std::min(count, kLabelLines); ++k) {
      ReadNextRecord();
      const int32_t n = std::min({RecordLength, kLabelTextChars, kRecordBufferBytes});
      std::memcpy(LabelText.data() + (k - 1) * kLabelLineChars, RecordBuffer.data(), static_cast<size_t>(n));
      // The strings keep their storage from one file to the next.
      if (LabelRecords.size() < static_cast<size_t>(k)) LabelRecords.resize(static_cast<size_t>(k));
      LabelRecords[static_cast<size_t>(k - 1)].assign(
          reinterpret_cast<const char*>(RecordBuffer.data()),
          static_cast<size_t>(std::clamp(RecordLength, 0, kRecordBufferBytes)));
    }
  };

  // The count of label records is itself in the label (line 6), so the first six lines
  // are read alone before the whole label; line 12 gives the first image record.
  read_label_lines(6);
  LabelLineCount = ReadLabelNumber(6, 2);
  read_label_lines(LabelLineCount);
  ImageStartRecord = ReadLabelNumber(12, 4);
  Label = LabelModel::FromFile({WorkBuffer.data(), static_cast<size_t>(std::clamp<int64_t>(FileBytes, 0, kRasterBytes))});
  ChooseImageLayout();
  return Status::Ok();
}

Status ImqDecoder::DecodeImqFile() {
  // The thread that may take part of the lines wakes while the label and the tree are read.
  const bool split = line_decoder == LineDecoder::kTable && line_threads > 1;
  if (split) line_helper_.Wake();
  struct Rest {
    LineHelper& helper;
    ~Rest() { helper.Rest(); }
  } rest{line_helper_};
  const ImageLayout previous_layout = Layout;
  const LayoutFault previous_problem = LayoutProblem;
  LabelModel previous_label = std::move(Label);
  if (Status label = ReadImqLabel(); !label.ok()) {
    Label = std::move(previous_label);
    return label;
  }
  ValueHistogram.fill(0);

  // Without a code there is nothing to decode: stop before touching the picture, so that
  // the previous one can still be shown, and with it what was found out about it.
  if (!BuildHuffmanTree()) {
    std::string reason = NoPictureReason(FileBytes, Label);
    Layout = previous_layout;
    LayoutProblem = previous_problem;
    Label = std::move(previous_label);
    return Status::Failure(std::move(reason));
  }

  DecodeImageLines();
  ComputeAutoStretch();

  // What the render stages read: the layout's size, the decoded picture as their raster
  // (the file's bytes are no longer needed), and a despeckle window whose samples all
  // have their eight neighbours inside the picture.
  ImageWidth = Layout.samples;
  ImageHeight = Layout.lines;
  BmpSizeBytes = BmpSizeBytesOf(ImageWidth, ImageHeight);
  // The picture, and zero behind it: only what the file left there needs clearing.
  const int64_t count = int64_t{ImageWidth} * ImageHeight;
  const int64_t dirty_end = work_zero_from_ >= 0 ? std::max(count, work_zero_from_) : int64_t{kRasterBytes};
  work_zero_from_ = -1;
  uint8_t* const work = WorkBuffer.data();
  std::memcpy(work, DecodedImage.data(), static_cast<size_t>(count));
  std::memset(work + count, 0, static_cast<size_t>(dirty_end - count));
  DespeckleFirstSample = 2 * ImageWidth + 1;
  DespeckleLastSample = (ImageHeight - 1) * ImageWidth - 3;
  return Status::Ok();
}

void ImqDecoder::FinishImageLine(uint8_t* picture, int32_t line) {
  const auto samples = static_cast<size_t>(Layout.samples);
  std::memcpy(picture + static_cast<size_t>(line) * samples, LineSamples.data(), samples);
  // Records are read in file order, so once one reaches past the end all later ones do.
  if (record_data_ + RecordLength <= FileBytes) {
    ++LinesInFile;
    if (DecodedLineValues < Layout.line_values) ++ShortLines;
    if (RecordLength - DecodedLineBytes > kMostSpareLineBytes) ++LongLines;
  }
}

// Grey levels counted four bytes a load into four tables, which breaks the store-to-load
// chain of runs of equal samples.
void CountGreyLevels(DecoderWork::GreyCounts& counts, const uint8_t* row, size_t samples) {
  size_t i = 0;
  for (; i + 4 <= samples; i += 4) {
    uint32_t four;
    std::memcpy(&four, row + i, 4);
    if constexpr (std::endian::native == std::endian::big) four = __builtin_bswap32(four);
    ++counts[0][four & 0xFFu];
    ++counts[1][(four >> 8) & 0xFFu];
    ++counts[2][(four >> 16) & 0xFFu];
    ++counts[3][four >> 24];
  }
  for (; i < samples; ++i) ++counts[0][row[i]];
}

void ImqDecoder::DecodeImageLines() {
  work_fresh_ = false;
  RecordCursor = 0;
  const int32_t first_record = Layout.from_label ? Layout.image_record : ImageStartRecord;
  for (int32_t r = 1; r < first_record; ++r) ReadNextRecord();

  // The layout keeps every line inside LineSamples and the whole picture inside
  // DecodedImage (see ChooseImageLayout).
  const int32_t lines = Layout.lines;
  uint8_t* picture = DecodedImage.data();
  LinesInFile = 0;
  ShortLines = 0;
  LongLines = 0;
  for (auto& counts : row_counts_) counts.fill(0);
  if (line_decoder == LineDecoder::kTable) {
    DecodeImageLinesByTable(picture);
  } else {
    for (int32_t line = 0; line < lines; ++line) {
      ReadLineRecord();
      DecodeLine();
      FinishImageLine(picture, line);
      CountGreyLevels(row_counts_, LineSamples.data(), static_cast<size_t>(Layout.samples));
    }
  }

  const int32_t count = lines * Layout.samples;
  // Nothing of a larger earlier picture stays behind a smaller one.
  if (count < kPictureSamples) std::memset(picture + count, 0, static_cast<size_t>(kPictureSamples - count));
  PictureSampleSum = 0;
  for (int v = 0; v < 256; ++v) {
    ValueHistogram[v] += static_cast<int32_t>(row_counts_[0][v] + row_counts_[1][v] + row_counts_[2][v] + row_counts_[3][v]);
    PictureSampleSum += static_cast<uint64_t>(v) * static_cast<uint64_t>(ValueHistogram[v]);
  }
}

}  // namespace tessaroy
