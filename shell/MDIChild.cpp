#include "shell/MDIChild.h"

#include <QCloseEvent>
#include <QPainter>

#include "shell/BmpFrame.h"
#include "shell/Icons.h"

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (picture_.isNull()) {
    painter.fillRect(rect(), palette().window());
    return;
  }
  // One screen pixel per sample from the top-left corner; nothing is scaled.
  painter.drawImage(QPoint(0, 0), picture_);
}

TChild::TChild() {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Child");
  setWindowIcon(AppIcon());
  setMinimumSize(kMinOuterWidth, kMinOuterHeight);
  setMaximumSize(kMaxOuterWidth, kMaxOuterHeight);
  // The client area clips the picture: no layout ties its size to the picture's, so the
  // window never grows scroll bars or past its limits.
  client_ = new QWidget(this);
  client_->setMinimumSize(0, 0);
  Image = new TImage(client_);
  Image->setObjectName("Image");
  Image->move(0, 0);
  setWidget(client_);
}

bool TChild::LoadFrame(std::span<const uint8_t> frame) {
  if (!DecodeBmpFrame(frame, frame_bytes_, Image->MutablePicture())) return false;
  const QSize picture = Image->Picture().size();
  Image->setFixedSize(picture);
  Image->update();
  // Ask for a client area as big as the picture; the size limits cut it to the largest
  // outer size. A picture smaller than the least client area (a Voyager 800 x 800 is
  // narrower) lowers that limit, so no empty strip shows beside it.
  const QSize frame_extra = size() - client_->size();
  setMinimumSize(QSize(kMinOuterWidth, kMinOuterHeight).boundedTo(picture + frame_extra));
  resize(picture + frame_extra);
  return true;
}

void TChild::closeEvent(QCloseEvent* event) {
  emit closing();
  QMdiSubWindow::closeEvent(event);
}
