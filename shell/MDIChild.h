// The image window: an MDI child that shows the frame at one screen pixel per sample from
// the top-left corner of its client area, with no scroll bars. Its outer size is held
// between 812 x 612 (less for a picture smaller than that) and 832 x 700, so it shows the
// top-left part of the picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMdiSubWindow>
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

 signals:
  // The window is about to close; the main window puts its commands back to the no-image
  // state.
  void closing();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TImage* Image = nullptr;  // object name "Image"
  QWidget* client_ = nullptr;
  QByteArray frame_bytes_;
};
