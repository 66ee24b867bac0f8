// Record stream, label and the decode as a whole.

#include "decode/imq_decoder.h"
#include "decode/record_framing.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace tessaroy {

std::string NoPictureReason(int64_t file_bytes, const LabelModel& label) {
  if (file_bytes <= 0) return "the file is empty";
  if (!label.IsPds()) return "the file has no PDS label and no usable encoding histogram: it is not a compressed image";
  return "no usable encoding histogram: fewer than two difference values have a count, so no Huffman code can be "
         "built (the file is damaged or not a compressed image)";
}

ImqDecoder::ImqDecoder() = default;

ImqDecoder::~ImqDecoder() = default;

void ImqDecoder::ResetCarryOver() {
  Classic = ClassicLabel{};
  Label = LabelModel{};
  ValueHistogram.fill(0);
  PictureSampleSum = 0;
  // The working state whole: the record stream, the tree, its tables, the last line. A
  // state nothing has changed since it was new is left as it is: a new state is built
  // and copied in, which in a process that converts one file costs a good many fresh
  // pages for nothing.
  if (!work_fresh_) static_cast<DecoderWork&>(*this) = DecoderWork{};
  work_fresh_ = true;
}

Status ImqDecoder::PlaceFileBytes(std::span<const uint8_t> file) {
  work_fresh_ = false;
  if (!WorkBuffer.held() && !WorkBuffer.Obtain()) return Status::Failure("not enough memory to read the file");
  // A block just obtained is zero already; otherwise only what the last file left behind
  // this one's end needs clearing.
  const bool zeroed = WorkBuffer.TakeZeroed();
  const size_t size = std::min(file.size(), static_cast<size_t>(kRasterBytes));
  if (size > 0) std::memcpy(WorkBuffer.data(), file.data(), size);
  const auto dirty_end = static_cast<size_t>(zeroed ? 0 : work_dirty_end_);
  if (dirty_end > size) std::memset(WorkBuffer.data() + size, 0, dirty_end - size);
  FileBytes = static_cast<int64_t>(size);
  work_dirty_end_ = FileBytes;
  return Status::Ok();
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

Status ImqDecoder::ReadImqLabel() {
  work_fresh_ = false;
  if (!WorkBuffer.held()) return Status::Failure("no file bytes to decode");

  const std::span<const uint8_t> file(WorkBuffer.data(), static_cast<size_t>(std::clamp<int64_t>(FileBytes, 0, kRasterBytes)));
  Classic = ClassicLabel::Read(file);
  Label = LabelModel::FromFile(file);
  ChooseImageLayout();
  return Status::Ok();
}

Status ImqDecoder::DecodeImqFile() {
  if (Status label = ReadImqLabel(); !label.ok()) return label;
  return DecodeLabelledFile();
}

Status ImqDecoder::DecodeLabelledFile() {
  ValueHistogram.fill(0);
  // Without a code there is nothing to decode: stop before touching the picture.
  if (!BuildHuffmanTree()) return Status::Failure(NoPictureReason(FileBytes, Label), "bad-histogram");
  DecodeImageLines();
  return Status::Ok();
}

void ImqDecoder::FinishImageLine(uint8_t* picture, int32_t line) {
  const auto samples = static_cast<size_t>(Layout.samples);
  std::memcpy(picture + static_cast<size_t>(line) * samples, LineSamples.data() + Layout.prefix, samples);
  // Records are read in file order, so once one reaches past the end all later ones do.
  LineSource& source = LineSources[static_cast<size_t>(line)];
  if (record_data_ + RecordLength > FileBytes) {
    source = LineSource::kNotInFile;
  } else if (DecodedLineValues < Layout.line_values) {
    source = LineSource::kShortRecord;
  } else if (RecordLength - DecodedLineBytes > kMostSpareLineBytes) {
    source = LineSource::kLongRecord;
  } else {
    source = LineSource::kDecoded;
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
  const int32_t first_record = Layout.from_label ? Layout.image_record : Classic.image_start_record;
  for (int32_t r = 1; r < first_record; ++r) ReadNextRecord();

  // The layout keeps every line inside LineSamples and the whole picture within
  // kPictureSamples (see ChooseImageLayout). Every line of the picture is written.
  const int32_t lines = Layout.lines;
  DecodedImage.resize(static_cast<size_t>(lines) * static_cast<size_t>(Layout.samples));
  uint8_t* picture = DecodedImage.data();
  LineSources.assign(static_cast<size_t>(lines), LineSource::kNotInFile);
  for (auto& counts : row_counts_) counts.fill(0);
  if (line_decoder == LineDecoder::kTable) {
    DecodeImageLinesByTable(picture);
  } else {
    for (int32_t line = 0; line < lines; ++line) {
      ReadLineRecord();
      DecodeLine();
      FinishImageLine(picture, line);
      CountGreyLevels(row_counts_, LineSamples.data() + Layout.prefix, static_cast<size_t>(Layout.samples));
    }
  }

  PictureSampleSum = 0;
  for (int v = 0; v < 256; ++v) {
    ValueHistogram[v] += static_cast<int32_t>(row_counts_[0][v] + row_counts_[1][v] + row_counts_[2][v] + row_counts_[3][v]);
    PictureSampleSum += static_cast<uint64_t>(v) * static_cast<uint64_t>(ValueHistogram[v]);
  }
}

}  // namespace tessaroy
