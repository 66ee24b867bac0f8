// Blink: the picture shown and a second file's picture take turns in the same image
// window at a chosen rate, so a change between two frames of one target stands out. Both
// share the window's pan and zoom; stopping shows the first picture again.
//
// The second picture is decoded on its own (never with the viewer's carry-over) and drawn
// with the shown picture's switches, adjustments and display scale, its stretch and the
// scale's limits from its own levels as a load would make them. A second picture of another size is cut or padded with black to the
// first's, from the top-left corner. Any new frame in the window (a load, a switch, an
// adjustment) or its close stops the blink.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <array>

#include "render/image_state.h"
#include "shell/MDIChild.h"

class QAction;
class QActionGroup;
class QMenu;
class QTimer;

class TBlink : public QObject {
  Q_OBJECT

 public:
  // The rates offered: the time each picture stays, in milliseconds.
  static constexpr std::array<int, 4> kIntervalsMs = {250, 500, 1000, 2000};
  static constexpr int kDefaultIntervalMs = 500;

  explicit TBlink(QObject* parent = nullptr);

  // Fills `menu` with the blink commands: "Blink With Selected File", "Stop Blink" (the main window's Esc stops it too)
  // and the rates. `with_selected` is what the first does.
  void FillMenu(QMenu* menu);
  QAction* StartAction() const { return start_; }
  QAction* StopAction() const { return stop_; }
  // The start command is offered while a picture is shown.
  void SetAvailable(bool picture_shown);

  // Starts blinking `child`'s picture (drawn by `shown`) with the file at `path`. False,
  // with `reason` set and nothing changed, when the file cannot be read or decoded.
  bool Start(TChild& child, const tessaroy::ImageState& shown, const QString& path, QString& reason);
  // Stops and shows the first picture again; nothing while not blinking.
  void Stop();
  bool Running() const { return child_ != nullptr; }
  int IntervalMs() const { return interval_ms_; }
  void SetIntervalMs(int milliseconds);

 signals:
  // The user asked to blink with the Folder table's current file.
  void startRequested();

 private:
  void Turn();

  QTimer* timer_ = nullptr;
  QAction* start_ = nullptr;
  QAction* stop_ = nullptr;
  QActionGroup* rates_ = nullptr;
  QPointer<TChild> child_;
  QString first_title_;
  QString second_title_;
  int interval_ms_ = kDefaultIntervalMs;
};
