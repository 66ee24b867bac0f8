// Starts the real viewer with one file already opened through the Open command, then
// triggers the named actions in order (for example ToolButton12). The viewer itself opens
// a file named on its command line but triggers nothing after it; this helper answers its
// open dialog and then presses the buttons, for screenshots (scripts/screenshot.sh).
// Two more kinds of step: "pan=X,Y" pans the image window to X, Y (logical pixels) and
// "point=X,Y" moves the pointer over logical point X, Y of the picture, as a user would.
//
//   tessaroy_open_demo FILE [ACTION | pan=X,Y | point=X,Y ...]
#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <utility>

#include "shell/MDIChild.h"
#include "shell/MainUnit.h"

namespace {

// The real dialogs, but Open answers with the file from the command line, and a failure is
// also written to the terminal.
class AnswerOpenDialog final : public QtDialogProvider {
 public:
  explicit AnswerOpenDialog(QString path) : path_(std::move(path)) {}
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return path_; }
  void ErrorMessage(QWidget* parent, const QString& title, const QString& text) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    QtDialogProvider::ErrorMessage(parent, title, text);
  }

 private:
  QString path_;
};

}  // namespace

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(TMainForm::kAppTitle);
  QApplication::setApplicationDisplayName(TMainForm::kAppTitle);
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE [ACTION...]\n", argv[0]);
    return 2;
  }
  const QStringList args = QApplication::arguments();

  TMainForm form;
  form.SetDialogProvider(std::make_unique<AnswerOpenDialog>(args.at(1)));
  // Under a bare X server no window manager maximizes the window, so size it to the screen.
  form.setGeometry(QApplication::primaryScreen()->availableGeometry());
  form.showMaximized();
  QTimer::singleShot(300, &form, [&form, args] {
    form.findChild<QAction*>("Open1")->trigger();
    for (qsizetype i = 2; i < args.size(); ++i) {
      const QStringList step = args.at(i).split('=');
      if (step.size() == 2 && form.Child() != nullptr) {
        const QStringList xy = step.at(1).split(',');
        const QPoint at(xy.value(0).toInt(), xy.value(1).toInt());
        if (step.at(0) == QLatin1String("pan")) form.Child()->SetPan(at);
        if (step.at(0) == QLatin1String("point")) {
          auto* image = form.Child()->findChild<QWidget*>("Image");
          QCursor::setPos(image->mapToGlobal(at));
          QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(image->mapToGlobal(at)), Qt::NoButton,
                           Qt::NoButton, Qt::NoModifier);
          QApplication::sendEvent(image, &move);
        }
        continue;
      }
      if (args.at(i) == QLatin1String("maximize-image-window") && form.Child() != nullptr) {
        form.Child()->showMaximized();
        continue;
      }
      auto* action = form.findChild<QAction*>(args.at(i));
      if (action == nullptr) {
        std::fprintf(stderr, "no action named %s\n", qPrintable(args.at(i)));
        continue;
      }
      action->trigger();
    }
  });
  return QApplication::exec();
}
