// Tessaroy: a viewer for the compressed Viking Orbiter images. It reads no command line,
// environment or settings; everything starts anew at each run.
#include <malloc.h>

#include <QApplication>

#include "shell/MainUnit.h"

int main(int argc, char* argv[]) {
  // Every display obtains and releases the same few large blocks (about 7 MB). Kept in the
  // heap instead of being returned to the system each time, they are not faulted in afresh
  // for the next picture.
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 256 << 20);
  QApplication app(argc, argv);
  QApplication::setApplicationName(TMainForm::kAppTitle);
  QApplication::setApplicationDisplayName(TMainForm::kAppTitle);

  TMainForm main_form;
  main_form.showMaximized();
  return QApplication::exec();
}
