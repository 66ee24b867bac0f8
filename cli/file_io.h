// The converter's files: descriptors that close on every way out, the input read (at most
// kRasterBytes, as the viewer reads), and outputs written so that a failure never leaves
// a partial or damaged file.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "decode/imq_decoder.h"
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

// Opens an input file for reading; a directory is refused. The reason names what went
// wrong (missing file, a directory, no permission), not the file.
Status OpenInput(const std::filesystem::path& path, FileDescriptor& fd);

// A FileFiller that reads the open input straight into the decoder's buffer, as much as
// it takes; an empty file is a failure. `fd` must stay open while the filler is used.
ImqDecoder::FileFiller FillFrom(const FileDescriptor& fd);

// Reads at most kRasterBytes of a file. The reasons are those of OpenInput, a read error
// or an empty file.
Status ReadInputFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes);

// Writes `bytes` (or the `pieces` one after another) to a new file beside `path` and
// renames it over `path`, so that a failure leaves neither a partial file nor a damaged
// earlier one.
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);
Status WriteFileAtomically(const std::filesystem::path& path, std::span<const std::span<const uint8_t>> pieces);

}  // namespace tessaroy::cli
