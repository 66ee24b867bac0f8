// The About dialog: artwork, the program's name, version and platform, what it reads and
// where the pictures come from. Created hidden at start. Its labels carry object names
// (ProgramName, Version, Platform) and its button is OKButton.
#pragma once

#include <QDialog>

class TAboutBox : public QDialog {
  Q_OBJECT

 public:
  explicit TAboutBox(QWidget* parent = nullptr);
};
