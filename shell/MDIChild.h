// The image window: an MDI child that shows the frame at one screen pixel per sample from
// the top-left corner of its client area, with no scroll bars. Its outer size is held
// between 812 x 612 (less for a picture smaller than that) and 832 x 700, so it shows the
// top-left part of the picture until the user pans: a drag with the left button, the wheel
// (Shift and the wheel across) or the arrow keys move the picture inside the window, up to
// its edges. Maximized in the main window, it takes all the room the area has.
//
// Beside the designed 1:1 view, a zoom: Fit shows the whole picture in the part of the
// window on screen, smoothly scaled; 2x, 4x and 8x draw each shown pixel as N x N device
// pixels. Ctrl and the wheel zoom about the pointer.
//
// One sample is one device pixel at any display scale: the shown image carries the
// screen's device pixel ratio, so the window's sizes and the pan are in the logical pixels
// of the widgets, and a logical pixel holds devicePixelRatio samples at 1:1. The picture is
// drawn from a whole device pixel (the image control's corner, rounded), each shown pixel
// a block of whole device pixels at the whole zooms; the readout names the shown pixel
// drawn on the device pixel under the pointer, so it is exact at a display scale of 1.5
// and with the window at any offset.
//
// The pan is held to what is visible of the client area, not to the client area itself: a
// window that reaches past the MDI area (a small main window, docks open) can still bring
// every line and sample of the picture into view.
#pragma once

class QTimer;

#include <QByteArray>
#include <QImage>
#include <QMdiSubWindow>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSizeF>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

#include "render/frame.h"

// The image control: the picture at the zoom's scale, drawn from its top-left corner.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  const QImage& Picture() const { return picture_; }
  // Shows `picture` from now on; a smooth copy is made again when next painted.
  void SetPicture(QImage picture);
  // Device pixels per shown pixel, each way: (1, 1) is the designed view. With `smooth`,
  // the picture is drawn smoothly scaled (Fit); otherwise each pixel is a block.
  void SetScale(QSizeF scale, bool smooth);
  QSizeF Scale() const { return scale_; }
  // The device pixel of the top-level window's surface where the picture's top-left corner
  // is drawn: the control's corner in device pixels, rounded.
  QPoint DeviceOrigin() const;
  // The shown pixel drawn on device pixel `device` of the top-level window's surface (the
  // one whose middle it covers), or (-1, -1) off the picture.
  QPoint PixelAtDevice(QPoint device) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage picture_;
  QSizeF scale_{1.0, 1.0};
  bool smooth_ = false;
  QImage scaled_;  // the smooth copy for Fit, made at first paint
};

class TChild : public QMdiSubWindow {
  Q_OBJECT
 public:
  static constexpr int kMinOuterWidth = 812;
  static constexpr int kMinOuterHeight = 612;
  static constexpr int kMaxOuterWidth = 832;
  static constexpr int kMaxOuterHeight = 700;

  // The zoom: kZoomFit, or device pixels per shown pixel (1 is the designed view).
  static constexpr int kZoomFit = 0;
  static constexpr std::array<int, 4> kZoomSteps = {1, 2, 4, 8};

  // Without a parent: the MDI area takes the window when it is added.
  TChild();

  // Keeps `frame` and shows it. False, with the window unchanged, when the frame is empty
  // or its pixels do not fill its size.
  bool LoadFrame(tessaroy::Frame frame);

  // The frame shown; null before the first.
  const std::shared_ptr<const tessaroy::Frame>& ShownFrame() const { return frame_; }
  // The 24-bit BMP file image of the frame shown, made now (what Save writes); empty
  // without a frame.
  QByteArray FrameBytes() const;
  // The picture shown: a grey image over the frame's own pixels (no copy).
  const QImage& Picture() const { return Image->Picture(); }

  // ---- Blink ------------------------------------------------------------------------

  // Keeps `frame` as the second picture of a blink: it must have the shown frame's size.
  // False, with nothing kept, when it has not. A new frame (LoadFrame) forgets it.
  bool SetBlinkFrame(tessaroy::Frame frame);
  // Shows the second picture (true) or the frame's own (false) in place, the view
  // unchanged. Without a second picture, the frame's own.
  void ShowBlinkFrame(bool second);
  bool ShowsBlinkFrame() const { return shows_blink_; }

  // ---- The view onto the picture ----------------------------------------------------

  // How far the view is panned from the picture's top-left corner, in logical pixels.
  QPoint Pan() const { return pan_; }
  // Pans to `offset`, held so that what is visible of the view stays on the picture.
  void SetPan(QPoint offset);
  // Back to the top-left corner, as every load starts.
  void ResetView() { SetPan(QPoint(0, 0)); }
  // The part of the picture in view and on screen, in shown pixels.
  QRect ViewRect() const;
  // Pans so that the visible view is centred on shown pixel `sample` (as near as the
  // edges allow).
  void CenterViewOn(QPoint sample);
  // What of the client area is on screen: inside the MDI area's viewport. In the client
  // area's coordinates.
  QRect VisibleClientRect() const;

  int Zoom() const { return zoom_; }
  // Sets the zoom, keeping the shown pixel under client point `about` (logical) where it
  // was; without one, the centre of the visible view.
  void SetZoom(int zoom);
  void SetZoomAbout(int zoom, QPointF about);
  // The next step up or down (from Fit, the first step past its scale).
  void ZoomIn();
  void ZoomOut();

 signals:
  // The window is about to close; the main window puts its commands back to the no-image
  // state.
  void closing();
  // The view moved (a pan, a new frame, a resize, a zoom).
  void viewMoved();
  // The pointer is over shown pixel `sample` (column, row of the shown picture), or has
  // left the picture: (-1, -1).
  void pointerMoved(QPoint sample);
  // The zoom changed (kZoomFit or a step).
  void zoomChanged(int zoom);

 public:
  // The shown pixel under the pointer now, for the current picture and view, or (-1, -1)
  // when the pointer is not on the picture: what a still pointer points at after a pan, a
  // zoom, a new frame or a new window size.
  QPoint PixelUnderPointer() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Point `in_image` of the image control in global logical pixels, unrounded.
  QPointF GlobalOf(QPointF in_image) const;
  // The device pixel ratio the picture is drawn at: the screen's.
  qreal PictureRatio() const;
  // The zoom one step up (+1) or down (-1) from the present one; the same at either end.
  int StepZoom(int direction) const;
  // Sizes the image control for the zoom and the visible view, then holds the pan.
  void ApplyZoom();
  // The designed size limits, or none while maximized. While the main window is as large
  // as it gets (maximized, full screen) and its area is smaller than them, the area's size
  // bounds them too, and the window is kept whole inside it: a dense screen or an open
  // dock then hides none of its frame and title buttons.
  void ApplySizeLimits();
  // The room the window may take: the area's size while the main window is as large as it
  // gets, any size otherwise.
  QSize Room() const;
  // Watches the MDI area's viewport, whose size and the window's place in it decide what
  // of the client area is visible.
  void WatchArea();
  // What is visible changed: Fit fits again, any other zoom holds the pan.
  void VisibleChanged();
  // The arrow keys: a step, or with Shift a screenful. True when the key was one of them.
  bool PanByKey(int key, Qt::KeyboardModifiers modifiers);
  // Tab (forward) or Shift+Tab: the focus to the next widget of the main window outside
  // the image window, if there is one.
  void LeaveByTab(bool forward);

  TImage* Image = nullptr;  // object name "Image"
  QWidget* client_ = nullptr;
  QWidget* watched_viewport_ = nullptr;
  QWidget* watched_top_ = nullptr;
  QTimer* settle_timer_ = nullptr;
  std::shared_ptr<const tessaroy::Frame> frame_;
  QImage own_picture_;    // the frame's picture while a blink frame is kept
  QImage blink_picture_;  // the second picture of a blink; null without one
  bool shows_blink_ = false;
  QPoint pan_;
  QSize least_outer_{kMinOuterWidth, kMinOuterHeight};  // the lower size limit for the picture shown
  QSize size_before_room_;  // the size before the area held the window smaller, while it does
  int zoom_ = 1;
  // A drag with the left button: where it started, and the pan then.
  bool dragging_ = false;
  QPointF drag_start_;
  QPoint drag_start_pan_;
  // Where the last pointer event over the image control put the pointer (global, logical
  // pixels), while it is over the control; where the window system cannot say where the
  // pointer is, a still pointer is taken to be there.
  std::optional<QPointF> pointer_global_;
};
