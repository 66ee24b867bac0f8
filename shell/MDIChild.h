// The image window: an MDI child that shows the frame at one screen pixel per sample from
// the top-left corner of its client area, with no scroll bars. Its outer size is held
// between 812 x 612 and 832 x 700, so it shows the top-left part of the picture.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QMdiSubWindow>
#include <QWidget>

#include <cstdint>
#include <span>

class TMainForm;

// The image control: paints the picture unscaled at its top-left corner.
class TImage : public QWidget {
  Q_OBJECT
 public:
  explicit TImage(QWidget* parent = nullptr);
  const QImage& Picture() const { return picture_; }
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

  explicit TChild(TMainForm* owner);

  // Keeps the BMP file image that starts `frame` and shows its picture. False, with the
  // window unchanged, when the frame does not hold a complete 24-bit uncompressed BMP.
  bool LoadFrame(std::span<const uint8_t> frame);

  // The BMP file image of the frame shown, byte for byte (Save writes exactly this).
  const QByteArray& FrameBytes() const { return frame_bytes_; }
  // The picture shown, decoded from FrameBytes().
  const QImage& Picture() const { return Image->Picture(); }

  TImage* Image = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  TMainForm* owner_;
  QWidget* client_ = nullptr;
  QByteArray frame_bytes_;
};

// Reads a complete bottom-up 24-bit uncompressed BMP file image from the start of `bytes`
// into `bmp` (exactly the file's bytes) and `picture`, reusing their storage where it fits.
// False, with both unchanged, when the bytes do not hold one.
bool DecodeBmpFrame(std::span<const uint8_t> bytes, QByteArray& bmp, QImage& picture);
