#include "shell/FolderTable.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <vector>

#include "decode/file_report.h"
#include "decode/imq_decoder.h"
#include "decode/label_facts.h"
#include "shell/FileStatus.h"
#include "shell/LocalFile.h"

namespace {

// How often the GUI thread looks for results, and how long one look may take at most:
// well under a frame at 60 Hz.
constexpr int kHandOverIntervalMs = 15;
constexpr qint64 kHandOverBudgetNs = 2'000'000;
constexpr size_t kHandOverMostResults = 64;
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

// Shared by the table and the workers of one folder; the table lets go of it when it shows
// another folder, the workers when they stop.
struct FolderWork {
  QString folder;
  QStringList names;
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
  bool failed = false;
  const tessaroy::Status placed = decoder.PlaceFileBytes([&](std::span<uint8_t> into, size_t& size) {
    // A file cut short while it is read is read as far as it goes, as its row then says.
    QString ended_early;
    const qint64 got = ReadInto(file, into, ended_early);
    size = static_cast<size_t>(got);
    if (got == 0) failed = true;
    return got == 0 ? tessaroy::Status::Failure("the file is empty") : tessaroy::Status::Ok();
  });
  if (!placed.ok()) {
    reason = failed && file.size() == 0 ? TFolderTable::tr("the file is empty")
                                        : QString::fromStdString(placed.reason());
    return false;
  }
  return true;
}

// A picture reduced to fit kThumbnailSize, each pixel the mean of its block, then
// stretched so that the darkest and brightest hundredth of it go to black and white.
QImage Thumbnail(const tessaroy::ImqDecoder& decoder) {
  const int w = decoder.ImageWidth;
  const int h = decoder.ImageHeight;
  if (w <= 0 || h <= 0) return {};
  const int side = TFolderTable::kThumbnailSize;
  const int tw = std::max(1, w >= h ? side : side * w / h);
  const int th = std::max(1, h >= w ? side : side * h / w);
  std::vector<uint8_t> small(static_cast<size_t>(tw) * static_cast<size_t>(th));
  std::array<int, 256> histogram{};
  const uint8_t* picture = decoder.DecodedImage.data();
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
      ++histogram[mean];
    }
  }
  const int cut = tw * th / 100;
  int low = 0;
  for (int seen = 0; low < 255 && (seen += histogram[low]) <= cut;) ++low;
  int high = 255;
  for (int seen = 0; high > 0 && (seen += histogram[high]) <= cut;) --high;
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
  const tessaroy::LabelFacts facts = tessaroy::ReadLabelFacts(decoder);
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
  const int count = static_cast<int>(work->names.size());
  const auto path_of = [&](int row) { return work->folder + work->names.at(row); };
  for (int row = work->next_facts++; row < count && !work->cancelled; row = work->next_facts++) {
    Deliver(*work, ReadFacts(*decoder, path_of(row), row));
  }
  for (int row = work->next_picture++; row < count && !work->cancelled; row = work->next_picture++) {
    Deliver(*work, ReadPicture(*decoder, path_of(row), row));
  }
}

}  // namespace

// ---- The rows -------------------------------------------------------------------------

namespace {

// A row: the file's name, what is known of it so far, and its thumbnail.
struct FolderRow {
  QString name;
  bool facts = false;    // the label facts have come
  bool picture = false;  // the state and thumbnail have come
  RowFacts fact;
  RowPicture shown;
  QPixmap thumbnail;
};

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

  void Reset(const QStringList& names) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) rows_.push_back(Row{name, false, false, {}, {}, {}});
    shown_ = -1;
    endResetModel();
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
    return first;
  }

  void SetShown(int row) {
    const int before = shown_;
    shown_ = row >= 0 && row < static_cast<int>(rows_.size()) ? row : -1;
    for (const int r : {before, shown_}) {
      if (r >= 0) emit dataChanged(index(r, 0), index(r, TFolderTable::kColumnCount - 1));
    }
  }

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
        if (index.row() == shown_) {
          QFont bold;
          bold.setBold(true);
          return bold;
        }
        return {};
      case Qt::BackgroundRole:
        if (index.row() == shown_) return QPalette().brush(QPalette::Inactive, QPalette::Highlight);
        return {};
      case Qt::ForegroundRole:
        if (index.row() == shown_) return QPalette().brush(QPalette::Inactive, QPalette::HighlightedText);
        if (column == TFolderTable::kState && row.shown.problem) return TFileStatus::WarningColor();
        return {};
      case kSortRole: return c.sort_key != nullptr ? c.sort_key(index.row(), row) : c.display(row);
      default: return {};
    }
  }

 private:
  std::vector<Row> rows_;
  int shown_ = -1;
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
    if (source.isValid()) emit FileChosen(source.row() + 1);
  });
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible && pending_) StartWork();
  });

  hand_over_ = new QTimer(this);
  hand_over_->setInterval(kHandOverIntervalMs);
  connect(hand_over_, &QTimer::timeout, this, &TFolderTable::TakeResults);

  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
}

TFolderTable::~TFolderTable() {
  CancelWork();
  // The pool's destructor lets each worker finish the file it is on.
}

void TFolderTable::ShowFolder(const QString& folder, const QStringList& names) {
  if (has_folder_ && folder == folder_ && names == names_) return;
  CancelWork();
  has_folder_ = true;
  folder_ = folder;
  names_ = names;
  facts_in_ = 0;
  pictures_in_ = 0;
  model_->Reset(names);
  pending_ = true;
  if (isVisible()) StartWork();
}

void TFolderTable::ShowPosition(int32_t position) {
  const int row = position >= 1 && position <= model_->RowCount() ? position - 1 : -1;
  model_->SetShown(row);
  if (row < 0) {
    view_->clearSelection();
    return;
  }
  const QModelIndex at = sorted_->mapFromSource(model_->index(row, kName));
  view_->selectRow(at.row());
  view_->scrollTo(at);
}

bool TFolderTable::FactsComplete() const { return !pending_ && facts_in_ == model_->RowCount(); }
// Both kinds of result: a worker may deliver a row's facts after another worker has
// delivered that row's picture, and the hand-over stops once the table is complete.
bool TFolderTable::Complete() const {
  return !pending_ && facts_in_ == model_->RowCount() && pictures_in_ == model_->RowCount();
}

void TFolderTable::WaitForWorkers() { pool_.waitForDone(); }

void TFolderTable::StartWork() {
  pending_ = false;
  if (names_.isEmpty()) {
    emit FactsCompleted();
    emit Completed();
    return;
  }
  work_ = std::make_shared<FolderWork>();
  work_->folder = folder_;
  work_->names = names_;
  const int workers = std::min<int>(pool_.maxThreadCount(), static_cast<int>(names_.size()));
  for (int w = 0; w < workers; ++w) {
    std::shared_ptr<FolderWork> work = work_;
    pool_.start([work] { RunWorker(work); });
  }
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
    const bool picture = taken[i].picture;
    first_row = std::min(first_row, taken[i].row);
    last_row = std::max(last_row, taken[i].row);
    if (model_->Take(std::move(taken[i]))) ++(picture ? pictures_in_ : facts_in_);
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
