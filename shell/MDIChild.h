// The image window: an MDI child that shows the frame at one screen pixel per sample from
// the top-left corner of its client area, with no scroll bars. Its outer size is held
// between 812 x 612 (less for a picture smaller than that) and 832 x 700, so it shows the
// top-left part of the picture until the user pans: a drag with the left button, the wheel
// (Shift and the wheel across) move the picture inside the window, up to its edges.
//
// One sample is one device pixel at any display scale: the shown image carries the
// screen's device pixel ratio, so the window's sizes and the pan are in the logical pixels
// of the widgets, and a logical pixel holds devicePixelRatio samples.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMdiSubWindow>
#include <QPoint>
#include <QRect>
#include <QWidget>

#include <cstdint>
#include <span>

// The image control: paints the picture unscaled at its top-left corner.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  const QImage& Picture() const { return picture_; }
  // For the image window, which decodes each frame into the storage of the one before.
  QImage& MutablePicture() { return picture_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
};

class TChild : public QMdiSubWindow {
  Q_OBJECT
 public:
  static constexpr int kMinOuterWidth = 812;
  static constexpr int kMinOuterHeight = 612;
  static constexpr int kMaxOuterWidth = 832;
  static constexpr int kMaxOuterHeight = 700;

  // Without a parent: the MDI area takes the window when it is added.
  TChild();

  // Keeps the BMP file image that starts `frame` and shows its picture. False, with the
  // window unchanged, when the frame does not hold a complete 24-bit uncompressed BMP.
  bool LoadFrame(std::span<const uint8_t> frame);

  // The BMP file image of the frame shown, byte for byte (Save writes exactly this).
  const QByteArray& FrameBytes() const { return frame_bytes_; }
  // The picture shown, decoded from FrameBytes().
  const QImage& Picture() const { return Image->Picture(); }

  // ---- The view onto the picture ----------------------------------------------------

  // How far the view is panned from the picture's top-left corner, in logical pixels.
  QPoint Pan() const { return pan_; }
  // Pans to `offset`, held so that the view stays on the picture.
  void SetPan(QPoint offset);
  // Back to the top-left corner, as every load starts.
  void ResetView() { SetPan(QPoint(0, 0)); }
  // The part of the picture in view, in samples.
  QRect ViewRect() const;
  // Pans so that the view is centred on `sample` (as near as the edges allow).
  void CenterViewOn(QPoint sample);

 signals:
  // The window is about to close; the main window puts its commands back to the no-image
  // state.
  void closing();
  // The view moved (a pan, a new frame, a resize).
  void viewMoved();
  // The pointer is over shown sample `sample` (column, row of the shown picture), or has
  // left the picture: (-1, -1).
  void pointerMoved(QPoint sample);

 protected:
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // The pixel of the shown picture (not a file sample: the picture may be flipped, turned
  // or reduced) under `position` of the image control, or (-1, -1).
  QPoint ShownPixelAt(QPointF position) const;
  // The device pixel ratio the picture is drawn at: the screen's.
  qreal PictureRatio() const;

  TImage* Image = nullptr;  // object name "Image"
  QWidget* client_ = nullptr;
  QByteArray frame_bytes_;
  QPoint pan_;
  // A drag with the left button: where it started, and the pan then.
  bool dragging_ = false;
  QPointF drag_start_;
  QPoint drag_start_pan_;
};
