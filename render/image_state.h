// The state of the one picture being viewed and the render pipeline that turns it into a
// frame: a grey raster to show, or the 24-bit BMP file image to save and print.
//
// ImageState holds a decoded Picture (decode/picture.h) with the switches, the
// adjustments, the despeckle thresholds, the stretch points, the display scale and the
// display buffers. The stages are members without arguments that work in place on
// WorkBuffer; RenderPipeline runs them in order. A display operation holds WorkBuffer and FrameBuffer only while it
// runs (see DisplayBuffers).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "decode/heap_block.h"
#include "decode/picture.h"
#include "decode/status.h"
#include "render/scale.h"

namespace tessaroy {

// Entries of FilterFlags and DefaultFilterFlags, in their fixed order.
enum FilterIndex : int {
  Stretch = 0,
  Despeckle,
  Flip,
  Rotate,
  Invert,
  Half,
  Quarter,
  MissingLines,
  kFilterCount
};
using FilterSwitches = std::array<int32_t, kFilterCount>;

// Grey levels that one step of StretchOffsetStep takes off a stretched sample.
inline constexpr int32_t kStretchOffsetLevels = 20;
// Grey level of the field around the half and quarter views.
inline constexpr uint8_t kReducedViewBackground = 160;
// One press of "Brightness Up" or "Brightness Down".
inline constexpr int32_t kBrightnessStep = 20;
// Thresholds of DespeckleFine, both blocks.
inline constexpr uint8_t kFineDespeckleThreshold = 5;
// Thresholds of DespeckleStrong, both blocks, as opening a file sets them.
inline constexpr uint8_t kLoadDespeckleThreshold = 10;

// What the tone stage does to a level v: v x multiplier (v / 2, rounded to even, when the
// multiplier is 0), then + add, clamped to 0..255. From the switches, the stretch numbers
// and the adjustments as a display leaves them (ApplyTone raises a ContrastStep below
// -gain to -gain, so the multiplier is never negative). 64-bit: the adjustments have no
// bound, and no press count may overflow.
struct ToneLine {
  int64_t multiplier = 1;
  int64_t add = 0;
};
ToneLine ToneLineOf(bool stretch, int32_t stretch_gain, int32_t stretch_offset_step, int32_t contrast_step,
                    int32_t brightness_offset);

// The BMP header's ten size bytes of a width x height frame: file size (3), width (2),
// height (2), pixel-data size (3), each least significant byte first.
std::array<uint8_t, 10> BmpSizeBytesOf(int32_t width, int32_t height);

class ImageState {
 public:
  ImageState() = default;
  ImageState(const ImageState&) = delete;
  ImageState& operator=(const ImageState&) = delete;

  // ---- The picture ------------------------------------------------------------------

  // Takes `picture` as the one to display: its size, the BMP size bytes and the despeckle
  // window follow from it, and the stretch points from its histogram. Null is ignored.
  void Show(std::shared_ptr<const Picture> picture);
  // The picture shown; null before the first.
  const std::shared_ptr<const Picture>& picture() const { return picture_; }

  // Returns the stretch points and the picture to what a new state starts with: what a
  // picture leaves for the next (a stretch point no grey level reaches keeps the last
  // picture's) is then forgotten. The viewer never calls this.
  void ResetCarryOver();

  int32_t ImageWidth = 0;
  int32_t ImageHeight = 0;
  // The ten size bytes of the BMP header (BmpSizeBytesOf the picture's size).
  std::array<uint8_t, 10> BmpSizeBytes{};
  // The despeckle window: the samples whose eight neighbours all lie inside the picture.
  int32_t DespeckleFirstSample = 0;
  int32_t DespeckleLastSample = 0;

  // ---- Stretch statistics, from the picture's histogram -----------------------------

  int32_t LowestCountedValue = 0;
  int32_t LowerQuartile = 0;
  int32_t UpperQuartile = 0;
  int32_t StretchGain = 0;
  int32_t StretchOffsetStep = 0;
  // Sets the five from the picture's histogram (Show calls it).
  void ComputeAutoStretch();

  // The display operation's raster: a copy of the picture that the stages change in
  // place. Obtained and released by the display operations.
  HeapBlock WorkBuffer{kRasterBytes};

  // ---- Switches and adjustments -----------------------------------------------------

  FilterSwitches FilterFlags{};         // what the stages read
  FilterSwitches DefaultFilterFlags{};  // what every load starts from (the Options menu)
  int32_t BrightnessOffset = 0;         // steps of 20
  int32_t ContrastStep = 0;             // steps of 1; ApplyTone may raise it
  uint8_t DespeckleBrightThreshold = 0;  // set by PrepareLoad
  uint8_t DespeckleDarkThreshold = 0;

  // What opening a file sets before its load: both despeckle thresholds. A state that
  // never ran it despeckles with thresholds of 0.
  void PrepareLoad() {
    DespeckleBrightThreshold = kLoadDespeckleThreshold;
    DespeckleDarkThreshold = kLoadDespeckleThreshold;
  }

  // ---- Display scale ----------------------------------------------------------------

  // A scale function and limits (render/scale.h) that take the place of the stretch, the
  // brightness and the contrast while set: the Stretch switch and both adjustments are
  // then kept but not applied. None by default; the display operations keep it from one
  // picture to the next. Its stage maps the samples once the fill and both despeckle
  // passes have run; invert and the reduced views follow it, and the flip and the turn
  // change no limit it finds.
  std::optional<DisplayScale> Scale;
  // The limits the last display with a scale found, in grey levels.
  LevelRange ScaleLevels;

  HeapBlock FrameBuffer{kFrameBufferBytes};

  // What the display operations hand to `show`: the BMP frame (what the viewer shows and
  // saves), or for callers that need no BMP file only the finished raster: the first
  // ImageWidth x ImageHeight samples of WorkBuffer, the bottom row of the shown picture
  // first, as the frame stores them. With kRaster FrameBuffer is not obtained and the BMP
  // writers do nothing; every other effect of the operations is the same.
  // kRasterAnyOrder is kRaster for a caller that writes the rows in whichever order it
  // wants: the rows may be left top row first (RasterTopRowFirst says so), which saves the
  // reversal FlipRows makes for the bottom-up frame wherever no later stage depends on the
  // rows' order (no despeckle, no reduced view).
  enum class DisplayOutput { kFrame, kRaster, kRasterAnyOrder };
  DisplayOutput display_output = DisplayOutput::kFrame;
  bool HandsOverRaster() const { return display_output != DisplayOutput::kFrame; }
  // After a display: whether the raster handed over has the shown picture's top row first.
  bool RasterTopRowFirst = false;

  // ---- The pipeline -----------------------------------------------------------------

  void RestoreWorkBuffer();
  void RenderPipeline();

  // The stages work in place on the first ImageWidth x ImageHeight samples of WorkBuffer,
  // for any size that fits it; they do nothing while WorkBuffer is not held or the size
  // does not fit (and the BMP writers, while FrameBuffer is not held or too small).
  void FillMissingPixels();
  void FlipRows();  // reverses the rows when Flip is off: the BMP frame is bottom-up
  void RotateHalfTurn();
  void DespeckleStrong();
  void ApplyTone();
  void DespeckleFine();
  // Scale's table over WorkBuffer; sets ScaleLevels. Nothing without a scale.
  void ApplyDisplayScale();
  void InvertLevels();
  // Throws std::bad_alloc, with WorkBuffer unchanged, when its temporary copy cannot be
  // obtained; the display operations turn that into a Status.
  void ReduceView();
  void WriteBmpHeader();
  void WriteBmpPixels();

  // ---- Display operations -----------------------------------------------------------
  //
  // Each obtains WorkBuffer and FrameBuffer zero-filled, runs its steps and releases both
  // on every way out. The finished frame (all kFrameBufferBytes of FrameBuffer, the BMP
  // file image in its first BmpFileSize(ImageWidth, ImageHeight): kBmpFileBytes for the
  // classic picture), or the raster (see DisplayOutput), is handed to `show` before the
  // release; `show` copies what it keeps.

  using FrameSink = std::function<void(std::span<const uint8_t> frame)>;
  using Step = std::function<void()>;

  // Load: Show(picture), its samples into WorkBuffer, `after_decode` (the caller's own
  // steps, such as listing the label), DefaultFilterFlags into FilterFlags, both
  // adjustments 0, RenderPipeline, `show`. A null picture fails, and the state keeps the
  // one it had.
  Status LoadDisplay(std::shared_ptr<const Picture> picture, const Step& after_decode, const FrameSink& show);
  // Toolbar change: RestoreWorkBuffer, `change` (toggles a switch or steps an
  // adjustment), RenderPipeline, `show`.
  Status RerenderDisplay(const Step& change, const FrameSink& show);
  // "Original Image": every switch and both adjustments 0, then only FlipRows and the
  // BMP writers. DefaultFilterFlags stay.
  Status OriginalImageDisplay(const FrameSink& show);

  // Convenience for the display operations' callers.
  void ToggleFilter(FilterIndex which) { FilterFlags[which] = FilterFlags[which] != 0 ? 0 : 1; }
  // N presses of the brightness or contrast buttons (negative: the Down button). The sum
  // stops at the int32 limits instead of wrapping.
  void StepBrightness(int32_t presses);
  void StepContrast(int32_t presses);

  // Ok when a picture is shown and its size fits WorkBuffer and FrameBuffer; the display
  // operations check this before they render.
  Status CheckRenderable() const;
  // All of FrameBuffer while it is held (empty otherwise): what the display operations
  // hand to their FrameSink with DisplayOutput::kFrame.
  std::span<const uint8_t> Frame() const;
  // The picture's samples in WorkBuffer while it is held and the size fits (empty
  // otherwise): what they hand over with DisplayOutput::kRaster.
  std::span<const uint8_t> Raster() const;

 private:
  // Runs one display operation: refuses to start inside another (a sink or step that
  // starts a display would release the buffers under it) and turns anything thrown into
  // a Status.
  template <typename Body>
  Status RunDisplay(Body&& body) noexcept;
  bool display_running_ = false;
  std::shared_ptr<const Picture> picture_;
  // Frame() or Raster(), as display_output says.
  std::span<const uint8_t> Shown() const;

  // One despeckle pass over the window: a sample changes when at least `min_count` of its
  // eight neighbours lie more than `bright` below it (or `dark` above it).
  void DespecklePass(uint8_t bright, uint8_t dark, int min_count);
};

// Holds both heap buffers of one display operation: obtained zero-filled on construction,
// released on destruction, whatever way the operation ends.
class DisplayBuffers {
 public:
  explicit DisplayBuffers(ImageState& state) noexcept;
  ~DisplayBuffers();
  DisplayBuffers(const DisplayBuffers&) = delete;
  DisplayBuffers& operator=(const DisplayBuffers&) = delete;

  // False when either buffer could not be obtained.
  bool ok() const noexcept { return ok_; }

 private:
  ImageState& state_;
  bool ok_ = false;
};

}  // namespace tessaroy
