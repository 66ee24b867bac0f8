// The converter's files: descriptors that close on every way out, the input read (at most
// kRasterBytes, as the viewer reads), and outputs written so that a failure never leaves
// a partial or damaged file.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <streambuf>
#include <vector>

#include "decode/geometry.h"
#include "decode/heap_block.h"
#include "decode/status.h"

namespace tessaroy::cli {

// Closes a descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept;
  int get() const { return fd_; }
  // Closes now, reporting the error that a deferred write may only show here.
  int Close();

 private:
  int fd_;
};

// Opens an input file for reading; anything but a regular file (a directory, a pipe, a
// device) is refused at once. The reason names what went wrong (missing file, a
// directory, not a regular file, no permission), not the file.
Status OpenInput(const std::filesystem::path& path, FileDescriptor& fd);

// Reads at most kRasterBytes of the input that OpenInput opened, whatever lies past them
// unread, as the viewer reads. The reasons are a read error or an empty file. `bytes` is
// given room for kRasterBytes in one large block (huge pages where the system has them: a
// file's pages faulted in one by one cost more than reading it), kept for the next file
// read into it.
Status ReadOpenInput(const FileDescriptor& fd, PictureBytes& bytes);

// OpenInput, then ReadOpenInput: the reasons of either.
Status ReadInputFile(const std::filesystem::path& path, PictureBytes& bytes);

// Writes `bytes` (or the `pieces` one after another) to a new file beside `path` and
// renames it over `path`, so that a failure leaves neither a partial file nor a damaged
// earlier one. A symbolic link is followed: the file it names is replaced and the link
// stays. An existing file keeps its mode (and its owner, where we may give it); one the
// user may not write, a directory, a device, a pipe or a socket is refused without being
// opened, and so is a link to a missing file.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces);

// For main(), once at the start: the signals that end a process (SIGINT, SIGTERM, SIGHUP
// and the like) first remove the temporary files of the outputs being written, then end
// it as they would have; SIGXFSZ is ignored, so a file size limit fails a write instead.
void RemoveTemporariesOnSignals();

// For main(), before anything is opened: a closed standard descriptor is held by /dev/null
// opened for reading, so that no file of ours takes its number (a message would be
// written into it) and writing to it still fails.
void HoldStandardDescriptors();

// An output stream buffer writing straight to a descriptor, keeping the first error: the
// program's standard output, whose failed writes must not go unnoticed.
class DescriptorOutput : public std::streambuf {
 public:
  explicit DescriptorOutput(int fd);
  // Writes what is buffered and closes the descriptor. Returns 0, or the errno of the
  // first failed write or of the close.
  int Close();

 protected:
  int_type overflow(int_type c) override;
  int sync() override;

 private:
  bool Drain();
  int fd_;
  int error_ = 0;
  std::array<char, 8192> buffer_{};
};

}  // namespace tessaroy::cli
