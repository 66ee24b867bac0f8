/******************************************************************************
 * Project:  Tessaroy
 * Purpose:  GDAL driver for PDS compressed images (.imq): Viking Orbiter and
 *           Voyager pictures, Huffman-coded first differences in variable-length
 *           records behind a PDS label.
 ******************************************************************************/

#include "gdal/imq_driver.h"

#include <cpl_json.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_pam.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "gdal/imq_core.h"

namespace {

namespace core = tessaroy::gdal;

// Keywords that say how the file is laid out in records, not what the picture is: the
// default domain leaves them out, as it leaves out pointers (^IMAGE) and the SFDU line.
constexpr const char* kBookkeepingKeywords[] = {"PDS_VERSION_ID", "ODL_VERSION_ID", "RECORD_TYPE",
                                                "RECORD_BYTES",   "FILE_RECORDS",   "LABEL_RECORDS"};

// Items of the default domain that an earlier version of this driver wrote into .aux.xml
// files: a stale copy is never read back.
constexpr const char* kFormerItems[] = {"IMQ_STATE", "IMQ_PROBLEMS"};
constexpr char kFormerLabelDomain[] = "IMQ_LABEL";

bool IsDriverDomain(const char* domain) {
  return domain != nullptr && (EQUAL(domain, kImqJsonDomain) || EQUAL(domain, kImqDomain) ||
                               EQUAL(domain, "IMAGE_STRUCTURE"));
}

bool IsDefaultDomain(const char* domain) { return domain == nullptr || domain[0] == '\0'; }

// The SFDU header that opens Viking and Voyager labels ("CCSD3ZF...", "NJPL1I00PDS...");
// GDAL's PDS driver reads a label from PDS_VERSION_ID on, so it never shows one either.
bool IsSfdu(const core::Statement& statement, size_t index) {
  return index == 0 && (STARTS_WITH(statement.keyword.c_str(), "CCSD") ||
                        STARTS_WITH(statement.keyword.c_str(), "NJPL") || EQUAL(statement.value.c_str(), "SFDU_LABEL"));
}

bool IsDescriptive(const core::Statement& statement, size_t index) {
  if (statement.parent != -1 || statement.kind == core::ValueKind::kNone) return false;
  const std::string& key = statement.keyword;
  if (key.empty() || key[0] == '^' || IsSfdu(statement, index)) return false;
  if (key == "OBJECT" || key == "GROUP" || key == "END_OBJECT" || key == "END_GROUP") return false;
  return std::none_of(std::begin(kBookkeepingKeywords), std::end(kBookkeepingKeywords),
                      [&key](const char* bookkeeping) { return key == bookkeeping; });
}

// ---- The label as JSON ------------------------------------------------------------------
//
// Nested as GDAL's NASAKeywordHandler nests a PDS label: an OBJECT or GROUP becomes a
// member named after it, holding "_type" ("object" or "group") and its statements; a
// second one of the same name is NAME_2 with "_container_name" NAME; whole numbers and
// reals are numbers, a value with a unit is {"value": ..., "unit": "..."}, a set or a
// sequence an array, quoted text a string without its quotes, a symbol a string with its
// single quotes, anything else the string as written.

void AddNumberOrText(CPLJSONObject& object, const std::string& key, core::ValueKind kind, const std::string& text) {
  if (kind == core::ValueKind::kInteger) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != ERANGE) {
      object.Add(key, static_cast<GInt64>(value));
      return;
    }
    object.Add(key, CPLAtof(text.c_str()));
  } else if (kind == core::ValueKind::kReal) {
    object.Add(key, CPLAtof(text.c_str()));
  } else {
    object.Add(key, text);
  }
}

void AddItem(CPLJSONArray& array, const core::ListItem& item) {
  const std::string& text = item.text;
  if (item.kind == core::ValueKind::kInteger) {
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    if (errno != ERANGE) {
      array.Add(static_cast<GInt64>(value));
    } else {
      array.Add(CPLAtof(text.c_str()));
    }
  } else if (item.kind == core::ValueKind::kReal) {
    array.Add(CPLAtof(text.c_str()));
  } else {
    array.Add(text);
  }
}

void AddValue(CPLJSONObject& object, const std::string& key, const core::Statement& s) {
  switch (s.kind) {
    case core::ValueKind::kInteger:
      AddNumberOrText(object, key, s.decimal ? core::ValueKind::kInteger : core::ValueKind::kOther, s.value);
      break;
    case core::ValueKind::kReal: AddNumberOrText(object, key, s.kind, s.value); break;
    case core::ValueKind::kSymbol: object.Add(key, "'" + s.value + "'"); break;
    case core::ValueKind::kSet:
    case core::ValueKind::kSequence: {
      CPLJSONArray array;
      for (const core::ListItem& item : s.items) AddItem(array, item);
      object.Add(key, array);
      break;
    }
    default: object.Add(key, s.value); break;
  }
}

std::string LabelJson(const std::vector<core::Statement>& statements) {
  CPLJSONObject root;
  struct Open {
    CPLJSONObject object;
    std::string container;  // the OBJECT's name when it is a second one of that name
  };
  std::vector<Open> open{{root, {}}};
  for (size_t index = 0; index < statements.size(); ++index) {
    const core::Statement& s = statements[index];
    if (IsSfdu(s, index)) continue;
    if (s.keyword == "OBJECT" || s.keyword == "GROUP") {
      CPLJSONObject child;
      child.Add("_type", s.keyword == "OBJECT" ? "object" : "group");
      CPLJSONObject& parent = open.back().object;
      std::string name = s.value;
      std::string container;
      if (parent.GetObj(name).IsValid()) {
        int n = 2;
        while (parent.GetObj(name + "_" + std::to_string(n)).IsValid()) ++n;
        container = name;
        name += "_" + std::to_string(n);
      }
      parent.Add(name, child);
      open.push_back({child, container});
    } else if (s.keyword == "END_OBJECT" || s.keyword == "END_GROUP") {
      if (open.size() > 1) {
        if (!open.back().container.empty()) open.back().object.Add("_container_name", open.back().container);
        open.pop_back();
      }
    } else if (s.kind != core::ValueKind::kNone) {
      if (s.unit.empty()) {
        AddValue(open.back().object, s.keyword, s);
      } else {
        CPLJSONObject quantity;
        AddValue(quantity, "value", s);
        quantity.Add("unit", s.unit);
        open.back().object.Add(s.keyword, quantity);
      }
    }
  }
  // An OBJECT the label leaves open still says what it repeats.
  while (open.size() > 1) {
    if (!open.back().container.empty()) open.back().object.Add("_container_name", open.back().container);
    open.pop_back();
  }
  return root.Format(CPLJSONObject::PrettyFormat::Pretty);
}

// ---- The dataset -------------------------------------------------------------------------

class ImqDataset;

// One Byte band, one block: the picture is decoded whole at the first read (a line cannot
// be decoded without the lines before it in the file being framed), straight into GDAL's
// block cache, so its memory counts under GDAL_CACHEMAX and is given back with the cache.
class ImqRasterBand final : public GDALPamRasterBand {
 public:
  explicit ImqRasterBand(ImqDataset* dataset);

  GDALColorInterp GetColorInterpretation() override { return GCI_GrayIndex; }
  double GetNoDataValue(int* success = nullptr) override;
  int GetMaskFlags() override { return GMF_PER_DATASET; }
  GDALRasterBand* GetMaskBand() override;

 protected:
  CPLErr IReadBlock(int block_x, int block_y, void* image) override;
  CPLErr IRasterIO(GDALRWFlag rw, int x, int y, int x_size, int y_size, void* data, int buffer_x_size,
                   int buffer_y_size, GDALDataType type, GSpacing pixel_space, GSpacing line_space,
                   GDALRasterIOExtraArg* extra) override;
};

// 255 on the lines decoded from the file, 0 on those it does not hold.
class ImqMaskBand final : public GDALRasterBand {
 public:
  explicit ImqMaskBand(ImqDataset* dataset);

 protected:
  CPLErr IReadBlock(int block_x, int block_y, void* image) override;
};

class ImqDataset final : public GDALPamDataset {
 public:
  ImqDataset() = default;
  ~ImqDataset() override;
  ImqDataset(const ImqDataset&) = delete;
  ImqDataset& operator=(const ImqDataset&) = delete;

  static int Identify(GDALOpenInfo* info);
  static GDALDataset* Open(GDALOpenInfo* info);

  char** GetMetadataDomainList() override;
  char** GetMetadata(const char* domain = "") override;
  const char* GetMetadataItem(const char* name, const char* domain = "") override;
  CPLErr SetMetadata(char** metadata, const char* domain = "") override;
  CPLErr SetMetadataItem(const char* name, const char* value, const char* domain = "") override;

  // Decodes the file into `picture` (RasterXSize x RasterYSize), the lines it does not
  // hold as 0. The first decode also learns which lines those are and warns of what is
  // wrong with the file.
  CPLErr DecodeInto(GByte* picture);
  // Whether the lines' sources are known, decoding the picture (into the block cache) if
  // they are not yet.
  bool LinesKnown();
  bool LineInFile(int line) const { return line_in_file_[static_cast<size_t>(line)] != 0; }
  GDALRasterBand* Mask() { return mask_.get(); }

 private:
  static GDALDataset* OpenHead(GDALOpenInfo* info);
  CPLErr Decode(GByte* picture);
  // The file's bytes from its start, as many as a decode reads.
  struct FileBytes {
    std::unique_ptr<GByte[]> data;
    size_t size = 0;
  };
  static bool ReadFile(VSILFILE* file, FileBytes& bytes);
  void SetFileMetadata(const core::Head& head);
  // Takes out of what PAM loaded whatever the file itself answers.
  void ForgetFileItemsInPam();

  VSILFILE* fp_ = nullptr;
  // What the file says and what decoding it found: never saved beside it, never loaded.
  GDALMultiDomainMetadata file_metadata_;
  CPLStringList default_items_;  // the file's keywords, then items a user set
  std::vector<GByte> line_in_file_;  // per line, once decoded
  bool decoded_ = false;
  std::string failure_;  // why the picture cannot be decoded, once found
  std::unique_ptr<ImqMaskBand> mask_;
  // The label, until json:PDS is first asked for: most opens never ask.
  std::vector<core::Statement> statements_;
  bool json_made_ = false;
  void MakeJson();
};

ImqRasterBand::ImqRasterBand(ImqDataset* dataset) {
  poDS = dataset;
  nBand = 1;
  eDataType = GDT_Byte;
  nBlockXSize = dataset->GetRasterXSize();
  nBlockYSize = dataset->GetRasterYSize();
}

// The lines a file does not hold read as 0, and 0 is NoData: GDAL's PDS driver gives the
// same picture written as an uncompressed PDS3 file NoData 0, so statistics agree. A NoData
// the user sets (kept by PAM) takes its place.
double ImqRasterBand::GetNoDataValue(int* success) {
  int chosen = FALSE;
  const double value = GDALPamRasterBand::GetNoDataValue(&chosen);
  if (success != nullptr) *success = TRUE;
  return chosen ? value : 0.0;
}

GDALRasterBand* ImqRasterBand::GetMaskBand() { return static_cast<ImqDataset*>(poDS)->Mask(); }

CPLErr ImqRasterBand::IReadBlock(int, int, void* image) {
  return static_cast<ImqDataset*>(poDS)->DecodeInto(static_cast<GByte*>(image));
}

// A read of the whole picture, as it is, into a buffer laid out as the block is, decodes
// straight into that buffer when the block is not cached: reading a picture once (a
// conversion, a NumPy array) then costs one decode and no copy through the cache.
CPLErr ImqRasterBand::IRasterIO(GDALRWFlag rw, int x, int y, int x_size, int y_size, void* data, int buffer_x_size,
                                int buffer_y_size, GDALDataType type, GSpacing pixel_space, GSpacing line_space,
                                GDALRasterIOExtraArg* extra) {
  const bool whole = rw == GF_Read && x == 0 && y == 0 && x_size == nRasterXSize && y_size == nRasterYSize &&
                     buffer_x_size == x_size && buffer_y_size == y_size && type == GDT_Byte && pixel_space == 1 &&
                     line_space == x_size;
  if (whole) {
    GDALRasterBlock* cached = TryGetLockedBlockRef(0, 0);
    if (cached == nullptr) return static_cast<ImqDataset*>(poDS)->DecodeInto(static_cast<GByte*>(data));
    cached->DropLock();
  }
  return GDALPamRasterBand::IRasterIO(rw, x, y, x_size, y_size, data, buffer_x_size, buffer_y_size, type,
                                      pixel_space, line_space, extra);
}

ImqMaskBand::ImqMaskBand(ImqDataset* dataset) {
  poDS = dataset;
  nBand = 0;
  nRasterXSize = dataset->GetRasterXSize();
  nRasterYSize = dataset->GetRasterYSize();
  eDataType = GDT_Byte;
  nBlockXSize = nRasterXSize;
  nBlockYSize = 1;
}

CPLErr ImqMaskBand::IReadBlock(int, int block_y, void* image) {
  auto* dataset = static_cast<ImqDataset*>(poDS);
  if (!dataset->LinesKnown()) return CE_Failure;
  std::memset(image, dataset->LineInFile(block_y) ? 255 : 0, static_cast<size_t>(nBlockXSize));
  return CE_None;
}

ImqDataset::~ImqDataset() {
  GDALPamDataset::FlushCache(true);
  if (fp_ != nullptr) VSIFCloseL(fp_);
}

// Reads the file from its start, as much of it as a decode reads.
bool ImqDataset::ReadFile(VSILFILE* file, FileBytes& bytes) {
  if (VSIFSeekL(file, 0, SEEK_END) != 0) return false;
  bytes.size = static_cast<size_t>(std::min<vsi_l_offset>(VSIFTellL(file), core::kMostFileBytes));
  bytes.data.reset(new GByte[std::max<size_t>(bytes.size, 1)]);  // every byte is read over: no zeroing
  if (VSIFSeekL(file, 0, SEEK_SET) != 0) return false;
  return VSIFReadL(bytes.data.get(), 1, bytes.size, file) == bytes.size;
}

CPLErr ImqDataset::DecodeInto(GByte* picture) {
  // Nothing may be thrown into GDAL: a picture there is no memory for is a failed read.
  try {
    return Decode(picture);
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory", GetDescription());
    return CE_Failure;
  }
}

CPLErr ImqDataset::Decode(GByte* picture) {
  const char* name = GetDescription();
  if (failure_.empty()) {
    FileBytes bytes;
    if (!ReadFile(fp_, bytes)) {
      failure_ = "cannot read the file";
    } else {
      core::Picture decoded = core::Decode(bytes.data.get(), bytes.size);
      bytes = {};
      if (!decoded.failure.empty()) {
        failure_ = decoded.failure;
      } else if (decoded.width != nRasterXSize || decoded.height != nRasterYSize) {
        failure_ = "the file has changed since it was opened";
      } else {
        const size_t width = static_cast<size_t>(nRasterXSize);
        for (size_t line = 0; line < decoded.line_in_file.size(); ++line) {
          GByte* row = picture + line * width;
          if (decoded.line_in_file[line] != 0) {
            std::memcpy(row, decoded.samples.data() + line * width, width);
          } else {
            std::memset(row, 0, width);
          }
        }
        if (!decoded_) {
          decoded_ = true;
          line_in_file_ = std::move(decoded.line_in_file);
          std::string state;
          std::string problems;
          for (size_t k = 0; k < decoded.problem_words.size(); ++k) {
            state += (k == 0 ? "" : ",") + decoded.problem_words[k];
            problems += (k == 0 ? "" : "; ") + decoded.problem_sentences[k];
            CPLError(CE_Warning, CPLE_AppDefined, "%s: %s", name, decoded.problem_sentences[k].c_str());
          }
          file_metadata_.SetMetadataItem(kImqStateItem, state.empty() ? "ok" : state.c_str(), kImqDomain);
          if (!problems.empty()) file_metadata_.SetMetadataItem(kImqProblemsItem, problems.c_str(), kImqDomain);
        }
        return CE_None;
      }
    }
    file_metadata_.SetMetadataItem(kImqStateItem, "unreadable", kImqDomain);
    file_metadata_.SetMetadataItem(kImqProblemsItem, failure_.c_str(), kImqDomain);
  }
  CPLError(CE_Failure, CPLE_AppDefined, "%s: %s", name, failure_.c_str());
  return CE_Failure;
}

bool ImqDataset::LinesKnown() {
  if (!decoded_ && failure_.empty()) {
    GDALRasterBlock* block = GetRasterBand(1)->GetLockedBlockRef(0, 0);
    if (block != nullptr) block->DropLock();
  }
  return decoded_;
}

// ---- Metadata: the file's own, never through PAM ------------------------------------------

char** ImqDataset::GetMetadataDomainList() {
  CPLStringList domains(GDALPamDataset::GetMetadataDomainList(), TRUE);
  for (const char* domain : {"", kImqJsonDomain, kImqDomain, "IMAGE_STRUCTURE"}) {
    if (domains.FindString(domain) < 0) domains.AddString(domain);
  }
  return domains.StealList();
}

char** ImqDataset::GetMetadata(const char* domain) {
  if (IsDefaultDomain(domain)) {
    // The file's keywords, then what a user set under other names.
    default_items_ = CPLStringList(CSLDuplicate(file_metadata_.GetMetadata("")), TRUE);
    for (char** item = GDALPamDataset::GetMetadata(""); item != nullptr && *item != nullptr; ++item) {
      char* key = nullptr;
      CPLParseNameValue(*item, &key);
      if (key != nullptr && file_metadata_.GetMetadataItem(key, "") == nullptr) default_items_.AddString(*item);
      CPLFree(key);
    }
    return default_items_.List();
  }
  if (IsDriverDomain(domain)) {
    if (EQUAL(domain, kImqDomain)) LinesKnown();
    if (EQUAL(domain, kImqJsonDomain)) MakeJson();
    return file_metadata_.GetMetadata(domain);
  }
  return GDALPamDataset::GetMetadata(domain);
}

const char* ImqDataset::GetMetadataItem(const char* name, const char* domain) {
  if (IsDefaultDomain(domain)) {
    const char* value = file_metadata_.GetMetadataItem(name, "");
    return value != nullptr ? value : GDALPamDataset::GetMetadataItem(name, domain);
  }
  if (IsDriverDomain(domain)) {
    if (EQUAL(domain, kImqDomain) && name != nullptr && !EQUAL(name, kImqLabelItem)) LinesKnown();
    if (EQUAL(domain, kImqJsonDomain)) MakeJson();
    return file_metadata_.GetMetadataItem(name, domain);
  }
  return GDALPamDataset::GetMetadataItem(name, domain);
}

CPLErr ImqDataset::SetMetadata(char** metadata, const char* domain) {
  if (IsDriverDomain(domain)) {
    CPLError(CE_Failure, CPLE_NotSupported, "%s: the %s metadata domain is read from the file and cannot be set",
             GetDescription(), domain);
    return CE_Failure;
  }
  return GDALPamDataset::SetMetadata(metadata, domain);
}

CPLErr ImqDataset::SetMetadataItem(const char* name, const char* value, const char* domain) {
  if (IsDriverDomain(domain)) {
    CPLError(CE_Failure, CPLE_NotSupported, "%s: the %s metadata domain is read from the file and cannot be set",
             GetDescription(), domain);
    return CE_Failure;
  }
  return GDALPamDataset::SetMetadataItem(name, value, domain);
}

void ImqDataset::SetFileMetadata(const core::Head& head) {
  for (size_t index = 0; index < head.statements.size(); ++index) {
    const core::Statement& s = head.statements[index];
    // The first of each keyword, as the label model finds it.
    if (!IsDescriptive(s, index) || file_metadata_.GetMetadataItem(s.keyword.c_str(), "") != nullptr) continue;
    const std::string value = s.unit.empty() ? s.value : s.value + " <" + s.unit + ">";
    file_metadata_.SetMetadataItem(s.keyword.c_str(), value.c_str(), "");
  }
  statements_ = head.statements;
  file_metadata_.SetMetadataItem(kImqLabelItem, head.text.c_str(), kImqDomain);
  file_metadata_.SetMetadataItem("COMPRESSION", kImqCompression, "IMAGE_STRUCTURE");
}

void ImqDataset::MakeJson() {
  if (json_made_) return;
  json_made_ = true;
  try {
    const std::string json = LabelJson(statements_);
    const char* json_items[] = {json.c_str(), nullptr};
    file_metadata_.SetMetadata(const_cast<char**>(json_items), kImqJsonDomain);
  } catch (const std::bad_alloc&) {
    CPLError(CE_Failure, CPLE_OutOfMemory, "%s: out of memory for the label as JSON", GetDescription());
  }
  statements_ = {};
}

void ImqDataset::ForgetFileItemsInPam() {
  for (const char* domain : {kImqJsonDomain, kImqDomain, "IMAGE_STRUCTURE", kFormerLabelDomain}) {
    oMDMD.SetMetadata(nullptr, domain);
  }
  CPLStringList kept;
  for (char** item = oMDMD.GetMetadata(""); item != nullptr && *item != nullptr; ++item) {
    char* key = nullptr;
    CPLParseNameValue(*item, &key);
    const bool former = key != nullptr && std::any_of(std::begin(kFormerItems), std::end(kFormerItems),
                                                      [key](const char* item_name) { return EQUAL(key, item_name); });
    if (key != nullptr && !former && file_metadata_.GetMetadataItem(key, "") == nullptr) kept.AddString(*item);
    CPLFree(key);
  }
  oMDMD.SetMetadata(kept.List(), "");
}

// ---- Identify and Open ------------------------------------------------------------------

int ImqDataset::Identify(GDALOpenInfo* info) {
  // Decided from the bytes GDAL read already: any file that is not a PDS label in the
  // record framing is declined here, with nothing read or parsed.
  if (info->fpL == nullptr || info->nHeaderBytes < 2 ||
      !core::StartsWithPdsOpening(info->pabyHeader, static_cast<size_t>(info->nHeaderBytes))) {
    return FALSE;
  }
  // A PDS label in records: ENCODING_TYPE stands in its IMAGE object near its end, so read
  // on to where a label ends (a few kilobytes).
  info->TryToIngest(core::kLabelProbeBytes);
  core::HeadVerdict verdict = core::IdentifyHead(info->pabyHeader, static_cast<size_t>(info->nHeaderBytes));
  if (verdict == core::HeadVerdict::kLabelGoesOn && info->nHeaderBytes >= core::kLabelProbeBytes) {
    info->TryToIngest(4 * core::kLabelProbeBytes);
    verdict = core::IdentifyHead(info->pabyHeader, static_cast<size_t>(info->nHeaderBytes));
  }
  return verdict == core::HeadVerdict::kImq ? TRUE : FALSE;
}

GDALDataset* Failure(const char* name, const std::string& reason) {
  CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s", name, reason.c_str());
  return nullptr;
}

GDALDataset* ImqDataset::Open(GDALOpenInfo* info) {
  // As Identify decides, with the label parsed once (OpenHead declines what is not ours).
  if (info->fpL == nullptr || info->nHeaderBytes < 2 ||
      !core::StartsWithPdsOpening(info->pabyHeader, static_cast<size_t>(info->nHeaderBytes))) {
    return nullptr;
  }
  info->TryToIngest(core::kLabelProbeBytes);
  if (info->eAccess == GA_Update) {
    if (!Identify(info)) return nullptr;
    CPLError(CE_Failure, CPLE_NotSupported,
             "%s: the IMQ driver does not support update access to existing datasets: it reads .imq files only",
             info->pszFilename);
    return nullptr;
  }
  // Nothing may be thrown into GDAL.
  try {
    return OpenHead(info);
  } catch (const std::bad_alloc&) {
    return Failure(info->pszFilename, "out of memory");
  }
}

// Reads the label alone: the picture is decoded at the first read of a block.
GDALDataset* ImqDataset::OpenHead(GDALOpenInfo* info) {
  const char* name = info->pszFilename;
  core::Head head = core::ReadHead(info->pabyHeader, static_cast<size_t>(info->nHeaderBytes));
  if (!head.label_ended || head.refusal_past_head) {
    // The label, or a record its layout names, may go on past the bytes read so far: look
    // at the file as a decode will.
    FileBytes bytes;
    if (!ReadFile(info->fpL, bytes)) return Failure(name, "cannot read the file");
    if (bytes.size > static_cast<size_t>(info->nHeaderBytes)) head = core::ReadHead(bytes.data.get(), bytes.size);
  }
  if (!head.imq) return nullptr;
  if (!head.refusal.empty()) return Failure(name, head.refusal);
  if (head.width <= 0 || head.height <= 0) return Failure(name, "the picture has no lines");

  auto dataset = std::make_unique<ImqDataset>();
  dataset->nRasterXSize = head.width;
  dataset->nRasterYSize = head.height;
  dataset->eAccess = GA_ReadOnly;
  dataset->fp_ = info->fpL;
  info->fpL = nullptr;
  dataset->SetFileMetadata(head);
  dataset->SetBand(1, new ImqRasterBand(dataset.get()));
  dataset->mask_ = std::make_unique<ImqMaskBand>(dataset.get());

  dataset->SetDescription(name);
  dataset->TryLoadXML(info->GetSiblingFiles());
  dataset->ForgetFileItemsInPam();
  dataset->oOvManager.Initialize(dataset.get(), name, info->GetSiblingFiles());
  return dataset.release();
}

}  // namespace

extern "C" void GDALRegister_IMQ() {
  if (!GDAL_CHECK_VERSION("IMQ")) return;
  if (GDALGetDriverByName("IMQ") != nullptr) return;
  auto* driver = new GDALDriver();
  driver->SetDescription("IMQ");
  driver->SetMetadataItem(GDAL_DCAP_RASTER, "YES");
  driver->SetMetadataItem(GDAL_DMD_LONGNAME, kImqDriverLongName);
  driver->SetMetadataItem(GDAL_DMD_EXTENSION, "imq");
  driver->SetMetadataItem(GDAL_DCAP_VIRTUALIO, "YES");
  driver->pfnIdentify = ImqDataset::Identify;
  driver->pfnOpen = ImqDataset::Open;
  GetGDALDriverManager()->RegisterDriver(driver);
}
