// The Scale dock: a display scale (render/scale.h) in place of the stretch and the
// brightness and contrast steps. It starts off, and the picture is shown as designed until
// "Use a display scale" is ticked; from then on every picture shown goes through the
// function and limits chosen here.
//
// - Function: linear, log, sqrt, squared, asinh or equalize.
// - Limits: min to max, zscale, a percentage from 90 to 99.9, or levels: Low and High typed
//   in, or their lines dragged on the histogram. Typing or dragging makes the limits levels.
// - The histogram: the decoded picture's levels (counts on a log scale), the two limits as
//   lines and the function's curve between them. Low and High show the levels that the
//   last display found for the limits chosen.
//
// Every control is reached with Tab; on the histogram the arrow keys move the Low line and
// with Shift the High line.
#pragma once

#include <QDockWidget>
#include <QWidget>

#include <memory>
#include <optional>

#include "decode/picture.h"
#include "render/image_state.h"
#include "render/scale.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;

// The decoded levels with the limits and the function's curve; the limits drag.
class TScaleHistogram : public QWidget {
  Q_OBJECT
 public:
  explicit TScaleHistogram(QWidget* parent = nullptr);
  void SetCounts(const tessaroy::LevelCounts& counts);
  // What to draw: the function and its limits in grey levels.
  void SetScale(tessaroy::ScaleFunction function, tessaroy::LevelRange range);
  tessaroy::LevelRange Range() const { return range_; }
  QSize sizeHint() const override { return QSize(258, 120); }

  // The x of grey level `level` in the widget, and back (held to 0..255).
  double XOfLevel(double level) const;
  double LevelAtX(double x) const;

 signals:
  // The user moved a limit: the new levels, low not above high.
  void rangeMoved(tessaroy::LevelRange range);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  // Moves the low (or high) limit to `level`, keeping low <= high, and tells.
  void MoveLimit(bool high, double level);
  tessaroy::LevelCounts counts_{};
  tessaroy::ScaleFunction function_ = tessaroy::ScaleFunction::kLinear;
  tessaroy::LevelRange range_{0, 255};
  enum class Drag { kNone, kLow, kHigh } drag_ = Drag::kNone;
};

class TScalePanel : public QDockWidget {
  Q_OBJECT
 public:
  // The limit presets, in the order the list shows them; the last is "Levels".
  static constexpr double kPercentPresets[] = {99.9, 99.5, 99.0, 98.0, 95.0, 90.0};

  explicit TScalePanel(QWidget* parent = nullptr);

  // The scale chosen, or none while the panel is off.
  std::optional<tessaroy::DisplayScale> Scale() const;
  // A picture was loaded: its decoded levels go on the histogram.
  void ShowFile(const std::shared_ptr<const tessaroy::Picture>& picture);
  // A frame was shown: Low and High show the levels it was scaled between.
  void ShowDisplay(const tessaroy::ImageState& state);
  // No picture is shown.
  void Clear();
  // Moves the keyboard focus into the panel (its first control).
  void FocusFirstControl();

 signals:
  // The scale changed (turned on or off, another function, other limits).
  void scaleChanged();

 private:
  // The limits the controls choose.
  tessaroy::ScaleLimits Limits() const;
  // Sets the limits to the levels given, as typed or dragged.
  void SetLevels(tessaroy::LevelRange range);
  void UpdateEnabled();
  void Changed();

  QCheckBox* on_ = nullptr;
  QComboBox* function_ = nullptr;
  QComboBox* limits_ = nullptr;
  QDoubleSpinBox* low_ = nullptr;
  QDoubleSpinBox* high_ = nullptr;
  TScaleHistogram* histogram_ = nullptr;
};
