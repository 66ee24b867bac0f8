#include "shell/MDIChild.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <QtMath>

#include "render/view_geometry.h"
#include "shell/BmpFrame.h"
#include "shell/Icons.h"

namespace {
// How far one notch of the wheel (120 eighths of a degree) pans, in logical pixels.
constexpr int kWheelNotchPixels = 60;
constexpr int kWheelNotch = 120;
const QPoint kOffPicture(-1, -1);
}  // namespace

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
  // Pointer moves feed the readout; a drag pans, so the hand says so.
  Image->setMouseTracking(true);
  Image->setCursor(Qt::OpenHandCursor);
  Image->installEventFilter(this);
  client_->installEventFilter(this);
  setWidget(client_);
}

bool TChild::LoadFrame(std::span<const uint8_t> frame) {
  QImage& shown = Image->MutablePicture();
  if (!DecodeBmpFrame(frame, frame_bytes_, shown)) return false;
  // One sample per device pixel: at a display scale of 2 the picture takes half as many
  // logical pixels each way.
  const qreal ratio = PictureRatio();
  shown.setDevicePixelRatio(ratio);
  const QSize picture(qCeil(shown.width() / ratio), qCeil(shown.height() / ratio));
  Image->setFixedSize(picture);
  Image->update();
  // Ask for a client area as big as the picture; the size limits cut it to the largest
  // outer size. A picture smaller than the least client area (a Voyager 800 x 800 is
  // narrower) lowers that limit, so no empty strip shows beside it.
  const QSize frame_extra = size() - client_->size();
  setMinimumSize(QSize(kMinOuterWidth, kMinOuterHeight).boundedTo(picture + frame_extra));
  resize(picture + frame_extra);
  // A new frame keeps the view where it was (a switch pans nothing away); a smaller
  // picture may hold it nearer the corner.
  SetPan(pan_);
  return true;
}

qreal TChild::PictureRatio() const { return devicePixelRatioF(); }

void TChild::SetPan(QPoint offset) {
  const QSize picture = Image->size();
  const QSize view = client_->size();
  pan_ = QPoint(tessaroy::ClampPan(offset.x(), picture.width(), view.width()),
                tessaroy::ClampPan(offset.y(), picture.height(), view.height()));
  Image->move(-pan_);
  emit viewMoved();
}

QRect TChild::ViewRect() const {
  const QImage& picture = Picture();
  if (picture.isNull()) return {};
  const qreal ratio = picture.devicePixelRatio();
  const QRect view(QPoint(qFloor(pan_.x() * ratio), qFloor(pan_.y() * ratio)),
                   QSize(qCeil(client_->width() * ratio), qCeil(client_->height() * ratio)));
  return view & picture.rect();
}

void TChild::CenterViewOn(QPoint sample) {
  const qreal ratio = Picture().isNull() ? 1.0 : Picture().devicePixelRatio();
  const QPoint at(qRound(sample.x() / ratio), qRound(sample.y() / ratio));
  SetPan(at - QPoint(client_->width() / 2, client_->height() / 2));
}

QPoint TChild::ShownPixelAt(QPointF position) const {
  const QImage& picture = Picture();
  const qreal ratio = picture.devicePixelRatio();
  const QPoint sample(qFloor(position.x() * ratio), qFloor(position.y() * ratio));
  return picture.rect().contains(sample) ? sample : kOffPicture;
}

bool TChild::eventFilter(QObject* watched, QEvent* event) {
  if (watched == client_) {
    if (event->type() == QEvent::Resize) SetPan(pan_);
    return false;
  }
  if (watched != Image) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      dragging_ = true;
      drag_start_ = mouse->globalPosition();
      drag_start_pan_ = pan_;
      Image->setCursor(Qt::ClosedHandCursor);
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (dragging_) SetPan(drag_start_pan_ - (mouse->globalPosition() - drag_start_).toPoint());
      // The picture may have moved under the pointer.
      emit pointerMoved(ShownPixelAt(Image->mapFromGlobal(mouse->globalPosition())));
      return dragging_;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !dragging_) return false;
      dragging_ = false;
      Image->setCursor(Qt::OpenHandCursor);
      return true;
    }
    case QEvent::Leave:
      emit pointerMoved(kOffPicture);
      return false;
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      QPoint delta = wheel->pixelDelta();
      if (delta.isNull()) delta = wheel->angleDelta() * kWheelNotchPixels / kWheelNotch;
      // Shift turns the wheel across; a wheel that already turns across stays so.
      if (wheel->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y() != 0 ? delta.y() : delta.x(), 0);
      SetPan(pan_ - delta);
      emit pointerMoved(ShownPixelAt(Image->mapFromGlobal(wheel->globalPosition())));
      return true;
    }
    default:
      return false;
  }
}

void TChild::closeEvent(QCloseEvent* event) {
  emit closing();
  QMdiSubWindow::closeEvent(event);
}
