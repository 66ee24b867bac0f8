// The Info dialog: the label of the file last loaded, one list item per label line, in a
// fixed-pitch font so the label's columns line up. Created hidden at start; ListLabel
// fills ListBox1 at every load and "Image Info" shows it.
#pragma once

#include <QDialog>

class QListWidget;
class QPushButton;

class TInfoBox : public QDialog {
  Q_OBJECT

 public:
  explicit TInfoBox(QWidget* parent = nullptr);

  QListWidget* ListBox1 = nullptr;
  QPushButton* OKButton = nullptr;
};
