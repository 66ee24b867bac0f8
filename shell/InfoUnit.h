// The Info dialog: the label of the file last loaded, one list item per label line, in a
// fixed-pitch font so the label's columns line up. Created hidden at start; every load
// refills the list (ShowLabel) and "Image Info" shows it.
#pragma once

#include <QDialog>
#include <QStringList>

class QListWidget;
class QPushButton;

class TInfoBox : public QDialog {
  Q_OBJECT

 public:
  explicit TInfoBox(QWidget* parent = nullptr);

  // Replaces the list with `lines`, one item each.
  void ShowLabel(const QStringList& lines);

 private:
  QListWidget* ListBox1 = nullptr;  // object name "ListBox1"
  QPushButton* OKButton = nullptr;
};
