#include "shell/Inspector.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtMath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "shell/FileStatus.h"
#include "shell/MDIChild.h"

namespace {

using tessaroy::LevelCounts;

QString Signed(int32_t value) { return value > 0 ? QStringLiteral("+%1").arg(value) : QString::number(value); }

uint64_t Total(const LevelCounts& counts) { return std::accumulate(counts.begin(), counts.end(), uint64_t{0}); }

}  // namespace

// ---- Overview -------------------------------------------------------------------------

TOverview::TOverview(QWidget* parent) : QWidget(parent) {
  setObjectName("Overview");
  setFixedSize(FitSize(QSize(1204, 1056)));
  setCursor(Qt::PointingHandCursor);
  setToolTip(tr("Click or drag to move the view"));
}

QSize TOverview::FitSize(QSize picture_size) {
  if (picture_size.isEmpty()) return {kSide, kSide};
  return picture_size.scaled(kSide, kSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

void TOverview::SetPicture(const QImage& scaled, QSize picture_size) {
  scaled_ = scaled;
  picture_size_ = picture_size;
  // An empty overview keeps its size, so closing a picture moves nothing around it.
  if (!picture_size.isEmpty() && size() != FitSize(picture_size)) setFixedSize(FitSize(picture_size));
  update();
}

void TOverview::SetViewRect(const QRect& view) {
  if (view == view_) return;
  view_ = view;
  update();
}

void TOverview::SetMarkedRows(std::vector<QRect> rows) {
  if (rows == marked_) return;
  marked_ = std::move(rows);
  setToolTip(marked_.empty() ? tr("Click or drag to move the view")
                             : tr("Click or drag to move the view. Red: lines not in the file."));
  update();
}

QRectF TOverview::ViewRectShown() const {
  if (picture_size_.isEmpty() || view_.isEmpty()) return {};
  const qreal sx = qreal(width()) / picture_size_.width();
  const qreal sy = qreal(height()) / picture_size_.height();
  return QRectF(view_.x() * sx, view_.y() * sy, view_.width() * sx, view_.height() * sy);
}

void TOverview::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  if (scaled_.isNull()) {
    painter.fillRect(rect(), palette().dark());
    return;
  }
  painter.drawImage(rect(), scaled_);
  if (!marked_.empty() && !picture_size_.isEmpty()) {
    // Each run of rows a red band, at least a pixel high, and a solid edge on the left.
    const qreal sx = qreal(width()) / picture_size_.width();
    const qreal sy = qreal(height()) / picture_size_.height();
    for (const QRect& rows : marked_) {
      const QRectF band(rows.x() * sx, rows.y() * sy, rows.width() * sx, std::max(1.0, rows.height() * sy));
      painter.fillRect(band, QColor(230, 30, 30, 110));
      painter.fillRect(QRectF(band.x(), band.y(), 3, band.height()), QColor(230, 30, 30));
    }
  }
  const QRectF view = ViewRectShown();
  if (view.isEmpty()) return;
  // A light line on a dark one, seen on any picture.
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QRectF inner = view.adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(QColor(0, 0, 0, 200), 3));
  painter.drawRect(inner);
  painter.setPen(QPen(QColor(255, 210, 0), 1));
  painter.drawRect(inner);
}

QPoint TOverview::ShownPixelAt(QPointF position) const {
  if (picture_size_.isEmpty() || width() == 0 || height() == 0) return {};
  return QPoint(qFloor(position.x() * picture_size_.width() / width()),
                qFloor(position.y() * picture_size_.height() / height()));
}

void TOverview::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || picture_size_.isEmpty()) return;
  emit moveViewTo(ShownPixelAt(event->position()));
}

void TOverview::mouseMoveEvent(QMouseEvent* event) {
  if (!(event->buttons() & Qt::LeftButton) || picture_size_.isEmpty()) return;
  emit moveViewTo(ShownPixelAt(event->position()));
}

// ---- Histogram ------------------------------------------------------------------------

THistogram::THistogram(QWidget* parent) : QWidget(parent) {
  setObjectName("Histogram");
  setFixedSize(sizeHint());
  setToolTip(tr("Dark: the levels shown, with levels 0 and 255 in red. Light: the levels decoded from the file."));
}

void THistogram::SetCounts(const LevelCounts& shown, const LevelCounts& decoded) {
  shown_ = shown;
  decoded_ = decoded;
  update();
}

void THistogram::SetLogarithmic(bool on) {
  logarithmic_ = on;
  update();
}

void THistogram::paintEvent(QPaintEvent* /*event*/) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().base());
  painter.setPen(palette().mid().color());
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  // Inside the frame: one column per level when the widget has its own size.
  const QRect plot = rect().adjusted(1, 1, -1, -1);
  const uint64_t shown_total = Total(shown_);
  const uint64_t decoded_total = Total(decoded_);
  if (shown_total == 0 && decoded_total == 0) return;

  // Both on the scale of the decoded picture: a reduced view counts fewer samples.
  const double shown_scale = shown_total > 0 && decoded_total > 0 ? double(decoded_total) / double(shown_total) : 1.0;
  double top = 0;
  for (size_t level = 0; level < 256; ++level)
    top = std::max({top, double(decoded_[level]), double(shown_[level]) * shown_scale});
  const auto height_of = [&](double count) {
    if (count <= 0 || top <= 0) return 0.0;
    const double part = logarithmic_ ? std::log1p(count) / std::log1p(top) : count / top;
    // Any level that occurs at all gets at least one pixel.
    return std::max(1.0, part * plot.height());
  };
  const double bin = double(plot.width()) / 256.0;
  const auto bar = [&](size_t level, double count, double width) {
    const double h = height_of(count);
    const double x = std::min(plot.left() + static_cast<double>(level) * bin, plot.right() + 1 - width);
    return QRectF(x, plot.bottom() + 1 - h, width, h);
  };
  for (size_t level = 0; level < 256; ++level)
    painter.fillRect(bar(level, decoded_[level], bin), QColor(140, 175, 225));
  for (size_t level = 1; level < 255; ++level)
    painter.fillRect(bar(level, shown_[level] * shown_scale, bin), QColor(30, 30, 30, 190));
  // The two ends are where clipping piles up: drawn wider and in red, so they are seen.
  const double end_width = std::max(2.0, bin);
  for (size_t level : {size_t{0}, size_t{255}})
    painter.fillRect(bar(level, shown_[level] * shown_scale, end_width), QColor(200, 40, 40));
}

// ---- Inspector ------------------------------------------------------------------------

QSize TDockScroll::sizeHint() const {
  // Room for the vertical scroll bar from the start: when a low window shows it, the
  // contents keep their width and no horizontal scroll bar comes with it.
  QSize hint = QScrollArea::sizeHint();
  hint.rwidth() += verticalScrollBar()->sizeHint().width();
  return hint;
}

TInspector::TInspector(QWidget* parent) : QDockWidget(tr("Inspector"), parent) {
  setObjectName("Inspector");
  toggleViewAction()->setObjectName("Inspector1");
  setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);

  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(6, 4, 6, 4);

  auto* overview_box = new QGroupBox(tr("Overview"), body);
  auto* overview_layout = new QVBoxLayout(overview_box);
  overview_ = new TOverview(overview_box);
  overview_layout->addWidget(overview_, 0, Qt::AlignHCenter);
  column->addWidget(overview_box);

  auto* readout_box = new QGroupBox(tr("Readout"), body);
  readout_box->setToolTip(tr("Lines and samples count from 0 in the file's own order: line 0 is the first line "
                             "in the file, whatever the flip, rotation and reduced views show."));
  auto* readout = new QFormLayout(readout_box);
  line_ = AddReadoutRow(readout, tr("Line"), "ReadoutLine");
  sample_ = AddReadoutRow(readout, tr("Sample"), "ReadoutSample");
  decoded_value_ = AddReadoutRow(readout, tr("Decoded"), "ReadoutDecoded");
  shown_value_ = AddReadoutRow(readout, tr("Shown"), "ReadoutShown");
  line_->setAccessibleDescription(tr("The file's line under the pointer"));
  sample_->setAccessibleDescription(tr("The file's sample under the pointer"));
  decoded_value_->setAccessibleDescription(tr("The decoded value under the pointer"));
  shown_value_->setAccessibleDescription(tr("The value shown under the pointer"));
  column->addWidget(readout_box);

  auto* facts_box = new QGroupBox(tr("Facts"), body);
  // A grid, not a form: a row whose two labels are hidden takes no room, and hiding them
  // needs no row bookkeeping from the layout.
  facts_grid_ = new QGridLayout(facts_box);
  facts_grid_->setColumnStretch(1, 1);
  spacecraft_ = AddFactRow(tr("Spacecraft"), "FactSpacecraft");
  target_ = AddFactRow(tr("Target"), "FactTarget");
  image_id_ = AddFactRow(tr("Image id"), "FactImageId");
  image_time_ = AddFactRow(tr("Image time"), "FactImageTime");
  orbit_ = AddFactRow(tr("Orbit"), "FactOrbit");
  filter_ = AddFactRow(tr("Filter"), "FactFilter");
  exposure_ = AddFactRow(tr("Exposure"), "FactExposure");
  size_ = AddFactRow(tr("Size"), "FactSize");
  file_ = AddFactRow(tr("File"), "FactFile");
  // The file's problems are sentences.
  file_->setWordWrap(true);
  column->addWidget(facts_box);

  auto* tones_box = new QGroupBox(tr("Tones"), body);
  auto* tones = new QVBoxLayout(tones_box);
  auto* numbers = new QFormLayout;
  brightness_label_ = AddRow(numbers, tr("Brightness offset"), "ToneBrightness");
  contrast_label_ = AddRow(numbers, tr("Contrast step"), "ToneContrast");
  stretch_label_ = AddRow(numbers, tr("Stretch"), "ToneStretch");
  mapping_label_ = AddRow(numbers, tr("Levels"), "ToneMapping");
  mapping_label_->setToolTip(tr("What a decoded level v becomes on screen; the result is held to 0..255."));
  clipped_label_ = AddRow(numbers, tr("Clipped"), "ToneClipped");
  clipped_label_->setToolTip(tr("The share of the shown picture at level 0 and at level 255."));
  // A narrow dock wraps the longer numbers rather than scrolling sideways.
  for (QLabel* label : {stretch_label_, mapping_label_, clipped_label_}) label->setWordWrap(true);
  tones->addLayout(numbers);
  histogram_ = new THistogram(tones_box);
  tones->addWidget(histogram_, 0, Qt::AlignHCenter);
  auto* legend = new QLabel(tr("Dark: shown, red at 0 and 255. Light: decoded."), tones_box);
  legend->setObjectName("HistogramLegend");
  tones->addWidget(legend);
  logarithmic_ = new QCheckBox(tr("Logarithmic"), tones_box);
  logarithmic_->setObjectName("HistogramLogarithmic");
  connect(logarithmic_, &QCheckBox::toggled, histogram_, &THistogram::SetLogarithmic);
  tones->addWidget(logarithmic_);
  column->addWidget(tones_box);
  column->addStretch(1);

  // A low or narrow window scrolls the dock rather than squeezing its parts: the main
  // window keeps the dock to half its width.
  auto* scroll = new TDockScroll(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(body);
  setWidget(scroll);

  connect(overview_, &TOverview::moveViewTo, this, [this](QPoint sample) {
    if (child_) child_->CenterViewOn(sample);
  });
  connect(this, &QDockWidget::visibilityChanged, this, [this](bool visible) {
    if (visible) Refresh();
  });
  Clear();
}

QLabel* TInspector::AddRow(QFormLayout* form, const QString& caption, const char* name) {
  auto* value = new QLabel(form->parentWidget());
  value->setObjectName(name);
  value->setTextFormat(Qt::PlainText);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  form->addRow(caption, value);
  return value;
}

QLabel* TInspector::AddReadoutRow(QFormLayout* form, const QString& caption, const char* name) {
  QLabel* value = AddRow(form, caption, name);
  // One line of a fixed size, wide enough for the longest value: a new text then asks no
  // layout of the dock or the window, which keeps a pointer move cheap.
  const QFontMetrics metrics = value->fontMetrics();
  int width = 0;
  for (const QString& longest :
       {tr("%1 to %2").arg(8888).arg(8888), tr("%1 (mean of %2 x %2)").arg(888).arg(8), tr("not in file")})
    width = std::max(width, metrics.horizontalAdvance(longest));
  value->setFixedSize(width + 4, metrics.height());
  readout_captions_.insert(value, caption);
  value->setAccessibleName(caption);
  return value;
}

QLabel* TInspector::AddFactRow(const QString& caption, const char* name) {
  const int row = facts_grid_->rowCount();
  auto* title = new QLabel(caption, facts_grid_->parentWidget());
  auto* value = new QLabel(facts_grid_->parentWidget());
  value->setObjectName(name);
  value->setTextFormat(Qt::PlainText);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  facts_grid_->addWidget(title, row, 0, Qt::AlignLeft | Qt::AlignTop);
  facts_grid_->addWidget(value, row, 1);
  fact_captions_.insert(value, title);
  return value;
}

void TInspector::Attach(TChild& child) {
  if (child_ == &child) return;
  if (child_) disconnect(child_, nullptr, this, nullptr);
  child_ = &child;
  connect(&child, &TChild::pointerMoved, this, &TInspector::ReadOut);
  connect(&child, &TChild::viewMoved, this, [this] {
    UpdateOverviewRect();
    ReadPointer();
  });
  connect(&child, &TChild::closing, this, &TInspector::Clear);
  // A window taken away without closing (a failed first load) leaves nothing behind either.
  // By then the window is only a QWidget: forget it before anything looks at it as a TChild.
  connect(&child, &QObject::destroyed, this, [this] {
    child_ = nullptr;
    Clear();
  });
}

void TInspector::ShowDisplay(TChild& child, const tessaroy::ImageState& state) {
  Attach(child);
  flags_ = state.FilterFlags;
  width_ = state.ImageWidth;
  height_ = state.ImageHeight;
  brightness_ = state.BrightnessOffset;
  contrast_ = state.ContrastStep;
  stretch_gain_ = state.StretchGain;
  stretch_offset_step_ = state.StretchOffsetStep;
  display_stale_ = true;
  if (!isHidden()) RefreshDisplay();
}

void TInspector::ShowFile(std::shared_ptr<const tessaroy::Picture> picture, const tessaroy::FileReport& report) {
  picture_ = std::move(picture);
  report_ = report;
  have_file_ = true;
  file_stale_ = true;
  if (!isHidden()) RefreshFile();
}

void TInspector::Refresh() {
  RefreshFile();
  RefreshDisplay();
}

void TInspector::RefreshFile() {
  if (!file_stale_ || picture_ == nullptr) return;
  file_stale_ = false;
  facts_ = tessaroy::VisibleFacts(tessaroy::ReadLabelFacts(picture_->label));
  // The decoder counted the levels of the whole picture as it decoded it.
  for (size_t level = 0; level < decoded_counts_.size(); ++level)
    decoded_counts_[level] = static_cast<uint32_t>(std::max(0, picture_->histogram[level]));
  histogram_->SetCounts(histogram_->Shown(), decoded_counts_);
  ShowFacts();
  MarkLinesNotInFile();
  ReadPointer();
}

void TInspector::RefreshDisplay() {
  if (!display_stale_ || !child_) return;
  display_stale_ = false;
  const QImage& picture = child_->Picture();
  // The picture part of the frame: the grey field of the reduced views is left out.
  tessaroy::ShownRect part = tessaroy::ShownPictureRect(width_, height_, flags_);
  if (picture.size() != QSize(width_, height_)) part = {0, 0, picture.width(), picture.height()};
  LevelCounts shown{};
  const bool grey = picture.format() == QImage::Format_Grayscale8;
  if (grey) {
    const uint8_t* first = picture.constScanLine(part.y) + part.x;
    shown = tessaroy::CountLevels(first, part.width, part.height, picture.bytesPerLine());
  }
  histogram_->SetCounts(shown, decoded_counts_);

  const uint64_t total = Total(shown);
  if (total > 0) {
    const auto percent = [total](uint32_t n) { return QString::number(100.0 * n / double(total), 'f', 1); };
    clipped_label_->setText(tr("%1 % at 0, %2 % at 255").arg(percent(shown[0]), percent(shown[255])));
  } else {
    clipped_label_->clear();
  }

  // Shrunk at the overview's own device pixel ratio, so it is sharp on a dense screen too.
  const qreal ratio = devicePixelRatioF();
  const QSize fit = TOverview::FitSize(picture.size()) * ratio;
  QImage scaled;
  if (grey && fit.width() <= picture.width() && fit.height() <= picture.height()) {
    scaled = QImage(fit, QImage::Format_Grayscale8);
    tessaroy::ShrinkByArea(picture.constBits(), picture.width(), picture.height(), picture.bytesPerLine(), 1,
                           scaled.bits(), fit.width(), fit.height(), scaled.bytesPerLine());
  } else if (!picture.isNull()) {
    scaled = picture.scaled(fit, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  }
  scaled.setDevicePixelRatio(ratio);
  overview_->SetPicture(scaled, picture.size());
  UpdateOverviewRect();
  MarkLinesNotInFile();
  ShowTones();
  ReadPointer();
}

void TInspector::ReadPointer() {
  if (isHidden() || !child_) return;
  ReadOut(child_->PixelUnderPointer());
}

void TInspector::MarkLinesNotInFile() {
  std::vector<QRect> rows;
  const bool lines_fit = picture_ != nullptr && picture_->width == width_ && picture_->height == height_ &&
                         picture_->lines.size() == size_t(std::max(0, height_));
  if (child_ && lines_fit && child_->Picture().size() == QSize(width_, height_)) {
    // Each row of the shown picture part shows one line, or a block of them in the reduced
    // views, through the flip and the turn.
    const tessaroy::ShownRect part = tessaroy::ShownPictureRect(width_, height_, flags_);
    for (int32_t y = part.y; y < part.y + part.height; ++y) {
      const std::optional<tessaroy::DecodedBlock> block = tessaroy::ShownToDecoded(width_, height_, flags_, part.x, y);
      if (!block) continue;
      bool whole = true;
      for (int32_t line = block->line; line < std::min(block->line + block->size, height_); ++line)
        whole = whole && picture_->lines[size_t(line)] != tessaroy::LineSource::kNotInFile;
      if (whole) continue;
      if (!rows.empty() && rows.back().bottom() + 1 == y) {
        rows.back().setBottom(y);
      } else {
        rows.emplace_back(part.x, y, part.width, 1);
      }
    }
  }
  overview_->SetMarkedRows(std::move(rows));
}

void TInspector::ShowValue(QLabel* label, const QString& text) {
  if (label->text() == text) return;
  label->setText(text);
  const QString caption = readout_captions_.value(label);
  label->setAccessibleName(text.isEmpty() ? caption : caption + ' ' + text);
}

void TInspector::UpdateOverviewRect() {
  if (isHidden() || !child_) return;
  overview_->SetViewRect(child_->ViewRect());
}

void TInspector::ShowFacts() {
  if (!have_file_) {
    // Emptied, not hidden: the next file most likely fills the same rows.
    for (QLabel* label : {spacecraft_, target_, image_id_, image_time_, orbit_, filter_, exposure_, size_, file_})
      label->clear();
    return;
  }
  // Showing a widget lays its box out at once; with the grid switched off meanwhile, the
  // rows that come and go cost one layout, after all of them.
  facts_grid_->setEnabled(false);
  const auto show = [this](QLabel* label, const QString& text) {
    if (label->text() != text) label->setText(text);
    if (label->isHidden() == text.isEmpty()) return;
    label->setVisible(!text.isEmpty());
    if (QLabel* caption = fact_captions_.value(label)) caption->setVisible(!text.isEmpty());
  };
  show(spacecraft_, TFileStatus::SpacecraftText(report_.kind, facts_));
  show(target_, QString::fromStdString(facts_.target));
  show(image_id_, QString::fromStdString(facts_.image_id));
  show(image_time_, QString::fromStdString(facts_.image_time));
  show(orbit_, QString::fromStdString(facts_.orbit));
  show(filter_, QString::fromStdString(facts_.filter));
  show(exposure_, TFileStatus::ExposureText(facts_));
  show(size_, tr("%1 x %2").arg(report_.width).arg(report_.height));
  const QString problems = TFileStatus::Problems(report_);
  show(file_, problems.isEmpty() ? tr("No problems found") : problems);
  const QString style =
      problems.isEmpty() ? QString() : QStringLiteral("QLabel { color: %1; }").arg(TFileStatus::WarningColor().name());
  if (file_->styleSheet() != style) file_->setStyleSheet(style);
  facts_grid_->setEnabled(true);
  facts_grid_->invalidate();
}

void TInspector::ShowTones() {
  if (!child_) {
    for (QLabel* label : {brightness_label_, contrast_label_, stretch_label_, mapping_label_, clipped_label_})
      label->clear();
    return;
  }
  brightness_label_->setText(Signed(brightness_));
  contrast_label_->setText(Signed(contrast_));
  const bool stretch = flags_[tessaroy::Stretch] != 0;
  stretch_label_->setText((stretch ? tr("on, gain %1, offset step %2") : tr("off, gain %1, offset step %2"))
                              .arg(stretch_gain_)
                              .arg(stretch_offset_step_));

  // What the tone stage does to a level v, as it stands after this display.
  const tessaroy::ToneLine line =
      tessaroy::ToneLineOf(stretch, stretch_gain_, stretch_offset_step_, contrast_, brightness_);
  const int64_t gain = line.multiplier;
  const int64_t add = line.add;
  QString levels = gain > 1 ? QStringLiteral("v x %1").arg(gain) : gain == 1 ? QStringLiteral("v") : tr("v / 2");
  if (add > 0) levels += QStringLiteral(" + %1").arg(add);
  if (add < 0) levels += QStringLiteral(" - %1").arg(-add);
  if (flags_[tessaroy::Invert] != 0) levels = tr("255 - (%1)").arg(levels);
  mapping_label_->setText(levels);
}

void TInspector::ReadOut(QPoint pixel) {
  if (isHidden()) return;
  std::optional<tessaroy::DecodedBlock> block;
  const bool decoded_fits = picture_ != nullptr && picture_->width == width_ && picture_->height == height_ &&
                            picture_->samples.size() == size_t(std::max(0, width_)) * size_t(std::max(0, height_));
  if (child_ && decoded_fits && pixel.x() >= 0 && child_->Picture().rect().contains(pixel))
    block = tessaroy::ShownToDecoded(width_, height_, flags_, pixel.x(), pixel.y());
  if (!block) {
    for (QLabel* label : {line_, sample_, decoded_value_, shown_value_}) ShowValue(label, {});
    return;
  }
  const int32_t last = block->size - 1;
  // The decoded value only where every line of the block is in the file: what a line past
  // the file's end holds, the file never said. (A record too short or too long is still
  // the file's line, as the GDAL driver's mask has it.)
  bool in_file = true;
  if (picture_->lines.size() == size_t(height_)) {
    for (int32_t line = block->line; line <= block->line + last; ++line)
      in_file = in_file && picture_->lines[size_t(line)] != tessaroy::LineSource::kNotInFile;
  }
  const int32_t value = tessaroy::BlockMean(picture_->samples.data(), width_, *block);
  if (block->size == 1) {
    ShowValue(line_, QString::number(block->line));
    ShowValue(sample_, QString::number(block->sample));
    ShowValue(decoded_value_, in_file ? QString::number(value) : tr("not in file"));
  } else {
    ShowValue(line_, tr("%1 to %2").arg(block->line).arg(block->line + last));
    ShowValue(sample_, tr("%1 to %2").arg(block->sample).arg(block->sample + last));
    ShowValue(decoded_value_, in_file ? tr("%1 (mean of %2 x %2)").arg(value).arg(block->size) : tr("not in file"));
  }
  ShowValue(shown_value_, QString::number(qGray(child_->Picture().pixel(pixel))));
}

void TInspector::Clear() {
  if (child_) disconnect(child_, nullptr, this, nullptr);
  child_ = nullptr;
  picture_.reset();
  have_file_ = false;
  file_stale_ = false;
  display_stale_ = false;
  decoded_counts_ = {};
  overview_->SetPicture({}, {});
  overview_->SetViewRect({});
  overview_->SetMarkedRows({});
  histogram_->SetCounts({}, {});
  for (QLabel* label : {line_, sample_, decoded_value_, shown_value_}) ShowValue(label, {});
  ShowFacts();
  ShowTones();
}
