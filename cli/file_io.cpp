#include "cli/file_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>
#include <utility>

#include "cli/options.h"
#include "decode/picture.h"

namespace tessaroy::cli {

namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// In the words a decode of no bytes gives, as the viewer says it.
Status EmptyFile() {
  const Result<Picture> nothing = DecodeImq({});
  return nothing.ok() ? Status::Failure("the file is empty") : nothing.status();
}

// Reads until `capacity` bytes are in or the file ends; `filled` counts what is in.
Status ReadUpTo(int fd, uint8_t* data, size_t capacity, size_t& filled) {
  while (filled < capacity) {
    const ssize_t n = ::read(fd, data + filled, capacity - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int error = errno;
      return Status::Failure("cannot read: " + ErrnoText(error));
    }
    if (n == 0) break;
    filled += static_cast<size_t>(n);
  }
  return Status::Ok();
}

// OpenInput, also giving what fstat says of the file.
Status OpenInput(const std::filesystem::path& path, FileDescriptor& fd, struct stat& info) {
  // Without O_NONBLOCK, opening a pipe waits for a writer, for ever if none comes. What
  // was opened is judged by its descriptor, so nothing can swap the file in between.
  fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    return Status::Failure("cannot open: " + ErrnoText(error));
  }
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    return Status::Failure("cannot read: " + ErrnoText(error));
  }
  if (S_ISDIR(info.st_mode)) return Status::Failure("is a directory, not a file");
  // A pipe, a socket or a device never ends, or ends when someone else decides.
  if (!S_ISREG(info.st_mode)) return Status::Failure("not a regular file");
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    return Status::Failure("cannot read: " + ErrnoText(error));
  }
  return Status::Ok();
}

// Reads at most kRasterBytes of the open file `fd`, of which fstat said `info`.
Status ReadOpened(int fd, const struct stat& info, PictureBytes& bytes) {
  // Whatever lies past kRasterBytes is never read, as in the viewer. The file is read in
  // one go at its size, then in pieces while it keeps growing.
  const size_t limit = static_cast<size_t>(kRasterBytes);
  const bool sized = info.st_size > 0;
  // Room for the most that is ever read, in one block: a caller that reads file after file
  // into the same bytes obtains it once.
  bytes.reserve(limit);
  size_t filled = 0;
  while (filled < limit) {
    const size_t before = filled;
    const size_t want = sized && filled == 0 ? static_cast<size_t>(info.st_size) : filled + 65536;
    bytes.resize(std::min(std::max(want, filled + 1), limit));
    if (Status read = ReadUpTo(fd, bytes.data(), bytes.size(), filled); !read.ok()) {
      bytes.clear();
      return read;
    }
    if (filled < bytes.size() || filled == before) break;  // the file ended
  }
  bytes.resize(filled);
  if (bytes.empty()) return EmptyFile();
  return Status::Ok();
}

// ---- Temporary files ---------------------------------------------------------------------
//
// An output is written to a temporary file beside it and renamed over it at the end. Every
// temporary lives in a slot of a fixed table that the signal handler can read, so that an
// interrupted run removes its temporaries (the handler may not allocate or lock).
//
// A slot goes kFree -> kCreating -> kLive -> kFree in its writer's thread; the handler takes
// kLive -> kRemoving and never gives the slot back (the process is ending). kCreating covers
// the open() that makes the file: the handler waits for it to finish, and the writer blocks
// every signal meanwhile, so the handler never waits on its own thread.

enum SlotState : int { kFree, kCreating, kLive, kRemoving };

struct TemporarySlot {
  std::atomic<int> state{kFree};
  int folder = -1;       // descriptor of the folder
  char name[40] = {};    // the temporary's name in it
};
static_assert(std::atomic<int>::is_always_lock_free);

// Every worker writes one output at a time.
constexpr int kTemporarySlots = kMaxJobs;
TemporarySlot g_temporaries[kTemporarySlots];
std::atomic<int> g_ending{0};  // set by the handler: no temporary starts any more

constexpr std::array kEndingSignals = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGALRM, SIGTERM, SIGXCPU};

void RemoveTemporariesAndEnd(int signal_number) {
  g_ending.store(1);
  for (TemporarySlot& slot : g_temporaries) {
    while (slot.state.load() == kCreating) {
      // Another thread is inside open(); it blocks signals only for that long.
    }
    int live = kLive;
    if (slot.state.compare_exchange_strong(live, kRemoving)) ::unlinkat(slot.folder, slot.name, 0);
  }
  // The disposition is the default again (SA_RESETHAND): the signal, pending until this
  // handler returns, ends the process as it would have without us.
  ::raise(signal_number);
}

class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() { Discard(); }

  // Makes a new file of a short unique name in `folder`: any name that is legal there is
  // then legal for the output. Returns 0 or the errno of the failure.
  int Create(int folder) {
    static std::atomic<uint64_t> counter{0};
    sigset_t all;
    sigset_t saved;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &saved);
    for (TemporarySlot& candidate : g_temporaries) {
      int expected = kFree;
      if (candidate.state.compare_exchange_strong(expected, kCreating)) {
        slot_ = &candidate;
        break;
      }
    }
    int error = 0;
    if (slot_ == nullptr) {
      error = EMFILE;
    } else if (g_ending.load() != 0) {
      error = EINTR;
    } else {
      slot_->folder = folder;
      // O_EXCL keeps us off files that are not ours.
      for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(slot_->name, sizeof slot_->name, ".tsy.%ld.%llu", static_cast<long>(::getpid()),
                      static_cast<unsigned long long>(counter.fetch_add(1)));
        fd_ = ::openat(folder, slot_->name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
      }
      if (fd_ < 0) error = errno;
    }
    if (slot_ != nullptr) {
      slot_->state.store(fd_ >= 0 ? kLive : kFree);
      if (fd_ < 0) slot_ = nullptr;
    }
    ::pthread_sigmask(SIG_SETMASK, &saved, nullptr);
    return error;
  }

  int fd() const { return fd_; }

  // Closes the file (reporting what a deferred write shows only there) and renames it to
  // `final_name` in its folder. Returns 0 or the errno of the failure.
  int Commit(const char* final_name) {
    const int closed = ::close(std::exchange(fd_, -1));
    if (closed != 0) return errno;
    if (::renameat(slot_->folder, slot_->name, slot_->folder, final_name) != 0) return errno;
    Release();
    return 0;
  }

  // Closes and removes the file, if it is still there.
  void Discard() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (slot_ == nullptr) return;
    ::unlinkat(slot_->folder, slot_->name, 0);
    Release();
  }

 private:
  void Release() {
    int live = kLive;
    if (!slot_->state.compare_exchange_strong(live, kFree)) {
      // The signal handler has taken the slot and is ending the process; its folder
      // descriptor must stay open until then.
      for (;;) ::pause();
    }
    slot_ = nullptr;
  }

  TemporarySlot* slot_ = nullptr;
  int fd_ = -1;
};

// Where an output lands: the path itself, or for a symbolic link the file it names (the
// link stays and the file behind it is replaced).
struct Target {
  std::filesystem::path path;
  bool exists = false;
  struct stat info {};
};

Status FindTarget(const std::filesystem::path& path, Target& target) {
  target.path = path;
  if (::lstat(path.c_str(), &target.info) != 0) {
    // Not there (or not reachable): a new file, or a failure that creating it reports.
    return Status::Ok();
  }
  target.exists = true;
  if (!S_ISLNK(target.info.st_mode)) return Status::Ok();
  if (::stat(path.c_str(), &target.info) != 0) {
    const int error = errno;
    // As cp does, nothing is created through a link to a missing file.
    return Status::Failure(error == ENOENT ? "it is a symbolic link to a missing file" : ErrnoText(error));
  }
  // What is not a regular file is refused as it is; it may have no path at all (a link
  // such as /dev/stdout to a pipe).
  if (!S_ISREG(target.info.st_mode)) return Status::Ok();
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return Status::Failure(ErrnoText(errno));
  target.path = real;
  std::free(real);
  return Status::Ok();
}

}  // namespace

FileDescriptor::~FileDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

int FileDescriptor::Close() {
  const int result = ::close(fd_);
  fd_ = -1;
  return result;
}

Status OpenInput(const std::filesystem::path& path, FileDescriptor& fd) {
  struct stat info {};
  return OpenInput(path, fd, info);
}

Status ReadOpenInput(const FileDescriptor& fd, PictureBytes& bytes) {
  bytes.clear();
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    return Status::Failure("cannot read: " + ErrnoText(error));
  }
  return ReadOpened(fd.get(), info, bytes);
}

Status ReadInputFile(const std::filesystem::path& path, PictureBytes& bytes) {
  bytes.clear();
  FileDescriptor fd(-1);
  struct stat info {};
  if (Status opened = OpenInput(path, fd, info); !opened.ok()) return opened;
  return ReadOpened(fd.get(), info, bytes);
}

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    return Status::Failure("cannot write " + path.string() + ": not a file name");
  }
  auto refuse = [&path](const std::string& reason) { return Status::Failure("cannot write " + path.string() + ": " + reason); };

  Target target;
  if (Status found = FindTarget(path, target); !found.ok()) return refuse(found.reason());
  // Only a regular file is ever replaced, and only one the user may write, as cp would.
  // Nothing else is opened: opening a pipe waits for a reader, opening a device acts on it.
  if (target.exists) {
    if (S_ISDIR(target.info.st_mode)) return refuse("it is a directory");
    if (!S_ISREG(target.info.st_mode)) return refuse("it is not a regular file");
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0) return refuse(ErrnoText(errno));
  }

  const std::filesystem::path folder_path = target.path.has_parent_path() ? target.path.parent_path() : ".";
  FileDescriptor folder(::open(folder_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) {
    const int error = errno;
    return Status::Failure("cannot create a file in " + folder_path.string() + ": " + ErrnoText(error));
  }
  TemporaryFile temporary;
  if (const int error = temporary.Create(folder.get()); error != 0) {
    return Status::Failure("cannot create a file in " + folder_path.string() + ": " + ErrnoText(error));
  }

  auto fail = [&](int error) {
    temporary.Discard();
    return refuse(ErrnoText(error));
  };
  if (target.exists) {
    // The new file takes the place of the old one with its owner and mode, as far as we
    // may give them (the owner only where we are allowed to).
    if (target.info.st_uid != ::geteuid() || target.info.st_gid != ::getegid()) {
      if (::fchown(temporary.fd(), target.info.st_uid, target.info.st_gid) != 0 &&
          ::fchown(temporary.fd(), static_cast<uid_t>(-1), target.info.st_gid) != 0) {
        // Neither owner nor group may be given: the file stays ours, with its mode below.
      }
    }
    if (::fchmod(temporary.fd(), target.info.st_mode & 07777) != 0) return fail(errno);
  }

  // The pieces go out in gathered writes of at most kMaxPieces; a short write resumes
  // inside the piece where it stopped.
  constexpr size_t kMaxPieces = 256;
  size_t piece = 0;
  size_t offset = 0;  // bytes of pieces[piece] already written
  while (piece < pieces.size()) {
    std::array<iovec, kMaxPieces> vector{};
    int count = 0;
    for (size_t i = piece; i < pieces.size() && count < static_cast<int>(kMaxPieces); ++i) {
      const size_t skip = i == piece ? offset : 0;
      vector[count].iov_base = const_cast<uint8_t*>(pieces[i].data() + skip);
      vector[count].iov_len = pieces[i].size() - skip;
      ++count;
    }
    const ssize_t n = ::writev(temporary.fd(), vector.data(), count);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno);
    }
    auto left = static_cast<size_t>(n);
    while (piece < pieces.size() && left >= pieces[piece].size() - offset) {
      left -= pieces[piece].size() - offset;
      offset = 0;
      ++piece;
    }
    offset += left;
  }
  if (const int error = temporary.Commit(target.path.filename().c_str()); error != 0) return fail(error);
  return Status::Ok();
}

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> pieces[] = {bytes};
  return WriteFileAtomically(path, pieces);
}

void RemoveTemporariesOnSignals() {
  struct sigaction action {};
  action.sa_handler = RemoveTemporariesAndEnd;
  ::sigemptyset(&action.sa_mask);
  for (const int s : kEndingSignals) ::sigaddset(&action.sa_mask, s);
  action.sa_flags = SA_RESETHAND | SA_RESTART;
  for (const int s : kEndingSignals) {
    // A signal the caller ignores (nohup, a background job) stays ignored.
    struct sigaction old {};
    if (::sigaction(s, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
  // A file size limit then fails the write (EFBIG), which is reported and cleaned up,
  // instead of ending the program with a temporary left behind.
  ::signal(SIGXFSZ, SIG_IGN);
}

void HoldStandardDescriptors() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The lowest free number: this one, as the lower ones are open by now.
    const int held = ::open("/dev/null", O_RDONLY);
    if (held >= 0 && held != fd) ::close(held);
  }
}

DescriptorOutput::DescriptorOutput(int fd) : fd_(fd) { setp(buffer_.data(), buffer_.data() + buffer_.size()); }

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
  if (!Drain()) return traits_type::eof();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

int DescriptorOutput::sync() { return Drain() ? 0 : -1; }

bool DescriptorOutput::Drain() {
  const char* data = pbase();
  size_t left = static_cast<size_t>(pptr() - pbase());
  while (left > 0 && error_ == 0) {
    const ssize_t n = ::write(fd_, data, left);
    if (n < 0) {
      if (errno != EINTR) error_ = errno;
      continue;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // After a failure the rest is dropped: it could only fail the same way.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return error_ == 0;
}

int DescriptorOutput::Close() {
  Drain();
  if (::close(fd_) != 0 && error_ == 0 && errno != EINTR) error_ = errno;
  return error_;
}

}  // namespace tessaroy::cli
