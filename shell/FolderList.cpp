#include "shell/FolderList.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "decode/layout.h"
#include "shell/LocalFile.h"

namespace {

char FoldAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Whether the small file `name` of the open folder names a layout of its own in its label,
// read from its first records only.
bool SmallFileNamesOwnLayout(int folder, const char* name) {
  const int fd = ::openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<uint8_t> first(static_cast<size_t>(tessaroy::kLayoutProbeBytes));
  size_t filled = 0;
  while (filled < first.size()) {
    const ssize_t n = ::pread(fd, first.data() + filled, first.size() - filled, static_cast<off_t>(filled));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    filled += static_cast<size_t>(n);
  }
  ::close(fd);
  return tessaroy::NamesOwnLayout({first.data(), filled});
}

// Whether the entry qualifies: a regular file (the file a link points to counts, as it is
// what opens) over the size limit, or under it with a layout of its own.
bool Qualifies(int folder, const char* name) {
  struct stat info {};
  if (::fstatat(folder, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return false;
  return info.st_size > kMinListedFileBytes || SmallFileNamesOwnLayout(folder, name);
}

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

QList<QByteArray> QualifyingNames(const QString& folder_path) {
  // Names as the file system stores them: the order compares these bytes, and a name that
  // is not UTF-8 is listed too (Qt's own iterator skips it).
  QList<QByteArray> found;
  if (DIR* folder = ::opendir(NativePath(folder_path).constData())) {
    while (const dirent* entry = ::readdir(folder)) {
      const QByteArray bytes(entry->d_name);
      if (HasImqExtension(bytes) && Qualifies(::dirfd(folder), entry->d_name)) found.append(bytes);
    }
    ::closedir(folder);
  }
  // By name, stably: names that compare equal keep the order the folder gave them. The
  // list has no upper limit.
  std::stable_sort(found.begin(), found.end(), FolderNameLess);
  return found;
}

void ListFolder(BrowseState& browse) {
  browse.BrowsePosition = 0;
  browse.BrowseCount = 0;
  browse.BrowseList.clear();

  const QList<QByteArray> found = QualifyingNames(browse.CurrentFolder);
  browse.BrowseList.reserve(found.size());
  for (const QByteArray& name : found) browse.BrowseList.append(PathFromNative(name));
  browse.BrowseCount = static_cast<int32_t>(browse.BrowseList.size());

  // Every match is taken, so the last matching entry wins.
  const QByteArray current = NativePath(browse.CurrentFileName);
  for (int32_t i = 0; i < browse.BrowseCount; ++i)
    if (FolderNameMatches(found[i], current)) browse.BrowsePosition = i + 1;
}
