// The rows of the Folder dock: one per file of the folder, with what the workers found of
// it so far (FolderWork.h), its columns and how each sorts. The file shown is in bold.
#pragma once

#include <QAbstractTableModel>
#include <QPixmap>
#include <QString>
#include <QStringList>

#include <vector>

#include "shell/FolderWork.h"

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

class FolderTableModel : public QAbstractTableModel {
 public:
  enum Column { kThumbnail, kName, kSpacecraft, kTarget, kImageId, kImageTime, kFilter, kExposure, kSize, kState,
                kColumnCount };
  // The sort key of each cell.
  static constexpr int kSortRole = Qt::UserRole;
  // The width a column starts with; 0: as wide as the room left.
  static int ColumnWidth(int column);

  explicit FolderTableModel(QObject* parent) : QAbstractTableModel(parent) {}

  // One row per name, of which nothing is known yet.
  void Reset(const QStringList& names, const std::vector<FileStamp>& stamps);
  // Follows a new listing of the folder: the rows of files gone go, files new get rows at
  // the end (the view's sort puts them in their place), and a file replaced (another stamp) keeps its row but loses what was read of
  // it. Every other row stays as it is, with what it shows.
  void Follow(const QStringList& names, const std::vector<FileStamp>& stamps);
  // Puts a worker's result into its row. Returns whether the row now has its facts (or
  // its picture) for the first time.
  bool Take(FileResult result);

  // Marks the row of `name` as the file shown (none for an empty name); returns its row
  // or -1.
  int SetShown(const QString& name);

  int RowOf(const QString& name) const;
  const FolderRow& RowAt(int row) const { return rows_[static_cast<size_t>(row)]; }
  int RowCount() const { return static_cast<int>(rows_.size()); }
  // Rows that have their facts, and rows that have their picture.
  int FactsIn() const { return facts_in_; }
  int PicturesIn() const { return pictures_in_; }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : RowCount(); }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kColumnCount; }
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  void Forget(const FolderRow& row);

  std::vector<FolderRow> rows_;
  QString shown_;  // the name of the file shown
  int facts_in_ = 0;
  int pictures_in_ = 0;
};
