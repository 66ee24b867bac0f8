#include "shell/FolderTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFile>
#include <QFileSystemWatcher>
#include <QFont>
#include <QHash>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "decode/file_report.h"
#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "shell/FileStatus.h"
#include "shell/FolderList.h"
#include "shell/LocalFile.h"

namespace {

// How often the GUI thread looks for results, and how long one look may take at most:
// well under a frame at 60 Hz.
constexpr int kHandOverIntervalMs = 15;
constexpr qint64 kHandOverBudgetNs = 2'000'000;
constexpr size_t kHandOverMostResults = 64;
// How long the folder must have been still before it is listed again: a file added,
// removed or replaced shows well within a second.
constexpr int kFollowDelayMs = 250;
// The sort key of each row (Qt::UserRole).
constexpr int kSortRole = Qt::UserRole;

// What a row shows of a file's label, copied whole from a worker's result to its row.
struct RowFacts {
  QString spacecraft, target, image_id, image_time, filter, exposure;
  double exposure_seconds = -1;  // for sorting; -1 where the label gives none in seconds
};

// What a row shows of a file's picture: its size and its state.
struct RowPicture {
  int32_t width = 0;
  int32_t height = 0;
  QString state;         // picture, or a file not read: a short text
  QString state_detail;  // its full sentence, for the tool tip
  bool problem = false;
};

// A worker's message: what it found out about the file of one row, its label facts (with
// the layout's size) or its state and thumbnail.
struct FileResult {
  int row = 0;
  bool picture = false;  // false: the facts
  bool read = false;     // false: the file could not be read or decoded
  RowFacts facts;
  RowPicture shown;  // size and, for a picture or a file not read, the state
  QImage thumbnail;
};

}  // namespace

// What tells one version of a file from another: a file replaced has another stamp.
struct FileStamp {
  qint64 size = -1;
  qint64 changed_ns = 0;
  quint64 inode = 0;
  quint64 device = 0;
  bool operator==(const FileStamp&) const = default;
};

namespace {

FileStamp StampOf(const QString& path) {
  struct stat info {};
  if (::stat(NativePath(path).constData(), &info) != 0) return {};
  return {static_cast<qint64>(info.st_size), static_cast<qint64>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec,
          static_cast<quint64>(info.st_ino), static_cast<quint64>(info.st_dev)};
}

}  // namespace

// Shared by the table and the workers of one folder; the table lets go of it when it shows
// another folder, the workers when they stop.
struct FolderWork {
  QString folder;
  // What to read: the row and the name of each file without its facts, and of each
  // without its picture.
  std::vector<std::pair<int, QString>> facts_jobs;
  std::vector<std::pair<int, QString>> picture_jobs;
  std::atomic<bool> cancelled{false};
  std::atomic<int> next_facts{0};
  std::atomic<int> next_picture{0};
  std::mutex mutex;
  std::vector<FileResult> results;  // waiting for the GUI thread
};

namespace {

// ---- The workers ----------------------------------------------------------------------

QString Text(const std::string& value) { return QString::fromStdString(value); }

QString ShortProblem(const tessaroy::FileProblem& p) {
  switch (p.kind) {
    case tessaroy::ProblemKind::kNoLabel: return TFolderTable::tr("no PDS label");
    case tessaroy::ProblemKind::kBadLayout: return TFolderTable::tr("layout not usable");
    case tessaroy::ProblemKind::kTruncated: return TFolderTable::tr("cut short");
    case tessaroy::ProblemKind::kShortRecords: return TFolderTable::tr("short records");
    case tessaroy::ProblemKind::kLongRecords: return TFolderTable::tr("long records");
    case tessaroy::ProblemKind::kChecksumMismatch: return TFolderTable::tr("checksum differs");
  }
  return {};
}

// Reads the file into the decoder's WorkBuffer. False with `reason` set when it cannot.
bool PlaceFile(tessaroy::ImqDecoder& decoder, const QString& path, QString& reason) {
  QFile file;
  if (!OpenRegularFile(path, file, reason)) return false;
  const tessaroy::Status placed = decoder.PlaceFileBytes([&](std::span<uint8_t> into, size_t& size) {
    // A file cut short while it is read is read as far as it goes, as its row then says.
    QString ended_early;
    const qint64 got = ReadInto(file, into, ended_early);
    size = static_cast<size_t>(got);
    return got == 0 ? tessaroy::Status::Failure(tessaroy::NoPictureReason(0, {})) : tessaroy::Status::Ok();
  });
  if (!placed.ok()) {
    reason = QString::fromStdString(placed.reason());
    return false;
  }
  return true;
}

// A picture reduced to fit kThumbnailSize, each pixel the mean of its block, then
// stretched so that the darkest and brightest hundredth of the picture's own samples go to
// black and white. Its own: a border of 0s (the black frame around a Viking picture) is
// left out of the count, or it would take the low end of the stretch and leave the
// picture nearly white.
QImage Thumbnail(const tessaroy::ImqDecoder& decoder) {
  const int w = decoder.ImageWidth;
  const int h = decoder.ImageHeight;
  if (w <= 0 || h <= 0) return {};
  const int side = TFolderTable::kThumbnailSize;
  const int tw = std::max(1, w >= h ? side : side * w / h);
  const int th = std::max(1, h >= w ? side : side * h / w);
  std::vector<uint8_t> small(static_cast<size_t>(tw) * static_cast<size_t>(th));
  const uint8_t* picture = decoder.DecodedImage.data();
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

FileResult ReadFacts(tessaroy::ImqDecoder& decoder, const QString& path, int row) {
  FileResult result;
  result.row = row;
  QString reason;
  if (!PlaceFile(decoder, path, reason) || !decoder.ReadImqLabel().ok()) {
    result.shown = {0, 0, TFolderTable::tr("cannot read"), reason, true};
    return result;
  }
  const tessaroy::LabelFacts facts = tessaroy::VisibleFacts(tessaroy::ReadLabelFacts(decoder));
  result.read = true;
  RowFacts& f = result.facts;
  f.spacecraft = Text(facts.spacecraft);
  f.target = Text(facts.target);
  f.image_id = Text(facts.image_id);
  f.image_time = Text(facts.image_time);
  f.filter = Text(facts.filter);
  f.exposure = Text(facts.exposure);
  if (!facts.exposure.empty() && !facts.exposure_unit.empty()) f.exposure += ' ' + Text(facts.exposure_unit).toLower();
  if (facts.exposure_seconds) f.exposure_seconds = facts.exposure_seconds->value;
  result.shown.width = decoder.Layout.samples;
  result.shown.height = decoder.Layout.lines;
  return result;
}

FileResult ReadPicture(tessaroy::ImqDecoder& decoder, const QString& path, int row) {
  FileResult result;
  result.row = row;
  result.picture = true;
  QString reason;
  // Each file on its own: nothing of the file before it may show in its thumbnail.
  decoder.ResetCarryOver();
  if (!PlaceFile(decoder, path, reason)) {
    result.shown = {0, 0, TFolderTable::tr("cannot read"), reason, true};
    return result;
  }
  if (const tessaroy::Status decoded = decoder.DecodeImqFile(); !decoded.ok()) {
    result.shown = {0, 0, TFolderTable::tr("cannot decode"), QString::fromStdString(decoded.reason()), true};
    return result;
  }
  const tessaroy::FileReport report = tessaroy::MakeFileReport(decoder);
  result.read = true;
  result.shown = {report.width, report.height,
                  report.clean() ? TFolderTable::tr("ok") : ShortProblem(report.problems.front()),
                  Text(tessaroy::ProblemSummary(report)), !report.clean()};
  result.thumbnail = Thumbnail(decoder);
  return result;
}

void Deliver(FolderWork& work, FileResult result) {
  std::lock_guard lock(work.mutex);
  work.results.push_back(std::move(result));
}

// One worker: label facts while there are files without them, then pictures. Its decoder
// lives as long as the worker; the viewer's is never touched.
void RunWorker(const std::shared_ptr<FolderWork>& work) {
  std::unique_ptr<tessaroy::ImqDecoder> decoder;
  try {
    decoder = std::make_unique<tessaroy::ImqDecoder>();
  } catch (const std::bad_alloc&) {
    return;  // the other workers go on; rows without them stay as they are
  }
  const auto facts = static_cast<int>(work->facts_jobs.size());
  for (int job = work->next_facts++; job < facts && !work->cancelled; job = work->next_facts++) {
    const auto& [row, name] = work->facts_jobs[static_cast<size_t>(job)];
    Deliver(*work, ReadFacts(*decoder, work->folder + name, row));
  }
  const auto pictures = static_cast<int>(work->picture_jobs.size());
  for (int job = work->next_picture++; job < pictures && !work->cancelled; job = work->next_picture++) {
    const auto& [row, name] = work->picture_jobs[static_cast<size_t>(job)];
    Deliver(*work, ReadPicture(*decoder, work->folder + name, row));
  }
}

}  // namespace

// ---- The rows -------------------------------------------------------------------------

namespace {

// A row: the file's name, what is known of it so far, and its thumbnail.
struct FolderRow {
  QString name;
  FileStamp stamp;
  bool facts = false;    // the label facts have come
  bool picture = false;  // the state and thumbnail have come
  RowFacts fact;
  RowPicture shown;
  QPixmap thumbnail;
};

// A row of which nothing is known yet.
FolderRow NewRow(const QString& name, const FileStamp& stamp) {
  FolderRow row;
  row.name = name;
  row.stamp = stamp;
  return row;
}

// One column of the table: its title, its width (0: as wide as the room left), how a row
// shows in it and how it sorts (nothing: by what it shows). Every column is a row here.
struct FolderColumn {
  const char* title;  // translated in TFolderTable's context
  int width;
  QVariant (*display)(const FolderRow& row);
  QVariant (*sort_key)(int list_index, const FolderRow& row);
};

const FolderColumn kFolderColumns[] = {
    // The list's own order for the thumbnail and the name.
    {"", TFolderTable::kThumbnailSize + 8, [](const FolderRow&) { return QVariant(); },
     [](int index, const FolderRow&) { return QVariant(index); }},
    {QT_TRANSLATE_NOOP("TFolderTable", "Name"), 150, [](const FolderRow& r) { return QVariant(ShownPath(r.name)); },
     [](int index, const FolderRow&) { return QVariant(index); }},
    {QT_TRANSLATE_NOOP("TFolderTable", "Spacecraft"), 160, [](const FolderRow& r) { return QVariant(r.fact.spacecraft); },
     nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Target"), 90, [](const FolderRow& r) { return QVariant(r.fact.target); }, nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Image id"), 100, [](const FolderRow& r) { return QVariant(r.fact.image_id); },
     nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Image time"), 180, [](const FolderRow& r) { return QVariant(r.fact.image_time); },
     nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Filter"), 110, [](const FolderRow& r) { return QVariant(r.fact.filter); }, nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Exposure"), 140, [](const FolderRow& r) { return QVariant(r.fact.exposure); },
     [](int, const FolderRow& r) { return QVariant(r.fact.exposure_seconds); }},
    {QT_TRANSLATE_NOOP("TFolderTable", "Size"), 90,
     [](const FolderRow& r) {
       return QVariant(r.shown.width > 0 ? TFolderTable::tr("%1 x %2").arg(r.shown.width).arg(r.shown.height) : QString());
     },
     [](int, const FolderRow& r) { return QVariant(static_cast<qlonglong>(r.shown.width) * r.shown.height); }},
    {QT_TRANSLATE_NOOP("TFolderTable", "State"), 0, [](const FolderRow& r) { return QVariant(r.shown.state); }, nullptr},
};
static_assert(std::size(kFolderColumns) == TFolderTable::kColumnCount, "one entry a column");

}  // namespace

class FolderTableModel : public QAbstractTableModel {
 public:
  using Row = FolderRow;

  explicit FolderTableModel(QObject* parent) : QAbstractTableModel(parent) {}

  void Reset(const QStringList& names, const std::vector<FileStamp>& stamps) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(static_cast<size_t>(names.size()));
    for (qsizetype i = 0; i < names.size(); ++i) rows_.push_back(NewRow(names[i], stamps[static_cast<size_t>(i)]));
    shown_.clear();
    facts_in_ = 0;
    pictures_in_ = 0;
    endResetModel();
  }

  // Follows a new listing of the folder: the rows of files gone go, files new get rows at
  // the end, and a file replaced (another stamp) keeps its row but loses what was read of
  // it. Every other row stays as it is, with what it shows.
  void Follow(const QStringList& names, const std::vector<FileStamp>& stamps) {
    QHash<QString, FileStamp> listed;
    for (qsizetype i = 0; i < names.size(); ++i) listed.insert(names[i], stamps[static_cast<size_t>(i)]);
    for (int r = RowCount() - 1; r >= 0; --r) {
      if (listed.contains(rows_[static_cast<size_t>(r)].name)) continue;
      beginRemoveRows({}, r, r);
      Forget(rows_[static_cast<size_t>(r)]);
      rows_.erase(rows_.begin() + r);
      endRemoveRows();
    }
    QSet<QString> kept;
    for (int r = 0; r < RowCount(); ++r) {
      Row& row = rows_[static_cast<size_t>(r)];
      kept.insert(row.name);
      const FileStamp stamp = listed.value(row.name);
      if (stamp == row.stamp) continue;
      Forget(row);
      row = NewRow(QString(row.name), stamp);
      emit dataChanged(index(r, 0), index(r, TFolderTable::kColumnCount - 1));
    }
    for (qsizetype i = 0; i < names.size(); ++i) {
      if (kept.contains(names[i])) continue;
      beginInsertRows({}, RowCount(), RowCount());
      rows_.push_back(NewRow(names[i], stamps[static_cast<size_t>(i)]));
      endInsertRows();
    }
  }

  // Returns whether the row now has its facts (or its picture) for the first time.
  bool Take(FileResult result) {
    if (result.row < 0 || result.row >= static_cast<int>(rows_.size())) return false;
    Row& row = rows_[static_cast<size_t>(result.row)];
    bool first = false;
    if (!result.picture) {
      first = !row.facts;
      row.facts = true;
      if (result.read) {
        row.fact = result.facts;
        // The size from the label until the picture gives its own.
        if (!row.picture) {
          row.shown.width = result.shown.width;
          row.shown.height = result.shown.height;
        }
      } else if (!row.picture) {
        row.shown = result.shown;
      }
    } else {
      first = !row.picture;
      row.picture = true;
      if (result.read) {
        row.shown = result.shown;
      } else {
        row.shown.state = result.shown.state;
        row.shown.state_detail = result.shown.state_detail;
        row.shown.problem = result.shown.problem;
      }
      if (!result.thumbnail.isNull()) row.thumbnail = QPixmap::fromImage(result.thumbnail);
    }
    if (first) ++(result.picture ? pictures_in_ : facts_in_);
    return first;
  }

  // Marks the row of `name` as the file shown (none for an empty name); returns its row
  // or -1.
  int SetShown(const QString& name) {
    const int before = RowOf(shown_);
    shown_ = name;
    const int now = RowOf(shown_);
    for (const int r : {before, now}) {
      if (r >= 0) emit dataChanged(index(r, 0), index(r, TFolderTable::kColumnCount - 1));
    }
    return now;
  }

  int RowOf(const QString& name) const {
    if (name.isEmpty()) return -1;
    for (int r = 0; r < RowCount(); ++r)
      if (rows_[static_cast<size_t>(r)].name == name) return r;
    return -1;
  }
  const Row& RowAt(int row) const { return rows_[static_cast<size_t>(row)]; }
  int FactsIn() const { return facts_in_; }
  int PicturesIn() const { return pictures_in_; }

  int RowCount() const { return static_cast<int>(rows_.size()); }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : TFolderTable::kColumnCount;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= TFolderTable::kColumnCount) {
      return {};
    }
    return TFolderTable::tr(kFolderColumns[section].title);
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= RowCount() || index.column() >= TFolderTable::kColumnCount) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const int column = index.column();
    const FolderColumn& c = kFolderColumns[column];
    switch (role) {
      case Qt::DisplayRole: return c.display(row);
      case Qt::DecorationRole:
        if (column == TFolderTable::kThumbnail && !row.thumbnail.isNull()) return row.thumbnail;
        return {};
      case Qt::ToolTipRole:
        if (column == TFolderTable::kState && !row.shown.state_detail.isEmpty()) return row.shown.state_detail;
        if (column == TFolderTable::kName) return ShownPath(row.name);
        return {};
      case Qt::FontRole:
        // The file shown is in bold; the selection alone looks selected, so one row at
        // a time does.
        if (!shown_.isEmpty() && row.name == shown_) {
          QFont bold;
          bold.setBold(true);
          return bold;
        }
        return {};
      case Qt::ForegroundRole:
        if (column == TFolderTable::kState && row.shown.problem) return TFileStatus::WarningColor();
        return {};
      case kSortRole: return c.sort_key != nullptr ? c.sort_key(index.row(), row) : c.display(row);
      default: return {};
    }
  }

 private:
  void Forget(const Row& row) {
    if (row.facts) --facts_in_;
    if (row.picture) --pictures_in_;
  }

  std::vector<Row> rows_;
  QString shown_;  // the name of the file shown
  int facts_in_ = 0;
  int pictures_in_ = 0;
};

// ---- The dock -------------------------------------------------------------------------

TFolderTable::TFolderTable(QWidget* parent) : QDockWidget(tr("Folder"), parent) {
  setObjectName("FolderTable");
  toggleViewAction()->setObjectName("FolderTable1");

  model_ = new FolderTableModel(this);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(kSortRole);
  sorted_->setDynamicSortFilter(true);

  view_ = new QTableView(this);
  view_->setObjectName("FolderTableView");
  view_->setModel(sorted_);
  view_->setSortingEnabled(true);
  view_->sortByColumn(kName, Qt::AscendingOrder);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view_->setWordWrap(false);
  view_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(kThumbnailSize + 4);
  view_->horizontalHeader()->setStretchLastSection(true);
  for (int c = 0; c < kColumnCount; ++c) {
    if (kFolderColumns[c].width > 0) view_->setColumnWidth(c, kFolderColumns[c].width);
  }
  // Room for the header and four rows and a half.
  view_->setMinimumHeight(view_->horizontalHeader()->sizeHint().height() + 9 * (kThumbnailSize + 4) / 2);
  setWidget(view_);

  connect(view_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
    const QModelIndex source = sorted_->mapToSource(index);
    if (!source.isValid()) return;
    const QString& name = model_->RowAt(source.row()).name;
    // A file of the browse list is a browse step; one that came to the folder later is
    // not in that list.
    const qsizetype position = names_.indexOf(name);
    if (position >= 0) {
      emit FileChosen(static_cast<int32_t>(position + 1));
    } else {
      emit FileOutsideListChosen(folder_ + name);
    }
  });
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible && pending_) StartWork();
  });

  hand_over_ = new QTimer(this);
  hand_over_->setInterval(kHandOverIntervalMs);
  connect(hand_over_, &QTimer::timeout, this, &TFolderTable::TakeResults);

  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));

  // Following the folder: changes come in bursts (a copy writes, then renames), so the
  // folder is listed again once they have settled a little.
  watcher_ = new QFileSystemWatcher(this);
  follow_ = new QTimer(this);
  follow_->setSingleShot(true);
  follow_->setInterval(kFollowDelayMs);
  connect(watcher_, &QFileSystemWatcher::directoryChanged, follow_, qOverload<>(&QTimer::start));
  connect(follow_, &QTimer::timeout, this, &TFolderTable::FollowFolder);
}

TFolderTable::~TFolderTable() {
  CancelWork();
  // The pool's destructor lets each worker finish the file it is on.
}

void TFolderTable::ShowFolder(const QString& folder, const QStringList& names) {
  if (has_folder_ && folder == folder_ && names == names_) return;
  CancelWork();
  if (folder != folder_ || !has_folder_) {
    if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
    watcher_->addPath(folder);
  }
  follow_->stop();
  has_folder_ = true;
  folder_ = folder;
  names_ = names;
  model_->Reset(names, Stamps(names));
  pending_ = true;
  if (isVisible()) StartWork();
}

std::vector<FileStamp> TFolderTable::Stamps(const QStringList& names) const {
  std::vector<FileStamp> stamps;
  stamps.reserve(static_cast<size_t>(names.size()));
  for (const QString& name : names) stamps.push_back(StampOf(folder_ + name));
  return stamps;
}

void TFolderTable::FollowFolder() {
  if (!has_folder_) return;
  QStringList names;
  for (const QByteArray& name : QualifyingNames(folder_)) names.append(PathFromNative(name));
  const std::vector<FileStamp> stamps = Stamps(names);
  // The work under way reads rows by number; the rows may move.
  CancelWork();
  model_->Follow(names, stamps);
  // The folder's own path may have been replaced too.
  if (watcher_->directories().isEmpty()) watcher_->addPath(folder_);
  SelectShown();
  pending_ = true;
  if (isVisible()) StartWork();
}

void TFolderTable::ShowPosition(int32_t position) {
  shown_name_ = position >= 1 && position <= names_.size() ? names_.at(position - 1) : QString();
  model_->SetShown(shown_name_);
  SelectShown();
}

void TFolderTable::SelectShown() {
  const int row = model_->RowOf(shown_name_);
  if (row < 0) {
    view_->clearSelection();
    return;
  }
  const QModelIndex at = sorted_->mapFromSource(model_->index(row, kName));
  view_->selectRow(at.row());
  view_->scrollTo(at);
}

bool TFolderTable::FactsComplete() const { return !pending_ && model_->FactsIn() == model_->RowCount(); }
// Both kinds of result: a worker may deliver a row's facts after another worker has
// delivered that row's picture, and the hand-over stops once the table is complete.
bool TFolderTable::Complete() const {
  return !pending_ && model_->FactsIn() == model_->RowCount() && model_->PicturesIn() == model_->RowCount();
}

void TFolderTable::WaitForWorkers() { pool_.waitForDone(); }

void TFolderTable::StartWork() {
  pending_ = false;
  auto work = std::make_shared<FolderWork>();
  work->folder = folder_;
  for (int r = 0; r < model_->RowCount(); ++r) {
    const FolderRow& row = model_->RowAt(r);
    if (!row.facts) work->facts_jobs.emplace_back(r, row.name);
    if (!row.picture) work->picture_jobs.emplace_back(r, row.name);
  }
  if (work->facts_jobs.empty() && work->picture_jobs.empty()) {
    emit FactsCompleted();
    emit Completed();
    return;
  }
  work_ = work;
  const int workers = std::min<int>(
      pool_.maxThreadCount(), static_cast<int>(std::max(work->facts_jobs.size(), work->picture_jobs.size())));
  for (int w = 0; w < workers; ++w) pool_.start([work] { RunWorker(work); });
  hand_over_->start();
}

void TFolderTable::CancelWork() {
  hand_over_->stop();
  if (work_) work_->cancelled = true;
  // What its workers still deliver goes into a queue nobody reads.
  work_.reset();
}

void TFolderTable::TakeResults() {
  if (!work_) return;
  QElapsedTimer clock;
  clock.start();
  std::vector<FileResult> taken;
  {
    std::lock_guard lock(work_->mutex);
    taken.swap(work_->results);
  }
  const bool facts_were_complete = FactsComplete();
  size_t i = 0;
  int first_row = model_->RowCount();
  int last_row = -1;
  for (; i < taken.size(); ++i) {
    // Past the budget, the rest waits for the next tick.
    if (i >= kHandOverMostResults || clock.nsecsElapsed() > kHandOverBudgetNs) break;
    first_row = std::min(first_row, taken[i].row);
    last_row = std::max(last_row, taken[i].row);
    model_->Take(std::move(taken[i]));
  }
  if (i < taken.size()) {
    std::lock_guard lock(work_->mutex);
    work_->results.insert(work_->results.begin(), std::make_move_iterator(taken.begin() + static_cast<std::ptrdiff_t>(i)),
                          std::make_move_iterator(taken.end()));
  }
  if (last_row >= 0) {
    emit model_->dataChanged(model_->index(first_row, 0), model_->index(last_row, kColumnCount - 1));
  }
  longest_hand_over_ns_ = std::max(longest_hand_over_ns_, clock.nsecsElapsed());
  if (!facts_were_complete && FactsComplete()) emit FactsCompleted();
  if (Complete()) {
    hand_over_->stop();
    work_.reset();
    emit Completed();
  }
}
