#include "shell/MDIChild.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QtMath>

#include <algorithm>
#include <cmath>

#include "render/view_geometry.h"
#include "shell/Icons.h"
#include "shell/PointerPlace.h"

namespace {
// How far one notch of the wheel (120 eighths of a degree) pans, in logical pixels; an
// arrow key pans as far.
constexpr int kWheelNotchPixels = 60;
constexpr int kWheelNotch = 120;
const QPoint kOffPicture(-1, -1);

// A grey image over the pixels of `frame`, which it keeps alive for as long as the image
// or any copy of it is; null for an empty frame. Read-only: painting on it would copy.
QImage ImageOver(const std::shared_ptr<const tessaroy::Frame>& frame) {
  if (frame == nullptr || frame->width <= 0 || frame->height <= 0 ||
      frame->pixels.size() != size_t(frame->width) * size_t(frame->height)) {
    return {};
  }
  using Kept = std::shared_ptr<const tessaroy::Frame>;
  auto* kept = new Kept(frame);
  QImage image(frame->pixels.data(), frame->width, frame->height, frame->width, QImage::Format_Grayscale8,
               [](void* info) { delete static_cast<Kept*>(info); }, kept);
  // A null image never took the frame.
  if (image.isNull()) delete kept;
  return image;
}

}  // namespace

TImage::TImage(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void TImage::SetPicture(QImage picture) {
  picture_ = std::move(picture);
  scaled_ = QImage();
}

void TImage::SetScale(QSizeF scale, bool smooth) {
  if (scale == scale_ && smooth == smooth_) return;
  scale_ = scale;
  smooth_ = smooth;
  scaled_ = QImage();
  update();
}

QPoint TImage::DeviceOrigin() const {
  const QPointF corner = QPointF(mapTo(window(), QPoint(0, 0))) * devicePixelRatioF();
  return QPoint(qFloor(corner.x() + 0.5), qFloor(corner.y() + 0.5));
}

QPoint TImage::PixelAtDevice(QPoint device) const {
  const QPoint in_picture = device - DeviceOrigin();
  // The shown pixel whose drawing covers the device pixel's middle.
  const QPoint shown(qFloor((in_picture.x() + 0.5) / scale_.width()), qFloor((in_picture.y() + 0.5) / scale_.height()));
  return picture_.rect().contains(shown) ? shown : kOffPicture;
}

void TImage::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  painter.fillRect(event->rect(), palette().window());
  if (picture_.isNull()) return;
  // Drawn in device pixels from a whole one: the control's corner lies between two device
  // pixels wherever its logical place times the display scale is not whole (a scale of
  // 1.5), and the picture then starts at the rounded one, as DeviceOrigin says. From here
  // on the painter's units are device pixels from that corner.
  const QTransform device = painter.deviceTransform();
  const QPointF corner = device.map(QPointF(0, 0));
  const QPoint origin(qFloor(corner.x() + 0.5), qFloor(corner.y() + 0.5));
  const QRect asked = device.mapRect(QRectF(event->rect())).toAlignedRect().translated(-origin);
  painter.setWorldTransform(QTransform::fromTranslate(origin.x(), origin.y()) * device.inverted());
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  if (smooth_) {
    const QSize target(qRound(picture_.width() * scale_.width()), qRound(picture_.height() * scale_.height()));
    if (scaled_.size() != target) {
      // Qt scales 32-bit pictures smoothly several times faster than grey ones, to the same
      // levels.
      const QImage colour = picture_.format() == QImage::Format_Grayscale8
                                ? picture_.convertToFormat(QImage::Format_RGB32)
                                : picture_;
      scaled_ = colour.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
      scaled_.setDevicePixelRatio(1.0);
    }
    painter.drawImage(QPoint(0, 0), scaled_);
    return;
  }
  // Each shown pixel a block of N x N device pixels, nearest (at 1:1 one pixel, nothing
  // scaled): only the blocks the paint asks for are drawn.
  const qreal per_x = scale_.width();
  const qreal per_y = scale_.height();
  const int x0 = std::clamp(qFloor(asked.left() / per_x), 0, picture_.width());
  const int y0 = std::clamp(qFloor(asked.top() / per_y), 0, picture_.height());
  const int x1 = std::clamp(qCeil((asked.right() + 1) / per_x), 0, picture_.width());
  const int y1 = std::clamp(qCeil((asked.bottom() + 1) / per_y), 0, picture_.height());
  if (x1 <= x0 || y1 <= y0) return;
  painter.drawImage(QRectF(x0 * per_x, y0 * per_y, (x1 - x0) * per_x, (y1 - y0) * per_y), picture_,
                    QRectF(x0, y0, x1 - x0, y1 - y0));
}

TChild::TChild() {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle("Child");
  // On X the main window's new place and size come in several steps from the window
  // manager; once they have stopped, the room and the readout are taken again.
  settle_timer_ = new QTimer(this);
  settle_timer_->setSingleShot(true);
  settle_timer_->setInterval(150);
  connect(settle_timer_, &QTimer::timeout, this, [this] {
    ApplySizeLimits();
    VisibleChanged();
  });
  setWindowIcon(AppIcon());
  setMinimumSize(kMinOuterWidth, kMinOuterHeight);
  setMaximumSize(kMaxOuterWidth, kMaxOuterHeight);
  // The client area clips the picture: no layout ties its size to the picture's, so the
  // window never grows scroll bars or past its limits.
  client_ = new QWidget(this);
  client_->setMinimumSize(0, 0);
  // The arrow keys pan while the window is active.
  client_->setFocusPolicy(Qt::StrongFocus);
  Image = new TImage(client_);
  Image->setObjectName("Image");
  Image->move(0, 0);
  // Pointer moves feed the readout; a drag pans, so the hand says so.
  Image->setMouseTracking(true);
  Image->setCursor(Qt::OpenHandCursor);
  Image->installEventFilter(this);
  client_->installEventFilter(this);
  setWidget(client_);
  // Ctrl+W is the main window's File > Close, whatever has the focus; the system menu's
  // own Close would make the key ambiguous, and then neither would act.
  if (QMenu* menu = systemMenu()) {
    for (QAction* item : menu->actions()) {
      QList<QKeySequence> keys = item->shortcuts();
      if (keys.removeAll(QKeySequence(Qt::CTRL | Qt::Key_W)) > 0) item->setShortcuts(keys);
    }
  }
}

bool TChild::LoadFrame(tessaroy::Frame frame) {
  auto kept = std::make_shared<const tessaroy::Frame>(std::move(frame));
  QImage shown = ImageOver(kept);
  if (shown.isNull()) return false;
  frame_ = std::move(kept);
  blink_picture_ = QImage();
  own_picture_ = QImage();
  shows_blink_ = false;
  // One sample per device pixel: at a display scale of 2 the picture takes half as many
  // logical pixels each way.
  const qreal ratio = PictureRatio();
  shown.setDevicePixelRatio(ratio);
  const QSize picture(qCeil(shown.width() / ratio), qCeil(shown.height() / ratio));
  Image->SetPicture(std::move(shown));
  // Ask for a client area as big as the picture; the size limits cut it to the largest
  // outer size. A picture smaller than the least client area (a Voyager 800 x 800 is
  // narrower) lowers that limit, so no empty strip shows beside it. Maximized, the window
  // keeps the whole area.
  const QSize frame_extra = size() - client_->size();
  least_outer_ = QSize(kMinOuterWidth, kMinOuterHeight).boundedTo(picture + frame_extra);
  if (!isMaximized()) {
    ApplySizeLimits();
    const QSize asked = picture + frame_extra;
    resize(asked);
    // Kept smaller by the area: the size it takes back when there is room again.
    const QSize designed = asked.boundedTo(QSize(kMaxOuterWidth, kMaxOuterHeight)).expandedTo(least_outer_);
    size_before_room_ = size() != designed ? designed : QSize();
  }
  // A new frame keeps the view where it was (a switch pans nothing away); a smaller
  // picture may hold it nearer the corner.
  ApplyZoom();
  Image->update();
  return true;
}

QByteArray TChild::FrameBytes() const {
  if (frame_ == nullptr) return {};
  const std::vector<uint8_t> file = tessaroy::BmpFile(*frame_);
  return QByteArray(reinterpret_cast<const char*>(file.data()), static_cast<qsizetype>(file.size()));
}

qreal TChild::PictureRatio() const { return devicePixelRatioF(); }

QRect TChild::VisibleClientRect() const {
  const QRect whole = client_->rect();
  QMdiArea* area = mdiArea();
  if (area == nullptr) return whole;
  QWidget* viewport = area->viewport();
  if (!viewport->isAncestorOf(client_)) return whole;
  const QPoint at = client_->mapTo(viewport, QPoint(0, 0));
  const QRect visible = QRect(at, client_->size()) & viewport->rect();
  // Wholly off the area (only while it is being moved there): keep the designed bounds.
  if (visible.isEmpty()) return whole;
  return visible.translated(-at);
}

void TChild::SetPan(QPoint offset) {
  const QSize picture = Image->size();
  const QRect visible = VisibleClientRect();
  pan_ = QPoint(tessaroy::ClampPanInView(offset.x(), picture.width(), visible.x(), visible.width()),
                tessaroy::ClampPanInView(offset.y(), picture.height(), visible.y(), visible.height()));
  Image->move(-pan_);
  emit viewMoved();
}

QRect TChild::ViewRect() const {
  const QImage& picture = Picture();
  if (picture.isNull()) return {};
  const qreal ratio = picture.devicePixelRatio();
  const QSizeF scale = Image->Scale();
  const QRect visible = VisibleClientRect().translated(pan_);
  const QRect view(QPoint(qFloor(visible.left() * ratio / scale.width()), qFloor(visible.top() * ratio / scale.height())),
                   QPoint(qCeil((visible.right() + 1) * ratio / scale.width()) - 1,
                          qCeil((visible.bottom() + 1) * ratio / scale.height()) - 1));
  return view & picture.rect();
}

void TChild::CenterViewOn(QPoint sample) {
  const qreal ratio = Picture().isNull() ? 1.0 : Picture().devicePixelRatio();
  const QSizeF scale = Image->Scale();
  const QPoint at(qRound(sample.x() * scale.width() / ratio), qRound(sample.y() * scale.height() / ratio));
  const QRect visible = VisibleClientRect();
  SetPan(at - QPoint(visible.x() + visible.width() / 2, visible.y() + visible.height() / 2));
}

QPointF TChild::GlobalOf(QPointF in_image) const {
  // Through whole logical offsets only: Qt's own mapping of a fractional point rounds it.
  return QPointF(Image->mapToGlobal(QPoint(0, 0))) + in_image;
}

QPoint TChild::PixelUnderPointer() const {
  QWidget* top = window();
  const qreal ratio = top->devicePixelRatioF();
  QPoint device;
  if (const std::optional<QPoint> exact = DevicePointerIn(*top)) {
    device = *exact;
  } else if (pointer_global_) {
    const QPointF in_top = (*pointer_global_ - QPointF(top->mapToGlobal(QPoint(0, 0)))) * ratio;
    device = QPoint(qFloor(in_top.x()), qFloor(in_top.y()));
  } else {
    return kOffPicture;
  }
  // Only where the picture is seen: not beside the client area, nor under a dock. A widget
  // whose edge lies inside a device pixel gets the pixel when it holds the pixel's middle
  // or the middle is on its far edge (the edges round half up), so the logical pixel just
  // before the middle is the one to look at.
  const QPointF middle = (QPointF(device) + QPointF(0.5, 0.5)) / ratio;
  if (top->childAt(QPoint(qCeil(middle.x()) - 1, qCeil(middle.y()) - 1)) != Image) return kOffPicture;
  return Image->PixelAtDevice(device);
}

// ---- Zoom -----------------------------------------------------------------------------

bool TChild::SetBlinkFrame(tessaroy::Frame frame) {
  if (frame_ == nullptr || frame.width != frame_->width || frame.height != frame_->height) return false;
  QImage second = ImageOver(std::make_shared<const tessaroy::Frame>(std::move(frame)));
  if (second.isNull()) return false;
  second.setDevicePixelRatio(Picture().devicePixelRatio());
  if (shows_blink_) ShowBlinkFrame(false);
  own_picture_ = Picture();
  blink_picture_ = std::move(second);
  return true;
}

void TChild::ShowBlinkFrame(bool second) {
  const bool want = second && !blink_picture_.isNull();
  if (want == shows_blink_) return;
  shows_blink_ = want;
  // Same size, same scale: the image control keeps its size and the view its place.
  Image->SetPicture(want ? blink_picture_ : own_picture_);
  Image->update();
}

void TChild::ApplyZoom() {
  const QImage& picture = Picture();
  if (picture.isNull()) {
    SetPan(pan_);
    return;
  }
  const qreal ratio = PictureRatio();
  QSizeF scale(zoom_, zoom_);
  if (zoom_ == kZoomFit) {
    // The whole picture in the visible part of the window, its shape kept.
    const QRect visible = VisibleClientRect();
    const qreal fit = std::min(visible.width() * ratio / picture.width(), visible.height() * ratio / picture.height());
    const QSize target(std::max(1, qFloor(picture.width() * fit)), std::max(1, qFloor(picture.height() * fit)));
    scale = QSizeF(qreal(target.width()) / picture.width(), qreal(target.height()) / picture.height());
  }
  Image->SetScale(scale, zoom_ == kZoomFit);
  Image->setFixedSize(qCeil(picture.width() * scale.width() / ratio), qCeil(picture.height() * scale.height() / ratio));
  SetPan(pan_);
}

void TChild::SetZoom(int zoom) {
  const QRect visible = VisibleClientRect();
  SetZoomAbout(zoom, QRectF(visible).center());
}

void TChild::SetZoomAbout(int zoom, QPointF about) {
  if (zoom != kZoomFit && std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom) == kZoomSteps.end()) return;
  if (zoom == zoom_) return;
  // The shown pixel under `about` stays under it.
  const QSizeF before = Image->Scale();
  const qreal ratio = PictureRatio();
  const QPointF shown((about.x() + pan_.x()) * ratio / before.width(), (about.y() + pan_.y()) * ratio / before.height());
  zoom_ = zoom;
  ApplyZoom();
  const QSizeF after = Image->Scale();
  SetPan(QPoint(qRound(shown.x() * after.width() / ratio - about.x()),
                qRound(shown.y() * after.height() / ratio - about.y())));
  emit zoomChanged(zoom_);
}

int TChild::StepZoom(int direction) const {
  const auto at = std::find(kZoomSteps.begin(), kZoomSteps.end(), zoom_);
  if (direction > 0) {
    if (zoom_ == kZoomFit) {
      // From Fit, the first step that shows more than it.
      const qreal fit = std::min(Image->Scale().width(), Image->Scale().height());
      for (int step : kZoomSteps) {
        if (step > fit) return step;
      }
      return zoom_;
    }
    return at != kZoomSteps.end() && at + 1 != kZoomSteps.end() ? *(at + 1) : zoom_;
  }
  if (zoom_ == kZoomFit || at == kZoomSteps.end()) return zoom_;
  if (at != kZoomSteps.begin()) return *(at - 1);
  // Below 1:1 only Fit remains, when the picture does not fit at 1:1.
  const QRect visible = VisibleClientRect();
  const qreal ratio = PictureRatio();
  const QSize picture = Picture().size();
  const bool fits = picture.width() <= visible.width() * ratio && picture.height() <= visible.height() * ratio;
  return fits ? zoom_ : kZoomFit;
}

void TChild::ZoomIn() { SetZoom(StepZoom(+1)); }
void TChild::ZoomOut() { SetZoom(StepZoom(-1)); }

// ---- What is visible ------------------------------------------------------------------

void TChild::WatchArea() {
  QMdiArea* area = mdiArea();
  QWidget* viewport = area != nullptr ? area->viewport() : nullptr;
  // The main window too: its state decides the room, and a move of it (taking the screen
  // without a window manager) moves the picture under a still pointer.
  QWidget* top = window() != this ? window() : nullptr;
  if (top != watched_top_) {
    if (watched_top_ != nullptr) watched_top_->removeEventFilter(this);
    watched_top_ = top;
    if (top != nullptr) top->installEventFilter(this);
  }
  if (viewport == watched_viewport_) return;
  if (watched_viewport_ != nullptr) watched_viewport_->removeEventFilter(this);
  watched_viewport_ = viewport;
  if (viewport != nullptr) viewport->installEventFilter(this);
}

void TChild::VisibleChanged() {
  if (zoom_ == kZoomFit) {
    ApplyZoom();
  } else {
    SetPan(pan_);
  }
}

QSize TChild::Room() const {
  const QSize any(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  QMdiArea* area = mdiArea();
  const QWidget* top = window();
  if (area == nullptr || top == this || !(top->isMaximized() || top->isFullScreen())) return any;
  return area->viewport()->size();
}

void TChild::ApplySizeLimits() {
  if (isMaximized()) {
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    return;
  }
  const QSize room = Room();
  const QSize least = least_outer_.boundedTo(room);
  const QSize before = size();
  setMinimumSize(least);
  setMaximumSize(QSize(kMaxOuterWidth, kMaxOuterHeight).boundedTo(room).expandedTo(least));
  if (room.width() < QWIDGETSIZE_MAX) {
    if (size() != before && !size_before_room_.isValid()) size_before_room_ = before;
    // Whole in the area: its title and buttons within reach.
    move(std::max(0, std::min(x(), room.width() - width())), std::max(0, std::min(y(), room.height() - height())));
  } else if (size_before_room_.isValid()) {
    resize(size_before_room_);
    size_before_room_ = QSize();
  }
}

void TChild::changeEvent(QEvent* event) {
  // Lifted before the area maximizes the window, so that it takes the whole area; set
  // back once it is restored to its size before.
  if (event->type() == QEvent::WindowStateChange && isMaximized()) ApplySizeLimits();
  QMdiSubWindow::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange) {
    ApplySizeLimits();
    VisibleChanged();
  }
}

void TChild::showEvent(QShowEvent* event) {
  QMdiSubWindow::showEvent(event);
  WatchArea();
  VisibleChanged();
}

void TChild::moveEvent(QMoveEvent* event) {
  QMdiSubWindow::moveEvent(event);
  VisibleChanged();
}

bool TChild::PanByKey(int key, Qt::KeyboardModifiers modifiers) {
  const QRect visible = VisibleClientRect();
  const bool page = (modifiers & Qt::ShiftModifier) != 0;
  const int across = page ? visible.width() : kWheelNotchPixels;
  const int down = page ? visible.height() : kWheelNotchPixels;
  switch (key) {
    case Qt::Key_Left: SetPan(pan_ - QPoint(across, 0)); return true;
    case Qt::Key_Right: SetPan(pan_ + QPoint(across, 0)); return true;
    case Qt::Key_Up: SetPan(pan_ - QPoint(0, down)); return true;
    case Qt::Key_Down: SetPan(pan_ + QPoint(0, down)); return true;
    default: return false;
  }
}

void TChild::LeaveByTab(bool forward) {
  // Qt keeps Tab inside a subwindow; the picture has nothing else to reach, so the focus
  // goes on along the main window's chain to the first widget outside this window that
  // takes it by Tab (the docks).
  for (QWidget* next = forward ? client_->nextInFocusChain() : client_->previousInFocusChain(); next != client_;
       next = forward ? next->nextInFocusChain() : next->previousInFocusChain()) {
    if (isAncestorOf(next) || next->window() != window() || !next->isVisible() || !next->isEnabled() ||
        (next->focusPolicy() & Qt::TabFocus) == 0 || next->focusProxy() != nullptr)
      continue;
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return;
  }
}

bool TChild::eventFilter(QObject* watched, QEvent* event) {
  if (watched == watched_top_ && watched != watched_viewport_) {
    if (event->type() == QEvent::WindowStateChange) {
      ApplySizeLimits();
      VisibleChanged();
    } else if (event->type() == QEvent::Move) {
      VisibleChanged();
    }
    if (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Move ||
        event->type() == QEvent::Resize)
      settle_timer_->start();
    return false;
  }
  if (watched == watched_viewport_) {
    if (event->type() == QEvent::Resize) {
      ApplySizeLimits();
      VisibleChanged();
    }
    return false;
  }
  if (watched == client_) {
    if (event->type() == QEvent::Resize) VisibleChanged();
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !(key->modifiers() & Qt::ControlModifier)) {
        LeaveByTab(key->key() == Qt::Key_Tab);
        return true;
      }
      return PanByKey(key->key(), key->modifiers());
    }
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
      client_->setFocus(Qt::MouseFocusReason);
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      pointer_global_ = GlobalOf(mouse->position());
      if (dragging_) SetPan(drag_start_pan_ - (mouse->globalPosition() - drag_start_).toPoint());
      emit pointerMoved(PixelUnderPointer());
      return dragging_;
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton || !dragging_) return false;
      dragging_ = false;
      Image->setCursor(Qt::OpenHandCursor);
      return true;
    }
    case QEvent::Enter:
      pointer_global_ = GlobalOf(static_cast<QEnterEvent*>(event)->position());
      emit pointerMoved(PixelUnderPointer());
      return false;
    case QEvent::Leave:
      pointer_global_.reset();
      emit pointerMoved(kOffPicture);
      return false;
    case QEvent::Wheel: {
      auto* wheel = static_cast<QWheelEvent*>(event);
      const QPoint was = Image->pos();
      const QPointF in_client = wheel->position() + QPointF(was);
      pointer_global_ = GlobalOf(wheel->position());
      if (wheel->modifiers() & Qt::ControlModifier) {
        // Ctrl and the wheel zoom about the pointer, a step a notch.
        const int turn = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        if (turn != 0) SetZoomAbout(StepZoom(turn > 0 ? +1 : -1), in_client);
      } else {
        QPoint delta = wheel->pixelDelta();
        if (delta.isNull()) delta = wheel->angleDelta() * kWheelNotchPixels / kWheelNotch;
        // Shift turns the wheel across; a wheel that already turns across stays so.
        if (wheel->modifiers() & Qt::ShiftModifier) delta = QPoint(delta.y() != 0 ? delta.y() : delta.x(), 0);
        SetPan(pan_ - delta);
      }
      emit pointerMoved(PixelUnderPointer());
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
