// The plot of a line profile in the Measure dock: the decoded values (0 to 255, upwards)
// against the steps along the line, drawn with QPainter in the palette's colours.
#pragma once

#include <QWidget>

#include <vector>

#include "render/measure.h"

class TProfilePlot : public QWidget {
  Q_OBJECT

 public:
  explicit TProfilePlot(QWidget* parent = nullptr);

  void SetProfile(std::vector<tessaroy::ProfileSample> profile);
  const std::vector<tessaroy::ProfileSample>& Profile() const { return profile_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<tessaroy::ProfileSample> profile_;
};

// A line drawn over the picture, for the mouse: shows where a profile runs.
class TLineOverlay : public QWidget {
  Q_OBJECT

 public:
  explicit TLineOverlay(QWidget* parent);
  void SetLine(QPointF from, QPointF to);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPointF from_;
  QPointF to_;
};
