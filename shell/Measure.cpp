/*
 * Turns mouse gestures on the watched image control into measurements of the decoded samples. The
 * event filter records a press, draws feedback during the move and, on release, maps control
 * positions to shown pixels. The measuring methods then map those pixels through the current
 * filter flags to lines and samples of the file, so the results come from decoded values and not
 * from displayed grey levels. ShowDisplay has to supply a state with a picture first; until then,
 * and after Clear, the measuring methods return false. The box and the profile last until the next
 * display, while marked points collect across files until ClearPoints.
 */
#include "shell/Measure.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRubberBand>
#include <QSaveFile>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>

#include "render/view_geometry.h"

namespace {

QLabel* AddValue(QFormLayout* form, const QString& name, const char* object_name) {
  // Created without a parent: the form goes into the dock body's layout later, and Qt then makes
  // the body the label's parent and owner.
  auto* value = new QLabel;
  value->setObjectName(object_name);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(name, value);
  return value;
}

// A CSV field: quoted when it holds a comma, a quote or a line break.
QString CsvField(const QString& text) {
  // File names reach this as they stand. A name such as a,b would otherwise split into two columns
  // and shift line, sample and value to the right.
  if (!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r')) return text;
  // Quotes inside the field are doubled before the outer pair is added: a"b becomes "a""b".
  return '"' + QString(text).replace('"', "\"\"") + '"';
}

}  // namespace

TMeasure::TMeasure(QWidget* parent) : QDockWidget(tr("Measure"), parent) {
  // QMainWindow::saveState and restoreState recognise a dock by its object name, so changing it
  // would lose a stored position.
  setObjectName("MeasurePanel");
  toggleViewAction()->setObjectName("Measure1");

  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);

  auto* hint = new QLabel(tr("Shift+drag: box statistics. Ctrl+drag: profile. Ctrl+click: mark a point."), body);
  hint->setWordWrap(true);
  column->addWidget(hint);

  box_label_ = new QLabel(body);
  box_label_->setObjectName("MeasureBox");
  box_label_->setWordWrap(true);
  column->addWidget(box_label_);
  auto* form = new QFormLayout;
  count_ = AddValue(form, tr("Count"), "MeasureCount");
  mean_ = AddValue(form, tr("Mean"), "MeasureMean");
  deviation_ = AddValue(form, tr("Std. deviation"), "MeasureDeviation");
  minimum_ = AddValue(form, tr("Minimum"), "MeasureMinimum");
  maximum_ = AddValue(form, tr("Maximum"), "MeasureMaximum");
  sum_ = AddValue(form, tr("Sum"), "MeasureSum");
  column->addLayout(form);

  profile_label_ = new QLabel(body);
  profile_label_->setObjectName("MeasureProfile");
  profile_label_->setWordWrap(true);
  column->addWidget(profile_label_);
  plot_ = new TProfilePlot(body);
  column->addWidget(plot_);

  points_table_ = new QTableWidget(0, 4, body);
  points_table_->setObjectName("MeasurePoints");
  points_table_->setHorizontalHeaderLabels({tr("File"), tr("Line"), tr("Sample"), tr("Value")});
  points_table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  points_table_->verticalHeader()->hide();
  points_table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  points_table_->horizontalHeader()->setStretchLastSection(true);
  // The stretch factor of 1 gives spare dock height to the table instead of spreading it between
  // the labels.
  column->addWidget(points_table_, 1);
  auto* buttons = new QHBoxLayout;
  save_ = new QPushButton(tr("Save Points..."), body);
  save_->setObjectName("SavePoints");
  clear_ = new QPushButton(tr("Clear Points"), body);
  clear_->setObjectName("ClearPoints");
  buttons->addWidget(save_);
  buttons->addWidget(clear_);
  buttons->addStretch(1);
  column->addLayout(buttons);
  setWidget(body);

  // The box drawn on the picture shows only with the dock.
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) return;
    if (band_ != nullptr) band_->hide();
    if (overlay_ != nullptr) overlay_->hide();
  });
  connect(save_, &QPushButton::clicked, this, &TMeasure::SaveClicked);
  connect(clear_, &QPushButton::clicked, this, &TMeasure::ClearPoints);
  // The initial state matches an empty panel: no box, so blank values, and both point buttons off.
  // From here on the buttons are enabled exactly while points_ has entries.
  ShowStatistics();
  save_->setEnabled(false);
  clear_->setEnabled(false);
}

void TMeasure::ShowDisplay(TChild& child, const tessaroy::ImageState& state, const QString& file) {
  // Keeps a pointer, not a copy, so later gestures read the picture and filter flags as they are
  // at that moment. The state must stay alive until Clear or until another ShowDisplay replaces
  // it.
  state_ = &state;
  file_ = file;
  // Runs for repeated displays in the same window too; the filter moves only when the window
  // changes, and is taken off the old control first so that its events no longer arrive here.
  if (child_ != &child) {
    if (image_ != nullptr) image_->removeEventFilter(this);
    child_ = &child;
    image_ = child.findChild<TImage*>("Image");
    // Installed after the window's own filter, so it sees the presses first.
    if (image_ != nullptr) image_->installEventFilter(this);
  }
  // A box and a profile belong to the picture they were drawn on.
  ForgetDrawings();
}

void TMeasure::Clear() {
  if (image_ != nullptr) image_->removeEventFilter(this);
  image_ = nullptr;
  child_ = nullptr;
  state_ = nullptr;
  file_.clear();
  // Drops a gesture still in progress, so a release arriving later is not taken as its end. The
  // marked points are left alone, since each carries its own file name and value.
  dragging_ = false;
  ctrl_pressed_ = false;
  ForgetDrawings();
}

void TMeasure::ForgetDrawings() {
  if (band_ != nullptr) band_->hide();
  if (overlay_ != nullptr) overlay_->hide();
  // Reset before ShowStatistics, which reads box_ and stats_ to decide between figures and the
  // empty text.
  box_.reset();
  stats_ = {};
  ShowStatistics();
  plot_->SetProfile({});
  profile_label_->clear();
}

std::optional<QPoint> TMeasure::ShownPixel(QPointF position, bool clamp) const {
  // A closed window leaves the QPointer null; the cast then yields null and the caller gets no
  // pixel.
  auto* image = qobject_cast<TImage*>(image_.data());
  if (image == nullptr || image->Picture().isNull()) return std::nullopt;
  const QImage& picture = image->Picture();
  const qreal ratio = picture.devicePixelRatio();
  const QSizeF scale = image->Scale();
  // Goes from control coordinates to picture pixels. With ratio 1 and scale 2, x = 7 gives 3.5 and
  // so pixel 3. Rounding down matters left of and above the picture: x = -1 gives -0.5 and so
  // pixel -1, which the bounds check rejects, where truncation would give pixel 0.
  QPoint pixel(qFloor(position.x() * ratio / scale.width()), qFloor(position.y() * ratio / scale.height()));
  if (clamp) {
    // The null check above guarantees a width and height of at least 1, so the upper limits are
    // never below 0, as std::clamp requires.
    pixel = QPoint(std::clamp(pixel.x(), 0, picture.width() - 1), std::clamp(pixel.y(), 0, picture.height() - 1));
  }
  if (!picture.rect().contains(pixel)) return std::nullopt;
  return pixel;
}

bool TMeasure::MeasureShownBox(QPoint from, QPoint to) {
  if (state_ == nullptr || state_->picture() == nullptr) return false;
  const tessaroy::Picture& picture = *state_->picture();
  // The corners go in as dragged, in whatever order, together with the filter flags in force,
  // because flips, rotation and reduction change which samples a shown pixel stands for.
  const std::optional<tessaroy::SampleBox> box = tessaroy::ShownBoxToDecoded(
      picture.width, picture.height, state_->FilterFlags, from.x(), from.y(), to.x(), to.y());
  // A miss returns before anything is assigned, so the previous box and its figures stay on
  // display.
  if (!box) return false;
  box_ = box;
  stats_ = tessaroy::MeasureBox(picture.samples, picture.width, picture.height, *box);
  ShowStatistics();
  return true;
}

bool TMeasure::ProfileShownLine(QPoint from, QPoint to) {
  if (state_ == nullptr || state_->picture() == nullptr) return false;
  const tessaroy::Picture& picture = *state_->picture();
  const auto a = tessaroy::ShownToDecoded(picture.width, picture.height, state_->FilterFlags, from.x(), from.y());
  const auto b = tessaroy::ShownToDecoded(picture.width, picture.height, state_->FilterFlags, to.x(), to.y());
  if (!a || !b) return false;
  // Set before the label is written, because the label takes its number of values from the plot.
  plot_->SetProfile(
      tessaroy::LineProfile(picture.samples, picture.width, picture.height, a->line, a->sample, b->line, b->sample));
  profile_label_->setText(tr("Profile from line %1, sample %2 to line %3, sample %4: %5 values")
                              .arg(a->line)
                              .arg(a->sample)
                              .arg(b->line)
                              .arg(b->sample)
                              .arg(plot_->Profile().size()));
  return true;
}

bool TMeasure::MarkShownPoint(QPoint at) {
  if (state_ == nullptr || state_->picture() == nullptr) return false;
  const tessaroy::Picture& picture = *state_->picture();
  const std::optional<tessaroy::DecodedBlock> block =
      tessaroy::ShownToDecoded(picture.width, picture.height, state_->FilterFlags, at.x(), at.y());
  if (!block) return false;
  // The value is copied now, along with the file name, so the entry stays valid after another
  // picture replaces this one.
  const MarkedPoint point{file_, block->line, block->sample,
                          picture.Line(block->line)[static_cast<size_t>(block->sample)]};
  // The list and the table grow together, so row i shows points_[i]. Marking the same point twice
  // gives two entries.
  points_.append(point);
  const int row = points_table_->rowCount();
  points_table_->insertRow(row);
  const QStringList cells = {point.file, QString::number(point.line), QString::number(point.sample),
                             QString::number(point.value)};
  for (int c = 0; c < cells.size(); ++c) points_table_->setItem(row, c, new QTableWidgetItem(cells[c]));
  points_table_->scrollToBottom();
  save_->setEnabled(true);
  clear_->setEnabled(true);
  return true;
}

void TMeasure::ClearPoints() {
  points_.clear();
  points_table_->setRowCount(0);
  save_->setEnabled(false);
  clear_->setEnabled(false);
}

QString TMeasure::PointsCsv() const {
  QString csv = QStringLiteral("file,line,sample,value\n");
  for (const MarkedPoint& p : points_) {
    csv += CsvField(p.file) + ',' + QString::number(p.line) + ',' + QString::number(p.sample) + ',' +
           QString::number(p.value) + '\n';
  }
  return csv;
}

bool TMeasure::SavePoints(const QString& path, QString& reason) const {
  // QSaveFile writes to a temporary file and puts it in place of the target only on commit, which
  // is what keeps the old file intact on failure.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    reason = file.errorString();
    return false;
  }
  const QByteArray bytes = PointsCsv().toUtf8();
  if (file.write(bytes) != bytes.size() || !file.commit()) {
    // Read before cancelWriting, which sets an error text of its own.
    reason = file.errorString();
    file.cancelWriting();
    return false;
  }
  return true;
}

void TMeasure::SaveClicked() {
  // Both callbacks are optional; with no path asker set, the button does nothing.
  if (!ask_save_path_) return;
  const QString path = ask_save_path_();
  if (path.isEmpty()) return;
  if (QString reason; !SavePoints(path, reason) && report_failure_) report_failure_(path, reason);
}

void TMeasure::ShowStatistics() {
  // A box that yielded no values is shown like no box at all, since a mean or minimum of nothing
  // has no meaning.
  const bool have = box_.has_value() && stats_.count > 0;
  if (!have) {
    box_label_->setText(tr("No box measured."));
    for (QLabel* value : {count_, mean_, deviation_, minimum_, maximum_, sum_}) value->clear();
    return;
  }
  box_label_->setText(tr("Lines %1 to %2, samples %3 to %4")
                          .arg(box_->first_line)
                          .arg(box_->last_line)
                          .arg(box_->first_sample)
                          .arg(box_->last_sample));
  count_->setText(QString::number(stats_.count));
  mean_->setText(QString::number(stats_.mean, 'f', 3));
  deviation_->setText(QString::number(stats_.standard_deviation, 'f', 3));
  minimum_->setText(QString::number(stats_.minimum));
  maximum_->setText(QString::number(stats_.maximum));
  sum_->setText(QString::number(stats_.sum));
}

bool TMeasure::eventFilter(QObject* watched, QEvent* event) {
  // Returning false passes the event on to the window's own handling; returning true consumes it.
  // With the dock hidden everything passes through.
  if (watched != image_ || !isVisible()) return false;
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // Other modifiers such as Alt are masked out. Ctrl and Shift together match neither
      // comparison below, so that press passes on as an ordinary one.
      const Qt::KeyboardModifiers keys = mouse->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier);
      if (keys == Qt::ControlModifier) {
        ctrl_pressed_ = true;
        ctrl_from_ = mouse->position().toPoint();
        return true;
      }
      if (keys != Qt::ShiftModifier) return false;
      dragging_ = true;
      drag_from_ = mouse->position().toPoint();
      if (band_ == nullptr || band_->parentWidget() != image_) {
        delete band_;
        band_ = new QRubberBand(QRubberBand::Rectangle, image_);
      }
      band_->setGeometry(QRect(drag_from_, QSize(1, 1)));
      band_->show();
      return true;
    }
    case QEvent::MouseMove: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (ctrl_pressed_) {
        if (overlay_ == nullptr || overlay_->parentWidget() != image_) {
          delete overlay_;
          overlay_ = new TLineOverlay(image_);
        }
        overlay_->setGeometry(image_->rect());
        overlay_->SetLine(ctrl_from_, mouse->position());
        overlay_->show();
        overlay_->raise();
        return false;
      }
      if (!dragging_) return false;
      // Normalized because a drag up or to the left would otherwise give a rectangle of negative
      // size.
      band_->setGeometry(QRect(drag_from_, mouse->position().toPoint()).normalized());
      return false;  // the readout still follows the pointer
    }
    case QEvent::MouseButtonRelease: {
      auto* mouse = static_cast<QMouseEvent*>(event);
      if (mouse->button() != Qt::LeftButton) return false;
      // The flag set at the press decides, not the modifiers now held, so letting go of the key
      // before the button still completes the gesture.
      if (ctrl_pressed_) {
        ctrl_pressed_ = false;
        // Not clamped: a press beside the picture gives no pixel and so never marks a point. It
        // falls to the line branch, which starts from the nearest edge pixel instead.
        const std::optional<QPoint> from = ShownPixel(ctrl_from_, false);
        const std::optional<QPoint> to = ShownPixel(mouse->position(), true);
        // Compares pixels, not mouse positions, so a slight move within one enlarged pixel is
        // still a click: at scale 4 and ratio 1, x = 8 and x = 11 are both pixel 2.
        if (from && to && *from == *to) {
          if (overlay_ != nullptr) overlay_->hide();
          MarkShownPoint(*from);
        } else if (const std::optional<QPoint> start = ShownPixel(ctrl_from_, true); start && to) {
          ProfileShownLine(*start, *to);
        }
        return true;
      }
      // The press was not taken here, so its release belongs to the window's own handling as well.
      if (!dragging_) return false;
      dragging_ = false;
      band_->setGeometry(QRect(drag_from_, mouse->position().toPoint()).normalized());
      // Both corners are clamped, so a drag running past the edge measures up to the edge.
      const std::optional<QPoint> from = ShownPixel(drag_from_, true);
      const std::optional<QPoint> to = ShownPixel(mouse->position(), true);
      if (from && to) MeasureShownBox(*from, *to);
      return true;
    }
    default:
      return false;
  }
}
