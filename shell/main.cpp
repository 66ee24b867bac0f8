// Tessaroy: a viewer for the compressed Viking Orbiter images. It reads no command line,
// environment or settings; everything starts anew at each run.
#include <QApplication>

#include "decode/heap_block.h"
#include "shell/MainUnit.h"

int main(int argc, char* argv[]) {
  tessaroy::KeepLargeBlocksInHeap();
  QApplication app(argc, argv);
  QApplication::setApplicationName(TMainForm::kAppTitle);
  QApplication::setApplicationDisplayName(TMainForm::kAppTitle);

  TMainForm main_form;
  main_form.showMaximized();
  return QApplication::exec();
}
