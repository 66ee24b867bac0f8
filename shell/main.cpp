// Tessaroy: a viewer for the compressed Viking Orbiter and Voyager images. Its command line is
// "tessaroy [FILE]"; it reads no environment or settings, and everything starts anew at
// each run.
#include <QApplication>
#include <QCommandLineParser>
#include <QMetaObject>

#include <cstdio>
#include <optional>

#include "decode/heap_block.h"
#include "shell/Application.h"
#include "shell/CommandLine.h"
#include "shell/MainUnit.h"

namespace {

// --version and --help need no screen, so they are answered before the window system
// starts and work on a text console too. Qt's own options (-platform, ...) are still in
// argv here, so nothing else on the line is judged yet.
std::optional<int> AnswerWithoutWindow(int& argc, char* argv[]) {
  QCommandLineParser parser;
  const QCommandLineOption version = DescribeCommandLine(parser);
  parser.parse(NativeArguments(argc, argv));
  if (parser.isSet(version)) {
    std::fputs(qPrintable(VersionLine() + '\n'), stdout);
    return 0;
  }
  // --help-all lists the window system's options too, which only the application knows.
  if (parser.isSet(QStringLiteral("help")) && !parser.isSet(QStringLiteral("help-all"))) {
    const QCoreApplication names_the_program(argc, argv);
    parser.showHelp(0);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char* argv[]) {
  tessaroy::KeepLargeBlocksInHeap();
  if (const std::optional<int> status = AnswerWithoutWindow(argc, argv)) return *status;

  KeepNoSettings();
  // Takes its own options out of argv.
  QApplication app(argc, argv);
  SetUpApplication();

  // An unknown option or --help-all ends the program here.
  QCommandLineParser parser;
  DescribeCommandLine(parser);
  parser.process(NativeArguments(argc, argv));
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) {
    // Worded as QCommandLineParser words its own errors.
    const QString error = QCoreApplication::translate("CommandLine", "Only one FILE can be opened.");
    std::fputs(qPrintable(QApplication::applicationName() + QStringLiteral(": ") + error + '\n'), stderr);
    return 1;
  }

  TMainForm main_form;
  main_form.showMaximized();
  // A window manager gives the new window the keyboard; on a bare X screen nobody does, and
  // no key would reach it.
  main_form.activateWindow();
  if (!files.isEmpty()) {
    // Opened once the window is up, so that a failure's message box stands over it.
    QMetaObject::invokeMethod(
        &main_form, [&main_form, file = files.constFirst()] { main_form.OpenFile(file); }, Qt::QueuedConnection);
  }
  return QApplication::exec();
}
