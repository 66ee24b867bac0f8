// The PDS3, FITS and TIFF outputs and the PNG text, checked with the field's own tools:
// GDAL reads the samples back, fitsverify passes the FITS files, tiffinfo reads the tags.
// The files are also read here without the program's code (cards, label lines, chunks).
#include <png.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>

#include "cli/science_formats.h"
#include "cli_test_util.h"
#include "support/child_process.h"
#include "support/param_names.h"
#include "support/relabel.h"
#include "support/sha256.h"
#include "support/strict_odl.h"

namespace tessaroy::cli::testing {
namespace {

using tessaroy::testing::CaseName;
using tessaroy::testing::ChildResult;
using tessaroy::testing::RunChild;
using tessaroy::testing::Sha256Hex;

// The tool's path in PATH; the test fails where it is missing (scripts/install-deps.sh
// installs them).
std::string Tool(const std::string& name) {
  // Walks PATH folder by folder, as a shell does, and takes the first entry that may be executed.
  // Without PATH the two usual folders are searched. A missing tool is recorded as a failure and
  // its bare name returned, so the caller carries on and reports its own failures too.
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const fs::path candidate = fs::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  ADD_FAILURE() << name << " is not installed (scripts/install-deps.sh installs it)";
  return name;
}

// Runs a tool and fails the test if the child could not be set up. The exit code is left to the
// callers, which also want to show the tool's own output beside it.
ChildResult RunTool(const std::string& name, const std::vector<std::string>& args) {
  ChildResult result = RunChild(Tool(name), args);
  EXPECT_TRUE(result.setup_failure.empty()) << name << ": " << result.setup_failure;
  return result;
}

// Copies by range, so NUL bytes within the data stay in the string.
std::string Text(const std::vector<uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The samples as GDAL reads them (band 1, its first row first), through a raw copy.
std::vector<uint8_t> GdalSamples(const ScratchFolder& folder, const std::string& file) {
  // The copy's name keeps the whole name of the file, so copies of out.fits and out.tiff lie side
  // by side in one folder as out.fits.gdal.raw and out.tiff.gdal.raw.
  const std::string raw = folder / (fs::path(file).filename().string() + ".gdal.raw");
  // GDAL's ENVI format stores the bare samples in one file and puts its header into another, so
  // the raw file can be compared with a picture byte for byte.
  const ChildResult run = RunTool("gdal_translate", {"-q", "-of", "ENVI", file, raw});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "") << "GDAL warned about " << file;
  // If GDAL wrote nothing, the empty result makes the caller's comparison fail, and no missing
  // file is opened.
  return fs::exists(raw) ? ReadBytes(raw) : std::vector<uint8_t>{};
}

// "width x height" as gdalinfo gives it, and its whole report.
struct GdalInfo {
  // As gdalinfo prints it, with a comma: `800, 800`. Empty when the report has no size line.
  std::string size;
  std::string report;
};
GdalInfo GdalInfoOf(const std::string& file) {
  const ChildResult run = RunTool("gdalinfo", {file});
  EXPECT_EQ(run.exit_code, 0) << run.err;
  EXPECT_EQ(run.err, "") << "GDAL warned about " << file;
  GdalInfo info{"", run.out};
  // The marker `Size is ` has 8 characters; the value runs from behind it to the end of the line.
  // From `Size is 1204, 1056` this takes `1204, 1056`.
  if (const size_t at = run.out.find("Size is "); at != std::string::npos) {
    info.size = run.out.substr(at + 8, run.out.find('\n', at) - at - 8);
  }
  return info;
}

// Asks for the summary line as well as the exit code, so that a mere warning fails the test too.
void ExpectFitsverifyClean(const std::string& file) {
  const ChildResult run = RunTool("fitsverify", {file});
  EXPECT_EQ(run.exit_code, 0) << run.out << run.err;
  EXPECT_NE(run.out.find("Verification found 0 warning(s) and 0 error(s)."), std::string::npos)
      << run.out << run.err;
}

// ---- Readers of our own ------------------------------------------------------------

// The PDS3 label: the text up to and with "END" and its CR-LF.
struct PdsFile {
  // Ends with the CR-LF behind END, so its size is also the offset at which the padding begins.
  std::string label;
  // Values are kept as written, with quotes and units, unlike those of `StrictValues`.
  std::map<std::string, std::string> values;  // top-level and IMAGE keywords, first of each
  std::vector<std::string> lines;
};

// Cuts the label off at its END line, splits it into lines and collects the keywords, by plain
// text search and without the program's own reader. If there is no END line, the test fails and
// the result is empty.
PdsFile ReadPds(const std::vector<uint8_t>& bytes) {
  PdsFile pds;
  const std::string text = Text(bytes);
  const size_t end = text.find("\r\nEND\r\n");
  if (end == std::string::npos) {
    ADD_FAILURE() << "no END line";
    return pds;
  }
  // The match starts at the CR-LF of the line before END. Adding its 7 characters (two line ends
  // of 2 and the word of 3) takes in END and its own line end.
  pds.label = text.substr(0, end + 7);
  size_t at = 0;
  while (at < pds.label.size()) {
    // The label ends with CR-LF, so a line end is found each time and the loop stops exactly at
    // the label's size.
    const size_t eol = pds.label.find("\r\n", at);
    pds.lines.push_back(pds.label.substr(at, eol - at));
    at = eol + 2;
  }
  for (const std::string& line : pds.lines) {
    const size_t eq = line.find(" = ");
    // Lines without ` = ` carry no keyword. Lines indented by a single blank are passed over,
    // while those indented by two or more are read, since keywords inside an object are indented.
    if (eq == std::string::npos || (line.starts_with(" ") && !line.starts_with("  "))) continue;
    std::string key = line.substr(0, eq);
    key.erase(0, key.find_first_not_of(' '));
    key.erase(key.find_last_not_of(' ') + 1);
    // `emplace` does not replace an entry, so the first line with a keyword wins.
    pds.values.emplace(key, line.substr(eq + 3));
  }
  return pds;
}

// Reads the number at the start of a value. For a missing keyword it records a failure and returns
// -1, which no count, size or sum can equal, so the test can go on. A value that does not begin
// with a number makes `stoll` throw, which fails the test.
int64_t PdsNumber(const PdsFile& pds, const std::string& key) {
  const auto it = pds.values.find(key);
  if (it == pds.values.end()) {
    ADD_FAILURE() << "no " << key;
    return -1;
  }
  return std::stoll(it->second);
}

// The label holds what a PDS3 label must: every line ended by CR-LF and at most 80 bytes
// long, the records it states, blanks behind END up to the picture, and nothing of the
// compressed file it came from.
void ExpectWellFormedPds(const std::vector<uint8_t>& bytes, const PdsFile& pds, int32_t width, int32_t height) {
  // An ASSERT in here leaves this helper only; the calling test goes on with its next line.
  ASSERT_FALSE(pds.label.empty());
  EXPECT_TRUE(pds.label.starts_with("PDS_VERSION_ID"));
  EXPECT_EQ(pds.values.at("PDS_VERSION_ID"), "PDS3");
  EXPECT_EQ(pds.values.at("RECORD_TYPE"), "FIXED_LENGTH");
  for (size_t i = 0; i < pds.label.size(); ++i) {
    // A plain `char` may be signed, and a byte such as 0xe9 would then be negative. As an unsigned
    // value it is compared and printed as 233.
    const auto c = static_cast<unsigned char>(pds.label[i]);
    if (c == '\n') {
      // CR and LF are allowed only as a pair, so each is checked against its neighbour. All other
      // bytes must be printable ASCII, which rules out tabs as well.
      EXPECT_TRUE(i > 0 && pds.label[i - 1] == '\r') << "a bare LF at " << i;
    } else if (c == '\r') {
      EXPECT_TRUE(i + 1 < pds.label.size() && pds.label[i + 1] == '\n') << "a bare CR at " << i;
    } else {
      EXPECT_TRUE(c >= 0x20 && c <= 0x7e) << "byte " << int{c} << " at " << i;
    }
  }
  // Lines of at most 78 characters, but where one word of a text is longer: it stays whole,
  // since a break inside it would read back as a blank.
  for (const std::string& line : pds.lines) {
    // Finds where the value starts: behind the equals sign or, on a continuation line, at the
    // first character that is not blank. With no blank after that point the value is one word and
    // may be longer. `kLongWord` in quotes has 53 characters and stands behind 34 of keyword and
    // equals sign, which makes a line of 87.
    const size_t first = line.find_first_not_of(' ', line.find('=') == std::string::npos ? 0 : line.find('=') + 1);
    const bool one_word = first != std::string::npos && line.find(' ', first) == std::string::npos;
    EXPECT_TRUE(line.size() <= 78u || one_word) << line;
  }
  // The checks above see only characters and lines. The strict reader adds the grammar, such as
  // quotes that close.
  const tessaroy::testing::OdlReading strict = tessaroy::testing::ReadOdlStrictly(pds.label);
  EXPECT_TRUE(strict.ok) << strict.error << "\n" << pds.label;
  // One record holds one picture line, so all offsets follow from the width. If a label filled 3
  // records of 800 bytes, the picture would start in record 4, since records count from 1, and
  // with 800 lines the file would have 803 records, or 642,400 bytes.
  const int64_t record = PdsNumber(pds, "RECORD_BYTES");
  const int64_t label_records = PdsNumber(pds, "LABEL_RECORDS");
  EXPECT_EQ(record, width);
  EXPECT_EQ(PdsNumber(pds, "LINES"), height);
  EXPECT_EQ(PdsNumber(pds, "LINE_SAMPLES"), width);
  EXPECT_EQ(PdsNumber(pds, "^IMAGE"), label_records + 1);
  EXPECT_EQ(PdsNumber(pds, "FILE_RECORDS"), label_records + height);
  EXPECT_EQ(static_cast<int64_t>(bytes.size()), (label_records + height) * record);
  // Together the two bounds say that LABEL_RECORDS is the smallest number that holds the label:
  // with records of 800 bytes, 3 are right for 1601 to 2400 bytes. The first is asserted because
  // the padding loop starts at the label's end.
  ASSERT_LE(pds.label.size(), static_cast<size_t>(label_records * record));
  EXPECT_GT(pds.label.size(), static_cast<size_t>((label_records - 1) * record));
  for (size_t i = pds.label.size(); i < static_cast<size_t>(label_records * record); ++i) {
    // Asserted so that wrong padding gives one message and not one for each byte.
    ASSERT_EQ(bytes[i], ' ') << "padding at " << i;
  }
  // Adds up every byte behind the label to the end of the file. CHECKSUM must describe the samples
  // as written here, and any bytes trailing the picture would spoil the sum.
  uint64_t sum = 0;
  for (size_t i = static_cast<size_t>(label_records * record); i < bytes.size(); ++i) sum += bytes[i];
  EXPECT_EQ(PdsNumber(pds, "CHECKSUM"), static_cast<int64_t>(sum));
  // Words that describe the compressed source file. They are looked for anywhere in the label, not
  // only as keywords, so a comment or a text value may not contain them either.
  for (const char* gone : {"SFDU", "VARIABLE_LENGTH", "HISTOGRAM", "ENCODING", "ENGINEERING", "LINE_HEADER",
                           "LINE_SUFFIX", "^STRUCTURE"}) {
    EXPECT_EQ(pds.label.find(gone), std::string::npos) << gone;
  }
  int depth = 0;
  for (const std::string& line : pds.lines) {
    // The blank after OBJECT keeps a keyword that merely begins with that word from counting. The
    // depth may not fall below zero on the way, which would mean an end before its beginning, and
    // must be back at zero at the end.
    if (line.starts_with("OBJECT ")) ++depth;
    if (line.starts_with("END_OBJECT")) --depth;
    EXPECT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
}

// The header cards of a FITS file up to END, and where its data begin.
struct FitsFile {
  // Each has its full 80 characters, blanks included; END itself is not among them.
  std::vector<std::string> cards;
  // Stays 0 when there is no END card.
  size_t data_at = 0;
};

FitsFile ReadFits(const std::vector<uint8_t>& bytes) {
  FitsFile fits;
  // A header is a row of 80-byte cards without line ends, so it is read in steps of 80 and no
  // further than the last whole card.
  for (size_t at = 0; at + 80 <= bytes.size(); at += 80) {
    std::string card(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at + 80));
    // The blank keeps a keyword that only begins with END from ending the header.
    if (card.starts_with("END ")) {
      // Data begin at the next multiple of 2880 bytes. An END card at 1600 ends at 1680, and (1680
      // + 2879) / 2880 = 1 gives 2880. One that ends exactly at 2880 gives 5759 / 2880 = 1 as
      // well, so no empty block is skipped.
      fits.data_at = (at + 80 + 2879) / 2880 * 2880;
      return fits;
    }
    fits.cards.push_back(card);
  }
  ADD_FAILURE() << "no END card";
  return fits;
}

// Puts one card on a line, for failure messages.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The card of `key` without its blanks on the right, or nothing.
std::optional<std::string> FitsCard(const FitsFile& fits, const std::string& key) {
  // A FITS keyword fills 8 columns and the equals sign follows in the ninth, so BITPIX is sought
  // as `BITPIX  =` and a longer keyword with the same beginning does not match. A longer `key` is
  // cut to 8: the PNG keyword Spacecraft becomes `Spacecra`, which matches none of the upper-case
  // FITS keywords.
  std::string name = key;
  name.resize(8, ' ');
  // Taken by value, since the card found is trimmed before it is returned. The first match counts,
  // and CONTINUE cards behind it are not joined to it.
  for (std::string card : fits.cards) {
    if (card.starts_with(name + "=")) {
      card.erase(card.find_last_not_of(' ') + 1);
      return card;
    }
  }
  return std::nullopt;
}

// tEXt chunks of a PNG, read with libpng.
std::map<std::string, std::string> PngTexts(const std::vector<uint8_t>& bytes) {
  std::map<std::string, std::string> texts;
  // With no error functions given, libpng uses its own, which print the message and jump to the
  // `setjmp` below.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // The read position libpng hands back to the callback. It lives in this function's frame, which
  // is long enough, as all reading happens before the return.
  struct Source {
    const std::vector<uint8_t>* bytes;
    size_t at;
  } source{&bytes, 0};
  // An error in any later libpng call lands here a second time, now with a value other than zero.
  // Both structs are freed on this path too, and the caller gets an empty map.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    ADD_FAILURE() << "libpng cannot read the PNG";
    return {};
  }
  png_set_read_fn(png, &source, [](png_structp p, png_bytep data, size_t length) {
    auto* s = static_cast<Source*>(png_get_io_ptr(p));
    // `png_error` does not return, so a truncated file never gets to the copy below.
    if (s->at + length > s->bytes->size()) png_error(p, "cut short");
    std::copy_n(s->bytes->data() + s->at, length, data);
    s->at += length;
  });
  // Reads the file through to its end, so text chunks behind the picture data are found as well as
  // those before it.
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  png_textp text = nullptr;
  int count = 0;
  png_get_text(png, info, &text, &count);
  // The text array belongs to `info`, so keys and values are copied into the map before the
  // structs are destroyed. If a keyword occurs twice, the first one stays.
  for (int i = 0; i < count; ++i) texts.emplace(text[i].key, std::string(text[i].text, text[i].text_length));
  png_destroy_read_struct(&png, &info, nullptr);
  return texts;
}

// The value of a one-line tag as tiffinfo prints it, or empty.
std::string TiffTag(const std::string& report, const std::string& tag) {
  // tiffinfo indents its tags by two blanks. These and the `: ` behind the name add 4 characters,
  // so for `  Make: VOYAGER_2` the value starts 4 + 4 = 8 characters on and runs to the end of the
  // line.
  const size_t at = report.find("  " + tag + ": ");
  if (at == std::string::npos) return {};
  const size_t from = at + tag.size() + 4;
  return report.substr(from, report.find('\n', from) - from);
}

// ---- The shipped samples -----------------------------------------------------------

struct SampleCase {
  // Becomes part of the test's name and of the output's file name, so it has to suit both.
  const char* name;
  const char* file;
  int32_t width;
  int32_t height;
  const char* sha256;  // of the decoded picture, line 1 first
  // Facts the outputs must carry.
  const char* spacecraft;
  const char* target;
  // The time without fractions of a second or zone; the tests compare only the beginning of the
  // written value, or search for it.
  const char* date_obs;
  const char* tiff_date;
  // Kept as text because the outputs are searched for exactly these digits: 0.4800 must not turn
  // into 0.48.
  const char* exptime;
};

// The order matters: `SwitchesApplyAndAreRecorded` takes entry 1 as the sample C2064910.IMQ.
const SampleCase kSamples[] = {
    {"Viking_Mars", "F429A13.IMQ", 1204, 1056, "ced121d7a4c6bc1189f99f20b325dcb68774987284c0a27ec5297a497c8ab7b5",
     "VIKING_ORBITER_1", "MARS", "1977-08-20T19:19:31", "1977:08:20 19:19:31", "0.016970"},
    {"Voyager_Europa", "C2064910.IMQ", 800, 800, "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300",
     "VOYAGER_2", "EUROPA", "1979-07-09T14:14:22", "1979:07:09 14:14:22", "0.4800"},
    {"Voyager_Neptune", "c0896631.imq", 800, 800, "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433",
     "VOYAGER_2", "NEPTUNE", "1989-06-05T08:54:48", "1989:06:05 08:54:48", "2.8800"},
    {"Voyager_Saturn_rings", "c3495731.imq", 800, 800, "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd",
     "VOYAGER_1", "S_RINGS", "1980-11-13T10:34:10", "1980:11:13 10:34:10", "2.8800"},
};

class ScienceOutputOfSample : public ::testing::TestWithParam<SampleCase> {
 protected:
  // The sample converted to `format` with the defaults; the path of the output.
  std::string Convert(const std::string& format, const std::vector<std::string>& extra = {}) {
    // Each format gets a name of its own, such as Viking_Mars.fits, so one test can convert to
    // several and keep them all. EXPECT is used here because ASSERT cannot stand in a function
    // that returns a value.
    const std::string output = folder_ / (std::string(GetParam().name) + "." + format);
    std::vector<std::string> args = {"-f", format, "-o", output, SamplePath(GetParam().file)};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult run = RunConvert(args);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    EXPECT_EQ(run.err, "");
    return output;
  }
  // Belongs to the fixture, so the paths `Convert` returns stay good until the test is over.
  ScratchFolder folder_;
};

// GDAL gives every format top row first: for PDS3 and TIFF that is how the file stores
// it; for FITS, whose first row is the bottom one, GDAL turns the rows round.
TEST_P(ScienceOutputOfSample, GdalReadsBackTheDecodedSamples) {
  const SampleCase& c = GetParam();
  // Written the way gdalinfo prints it, so that it can be compared with `GdalInfo::size`.
  const std::string size = std::to_string(c.width) + ", " + std::to_string(c.height);
  for (const std::string format : {"pds", "fits", "tiff"}) {
    SCOPED_TRACE(format);
    const std::string output = Convert(format);
    EXPECT_EQ(GdalInfoOf(output).size, size);
    const std::vector<uint8_t> samples = GdalSamples(folder_, output);
    ASSERT_EQ(samples.size(), static_cast<size_t>(c.width) * static_cast<size_t>(c.height));
    // The same checksum has to come out for all three formats, which ties each of them to one
    // decoded picture and to the others.
    EXPECT_EQ(Sha256Hex(samples), c.sha256);
  }
}

// Compares the FITS file with the PDS3 file of the same sample, whose rows run the other way, and
// then looks at single header cards.
TEST_P(ScienceOutputOfSample, FitsPassesFitsverifyWithTheBottomRowFirst) {
  const SampleCase& c = GetParam();
  const std::string output = Convert("fits");
  ExpectFitsverifyClean(output);
  const std::vector<uint8_t> bytes = ReadBytes(output);
  const FitsFile fits = ReadFits(bytes);
  const std::string pdsfile = Convert("pds");
  const std::vector<uint8_t> pds = ReadBytes(pdsfile);
  const auto width = static_cast<size_t>(c.width);
  const auto height = static_cast<size_t>(c.height);
  // The iterators below step back from the end of `pds` and forward into `bytes`, so both files
  // must be long enough first.
  ASSERT_GE(bytes.size(), fits.data_at + width * height);
  ASSERT_GE(pds.size(), width * height);
  // The PDS3 file ends with the picture's last line; the FITS data start with it.
  const auto last_line = pds.end() - static_cast<std::ptrdiff_t>(width);
  const auto first_row = bytes.begin() + static_cast<std::ptrdiff_t>(fits.data_at);
  EXPECT_TRUE(std::equal(last_line, pds.end(), first_row));
  const auto first_line = pds.end() - static_cast<std::ptrdiff_t>(width * height);
  // For an 800 x 800 picture the last row starts 639,200 bytes behind the first. The end of the
  // file would be the wrong place to count from, as FITS fills its data up to a multiple of 2880
  // bytes.
  const auto last_row = first_row + static_cast<std::ptrdiff_t>(width * (height - 1));
  EXPECT_TRUE(std::equal(first_line, first_line + static_cast<std::ptrdiff_t>(width), last_row));

  EXPECT_EQ(FitsCard(fits, "BITPIX").value_or(""), "BITPIX  =                    8 / number of bits per data pixel");
  // The opening quote pins the match to the beginning of the value, while what follows the name is
  // left open. A missing card turns into an empty text, in which nothing is found.
  EXPECT_NE(FitsCard(fits, "TELESCOP").value_or("").find("'" + std::string(c.spacecraft)), std::string::npos);
  EXPECT_NE(FitsCard(fits, "OBJECT").value_or("").find("'" + std::string(c.target)), std::string::npos);
  EXPECT_NE(FitsCard(fits, "DATE-OBS").value_or("").find("'" + std::string(c.date_obs)), std::string::npos);
  // The blank before and the ` /` behind enclose the number, so 0.4800 is not found inside 10.4800
  // or 0.48001.
  EXPECT_NE(FitsCard(fits, "EXPTIME").value_or("").find(" " + std::string(c.exptime) + " /"), std::string::npos);
  EXPECT_NE(FitsCard(fits, "FILENAME").value_or("").find("'" + std::string(c.file) + "'"), std::string::npos);
  // The whole label, one COMMENT card a line, as the source gives it.
  size_t label_cards = 0;
  // The comparison counts as 0 or 1. Exactly one card must come out, so the label may be neither
  // left out nor written twice.
  for (const std::string& card : fits.cards) label_cards += card.starts_with("COMMENT SPACECRAFT_NAME ");
  EXPECT_EQ(label_cards, 1u);
}

TEST_P(ScienceOutputOfSample, PdsLabelIsWellFormedAndKeepsTheDescription) {
  const SampleCase& c = GetParam();
  const std::vector<uint8_t> bytes = ReadBytes(Convert("pds"));
  const PdsFile pds = ReadPds(bytes);
  ExpectWellFormedPds(bytes, pds, c.width, c.height);
  // `at` throws for a missing keyword, and GoogleTest reports that as a failure of this test.
  EXPECT_EQ(pds.values.at("SPACECRAFT_NAME"), c.spacecraft);
  EXPECT_TRUE(pds.values.at("IMAGE_TIME").starts_with(c.date_obs));
  EXPECT_EQ(pds.values.at("SOURCE_FILE_NAME"), "\"" + std::string(c.file) + "\"");
  // Conversions with the defaults record no processing; the keyword appears only when switches are
  // given.
  EXPECT_EQ(pds.values.count("PROCESSING_HISTORY_TEXT"), 0u);
  EXPECT_EQ(pds.values.at("EXPOSURE_DURATION"), std::string(c.exptime) + " <SECONDS>");
  // The label's pictures checksum is the decoded picture's, the source label's own.
  const uint64_t decoded_sum = std::accumulate(bytes.end() - c.width * c.height, bytes.end(), uint64_t{0});
  EXPECT_EQ(PdsNumber(pds, "CHECKSUM"), static_cast<int64_t>(decoded_sum));
}

TEST_P(ScienceOutputOfSample, TiffinfoReadsTheTags) {
  const SampleCase& c = GetParam();
  const std::string output = Convert("tiff");
  const ChildResult run = RunTool("tiffinfo", {output});
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.err, "");
  // Width and length stand on one line of the report, so one search checks both and their order.
  EXPECT_NE(run.out.find("Image Width: " + std::to_string(c.width) + " Image Length: " + std::to_string(c.height)),
            std::string::npos);
  EXPECT_NE(run.out.find("Bits/Sample: 8"), std::string::npos);
  EXPECT_NE(run.out.find("Photometric Interpretation: min-is-black"), std::string::npos);
  EXPECT_NE(run.out.find("Orientation: row 0 top, col 0 lhs"), std::string::npos);
  EXPECT_TRUE(TiffTag(run.out, "DateTime").starts_with(c.tiff_date)) << run.out;
  // The two literals are joined by the compiler, so this holds the program's name and its version.
  EXPECT_EQ(TiffTag(run.out, "Software"), "tessaroy-convert " TESSAROY_VERSION);
  EXPECT_EQ(TiffTag(run.out, "DocumentName"), c.file);
  EXPECT_EQ(TiffTag(run.out, "Make"), c.spacecraft);
  // The whole label, its lines without their blanks on the right.
  const size_t description = run.out.find("  ImageDescription: ");
  // The label's END line closes the description. Should the tag be missing, this search starts at
  // `npos` and finds nothing either, and the assertions below stop the test before `substr` is
  // reached.
  const size_t end = run.out.find("\nEND\n", description);
  ASSERT_NE(description, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  // The line ends right after the value, which shows that blanks on its right were dropped while
  // those before the equals sign were kept.
  EXPECT_NE(run.out.substr(description, end - description)
                .find("\nSPACECRAFT_NAME                  = " + std::string(c.spacecraft) + "\n"),
            std::string::npos);
}

TEST_P(ScienceOutputOfSample, PngCarriesTheFactsAsText) {
  const SampleCase& c = GetParam();
  const std::map<std::string, std::string> texts = PngTexts(ReadBytes(Convert("png")));
  EXPECT_EQ(texts.at("Spacecraft"), c.spacecraft);
  EXPECT_TRUE(texts.at("Creation Time").starts_with(c.date_obs));
  EXPECT_EQ(texts.at("Source File"), c.file);
  EXPECT_EQ(texts.at("Software"), "tessaroy-convert " TESSAROY_VERSION);
  EXPECT_EQ(texts.count("Processing"), 0u);
  // The text stops at the word END, with no line break behind it.
  EXPECT_TRUE(texts.at("Description").ends_with("\nEND"));
}

INSTANTIATE_TEST_SUITE_P(Samples, ScienceOutputOfSample, ::testing::ValuesIn(kSamples), CaseName());

// ---- Switches and adjustments --------------------------------------------------------

// Given switches change the samples of every format as they change the PGM, and the
// outputs say which were given.
TEST(ScienceOutputs, SwitchesApplyAndAreRecorded) {
  ScratchFolder folder;
  const std::vector<std::string> switches = {"--stretch", "--rotate", "--brightness", "2"};
  // Adds the same switches to each conversion, so the formats differ in nothing but how they are
  // written.
  auto convert = [&](const std::string& format) {
    const std::string output = folder / ("out." + format);
    std::vector<std::string> args = {"-f", format, "-o", output, SamplePath("C2064910.IMQ")};
    args.insert(args.end(), switches.begin(), switches.end());
    const RunResult run = RunConvert(args);
    EXPECT_EQ(run.code, kExitOk) << run.err;
    return output;
  };
  // The PGM is the yardstick: its bytes are read without an outside tool, and the other formats
  // must show the same samples.
  const std::vector<uint8_t> shown = PgmPicture(ReadBytes(convert("pgm")), 800, 800);
  ASSERT_EQ(shown.size(), 640'000u);
  // If the switches changed nothing, the comparisons below would pass even for a format that
  // ignored them.
  ASSERT_NE(Sha256Hex(shown), kSamples[1].sha256);
  for (const std::string format : {"pds", "fits", "tiff"}) {
    SCOPED_TRACE(format);
    EXPECT_TRUE(GdalSamples(folder, convert(format)) == shown);
  }
  // The switches as given, in their order and joined by single blanks. PDS3 puts this text in
  // quotes; the PNG holds it bare.
  const std::string processing = "--stretch --rotate --brightness 2";
  const PdsFile pds = ReadPds(ReadBytes(convert("pds")));
  EXPECT_EQ(pds.values.at("PROCESSING_HISTORY_TEXT"), "\"" + processing + "\"");
  const FitsFile fits = ReadFits(ReadBytes(convert("fits")));
  EXPECT_NE(std::find_if(fits.cards.begin(), fits.cards.end(),
                         [&](const std::string& card) {
                           // The blank at the end makes sure that the text stops there, since a
                           // card is filled up with blanks.
                           return card.starts_with("HISTORY Switches and adjustments: " + processing + " ");
                         }),
            fits.cards.end());
  EXPECT_EQ(PngTexts(ReadBytes(convert("png"))).at("Processing"), processing);
}

// ---- Labels that test the writers ----------------------------------------------------

struct LabelCase {
  const char* name;
  // Each entry is one line of the input label, so a text that runs over several lines takes
  // several entries. The TIFF check looks for the last entry as it stands, so that one should be
  // plain text.
  std::vector<std::string> extra_label;  // lines before the IMAGE object
  // PDS3 label lines (whole, as written), FITS cards (up to their blanks on the right)
  // and PNG texts that must be there, and keywords that must not.
  std::vector<std::string> pds_lines;
  // Compared whole, comment included, so spaces inside a card count.
  std::vector<std::string> fits_cards;
  // Each keyword with its full text; a long text stands here without the label's line breaks.
  std::map<std::string, std::string> png_texts;
  // One list serves both formats, as no keyword of one can be mistaken for the other's.
  std::vector<std::string> absent;  // FITS keywords and PNG keywords
  std::vector<std::string> pds_absent;  // keywords no line of the PDS3 label may start with
  std::string tiff_date;            // empty: no DateTime tag
};

// What the `long_note` case must give: the label's lines joined by single blanks, without the
// indents. The ` = ` in the middle must not make a keyword out of EXPOSURE.
const std::string kLongNote =
    "A LONG NOTE THAT GOES ON OVER SEVERAL LINES OF THE LABEL, AS SOME VOYAGER LABELS DO; ITS "
    "THIRD LINE HOLDS AN EQUALS SIGN: EXPOSURE = 2 SECONDS, WHICH IS TEXT AND NOT A KEYWORD OF "
    "ITS OWN, AND IT ENDS HERE.";

// 51 characters without a blank, too long for a label line together with its keyword. It must stay
// above `kLabelCases`, which uses it while being built: objects in one source file are built in
// the order in which they are written.
const std::string kLongWord = "VG2-J-ISS-2-EDR-V1.0:C2064910:NARROW_ANGLE:VIOLET:X";

// The rows show what each format does to a value. A double quote inside a text becomes a single
// one in PDS3, as in `A'B`, while FITS keeps it and doubles single quotes instead. Bytes outside
// printable ASCII become question marks. 250 milliseconds are 0.250 in EXPTIME, which counts
// seconds, and 16#1F# is 1 x 16 + 15 = 31 in ORBIT. 1980 was a leap year and 1979 was not, so the
// 29th of February gives a DATE-OBS only in `huge_exposure`.
const LabelCase kLabelCases[] = {
    {"quotes",
     {"SPACECRAFT_NAME = VOYAGER_2", "TARGET_NAME = \"IO'S PELE\"", "IMAGE_ID = 'A\"B'",
      "INSTRUMENT_NAME = 'NARROW_ANGLE_CAMERA'", "IMAGE_TIME = 1979-03-04T12:00:00.5Z",
      "FILTER_NAME = CLEAR /* A COMMENT */", "EXPOSURE_DURATION = 250 <MILLISECONDS>"},
     {"TARGET_NAME                     = \"IO'S PELE\"", "IMAGE_ID                        = \"A'B\"",
      "INSTRUMENT_NAME                 = 'NARROW_ANGLE_CAMERA'",
      "FILTER_NAME                     = CLEAR", "EXPOSURE_DURATION               = 250 <MILLISECONDS>"},
     {"OBJECT  = 'IO''S PELE'         / target (TARGET_NAME)",
      "IMAGE_ID= 'A\"B     '           / image id (IMAGE_ID)",
      "DATE-OBS= '1979-03-04T12:00:00.5' / image time, UTC (IMAGE_TIME)",
      "EXPTIME =                0.250 / [s] exposure (EXPOSURE_DURATION)"},
     {{"Target", "IO'S PELE"}, {"Image ID", "A\"B"}, {"Exposure", "250 MILLISECONDS"}},
     {},
     {},
     "1979:03:04 12:00:00"},
    {"long_note",
     {"SPACECRAFT_NAME = VOYAGER_1",
      "NOTE = \"A LONG NOTE THAT GOES ON OVER SEVERAL LINES OF THE LABEL, AS",
      "        SOME VOYAGER LABELS DO; ITS THIRD LINE HOLDS AN EQUALS SIGN:",
      "        EXPOSURE = 2 SECONDS, WHICH IS TEXT AND NOT A KEYWORD OF ITS OWN,",
      "        AND IT ENDS HERE.\"",
      "INSTRUMENT_NAME = \"A CAMERA WHOSE NAME GOES ON OVER TWO LINES OF THE LABEL,",
      "  LONGER THAN ONE FITS CARD HOLDS\"",
      "TARGET_NAME = SATURN"},
     {"NOTE                            = \"A LONG NOTE THAT GOES ON OVER SEVERAL",
      "                                  LINES OF THE LABEL, AS SOME VOYAGER LABELS",
      "                                  DO; ITS THIRD LINE HOLDS AN EQUALS SIGN:",
      "                                  EXPOSURE = 2 SECONDS, WHICH IS TEXT AND NOT",
      "                                  A KEYWORD OF ITS OWN, AND IT ENDS HERE.\"",
      "TARGET_NAME                     = SATURN"},
     {"OBJECT  = 'SATURN  '           / target (TARGET_NAME)",
      "LONGSTRN= 'OGIP 1.0'           / The HEASARC Long String Convention may be used.",
      "INSTRUME= 'A CAMERA WHOSE NAME GOES ON OVER TWO LINES OF THE LABEL, LONGER THA&'",
      "CONTINUE  'N ONE FITS CARD HOLDS' / camera (INSTRUMENT_NAME)"},
     {{"Note", kLongNote}, {"Target", "SATURN"},
      {"Instrument", "A CAMERA WHOSE NAME GOES ON OVER TWO LINES OF THE LABEL, LONGER THAN ONE FITS CARD HOLDS"}},
     {"EXPOSURE", "EXPTIME", "DATE-OBS", "Exposure", "Creation Time"},
     {"EXPOSURE", "EXPOSURE_DURATION", "IMAGE_TIME"},
     ""},
    {"missing_and_bad_keys",
     {"IMAGE_TIME = SOMETIME IN 1980", "2ND_KEY = 2", "FILTER_NAME = GREEN\x01\xe9",
      "EXPOSURE_DURATION = LONG <SECONDS>", "ORBIT_NUMBER = 12A"},
     {"IMAGE_TIME                      = \"SOMETIME IN 1980\"", "FILTER_NAME                     = \"GREEN??\"",
      "ORBIT_NUMBER                    = \"12A\""},
     {"FILTER  = 'GREEN?? '           / filter (FILTER_NAME)", "ORBIT   = '12A     '           / orbit (ORBIT_NUMBER)"},
     {{"Filter", "GREEN??"}, {"Creation Time", "SOMETIME IN 1980"}},
     {"TELESCOP", "OBJECT", "INSTRUME", "DATE-OBS", "EXPTIME", "LONGSTRN", "Spacecraft", "Target", "Note"},
     {"2ND_KEY", "SPACECRAFT_NAME", "TARGET_NAME"},
     ""},
    // Values that are no ODL value are quoted, a long word is never broken, and FITS gets
    // only what it can hold: no infinite exposure, no 31st of February (which PDS3 quotes).
    {"not_odl",
     {"SPACECRAFT_NAME = VOYAGER_2", "PRODUCT_TYPE = #", "ORBIT_NUMBER = 12ABC", "IMAGE_ID = 1183J2-001",
      "PRODUCT_ID = " + kLongWord, "EXPOSURE_DURATION = INF <SECONDS>", "IMAGE_TIME = 1979-02-31T23:00:00"},
     {"PRODUCT_TYPE                    = \"#\"", "ORBIT_NUMBER                    = \"12ABC\"",
      "IMAGE_ID                        = \"1183J2-001\"", "PRODUCT_ID                      = \"" + kLongWord + "\"",
      "EXPOSURE_DURATION               = \"INF <SECONDS>\"", "IMAGE_TIME                      = \"1979-02-31T23:00:00\""},
     {"IMAGE_ID= '1183J2-001'         / image id (IMAGE_ID)"},
     {{"Image ID", "1183J2-001"}},
     {"EXPTIME", "DATE-OBS"},
     {},
     ""},
    {"nan_exposure", {"EXPOSURE_DURATION = NAN <SECONDS>", "IMAGE_TIME = 1979-02-29T23:00:00Z"}, {}, {}, {},
     {"EXPTIME", "DATE-OBS"}, {}, ""},
    {"huge_exposure",
     {"EXPOSURE_DURATION = 1E300 <seconds>", "IMAGE_TIME = 1980-02-29T23:00:00Z", "ORBIT_NUMBER = 16#1F#"},
     {"EXPOSURE_DURATION               = 1E300 <seconds>", "ORBIT_NUMBER                    = 16#1F#"},
     {"EXPTIME =             1.0E+300 / [s] exposure (EXPOSURE_DURATION)",
      "DATE-OBS= '1980-02-29T23:00:00' / image time, UTC (IMAGE_TIME)",
      "ORBIT   =                   31 / orbit (ORBIT_NUMBER)"},
     {},
     {},
     {},
     "1980:02:29 23:00:00"},
};

class ScienceOutputOfLabel : public ::testing::TestWithParam<LabelCase> {};

// Each format of a small 40 x 30 picture whose label has quotes, a long note, or keys
// missing or malformed: every file is well-formed, its tools read it without a warning and
// it says what the label says.
TEST_P(ScienceOutputOfLabel, EveryFormatIsWellFormed) {
  const LabelCase& c = GetParam();
  ScratchFolder folder;
  tessaroy::testing::LayoutFixture fixture;
  // The raster is made to the fixture's own size, and every format must give exactly these samples
  // back.
  fixture.raster = tessaroy::testing::SmoothRaster(fixture.width, fixture.height, 3);
  fixture.extra_label = c.extra_label;
  const std::string input = folder / "fixture.imq";
  WriteBytes(input, tessaroy::testing::WriteLayoutImq(fixture));
  for (const std::string format : {"pds", "fits", "tiff", "png"}) {
    const RunResult run = RunConvert({"-f", format, "-o", folder / ("out." + format), input});
    ASSERT_EQ(run.code, kExitOk) << run.err;
  }

  {
    SCOPED_TRACE("pds");
    const std::vector<uint8_t> bytes = ReadBytes(folder / "out.pds");
    const PdsFile pds = ReadPds(bytes);
    ExpectWellFormedPds(bytes, pds, fixture.width, fixture.height);
    // Whole lines are compared, so the column of the equals sign and the places where a long text
    // is broken count as well.
    for (const std::string& line : c.pds_lines) {
      EXPECT_NE(std::find(pds.lines.begin(), pds.lines.end(), line), pds.lines.end()) << line << "\n" << pds.label;
    }
    for (const std::string& key : c.pds_absent) {
      // The line end before and the blank behind tie the keyword to the start of a line. EXPOSURE
      // therefore does not match EXPOSURE_DURATION, nor the word inside the indented note.
      EXPECT_EQ(pds.label.find("\r\n" + key + " "), std::string::npos) << key;
    }
    EXPECT_TRUE(GdalSamples(folder, folder / "out.pds") == fixture.raster);
  }
  {
    SCOPED_TRACE("fits");
    ExpectFitsverifyClean(folder / "out.fits");
    const FitsFile fits = ReadFits(ReadBytes(folder / "out.fits"));
    for (const std::string& card : c.fits_cards) {
      EXPECT_NE(std::find_if(fits.cards.begin(), fits.cards.end(),
                             [&](std::string text) {
                               // The card comes by value, so its blanks on the right can be cut
                               // off before it is compared.
                               text.erase(text.find_last_not_of(' ') + 1);
                               return text == card;
                             }),
                fits.cards.end())
          << card << "\n" << Joined(fits.cards);
    }
    for (const std::string& key : c.absent) EXPECT_FALSE(FitsCard(fits, key)) << key;
    // GDAL has already turned the rows round, so these samples can be compared with the raster
    // directly.
    std::vector<uint8_t> top_first = GdalSamples(folder, folder / "out.fits");
    EXPECT_TRUE(top_first == fixture.raster);
  }
  {
    SCOPED_TRACE("tiff");
    const ChildResult run = RunTool("tiffinfo", {folder / "out.tiff"});
    EXPECT_EQ(run.exit_code, 0);
    EXPECT_EQ(run.err, "");
    // `TiffTag` returns an empty text for a missing tag, so an empty `tiff_date` demands that
    // there is none.
    EXPECT_EQ(TiffTag(run.out, "DateTime"), c.tiff_date);
    const size_t description = run.out.find("  ImageDescription: ");
    ASSERT_NE(description, std::string::npos);
    // The search begins at the description, so a match in another tag printed before it does not
    // count.
    EXPECT_NE(run.out.find("\n" + c.extra_label.back() + "\n", description), std::string::npos) << run.out;
    EXPECT_TRUE(GdalSamples(folder, folder / "out.tiff") == fixture.raster);
  }
  {
    SCOPED_TRACE("png");
    const std::vector<uint8_t> png = ReadBytes(folder / "out.png");
    EXPECT_TRUE(PngPicture(png, fixture.width, fixture.height) == fixture.raster);
    const std::map<std::string, std::string> texts = PngTexts(png);
    // A missing keyword is compared as `(none)`, so the failure names it and the remaining texts
    // are still checked.
    for (const auto& [key, text] : c.png_texts) EXPECT_EQ(texts.count(key) ? texts.at(key) : "(none)", text) << key;
    for (const std::string& key : c.absent) EXPECT_EQ(texts.count(key), 0u) << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Labels, ScienceOutputOfLabel, ::testing::ValuesIn(kLabelCases), CaseName());

// ---- The samples relabelled ---------------------------------------------------------

// The label's values as a strict reader reads them, by keyword (top level, first of each).
std::map<std::string, std::string> StrictValues(const std::vector<uint8_t>& bytes) {
  // `ReadPds` only cuts the label out here; the values come from the strict reader. They come
  // without their quotes, as the test of the long source name below shows.
  const tessaroy::testing::OdlReading reading = tessaroy::testing::ReadOdlStrictly(ReadPds(bytes).label);
  EXPECT_TRUE(reading.ok) << reading.error;
  std::map<std::string, std::string> values;
  for (const auto& s : reading.statements) {
    // Depth 0 leaves out what stands inside an object, and `emplace` keeps the first value of a
    // keyword that is repeated.
    if (s.depth == 0) values.emplace(s.keyword, s.value);
  }
  return values;
}

class OutputsOfRelabelled : public ::testing::TestWithParam<const char*> {};

// Every output of a sample whose label is written a little differently says what the
// sample's own output says, fact for fact.
TEST_P(OutputsOfRelabelled, AgreeWithTheOriginalOnEveryFact) {
  ScratchFolder folder;
  const std::vector<uint8_t> original = ReadBytes(SamplePath(GetParam()));
  // Entry 0 is the untouched sample. The comparison further down starts at 1 and relies on that.
  std::vector<std::string> names = {"original"};
  WriteBytes(folder / "original.imq", original);
  for (const auto& r : tessaroy::testing::Relabellings()) {
    names.emplace_back(r.name);
    WriteBytes(folder / (names.back() + ".imq"), tessaroy::testing::Relabelled(original, r));
  }
  // All variants go through one run for each format, into a folder named after it, so equal file
  // names do not collide.
  for (const std::string format : {"pds", "fits", "png"}) {
    const std::string out = folder / format;
    fs::create_directory(out);
    std::vector<std::string> args = {"-f", format, "-o", out};
    for (const std::string& name : names) args.push_back(folder / (name + ".imq"));
    const RunResult run = RunConvert(args);
    ASSERT_EQ(run.code, kExitOk) << run.err;
  }
  // The extension is given apart from the format because they differ: with a folder as the output,
  // format `pds` writes .img files.
  const auto path = [&](const std::string& name, const char* format, const char* extension) {
    return (fs::path(folder / format) / (name + extension)).string();
  };
  const auto want_pds = StrictValues(ReadBytes(path("original", "pds", ".img")));
  const FitsFile want_fits = ReadFits(ReadBytes(path("original", "fits", ".fits")));
  const auto want_png = PngTexts(ReadBytes(path("original", "png", ".png")));
  // Missing keywords compare as equal below, so an empty reference could make the comparison pass
  // with nothing in it.
  ASSERT_FALSE(want_pds.empty());
  for (size_t i = 1; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    // For this one relabelling IMAGE_ID is left out of the comparison in PDS3 and FITS; all other
    // facts must still agree.
    const bool id_changed = names[i] == "NulInQuotedValue";
    const auto pds = StrictValues(ReadBytes(path(names[i], "pds", ".img")));
    for (const char* key : {"SPACECRAFT_NAME", "TARGET_NAME", "IMAGE_TIME", "INSTRUMENT_NAME", "FILTER_NAME",
                            "EXPOSURE_DURATION", "NOTE", "IMAGE_ID", "LINES", "LINE_SAMPLES"}) {
      if (id_changed && std::string(key) == "IMAGE_ID") continue;
      // A keyword the sample lacks must be lacking in the variant too: both then read `(none)`.
      EXPECT_EQ(pds.count(key) ? pds.at(key) : "(none)", want_pds.count(key) ? want_pds.at(key) : "(none)") << key;
    }
    ExpectFitsverifyClean(path(names[i], "fits", ".fits"));
    const FitsFile fits = ReadFits(ReadBytes(path(names[i], "fits", ".fits")));
    for (const char* key : {"TELESCOP", "INSTRUME", "OBJECT", "DATE-OBS", "EXPTIME", "FILTER", "IMAGE_ID", "ORBIT"}) {
      if (id_changed && std::string(key) == "IMAGE_ID") continue;
      // Compares whole cards, comments included. Two missing cards are equal, one missing card is
      // not.
      EXPECT_EQ(FitsCard(fits, key), FitsCard(want_fits, key)) << key;
    }
    const auto png = PngTexts(ReadBytes(path(names[i], "png", ".png")));
    for (const char* key : {"Spacecraft", "Target", "Creation Time", "Instrument", "Filter", "Exposure", "Note"}) {
      EXPECT_EQ(png.count(key) ? png.at(key) : "(none)", want_png.count(key) ? want_png.at(key) : "(none)") << key;
    }
  }
}

// Test names may hold only letters, digits and underscores, so the file's name is cut at the dot:
// F429A13.IMQ becomes F429A13.
INSTANTIATE_TEST_SUITE_P(Samples, OutputsOfRelabelled,
                         ::testing::Values("F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param).substr(0, std::string(param.param).find('.'));
                         });

// A source name longer than the label's line stays whole: a break inside it would read
// back as a blank in the name.
TEST(PdsLabel, LongSourceNameStaysWhole) {
  ScratchFolder folder;
  // 61 characters, 63 with the quotes. Behind a keyword column of 34 that makes 97, well over the
  // 78 of a line.
  const std::string name = "VG2_JUPITER_ENCOUNTER_NARROW_ANGLE_C2064910_VIOLET_FILTER.IMQ";
  WriteBytes(folder / name, ReadBytes(SamplePath("C2064910.IMQ")));
  const RunResult run = RunConvert({"-f", "pds", "-o", folder / "out.img", folder / name});
  ASSERT_EQ(run.code, kExitOk) << run.err;
  // The strict reader joins broken lines with a blank, so a name that had been split would not
  // compare equal.
  EXPECT_EQ(StrictValues(ReadBytes(folder / "out.img")).at("SOURCE_FILE_NAME"), name);
  // GDAL too must still find the picture behind a label with such a long line.
  EXPECT_EQ(GdalInfoOf(folder / "out.img").size, "800, 800");
}

// Many workers writing FITS at once, the first files of the run among them: each file is
// whole and holds its own picture. cfitsio sets itself up on first use, and once did so
// on several workers at the same time.
TEST(ScienceOutputs, FitsFromManyWorkersAtOnce) {
  ScratchFolder folder;
  fs::create_directory(folder.path() / "out");
  // More files than the 8 workers, so that some start at once and others follow on a worker that
  // has already written one.
  constexpr int kFiles = 12;
  std::vector<tessaroy::testing::LayoutFixture> fixtures(kFiles);
  std::vector<std::string> args = {"-j", "8", "-f", "fits", "-o", folder / "out"};
  for (int i = 0; i < kFiles; ++i) {
    tessaroy::testing::LayoutFixture& fixture = fixtures[static_cast<size_t>(i)];
    // Sizes run from 40 x 30 to 51 x 52, and each raster has its own seed, so a picture or header
    // that ended up in another worker's file would be noticed.
    fixture.width = 40 + i;
    fixture.height = 30 + 2 * i;
    fixture.raster = tessaroy::testing::SmoothRaster(fixture.width, fixture.height, i);
    const std::string input = folder / ("f" + std::to_string(i) + ".imq");
    WriteBytes(input, tessaroy::testing::WriteLayoutImq(fixture));
    args.push_back(input);
  }
  const RunResult run = RunConvert(args);
  ASSERT_EQ(run.code, kExitOk) << run.err;
  EXPECT_EQ(run.err, "");
  for (int i = 0; i < kFiles; ++i) {
    SCOPED_TRACE(i);
    const tessaroy::testing::LayoutFixture& fixture = fixtures[static_cast<size_t>(i)];
    const std::string output = folder / ("out/f" + std::to_string(i) + ".fits");
    const std::vector<uint8_t> bytes = ReadBytes(output);
    const FitsFile fits = ReadFits(bytes);
    // FITS files consist of whole blocks of 2880 bytes, so a file cut short would most likely show
    // here.
    EXPECT_EQ(bytes.size() % 2880, 0u);
    // A number is set flush right in 20 columns behind the equals sign and its blank: a width of
    // 40 has 18 blanks before it.
    EXPECT_EQ(FitsCard(fits, "NAXIS1").value_or(""),
              "NAXIS1  = " + std::string(20 - std::to_string(fixture.width).size(), ' ') +
                  std::to_string(fixture.width) + " / length of data axis 1");
    // FITS fills short texts up to 8 characters within the quotes. These names have 6 or 7, so a
    // blank follows the name, where the longer sample names are followed directly by the closing
    // quote.
    EXPECT_NE(FitsCard(fits, "FILENAME").value_or("").find("'f" + std::to_string(i) + ".imq "), std::string::npos);
    const auto width = static_cast<size_t>(fixture.width);
    const auto height = static_cast<size_t>(fixture.height);
    ASSERT_GE(bytes.size(), fits.data_at + width * height);
    // The data: the picture's rows, bottom first.
    std::vector<uint8_t> top_first;
    // Counts from height - 1 down to 0. The test comes before the decrement, so the unsigned
    // counter is not used after it would wrap. The last row in the file is the picture's top line
    // and is copied first.
    for (size_t row = height; row-- > 0;) {
      const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(fits.data_at + row * width);
      top_first.insert(top_first.end(), at, at + static_cast<std::ptrdiff_t>(width));
    }
    EXPECT_TRUE(top_first == fixture.raster);
  }
  // The outside tool checks just the first and the last file; the loop above has already compared
  // the samples of all of them.
  ExpectFitsverifyClean(folder / "out/f0.fits");
  ExpectFitsverifyClean(folder / ("out/f" + std::to_string(kFiles - 1) + ".fits"));
}

}  // namespace
}  // namespace tessaroy::cli::testing
