// The browse state and the folder list that Next, Previous and the timed scan walk.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

// Only files bigger than this take part in browsing; smaller .imq files are usually
// fragments. A smaller file whose label names a picture of its own size (a Voyager file,
// which may be as small as 150 kB) takes part all the same.
inline constexpr qint64 kMinListedFileBytes = 200'000;

enum ScanDirectionValue : int32_t { kScanStopped = 0, kScanForward = 1, kScanBackward = 2 };

struct BrowseState {
  QString CurrentFolder;    // with its trailing separator; set only by Open
  QString CurrentFileName;  // name of the file last loaded, without folder
  QStringList BrowseList;   // positions 1..BrowseCount live at indices 0..BrowseCount-1
  int32_t BrowseCount = 0;
  int32_t BrowsePosition = 0;  // 0 when the file shown is not in the list
  int32_t ScanDirection = kScanStopped;
  int32_t ScanInterval = 2000;  // milliseconds

  // Path of list position `position` (1-based).
  QString PathAt(int32_t position) const { return CurrentFolder + BrowseList.at(position - 1); }
};

// Lists the qualifying files of CurrentFolder (regular files, links followed, whose name
// ends in ".imq" in any letter case, of more than kMinListedFileBytes bytes or with a label
// naming a layout of their own), sorts them and finds CurrentFileName among them. Names
// keep their bytes (see LocalFile.h).
void ListFolder(BrowseState& browse);

// The folder's qualifying file names, as the file system stores them, in list order.
QList<QByteArray> QualifyingNames(const QString& folder);

// A name ending in ".imq" in any letter case (ASCII letters only).
bool HasImqExtension(const QByteArray& name);

// The list order: byte by byte on the names as the file system stores them, a name that is
// the beginning of another first. Uppercase ASCII sorts before lowercase.
bool FolderNameLess(const QByteArray& a, const QByteArray& b);

// Equal, or equal once ASCII a-z are taken as A-Z (no other character changes).
bool FolderNameMatches(const QByteArray& entry, const QByteArray& name);
