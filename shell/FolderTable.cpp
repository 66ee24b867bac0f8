#include "shell/FolderTable.h"

#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "shell/FolderList.h"
#include "shell/FolderTableModel.h"
#include "shell/FolderWork.h"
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

}  // namespace

TFolderTable::TFolderTable(QWidget* parent) : QDockWidget(tr("Folder"), parent) {
  setObjectName("FolderTable");
  toggleViewAction()->setObjectName("FolderTable1");

  model_ = new FolderTableModel(this);
  sorted_ = new QSortFilterProxyModel(this);
  sorted_->setSourceModel(model_);
  sorted_->setSortRole(FolderTableModel::kSortRole);
  sorted_->setDynamicSortFilter(true);

  view_ = new QTableView(this);
  view_->setObjectName("FolderTableView");
  view_->setModel(sorted_);
  view_->setSortingEnabled(true);
  view_->sortByColumn(kName, Qt::AscendingOrder);
  view_->setSelectionBehavior(QAbstractItemView::SelectRows);
  view_->setSelectionMode(QAbstractItemView::SingleSelection);
  view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The arrows move between rows; Tab goes on to the next part of the window.
  view_->setTabKeyNavigation(false);
  view_->setWordWrap(false);
  view_->setIconSize(QSize(kThumbnailSize, kThumbnailSize));
  view_->verticalHeader()->hide();
  view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  view_->verticalHeader()->setDefaultSectionSize(kThumbnailSize + 4);
  view_->horizontalHeader()->setStretchLastSection(true);
  for (int c = 0; c < kColumnCount; ++c) {
    if (FolderTableModel::ColumnWidth(c) > 0) view_->setColumnWidth(c, FolderTableModel::ColumnWidth(c));
  }
  // Room for the header and four rows and a half; on a low screen (1366 x 768 at a display
  // scale of 2) no more than a third of it, or the main window would grow past its bottom.
  view_->setMinimumHeight(std::min(view_->horizontalHeader()->sizeHint().height() + 9 * (kThumbnailSize + 4) / 2,
                                   screen()->availableGeometry().height() / 3));
  setWidget(view_);

  connect(view_, &QTableView::doubleClicked, this, &TFolderTable::Choose);
  view_->installEventFilter(this);
  // A row's menu: the file to blink the picture shown with.
  view_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(view_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    const QModelIndex index = view_->indexAt(at);
    if (!index.isValid()) return;
    view_->setCurrentIndex(index);
    const QString path = CurrentPath();
    QMenu menu(view_);
    QAction* blink = menu.addAction(tr("Blink With This File"));
    blink->setObjectName("BlinkWithRow");
    if (menu.exec(view_->viewport()->mapToGlobal(at)) == blink) emit BlinkChosen(path);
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
  connect(watcher_, &QFileSystemWatcher::fileChanged, follow_, qOverload<>(&QTimer::start));
  connect(follow_, &QTimer::timeout, this, &TFolderTable::FollowFolder);
}

TFolderTable::~TFolderTable() {
  CancelWork();
  // The pool's destructor lets each worker finish the file it is on.
}

void TFolderTable::ShowFolder(const QString& folder, const QStringList& names) {
  if (has_folder_ && folder == folder_ && names == names_) return;
  CancelWork();
  follow_->stop();
  has_folder_ = true;
  folder_ = folder;
  names_ = names;
  Watch(names);
  model_->Reset(names, Stamps(names));
  pending_ = true;
  if (isVisible()) StartWork();
}

void TFolderTable::Watch(const QStringList& names) {
  // Watched afresh each time: a file replaced by another under its name is another file,
  // and the watch on the old one is of no use.
  if (!watcher_->files().isEmpty()) watcher_->removePaths(watcher_->files());
  if (!watcher_->directories().isEmpty()) watcher_->removePaths(watcher_->directories());
  QStringList paths{folder_};
  for (const QString& name : names) paths.append(folder_ + name);
  watcher_->addPaths(paths);
}

void TFolderTable::Choose(const QModelIndex& index) {
  const QModelIndex source = sorted_->mapToSource(index);
  if (!source.isValid()) return;
  const QString& name = model_->RowAt(source.row()).name;
  // A file of the browse list is a browse step; one that came to the folder later is not
  // in that list.
  const qsizetype position = names_.indexOf(name);
  if (position >= 0) {
    emit FileChosen(static_cast<int32_t>(position + 1));
  } else {
    emit FileOutsideListChosen(folder_ + name);
  }
}

bool TFolderTable::eventFilter(QObject* watched, QEvent* event) {
  if (watched == view_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && view_->currentIndex().isValid()) {
      Choose(view_->currentIndex());
      return true;
    }
  }
  return QDockWidget::eventFilter(watched, event);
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
  // Watched before the stamps are taken, so that a change in between is not lost. The
  // folder's own path may have been replaced too.
  Watch(names);
  const std::vector<FileStamp> stamps = Stamps(names);
  // The work under way reads rows by number; the rows may move.
  CancelWork();
  model_->Follow(names, stamps);
  SelectShown();
  pending_ = true;
  if (isVisible()) StartWork();
}

QString TFolderTable::CurrentPath() const {
  const QModelIndex source = sorted_->mapToSource(view_->currentIndex());
  if (!source.isValid()) return {};
  return folder_ + model_->RowAt(source.row()).name;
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
  for (int w = 0; w < workers; ++w) pool_.start([work] { RunFolderWorker(work); });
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
