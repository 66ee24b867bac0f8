// The IMQ driver inside GDAL, registered in this process from the code the plugin is built
// from: what GDAL sees of each sample (size, pixels, metadata, the label, the file list),
// damaged and foreign files (warnings at the first read, clean failures, declined), and
// datasets read in parallel threads. The plugin itself, loaded by GDAL's own programs,
// Python and rasterio, is tested in GDAL's autotest style by imq.py and imq_programs.py.

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "decode/picture.h"
#include "gdal/imq_driver.h"
#include "support/damage.h"
#include "support/param_names.h"
#include "support/relabel.h"
#include "support/sha256.h"
#include "support/test_data.h"
#include "gdal_test_util.h"

namespace tessaroy {
namespace {

using testing::Bytes;
using testing::MemoryFile;
using testing::Messages;
using testing::OpenRaster;
using testing::Pixels;

// GDAL's drivers and ours, registered once for the whole program: the others decide what
// the files we decline are. No plugin folder is searched, so the driver under test is the
// one linked in.
class GdalDrivers : public ::testing::Environment {
 public:
  void SetUp() override {
    CPLSetConfigOption("GDAL_DRIVER_PATH", "disable");
    GDALAllRegister();
    GDALRegister_IMQ();
  }
  void TearDown() override { GDALDestroyDriverManager(); }
};
const auto* const kDrivers = ::testing::AddGlobalTestEnvironment(new GdalDrivers);

// Every pixel of the per-dataset mask, top row first.
Bytes MaskPixels(GDALDataset& dataset) {
  const int width = dataset.GetRasterXSize();
  const int height = dataset.GetRasterYSize();
  Bytes pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
  GDALRasterBand* mask = dataset.GetRasterBand(1)->GetMaskBand();
  EXPECT_EQ(dataset.GetRasterBand(1)->GetMaskFlags(), GMF_PER_DATASET);
  EXPECT_EQ(mask->RasterIO(GF_Read, 0, 0, width, height, pixels.data(), width, height, GDT_Byte, 0, 0, nullptr),
            CE_None);
  return pixels;
}

std::string Item(GDALDataset& dataset, const char* name, const char* domain = "") {
  const char* value = dataset.GetMetadataItem(name, domain);
  return value == nullptr ? "(none)" : value;
}

// What decoding the file found: "ok" or the problems' short words.
std::string State(GDALDataset& dataset) { return Item(dataset, kImqStateItem, kImqDomain); }

TEST(GdalDriver, IsRegisteredAsAReadOnlyRasterDriverOfVirtualFiles) {
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("IMQ");
  ASSERT_NE(driver, nullptr);
  EXPECT_STREQ(driver->GetMetadataItem(GDAL_DMD_LONGNAME), "PDS compressed image (Viking Orbiter, Voyager)");
  EXPECT_STREQ(driver->GetMetadataItem(GDAL_DMD_EXTENSION), "imq");
  EXPECT_STREQ(driver->GetMetadataItem(GDAL_DCAP_RASTER), "YES");
  EXPECT_STREQ(driver->GetMetadataItem(GDAL_DCAP_VIRTUALIO), "YES");
  EXPECT_EQ(driver->GetMetadataItem(GDAL_DCAP_CREATE), nullptr);
  EXPECT_EQ(driver->GetMetadataItem(GDAL_DCAP_CREATECOPY), nullptr);
}

struct Sample {
  const char* name;
  int width;
  int height;
  const char* sha256;  // of the decoded picture, as samples/README.md gives it
  const char* spacecraft;
  const char* target;
  const char* image_time;
  const char* exposure;
  const char* opening;  // the label's first record: the Viking and the Voyager forms
};

const Sample kSamples[] = {
    {"F429A13.IMQ", 1204, 1056, "ced121d7a4c6bc1189f99f20b325dcb68774987284c0a27ec5297a497c8ab7b5",
     "VIKING_ORBITER_1", "MARS", "1977-08-20T19:19:31Z", "0.016970 <SECONDS>",
     "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL"},
    {"C2064910.IMQ", 800, 800, "c1491b7e567aebad48cb1da53842919566e593cba3f90ade9e88b5ebd49b6300", "VOYAGER_2",
     "EUROPA", "1979-07-09T14:14:22Z", "0.4800 <SECONDS>", "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL"},
    {"c0896631.imq", 800, 800, "4bbc55969f98bf3afb3715459d9b57cf9528a96fc2c4a7ea3669504a50c17433", "VOYAGER_2",
     "NEPTUNE", "1989-06-05T08:54:48Z", "2.8800 <SECONDS>", "NJPL1I00PDS100000000             = SFDU_LABEL"},
    {"c3495731.imq", 800, 800, "955d085b1c6d764266eef7a7c5f23c473eb2a39abd317f7f37721c894b57c9dd", "VOYAGER_1",
     "S_RINGS", "1980-11-13T10:34:10Z", "2.8800 <SECONDS>", "NJPL1I00PDS100000000             = SFDU_LABEL"},
};

std::string SampleName(const ::testing::TestParamInfo<Sample>& info) { return testing::NameOf(info.param.name); }

class GdalSample : public ::testing::TestWithParam<Sample> {};

TEST_P(GdalSample, OpensCleanWithItsPictureAndFacts) {
  const Sample& s = GetParam();
  const std::string path = testing::SamplePath(s.name);
  const Messages messages;
  const GDALDatasetUniquePtr dataset = OpenRaster(path);
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "IMQ");

  ASSERT_EQ(dataset->GetRasterCount(), 1);
  EXPECT_EQ(dataset->GetRasterXSize(), s.width);
  EXPECT_EQ(dataset->GetRasterYSize(), s.height);
  GDALRasterBand* band = dataset->GetRasterBand(1);
  EXPECT_EQ(band->GetRasterDataType(), GDT_Byte);
  EXPECT_EQ(band->GetColorInterpretation(), GCI_GrayIndex);
  EXPECT_EQ(testing::Sha256Hex(Pixels(*dataset)), s.sha256);
  // Every line came from the file: the mask is all valid, and nothing was wrong.
  const Bytes mask = MaskPixels(*dataset);
  EXPECT_EQ(std::count(mask.begin(), mask.end(), 255), static_cast<std::ptrdiff_t>(mask.size()));
  EXPECT_TRUE(messages.list().empty()) << messages.list().front().text;
  EXPECT_EQ(State(*dataset), "ok");
  EXPECT_EQ(Item(*dataset, kImqProblemsItem, kImqDomain), "(none)");

  EXPECT_EQ(Item(*dataset, "SPACECRAFT_NAME"), s.spacecraft);
  EXPECT_EQ(Item(*dataset, "TARGET_NAME"), s.target);
  EXPECT_EQ(Item(*dataset, "IMAGE_TIME"), s.image_time);
  EXPECT_EQ(Item(*dataset, "EXPOSURE_DURATION"), s.exposure);
  EXPECT_EQ(Item(*dataset, "COMPRESSION", "IMAGE_STRUCTURE"), "HUFFMAN_FIRST_DIFFERENCE");
  // The default domain describes the picture: no record bookkeeping, pointers or SFDU line.
  for (const char* left_out : {"RECORD_TYPE", "RECORD_BYTES", "FILE_RECORDS", "LABEL_RECORDS", "^IMAGE"}) {
    EXPECT_EQ(Item(*dataset, left_out), "(none)") << left_out;
  }
  for (char** item = dataset->GetMetadata(); item != nullptr && *item != nullptr; ++item) {
    EXPECT_EQ(std::string(*item).find("SFDU_LABEL"), std::string::npos) << *item;
  }
  // Keywords of the objects in the label are not the file's own.
  EXPECT_EQ(Item(*dataset, "ENCODING_TYPE"), "(none)");
  EXPECT_EQ(Item(*dataset, "LINES"), "(none)");

  const std::string text = Item(*dataset, kImqLabelItem, kImqDomain);
  EXPECT_TRUE(text.starts_with(s.opening)) << text.substr(0, 80);
  EXPECT_NE(text.find("\n ENCODING_TYPE                   = HUFFMAN_FIRST_DIFFERENCE"), std::string::npos);
  EXPECT_TRUE(text.ends_with("\nEND\n") || text.find("\nEND ") != std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);

  const CPLStringList files(dataset->GetFileList());
  ASSERT_GE(files.size(), 1);
  EXPECT_EQ(std::string(files[0]), path);
}

INSTANTIATE_TEST_SUITE_P(Samples, GdalSample, ::testing::ValuesIn(kSamples), SampleName);

TEST(GdalDriver, ReadsThroughGdalsFileLayer) {
  const Bytes bytes = testing::ReadBytes(testing::SamplePath("c0896631.imq"));
  // Under another name too: the content decides, not the extension.
  const MemoryFile file("neptune.dat", bytes);
  const GDALDatasetUniquePtr dataset = OpenRaster(file.path());
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "IMQ");
  EXPECT_EQ(testing::Sha256Hex(Pixels(*dataset)), kSamples[2].sha256);
}

// GDAL reads a file's first kilobyte to choose a driver; a label whose first record is
// longer (blanks to 2,000 bytes here) still opens, as the converter opens it, when ours is
// the only driver asked (no other driver has had GDAL read on).
TEST(GdalDriver, OpensALabelWhoseFirstRecordPassesGdalsFirstRead) {
  const testing::Relabelling long_first{"LongFirstRecord",
                                        [](std::vector<std::string>& label) { label[0].resize(2000, ' '); }};
  const Bytes bytes = testing::Relabelled(testing::ReadBytes(testing::SamplePath("F429A13.IMQ")), long_first);
  ASSERT_GT(testing::LengthAt(bytes, 0), 1024);
  const MemoryFile file("long-first-record.imq", bytes);
  const char* const only_ours[] = {"IMQ", nullptr};
  const GDALDatasetUniquePtr dataset(GDALDataset::Open(file.path().c_str(), GDAL_OF_RASTER | GDAL_OF_READONLY, only_ours));
  ASSERT_NE(dataset, nullptr);
  EXPECT_STREQ(dataset->GetDriver()->GetDescription(), "IMQ");
  EXPECT_EQ(testing::Sha256Hex(Pixels(*dataset)), kSamples[0].sha256);
}

// GDAL's strings end at a NUL byte; the label's text must go on past one.
TEST(GdalDriver, LabelTextGoesOnPastANulByte) {
  const auto& all = testing::Relabellings();
  const auto nul = std::find_if(all.begin(), all.end(),
                                [](const testing::Relabelling& r) { return std::string(r.name) == "NulInQuotedValue"; });
  ASSERT_NE(nul, all.end());
  const MemoryFile file("nul.imq", testing::Relabelled(testing::ReadBytes(testing::SamplePath("F429A13.IMQ")), *nul));
  const GDALDatasetUniquePtr dataset = OpenRaster(file.path());
  ASSERT_NE(dataset, nullptr);
  const std::string text = Item(*dataset, kImqLabelItem, kImqDomain);
  EXPECT_NE(text.find("IMAGE_ID"), std::string::npos);
  EXPECT_NE(text.find("\nEND"), std::string::npos) << text;
  EXPECT_EQ(Item(*dataset, "TARGET_NAME"), "MARS");
}

TEST(GdalDriver, RefusesUpdateAccessAsNotSupportedNamingTheFile) {
  const MemoryFile file("update.imq", testing::ReadBytes(testing::SamplePath("F429A13.IMQ")));
  CPLErrorReset();
  const Messages messages;
  EXPECT_EQ(OpenRaster(file.path(), GDAL_OF_UPDATE), nullptr);
  EXPECT_EQ(CPLGetLastErrorNo(), CPLE_NotSupported);
  const std::vector<std::string> failures = messages.Of(CE_Failure);
  ASSERT_FALSE(failures.empty());
  EXPECT_TRUE(failures.front().starts_with(file.path() + ": ")) << failures.front();
  EXPECT_NE(failures.front().find("update"), std::string::npos) << failures.front();
}

// Each dataset decodes with a decoder of its own: many read at once give each its picture.
TEST(GdalDriver, DatasetsReadInParallelThreads) {
  constexpr int kThreads = 8;
  std::vector<std::string> digests(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &digests] {
      const Sample& s = kSamples[t % 4];
      const GDALDatasetUniquePtr dataset = OpenRaster(testing::SamplePath(s.name));
      if (dataset != nullptr) digests[t] = testing::Sha256Hex(Pixels(*dataset));
    });
  }
  for (std::thread& t : threads) t.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(digests[t], kSamples[t % 4].sha256) << "thread " << t;
}

// Each dataset decodes afresh: a file opened after another decodes as alone (an empty first
// line starts from a new decode's state, not from what the file before left), and a
// dataset keeps its own picture whatever is read after it.
TEST(GdalDriver, AnOpenAfterAnotherDecodesAsAlone) {
  // Record 1121 is the first picture line.
  const Bytes cut = testing::WithEmptyRecord(testing::ReadBytes(testing::SamplePath("F429A13.IMQ")), 1121);
  const Result<Picture> alone = DecodeImq(cut);
  ASSERT_TRUE(alone.ok());

  const GDALDatasetUniquePtr viking = OpenRaster(testing::SamplePath(kSamples[0].name));
  ASSERT_NE(viking, nullptr);
  EXPECT_EQ(testing::Sha256Hex(Pixels(*viking)), kSamples[0].sha256);
  const MemoryFile file("empty-first-line.imq", cut);
  for (int round = 0; round < 2; ++round) {
    const GDALDatasetUniquePtr later = OpenRaster(file.path());
    ASSERT_NE(later, nullptr);
    EXPECT_EQ(later->GetRasterXSize(), alone->width);
    EXPECT_EQ(later->GetRasterYSize(), alone->height);
    EXPECT_TRUE(Pixels(*later) == alone->samples) << "round " << round;
  }
  EXPECT_EQ(testing::Sha256Hex(Pixels(*viking)), kSamples[0].sha256);
}

// ---- Damaged and foreign files --------------------------------------------------------

enum class Outcome {
  kWarns,        // opens; its first read gives a warning naming the file for each problem,
                 // and STATE lists their words
  kFails,        // does not open: one failure naming the file and the reason
  kFailsToRead,  // opens from its label; the read fails, naming the file and the reason
  kDeclined,     // not ours: the IMQ driver does not take it
};

struct Damaged {
  const char* name;
  Bytes bytes;
  Outcome outcome;
  const char* state;  // kWarns: the STATE item
  const char* other_driver;  // kDeclined: the driver that takes it for its own, or "" for none
};

Bytes Viking() { return testing::ReadBytes(testing::SamplePath("F429A13.IMQ")); }
Bytes Voyager() { return testing::ReadBytes(testing::SamplePath("C2064910.IMQ")); }
Bytes Foreign(const char* file) { return testing::ReadBytes(testing::TestDataPath(std::string("foreign/") + file)); }

std::vector<Damaged> DamagedFiles() {
  using testing::Cut;
  const Bytes viking = Viking();
  const Bytes voyager = Voyager();
  // Records 1-60 are the Viking label, 61 the image histogram, 62-63 the encoding
  // histogram, 1121 on the picture's lines.
  return {
      {"VikingCutInThePicture", Cut(viking, 300000), Outcome::kWarns, "truncated,checksum-mismatch", ""},
      {"VoyagerCutInThePicture", Cut(voyager, 200000), Outcome::kWarns, "truncated", ""},
      {"VikingCutInALine", Cut(viking, testing::RecordAt(viking, 1500) + 100), Outcome::kWarns,
       "truncated,checksum-mismatch", ""},
      {"VikingLineRecordEmptied", testing::WithEmptyRecord(viking, 1500), Outcome::kWarns,
       "short-records,checksum-mismatch", ""},
      {"VikingLineRecordHalved", testing::HalveRecord(viking, 1500), Outcome::kWarns,
       "short-records,checksum-mismatch", ""},
      {"VikingFramingLostInThePicture", testing::LengthenRecord(viking, 1500), Outcome::kWarns,
       "truncated,short-records,long-records,checksum-mismatch", ""},
      {"VikingCutAfterTheLabel", Cut(viking, testing::RecordAt(viking, 61)), Outcome::kFailsToRead, "", ""},
      {"VikingHistogramEmptied", testing::WithEmptyRecord(testing::WithEmptyRecord(viking, 62), 63),
       Outcome::kFailsToRead, "", ""},
      {"VoyagerHistogramZeroed",
       testing::ZeroRecord(testing::ZeroRecord(testing::ZeroRecord(voyager, 57), 58), 59), Outcome::kFailsToRead,
       "", ""},
      // Layouts the decoder cannot take: lines longer than it holds, the picture before
      // its histogram, the picture past the end of the file.
      {"VoyagerLinesTooLong", testing::EditLabel(voyager, "LINE_SAMPLES                    = 800",
                                                 "LINE_SAMPLES                    =9999"),
       Outcome::kFails, "", ""},
      {"VoyagerImageBeforeHistogram",
       testing::EditLabel(voyager, "^IMAGE                           = 61", "^IMAGE                           =  2"),
       Outcome::kFails, "", ""},
      {"VoyagerImagePastTheEnd",
       testing::EditLabel(voyager, "^IMAGE                           = 61", "^IMAGE                           =961"),
       Outcome::kFails, "", ""},
      {"VikingCutInTheLabel", Cut(viking, 2000), Outcome::kDeclined, "", ""},
      {"MocFixedRecords", Foreign("moc_fixed_records.imq"), Outcome::kDeclined, "", "PDS"},
      {"MocVariableRecords", Foreign("moc_variable_records.imq"), Outcome::kDeclined, "", ""},
      {"HalleyPreviousPixel", Foreign("halley_previous_pixel.imq"), Outcome::kDeclined, "", ""},
      {"UncompressedPds3", Foreign("uncompressed_pds3.imq"), Outcome::kDeclined, "", "PDS"},
      {"Png", testing::ForeignPng(), Outcome::kDeclined, "", "PNG"},
      {"Text", testing::TextFile(), Outcome::kDeclined, "", ""},
      {"Empty", {}, Outcome::kDeclined, "", ""},
  };
}

class GdalDamagedFile : public ::testing::TestWithParam<Damaged> {};

TEST_P(GdalDamagedFile, WarnsFailsCleanlyOrIsDeclined) {
  const Damaged& d = GetParam();
  const MemoryFile file(std::string(d.name) + ".imq", d.bytes);
  const Messages messages;
  const GDALDatasetUniquePtr dataset = OpenRaster(file.path());
  const std::string driver = dataset != nullptr ? dataset->GetDriver()->GetDescription() : "";
  switch (d.outcome) {
    case Outcome::kWarns: {
      ASSERT_NE(dataset, nullptr);
      EXPECT_EQ(driver, "IMQ");
      // The label alone is read at open: the problems show at the first read, once.
      EXPECT_TRUE(messages.list().empty()) << messages.list().front().text;
      const Bytes pixels = Pixels(*dataset);
      const Bytes mask = MaskPixels(*dataset);
      Pixels(*dataset);
      EXPECT_EQ(State(*dataset), d.state);
      EXPECT_NE(Item(*dataset, kImqProblemsItem, kImqDomain), "(none)");
      EXPECT_TRUE(messages.Of(CE_Failure).empty());
      const std::vector<std::string> warnings = messages.Of(CE_Warning);
      const std::string state = d.state;
      EXPECT_EQ(warnings.size(), static_cast<size_t>(std::count(state.begin(), state.end(), ',') + 1));
      for (const std::string& w : warnings) EXPECT_TRUE(w.starts_with(file.path() + ": ")) << w;
      // The lines the file does not hold are masked out and read as 0, and only those.
      const Result<Picture> decoded = DecodeImq(d.bytes);
      ASSERT_TRUE(decoded.ok());
      const size_t width = static_cast<size_t>(dataset->GetRasterXSize());
      ASSERT_EQ(pixels.size(), decoded->samples.size());
      for (int32_t line = 0; line < decoded->height; ++line) {
        const auto row = pixels.begin() + static_cast<std::ptrdiff_t>(line * width);
        const bool in_file = decoded->LineInFile(line);
        EXPECT_EQ(mask[line * width], in_file ? 255 : 0) << "line " << line;
        if (in_file) {
          EXPECT_TRUE(std::equal(row, row + static_cast<std::ptrdiff_t>(width), decoded->Line(line).begin()))
              << "line " << line;
        } else {
          EXPECT_EQ(std::count(row, row + static_cast<std::ptrdiff_t>(width), 0), static_cast<std::ptrdiff_t>(width))
              << "line " << line;
        }
      }
      break;
    }
    case Outcome::kFails: {
      EXPECT_EQ(dataset, nullptr);
      const std::vector<std::string> failures = messages.Of(CE_Failure);
      ASSERT_EQ(failures.size(), 1u);
      EXPECT_TRUE(failures.front().starts_with(file.path() + ": ")) << failures.front();
      EXPECT_GT(failures.front().size(), file.path().size() + 10) << failures.front();
      break;
    }
    case Outcome::kFailsToRead: {
      ASSERT_NE(dataset, nullptr);
      EXPECT_TRUE(messages.list().empty()) << messages.list().front().text;
      Bytes pixels(static_cast<size_t>(dataset->GetRasterXSize()) * static_cast<size_t>(dataset->GetRasterYSize()));
      EXPECT_EQ(dataset->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, dataset->GetRasterXSize(),
                                                    dataset->GetRasterYSize(), pixels.data(),
                                                    dataset->GetRasterXSize(), dataset->GetRasterYSize(), GDT_Byte,
                                                    0, 0, nullptr),
                CE_Failure);
      const std::vector<std::string> failures = messages.Of(CE_Failure);
      ASSERT_FALSE(failures.empty());
      EXPECT_TRUE(failures.front().starts_with(file.path() + ": ")) << failures.front();
      EXPECT_GT(failures.front().size(), file.path().size() + 10) << failures.front();
      EXPECT_EQ(State(*dataset), "unreadable");
      break;
    }
    case Outcome::kDeclined: {
      const char* const only_ours[] = {"IMQ", nullptr};
      EXPECT_EQ(GDALIdentifyDriverEx(file.path().c_str(), GDAL_OF_RASTER, only_ours, nullptr), nullptr);
      EXPECT_NE(driver, "IMQ");
      GDALDriverH other = GDALIdentifyDriverEx(file.path().c_str(), GDAL_OF_RASTER, nullptr, nullptr);
      EXPECT_STREQ(other == nullptr ? "" : GDALGetDescription(other), d.other_driver);
      break;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Files, GdalDamagedFile, ::testing::ValuesIn(DamagedFiles()), testing::CaseName());

// Cuts of the Viking file every 17 bytes through the label and the histograms, then every
// 20 kB through the picture: each opens, fails or is declined without a crash; what opens
// reads whole (the lines cut off masked out) or fails to read naming the file.
TEST(GdalDriver, CutsOfTheFileEndCleanly) {
  const Bytes viking = Viking();
  std::vector<size_t> cuts;
  for (size_t at = 0; at < testing::RecordAt(viking, 66); at += 17) cuts.push_back(at);
  for (size_t at = testing::RecordAt(viking, 66); at < viking.size(); at += 20011) cuts.push_back(at);
  for (const size_t at : cuts) {
    const MemoryFile file("cut.imq", testing::Cut(viking, at));
    const Messages messages;
    const GDALDatasetUniquePtr dataset = OpenRaster(file.path());
    if (dataset != nullptr && std::string(dataset->GetDriver()->GetDescription()) == "IMQ") {
      const std::string state = State(*dataset);
      EXPECT_NE(state, "ok") << "cut at " << at;
      if (state != "unreadable") {
        const Bytes mask = MaskPixels(*dataset);
        EXPECT_LT(std::count(mask.begin(), mask.end(), 255), static_cast<std::ptrdiff_t>(mask.size()))
            << "cut at " << at;
      }
    }
    for (const std::string& m : messages.Of(CE_Failure)) {
      if (m.find("not recognized") == std::string::npos && m.find("IReadBlock failed") == std::string::npos) {
        EXPECT_TRUE(m.starts_with(file.path() + ": ")) << m;
      }
    }
  }
}

}  // namespace
}  // namespace tessaroy
