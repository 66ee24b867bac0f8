// The main window's status bar part that says what the shown file is (its kind, target,
// image time and size) and, in a warning style, what is wrong with it. Never a dialog: a
// timed scan through a folder of damaged files goes on while it speaks.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include "decode/file_report.h"
#include "decode/label_facts.h"

class QLabel;

class TFileStatus : public QWidget {
  Q_OBJECT
 public:
  explicit TFileStatus(QWidget* parent = nullptr);

  // Shows the report of the file just loaded.
  void ShowReport(const tessaroy::FileReport& report);
  // Nothing is shown: no file, or its window was closed.
  void Clear();

  // The texts shown, for the labels and their tests: "Voyager 2 · EUROPA · 1979-07-09T14:14:22Z
  // · 800 x 800", and the problems as one sentence, empty when there are none.
  static QString Summary(const tessaroy::FileReport& report);
  static QString Problems(const tessaroy::FileReport& report);
  // "Viking Orbiter 1", ..., "PDS image", "Not a PDS image".
  static QString KindText(tessaroy::ImageKind kind);
  // The spacecraft as every view names it: KindText, or for another PDS image the label's
  // own SPACECRAFT_NAME.
  static QString SpacecraftText(tessaroy::ImageKind kind, const tessaroy::LabelFacts& facts);
  // EXPOSURE_DURATION with its unit as every view writes it: "0.4800 s", "12 ms"; empty
  // where the label gives none.
  static QString ExposureText(const tessaroy::LabelFacts& facts);
  // The colour of problems, in every view that shows them (a dark red).
  static QColor WarningColor();

 private:
  QLabel* info_ = nullptr;      // object name "FileInfo"
  QLabel* problems_ = nullptr;  // object name "FileProblems"
};
