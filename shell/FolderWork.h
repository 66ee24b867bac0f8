// The Folder dock's background work: a pool's workers read the files of one folder, first
// every file's label facts, then every file's picture for its state and thumbnail, and
// queue what they found for the GUI thread. Each file is decoded on its own (no carry-over
// from the file before), and the viewer's decode is never touched.
#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "decode/picture.h"

// The thumbnail's longer side, in pixels.
inline constexpr int kFolderThumbnailSize = 48;

// What tells one version of a file from another: a file replaced has another stamp.
struct FileStamp {
  qint64 size = -1;
  qint64 changed_ns = 0;
  quint64 inode = 0;
  quint64 device = 0;
  bool operator==(const FileStamp&) const = default;
};
// The stamp of the file at `path`; the empty stamp when it cannot be had.
FileStamp StampOf(const QString& path);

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

// One worker: label facts while there are files without them, then pictures, until the
// jobs run out or the work is cancelled (it stops after the file it is on).
void RunFolderWorker(const std::shared_ptr<FolderWork>& work);

// A picture reduced to fit kFolderThumbnailSize, each pixel the mean of its block, then
// stretched so that the darkest and brightest hundredth of the picture's own samples go to
// black and white. A border of 0s (the black frame around a Viking picture) is left out of
// the count, or it would take the low end of the stretch and leave the picture nearly white.
QImage FolderThumbnail(const tessaroy::Picture& picture);
