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
#include "shell/LocalFile.h"

namespace {

std::atomic<int64_t> g_files_read{0};

// How often the GUI thread looks for results, and how long one look may take at most:
// well under a frame at 60 Hz.
constexpr int kHandOverIntervalMs = 15;
constexpr qint64 kHandOverBudgetNs = 2'000'000;
constexpr size_t kHandOverMostResults = 64;
// The sort key of each row (Qt::UserRole).
constexpr int kSortRole = Qt::UserRole;

// What a worker found out about one file: its label facts, or its state and thumbnail.
struct FileResult {
  int row = 0;
  bool picture = false;  // false: the facts
  bool read = false;     // false: the file could not be read or decoded
  QString spacecraft, target, image_id, image_time, filter, exposure;
  double exposure_seconds = -1;  // for sorting; -1 where the label gives none in seconds
  int32_t width = 0;
  int32_t height = 0;
  QString state;         // picture, or a file not read: a short text
  QString state_detail;  // its full sentence, for the tool tip
  bool problem = false;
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
    const qint64 wanted = std::min<qint64>(file.size(), static_cast<qint64>(into.size()));
    qint64 got = 0;
    while (got < wanted) {
      const qint64 n = file.read(reinterpret_cast<char*>(into.data()) + got, wanted - got);
      if (n <= 0) break;
      got += n;
    }
    size = static_cast<size_t>(got);
    if (got == 0) failed = true;
    return got == 0 ? tessaroy::Status::Failure("the file is empty") : tessaroy::Status::Ok();
  });
  ++g_files_read;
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
    result.state = TFolderTable::tr("cannot read");
    result.state_detail = reason;
    result.problem = true;
    return result;
  }
  const tessaroy::LabelFacts facts = tessaroy::ReadLabelFacts(decoder);
  result.read = true;
  result.spacecraft = Text(facts.spacecraft);
  result.target = Text(facts.target);
  result.image_id = Text(facts.image_id);
  result.image_time = Text(facts.image_time);
  result.filter = Text(facts.filter);
  result.exposure = Text(facts.exposure);
  if (!facts.exposure.empty() && !facts.exposure_unit.empty()) {
    result.exposure += ' ' + Text(facts.exposure_unit).toLower();
  }
  if (facts.exposure_seconds) result.exposure_seconds = facts.exposure_seconds->value;
  result.width = decoder.Layout.samples;
  result.height = decoder.Layout.lines;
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
    result.state = TFolderTable::tr("cannot read");
    result.state_detail = reason;
    result.problem = true;
    return result;
  }
  if (const tessaroy::Status decoded = decoder.DecodeImqFile(); !decoded.ok()) {
    result.state = TFolderTable::tr("cannot decode");
    result.state_detail = QString::fromStdString(decoded.reason());
    result.problem = true;
    return result;
  }
  const tessaroy::FileReport report = tessaroy::MakeFileReport(decoder);
  result.read = true;
  result.width = report.width;
  result.height = report.height;
  result.problem = !report.clean();
  result.state = report.clean() ? TFolderTable::tr("ok") : ShortProblem(report.problems.front());
  result.state_detail = Text(tessaroy::ProblemSummary(report));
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

class FolderTableModel : public QAbstractTableModel {
 public:
  struct Row {
    QString name;
    bool facts = false;
    bool picture = false;
    FileResult values;
    QPixmap thumbnail;
  };

  explicit FolderTableModel(QObject* parent) : QAbstractTableModel(parent) {}

  void Reset(const QStringList& names) {
    beginResetModel();
    rows_.clear();
    rows_.reserve(static_cast<size_t>(names.size()));
    for (const QString& name : names) rows_.push_back(Row{name, false, false, {}, {}});
    shown_ = -1;
    endResetModel();
  }

  // Returns whether the row now has its facts (or its picture) for the first time.
  bool Take(FileResult result) {
    if (result.row < 0 || result.row >= static_cast<int>(rows_.size())) return false;
    Row& row = rows_[static_cast<size_t>(result.row)];
    FileResult& v = row.values;
    bool first = false;
    if (!result.picture) {
      first = !row.facts;
      row.facts = true;
      if (result.read) {
        v.read = true;
        v.spacecraft = result.spacecraft;
        v.target = result.target;
        v.image_id = result.image_id;
        v.image_time = result.image_time;
        v.filter = result.filter;
        v.exposure = result.exposure;
        v.exposure_seconds = result.exposure_seconds;
        if (!row.picture) {
          v.width = result.width;
          v.height = result.height;
        }
      } else if (!row.picture) {
        v.state = result.state;
        v.state_detail = result.state_detail;
        v.problem = true;
      }
    } else {
      first = !row.picture;
      row.picture = true;
      if (result.read) {
        v.width = result.width;
        v.height = result.height;
      }
      v.state = result.state;
      v.state_detail = result.state_detail;
      v.problem = result.problem;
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
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
      case TFolderTable::kThumbnail: return QString();
      case TFolderTable::kName: return TFolderTable::tr("Name");
      case TFolderTable::kSpacecraft: return TFolderTable::tr("Spacecraft");
      case TFolderTable::kTarget: return TFolderTable::tr("Target");
      case TFolderTable::kImageId: return TFolderTable::tr("Image id");
      case TFolderTable::kImageTime: return TFolderTable::tr("Image time");
      case TFolderTable::kFilter: return TFolderTable::tr("Filter");
      case TFolderTable::kExposure: return TFolderTable::tr("Exposure");
      case TFolderTable::kSize: return TFolderTable::tr("Size");
      case TFolderTable::kState: return TFolderTable::tr("State");
      default: return {};
    }
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= RowCount()) return {};
    const Row& row = rows_[static_cast<size_t>(index.row())];
    const FileResult& v = row.values;
    const int column = index.column();
    switch (role) {
      case Qt::DisplayRole: return Display(row, column);
      case Qt::DecorationRole:
        if (column == TFolderTable::kThumbnail && !row.thumbnail.isNull()) return row.thumbnail;
        return {};
      case Qt::ToolTipRole:
        if (column == TFolderTable::kState && !v.state_detail.isEmpty()) return v.state_detail;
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
        if (column == TFolderTable::kState && v.problem) return QColor(0xc0, 0x39, 0x2b);
        return {};
      case kSortRole: return SortKey(index.row(), row, column);
      default: return {};
    }
  }

 private:
  QVariant Display(const Row& row, int column) const {
    const FileResult& v = row.values;
    switch (column) {
      case TFolderTable::kName: return ShownPath(row.name);
      case TFolderTable::kSpacecraft: return v.spacecraft;
      case TFolderTable::kTarget: return v.target;
      case TFolderTable::kImageId: return v.image_id;
      case TFolderTable::kImageTime: return v.image_time;
      case TFolderTable::kFilter: return v.filter;
      case TFolderTable::kExposure: return v.exposure;
      case TFolderTable::kSize:
        return v.width > 0 ? TFolderTable::tr("%1 x %2").arg(v.width).arg(v.height) : QString();
      case TFolderTable::kState: return v.state;
      default: return {};
    }
  }

  QVariant SortKey(int index, const Row& row, int column) const {
    const FileResult& v = row.values;
    switch (column) {
      // The list's own order for the name (and the thumbnail).
      case TFolderTable::kThumbnail:
      case TFolderTable::kName: return index;
      case TFolderTable::kExposure: return v.exposure_seconds;
      case TFolderTable::kSize: return static_cast<qlonglong>(v.width) * v.height;
      default: return Display(row, column);
    }
  }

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
  view_->setColumnWidth(kThumbnail, kThumbnailSize + 8);
  const int widths[] = {0, 150, 160, 90, 100, 180, 110, 140, 90};
  for (int c = kName; c < kState; ++c) view_->setColumnWidth(c, widths[c]);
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
bool TFolderTable::Complete() const { return !pending_ && pictures_in_ == model_->RowCount(); }

int64_t TFolderTable::FilesReadByWorkers() { return g_files_read.load(); }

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
