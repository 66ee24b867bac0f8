/*
 * Keeps the dock's rows and answers the view and its sort proxy from them. Reset and Follow decide
 * which rows there are, Take fills them from worker results, and data and headerData read each
 * cell through one table of columns. Results name their row by number, so work begun on the old
 * rows must be cancelled before Reset or Follow moves them, as TFolderTable does. Take announces
 * no change itself: its caller emits dataChanged once for the whole range it touched. The two
 * counters must match the flags in the rows, because TFolderTable compares them with the row count
 * to know when it is done.
 */
#include "shell/FolderTableModel.h"

#include <QCoreApplication>
#include <QFont>
#include <QHash>
#include <QSet>

#include <iterator>

#include "shell/FileStatus.h"
#include "shell/LocalFile.h"

namespace {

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
  QVariant (*sort_key)(const FolderRow& row);
};

// The list's own order (FolderNameLess): each byte of the name as one character, so the
// proxy's plain string comparison compares the bytes. A row that comes later (a file new
// to the folder) takes its place among the others.
QVariant NameOrder(const FolderRow& row) { return QVariant(QString::fromLatin1(NativePath(row.name))); }

// Indexed by FolderTableModel::Column, so the entries must stand in the order of that enum; the
// assertion below checks only their number.
const FolderColumn kFolderColumns[] = {
    // The list's own order for the thumbnail and the name.
    {"", kFolderThumbnailSize + 8, [](const FolderRow&) { return QVariant(); }, NameOrder},
    {QT_TRANSLATE_NOOP("TFolderTable", "Name"), 150, [](const FolderRow& r) { return QVariant(ShownPath(r.name)); },
     NameOrder},
    {QT_TRANSLATE_NOOP("TFolderTable", "Spacecraft"), 160, [](const FolderRow& r) { return QVariant(r.fact.spacecraft); },
     nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Target"), 90, [](const FolderRow& r) { return QVariant(r.fact.target); }, nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Image id"), 100, [](const FolderRow& r) { return QVariant(r.fact.image_id); },
     nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Image time"), 180, [](const FolderRow& r) { return QVariant(r.fact.image_time); },
     nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Filter"), 110, [](const FolderRow& r) { return QVariant(r.fact.filter); }, nullptr},
    {QT_TRANSLATE_NOOP("TFolderTable", "Exposure"), 140, [](const FolderRow& r) { return QVariant(r.fact.exposure); },
     [](const FolderRow& r) { return QVariant(r.fact.exposure_seconds); }},
    {QT_TRANSLATE_NOOP("TFolderTable", "Size"), 90,
     [](const FolderRow& r) {
       // Without a width the cell stays blank. The sort goes by area, not by this text: 800 x 800
       // (640000) comes before 1000 x 700 (700000), which as text would be the other way round.
       return QVariant(r.shown.width > 0 ? QCoreApplication::translate("TFolderTable", "%1 x %2").arg(r.shown.width).arg(r.shown.height) : QString());
     },
     [](const FolderRow& r) { return QVariant(static_cast<qlonglong>(r.shown.width) * r.shown.height); }},
    {QT_TRANSLATE_NOOP("TFolderTable", "State"), 0, [](const FolderRow& r) { return QVariant(r.shown.state); }, nullptr},
};
static_assert(std::size(kFolderColumns) == FolderTableModel::kColumnCount, "one entry a column");

}  // namespace

int FolderTableModel::ColumnWidth(int column) {
  return column >= 0 && column < kColumnCount ? kFolderColumns[column].width : 0;
}

// The stamps are matched to the names by index, so there must be one for each name. The mark of
// the file shown is dropped too, and needs a new SetShown.
void FolderTableModel::Reset(const QStringList& names, const std::vector<FileStamp>& stamps) {
  beginResetModel();
  rows_.clear();
  rows_.reserve(static_cast<size_t>(names.size()));
  for (qsizetype i = 0; i < names.size(); ++i) rows_.push_back(NewRow(names[i], stamps[static_cast<size_t>(i)]));
  shown_.clear();
  facts_in_ = 0;
  pictures_in_ = 0;
  endResetModel();
}

// Three passes: drop, renew, append. With rows a, b, c and a listing of a, c with another stamp,
// and d, row b goes, c is emptied in place as row 1, and d becomes row 2. The name of the file
// shown is kept, so its row stays bold while it is listed.
void FolderTableModel::Follow(const QStringList& names, const std::vector<FileStamp>& stamps) {
  QHash<QString, FileStamp> listed;
  for (qsizetype i = 0; i < names.size(); ++i) listed.insert(names[i], stamps[static_cast<size_t>(i)]);
  // From the last row up, so that an erase shifts only rows already checked.
  for (int r = RowCount() - 1; r >= 0; --r) {
    if (listed.contains(rows_[static_cast<size_t>(r)].name)) continue;
    beginRemoveRows({}, r, r);
    Forget(rows_[static_cast<size_t>(r)]);
    rows_.erase(rows_.begin() + r);
    endRemoveRows();
  }
  QSet<QString> kept;
  for (int r = 0; r < RowCount(); ++r) {
    FolderRow& row = rows_[static_cast<size_t>(r)];
    kept.insert(row.name);
    const FileStamp stamp = listed.value(row.name);
    if (stamp == row.stamp) continue;
    // Before the row is overwritten, while its flags still tell which counters to lower.
    Forget(row);
    row = NewRow(QString(row.name), stamp);
    emit dataChanged(index(r, 0), index(r, kColumnCount - 1));
  }
  for (qsizetype i = 0; i < names.size(); ++i) {
    if (kept.contains(names[i])) continue;
    beginInsertRows({}, RowCount(), RowCount());
    rows_.push_back(NewRow(names[i], stamps[static_cast<size_t>(i)]));
    endInsertRows();
  }
}

// A row's two results may come in either order; what the picture says of size and state outranks
// what the label gave.
bool FolderTableModel::Take(FileResult result) {
  if (result.row < 0 || result.row >= static_cast<int>(rows_.size())) return false;
  FolderRow& row = rows_[static_cast<size_t>(result.row)];
  bool first = false;
  if (!result.picture) {
    first = !row.facts;
    // Set even for a file that could not be read; otherwise the count would never reach the number
    // of rows and the table would never be complete.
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
      // Width and height are left alone, so a size already known from the label stays beside the
      // failure.
      row.shown.state = result.shown.state;
      row.shown.state_detail = result.shown.state_detail;
      row.shown.problem = result.shown.problem;
    }
    // Converted here because a QPixmap belongs to the GUI thread; the workers deliver a QImage.
    if (!result.thumbnail.isNull()) row.thumbnail = QPixmap::fromImage(result.thumbnail);
  }
  // Only a first result counts, so a repeated one cannot push a counter past the number of rows.
  if (first) ++(result.picture ? pictures_in_ : facts_in_);
  return first;
}

int FolderTableModel::SetShown(const QString& name) {
  // Looked up before the name changes, so that the old row is redrawn without its bold.
  const int before = RowOf(shown_);
  shown_ = name;
  const int now = RowOf(shown_);
  for (const int r : {before, now}) {
    if (r >= 0) emit dataChanged(index(r, 0), index(r, kColumnCount - 1));
  }
  return now;
}

// A row of this model, not of the sorted view; callers map it through the proxy.
int FolderTableModel::RowOf(const QString& name) const {
  if (name.isEmpty()) return -1;
  for (int r = 0; r < RowCount(); ++r)
    if (rows_[static_cast<size_t>(r)].name == name) return r;
  return -1;
}

QVariant FolderTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
      section >= kColumnCount) {
    return {};
  }
  return QCoreApplication::translate("TFolderTable", kFolderColumns[section].title);
}

QVariant FolderTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= RowCount() || index.column() >= kColumnCount) return {};
  const FolderRow& row = rows_[static_cast<size_t>(index.row())];
  const int column = index.column();
  const FolderColumn& c = kFolderColumns[column];
  switch (role) {
    case Qt::DisplayRole: return c.display(row);
    case Qt::DecorationRole:
      if (column == kThumbnail && !row.thumbnail.isNull()) return row.thumbnail;
      return {};
    case Qt::ToolTipRole:
      if (column == kState && !row.shown.state_detail.isEmpty()) return row.shown.state_detail;
      if (column == kName) return ShownPath(row.name);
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
      if (column == kState && row.shown.problem) return TFileStatus::WarningColor();
      return {};
    case kSortRole: return c.sort_key != nullptr ? c.sort_key(row) : c.display(row);
    default: return {};
  }
}

// Lowers the counters only and leaves the row's flags set, so the caller must erase or replace the
// row right after.
void FolderTableModel::Forget(const FolderRow& row) {
  if (row.facts) --facts_in_;
  if (row.picture) --pictures_in_;
}
