// The Inspector: a dock of the main window that tells what the image window shows.
//
// - Overview: the whole shown picture scaled to fit, with a rectangle where the image
//   window looks; a click or a drag in it moves the view there. Lines that did not come
//   whole from the file are marked red.
// - Readout: under the pointer, the line and sample of the decoded picture (in the file's
//   own order, whatever the flip, the half turn and the reduced views make of it), the
//   decoded value and the value shown; blank off the picture and on the grey field. For a
//   line that did not come whole from the file the decoded value is "not in file". It is
//   read again whenever what lies under a still pointer changes (a pan, a zoom, a new
//   frame or file, a new window size), and each value label's accessible name carries
//   its value ("Line 175"), so a screen reader hears it.
// - Facts: from the label and the file report.
// - Tones: the brightness offset, the contrast step and the stretch as numbers, what they
//   make of a decoded level, and the histogram of the shown picture over that of the
//   decoded one, so clipping is seen at once.
//
// While the dock is hidden it only notes that it is out of date; it catches up when it is
// shown again.
#pragma once

#include <QDockWidget>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QScrollArea>

#include <cstdint>
#include <memory>
#include <vector>

#include "decode/file_report.h"
#include "decode/picture.h"
#include "decode/label_facts.h"
#include "render/image_state.h"
#include "render/view_geometry.h"

class QCheckBox;
class QFormLayout;
class QGridLayout;
class QLabel;
class TChild;

// The shown picture scaled to fit, and the view's rectangle on it.
class TOverview : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kSide = 256;  // the longer side, in logical pixels

  explicit TOverview(QWidget* parent = nullptr);
  // A new frame of `picture_size` samples, scaled down to `scaled` (empty: nothing shown).
  void SetPicture(const QImage& scaled, QSize picture_size);
  // The part of the picture in view, in samples.
  void SetViewRect(const QRect& view);
  // Rows of the shown picture to mark as not from the file, in samples.
  void SetMarkedRows(std::vector<QRect> rows);
  const std::vector<QRect>& MarkedRows() const { return marked_; }
  // The view's rectangle as drawn, in the overview's logical pixels.
  QRectF ViewRectShown() const;
  // The size the overview takes for a picture of `picture_size` samples.
  static QSize FitSize(QSize picture_size);

 signals:
  // The user clicked or dragged at `sample` of the picture.
  void moveViewTo(QPoint sample);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  // The pixel of the shown picture under `position` of the overview.
  QPoint ShownPixelAt(QPointF position) const;
  QImage scaled_;
  QSize picture_size_;
  QRect view_;
  std::vector<QRect> marked_;
};

// 256 levels of the shown picture drawn over those of the decoded picture.
class THistogram : public QWidget {
  Q_OBJECT
 public:
  explicit THistogram(QWidget* parent = nullptr);
  void SetCounts(const tessaroy::LevelCounts& shown, const tessaroy::LevelCounts& decoded);
  void SetLogarithmic(bool on);
  const tessaroy::LevelCounts& Shown() const { return shown_; }
  const tessaroy::LevelCounts& Decoded() const { return decoded_; }
  QSize sizeHint() const override { return QSize(258, 110); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  tessaroy::LevelCounts shown_{};
  tessaroy::LevelCounts decoded_{};
  bool logarithmic_ = false;
};

// The dock's scroll area, as wide as its contents and a vertical scroll bar.
class TDockScroll : public QScrollArea {
  Q_OBJECT
 public:
  using QScrollArea::QScrollArea;
  QSize sizeHint() const override;
};

class TInspector : public QDockWidget {
  Q_OBJECT
 public:
  explicit TInspector(QWidget* parent = nullptr);

  // A frame was shown in `child` (a load, a switch, an adjustment): the readout, overview
  // and tones follow what `state` rendered it with.
  void ShowDisplay(TChild& child, const tessaroy::ImageState& state);
  // A file was loaded: its decoded picture (with its label and histogram) and its report.
  void ShowFile(std::shared_ptr<const tessaroy::Picture> picture, const tessaroy::FileReport& report);
  // Nothing is shown: the image window was closed.
  void Clear();

  // What the readout shows for pixel `pixel` of the shown picture, as it would on a pointer
  // move: for the benchmarks and tests, which drive it without a pointer. The readout
  // names the file's own line and sample (through the flip, the turn and the reduction).
  void ReadOut(QPoint pixel);

 private:
  void Attach(TChild& child);
  // Brings what is out of date up to date, once the dock is shown.
  void Refresh();
  void RefreshFile();
  void RefreshDisplay();
  void ShowFacts();
  void ShowTones();
  void UpdateOverviewRect();
  // The readout for what is under the pointer now.
  void ReadPointer();
  // Marks on the overview the shown rows whose lines did not come whole from the file.
  void MarkLinesNotInFile();
  // Sets a readout value and the label's accessible name: its caption and the value.
  void ShowValue(QLabel* label, const QString& text);

  QLabel* AddRow(QFormLayout* form, const QString& caption, const char* name);
  // A readout row: a value label of a fixed size, whose accessible name carries its value.
  QLabel* AddReadoutRow(QFormLayout* form, const QString& caption, const char* name);
  QLabel* AddFactRow(const QString& caption, const char* name);

  // What the shown frame was rendered from.
  QPointer<TChild> child_;
  tessaroy::FilterSwitches flags_{};
  int32_t width_ = 0;
  int32_t height_ = 0;
  int32_t brightness_ = 0;
  int32_t contrast_ = 0;
  int32_t stretch_gain_ = 0;
  int32_t stretch_offset_step_ = 0;
  // The decoded picture, kept so that the readout stays true to the frame shown even when
  // a later load fails after its decode.
  std::shared_ptr<const tessaroy::Picture> picture_;
  tessaroy::LevelCounts decoded_counts_{};
  tessaroy::LabelFacts facts_;
  tessaroy::FileReport report_;
  bool have_file_ = false;
  bool file_stale_ = false;
  bool display_stale_ = false;

  TOverview* overview_ = nullptr;
  THistogram* histogram_ = nullptr;
  QCheckBox* logarithmic_ = nullptr;
  QGridLayout* facts_grid_ = nullptr;
  QHash<QLabel*, QLabel*> fact_captions_;  // each fact's value label to its caption
  QHash<QLabel*, QString> readout_captions_;  // each readout value label to its caption
  QLabel* line_ = nullptr;
  QLabel* sample_ = nullptr;
  QLabel* decoded_value_ = nullptr;
  QLabel* shown_value_ = nullptr;
  QLabel* spacecraft_ = nullptr;
  QLabel* target_ = nullptr;
  QLabel* image_id_ = nullptr;
  QLabel* image_time_ = nullptr;
  QLabel* orbit_ = nullptr;
  QLabel* filter_ = nullptr;
  QLabel* exposure_ = nullptr;
  QLabel* size_ = nullptr;
  QLabel* file_ = nullptr;
  QLabel* brightness_label_ = nullptr;
  QLabel* contrast_label_ = nullptr;
  QLabel* stretch_label_ = nullptr;
  QLabel* mapping_label_ = nullptr;
  QLabel* clipped_label_ = nullptr;
};
