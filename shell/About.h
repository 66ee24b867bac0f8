// The About dialog: artwork, the program's name, version and platform, what it reads and
// where the pictures come from, and how to reach the project. Created hidden at start.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);

  QLabel* ProgramName = nullptr;
  QLabel* Version = nullptr;
  QLabel* Platform = nullptr;
  QPushButton* OKButton = nullptr;
};
