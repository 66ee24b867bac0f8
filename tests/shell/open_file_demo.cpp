// Starts the real viewer with one file already opened through the Open command, then
// triggers the named actions in order (for example ToolButton12). The viewer itself reads
// no command line; this helper answers its open dialog instead, for screenshots.
//
//   tessaroy_open_demo FILE [ACTION...]
#include <QAction>
#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <memory>

#include "shell/MainUnit.h"

namespace {

class AnswerOpenDialog final : public DialogProvider {
 public:
  explicit AnswerOpenDialog(QString path) : path_(std::move(path)) {}
  QString OpenFileName(QWidget*, const QString&, const QString&) override { return path_; }
  QString SaveFileName(QWidget* p, const QString& t, const QString& f, const QString& s, bool c) override {
    return real_.SaveFileName(p, t, f, s, c);
  }
  bool RunPrintDialog(QWidget* p, QPrinter& printer) override { return real_.RunPrintDialog(p, printer); }
  bool RunPageSetup(QWidget* p, QPrinter& printer) override { return real_.RunPageSetup(p, printer); }
  void ShowModal(QDialog& dialog) override { real_.ShowModal(dialog); }
  void ErrorMessage(QWidget* p, const QString& title, const QString& text) override {
    std::fprintf(stderr, "%s\n", qPrintable(text));
    real_.ErrorMessage(p, title, text);
  }

 private:
  QString path_;
  QtDialogProvider real_;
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
    form.Open1->trigger();
    for (qsizetype i = 2; i < args.size(); ++i) {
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
