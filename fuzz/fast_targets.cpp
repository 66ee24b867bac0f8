// The fast fuzz entry points (see fuzz_targets.h): each takes the smallest unit that holds
// a rule, so that libFuzzer runs it thousands of times a second under the sanitizers.
// Objects with buffers of megabytes are made once and kept; everything an input leaves
// in them is cleared or overwritten before the next, so each input runs alike alone or
// after any other.

#include <fitsio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "cli/science_formats.h"
#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "decode/label_model.h"
#include "decode/layout.h"
#include "decode/picture.h"
#include "decode/record_framing.h"
#include "fuzz/fuzz_targets.h"
#include "render/image_state.h"
#include "support/decoder_probe.h"
#include "support/strict_odl.h"

namespace tessaroy::fuzz {

namespace {

using testing::DecoderProbe;

DecoderWork& Work(ImqDecoder& d) { return DecoderProbe::Work(d); }
const DecoderWork& Work(const ImqDecoder& d) { return DecoderProbe::Work(d); }

// ---- Line decoder ---------------------------------------------------------------------

// The tree holds every symbol that takes part exactly once, as a leaf on its own slot,
// and every inner node has two children on lower slots: a prefix code over exactly those
// symbols. Taking part: the symbols with a count above zero or, when some count is
// negative (it sorts ahead of the zeros), all of them.
void CheckTree(const ImqDecoder& d, bool built) {
  const DecoderWork& w = Work(d);
  bool negative = false;
  int32_t positive = 0;
  for (int32_t s = 1; s <= kSymbolCount; ++s) {
    negative = negative || w.EncodingCounts[s] < 0;
    positive += w.EncodingCounts[s] > 0 ? 1 : 0;
  }
  const int32_t taking_part = negative ? kSymbolCount : positive;
  Require(built == (taking_part >= 2), "a tree built or refused against the number of its symbols");
  if (!built) return;

  std::array<uint8_t, kSymbolCount + 1> seen{};
  int32_t leaves = 0;
  std::vector<std::pair<int32_t, int32_t>> pending{{w.HuffmanRoot, 0}};  // slot, depth
  while (!pending.empty()) {
    const auto [slot, depth] = pending.back();
    pending.pop_back();
    Require(slot >= 1 && slot <= kNodeSlots, "a node outside the node table");
    const DecoderWork::Node& n = w.HuffmanNodeTable[static_cast<size_t>(slot)];
    if (n.value != -1) {
      Require(slot <= kSymbolCount && n.value == slot, "a leaf that is not on its own symbol's slot");
      Require(seen[static_cast<size_t>(slot)]++ == 0, "a symbol with two codes");
      Require(negative || w.EncodingCounts[static_cast<size_t>(slot)] > 0, "a code for a symbol that takes no part");
      ++leaves;
      continue;
    }
    Require(slot > kSymbolCount, "an inner node on a symbol's slot");
    Require(n.left >= 1 && n.left < slot && n.right >= 1 && n.right < slot && n.left != n.right,
            "an inner node whose children are not two nodes made before it");
    Require(depth < kSymbolCount, "a code longer than the symbols allow");
    pending.emplace_back(n.left, depth + 1);
    pending.emplace_back(n.right, depth + 1);
  }
  Require(leaves == taking_part, "a symbol that takes part has no code");
}

struct LineResult {
  std::array<uint8_t, kLineLength> samples{};
  int32_t values = 0;
  int32_t bytes = 0;
};

LineResult DecodeLineWith(ImqDecoder& d, LineDecoder how, const std::array<uint8_t, kLineLength>& before) {
  DecoderWork& w = Work(d);
  w.LineSamples = before;
  DecoderProbe::SetLineDecoder(d, how);
  DecoderProbe::DecodeLine(d);
  return {w.LineSamples, w.DecodedLineValues, w.DecodedLineBytes};
}

// The codes of a record from its second byte on, started `shift` bits later: the first
// sample stays, zero bits fill the end.
void ShiftCodes(uint8_t* record, int32_t length, int shift) {
  if (shift == 0 || length < 2) return;
  for (int32_t i = 1; i + 1 < length; ++i) {
    record[i] = static_cast<uint8_t>(record[i] << shift | record[i + 1] >> (8 - shift));
  }
  record[length - 1] = static_cast<uint8_t>(record[length - 1] << shift);
}

// Decodes the line record in CompressedLine with the table and with the walk, and again
// with its codes started at each later bit of their first byte, so that every code ends
// at every bit of a byte and against the record's end: both must give every sample, the
// count of values and the bytes used alike. Leaves the line as the record itself decodes.
void CompareLineDecoders(ImqDecoder& d) {
  DecoderWork& w = Work(d);
  const int32_t n = std::min(w.RecordLength, kMaxRecordBytes);
  const int32_t values = DecoderProbe::Layout(d).line_values;
  const std::array<uint8_t, kLineLength> before = w.LineSamples;
  const std::vector<uint8_t> record(w.CompressedLine.begin(), w.CompressedLine.begin() + n);
  LineResult as_read;
  for (int shift = 0; shift < (n > 1 ? 8 : 1); ++shift) {
    if (n > 0) {
      std::copy(record.begin(), record.end(), w.CompressedLine.begin());
      ShiftCodes(w.CompressedLine.data(), n, shift);
      // Bytes behind the record may be loaded but never used.
      std::fill_n(w.CompressedLine.begin() + n, DecoderWork::kCompressedLineSlack, shift % 2 == 0 ? 0xFF : 0x5A);
    }
    const LineResult table = DecodeLineWith(d, LineDecoder::kTable, before);
    const LineResult walk = DecodeLineWith(d, LineDecoder::kWalk, before);
    Require(table.values == walk.values, "table and walk decode a different number of values");
    Require(table.bytes == walk.bytes, "table and walk use a different number of bytes");
    Require(table.samples == walk.samples, "table and walk decode different samples");
    Require(walk.values >= 1 && walk.values <= values, "a line with more values than it codes");
    Require(walk.samples[0] == w.CompressedLine[0], "a line that does not start from its record's first byte");
    Require(walk.bytes >= 0 && walk.bytes <= n, "a line that used more bytes than its record holds");
    Require(walk.values == values || walk.bytes == n, "a line that stopped short with bytes left");
    Require(std::equal(before.begin() + walk.values, before.end(), walk.samples.begin() + walk.values),
            "a line that changed samples past the ones it decoded");
    if (shift == 0) as_read = table;
  }
  std::copy(record.begin(), record.end(), w.CompressedLine.begin());
  w.LineSamples = as_read.samples;
  w.DecodedLineValues = as_read.values;
  w.DecodedLineBytes = as_read.bytes;
}

// ---- Layout, decode, report and render -----------------------------------------------

// A whole number the label's IMAGE object gives for `key`, or 0.
int64_t ImageNumber(const LabelModel& label, const char* key) {
  const LabelStatement* s = label.FindInObject("IMAGE", key);
  return s != nullptr ? LabelIntegerValue(*s).value_or(0) : 0;
}

// Zeroes the first `used` bytes of `block` that an earlier input wrote, from `from` on.
void ClearBehind(uint8_t* block, size_t from, size_t& used) {
  if (used > from) std::memset(block + from, 0, used - from);
}

// The frame of a picture shown with every switch off is the picture, upright: BMP rows
// from the bottom line up, each sample as three equal bytes, rows padded with zeros.
void CheckPlainFrame(const ImageState& s) {
  const int32_t w = s.ImageWidth;
  const int32_t h = s.ImageHeight;
  const uint8_t* frame = s.FrameBuffer.data();
  const int64_t row_bytes = BmpRowBytes(w);
  for (int32_t r = 0; r < h; ++r) {
    const uint8_t* row = frame + kBmpHeaderBytes + r * row_bytes;
    const uint8_t* line = s.picture()->samples.data() + static_cast<ptrdiff_t>(h - 1 - r) * w;
    for (int32_t x = 0; x < w; ++x) {
      Require(row[3 * x] == line[x] && row[3 * x + 1] == line[x] && row[3 * x + 2] == line[x],
              "a plain frame that is not the picture");
    }
    for (int64_t pad = 3 * int64_t{w}; pad < row_bytes; ++pad) Require(row[pad] == 0, "a row's padding not zero");
  }
}

void CheckFrameHeader(const ImageState& s) {
  const uint8_t* f = s.FrameBuffer.data();
  Require(f[0] == 'B' && f[1] == 'M', "frame without the BMP signature");
  const uint32_t file_size = f[2] | f[3] << 8 | f[4] << 16 | uint32_t{f[5]} << 24;
  Require(file_size == BmpFileSize(s.ImageWidth, s.ImageHeight), "frame header of the wrong size");
  const int32_t width = f[18] | f[19] << 8 | f[20] << 16 | f[21] << 24;
  const int32_t height = f[22] | f[23] << 8 | f[24] << 16 | f[25] << 24;
  Require(width == s.ImageWidth && height == s.ImageHeight, "frame header of another picture");
}

// ---- Label written back ----------------------------------------------------------------

// Text as a PDS3 text string carries it: printable ASCII (a tab a blank, any other
// control or byte above 126 a '?'), double quotes as single ones, runs of blanks as one,
// none at either end.
std::string AsPdsText(std::string_view value) {
  std::string out;
  bool blank = false;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    char shown = byte == '\t' ? ' ' : (byte < 0x20 || byte > 0x7e) ? '?' : c == '"' ? '\'' : c;
    if (shown == ' ') {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += shown;
  }
  return out;
}

// A value comes back from the PDS3 label as it was, in its own kind, or as text that
// holds it (with its unit) as AsPdsText does.
bool SameValueBack(const LabelStatement& source, const LabelStatement& back) {
  if (back.kind == LabelValueKind::kText) {
    const std::string whole = source.unit.empty() ? source.value : source.value + " <" + source.unit + ">";
    return back.value == AsPdsText(whole);
  }
  return back.kind == source.kind && back.value == source.value && back.unit == source.unit;
}

// The label's lines as records: split after each CR-LF.
std::vector<std::string> LabelRecords(const std::string& text) {
  std::vector<std::string> records;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find("\r\n", at);
    end = end == std::string::npos ? text.size() : end + 2;
    records.push_back(text.substr(at, end - at));
    at = end;
  }
  return records;
}

// The keywords the writer puts into every PDS3 label itself.
bool WriterKeyword(const std::string& keyword) {
  static const std::array<std::string_view, 9> kOwn = {"PDS_VERSION_ID", "RECORD_TYPE",   "RECORD_BYTES",
                                                      "FILE_RECORDS",   "LABEL_RECORDS", "^IMAGE",
                                                      "SOURCE_FILE_NAME", "SOFTWARE_NAME", "PROCESSING_HISTORY_TEXT"};
  return std::find(kOwn.begin(), kOwn.end(), keyword) != kOwn.end() || keyword == "OBJECT" ||
         keyword == "END_OBJECT";
}

// A whole number the written label gives for `keyword` (in the IMAGE object when `in_image`).
int64_t WrittenNumber(const LabelModel& back, const char* keyword, bool in_image = false) {
  const LabelStatement* s = in_image ? back.FindInObject("IMAGE", keyword) : back.Find(keyword);
  Require(s != nullptr, "the written label lacks one of its own keywords");
  const std::optional<int64_t> value = LabelIntegerValue(*s);
  Require(value.has_value(), "the written label's own number is not a whole number");
  return *value;
}

// ---- FITS read back ---------------------------------------------------------------------

// Text as a FITS string keeps it: printable ASCII (a tab a blank, any other control or
// byte above 126 a '?'), without the blanks at its end, which FITS does not count.
std::string AsFitsText(std::string_view value) {
  std::string out;
  for (const char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    out += byte == '\t' ? ' ' : (byte < 0x20 || byte > 0x7e) ? '?' : c;
  }
  out.erase(out.find_last_not_of(' ') + 1);
  return out;
}

// The string cfitsio reads for `key` (long strings over CONTINUE cards joined), or nothing
// when the header has no such key.
std::optional<std::string> FitsString(fitsfile* f, const char* key) {
  int status = 0;
  char* value = nullptr;
  ffgkls(f, key, &value, nullptr, &status);
  if (status == KEY_NO_EXIST) return std::nullopt;
  Require(status == 0 && value != nullptr, "cfitsio cannot read a string card we wrote");
  std::string text(value);
  int free_status = 0;
  fffree(value, &free_status);
  return text;
}

void ExpectFitsString(fitsfile* f, const char* key, const std::string& value) {
  const std::optional<std::string> back = FitsString(f, key);
  if (value.empty()) {
    Require(!back.has_value(), "a FITS card for a fact the label does not have");
    return;
  }
  Require(back.has_value(), "a fact the FITS header lost");
  // A value continued over CONTINUE cards has its single quotes as double ones.
  std::string wanted = AsFitsText(value);
  if (wanted.size() + static_cast<size_t>(std::count(wanted.begin(), wanted.end(), '\'')) > 68) {
    std::replace(wanted.begin(), wanted.end(), '\'', '"');
  }
  if (*back != wanted) {
    std::fprintf(stderr, "%s: wrote \"%s\", cfitsio reads \"%s\"\n", key, wanted.c_str(), back->c_str());
    Broken("a FITS card that cfitsio reads as another value");
  }
}

// cfitsio's own reading of the FITS file we wrote: every header card legal and parsed,
// the picture's size and samples, each fact as the writer was given it.
void ReadFitsBack(std::span<const uint8_t> bytes, const std::vector<uint8_t>& raster, int32_t width, int32_t height,
                  const cli::PictureOrigin& origin) {
  Require(!bytes.empty() && bytes.size() % 2880 == 0, "a FITS file not in whole blocks");
  size_t size = bytes.size();
  void* memory = std::malloc(size);
  Require(memory != nullptr, "no memory to read the FITS file back");
  std::memcpy(memory, bytes.data(), size);
  fitsfile* f = nullptr;
  int status = 0;
  ffomem(&f, "written.fits", READONLY, &memory, &size, 0, nullptr, &status);
  Require(status == 0 && f != nullptr, "cfitsio cannot open the FITS file we wrote");

  int keys = 0;
  int more = 0;
  ffghsp(f, &keys, &more, &status);
  Require(status == 0 && keys > 0, "cfitsio cannot count the header cards we wrote");
  for (int k = 1; k <= keys; ++k) {
    std::array<char, FLEN_CARD> card{};
    ffgrec(f, k, card.data(), &status);
    Require(status == 0, "cfitsio cannot read a header card we wrote");
    int test = 0;
    fftrec(card.data(), &test);
    Require(test == 0, "a header card with a character FITS does not allow");
    std::array<char, FLEN_VALUE> value{};
    std::array<char, FLEN_COMMENT> comment{};
    ffpsvc(card.data(), value.data(), comment.data(), &test);
    Require(test == 0, "a header card whose value cfitsio cannot parse");
    if (value[0] != '\0') {
      char type = 0;
      ffdtyp(value.data(), &type, &test);
      Require(test == 0, "a header value of no FITS type");
    }
  }

  int bitpix = 0;
  int axes = 0;
  std::array<long, 2> sides{};
  ffgipr(f, 2, &bitpix, &axes, sides.data(), &status);
  Require(status == 0 && bitpix == BYTE_IMG && axes == 2 && sides[0] == width && sides[1] == height,
          "the FITS image is not the picture's size");
  std::vector<uint8_t> samples(raster.size());
  int any_null = 0;
  ffgpv(f, TBYTE, 1, static_cast<LONGLONG>(samples.size()), nullptr, samples.data(), &any_null, &status);
  Require(status == 0 && samples == raster, "the FITS image does not hold the picture");

  const LabelFacts& facts = origin.facts;
  ExpectFitsString(f, "TELESCOP", facts.spacecraft);
  ExpectFitsString(f, "INSTRUME", facts.instrument);
  ExpectFitsString(f, "OBJECT", facts.target);
  ExpectFitsString(f, "FILTER", facts.filter);
  ExpectFitsString(f, "IMAGE_ID", facts.image_id);
  ExpectFitsString(f, "FILENAME", origin.source_name);
  if (facts.orbit_number) {
    LONGLONG orbit = 0;
    ffgkyjj(f, "ORBIT", &orbit, nullptr, &status);
    Require(status == 0 && orbit == *facts.orbit_number, "the FITS ORBIT is not the label's");
  } else {
    ExpectFitsString(f, "ORBIT", facts.orbit);
  }
  // DATE-OBS: present exactly when the image time names a day, and the same moment.
  const std::optional<LabelTime> time = ReadLabelTime(facts.image_time);
  const bool dated = time && time->has_date;
  const std::optional<std::string> date = FitsString(f, "DATE-OBS");
  Require(dated == date.has_value(), "a FITS DATE-OBS for no image time, or none for one");
  if (dated) {
    const std::optional<LabelTime> back = ReadLabelTime(*date);
    Require(back && back->year == time->year && back->month == time->month && back->day == time->day &&
                back->has_time == time->has_time && back->hour == time->hour && back->minute == time->minute &&
                back->second == time->second && back->fraction == time->fraction,
            "the FITS DATE-OBS is another moment");
  }
  // EXPTIME: the exposure in seconds, to the last bits of a double.
  double exposure = 0;
  ffgkyd(f, "EXPTIME", &exposure, nullptr, &status);
  if (facts.exposure_seconds) {
    const double wanted = facts.exposure_seconds->value;
    Require(status == 0 && std::abs(exposure - wanted) <= 4 * std::abs(wanted) * 2.220446049250313e-16,
            "the FITS EXPTIME is not the label's exposure");
  } else {
    Require(status == KEY_NO_EXIST, "a FITS EXPTIME for no exposure");
  }
  status = 0;
  ffclos(f, &status);
  std::free(memory);
}

void CheckFits(const std::vector<uint8_t>& raster, int32_t width, int32_t height, const cli::PictureOrigin& origin) {
  const Status written = cli::EncodeFits(raster, width, height, origin, [&](std::span<const uint8_t> bytes) {
    ReadFitsBack(bytes, raster, width, height, origin);
    return Status::Ok();
  });
  if (!written.ok()) {
    std::fprintf(stderr, "%s\n", written.reason().c_str());
    Broken("the FITS writer failed");
  }
}

// The PDS3 label written from `origin`, read again by the program's own reader: it ends,
// it states the picture it describes, and every statement it carries from the source
// label comes back in order with its keyword and its value. Returns the label's text up
// to and with END and its reading.
struct WrittenLabel {
  std::string text;
  LabelModel back;
};
WrittenLabel CheckPdsRoundTrip(const cli::PictureOrigin& origin, int32_t width, int32_t height, uint64_t sum) {
  const std::string label = cli::PdsLabel(width, height, sum, origin);
  Require(!label.empty() && label.size() % static_cast<size_t>(width) == 0, "a PDS3 label not in whole records");
  const size_t end = label.rfind("\r\nEND\r\n");
  Require(end != std::string::npos, "a PDS3 label without END");
  const std::string text = label.substr(0, end + 7);
  Require(std::all_of(label.begin() + static_cast<ptrdiff_t>(text.size()), label.end(), [](char c) { return c == ' '; }),
          "a PDS3 label padded with something other than blanks");

  const LabelModel back = LabelModel::FromRecords(LabelRecords(text));
  Require(back.ended(), "the written PDS3 label does not read back to its END");
  const int64_t label_records = WrittenNumber(back, "LABEL_RECORDS");
  Require(label_records * width == static_cast<int64_t>(label.size()), "LABEL_RECORDS is not the label's length");
  Require(WrittenNumber(back, "RECORD_BYTES") == width, "RECORD_BYTES is not the picture's width");
  Require(WrittenNumber(back, "FILE_RECORDS") == label_records + height, "FILE_RECORDS is not label and picture");
  Require(WrittenNumber(back, "^IMAGE") == label_records + 1, "^IMAGE does not point behind the label");
  Require(WrittenNumber(back, "LINES", true) == height && WrittenNumber(back, "LINE_SAMPLES", true) == width,
          "the IMAGE object names another size");
  Require(static_cast<uint64_t>(WrittenNumber(back, "CHECKSUM", true)) == sum, "the IMAGE object's CHECKSUM is not the sum");
  // The mask: the source's as it writes it, else all 8 bits; an 8-bit integer either way.
  const LabelStatement* mask = back.FindInObject("IMAGE", "SAMPLE_BIT_MASK");
  Require(mask != nullptr && mask->value == (origin.sample_bit_mask.empty() ? "2#11111111#" : origin.sample_bit_mask),
          "the IMAGE object's SAMPLE_BIT_MASK is not the source's");
  const int64_t mask_bits = WrittenNumber(back, "SAMPLE_BIT_MASK", true);
  Require(mask_bits >= 0 && mask_bits <= 255, "the IMAGE object's SAMPLE_BIT_MASK is no 8-bit mask");

  const std::vector<LabelStatement> carried = cli::PdsCarriedKeywords(origin);
  size_t next = 0;
  for (const LabelStatement& s : back.statements()) {
    if (s.parent != -1 || WriterKeyword(s.keyword)) continue;
    Require(next < carried.size(), "the written label has a statement the source label did not");
    const LabelStatement& source = carried[next++];
    Require(s.keyword == source.keyword, "a carried statement came back under another keyword");
    if (!SameValueBack(source, s)) {
      std::fprintf(stderr, "%s: kind %d \"%s\" <%s> came back as kind %d \"%s\" <%s>\n", source.keyword.c_str(),
                   static_cast<int>(source.kind), source.value.c_str(), source.unit.c_str(), static_cast<int>(s.kind),
                   s.value.c_str(), s.unit.c_str());
      Broken("a carried statement came back with another value");
    }
  }
  Require(next == carried.size(), "a carried statement did not come back");
  return {text, back};
}

}  // namespace

void CheckLabelWrittenBack(const LabelModel& label) {
  (void)CheckPdsRoundTrip(cli::LabelOrigin(label, "C1234567.IMQ"), 16, 2, 0);
}

void FuzzLine(std::span<const uint8_t> input) {
  if (input.size() < kLineHeaderBytes) return;
  static ImqDecoder& d = *new ImqDecoder;
  static size_t compressed_used = 0;  // bytes of CompressedLine the last input wrote

  const int32_t histogram_records = 1 + input[0] % 3;
  const int32_t values = 1 + (input[1] | input[2] << 8) % kLineLength;
  const std::span<const uint8_t> file =
      input.subspan(kLineHeaderBytes, std::min<size_t>(input.size() - kLineHeaderBytes, kRasterBytes));
  // Zero behind the file, as far as the last input wrote.
  if (!DecoderProbe::PlaceFileBytes(d, file).ok()) Broken("no memory for the file");
  DecoderWork& w = Work(d);
  w.LineSamples.fill(0);
  std::fill_n(w.CompressedLine.begin(), compressed_used, 0);
  compressed_used = 0;

  ImageLayout& layout = DecoderProbe::Layout(d);
  layout = ImageLayout{};
  layout.from_label = true;
  layout.histogram_record = 1;
  layout.image_record = 1 + histogram_records;
  layout.lines = 1;
  layout.samples = values;
  layout.line_values = values;
  const bool built = DecoderProbe::BuildHuffmanTree(d);
  CheckTree(d, built);
  if (!built) return;

  w.RecordCursor = 0;
  for (int32_t r = 0; r < histogram_records; ++r) DecoderProbe::ReadNextRecord(d);
  for (int line = 0; line < kFuzzLines; ++line) {
    // Records lying in the input, or a little past it where zero bytes follow.
    const RecordFrame frame = FrameAt(file, w.RecordCursor);
    if (w.RecordCursor >= static_cast<int64_t>(file.size()) ||
        frame.data + frame.length > static_cast<int64_t>(file.size()) + kLineSlackBytes) {
      break;
    }
    DecoderProbe::ReadLineRecord(d);
    compressed_used = std::max(compressed_used, static_cast<size_t>(frame.length + DecoderWork::kCompressedLineSlack));
    CompareLineDecoders(d);
  }
}

void FuzzLayout(std::span<const uint8_t> input) {
  static ImqDecoder& d = *new ImqDecoder;
  static ImageState& s = *new ImageState;
  static size_t frame_used = 0;  // bytes of FrameBuffer the last input's frames wrote
  if (!s.FrameBuffer.held() && !s.FrameBuffer.Obtain()) Broken("no memory for the frame");
  if (!s.WorkBuffer.held() && !s.WorkBuffer.Obtain()) Broken("no memory for the raster");
  // The label as a new decoder reads it.
  DecoderProbe::ResetCarryOver(d);
  Require(DecoderProbe::PlaceFileBytes(d, input).ok(), "file bytes not placed");
  Require(DecoderProbe::ReadImqLabel(d).ok(), "the label of placed bytes was not read");
  const LabelModel& label = DecoderProbe::Label(d);
  const ImageLayout& layout = DecoderProbe::Layout(d);
  const LayoutFault& fault = DecoderProbe::LayoutProblem(d);

  // The picture's size from the file's own label, before anything is decoded.
  const int64_t lines = ImageNumber(label, "LINES");
  const int64_t samples = ImageNumber(label, "LINE_SAMPLES");
  if (lines < 1 || lines > kMostLayoutSide || samples < 1 || samples > kMostLayoutSide) return;
  const Status rule = CheckDecodable(label, fault);
  // A label that names a layout the decoder cannot take gives no picture, unless it is a
  // Viking label, whose classic picture the whole-file targets decode: here the fault
  // must only be named.
  if (!layout.from_label) {
    Require(layout == ImageLayout{}, "a refused layout changed the classic one");
    if (fault.kind == LayoutFault::Kind::kNone) return;
    Require(!LayoutFaultText(fault).empty(), "a layout fault without words");
    const LabelStatement* craft = label.Find("SPACECRAFT_NAME");
    const bool viking = craft != nullptr && (SameLetters(craft->value, "VIKING_ORBITER_1") ||
                                             SameLetters(craft->value, "VIKING_ORBITER_2"));
    Require(rule.ok() == (viking || !label.IsPds()) || rule.word() == "unsupported",
            "a layout fault refused for a Viking label, or let through for another");
    Require(rule.ok() || rule.word() == "bad-layout" || rule.word() == "unsupported", "a refusal without its word");
    return;
  }
  const ImageLayout taken = layout;
  Require(fault.kind == LayoutFault::Kind::kNone, "a layout was taken with a fault");
  Require(taken.lines == lines && taken.samples == samples, "a layout of another size than the label's");
  Require(taken.line_values >= taken.prefix + taken.samples && taken.line_values <= kLineLength,
          "a label's line does not fit the line buffer");
  Require(taken.histogram_record > static_cast<int32_t>(label.records().size()) &&
              taken.histogram_record < taken.image_record,
          "a label's records are out of order");
  if (!rule.ok()) {
    Require(rule.word() == "unsupported" && !rule.reason().empty(), "a usable layout refused, or without words");
    return;
  }

  // The picture as the converter and the GDAL driver decode it.
  Result<Picture> decoded = DecodeImq(input);
  if (!decoded.ok()) {
    Require(!decoded.status().reason().empty() && decoded.status().word() == "bad-histogram",
            "a failure of a file with a usable layout that is not its histogram's");
    return;
  }
  Require(decoded->layout == taken, "the decode took another layout than its label's");
  CheckPicture(*decoded);

  // The render pipeline on the held buffers: first with every switch off, which must show
  // the picture itself, then with the switches and adjustments of the control bytes.
  const auto picture = std::make_shared<const Picture>(std::move(decoded).value());
  s.Show(picture);
  Require(s.CheckRenderable().ok(), "a decoded small picture is not renderable");
  ClearBehind(s.FrameBuffer.data(), 0, frame_used);
  frame_used = static_cast<size_t>(BmpFileSize(s.ImageWidth, s.ImageHeight));
  s.PrepareLoad();
  s.FilterFlags.fill(0);
  s.BrightnessOffset = 0;
  s.ContrastStep = 0;
  // The stages touch only the picture's samples of the raster.
  std::memcpy(s.WorkBuffer.data(), picture->samples.data(), picture->samples.size());
  s.RenderPipeline();
  CheckFrameHeader(s);
  CheckPlainFrame(s);

  std::array<uint8_t, kControlBytes> c{};
  const size_t n = std::min(input.size(), kControlBytes);
  std::memcpy(c.data() + (kControlBytes - n), input.data() + (input.size() - n), n);
  for (int i = 0; i < kFilterCount; ++i) s.FilterFlags[static_cast<size_t>(i)] = (c[0] >> i) & 1;
  s.StepBrightness(static_cast<int8_t>(c[1]));
  s.StepContrast(static_cast<int8_t>(c[2]));
  std::memcpy(s.WorkBuffer.data(), picture->samples.data(), picture->samples.size());
  ClearBehind(s.FrameBuffer.data(), 0, frame_used);
  s.RenderPipeline();
  CheckFrameHeader(s);
}

void FuzzWriters(std::span<const uint8_t> input) {
  const auto [label_bytes, after] = SplitFiles(input);
  const LabelModel label = LabelModel::FromFile(label_bytes);
  // The source file's name: what follows the separator, if any, else a usual one.
  const bool named = label_bytes.size() < input.size();
  std::string name = named ? std::string(after.begin(), after.end()) : std::string("C1234567.IMQ");
  if (name.size() > kMostNameBytes) name.resize(kMostNameBytes);
  cli::PictureOrigin origin = cli::LabelOrigin(label, name);

  std::array<uint8_t, kControlBytes> c{};
  const size_t n = std::min(input.size(), kControlBytes);
  std::memcpy(c.data() + (kControlBytes - n), input.data() + (input.size() - n), n);
  if ((c[0] & 1) != 0) origin.processing = "--stretch --brightness -2";
  const auto width = static_cast<int32_t>(1 + c[1] % kMostLayoutSide);
  const int32_t height = 1 + c[2] % 8;
  std::vector<uint8_t> raster(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (size_t i = 0; i < raster.size(); ++i) raster[i] = input.empty() ? 0 : input[i % input.size()];
  uint64_t sum = 0;
  for (const uint8_t v : raster) sum += v;

  // PDS3: read back by our own reader and by the strict one, which must agree.
  const auto [text, back] = CheckPdsRoundTrip(origin, width, height, sum);
  for (size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const bool line_end = (byte == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ||
                          (byte == '\n' && i > 0 && text[i - 1] == '\r');
    Require(line_end || (byte >= 0x20 && byte <= 0x7e), "a PDS3 label with a byte that is not printable ASCII");
  }
  const testing::OdlReading strict = testing::ReadOdlStrictly(text);
  if (!strict.ok) {
    std::fprintf(stderr, "strict ODL: %s\n%s\n", strict.error.c_str(), text.c_str());
    Broken("a PDS3 label that a strict ODL reader refuses");
  }
  Require(strict.statements.size() == back.statements().size(), "the strict and our reader see different statements");
  for (size_t i = 0; i < strict.statements.size(); ++i) {
    const testing::OdlStatement& a = strict.statements[i];
    const LabelStatement& b = back.statements()[i];
    Require(SameLetters(a.keyword, b.keyword), "the strict and our reader read different keywords");
    Require((a.depth == 0) == (b.parent == -1), "the strict and our reader nest a statement differently");
    if (b.kind == LabelValueKind::kText || b.kind == LabelValueKind::kSymbol ||
        ((b.kind == LabelValueKind::kInteger || b.kind == LabelValueKind::kReal) && b.unit.empty()) ||
        b.kind == LabelValueKind::kIdentifier || b.kind == LabelValueKind::kDateTime) {
      Require(a.value == b.value, "the strict and our reader read different values");
    }
  }

  CheckFits(raster, width, height, origin);
}

}  // namespace tessaroy::fuzz
