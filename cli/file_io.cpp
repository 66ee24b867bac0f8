#include "cli/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

namespace tessaroy::cli {

namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

Status EmptyFile() { return Status::Failure("the file is empty"); }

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
  fd = FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    const int error = errno;
    return Status::Failure("cannot open: " + ErrnoText(error));
  }
  if (::fstat(fd.get(), &info) != 0) {
    const int error = errno;
    return Status::Failure("cannot read: " + ErrnoText(error));
  }
  if (S_ISDIR(info.st_mode)) return Status::Failure("is a directory, not a file");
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

ImqDecoder::FileFiller FillFrom(const FileDescriptor& fd) {
  const int descriptor = fd.get();
  return [descriptor](std::span<uint8_t> into, size_t& size) {
    size = 0;
    if (Status read = ReadUpTo(descriptor, into.data(), into.size(), size); !read.ok()) return read;
    return size == 0 ? EmptyFile() : Status::Ok();
  };
}

Status ReadInputFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes) {
  bytes.clear();
  FileDescriptor fd(-1);
  struct stat info {};
  if (Status opened = OpenInput(path, fd, info); !opened.ok()) return opened;

  // Whatever lies past kRasterBytes is never read, as in the viewer. A regular file is
  // read in one go at its size; anything else (a pipe, a device) in pieces.
  const size_t limit = static_cast<size_t>(kRasterBytes);
  const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
  // Room for the size and one more piece (the read that finds the end), without moving.
  if (sized) bytes.reserve(std::min(static_cast<size_t>(info.st_size) + 65536, limit));
  size_t filled = 0;
  while (filled < limit) {
    const size_t before = filled;
    const size_t want = sized && filled == 0 ? static_cast<size_t>(info.st_size) : filled + 65536;
    bytes.resize(std::min(std::max(want, filled + 1), limit));
    if (Status read = ReadUpTo(fd.get(), bytes.data(), bytes.size(), filled); !read.ok()) {
      bytes.clear();
      return read;
    }
    if (filled < bytes.size() || filled == before) break;  // the file ended
  }
  bytes.resize(filled);
  if (bytes.empty()) return EmptyFile();
  return Status::Ok();
}

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces) {
  const std::filesystem::path name = path.filename();
  if (name.empty() || name == "." || name == "..") {
    return Status::Failure("cannot write " + path.string() + ": not a file name");
  }
  const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";

  // A hidden name in the target folder, so the rename stays on one file system. The
  // counter keeps the names of concurrent workers apart; O_EXCL keeps us off files that
  // are not ours.
  static std::atomic<uint64_t> counter{0};
  std::filesystem::path temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    std::string leaf(1, '.');
    leaf += name.string();
    leaf += '.';
    leaf += std::to_string(::getpid());
    leaf += '.';
    leaf += std::to_string(counter.fetch_add(1));
    leaf += ".tmp";
    temporary = folder / leaf;
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    const int error = errno;
    return Status::Failure("cannot create a file in " + folder.string() + ": " + ErrnoText(error));
  }
  FileDescriptor file(fd);

  // Takes errno before anything else can change it.
  auto fail = [&](int error) {
    if (file.get() >= 0) file.Close();
    ::unlink(temporary.c_str());
    return Status::Failure("cannot write " + path.string() + ": " + ErrnoText(error));
  };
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
    const ssize_t n = ::writev(file.get(), vector.data(), count);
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
  if (file.Close() != 0) return fail(errno);
  if (::rename(temporary.c_str(), path.c_str()) != 0) return fail(errno);
  return Status::Ok();
}

Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  const std::span<const uint8_t> pieces[] = {bytes};
  return WriteFileAtomically(path, pieces);
}

}  // namespace tessaroy::cli
