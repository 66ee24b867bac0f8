// Counts the files opened in one folder, as the kernel sees them (inotify), so that a test
// can tell what the viewer read without the viewer keeping count for it.
#pragma once

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>

class FileOpens {
 public:
  explicit FileOpens(const std::string& folder) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ >= 0 && inotify_add_watch(fd_, folder.c_str(), IN_OPEN) < 0) {
      ::close(fd_);
      fd_ = -1;
    }
  }
  ~FileOpens() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileOpens(const FileOpens&) = delete;
  FileOpens& operator=(const FileOpens&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Opens of files in the folder (not of the folder itself) since the last call, leaving
  // out those of the file named `except`.
  int64_t Take(const std::string& except = {}) {
    int64_t opens = 0;
    for (const auto& [name, count] : TakeEach())
      if (name != except) opens += count;
    return opens;
  }

  // The same, file by file.
  std::map<std::string, int64_t> TakeEach() {
    std::map<std::string, int64_t> opens;
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, sizeof buffer);
      if (got <= 0) break;
      for (ssize_t at = 0; at < got;) {
        inotify_event event;
        std::memcpy(&event, buffer + at, sizeof event);
        const std::string name = event.len > 0 ? std::string(buffer + at + sizeof event) : std::string();
        if ((event.mask & IN_OPEN) != 0 && (event.mask & IN_ISDIR) == 0) ++opens[name];
        at += static_cast<ssize_t>(sizeof event + event.len);
      }
    }
    return opens;
  }

 private:
  int fd_ = -1;
};
