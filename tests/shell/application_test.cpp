// What the program sets up of the application beside its windows: it keeps no settings
// (Qt's file dialog neither reads an earlier run's history nor writes its own), and each
// window's title is its own caption.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <memory>

#include "shell/About.h"
#include "shell/Application.h"
#include "shell/Dialogs.h"
#include "shell/InfoUnit.h"
#include "shell/MainUnit.h"
#include "tests/shell/widget_test.h"

namespace {

// Every file under `folder`, with its size and time of change.
QStringList FilesUnder(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QFileInfo info(it.next());
    files.append(info.filePath() + ' ' + QString::number(info.size()) + ' ' +
                 QString::number(info.lastModified().toMSecsSinceEpoch()));
  }
  files.sort();
  return files;
}

QByteArray Contents(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The title the window system shows for `window`, read back from the X server.
QString ShownTitle(QWidget& window) {
  QProcess xprop;
  xprop.start("xprop", {"-id", QString::number(window.winId()), "-notype", "_NET_WM_NAME"});
  if (!xprop.waitForFinished(10000)) return {};
  // _NET_WM_NAME = "About"
  const QString out = QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
  const qsizetype quote = out.indexOf('"');
  return quote < 0 ? out : out.mid(quote + 1).chopped(1);
}

}  // namespace

class ApplicationTest : public WidgetTest {
  Q_OBJECT

 private slots:
  // An earlier run's file dialog history in the user's QtProject.conf does not reach the
  // dialog, and the dialog writes nothing there, nor anywhere in the home folder.
  void keepsNoSettings() {
    QTemporaryDir earlier;
    QVERIFY(earlier.isValid());
    const QString earlier_folder = QDir(earlier.path()).canonicalPath();
    const QString user_file = QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    {
      QSettings seed(user_file, QSettings::IniFormat);
      seed.beginGroup("FileDialog");
      seed.setValue("history", QStringList{QUrl::fromLocalFile(earlier_folder).toString()});
      seed.setValue("lastVisited", QUrl::fromLocalFile(earlier_folder).toString());
      seed.setValue("shortcuts", QStringList{QUrl::fromLocalFile(earlier_folder).toString()});
      seed.setValue("qtVersion", QT_VERSION_STR);
    }
    const QByteArray seeded = Contents(user_file);
    QVERIFY(seeded.contains("FileDialog"));
    const QString home = QDir::homePath();
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    const QStringList home_before = FilesUnder(home);
    const QStringList config_before = FilesUnder(config);

    KeepNoSettings();
    QTemporaryDir browsed;
    {
      std::unique_ptr<QFileDialog> dialog(CreateOpenDialog(nullptr, TMainForm::kOpenFilter, {}));
      QVERIFY2(!dialog->history().contains(earlier_folder), qPrintable(dialog->history().join(',')));
      QVERIFY(dialog->directory().canonicalPath() != earlier_folder);
      for (const QUrl& url : dialog->sidebarUrls()) QVERIFY(url.toLocalFile() != earlier_folder);
      dialog->setDirectory(browsed.path());
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    }  // closed: this is where Qt's dialog saves its state

    QCOMPARE(Contents(user_file), seeded);
    QCOMPARE(FilesUnder(home), home_before);
    QCOMPARE(FilesUnder(config), config_before);
    QVERIFY(!QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName().startsWith(home));
  }

  // Each dialog's title is its own caption, not followed by the program's name; the main
  // window's is the program's name. Only where a window system shows titles (xcb).
  void dialogCaptions() {
    if (QGuiApplication::platformName() != QLatin1String("xcb")) QSKIP("needs an X server (run under xvfb-run)");
    SetUpApplication();
    TMainForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(ShownTitle(form), QString("Tessaroy"));
    TAboutBox about(&form);
    TInfoBox info(&form);
    QFileDialog save(&form, "Save image");
    save.setOption(QFileDialog::DontUseNativeDialog, true);
    for (QWidget* dialog : std::initializer_list<QWidget*>{&about, &info, &save}) {
      dialog->show();
      QVERIFY(QTest::qWaitForWindowExposed(dialog));
      QCOMPARE(ShownTitle(*dialog), dialog->windowTitle());
      dialog->hide();
    }
    QCOMPARE(save.windowTitle(), QString("Save image"));
  }
};

QTEST_MAIN(ApplicationTest)
#include "application_test.moc"
