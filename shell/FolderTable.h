// The "Folder" dock: one row per file of the browse list with a thumbnail, the label's
// facts, the picture's size and the file's state, sortable by any column. A double-click
// (or Enter on a row) asks the main window to load that file; the row of the file shown is
// in bold and selected. The table follows its folder: a file added, removed, replaced or
// written over in place shows in its rows within a second, a new one in its place in the
// sort (listed by the same rule as the browse list, which itself is made only when a file
// is opened, as ever).
//
// The rows (FolderTableModel.h) are filled in the background by a pool of workers
// (FolderWork.h), which decode each file on its own (never with the viewer's carry-over):
// first every file's label facts, then every file's picture for its state and thumbnail.
// Results wait in a queue that a timer on the GUI thread empties in short slices, so the
// window never waits on the workers. Showing another folder
// cancels the work of the one before: its workers stop after the file they are on, and
// nothing they found reaches the new rows. Nothing is read while the dock has never been
// shown.
#pragma once

#include <QDockWidget>
#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QThreadPool>

#include <cstdint>
#include <memory>
#include <vector>

#include "shell/FolderTableModel.h"
#include "shell/FolderWork.h"

class QFileSystemWatcher;
class QSortFilterProxyModel;
class QTableView;
class QTimer;

class TFolderTable : public QDockWidget {
  Q_OBJECT

 public:
  using enum FolderTableModel::Column;
  // The thumbnail's longer side, in pixels.
  static constexpr int kThumbnailSize = kFolderThumbnailSize;

  explicit TFolderTable(QWidget* parent = nullptr);
  ~TFolderTable() override;

  // The browse list of `folder`: one row per name, in list order. The same folder and
  // names as shown keep their rows; others replace them and cancel the old work.
  void ShowFolder(const QString& folder, const QStringList& names);
  // Marks the row of list position `position` (from 1) as the file shown; 0 marks none.
  void ShowPosition(int32_t position);

  // The path of the file in the table's current row, or an empty string with no row.
  QString CurrentPath() const;

  // Every row has its label facts; every row has its state and thumbnail as well.
  bool FactsComplete() const;
  bool Complete() const;
  // The longest time one hand-over of results to the rows took on the GUI thread.
  qint64 LongestHandOverNs() const { return longest_hand_over_ns_; }
  // Blocks until the workers are idle. For tests and benchmarks only: the window never
  // waits on them.
  void WaitForWorkers();

 signals:
  // A row was double-clicked, or Enter pressed on it: the file at list position
  // `position` (from 1).
  void FileChosen(int32_t position);
  // The same for a row whose file came to the folder after the browse list was made: the
  // file at `path`.
  void FileOutsideListChosen(const QString& path);
  // "Blink With This File" was chosen on the row of the file at `path`.
  void BlinkChosen(const QString& path);
  void FactsCompleted();
  void Completed();

 protected:
  // Enter on a row chooses it as a double-click does.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void StartWork();
  void CancelWork();
  // Moves queued results into the rows, for at most a few milliseconds.
  void TakeResults();
  // Lists the folder again and brings the rows up to it.
  void FollowFolder();
  std::vector<FileStamp> Stamps(const QStringList& names) const;
  // Watches the folder and each of the files `names`: a file written over in place
  // changes nothing in its folder's entries.
  void Watch(const QStringList& names);
  // The file of the view's row `index`, as a double-click chooses it.
  void Choose(const QModelIndex& index);
  void SelectShown();

  FolderTableModel* model_ = nullptr;
  QSortFilterProxyModel* sorted_ = nullptr;
  QTableView* view_ = nullptr;
  QTimer* hand_over_ = nullptr;
  QFileSystemWatcher* watcher_ = nullptr;
  QTimer* follow_ = nullptr;
  QThreadPool pool_;
  std::shared_ptr<FolderWork> work_;
  QString folder_;
  QStringList names_;  // the browse list, as the main window gave it
  QString shown_name_;
  bool has_folder_ = false;
  bool pending_ = false;  // rows without work yet: the dock was not shown
  qint64 longest_hand_over_ns_ = 0;
};
