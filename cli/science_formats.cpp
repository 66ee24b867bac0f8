#include "cli/science_formats.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include "cli/fits_library.h"
#include "cli/options.h"
#include "decode/label.h"

namespace tessaroy::cli {

namespace {

// Text from a file goes into formats that hold printable ASCII only: a tab becomes a
// blank, any other control character or byte above 126 a '?'.
std::string Printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '\t') {
      c = ' ';
    } else if (byte < 0x20 || byte > 0x7e) {
      c = '?';
    }
  }
  return out;
}

// The label's lines, each made printable and without the blanks that pad it, joined by
// `separator`.
std::string LabelText(const PictureOrigin& origin, std::string_view separator) {
  std::string text;
  for (size_t j = 0; j < origin.label_lines.size(); ++j) {
    if (j > 0) text += separator;
    std::string line = Printable(origin.label_lines[j]);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
  }
  return text;
}

// ---- PDS3 ---------------------------------------------------------------------------

// Keywords padded to this width, so every "=" of the label stands in one column.
constexpr size_t kPdsKeyWidth = 31;
// Where a value starts, and the longest line before its CR-LF.
constexpr size_t kPdsValueColumn = kPdsKeyWidth + 3;
constexpr size_t kPdsLineChars = 78;

// Keywords of the source label that describe its own file (records, pointers, the
// compression) or that the new label writes itself.
bool DescribesSourceFile(const LabelStatement& k) {
  static const std::set<std::string, std::less<>> kDropped = {
      "PDS_VERSION_ID",   "ODL_VERSION_ID",   "RECORD_TYPE",   "RECORD_BYTES",
      "FILE_RECORDS",     "LABEL_RECORDS",    "CHECKSUM",      "ENCODING_TYPE",
      "SOURCE_FILE_NAME", "SOFTWARE_NAME",    "PROCESSING_HISTORY_TEXT"};
  return k.keyword.front() == '^' || SameLetters(k.value, "SFDU_LABEL") || kDropped.contains(k.keyword);
}

// A keyword PDS3 allows, short enough for the keyword column: an ODL identifier (a letter,
// then letters, digits and single underscores, not ending in one) but a reserved word, or
// two joined by a namespace ':'.
bool UsablePdsKeyword(std::string_view key) {
  if (key.empty() || key.size() > kPdsKeyWidth || IsReservedWord(key)) return false;
  const auto identifier = [](std::string_view part) { return BareValueKind(part) == LabelValueKind::kIdentifier; };
  const size_t colon = key.find(':');
  if (colon == std::string_view::npos) return identifier(key);
  return identifier(key.substr(0, colon)) && identifier(key.substr(colon + 1));
}

// A "text string": double quotes inside become single ones (PDS3 strings have no escape),
// and a long text goes on over further lines under the first, broken only where it has a
// blank: a word longer than a line stays whole on a longer one, since a break inside it
// would read back as a blank.
std::string PdsString(std::string_view text) {
  std::string plain = Printable(text);
  std::replace(plain.begin(), plain.end(), '"', '\'');
  const std::string indent(kPdsValueColumn, ' ');
  const size_t room = kPdsLineChars - kPdsValueColumn;
  std::string out = "\"";
  size_t used = 1;         // characters on the current line, the opening quote too
  bool line_empty = true;  // no word on it yet
  size_t at = 0;
  while (at < plain.size()) {
    if (plain[at] == ' ') {
      ++at;
      continue;
    }
    size_t end = plain.find(' ', at);
    if (end == std::string::npos) end = plain.size();
    const size_t length = end - at;
    // One character is kept free for the closing quote.
    if (!line_empty && used + 1 + length + 1 > room) {
      out += "\r\n" + indent;
      used = 0;
    } else if (!line_empty) {
      out += ' ';
      ++used;
    }
    line_empty = false;
    out.append(plain, at, length);
    used += length;
    at = end;
  }
  return out + "\"";
}

bool AllOf(std::string_view text, std::string_view allowed_punctuation) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [&](char c) {
           return std::isalnum(static_cast<unsigned char>(c)) || allowed_punctuation.find(c) != std::string_view::npos;
         });
}

// A value written bare only where ODL reads it back as the same value: an integer, a real
// (with its unit when that is a units expression), a date or time that names a moment, an
// identifier but a reserved word. A symbol stays one when it holds only letters, digits
// and plain punctuation and fits its line; everything else becomes text, a reserved word
// or a time that names no moment too.
std::string PdsValue(const LabelStatement& k) {
  switch (k.kind) {
    case LabelValueKind::kInteger:
    case LabelValueKind::kReal:
      // A radix written with a leading zero ("02#11#") is read as a number here, but ODL's
      // radix is 2 to 16 without one: such a number goes out as text, as written.
      if (k.value.front() == '0' && k.value.find('#') != std::string::npos) {
        return PdsString(k.unit.empty() ? k.value : k.value + " <" + k.unit + ">");
      }
      if (k.unit.empty()) return k.value;
      if (IsUnitsExpression(k.unit)) return k.value + " <" + k.unit + ">";
      return PdsString(k.value + " <" + k.unit + ">");
    case LabelValueKind::kDateTime:
      if (ReadLabelTime(k.value)) return k.value;
      break;
    case LabelValueKind::kIdentifier:
      if (!IsReservedWord(k.value)) return k.value;
      break;
    case LabelValueKind::kSymbol:
      if (!k.value.empty() && AllOf(k.value, "_.:+-/ ") && k.value.size() <= kPdsLineChars - kPdsValueColumn - 2) {
        return "'" + k.value + "'";
      }
      return PdsString(k.value);
    case LabelValueKind::kSet:
    case LabelValueKind::kSequence:
      // A unit after the whole value, as in (1, 2) <KM>, stays with it in the text.
      if (!k.unit.empty()) return PdsString(k.value + " <" + k.unit + ">");
      break;
    case LabelValueKind::kNone:
    case LabelValueKind::kText:
    case LabelValueKind::kOther: break;
  }
  return PdsString(k.value);
}

void PdsLine(std::string& out, std::string_view key, std::string_view value, bool nested = false) {
  std::string left = nested ? "  " : "";
  left += key;
  if (left.size() < kPdsKeyWidth) left.resize(kPdsKeyWidth, ' ');
  out += left;
  out += " = ";
  out += value;
  out += "\r\n";
}

std::string PdsLabelText(int32_t width, int32_t height, uint64_t sample_sum, const PictureOrigin& origin,
                         int64_t label_records) {
  std::string out;
  PdsLine(out, "PDS_VERSION_ID", "PDS3");
  out += "\r\n/* File format and length */\r\n\r\n";
  PdsLine(out, "RECORD_TYPE", "FIXED_LENGTH");
  PdsLine(out, "RECORD_BYTES", std::to_string(width));
  PdsLine(out, "FILE_RECORDS", std::to_string(label_records + height));
  PdsLine(out, "LABEL_RECORDS", std::to_string(label_records));
  out += "\r\n/* Pointer to the picture */\r\n\r\n";
  PdsLine(out, "^IMAGE", std::to_string(label_records + 1));
  out += "\r\n/* Source and processing */\r\n\r\n";
  PdsLine(out, "SOURCE_FILE_NAME", PdsString(origin.source_name));
  PdsLine(out, "SOFTWARE_NAME", PdsString(SoftwareName()));
  if (!origin.processing.empty()) PdsLine(out, "PROCESSING_HISTORY_TEXT", PdsString(origin.processing));

  const std::vector<LabelStatement> carried = PdsCarriedKeywords(origin);
  if (!carried.empty()) out += "\r\n/* Image description, from the source label */\r\n\r\n";
  for (const LabelStatement& k : carried) PdsLine(out, k.keyword, PdsValue(k));

  out += "\r\n/* The picture: 8-bit samples, line 1 first */\r\n\r\n";
  PdsLine(out, "OBJECT", "IMAGE");
  PdsLine(out, "LINES", std::to_string(height), true);
  PdsLine(out, "LINE_SAMPLES", std::to_string(width), true);
  PdsLine(out, "SAMPLE_TYPE", "UNSIGNED_INTEGER", true);
  PdsLine(out, "SAMPLE_BITS", "8", true);
  PdsLine(out, "SAMPLE_BIT_MASK", origin.sample_bit_mask.empty() ? "2#11111111#" : origin.sample_bit_mask, true);
  PdsLine(out, "CHECKSUM", std::to_string(sample_sum), true);
  PdsLine(out, "END_OBJECT", "IMAGE");
  out += "\r\nEND\r\n";
  return out;
}

// ---- FITS ---------------------------------------------------------------------------

std::string FitsError(const FitsLibrary& lib, int status) {
  std::array<char, FLEN_STATUS> text{};
  lib.get_errstatus(status, text.data());
  return std::string("FITS encoding failed: ") + text.data();
}

// A FITS real for the exposure: the label's own digits where they already are a fixed-point
// FITS real (so nothing is rounded), else the shortest text that reads back as the same
// double, with the point and the capital E that FITS asks for.
std::string FitsReal(const ExposureSeconds& exposure) {
  const std::string& text = exposure.text;
  const bool fixed = text.size() <= 20 && text.find('.') != std::string::npos &&
                     std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '+'; });
  if (fixed && std::count(text.begin(), text.end(), '.') == 1) return text;
  std::array<char, 40> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), exposure.value,
                                     std::chars_format::scientific);
  std::string real(buffer.data(), written.ptr);
  const size_t e = real.find('e');
  std::string mantissa = real.substr(0, e);
  if (mantissa.find('.') == std::string::npos) mantissa += ".0";
  return mantissa + "E" + real.substr(e + 1);
}

// The FITS form of the image time (DATE-OBS): its date, with the time of day when it has
// one, a day of the year made a month and day; empty when it names no moment (the PDS3
// label then writes it as text).
std::string FitsDate(const std::string& image_time) {
  const std::optional<LabelTime> t = ReadLabelTime(image_time);
  if (!t || !t->has_date) return {};
  std::array<char, 32> text{};
  if (!t->has_time) {
    std::snprintf(text.data(), text.size(), "%04d-%02d-%02d", t->year, t->month, t->day);
    return text.data();
  }
  std::snprintf(text.data(), text.size(), "%04d-%02d-%02dT%02d:%02d:%02d", t->year, t->month, t->day, t->hour,
                t->minute, t->second);
  std::string date = text.data();
  if (!t->fraction.empty()) date += "." + t->fraction;
  return date;
}

// Builds the header and data of one FITS file in cfitsio's memory file; returns the
// status. `f` is closed by the caller.
int WriteFits(const FitsLibrary& lib, fitsfile* f, std::span<const uint8_t> raster, int32_t width, int32_t height,
              const PictureOrigin& origin) {
  int status = 0;
  std::array<long, 2> axes{width, height};
  lib.create_img(f, BYTE_IMG, 2, axes.data(), &status);

  bool long_strings_said = false;
  auto text = [&](const char* key, const std::string& value, const char* comment) {
    if (value.empty() || status != 0) return;
    // Blanks at the end of a FITS string do not count, and over CONTINUE cards a last
    // card of blanks alone read back as the previous card's '&': they are left out.
    std::string plain = Printable(value);
    plain.erase(plain.find_last_not_of(' ') + 1);
    // A value longer than one card goes on in CONTINUE cards, a convention the header
    // must name (LONGSTRN) before its first use. Quotes count twice: the card doubles them.
    constexpr size_t kCardValueChars = 68;
    if (plain.size() + static_cast<size_t>(std::count(plain.begin(), plain.end(), '\'')) > kCardValueChars) {
      // cfitsio's long-string writer miscounts the room that quotes take in a continued
      // value: with many of them it pads a short piece with blanks that read back as part
      // of the value, or never finishes. A continued value's single quotes become double.
      std::replace(plain.begin(), plain.end(), '\'', '"');
      if (!long_strings_said) {
        lib.write_key_longwarn(f, &status);
        long_strings_said = true;
      }
    }
    lib.write_key_longstr(f, key, plain.data(), comment, &status);
  };
  const LabelFacts& facts = origin.facts;
  text("TELESCOP", facts.spacecraft, "spacecraft (SPACECRAFT_NAME)");
  text("INSTRUME", facts.instrument, "camera (INSTRUMENT_NAME)");
  text("OBJECT", facts.target, "target (TARGET_NAME)");
  text("DATE-OBS", FitsDate(facts.image_time), "image time, UTC (IMAGE_TIME)");
  if (facts.exposure_seconds && status == 0) {
    // The card is written whole: cfitsio's own number formats either round the label's
    // digits or write a long fixed-point number for a large value.
    std::array<char, 81> card{};
    std::snprintf(card.data(), card.size(), "EXPTIME = %20s / [s] exposure (EXPOSURE_DURATION)",
                  FitsReal(*facts.exposure_seconds).c_str());
    lib.write_record(f, card.data(), &status);
  }
  text("FILTER", facts.filter, "filter (FILTER_NAME)");
  text("IMAGE_ID", facts.image_id, "image id (IMAGE_ID)");
  if (facts.orbit_number && status == 0) {
    lib.write_key_lng(f, "ORBIT", static_cast<LONGLONG>(*facts.orbit_number), "orbit (ORBIT_NUMBER)", &status);
  } else {
    text("ORBIT", facts.orbit, "orbit (ORBIT_NUMBER)");
  }
  text("FILENAME", origin.source_name, "PDS file the picture was decoded from");
  if (status != 0) return status;

  lib.write_history(f, ("Decoded from " + Printable(origin.source_name) + " by " + SoftwareName()).c_str(),
                     &status);
  lib.write_history(f,
                     origin.processing.empty() ? "Samples: the decoded picture, unchanged"
                                               : ("Switches and adjustments: " + origin.processing).c_str(),
                     &status);
  lib.write_comment(f, "Row 1 is the bottom line of the picture, as FITS viewers show it.", &status);
  if (!origin.label_lines.empty()) {
    lib.write_comment(f, ("PDS label of " + Printable(origin.source_name) + ":").c_str(), &status);
    for (const std::string& line : origin.label_lines) {
      std::string plain = Printable(line);
      plain.erase(plain.find_last_not_of(' ') + 1);
      lib.write_comment(f, plain.empty() ? " " : plain.c_str(), &status);
    }
  }

  // FITS row 1 is drawn at the bottom: the raster, bottom row first, is written as it is.
  // cfitsio's data type is not const, but it only reads what it writes out.
  lib.write_img(f, TBYTE, 1, static_cast<LONGLONG>(raster.size()), const_cast<uint8_t*>(raster.data()), &status);
  return status;
}

// cfitsio keeps a table of open files; a build without its own locks needs ours.
std::mutex& FitsLock() {
  static std::mutex lock;
  return lock;
}

// ---- TIFF ---------------------------------------------------------------------------

// libtiff writes through these callbacks into memory.
struct TiffMemory {
  PictureBytes* bytes;
  uint64_t at = 0;
  std::string error;
};

tmsize_t TiffRead(thandle_t handle, void* data, tmsize_t size) {
  auto* m = static_cast<TiffMemory*>(handle);
  if (size < 0 || m->at >= m->bytes->size()) return 0;
  const size_t n = std::min(static_cast<size_t>(size), m->bytes->size() - static_cast<size_t>(m->at));
  std::memcpy(data, m->bytes->data() + m->at, n);
  m->at += n;
  return static_cast<tmsize_t>(n);
}

tmsize_t TiffWrite(thandle_t handle, void* data, tmsize_t size) {
  auto* m = static_cast<TiffMemory*>(handle);
  if (size < 0) return -1;
  const auto n = static_cast<size_t>(size);
  try {
    if (m->at + n > m->bytes->size()) m->bytes->resize(static_cast<size_t>(m->at) + n);
  } catch (const std::bad_alloc&) {
    m->error = "out of memory";
    return -1;
  }
  std::memcpy(m->bytes->data() + m->at, data, n);
  m->at += n;
  return size;
}

toff_t TiffSeek(thandle_t handle, toff_t offset, int whence) {
  auto* m = static_cast<TiffMemory*>(handle);
  const auto delta = static_cast<int64_t>(offset);
  int64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<int64_t>(m->at);
  if (whence == SEEK_END) base = static_cast<int64_t>(m->bytes->size());
  if (base + delta < 0) return static_cast<toff_t>(-1);
  m->at = static_cast<uint64_t>(base + delta);
  return m->at;
}

int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t handle) { return static_cast<TiffMemory*>(handle)->bytes->size(); }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

int TiffError(TIFF*, void* user, const char*, const char* format, va_list args) {
  auto* m = static_cast<TiffMemory*>(user);
  if (m->error.empty()) {
    std::array<char, 256> text{};
    std::vsnprintf(text.data(), text.size(), format, args);
    m->error = text.data();
  }
  return 1;  // handled: nothing goes to standard error
}

int TiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The TIFF form of the image time ("YYYY:MM:DD HH:MM:SS"), or empty when it names no
// moment or no time of day.
std::string TiffDate(const std::string& image_time) {
  const std::optional<LabelTime> t = ReadLabelTime(image_time);
  if (!t || !t->has_date || !t->has_time) return {};
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "%04d:%02d:%02d %02d:%02d:%02d", t->year, t->month, t->day, t->hour,
                t->minute, t->second);
  return text.data();
}

bool WriteTiffTags(TIFF* tif, int32_t width, int32_t height, const PictureOrigin& origin) {
  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
            TIFFSetField(tif, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t{8}) &&
            TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t{1}) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t{PHOTOMETRIC_MINISBLACK}) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t{COMPRESSION_NONE}) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t{PLANARCONFIG_CONTIG}) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t{ORIENTATION_TOPLEFT}) &&
            // Strips of about 64 KiB: few enough to write quickly, small enough for readers.
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, static_cast<uint32_t>(std::max(1, 65536 / width))) &&
            TIFFSetField(tif, TIFFTAG_SOFTWARE, SoftwareName().c_str()) &&
            TIFFSetField(tif, TIFFTAG_DOCUMENTNAME, Printable(origin.source_name).c_str());
  auto text = [&](uint32_t tag, const std::string& value) {
    if (ok && !value.empty()) ok = TIFFSetField(tif, tag, value.c_str()) != 0;
  };
  text(TIFFTAG_IMAGEDESCRIPTION, LabelText(origin, "\n"));
  text(TIFFTAG_DATETIME, TiffDate(origin.facts.image_time));
  text(TIFFTAG_MAKE, Printable(origin.facts.spacecraft));
  text(TIFFTAG_MODEL, Printable(origin.facts.instrument));
  return ok;
}

}  // namespace

PictureOrigin LabelOrigin(const LabelModel& label, std::string source_name) {
  PictureOrigin origin;
  origin.source_name = std::move(source_name);
  origin.label_lines = WholeLabelLines(label);
  origin.facts = ReadLabelFacts(label);
  origin.keywords = TopLevelKeywords(label);
  // A mask as an 8-bit ODL integer (not "02#1#", which ODL reads otherwise).
  if (const LabelStatement* mask = label.FindInObject("IMAGE", "SAMPLE_BIT_MASK");
      mask != nullptr && mask->integer && *mask->integer >= 0 && *mask->integer <= 255 && mask->unit.empty() &&
      mask->value.front() != '0') {
    origin.sample_bit_mask = mask->value;
  }
  return origin;
}

PictureOrigin MakePictureOrigin(const Picture& picture, const std::filesystem::path& input,
                                const FilterSwitches& switches, int32_t brightness_presses,
                                int32_t contrast_presses, const std::optional<DisplayScale>& scale) {
  PictureOrigin origin = LabelOrigin(picture.label, input.filename().string());
  auto add = [&origin](std::string_view option) {
    if (!origin.processing.empty()) origin.processing += ' ';
    origin.processing += option;
  };
  for (int i = 0; i < kFilterCount; ++i) {
    if (switches[static_cast<size_t>(i)] != 0) add(SwitchOptionName(static_cast<FilterIndex>(i)));
  }
  if (brightness_presses != 0) add("--brightness " + std::to_string(brightness_presses));
  if (contrast_presses != 0) add("--contrast " + std::to_string(contrast_presses));
  if (scale) {
    add("--scale " + std::string(ScaleFunctionName(scale->function)) + " --limits " +
        ScaleLimitsText(scale->limits));
  }
  if (!origin.processing.empty()) origin.sample_bit_mask.clear();
  return origin;
}

std::string SoftwareName() { return std::string(kProgramName) + " " + TESSAROY_VERSION; }

std::string PdsLabel(int32_t width, int32_t height, uint64_t sample_sum, const PictureOrigin& origin) {
  // The label's length depends on the record counts it states; a few rounds settle them.
  const auto record = static_cast<size_t>(width);
  int64_t records = 1;
  std::string label = PdsLabelText(width, height, sample_sum, origin, records);
  for (int round = 0; round < 8; ++round) {
    const auto needed = static_cast<int64_t>((label.size() + record - 1) / record);
    if (needed == records) break;
    records = std::max(records, needed);
    label = PdsLabelText(width, height, sample_sum, origin, records);
  }
  label.resize(static_cast<size_t>(records) * record, ' ');
  return label;
}

std::vector<LabelStatement> PdsCarriedKeywords(const PictureOrigin& origin) {
  std::vector<LabelStatement> carried;
  std::set<std::string, std::less<>> written;
  for (const LabelStatement& k : origin.keywords) {
    if (UsablePdsKeyword(k.keyword) && !DescribesSourceFile(k) && written.insert(k.keyword).second) {
      carried.push_back(k);
    }
  }
  return carried;
}

std::string PrepareFits() {
  std::string unavailable;
  const FitsLibrary* lib = OpenFitsLibrary(unavailable);
  if (lib == nullptr) return unavailable;
  // Under the lock whether or not cfitsio has its own, so that this never overlaps a file
  // that a caller started anyway.
  std::lock_guard lock(FitsLock());
  size_t memory_size = 2880;
  void* memory = std::malloc(memory_size);
  if (memory == nullptr) return "out of memory";
  fitsfile* f = nullptr;
  int status = 0;
  lib->create_memfile(&f, &memory, &memory_size, 2880, std::realloc, &status);
  if (f != nullptr) {
    int close_status = 0;
    lib->close_file(f, &close_status);
    if (status == 0) status = close_status;
  }
  std::free(memory);
  return status == 0 ? std::string() : FitsError(*lib, status);
}

Status EncodeFits(std::span<const uint8_t> raster, int32_t width, int32_t height, const PictureOrigin& origin,
                  const std::function<Status(std::span<const uint8_t>)>& use) {
  if (raster.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
    return Status::Failure("internal error: the rendered picture has the wrong size");
  }
  std::string unavailable;
  const FitsLibrary* lib = OpenFitsLibrary(unavailable);
  if (lib == nullptr) return Status::Failure(unavailable);
  std::unique_lock<std::mutex> lock(FitsLock(), std::defer_lock);
  if (!lib->is_reentrant()) lock.lock();
  // Room for the whole file from the start (each label line may take two cards), so
  // cfitsio need not grow its buffer block by block.
  constexpr size_t kBlock = 2880;
  const size_t cards = 64 + 2 * origin.label_lines.size();
  const size_t data = raster.size();
  size_t memory_size = (cards * 80 + kBlock - 1) / kBlock * kBlock + (data + kBlock - 1) / kBlock * kBlock;
  void* memory = std::malloc(memory_size);
  if (memory == nullptr) return Status::Failure("out of memory");
  fitsfile* f = nullptr;
  int status = 0;
  lib->create_memfile(&f, &memory, &memory_size, 64 * kBlock, std::realloc, &status);
  if (status == 0) status = WriteFits(*lib, f, raster, width, height, origin);
  // The buffer may be longer than the file: the file ends where its one data unit does.
  LONGLONG header_at = 0, data_at = 0, file_size = 0;
  if (status == 0) lib->get_hduaddrll(f, &header_at, &data_at, &file_size, &status);
  if (f != nullptr) {
    int close_status = 0;
    lib->close_file(f, &close_status);
    if (status == 0) status = close_status;
  }
  if (lock.owns_lock()) lock.unlock();
  Status result = Status::Ok();
  if (status != 0) {
    result = Status::Failure(FitsError(*lib, status));
  } else if (file_size <= 0 || static_cast<size_t>(file_size) > memory_size ||
             static_cast<size_t>(file_size) % kBlock != 0) {
    result = Status::Failure("internal error: the FITS file has the wrong size");
  } else {
    try {
      result = use(std::span<const uint8_t>(static_cast<const uint8_t*>(memory), static_cast<size_t>(file_size)));
    } catch (...) {
      std::free(memory);
      throw;
    }
  }
  std::free(memory);
  return result;
}

Status EncodeTiff(const std::vector<const uint8_t*>& rows, int32_t width, const PictureOrigin& origin,
                  PictureBytes& tiff_bytes) {
  tiff_bytes.clear();
  // The samples and room for the tags, so that the file is not copied as it grows.
  tiff_bytes.reserve(static_cast<size_t>(width) * rows.size() + 65536);
  TiffMemory memory{&tiff_bytes, 0, {}};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return Status::Failure("cannot start the TIFF encoder (out of memory)");
  TIFFOpenOptionsSetErrorHandlerExtR(options, TiffError, &memory);
  TIFFOpenOptionsSetWarningHandlerExtR(options, TiffWarning, &memory);
  TIFF* tif = TIFFClientOpenExt("memory", "w", &memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize,
                                TiffMap, TiffUnmap, options);
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) return Status::Failure("cannot start the TIFF encoder: " + memory.error);

  bool ok = WriteTiffTags(tif, width, static_cast<int32_t>(rows.size()), origin);
  std::vector<uint8_t> line(static_cast<size_t>(width));
  for (size_t y = 0; ok && y < rows.size(); ++y) {
    // libtiff may change the line it is given, so it gets a copy.
    std::copy_n(rows[y], line.size(), line.begin());
    ok = TIFFWriteScanline(tif, line.data(), static_cast<uint32_t>(y), 0) == 1;
  }
  ok = ok && TIFFFlush(tif) == 1;
  TIFFClose(tif);
  if (!ok || !memory.error.empty()) {
    tiff_bytes.clear();
    return Status::Failure("TIFF encoding failed: " + (memory.error.empty() ? "a tag was refused" : memory.error));
  }
  return Status::Ok();
}

std::vector<std::pair<std::string, std::string>> PngTextEntries(const PictureOrigin& origin) {
  const LabelFacts& f = origin.facts;
  std::string exposure = f.exposure;
  if (!exposure.empty() && !f.exposure_unit.empty()) exposure += " " + f.exposure_unit;
  const std::pair<const char*, std::string> all[] = {
      {"Spacecraft", f.spacecraft},
      {"Target", f.target},
      {"Image ID", f.image_id},
      {"Creation Time", f.image_time},
      {"Orbit", f.orbit},
      {"Instrument", f.instrument},
      {"Filter", f.filter},
      {"Exposure", exposure},
      {"Note", f.note},
      {"Source File", origin.source_name},
      {"Processing", origin.processing},
      {"Software", SoftwareName()},
      {"Description", LabelText(origin, "\n")},
  };
  std::vector<std::pair<std::string, std::string>> entries;
  for (const auto& [key, value] : all) {
    if (value.empty()) continue;
    // Each line made printable; the label keeps its line breaks.
    std::string text;
    size_t at = 0;
    while (true) {
      const size_t end = value.find('\n', at);
      text += Printable(std::string_view(value).substr(at, end - at));
      if (end == std::string::npos) break;
      text += '\n';
      at = end + 1;
    }
    entries.emplace_back(key, std::move(text));
  }
  return entries;
}

}  // namespace tessaroy::cli
