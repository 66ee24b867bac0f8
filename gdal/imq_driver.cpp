#include "gdal/imq_driver.h"

#include <gdal_pam.h>
#include <gdal_priv.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "decode/file_report.h"
#include "decode/identify.h"
#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "decode/record_framing.h"

namespace {

using tessaroy::ImqDecoder;
using tessaroy::Status;

// Decoders between opens. A decoder's tables and buffers take some megabytes, which cost
// more to obtain and fault in than a small picture costs to decode, and a program that
// opens one file after another (gdalinfo over a folder, a script's loop) would obtain them
// afresh each time. An open takes an idle decoder or makes one, decodes from a new
// decoder's state (ResetCarryOver) and gives it back; a few are kept for the next opens.
class DecoderPool {
 public:
  struct GiveBack {
    void operator()(ImqDecoder* decoder) const noexcept { Instance().Return(decoder); }
  };
  using Lease = std::unique_ptr<ImqDecoder, GiveBack>;

  static DecoderPool& Instance() {
    static DecoderPool pool;
    return pool;
  }

  // Throws std::bad_alloc when no decoder can be made.
  Lease Take() {
    ImqDecoder* decoder = nullptr;
    {
      std::lock_guard<std::mutex> hold(mutex_);
      if (!idle_.empty()) {
        decoder = idle_.back().release();
        idle_.pop_back();
      }
    }
    if (decoder == nullptr) {
      decoder = new ImqDecoder();
    }
    decoder->ResetCarryOver();
    return Lease(decoder);
  }

 private:
  // As many as threads that commonly open at once; beyond that a decoder is freed.
  static constexpr size_t kMostIdle = 4;

  // Room for every idle decoder now, so that giving one back never allocates.
  DecoderPool() { idle_.reserve(kMostIdle); }

  void Return(ImqDecoder* decoder) noexcept {
    std::unique_ptr<ImqDecoder> returned(decoder);
    std::lock_guard<std::mutex> hold(mutex_);
    if (idle_.size() < kMostIdle) idle_.push_back(std::move(returned));
  }

  std::mutex mutex_;
  std::vector<std::unique_ptr<ImqDecoder>> idle_;
};

// A dataset holds only what it was opened with: the decoded picture, decoded once in Open
// (no state is shared between datasets, so any number of them may be read in parallel
// threads), and metadata set there too. Nothing is written back.
class ImqDataset final : public GDALPamDataset {
 public:
  static int Identify(GDALOpenInfo* info);
  static GDALDataset* Open(GDALOpenInfo* info);

  // Row y (from 0, the top) of the picture: RasterXSize samples.
  const uint8_t* Row(int y) const { return picture_.data() + static_cast<size_t>(y) * static_cast<size_t>(nRasterXSize); }

 private:
  // Open without its guard: the decoder's and the picture's memory may run out.
  static GDALDataset* Load(GDALOpenInfo* info);

  std::vector<uint8_t> picture_;
};

// One Byte band, a block a line: the rows are in memory already, so a block is a copy.
class ImqBand final : public GDALPamRasterBand {
 public:
  explicit ImqBand(ImqDataset* dataset) {
    poDS = dataset;
    nBand = 1;
    eDataType = GDT_Byte;
    nBlockXSize = dataset->GetRasterXSize();
    nBlockYSize = 1;
  }

  GDALColorInterp GetColorInterpretation() override { return GCI_GrayIndex; }

 protected:
  CPLErr IReadBlock(int, int block_y, void* image) override {
    std::memcpy(image, static_cast<ImqDataset*>(poDS)->Row(block_y), static_cast<size_t>(nBlockXSize));
    return CE_None;
  }
};

std::span<const uint8_t> HeaderOf(const GDALOpenInfo* info) {
  return {info->pabyHeader, static_cast<size_t>(std::max(info->nHeaderBytes, 0))};
}

// The label's text: its records up to END, one line each, without their line ends. A NUL
// byte in a record (GDAL's strings would end there) reads as a blank.
std::string LabelText(const tessaroy::LabelModel& label) {
  std::string text;
  for (const std::string& record : label.records()) {
    std::string_view line = record;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == '\0')) line.remove_suffix(1);
    const size_t start = text.size();
    text.append(line);
    std::replace(text.begin() + static_cast<std::ptrdiff_t>(start), text.end(), '\0', ' ');
    text += '\n';
  }
  return text;
}

// A keyword's value as an item: quotes gone (the label model takes them off), the unit
// kept after the number as the label writes it.
std::string ItemValue(const tessaroy::LabelStatement& statement) {
  if (statement.unit.empty()) return statement.value;
  return statement.value + " <" + statement.unit + ">";
}

int ImqDataset::Identify(GDALOpenInfo* info) {
  if (info->fpL == nullptr) return FALSE;
  // The first record decides whether a label opens the file; when it runs past the bytes
  // GDAL read, read on to its end (at most a record's longest), as the converter reads it.
  const tessaroy::RecordFrame first = tessaroy::FrameAt(HeaderOf(info), 0);
  if (first.next > info->nHeaderBytes) {
    info->TryToIngest(static_cast<int>(std::min<int64_t>(first.next, tessaroy::kIdentifyBytes)));
  }
  if (!tessaroy::OpensAsPdsLabel(HeaderOf(info))) return FALSE;
  // ENCODING_TYPE stands in the IMAGE object near the label's end, past the first kilobyte
  // GDAL reads: read on up to where any label ends.
  info->TryToIngest(static_cast<int>(tessaroy::kIdentifyBytes));
  return tessaroy::IsImqFile(HeaderOf(info)) ? TRUE : FALSE;
}

GDALDataset* Failure(const char* name, const std::string& reason) {
  CPLError(CE_Failure, CPLE_OpenFailed, "%s: %s", name, reason.c_str());
  return nullptr;
}

GDALDataset* ImqDataset::Open(GDALOpenInfo* info) {
  if (!Identify(info)) return nullptr;
  // Nothing may be thrown into GDAL.
  try {
    return Load(info);
  } catch (const std::bad_alloc&) {
    return Failure(info->pszFilename, "out of memory");
  }
}

GDALDataset* ImqDataset::Load(GDALOpenInfo* info) {
  const char* name = info->pszFilename;
  auto fail = [name](const std::string& reason) { return Failure(name, reason); };
  if (info->eAccess == GA_Update) return fail("the IMQ driver reads .imq files only; it cannot update them");

  // The decoder goes back to the pool once the picture and the facts are copied from it.
  DecoderPool::Lease decoder = DecoderPool::Instance().Take();
  VSILFILE* file = info->fpL;
  // The file's bytes straight into the decoder's buffer, as much of them as it takes.
  const ImqDecoder::FileFiller read = [file](std::span<uint8_t> into, size_t& size) {
    size = 0;
    if (VSIFSeekL(file, 0, SEEK_SET) != 0) return Status::Failure("cannot read the file");
    size = VSIFReadL(into.data(), 1, into.size(), file);
    if (size == 0) return Status::Failure("the file is empty");
    return Status::Ok();
  };
  if (Status placed = decoder->PlaceFileBytes(read); !placed.ok()) return fail(placed.reason());
  if (Status decoded = decoder->DecodeImqFile(); !decoded.ok()) return fail(decoded.reason());
  if (decoder->ImageWidth <= 0 || decoder->ImageHeight <= 0) return fail("the picture has no lines");

  const tessaroy::FileReport report = tessaroy::MakeFileReport(*decoder);
  for (const tessaroy::FileProblem& problem : report.problems) {
    CPLError(CE_Warning, CPLE_AppDefined, "%s: %s", name, problem.sentence.c_str());
  }

  auto dataset = std::make_unique<ImqDataset>();
  dataset->nRasterXSize = decoder->ImageWidth;
  dataset->nRasterYSize = decoder->ImageHeight;
  const size_t picture_bytes = static_cast<size_t>(decoder->ImageWidth) * static_cast<size_t>(decoder->ImageHeight);
  dataset->picture_.assign(decoder->DecodedImage.begin(),
                           decoder->DecodedImage.begin() + static_cast<std::ptrdiff_t>(picture_bytes));
  dataset->SetBand(1, new ImqBand(dataset.get()));

  // The first of each keyword, as the label model's Find answers.
  for (const tessaroy::LabelStatement& statement : tessaroy::TopLevelKeywords(*decoder)) {
    if (dataset->GetMetadataItem(statement.keyword.c_str()) == nullptr) {
      dataset->SetMetadataItem(statement.keyword.c_str(), ItemValue(statement).c_str());
    }
  }
  std::string state = report.clean() ? "ok" : "";
  for (const tessaroy::FileProblem& problem : report.problems) {
    if (!state.empty()) state += ',';
    state += tessaroy::ProblemWord(problem.kind);
  }
  dataset->SetMetadataItem(kImqStateItem, state.c_str());
  if (!report.clean()) dataset->SetMetadataItem(kImqProblemsItem, tessaroy::ProblemSummary(report).c_str());
  const std::string label = LabelText(decoder->Label);
  const char* label_items[] = {label.c_str(), nullptr};
  dataset->SetMetadata(const_cast<char**>(label_items), kImqLabelDomain);
  decoder.reset();

  dataset->SetDescription(name);
  dataset->TryLoadXML(info->GetSiblingFiles());
  dataset->oOvManager.Initialize(dataset.get(), name);
  // What Open set is the file's own, not a change to save beside it.
  dataset->SetPamFlags(dataset->GetPamFlags() & ~GPF_DIRTY);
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
