#include "shell/FolderWork.h"

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <new>

#include "decode/file_report.h"
#include "decode/geometry.h"
#include "decode/label_facts.h"
#include "shell/FileStatus.h"
#include "shell/LocalFile.h"

FileStamp StampOf(const QString& path) {
  struct stat info {};
  if (::stat(NativePath(path).constData(), &info) != 0) return {};
  return {static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
          static_cast<quint64>(info.st_ino), static_cast<quint64>(info.st_dev)};
}

QImage FolderThumbnail(const tessaroy::Picture& decoded) {
  const int w = decoded.width;
  const int h = decoded.height;
  if (w <= 0 || h <= 0 || decoded.samples.size() != size_t(w) * size_t(h)) return {};
  const int side = kFolderThumbnailSize;
  const int tw = std::max(1, w >= h ? side : side * w / h);
  const int th = std::max(1, h >= w ? side : side * h / w);
  std::vector<uint8_t> small(static_cast<size_t>(tw) * static_cast<size_t>(th));
  const uint8_t* picture = decoded.samples.data();
  // Each line from its first to its last sample that is not 0; a line of 0s counts not.
  std::array<int64_t, 256> histogram{};
  int64_t counted = 0;
  for (int y = 0; y < h; ++y) {
    const uint8_t* line = picture + static_cast<size_t>(y) * static_cast<size_t>(w);
    int first = 0;
    while (first < w && line[first] == 0) ++first;
    int last = w - 1;
    while (last > first && line[last] == 0) --last;
    for (int x = first; x <= last && first < w; ++x) ++histogram[line[x]];
    if (first < w) counted += last - first + 1;
  }
  for (int y = 0; y < th; ++y) {
    const int y0 = y * h / th;
    const int y1 = std::max(y0 + 1, (y + 1) * h / th);
    for (int x = 0; x < tw; ++x) {
      const int x0 = x * w / tw;
      const int x1 = std::max(x0 + 1, (x + 1) * w / tw);
      uint64_t sum = 0;
      for (int yy = y0; yy < y1; ++yy) {
        const uint8_t* line = picture + static_cast<size_t>(yy) * static_cast<size_t>(w);
        for (int xx = x0; xx < x1; ++xx) sum += line[xx];
      }
      const auto mean = static_cast<uint8_t>(sum / static_cast<uint64_t>((y1 - y0) * (x1 - x0)));
      small[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)] = mean;
    }
  }
  const int64_t cut = counted / 100;
  int low = 0;
  for (int64_t seen = 0; low < 255 && (seen += histogram[low]) <= cut;) ++low;
  int high = 255;
  for (int64_t seen = 0; high > 0 && (seen += histogram[high]) <= cut;) --high;
  QImage image(tw, th, QImage::Format_Grayscale8);
  for (int y = 0; y < th; ++y) {
    uchar* out = image.scanLine(y);
    for (int x = 0; x < tw; ++x) {
      const int v = small[static_cast<size_t>(y) * static_cast<size_t>(tw) + static_cast<size_t>(x)];
      out[x] = static_cast<uchar>(high > low ? std::clamp((v - low) * 255 / (high - low), 0, 255) : v);
    }
  }
  return image;
}

namespace {

// The dock's texts, in the dock's own translation context.
QString Tr(const char* text) { return QCoreApplication::translate("TFolderTable", text); }

QString Text(const std::string& value) { return QString::fromStdString(value); }

QString ShortProblem(const tessaroy::FileProblem& p) {
  switch (p.kind) {
    case tessaroy::ProblemKind::kNoLabel: return Tr("no PDS label");
    case tessaroy::ProblemKind::kBadLayout: return Tr("layout not usable");
    case tessaroy::ProblemKind::kTruncated: return Tr("cut short");
    case tessaroy::ProblemKind::kShortRecords: return Tr("short records");
    case tessaroy::ProblemKind::kLongRecords: return Tr("long records");
    case tessaroy::ProblemKind::kChecksumMismatch: return Tr("checksum differs");
  }
  return {};
}

// Reads the file at `path` (at most its first kRasterBytes, as the viewer does) into
// `bytes`. False with `reason` set when it cannot be opened or holds nothing. A file cut
// short while it is read is read as far as it goes, as its row then says.
bool ReadFile(const QString& path, std::vector<uint8_t>& bytes, QString& reason) {
  QFile file;
  if (!OpenRegularFile(path, file, reason)) return false;
  bytes.resize(static_cast<size_t>(std::clamp<qint64>(file.size(), 0, tessaroy::kRasterBytes)));
  QString ended_early;
  bytes.resize(static_cast<size_t>(ReadInto(file, bytes, ended_early)));
  if (bytes.empty()) {
    // In the decoder's own words.
    reason = QString::fromStdString(tessaroy::DecodeImq({}).status().reason());
    return false;
  }
  return true;
}

FileResult ReadFacts(std::vector<uint8_t>& bytes, const QString& path, int row) {
  FileResult result;
  result.row = row;
  QString reason;
  if (!ReadFile(path, bytes, reason)) {
    result.shown = {0, 0, Tr("cannot read"), reason, true};
    return result;
  }
  const tessaroy::LabelAndLayout label = tessaroy::ReadImqLabel(bytes);
  const tessaroy::LabelFacts facts = tessaroy::VisibleFacts(tessaroy::ReadLabelFacts(label.label));
  result.read = true;
  RowFacts& f = result.facts;
  // Named and written as the status bar and the Inspector name and write them.
  f.spacecraft = TFileStatus::SpacecraftText(tessaroy::KindOf(label.label), facts);
  f.target = Text(facts.target);
  f.image_id = Text(facts.image_id);
  f.image_time = Text(facts.image_time);
  f.filter = Text(facts.filter);
  f.exposure = TFileStatus::ExposureText(facts);
  if (facts.exposure_seconds) f.exposure_seconds = facts.exposure_seconds->value;
  result.shown.width = label.layout.samples;
  result.shown.height = label.layout.lines;
  return result;
}

FileResult ReadPicture(std::vector<uint8_t>& bytes, const QString& path, int row) {
  FileResult result;
  result.row = row;
  result.picture = true;
  QString reason;
  if (!ReadFile(path, bytes, reason)) {
    result.shown = {0, 0, Tr("cannot read"), reason, true};
    return result;
  }
  // Each file on its own: nothing of the file before it may show in its thumbnail.
  const tessaroy::Result<tessaroy::Picture> decoded = tessaroy::DecodeImq(bytes);
  if (!decoded.ok()) {
    result.shown = {0, 0, Tr("cannot decode"), QString::fromStdString(decoded.status().reason()), true};
    return result;
  }
  const tessaroy::FileReport report = tessaroy::MakeFileReport(*decoded);
  result.read = true;
  result.shown = {report.width, report.height, report.clean() ? Tr("ok") : ShortProblem(report.problems.front()),
                  Text(tessaroy::ProblemSummary(report)), !report.clean()};
  result.thumbnail = FolderThumbnail(*decoded);
  return result;
}

void Deliver(FolderWork& work, FileResult result) {
  std::lock_guard lock(work.mutex);
  work.results.push_back(std::move(result));
}

}  // namespace

void RunFolderWorker(const std::shared_ptr<FolderWork>& work) {
  try {
    // The worker's own buffer for the file it is on, kept from file to file.
    std::vector<uint8_t> bytes;
    const auto facts = static_cast<int>(work->facts_jobs.size());
    for (int job = work->next_facts++; job < facts && !work->cancelled; job = work->next_facts++) {
      const auto& [row, name] = work->facts_jobs[static_cast<size_t>(job)];
      Deliver(*work, ReadFacts(bytes, work->folder + name, row));
    }
    const auto pictures = static_cast<int>(work->picture_jobs.size());
    for (int job = work->next_picture++; job < pictures && !work->cancelled; job = work->next_picture++) {
      const auto& [row, name] = work->picture_jobs[static_cast<size_t>(job)];
      Deliver(*work, ReadPicture(bytes, work->folder + name, row));
    }
  } catch (const std::bad_alloc&) {
    // The other workers go on; rows this one would have filled stay as they are.
  }
}
