#include "cli/convert.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <string_view>
#include <system_error>
#include <utility>

namespace tessaroy::cli {

namespace {

std::string ErrnoText(int error) { return std::error_code(error, std::generic_category()).message(); }

// Closes a descriptor on every way out.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      if (fd_ >= 0) ::close(fd_);
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  int get() const { return fd_; }
  // Closes now, reporting the error that a deferred write may only show here.
  int Close() {
    const int result = ::close(fd_);
    fd_ = -1;
    return result;
  }

 private:
  int fd_;
};

}  // namespace

void PrepareState(ImageState& state) {
  state.DespeckleBrightThreshold = 10;
  state.DespeckleDarkThreshold = 10;
}

namespace {

// Opens an input file for reading; a directory is refused.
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

}  // namespace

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
  if (bytes.empty()) return Status::Failure("the file is empty");
  return Status::Ok();
}

Status RenderFile(ImageState& state, const std::filesystem::path& path, const RenderSettings& settings,
                  const ImageState::FrameSink& use) {
  FileDescriptor fd(-1);
  struct stat info {};
  if (Status opened = OpenInput(path, fd, info); !opened.ok()) return opened;
  // Straight into the display's WorkBuffer: no copy of the file in fresh memory.
  const int descriptor = fd.get();
  return RenderFrame(
      state,
      [descriptor](std::span<uint8_t> into, size_t& size) {
        size = 0;
        if (Status read = ReadUpTo(descriptor, into.data(), into.size(), size); !read.ok()) return read;
        return size == 0 ? Status::Failure("the file is empty") : Status::Ok();
      },
      settings, use);
}

Status RenderFrame(ImageState& state, std::span<const uint8_t> file_bytes, const RenderSettings& settings,
                   const ImageState::FrameSink& use) {
  return RenderFrame(state, ImageState::CopyFrom(file_bytes), settings, use);
}

Status RenderFrame(ImageState& state, const ImageState::FileFiller& fill, const RenderSettings& settings,
                   const ImageState::FrameSink& use) {
  const ImageState::FrameSink ignore = [](std::span<const uint8_t>) {};
  int32_t brightness_left = settings.brightness_presses;
  int32_t contrast_left = settings.contrast_presses;
  auto presses_left = [&] { return brightness_left != 0 || contrast_left != 0; };

  state.DefaultFilterFlags = settings.switches;
  Status status = state.LoadDisplay(fill, [] {}, presses_left() ? ignore : use);
  if (!status.ok()) return status;

  // One display per press: ApplyTone may raise ContrastStep during a display, and the
  // next press starts from the raised value.
  while (status.ok() && brightness_left != 0) {
    const int32_t direction = brightness_left > 0 ? 1 : -1;
    brightness_left -= direction;
    status = state.RerenderDisplay([&state, direction] { state.StepBrightness(direction); },
                                   presses_left() ? ignore : use);
  }
  while (status.ok() && contrast_left != 0) {
    const int32_t direction = contrast_left > 0 ? 1 : -1;
    contrast_left -= direction;
    status = state.RerenderDisplay([&state, direction] { state.StepContrast(direction); },
                                   presses_left() ? ignore : use);
  }
  return status;
}

namespace {

std::string PgmHeader() {
  return "P5\n" + std::to_string(kLineLength) + " " + std::to_string(kLineCount) + "\n255\n";
}

}  // namespace

PictureBytes FrameToGrey(std::span<const uint8_t> frame) {
  PictureBytes grey;
  if (frame.size() < static_cast<size_t>(kBmpFileBytes)) return grey;
  grey.resize(kPictureSamples);
  // Stored row 0 is the bottom row of the shown picture; the three bytes of a pixel are
  // equal, so the first one is the grey level.
  for (int32_t y = 0; y < kLineCount; ++y) {
    const uint8_t* source = frame.data() + kBmpHeaderBytes + 3 * static_cast<size_t>(kLineCount - 1 - y) * kLineLength;
    uint8_t* target = grey.data() + static_cast<size_t>(y) * kLineLength;
    for (int32_t x = 0; x < kLineLength; ++x) target[x] = source[3 * x];
  }
  return grey;
}

namespace {

// Shared with libpng's callbacks. Trivial members only: libpng leaves its frames by
// longjmp, which must not skip a destructor.
struct PngTarget {
  PictureBytes* out;
  char error[128];
};

void PngWrite(png_structp png, png_bytep data, size_t length) {
  auto* target = static_cast<PngTarget*>(png_get_io_ptr(png));
  bool failed = false;
  try {
    target->out->insert(target->out->end(), data, data + length);
  } catch (...) {
    failed = true;
  }
  if (failed) png_error(png, "out of memory");
}

void PngFlush(png_structp) {}

void PngError(png_structp png, png_const_charp message) {
  auto* target = static_cast<PngTarget*>(png_get_error_ptr(png));
  std::snprintf(target->error, sizeof target->error, "%s", message);
  png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

// No object with a destructor lives in this frame: a libpng error leaves it by longjmp.
bool WritePngRows(png_structp png, png_infop info, png_bytepp rows, PngTarget* target) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_set_write_fn(png, target, PngWrite, PngFlush);
  png_set_IHDR(png, info, kLineLength, kLineCount, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The horizontal difference filter and the fastest deflate level: on Viking pictures
  // this is both smaller and about ten times faster than libpng's adaptive defaults.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_compression_level(png, 1);
  png_set_rows(png, info, rows);
  png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  return true;
}

// The rows of a finished raster (bottom row first, as the frame stores them) in the order
// the picture is shown, top row first.
std::vector<const uint8_t*> ShownRows(std::span<const uint8_t> raster) {
  std::vector<const uint8_t*> rows(kLineCount);
  for (int32_t y = 0; y < kLineCount; ++y) {
    rows[y] = raster.data() + static_cast<size_t>(kLineCount - 1 - y) * kLineLength;
  }
  return rows;
}

// 8-bit grey PNG of the rows, top row first.
Status EncodePng(const std::vector<const uint8_t*>& picture_rows, PictureBytes& png_bytes) {
  png_bytes.clear();
  std::vector<png_bytep> rows(picture_rows.size());
  // libpng's row type is not const, but it only reads the rows it writes out.
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = const_cast<png_bytep>(picture_rows[y]);
  png_bytes.reserve(static_cast<size_t>(kPictureSamples) / 2);

  PngTarget target{&png_bytes, {}};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &target, PngError, PngWarning);
  if (png == nullptr) return Status::Failure("cannot start the PNG encoder (out of memory)");
  png_infop info = png_create_info_struct(png);
  const bool started = info != nullptr;
  const bool written = started && WritePngRows(png, info, rows.data(), &target);
  png_destroy_write_struct(&png, started ? &info : nullptr);
  if (!started) return Status::Failure("cannot start the PNG encoder (out of memory)");
  if (!written) {
    png_bytes.clear();
    return Status::Failure(std::string("PNG encoding failed: ") + target.error);
  }
  return Status::Ok();
}

}  // namespace

ImageState::DisplayOutput DisplayOutputFor(OutputFormat format) {
  // Only a BMP needs the frame; the grey formats take the finished raster directly.
  return format == OutputFormat::kBmp ? ImageState::DisplayOutput::kFrame : ImageState::DisplayOutput::kRaster;
}

Status WriteOutput(OutputFormat format, std::span<const uint8_t> shown, const std::filesystem::path& path) {
  if (format == OutputFormat::kBmp) {
    if (shown.size() < static_cast<size_t>(kBmpFileBytes)) {
      return Status::Failure("internal error: the rendered frame is too short");
    }
    return WriteFileAtomically(path, shown.first(kBmpFileBytes));
  }
  if (shown.size() != static_cast<size_t>(kPictureSamples)) {
    return Status::Failure("internal error: the rendered picture has the wrong size");
  }
  const std::vector<const uint8_t*> rows = ShownRows(shown);
  if (format == OutputFormat::kPgm) {
    // The header and the rows go straight from the raster to the file, without a copy.
    const std::string header = PgmHeader();
    std::vector<std::span<const uint8_t>> pieces;
    pieces.reserve(rows.size() + 1);
    pieces.emplace_back(reinterpret_cast<const uint8_t*>(header.data()), header.size());
    for (const uint8_t* row : rows) pieces.emplace_back(row, static_cast<size_t>(kLineLength));
    return WriteFileAtomically(path, pieces);
  }
  PictureBytes png;
  if (Status status = EncodePng(rows, png); !status.ok()) return status;
  return WriteFileAtomically(path, png);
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

std::vector<std::string> LabelLines(const ImqDecoder& decoder) {
  std::vector<std::string> lines;
  const int32_t count = std::clamp(decoder.LabelLineCount, 0, kLabelLines);
  for (int32_t j = 1; j <= count; ++j) {
    const char* line = decoder.LabelLine(j);
    lines.emplace_back(line, ::strnlen(line, kLabelLineChars));
  }
  return lines;
}

LabelChecksum FindLabelChecksum(const ImqDecoder& decoder) {
  constexpr std::string_view kKey = "CHECKSUM";
  constexpr std::string_view kBlanks = " \t";
  for (const std::string& text : LabelLines(decoder)) {
    std::string_view line = text;
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    if (!line.starts_with('=')) continue;  // a longer keyword, such as CHECKSUM_TYPE
    line.remove_prefix(1);
    line.remove_prefix(std::min(line.find_first_not_of(kBlanks), line.size()));
    line = line.substr(0, line.find_last_not_of(kBlanks) + 1);

    LabelChecksum found;
    const auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), found.value);
    if (line.empty() || ec != std::errc() || end != line.data() + line.size()) {
      found.kind = LabelChecksum::Kind::kUnreadable;
      found.text = std::string(line);
      found.value = 0;
    } else {
      found.kind = LabelChecksum::Kind::kValue;
    }
    return found;
  }
  return {};
}

uint64_t DecodedSampleSum(const ImqDecoder& decoder) {
  const size_t count = std::min(decoder.DecodedImage.size(), static_cast<size_t>(kPictureSamples));
  uint64_t sum = 0;
  for (size_t k = 0; k < count; ++k) sum += decoder.DecodedImage[k];
  return sum;
}

Status DecodeOnly(ImageState& state, std::span<const uint8_t> file_bytes) {
  // A held WorkBuffer would keep the previous file's bytes behind a shorter one.
  state.WorkBuffer.Release();
  Status status = state.PlaceFileBytes(file_bytes);
  if (status.ok()) status = state.DecodeImqFile();
  state.WorkBuffer.Release();
  return status;
}

}  // namespace tessaroy::cli
