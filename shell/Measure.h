// The "Measure" dock: measurements on the decoded picture, in the file's own lines and
// samples (counted from 0, as the Inspector's readout counts them). While the dock is
// shown, a drag with Shift on the picture gives the statistics of the box it covers
// (count, mean, standard deviation, minimum, maximum, sum), and a click with Ctrl marks a
// point: its file, line, sample and decoded value go into a list that can be saved as CSV;
// a drag with Ctrl plots the decoded values along the line it draws.
// While it is hidden the picture takes these presses as it always has (a drag pans).
//
// In the half and quarter views a shown pixel stands for a block of samples: a box covers
// every block it touches, and a point or a line's end is the block's first sample.
#pragma once

#include <QDockWidget>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QVector>

#include <functional>
#include <optional>

#include "render/image_state.h"
#include "render/measure.h"
#include "shell/MDIChild.h"
#include "shell/ProfilePlot.h"

class QLabel;
class QPushButton;
class QRubberBand;
class QTableWidget;

class TMeasure : public QDockWidget {
  Q_OBJECT

 public:
  struct MarkedPoint {
    QString file;  // the file's name as shown
    int32_t line = 0;
    int32_t sample = 0;
    int32_t value = 0;
  };

  explicit TMeasure(QWidget* parent = nullptr);

  // Asked for the path to save the points to; an empty answer cancels.
  void SetSavePathAsker(std::function<QString()> ask) { ask_save_path_ = std::move(ask); }
  // Failures to save are told through this: the path and the reason.
  void SetFailureReporter(std::function<void(const QString&, const QString&)> report) {
    report_failure_ = std::move(report);
  }

  // A frame reached `child`, drawn by `state` from the file named `file`: measurements
  // from now on read that picture.
  void ShowDisplay(TChild& child, const tessaroy::ImageState& state, const QString& file);
  // No picture is shown.
  void Clear();

  // The box's statistics, from shown pixels (x0, y0) to (x1, y1) of the picture shown.
  // False when no picture is shown or the box misses it.
  bool MeasureShownBox(QPoint from, QPoint to);
  // Marks the point under shown pixel `at`. False off the picture.
  bool MarkShownPoint(QPoint at);

  // Plots the profile from shown pixel `from` to `to`. False when no picture is shown or
  // an end is off it.
  bool ProfileShownLine(QPoint from, QPoint to);
  const std::vector<tessaroy::ProfileSample>& Profile() const { return plot_->Profile(); }

  const std::optional<tessaroy::SampleBox>& Box() const { return box_; }
  const tessaroy::BoxStatistics& Statistics() const { return stats_; }
  const QVector<MarkedPoint>& Points() const { return points_; }
  void ClearPoints();
  // The points as CSV: a header, then one line per point.
  QString PointsCsv() const;
  // Writes PointsCsv to `path`; on failure the file there is left as it was and `reason`
  // says why.
  bool SavePoints(const QString& path, QString& reason) const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Hides the box and the line drawn and empties the statistics and the profile.
  void ForgetDrawings();
  // The shown pixel under `position` of the image control, or nothing off the picture
  // (`clamp`: held to the nearest pixel of the picture instead).
  std::optional<QPoint> ShownPixel(QPointF position, bool clamp) const;
  void ShowStatistics();
  void SaveClicked();

  QPointer<TChild> child_;
  QPointer<QWidget> image_;  // the child's image control, watched
  const tessaroy::ImageState* state_ = nullptr;
  QString file_;

  bool dragging_ = false;
  QPoint drag_from_;  // in the image control
  QRubberBand* band_ = nullptr;
  bool ctrl_pressed_ = false;  // a Ctrl press: a click marks a point, a drag draws a line
  QPoint ctrl_from_;           // in the image control
  TLineOverlay* overlay_ = nullptr;

  std::optional<tessaroy::SampleBox> box_;
  tessaroy::BoxStatistics stats_;
  QVector<MarkedPoint> points_;

  QLabel* box_label_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* mean_ = nullptr;
  QLabel* deviation_ = nullptr;
  QLabel* minimum_ = nullptr;
  QLabel* maximum_ = nullptr;
  QLabel* sum_ = nullptr;
  QLabel* profile_label_ = nullptr;
  TProfilePlot* plot_ = nullptr;
  QTableWidget* points_table_ = nullptr;
  QPushButton* save_ = nullptr;
  QPushButton* clear_ = nullptr;
  std::function<QString()> ask_save_path_;
  std::function<void(const QString&, const QString&)> report_failure_;
};
