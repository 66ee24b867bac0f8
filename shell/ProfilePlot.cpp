/*
 * Paints a line profile as a curve scaled to the widget, and a separate see-through overlay that
 * draws the line itself. Both follow one pattern: the setter stores the data and calls update(),
 * and paintEvent later draws everything afresh from what is stored. The plot takes its layout from
 * the font and the current size at each paint, so a resize needs no other handling.
 */
#include "shell/ProfilePlot.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

TProfilePlot::TProfilePlot(QWidget* parent) : QWidget(parent) {
  setObjectName("ProfilePlot");
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

void TProfilePlot::SetProfile(std::vector<tessaroy::ProfileSample> profile) {
  profile_ = std::move(profile);
  update();
}

QSize TProfilePlot::sizeHint() const { return {260, 150}; }
QSize TProfilePlot::minimumSizeHint() const { return {160, 100}; }

void TProfilePlot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  const QFontMetrics metrics = fontMetrics();
  // Room for the value labels on the left and the step labels below.
  const int left = metrics.horizontalAdvance(QStringLiteral("255")) + 8;
  // Also leaves the 3 pixels between the frame and the step labels drawn under it.
  const int bottom = metrics.height() + 6;
  const QRectF area(left, 6, width() - left - 8, height() - bottom - 6);
  // A widget squeezed this small shows only its background.
  if (area.width() < 10 || area.height() < 10) return;

  painter.setPen(palette().color(QPalette::Mid));
  painter.drawRect(area);
  painter.setPen(palette().color(QPalette::Text));
  for (const int level : {0, 128, 255}) {
    // Level 0 falls on the bottom edge and 255 on the top: in an area 100 high, 128 is 50.2 above
    // the bottom. The curve below uses the same formula, so it agrees with these marks.
    const qreal y = area.bottom() - area.height() * level / 255.0;
    painter.drawLine(QPointF(area.left() - 3, y), QPointF(area.left(), y));
    painter.drawText(QRectF(0, y - metrics.height() / 2.0, left - 5, metrics.height()), Qt::AlignRight | Qt::AlignVCenter,
                     QString::number(level));
  }
  if (profile_.empty()) {
    painter.drawText(area, Qt::AlignCenter, tr("Ctrl+drag on the picture for a profile"));
    return;
  }
  // At least 1, because a single sample would otherwise divide zero by zero below. With 5 samples
  // it is 4, so sample 2 falls halfway across.
  const qreal last = std::max<qreal>(1.0, static_cast<qreal>(profile_.size() - 1));
  painter.drawText(QRectF(area.left(), area.bottom() + 3, area.width(), metrics.height()), Qt::AlignLeft, "0");
  painter.drawText(QRectF(area.left(), area.bottom() + 3, area.width(), metrics.height()), Qt::AlignRight,
                   QString::number(profile_.size() - 1));

  QPainterPath path;
  for (size_t i = 0; i < profile_.size(); ++i) {
    const QPointF at(area.left() + area.width() * static_cast<qreal>(i) / last,
                     area.bottom() - area.height() * profile_[i].value / 255.0);
    if (i == 0) {
      path.moveTo(at);
    } else {
      path.lineTo(at);
    }
  }
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(palette().color(QPalette::Highlight), 1.5));
  // A path of one moveTo has no segment and would draw nothing, so a lone sample becomes a dot of
  // radius 2.
  if (profile_.size() == 1) {
    painter.drawEllipse(path.currentPosition(), 2, 2);
  } else {
    painter.drawPath(path);
  }
}

TLineOverlay::TLineOverlay(QWidget* parent) : QWidget(parent) {
  // Mouse events go on to the widget beneath, so the overlay does not interrupt a drag over the
  // picture.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
}

// The points are in the overlay's own coordinates, since paintEvent draws them without any
// mapping.
void TLineOverlay::SetLine(QPointF from, QPointF to) {
  from_ = from;
  to_ = to;
  update();
}

void TLineOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // A light line on a dark one, seen on any picture.
  painter.setPen(QPen(Qt::black, 3));
  painter.drawLine(from_, to_);
  painter.setPen(QPen(Qt::yellow, 1));
  painter.drawLine(from_, to_);
}
