#include "shell/FolderList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool HasImqExtension(const QByteArray& name) {
  static constexpr char kExtension[] = ".IMQ";
  constexpr qsizetype kLength = sizeof(kExtension) - 1;
  if (name.size() < kLength) return false;
  for (qsizetype i = 0; i < kLength; ++i)
    if (FoldAscii(name[name.size() - kLength + i]) != kExtension[i]) return false;
  return true;
}

}  // namespace

bool FolderNameLess(const QByteArray& a, const QByteArray& b) {
  const qsizetype common = std::min(a.size(), b.size());
  const int order = std::memcmp(a.constData(), b.constData(), static_cast<size_t>(common));
  if (order != 0) return order < 0;  // memcmp compares as unsigned char
  return a.size() < b.size();
}

bool FolderNameMatches(const QByteArray& entry, const QByteArray& name) {
  if (entry.size() != name.size()) return false;
  for (qsizetype i = 0; i < entry.size(); ++i)
    if (entry[i] != name[i] && FoldAscii(entry[i]) != FoldAscii(name[i])) return false;
  return true;
}

void ListFolder(BrowseState& browse) {
  browse.BrowsePosition = 0;
  browse.BrowseCount = 0;
  browse.BrowseList.clear();

  // Names as the file system stores them: the order compares these bytes.
  std::vector<std::pair<QByteArray, QString>> found;
  QDirIterator entries(browse.CurrentFolder,
                       QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  while (entries.hasNext()) {
    entries.next();
    const QFileInfo info = entries.fileInfo();
    const QString name = info.fileName();
    const QByteArray bytes = QFile::encodeName(name);
    if (!HasImqExtension(bytes) || info.isDir() || info.size() <= kMinListedFileBytes) continue;
    found.emplace_back(bytes, name);
  }

  // A stable sort gives the same order as the neighbour-exchange sort (which is stable
  // too) with far fewer comparisons on big folders; the list has no upper limit.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return FolderNameLess(a.first, b.first); });

  browse.BrowseList.reserve(static_cast<qsizetype>(found.size()));
  for (const auto& entry : found) browse.BrowseList.append(entry.second);
  browse.BrowseCount = static_cast<int32_t>(browse.BrowseList.size());

  // Every match is taken, so the last matching entry wins.
  const QByteArray current = QFile::encodeName(browse.CurrentFileName);
  for (int32_t i = 0; i < browse.BrowseCount; ++i)
    if (FolderNameMatches(found[static_cast<size_t>(i)].first, current)) browse.BrowsePosition = i + 1;
}
