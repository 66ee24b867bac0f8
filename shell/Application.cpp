#include "shell/Application.h"

#include <QApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "shell/MainUnit.h"

void KeepNoSettings() {
  // Lives until the process ends; its destructor removes what Qt wrote into it.
  static QTemporaryDir private_folder;
  // An empty path where no folder could be made: nothing is read, writing fails quietly.
  const QString path = private_folder.isValid() ? private_folder.path() : QStringLiteral("/dev/null/");
  // NativeFormat is IniFormat here. The system scope too: a user-scope QSettings falls back
  // on it when reading.
  for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat}) {
    for (const QSettings::Scope scope : {QSettings::UserScope, QSettings::SystemScope}) {
      QSettings::setPath(format, scope, path);
    }
  }
}

void SetUpApplication() {
  // The name alone, no display name: Qt adds a display name to every window's title
  // ("Info — Tessaroy"), where the dialogs' captions are their own.
  QApplication::setApplicationName(TMainForm::kAppTitle);
  // Lets the desktop match the window to its installed menu entry.
  QGuiApplication::setDesktopFileName(QStringLiteral("io.github.tessaroy.Tessaroy"));
}
