#include "shell/FolderList.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "shell/LocalFile.h"

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool HasImqExtension(const QByteArray& name) {
  static constexpr char kExtension[] = ".IMQ";
  constexpr qsizetype kLength = sizeof(kExtension) - 1;
  if (name.size() < kLength) return false;
  for (qsizetype i = 0; i < kLength; ++i)
    if (FoldAscii(name[name.size() - kLength + i]) != kExtension[i]) return false;
  return true;
}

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

  // Names as the file system stores them: the order compares these bytes, and a name that
  // is not UTF-8 is listed too (Qt's own iterator skips it).
  std::vector<std::pair<QByteArray, QString>> found;
  if (DIR* folder = ::opendir(NativePath(browse.CurrentFolder).constData())) {
    while (const dirent* entry = ::readdir(folder)) {
      const QByteArray bytes(entry->d_name);
      if (!HasImqExtension(bytes)) continue;
      // The file a link points to counts, as it is what opens.
      struct stat info {};
      if (::fstatat(::dirfd(folder), entry->d_name, &info, 0) != 0) continue;
      if (!S_ISREG(info.st_mode) || info.st_size <= kMinListedFileBytes) continue;
      found.emplace_back(bytes, PathFromNative(bytes));
    }
    ::closedir(folder);
  }

  // By name, stably: names that compare equal keep the order the folder gave them. The
  // list has no upper limit.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& a, const auto& b) { return FolderNameLess(a.first, b.first); });

  browse.BrowseList.reserve(static_cast<qsizetype>(found.size()));
  for (const auto& entry : found) browse.BrowseList.append(entry.second);
  browse.BrowseCount = static_cast<int32_t>(browse.BrowseList.size());

  // Every match is taken, so the last matching entry wins.
  const QByteArray current = NativePath(browse.CurrentFileName);
  for (int32_t i = 0; i < browse.BrowseCount; ++i)
    if (FolderNameMatches(found[static_cast<size_t>(i)].first, current)) browse.BrowsePosition = i + 1;
}
