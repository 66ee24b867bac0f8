// Telling .imq files by their content: the real files, however their labels are written,
// are ours; other archives' .imq files, other PDS files and files of other kinds are not.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "decode/identify.h"
#include "support/damage.h"
#include "support/param_names.h"
#include "support/relabel.h"
#include "support/test_data.h"

namespace tessaroy {
namespace {

using testing::Bytes;

const char* const kSamples[] = {"F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"};

Bytes Sample(const std::string& name) { return testing::ReadBytes(testing::SamplePath(name)); }

// A file of variable-length records holding `lines`, then a few bytes of coded data.
Bytes RecordsFile(const std::vector<std::string>& lines) {
  Bytes file;
  for (const std::string& line : lines) testing::AppendRecord(file, Bytes(line.begin(), line.end()));
  file.insert(file.end(), 3000, uint8_t{0x5A});
  return file;
}

const std::string kSfdu = "CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL";

class RealFile : public ::testing::TestWithParam<std::tuple<const char*, testing::Relabelling>> {};

// The Viking and the Voyager forms, and each as other tools write labels.
TEST_P(RealFile, IsOurs) {
  const auto& [sample, relabelling] = GetParam();
  const Bytes file = testing::Relabelled(Sample(sample), relabelling);
  EXPECT_TRUE(OpensAsPdsLabel(Bytes(file.begin(), file.begin() + 1024)));
  EXPECT_TRUE(IsImqFile(file));
  // The first test a GDAL driver makes, on the bytes GDAL read, lets every file of ours by.
  EXPECT_TRUE(StartsWithPdsOpening(Bytes(file.begin(), file.begin() + 1024)));
}

INSTANTIATE_TEST_SUITE_P(Samples, RealFile,
                         ::testing::Combine(::testing::ValuesIn(kSamples),
                                            ::testing::ValuesIn(testing::Relabellings())),
                         [](const ::testing::TestParamInfo<RealFile::ParamType>& param) {
                           std::string name = std::get<0>(param.param);
                           return name.substr(0, name.find('.')) + "_" + std::get<1>(param.param).name;
                         });

TEST(Identify, EncodingPastTheFirstKilobyteIsNeeded) {
  // GDAL hands a driver the first 1,024 bytes; the encoding stands further on, so those
  // bytes open a label but cannot tell whether it is ours.
  for (const char* sample : kSamples) {
    const Bytes head = testing::Cut(Sample(sample), 1024);
    EXPECT_TRUE(OpensAsPdsLabel(head)) << sample;
    EXPECT_FALSE(IsImqFile(head)) << sample;
  }
}

TEST(Identify, EncodingAtTheTopLevelAndInAnyCase) {
  const Bytes files[] = {
      RecordsFile({kSfdu, "ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE", "END"}),
      RecordsFile({kSfdu, "OBJECT = IMAGE", " encoding_type = 'huffman_first_difference'", "END_OBJECT", "END"}),
      RecordsFile({"PDS_VERSION_ID = PDS3", "OBJECT = IMAGE", " ENCODING_TYPE = \"HUFFMAN_FIRST_DIFFERENCE\"",
                   "END_OBJECT", "END"}),
      RecordsFile({"  pds_version_id = PDS3", "ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE", "END"}),
  };
  for (const Bytes& file : files) {
    EXPECT_TRUE(IsImqFile(file));
    EXPECT_TRUE(StartsWithPdsOpening(file));
  }
}

// The first record's opening alone, with nothing parsed: a PDS opening in the record
// framing, or not.
struct Opening {
  const char* name;
  Bytes head;
  bool pds;
};

std::vector<Opening> Openings() {
  const auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0};
  tiff.resize(1024, 0);
  return {
      {"VikingSfdu", testing::Cut(Sample("F429A13.IMQ"), 1024), true},
      {"VoyagerSfdu", testing::Cut(Sample("c0896631.imq"), 1024), true},
      {"PdsVersionId", RecordsFile({"PDS_VERSION_ID = PDS3", "END"}), true},
      {"PdsVersionIdAfterBlanksInSmallLetters", RecordsFile({"\t pds_version_id = PDS3", "END"}), true},
      {"SfduInSmallLettersAfterAComment", RecordsFile({"/* VO */ ccsd3zf0000100000001njpl3if0pds200000001 = X"}),
       true},
      {"CommentLeftOpen", RecordsFile({"/* CCSD3ZF0000100000001NJPL3IF0PDS200000001 = SFDU_LABEL"}), false},
      // A first record shorter than its opening, or cut off before it ends, is judged on
      // what there is of it.
      {"RecordShorterThanTheOpening", RecordsFile({"CCSD3Z"}), false},
      {"OpeningCutByTheBytesRead", testing::Cut(Sample("F429A13.IMQ"), 2 + 7), true},
      {"SfduAfterTheFirstRecord", RecordsFile({"RECORD_TYPE = VARIABLE_LENGTH", kSfdu, "END"}), false},
      {"OtherSfdu", RecordsFile({"CCSD3ZS00001 = SFDU_LABEL", "END"}), false},
      // PDS3 in fixed records: its first two bytes ("PD") would be a record length.
      {"UncompressedPds3", text("PDS_VERSION_ID = PDS3\r\nRECORD_TYPE = FIXED_LENGTH\r\n"), false},
      {"Tiff", tiff, false},
      {"Png", testing::Cut(testing::ForeignPng(), 1024), false},
      {"Text", testing::Cut(testing::TextFile(), 1024), false},
      {"Empty", {}, false},
      {"OneByte", {0x4E}, false},
  };
}

class FirstRecord : public ::testing::TestWithParam<Opening> {};

TEST_P(FirstRecord, OpensAPdsLabelOrNot) { EXPECT_EQ(StartsWithPdsOpening(GetParam().head), GetParam().pds); }

INSTANTIATE_TEST_SUITE_P(Heads, FirstRecord, ::testing::ValuesIn(Openings()), testing::CaseName());

struct Foreign {
  const char* name;
  Bytes bytes;
};

std::vector<Foreign> ForeignFiles() {
  const Bytes viking = Sample("F429A13.IMQ");
  auto fixture = [](const char* file) { return testing::ReadBytes(testing::TestDataPath(std::string("foreign/") + file)); };
  return {
      {"MocFixedRecords", fixture("moc_fixed_records.imq")},
      {"MocVariableRecords", fixture("moc_variable_records.imq")},
      {"HalleyPreviousPixel", fixture("halley_previous_pixel.imq")},
      {"UncompressedPds3", fixture("uncompressed_pds3.imq")},
      {"OtherEncodingInOurLabel",
       testing::EditLabel(viking, "HUFFMAN_FIRST_DIFFERENCE", "HUFFMAN_FIRST_DIFFERENCX")},
      {"EncodingInAnotherObject", RecordsFile({kSfdu, "OBJECT = IMAGE_HISTOGRAM",
                                               " ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE", "END_OBJECT", "END"})},
      {"NoPdsOpening", RecordsFile({"SFDU_LABEL = NONE", "ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE", "END"})},
      {"PdsAfterTheFirstRecord", RecordsFile({"RECORD_TYPE = VARIABLE_LENGTH", "PDS_VERSION_ID = PDS3",
                                              "ENCODING_TYPE = HUFFMAN_FIRST_DIFFERENCE", "END"})},
      {"FirstRecordEmpty", [&viking] {
         Bytes file(viking.size() + 2, 0);
         std::copy(viking.begin(), viking.end(), file.begin() + 2);
         return file;
       }()},
      {"LabelCutInItsFirstRecord", testing::Cut(viking, 40)},
      {"Empty", {}},
      {"OneByte", {0x4E}},
      {"Png", testing::ForeignPng()},
      {"Text", testing::TextFile()},
  };
}

class ForeignFile : public ::testing::TestWithParam<Foreign> {};

TEST_P(ForeignFile, IsNotOurs) { EXPECT_FALSE(IsImqFile(GetParam().bytes)); }

INSTANTIATE_TEST_SUITE_P(Files, ForeignFile, ::testing::ValuesIn(ForeignFiles()), testing::CaseName());

}  // namespace
}  // namespace tessaroy
