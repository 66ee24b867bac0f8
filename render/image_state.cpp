/*
 * Takes one display of the held picture from start to finish: an operation obtains the buffers,
 * copies the decoded samples into WorkBuffer, lets the stages change that copy in place and hands
 * the result to the sink before the buffers go. The picture itself is const, so a rerender starts
 * again from the same decoded samples, with the switches and adjustments kept in the state. The
 * three display operations share RunDisplay and differ in which settings they reset and which
 * stages they run. What the sink receives points into a buffer released right afterwards.
 */
#include "render/image_state.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "render/raster.h"
#include "render/view_geometry.h"

namespace tessaroy {

namespace {
// Why a display operation could not start.
constexpr char kNoDisplayBuffers[] = "there is not enough memory for the display buffers";
}  // namespace

DisplayBuffers::DisplayBuffers(ImageState& state) noexcept : state_(state) {
  const bool work = state_.WorkBuffer.Obtain();
  // In the raster modes the short circuit skips FrameBuffer and still counts as success, so ok()
  // then depends on WorkBuffer alone.
  const bool frame = state_.HandsOverRaster() || state_.FrameBuffer.Obtain();
  ok_ = work && frame;
}

DisplayBuffers::~DisplayBuffers() {
  state_.WorkBuffer.Release();
  state_.FrameBuffer.Release();
}

std::array<uint8_t, 10> BmpSizeBytesOf(int32_t width, int32_t height) {
  const auto file = static_cast<uint32_t>(BmpFileSize(width, height));
  const auto pixels = static_cast<uint32_t>(file - kBmpHeaderBytes);
  const auto w = static_cast<uint32_t>(width);
  const auto h = static_cast<uint32_t>(height);
  // Takes byte i of v, counted from the least significant: width 800 is 0x320 and is stored as
  // 0x20, 0x03.
  const auto byte = [](uint32_t v, int i) { return static_cast<uint8_t>(v >> (8 * i)); };
  return {byte(file, 0), byte(file, 1), byte(file, 2), byte(w, 0), byte(w, 1),
          byte(h, 0),    byte(h, 1),    byte(pixels, 0), byte(pixels, 1), byte(pixels, 2)};
}

void ImageState::Show(std::shared_ptr<const Picture> picture) {
  if (picture == nullptr) return;
  picture_ = std::move(picture);
  ImageWidth = picture_->width;
  ImageHeight = picture_->height;
  BmpSizeBytes = BmpSizeBytesOf(ImageWidth, ImageHeight);
  DespeckleFirstSample = 2 * ImageWidth + 1;
  DespeckleLastSample = (ImageHeight - 1) * ImageWidth - 3;
  ComputeAutoStretch();
}

// Switches, adjustments, thresholds and Scale stay as they are. Until the next Show,
// CheckRenderable fails because picture_ is null.
void ImageState::ResetCarryOver() {
  picture_.reset();
  ImageWidth = 0;
  ImageHeight = 0;
  BmpSizeBytes.fill(0);
  DespeckleFirstSample = 0;
  DespeckleLastSample = 0;
  LowestCountedValue = 0;
  LowerQuartile = 0;
  UpperQuartile = 0;
  StretchGain = 0;
  StretchOffsetStep = 0;
}

void ImageState::RestoreWorkBuffer() {
  if (!WorkBuffer.held()) return;
  size_t copied = 0;
  if (picture_ != nullptr) {
    copied = std::min(picture_->samples.size(), WorkBuffer.size());
    if (copied > 0) std::memcpy(WorkBuffer.data(), picture_->samples.data(), copied);
  }
  // Clears whatever the copy did not cover, so a short picture, or none, leaves no samples of an
  // earlier state behind.
  std::memset(WorkBuffer.data() + copied, 0, WorkBuffer.size() - copied);
}

void ImageState::RenderPipeline() {
  FillMissingPixels();
  // Rows in file order are the shown picture's top row first while Flip is off.
  RasterTopRowFirst = display_output == DisplayOutput::kRasterAnyOrder && FilterFlags[Flip] == 0 &&
                      FilterFlags[Despeckle] != 1 && ReductionFactor(FilterFlags) == 1;
  if (!RasterTopRowFirst) FlipRows();
  RotateHalfTurn();
  // A despeckle pass visits samples in index order and reads neighbours it has already changed, so
  // its result depends on the row order. It has to stay behind the flip and the turn.
  DespeckleStrong();
  if (Scale) {
    // The scale maps the corrected samples: both despeckle passes come first.
    DespeckleFine();
    ApplyDisplayScale();
  } else {
    // Without a scale the fine pass judges toned levels: neighbours 4 apart become 8 apart under a
    // multiplier of 2 and then exceed its threshold of 5.
    ApplyTone();
    DespeckleFine();
  }
  InvertLevels();
  ReduceView();
  WriteBmpHeader();
  WriteBmpPixels();
}

Status ImageState::CheckRenderable() const {
  if (picture_ == nullptr) return Status::Failure("no picture has been decoded yet");
  const int32_t samples = raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size());
  if (samples == 0 || BmpFileSize(ImageWidth, ImageHeight) > kFrameBufferBytes) {
    return Status::Failure("the picture's size (" + std::to_string(ImageWidth) + " x " +
                           std::to_string(ImageHeight) + ") does not fit the display buffers");
  }
  return Status::Ok();
}

// The operation's DisplayBuffers live inside `body`, so they are released before this
// returns, however the body ends.
template <typename Body>
Status ImageState::RunDisplay(Body&& body) noexcept {
  // A refused call returns before `done` exists, so it cannot clear the flag of the display that
  // is still running.
  if (display_running_) return Status::Failure("another display of this picture is still running");
  display_running_ = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{display_running_};
  try {
    return body();
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so its handler must come first to give this message.
    return Status::Failure("there is not enough memory to display the picture");
  } catch (const std::exception& e) {
    return Status::Failure(std::string("the display stopped: ") + e.what());
  } catch (...) {
    return Status::Failure("the display stopped on an unknown failure");
  }
}

std::span<const uint8_t> ImageState::Frame() const {
  return {FrameBuffer.data(), FrameBuffer.held() ? FrameBuffer.size() : 0};
}

std::span<const uint8_t> ImageState::Raster() const {
  if (!WorkBuffer.held()) return {};
  return {WorkBuffer.data(), static_cast<size_t>(raster::PictureSamples(ImageWidth, ImageHeight, WorkBuffer.size()))};
}

std::span<const uint8_t> ImageState::Shown() const {
  return HandsOverRaster() ? Raster() : Frame();
}

Status ImageState::LoadDisplay(std::shared_ptr<const Picture> picture, const Step& after_decode,
                               const FrameSink& show) {
  return RunDisplay([&]() -> Status {
    if (picture == nullptr) return Status::Failure("no picture has been decoded yet");
    DisplayBuffers buffers(*this);
    if (!buffers.ok()) return Status::Failure(kNoDisplayBuffers);
    // From here on the new picture belongs to the state, even when a later step throws or the size
    // turns out not to fit.
    Show(std::move(picture));
    RestoreWorkBuffer();
    if (after_decode) after_decode();
    // Set after `after_decode`, so a step that changes DefaultFilterFlags affects this display,
    // while one that changes FilterFlags is overwritten.
    FilterFlags = DefaultFilterFlags;
    BrightnessOffset = 0;
    ContrastStep = 0;
    if (Status fits = CheckRenderable(); !fits.ok()) return fits;
    RenderPipeline();
    if (show) show(Shown());
    return Status::Ok();
  });
}

Status ImageState::RerenderDisplay(const Step& change, const FrameSink& show) {
  return RunDisplay([&]() -> Status {
    DisplayBuffers buffers(*this);
    if (!buffers.ok()) return Status::Failure(kNoDisplayBuffers);
    // Checked before `change` runs, so a toggle or button press is not applied when there is
    // nothing to render.
    if (Status fits = CheckRenderable(); !fits.ok()) return fits;
    RestoreWorkBuffer();
    if (change) change();
    // The change may only touch switches and adjustments, but check again rather than trust it.
    if (Status fits = CheckRenderable(); !fits.ok()) return fits;
    RenderPipeline();
    if (show) show(Shown());
    return Status::Ok();
  });
}

Status ImageState::OriginalImageDisplay(const FrameSink& show) {
  return RunDisplay([&]() -> Status {
    DisplayBuffers buffers(*this);
    if (!buffers.ok()) return Status::Failure(kNoDisplayBuffers);
    if (Status fits = CheckRenderable(); !fits.ok()) return fits;
    RestoreWorkBuffer();
    // These zeros outlast the display: a later RerenderDisplay starts from them, not from the
    // switches set before.
    FilterFlags.fill(0);
    BrightnessOffset = 0;
    ContrastStep = 0;
    RasterTopRowFirst = false;
    FlipRows();
    WriteBmpHeader();
    WriteBmpPixels();
    if (show) show(Shown());
    return Status::Ok();
  });
}

namespace {
int32_t SaturatingAdd(int32_t value, int64_t delta) {
  // The sum is formed in 64 bits and then clamped: 2147483640 + 20 gives 2147483647.
  const int64_t sum = int64_t{value} + delta;
  return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}
}  // namespace

void ImageState::StepBrightness(int32_t presses) {
  BrightnessOffset = SaturatingAdd(BrightnessOffset, int64_t{presses} * kBrightnessStep);
}

void ImageState::StepContrast(int32_t presses) { ContrastStep = SaturatingAdd(ContrastStep, presses); }

}  // namespace tessaroy
