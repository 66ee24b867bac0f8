/*
 * Lets the user choose a display scale and shows it on a histogram. The check box and the two
 * lists go straight to Changed, while a typed level or a dragged line goes through SetLevels
 * first, which selects the levels item. Changed redraws the histogram and emits scaleChanged,
 * after which Scale() gives the choice. The way back is ShowDisplay, which puts the levels a
 * display used into the boxes and the histogram without emitting scaleChanged, so a shown frame
 * does not count as a new choice.
 */
#include "shell/ScalePanel.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iterator>

using tessaroy::DisplayScale;
using tessaroy::LevelRange;
using tessaroy::ScaleFunction;
using tessaroy::ScaleLimits;

namespace {

// Typed limits stay within these levels; the converter takes more, but no picture needs it.
constexpr double kLowestTyped = -1000;
constexpr double kHighestTyped = 1000;
// A limit line is caught within this many pixels.
constexpr double kCatchPixels = 6;
// The list of limits: min to max (item 0), zscale, the percentages, then levels.
constexpr int kZScaleItem = 1;
constexpr int kFirstPercentItem = 2;
// With six presets this is 2 + 6 = 8, and the percentages are items 2 to 7. The constructor must
// add the items in this same order, because Limits goes by the index alone.
constexpr int kLevelsItem = kFirstPercentItem + static_cast<int>(std::size(TScalePanel::kPercentPresets));

QString FunctionText(ScaleFunction function) {
  switch (function) {
    case ScaleFunction::kLinear:
      return QObject::tr("Linear");
    case ScaleFunction::kLog:
      return QObject::tr("Log");
    case ScaleFunction::kSqrt:
      return QObject::tr("Square root");
    case ScaleFunction::kSquared:
      return QObject::tr("Squared");
    case ScaleFunction::kAsinh:
      return QObject::tr("Asinh");
    case ScaleFunction::kEqualize:
      return QObject::tr("Equalize");
  }
  return {};
}

}  // namespace

// ---- Histogram ------------------------------------------------------------------------

TScaleHistogram::TScaleHistogram(QWidget* parent) : QWidget(parent) {
  setObjectName("ScaleHistogram");
  // 258 wide less a border pixel on each side leaves 256, one pixel column for each level.
  setFixedSize(sizeHint());
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::SizeHorCursor);
  setToolTip(tr("Drag the lines to set Low and High. Arrow keys move Low, Shift and the arrows move High."));
}

void TScaleHistogram::SetCounts(const tessaroy::LevelCounts& counts) {
  counts_ = counts;
  update();
}

void TScaleHistogram::SetScale(ScaleFunction function, LevelRange range) {
  function_ = function;
  range_ = range;
  update();
}

// The middle of the level's column: at width 258, level 0 is at x 1.5 and level 128 at 129.5. The
// bars start at the column's left edge, half a column earlier.
double TScaleHistogram::XOfLevel(double level) const { return 1.0 + (width() - 2.0) * (level + 0.5) / 256.0; }

// The inverse of XOfLevel, rounded to a whole level: at width 258, x 129.5 gives 128. The clamp
// matters in a drag, which goes on reporting positions outside the widget.
double TScaleHistogram::LevelAtX(double x) const {
  return std::clamp(std::round((x - 1.0) * 256.0 / (width() - 2.0) - 0.5), 0.0, 255.0);
}

void TScaleHistogram::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setPen(hasFocus() ? palette().highlight().color() : palette().mid().color());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRectF plot = QRectF(rect()).adjusted(1, 1, -1, -1);

  // Levels above 0 only: 0 is the missing pixels, which no scale counts.
  double top = 0;
  // Stays 0 when no picture is loaded or all its pixels are 0; the bars are then skipped, which
  // also avoids dividing by log1p(0).
  for (size_t level = 1; level < 256; ++level) top = std::max(top, double(counts_[level]));
  const double bin = plot.width() / 256.0;
  if (top > 0) {
    for (size_t level = 1; level < 256; ++level) {
      if (counts_[level] == 0) continue;
      // The log keeps small counts visible beside a large peak: with a top of 9999, a count of 99
      // gets half the height, since log 100 is half of log 10000. A level that occurs at all gets
      // at least one pixel.
      const double h = std::max(1.0, std::log1p(counts_[level]) / std::log1p(top) * plot.height());
      painter.fillRect(QRectF(plot.left() + static_cast<double>(level) * bin, plot.bottom() - h, bin, h), QColor(140, 175, 225));
    }
  }

  // The grey level each decoded level gets.
  const tessaroy::ScaleTable table = tessaroy::BuildScaleTable(function_, range_, counts_);
  QPainterPath curve;
  for (size_t level = 0; level < 256; ++level) {
    const QPointF at(XOfLevel(double(level)), plot.bottom() - table[level] / 255.0 * plot.height());
    if (level == 0) {
      curve.moveTo(at);
    } else {
      curve.lineTo(at);
    }
  }
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(30, 30, 30), 1.5));
  painter.drawPath(curve);
  painter.setRenderHint(QPainter::Antialiasing, false);

  // The limits, where they fall on the levels.
  const auto line = [&](double level, const QColor& color) {
    // Typed or computed limits may lie outside the decoded levels; such a limit has no column and
    // gets no line.
    if (level < 0 || level > 255) return;
    const double x = XOfLevel(level);
    painter.setPen(QPen(color, 2));
    painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
  };
  line(range_.low, QColor(40, 90, 200));
  line(range_.high, QColor(200, 40, 40));
}

void TScaleHistogram::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const double x = event->position().x();
  // A limit outside 0 to 255 is taken to be at the nearer edge, so it can still be picked up there
  // though no line is drawn: a Low of -20 is caught at level 0.
  const double to_low = std::fabs(x - XOfLevel(std::clamp(range_.low, 0.0, 255.0)));
  const double to_high = std::fabs(x - XOfLevel(std::clamp(range_.high, 0.0, 255.0)));
  // The nearer line; where both are far, the click moves the nearer one to it.
  drag_ = to_low <= to_high ? Drag::kLow : Drag::kHigh;
  // A press within the catch distance leaves the level as it is, so picking up a line slightly off
  // its middle does not shift it; it moves with the first mouse move.
  if (std::min(to_low, to_high) > kCatchPixels) MoveLimit(drag_ == Drag::kHigh, LevelAtX(x));
}

void TScaleHistogram::mouseMoveEvent(QMouseEvent* event) {
  if (drag_ == Drag::kNone || !(event->buttons() & Qt::LeftButton)) return;
  MoveLimit(drag_ == Drag::kHigh, LevelAtX(event->position().x()));
}

void TScaleHistogram::mouseReleaseEvent(QMouseEvent* /*event*/) { drag_ = Drag::kNone; }

void TScaleHistogram::keyPressEvent(QKeyEvent* event) {
  const int step = event->key() == Qt::Key_Left ? -1 : event->key() == Qt::Key_Right ? 1 : 0;
  if (step == 0) {
    // The base class ignores the key, which lets it travel on to the parent widgets.
    QWidget::keyPressEvent(event);
    return;
  }
  const bool high = event->modifiers() & Qt::ShiftModifier;
  const double from = high ? range_.high : range_.low;
  // Rounded before the step, so a limit of 12.4 goes to 13 and then on by whole levels. One
  // outside the range comes back to its edge: a High of 300 becomes 255 with either arrow.
  MoveLimit(high, std::clamp(std::round(from) + step, 0.0, 255.0));
}

// The moved limit pushes the other one along rather than stopping at it: with 50 to 100, moving
// Low to 120 gives 120 to 120.
void TScaleHistogram::MoveLimit(bool high, double level) {
  LevelRange range = range_;
  if (high) {
    range.high = level;
    range.low = std::min(range.low, level);
  } else {
    range.low = level;
    range.high = std::max(range.high, level);
  }
  // Mouse moves within one level, or an arrow key at the edge, change nothing and must not set off
  // another scaleChanged.
  if (range == range_) return;
  range_ = range;
  update();
  emit rangeMoved(range_);
}

// ---- Panel ----------------------------------------------------------------------------

TScalePanel::TScalePanel(QWidget* parent) : QDockWidget(tr("Scale"), parent) {
  setObjectName("ScalePanel");
  toggleViewAction()->setObjectName("Scale1");
  toggleViewAction()->setText(tr("&Scale"));
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(6, 4, 6, 4);

  on_ = new QCheckBox(tr("&Use a display scale"), body);
  on_->setObjectName("ScaleOn");
  on_->setToolTip(tr("Show the picture through the function and limits below, in place of the stretch and the "
                     "brightness and contrast steps"));
  column->addWidget(on_);

  auto* form = new QFormLayout;
  function_ = new QComboBox(body);
  function_->setObjectName("ScaleFunction");
  for (const ScaleFunction function : tessaroy::kScaleFunctions) {
    // The function travels as the item's data, so reading the choice back does not depend on the
    // order of the list.
    function_->addItem(FunctionText(function), static_cast<int>(function));
  }
  form->addRow(tr("&Function"), function_);

  limits_ = new QComboBox(body);
  limits_->setObjectName("ScaleLimits");
  limits_->addItem(tr("Min to max"));
  limits_->addItem(tr("zscale"));
  for (const double percent : kPercentPresets) limits_->addItem(tr("%1 %").arg(percent));
  limits_->addItem(tr("Levels"));
  form->addRow(tr("&Limits"), limits_);

  const auto make_level = [body](const char* name, double value) {
    auto* box = new QDoubleSpinBox(body);
    box->setObjectName(name);
    // setValue holds to this range and to two decimals as well, so a level put in by the program
    // may be shown clipped or rounded.
    box->setRange(kLowestTyped, kHighestTyped);
    box->setDecimals(2);
    box->setValue(value);
    // A typed value counts once it is entered, not at every key.
    box->setKeyboardTracking(false);
    return box;
  };
  low_ = make_level("ScaleLow", 0);
  high_ = make_level("ScaleHigh", 255);
  form->addRow(tr("L&ow"), low_);
  form->addRow(tr("&High"), high_);
  column->addLayout(form);

  histogram_ = new TScaleHistogram(body);
  column->addWidget(histogram_, 0, Qt::AlignHCenter);
  auto* legend = new QLabel(tr("Blue: Low. Red: High. Black: the level shown for each level decoded."), body);
  legend->setWordWrap(true);
  column->addWidget(legend);
  column->addStretch(1);
  setWidget(body);

  // Connected only now that every control exists: the first item added to an empty combo box
  // becomes current and emits currentIndexChanged, and Changed needs histogram_.
  connect(on_, &QCheckBox::toggled, this, [this] {
    UpdateEnabled();
    Changed();
  });
  connect(function_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(limits_, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
  connect(low_, &QDoubleSpinBox::valueChanged, this, [this](double low) {
    // A Low typed above High raises High to it: 200 typed against a High of 150 gives 200 to 200.
    // Typing High below Low lowers Low in the same way.
    SetLevels({low, std::max(low, high_->value())});
  });
  connect(high_, &QDoubleSpinBox::valueChanged, this, [this](double high) {
    SetLevels({std::min(low_->value(), high), high});
  });
  connect(histogram_, &TScaleHistogram::rangeMoved, this, &TScalePanel::SetLevels);
  // The box starts unticked and has emitted nothing, so the other controls must be disabled here.
  UpdateEnabled();
}

std::optional<DisplayScale> TScalePanel::Scale() const {
  if (!on_->isChecked()) return std::nullopt;
  return DisplayScale{static_cast<ScaleFunction>(function_->currentData().toInt()), Limits()};
}

ScaleLimits TScalePanel::Limits() const {
  const int item = limits_->currentIndex();
  if (item == kZScaleItem) return ScaleLimits::ZScale();
  if (item >= kFirstPercentItem && item < kLevelsItem) return ScaleLimits::Percent(kPercentPresets[item - kFirstPercentItem]);
  if (item == kLevelsItem) return ScaleLimits::Values(low_->value(), high_->value());
  // Item 0.
  return ScaleLimits::MinMax();
}

void TScalePanel::SetLevels(LevelRange range) {
  {
    // Unblocked, each setValue would come back here through valueChanged with one box still old,
    // and the list would call Changed by itself. With the signals held, one edit gives one
    // scaleChanged. The block ends before Changed runs.
    const QSignalBlocker block_low(low_);
    const QSignalBlocker block_high(high_);
    const QSignalBlocker block_limits(limits_);
    low_->setValue(range.low);
    high_->setValue(range.high);
    limits_->setCurrentIndex(kLevelsItem);
  }
  Changed();
}

void TScalePanel::Changed() {
  const DisplayScale scale{static_cast<ScaleFunction>(function_->currentData().toInt()), Limits()};
  // Levels are drawn at once; the other limits once a display has found them.
  if (scale.limits.kind == tessaroy::LimitsKind::kValues) {
    histogram_->SetScale(scale.function, {scale.limits.low, scale.limits.high});
  } else {
    // The new function is drawn between the old limits until ShowDisplay brings the levels found.
    histogram_->SetScale(scale.function, histogram_->Range());
  }
  emit scaleChanged();
}

void TScalePanel::UpdateEnabled() {
  for (QWidget* control : {static_cast<QWidget*>(function_), static_cast<QWidget*>(limits_),
                           static_cast<QWidget*>(low_), static_cast<QWidget*>(high_),
                           static_cast<QWidget*>(histogram_)}) {
    control->setEnabled(on_->isChecked());
  }
}

void TScalePanel::ShowFile(const std::shared_ptr<const tessaroy::Picture>& picture) {
  // Without a picture the counts are all zero, which draws no bars.
  histogram_->SetCounts(picture != nullptr ? picture->histogram : tessaroy::LevelCounts{});
}

void TScalePanel::ShowDisplay(const tessaroy::ImageState& state) {
  if (!state.Scale) return;
  // Without the blocks, showing the levels found for zscale, say, would call SetLevels, turn the
  // choice into levels and emit scaleChanged. The limits list is left alone, so the user's choice
  // stands.
  const QSignalBlocker block_low(low_);
  const QSignalBlocker block_high(high_);
  low_->setValue(state.ScaleLevels.low);
  high_->setValue(state.ScaleLevels.high);
  histogram_->SetScale(state.Scale->function, state.ScaleLevels);
}

// Only the bars go; the function, the limits and the curve stay for the next picture.
void TScalePanel::Clear() { histogram_->SetCounts({}); }

// The check box is the one control UpdateEnabled never disables, so it can take the focus while
// the scale is off.
void TScalePanel::FocusFirstControl() { on_->setFocus(Qt::TabFocusReason); }
