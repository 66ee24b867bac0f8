// Where each line of a picture came from: decoded whole from its record, not in the file
// at all (the file ends before its record does), or from a record that ran out before the
// line did or holds more than the line. The table decoder and the literal walk must say
// the same of every line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "decode/imq_decoder.h"
#include "decode/picture.h"
#include "support/damage.h"
#include "support/decoded_file.h"
#include "support/decoder_probe.h"
#include "support/imq_writer.h"
#include "support/param_names.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using Probe = testing::DecoderProbe;
using testing::Bytes;
using testing::LengthAt;
using testing::RecordAt;

constexpr auto kDecoded = LineSource::kDecoded;
constexpr auto kNotInFile = LineSource::kNotInFile;
constexpr auto kShort = LineSource::kShortRecord;
constexpr auto kLong = LineSource::kLongRecord;

// The byte just behind record `number`'s data (its pad byte, if any, not counted).
size_t RecordEnd(const Bytes& file, int number) {
  const size_t at = RecordAt(file, number);
  return at + 2 + LengthAt(file, at);
}

// The file with record `number`'s data replaced by `change` of it, every other record as
// it was.
Bytes ChangeRecord(const Bytes& file, int number, const std::function<void(Bytes&)>& change) {
  const size_t at = RecordAt(file, number);
  const size_t n = LengthAt(file, at);
  Bytes data(file.begin() + static_cast<std::ptrdiff_t>(at + 2), file.begin() + static_cast<std::ptrdiff_t>(at + 2 + n));
  change(data);
  Bytes out(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(at));
  testing::AppendRecord(out, data);
  out.insert(out.end(), file.begin() + static_cast<std::ptrdiff_t>(at + 2 + n + n % 2), file.end());
  return out;
}

// The walk's picture and line sources, which the table's must equal.
::testing::AssertionResult WalkAgrees(const Bytes& file, const Picture& table) {
  const auto walk = testing::DecoderAfter(file, LineDecoder::kWalk);
  if (Probe::LineSources(*walk) != table.lines) return ::testing::AssertionFailure() << "the walk judges lines otherwise";
  if (Probe::DecodedImage(*walk) != table.samples) return ::testing::AssertionFailure() << "the walk decodes otherwise";
  return ::testing::AssertionSuccess();
}

// ---- A small picture whose records are changed one at a time ---------------------------

// 40 x 30 samples, each line record coding 46 values with no byte to spare.
struct Small {
  testing::LayoutFixture fixture;
  Bytes file;
  int32_t image_record = 0;  // the record of line 0

  Small() {
    fixture.raster = testing::SmoothRaster(fixture.width, fixture.height, 11);
    file = testing::WriteLayoutImq(fixture);
    image_record = testing::Decoded(file).layout.image_record;
  }
  std::vector<uint8_t> Line(int32_t line) const {
    const auto at = fixture.raster.begin() + static_cast<std::ptrdiff_t>(line) * fixture.width;
    return {at, at + fixture.width};
  }
};

struct SourceCase {
  const char* name;
  // The file made from the small one (`image_record` is line 0's record).
  std::function<Bytes(const Bytes& file, int32_t image_record)> change;
  // Sources of lines 0..29: kDecoded, then each source given from its line on.
  std::vector<std::pair<int32_t, LineSource>> from;
  // Line `copied.first` is line `copied.second` of the raster instead of its own (-1: none).
  std::pair<int32_t, int32_t> copied = {-1, -1};
  // Whether the lines decoded from a record, whole or not, are the raster's.
  bool lines_as_written = true;
};

constexpr int32_t kChanged = 5;  // the line whose record a case changes

class SmallPicture : public ::testing::TestWithParam<SourceCase> {};

TEST_P(SmallPicture, EveryLineSaysWhereItCameFrom) {
  const SourceCase& c = GetParam();
  const Small small;
  const Bytes file = c.change(small.file, small.image_record);
  const Picture p = testing::Decoded(file);
  ASSERT_EQ(p.width, 40);
  ASSERT_EQ(p.height, 30);
  ASSERT_EQ(p.lines.size(), 30u);

  std::vector<LineSource> expected(30, kDecoded);
  for (const auto& [line, source] : c.from) std::fill(expected.begin() + line, expected.end(), source);
  EXPECT_EQ(p.lines, expected);
  const auto in_file = static_cast<int32_t>(std::count_if(expected.begin(), expected.end(),
                                                          [](LineSource s) { return s != kNotInFile; }));
  EXPECT_EQ(p.LinesInFile(), in_file);
  for (int32_t line = -1; line <= 30; ++line) {
    EXPECT_EQ(p.LineInFile(line), line >= 0 && line < 30 && expected[static_cast<size_t>(line)] != kNotInFile)
        << line;
  }

  for (int32_t line = 0; line < 30; ++line) {
    if (expected[static_cast<size_t>(line)] == kNotInFile) continue;
    const auto got = p.Line(line);
    const std::vector<uint8_t> want = small.Line(line == c.copied.first ? c.copied.second : line);
    if (line == c.copied.first || c.lines_as_written) {
      EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << "line " << line;
    }
  }
  EXPECT_TRUE(WalkAgrees(file, p));
}

INSTANTIATE_TEST_SUITE_P(
    Table, SmallPicture,
    ::testing::Values(
        SourceCase{"Whole", [](const Bytes& f, int32_t) { return f; }, {}},
        // One byte behind the last code is what the real files' records hold at most.
        SourceCase{"OneByteToSpare",
                   [](const Bytes& f, int32_t r) { return ChangeRecord(f, r + kChanged, [](Bytes& d) { d.push_back(0); }); },
                   {}},
        SourceCase{"TwoBytesToSpare",
                   [](const Bytes& f, int32_t r) {
                     return ChangeRecord(f, r + kChanged, [](Bytes& d) { d.insert(d.end(), {0, 0}); });
                   },
                   {{kChanged, kLong}, {kChanged + 1, kDecoded}}},
        // The first sample alone: the rest of the line stays from the line before.
        SourceCase{"FirstSampleOnly",
                   [](const Bytes& f, int32_t r) { return ChangeRecord(f, r + kChanged, [](Bytes& d) { d.resize(1); }); },
                   {{kChanged, kShort}, {kChanged + 1, kDecoded}},
                   {-1, -1},
                   false},
        // An empty record starts its line from the last record's first byte: the line
        // before again.
        SourceCase{"EmptyRecord",
                   [](const Bytes& f, int32_t r) { return ChangeRecord(f, r + kChanged, [](Bytes& d) { d.clear(); }); },
                   {{kChanged, kShort}, {kChanged + 1, kDecoded}},
                   {kChanged, kChanged - 1}},
        // Cut short: a record the file ends inside is not in the file, nor any after it.
        SourceCase{"CutInsideLine20",
                   [](const Bytes& f, int32_t r) { return testing::Cut(f, RecordEnd(f, r + 20) - 10); },
                   {{20, kNotInFile}}},
        SourceCase{"CutAtTheEndOfLine19",
                   [](const Bytes& f, int32_t r) { return testing::Cut(f, RecordEnd(f, r + 19)); },
                   {{20, kNotInFile}}},
        SourceCase{"CutOneByteShortOfTheEndOfLine19",
                   [](const Bytes& f, int32_t r) { return testing::Cut(f, RecordEnd(f, r + 19) - 1); },
                   {{19, kNotInFile}}},
        // Line 0's record begins in the file (as the layout asks) and holds nothing more.
        SourceCase{"CutAfterTheLengthOfLine0",
                   [](const Bytes& f, int32_t r) { return testing::Cut(f, RecordAt(f, r) + 2); },
                   {{0, kNotInFile}}}),
    testing::CaseName());

// The first-sample-only line holds its own first sample and the line before's others.
TEST(SmallPicture, AShortRecordLeavesTheLineBeforesSamples) {
  const Small small;
  const Bytes file =
      ChangeRecord(small.file, small.image_record + kChanged, [](Bytes& d) { d.resize(1); });
  const Picture p = testing::Decoded(file);
  const auto line = p.Line(kChanged);
  const std::vector<uint8_t> own = small.Line(kChanged);
  const std::vector<uint8_t> before = small.Line(kChanged - 1);
  EXPECT_EQ(line[0], own[0]);
  EXPECT_TRUE(std::equal(line.begin() + 1, line.end(), before.begin() + 1));
  EXPECT_TRUE(WalkAgrees(file, p));
}

// ---- The real files ----------------------------------------------------------------------

// A real file cut short: exactly the lines whose records end inside the cut file are in
// it, each the known picture's line; every line after them is not in the file.
struct CutCase {
  const char* name;
  const char* sample;
  size_t length;
};

class CutRealFile : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutRealFile, KeepsTheLinesWhoseRecordsItHolds) {
  const CutCase& c = GetParam();
  const Bytes whole = testing::ReadBytes(testing::SamplePath(c.sample));
  const Picture known = testing::Decoded(whole);
  ASSERT_EQ(known.LinesInFile(), known.height);
  const Bytes cut = testing::Cut(whole, c.length);
  const Picture p = testing::Decoded(cut);
  ASSERT_EQ(p.height, known.height);
  ASSERT_EQ(p.width, known.width);

  const int32_t first_record = known.layout.from_label ? known.layout.image_record : known.classic.image_start_record;
  int32_t in_file = 0;
  while (in_file < known.height && RecordEnd(whole, first_record + in_file) <= c.length) ++in_file;
  ASSERT_GT(in_file, 0);
  ASSERT_LT(in_file, known.height);

  EXPECT_EQ(p.LinesInFile(), in_file);
  for (int32_t line = 0; line < p.height; ++line) {
    const LineSource want = line < in_file ? kDecoded : kNotInFile;
    ASSERT_EQ(p.lines[static_cast<size_t>(line)], want) << "line " << line;
  }
  const size_t kept = static_cast<size_t>(in_file) * static_cast<size_t>(p.width);
  EXPECT_TRUE(std::equal(p.samples.begin(), p.samples.begin() + static_cast<std::ptrdiff_t>(kept), known.samples.begin()));
  EXPECT_TRUE(WalkAgrees(cut, p));
}

INSTANTIATE_TEST_SUITE_P(
    Samples, CutRealFile,
    ::testing::Values(CutCase{"VikingInTheLines", "F429A13.IMQ", 219'915},
                      CutCase{"VikingInItsLastLine", "F429A13.IMQ", 439'730},
                      CutCase{"VoyagerInTheLines", "C2064910.IMQ", 159'021},
                      CutCase{"VoyagerAfterItsFirstLine", "c0896631.imq", 7'000}),
    testing::CaseName());

// One damaged record in a real file: only its line says so, and every other line is the
// known picture's.
struct DamageCase {
  const char* name;
  Bytes (*damage)(const Bytes& file, int record);
  LineSource source;
};

class DamagedRealRecord : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DamagedRealRecord, MarksItsLineOnly) {
  const DamageCase& c = GetParam();
  const Bytes whole = testing::ReadBytes(testing::SamplePath("c0896631.imq"));
  const Picture known = testing::Decoded(whole);
  constexpr int kRecord = 500;
  const int32_t damaged = kRecord - known.layout.image_record;
  ASSERT_GT(damaged, 0);
  const Bytes file = c.damage(whole, kRecord);
  const Picture p = testing::Decoded(file);
  for (int32_t line = 0; line < p.height; ++line) {
    ASSERT_EQ(p.lines[static_cast<size_t>(line)], line == damaged ? c.source : kDecoded) << "line " << line;
    if (line == damaged) continue;
    const auto got = p.Line(line);
    const auto want = known.Line(line);
    ASSERT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << "line " << line;
  }
  if (c.source == kShort) {
    // Half a record gives less than half the line: its end is the line before's.
    EXPECT_EQ(p.Line(damaged).back(), known.Line(damaged - 1).back());
  }
  EXPECT_TRUE(WalkAgrees(file, p));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRealRecord,
    ::testing::Values(DamageCase{"Halved", testing::HalveRecord, kShort},
                      DamageCase{"Zeroed", [](const Bytes& f, int r) { return testing::ZeroRecord(f, r); }, kLong}),
    testing::CaseName());

}  // namespace
}  // namespace tessaroy
