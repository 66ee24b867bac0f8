// Files that reach the viewer from outside: named on its command line, or dropped on its
// window from a file manager. A file opens exactly as Open opens it; a drop on a picture
// replaces it and makes its folder the browse list; anything else is told, never opened.
#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMimeData>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

#include "shell/InfoUnit.h"
#include "shell/LocalFile.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "support/imq_writer.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"
#include "tests/shell/viewer.h"
#include "tests/shell/remove_at_end.h"
#include "tests/shell/widget_test.h"

namespace {

// A listed picture (over 200,000 bytes); `shade` tells the pictures apart.
std::vector<uint8_t> Picture(int shade) {
  tessaroy::testing::ImqFixture fixture;
  fixture.raster.resize(tessaroy::kPictureSamples);
  for (int32_t k = 0; k < tessaroy::kPictureSamples; ++k)
    fixture.raster[static_cast<size_t>(k)] = static_cast<uint8_t>((k % tessaroy::kLineLength) / 6 + shade);
  fixture.label = tessaroy::testing::StandardLabel(12 + shade / 20);
  fixture.min_file_bytes = 210'000;
  return tessaroy::testing::WriteImq(fixture);
}

// Writes through the bytes of the name, so that names that are not UTF-8 can be made.
void WriteFile(const QByteArray& path, const std::vector<uint8_t>& bytes) {
  const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  QVERIFY2(fd >= 0, path.constData());
  const ssize_t written = ::write(fd, bytes.data(), bytes.size());
  ::close(fd);
  QCOMPARE(written, static_cast<ssize_t>(bytes.size()));
}

// The URL a file manager puts in a drag for `path`: every byte of the name percent-encoded
// as it is, UTF-8 or not.
QString FileUrl(const QByteArray& path) {
  return QStringLiteral("file://") + QString::fromLatin1(path.toPercentEncoding("/"));
}

// What became of a drag and its drop: whether each was taken, and as what.
struct DropResult {
  bool enter_accepted = false;
  Qt::DropAction enter_action = Qt::IgnoreAction;
  bool drop_accepted = false;
  Qt::DropAction drop_action = Qt::IgnoreAction;
};

// Drags `mime` onto `target`, offering `actions` with `modifiers` held (Shift proposes a
// move where one is offered), and drops it there if the drag was taken. The drop starts
// out as the drag ended, as Qt hands it on. The open that a drop starts runs once the drop
// is over, so the events it posted are delivered before returning.
DropResult Drag(QWidget* target, const QMimeData& mime, Qt::DropActions actions, Qt::KeyboardModifiers modifiers) {
  DropResult result;
  const QPoint at = target->rect().center();
  QDragEnterEvent enter(at, actions, &mime, Qt::LeftButton, modifiers);
  QCoreApplication::sendEvent(target, &enter);
  result.enter_accepted = enter.isAccepted();
  result.enter_action = enter.dropAction();
  if (!result.enter_accepted) return result;
  QDropEvent drop(QPointF(at), actions, &mime, Qt::LeftButton, modifiers);
  drop.setDropAction(enter.dropAction());
  drop.setAccepted(true);
  QCoreApplication::sendEvent(target, &drop);
  result.drop_accepted = drop.isAccepted();
  result.drop_action = drop.dropAction();
  QCoreApplication::processEvents();
  return result;
}

// Drags `mime` onto `target` and drops it there. False when the window did not take the
// drag at all.
bool DropOn(QWidget* target, const QMimeData& mime) {
  return Drag(target, mime, Qt::CopyAction, Qt::NoModifier).enter_accepted;
}

QStringList InfoList(const TMainForm& form) {
  QStringList items;
  auto* list = Control<QListWidget>(*Control<TInfoBox>(form, "InfoBox"), "ListBox1");
  for (int i = 0; i < list->count(); ++i) items.append(list->item(i)->text());
  return items;
}

}  // namespace

class OpenFromOutsideTest : public WidgetTest {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QByteArray one_;  // B.IMQ, a.imq, c<0xE9>.imq, notes.txt, zeros.imq and the folder sub.imq
  QByteArray two_;  // X.IMQ, Y.IMQ, Z.IMQ and zeros.imq
  std::unique_ptr<RemoveAtEnd> not_utf8_;
  std::unique_ptr<Viewer> viewer_;

  QAction* Action(const char* name) const { return Control(*viewer_->form, name); }
  QString Memo1() const { return Control<QLineEdit>(*viewer_->form, "Memo1")->text(); }
  QString Caption() const { return viewer_->form->Child() ? viewer_->form->Child()->windowTitle() : QString(); }
  QByteArray Frame() const { return viewer_->form->Child() ? viewer_->form->Child()->FrameBytes() : QByteArray(); }
  QWidget* Area() const { return viewer_->form->findChild<QMdiArea*>()->viewport(); }
  QString StatusMessage() const {
    auto* bar = viewer_->form->findChild<QStatusBar*>();
    return bar != nullptr ? bar->currentMessage() : QString();
  }
  struct Shown {
    QByteArray frame;
    QString caption;
    QString position;
    QStringList info;
    bool operator==(const Shown&) const = default;
  };
  Shown Now(const TMainForm& form) const {
    return {form.Child() ? form.Child()->FrameBytes() : QByteArray(),
            form.Child() ? form.Child()->windowTitle() : QString(), Control<QLineEdit>(form, "Memo1")->text(),
            InfoList(form)};
  }
  // What Open shows for `path`, in a window of its own.
  Shown OpenedByDialog(const QString& path, bool stretch_default = false) {
    Viewer reference;
    if (stretch_default) reference.Action("Atostretch1")->trigger();
    reference.OpenPath(path);
    return Now(*reference.form);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const QByteArray root = QFile::encodeName(dir_.path());
    one_ = root + "/one/";
    two_ = root + "/two/";
    QVERIFY(QDir().mkpath(QFile::decodeName(one_) + "sub.imq"));
    QVERIFY(QDir().mkpath(QFile::decodeName(two_)));
    WriteFile(one_ + "B.IMQ", Picture(0));
    WriteFile(one_ + "a.imq", Picture(40));
    WriteFile(one_ + "c\xe9.imq", Picture(80));
    not_utf8_ = std::make_unique<RemoveAtEnd>(QList<QByteArray>{one_ + "c\xe9.imq"});
    WriteFile(one_ + "notes.txt", Picture(0));
    WriteFile(one_ + "zeros.imq", std::vector<uint8_t>(250'000, 0));
    WriteFile(two_ + "X.IMQ", Picture(100));
    WriteFile(two_ + "Y.IMQ", Picture(120));
    WriteFile(two_ + "Z.IMQ", Picture(140));
    WriteFile(two_ + "zeros.imq", std::vector<uint8_t>(250'000, 0));
  }

  void cleanupTestCase() { not_utf8_.reset(); }

  void init() {
    viewer_ = std::make_unique<Viewer>();
  }

  void cleanup() {
    viewer_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // ---- A file named on the command line --------------------------------------------

  void fileArgumentOpensAsOpenDoes_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<bool>("stretch_default");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("position");
    QTest::newRow("absolute path") << QFile::decodeName(one_ + "a.imq") << false << "a.imq"
                                   << "2/4";
    QTest::newRow("relative path") << "one/B.IMQ" << false << "B.IMQ"
                                   << "1/4";
    QTest::newRow("Options default on") << QFile::decodeName(one_ + "a.imq") << true << "a.imq"
                                        << "2/4";
    QTest::newRow("name not UTF-8") << PathFromNative(one_ + "c\xe9.imq") << false << "c\uFFFD.imq"
                                    << "3/4";
  }
  void fileArgumentOpensAsOpenDoes() {
    QFETCH(QString, argument);
    QFETCH(bool, stretch_default);
    QFETCH(QString, caption);
    QFETCH(QString, position);
    const QString working_folder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir_.path()));
    const QString absolute = PathFromNative(QFile::encodeName(dir_.path()) + '/') + argument;
    const QString full = QDir::isAbsolutePath(argument) ? argument : absolute;

    if (stretch_default) Action("Atostretch1")->trigger();
    Action("N5seconds1")->trigger();
    const bool opened = viewer_->form->OpenFile(argument);
    QVERIFY(QDir::setCurrent(working_folder));
    QVERIFY(opened);
    QVERIFY(viewer_->dialogs->errors.isEmpty());
    QVERIFY(viewer_->dialogs->open_calls.empty());
    QCOMPARE(Caption(), caption);
    QCOMPARE(Memo1(), position);
    QVERIFY(Now(*viewer_->form) == OpenedByDialog(full, stretch_default));
    QCOMPARE(Action("ToolButton13")->isChecked(), stretch_default);
    QVERIFY(!Action("Open1")->isEnabled());
    QVERIFY(Action("Next1")->isEnabled());
    QVERIFY(Action("N2seconds1")->isChecked());
    QCOMPARE(int{viewer_->form->State().DespeckleBrightThreshold}, 10);
    QCOMPARE(InfoList(*viewer_->form).size(), viewer_->form->State().picture()->classic.line_count);

    // The open dialog proposes it next time, as after an Open.
    viewer_->form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Action("Open1")->trigger();
    QCOMPARE(viewer_->dialogs->open_calls.back().proposed, argument);
  }

  void fileArgumentThatFails_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QFile::decodeName(one_ + "none.imq") << "No such file";
    QTest::newRow("a folder") << QFile::decodeName(one_ + "sub.imq") << "directory";
    QTest::newRow("not a picture") << QFile::decodeName(one_ + "zeros.imq") << "histogram";
    QTest::newRow("empty argument") << "" << "No such file";
  }
  void fileArgumentThatFails() {
    QFETCH(QString, argument);
    QFETCH(QString, reason);
    QVERIFY(!viewer_->form->OpenFile(argument));
    QCOMPARE(viewer_->dialogs->errors.size(), 1);
    QVERIFY2(viewer_->dialogs->errors[0].contains('"' + argument + '"'), qPrintable(viewer_->dialogs->errors[0]));
    QVERIFY2(viewer_->dialogs->errors[0].contains(reason, Qt::CaseInsensitive), qPrintable(viewer_->dialogs->errors[0]));
    // The window stays, ready, with no image window.
    QVERIFY(viewer_->form->findChild<QMdiArea*>()->subWindowList().isEmpty());
    QVERIFY(Action("Open1")->isEnabled());
    QVERIFY(!Action("Next1")->isEnabled());
    QCOMPARE(Memo1(), QString("0/0"));
    viewer_->dialogs->open_answer = QFile::decodeName(one_ + "a.imq");
    Action("Open1")->trigger();
    QCOMPARE(Caption(), QString("a.imq"));
  }

  // The program itself: --help and --version answer without a window (and without a
  // screen); a command line it cannot use ends with status 1 and a message.
  void commandLine_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("screen");
    QTest::addColumn<int>("status");
    QTest::addColumn<QStringList>("output");  // each must be in standard output
    QTest::addColumn<QString>("error");       // must be in standard error
    const QString version = QStringLiteral("tessaroy " TESSAROY_VERSION "\n");
    const QStringList help = {"[FILE]", "--help", "--version", "Viking Orbiter and Voyager"};
    QTest::newRow("--version") << QStringList{"--version"} << true << 0 << QStringList{version} << "";
    QTest::newRow("-v") << QStringList{"-v"} << true << 0 << QStringList{version} << "";
    QTest::newRow("--version without a screen") << QStringList{"--version"} << false << 0 << QStringList{version}
                                                << "";
    QTest::newRow("--help") << QStringList{"--help"} << true << 0 << help << "";
    QTest::newRow("--help without a screen") << QStringList{"-h"} << false << 0 << help << "";
    QTest::newRow("Qt's options are not the viewer's")
        << QStringList{"-platform", "offscreen", "--version"} << true << 0 << QStringList{version} << "";
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << true << 1 << QStringList{} << "frobnicate";
    QTest::newRow("two files") << QStringList{"a.imq", "b.imq"} << true << 1 << QStringList{} << "one FILE";
  }
  void commandLine() {
    QFETCH(QStringList, arguments);
    QFETCH(bool, screen);
    QFETCH(int, status);
    QFETCH(QStringList, output);
    QFETCH(QString, error);
    QProcess viewer;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (screen) {
      environment.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
      // A window system that is not there: the program would fail if it reached it.
      environment.insert("QT_QPA_PLATFORM", "xcb");
      environment.remove("DISPLAY");
      environment.remove("WAYLAND_DISPLAY");
    }
    viewer.setProcessEnvironment(environment);
    viewer.start(QStringLiteral(TESSAROY_VIEWER_PATH), arguments);
    QVERIFY(viewer.waitForFinished(60'000));
    const QString out = QString::fromLocal8Bit(viewer.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(viewer.readAllStandardError());
    QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
    QVERIFY2(viewer.exitCode() == status, qPrintable(err));
    if (output.size() == 1 && output[0].startsWith("tessaroy ")) QCOMPARE(out, output[0]);
    for (const QString& text : output) QVERIFY2(out.contains(text), qPrintable(out));
    if (error.isEmpty()) QVERIFY(out.size() > 0);
    if (!error.isEmpty()) QVERIFY2(err.contains(error), qPrintable(err));
  }

  // ---- Drops -------------------------------------------------------------------------

  void drop_data() {
    QTest::addColumn<QStringList>("urls");     // none: a drag of plain text
    QTest::addColumn<QByteArray>("file");      // the file that opens, if any
    QTest::addColumn<QString>("caption");      // the picture shown after, if any
    QTest::addColumn<QString>("position");
    QTest::addColumn<QString>("status");       // what the status bar tells
    QTest::addColumn<QString>("error");        // what a message box tells
    QTest::newRow("one .imq") << QStringList{FileUrl(one_ + "a.imq")} << QByteArray(one_ + "a.imq") << "a.imq"
                              << "2/4"
                              << ""
                              << "";
    QTest::newRow("one .IMQ") << QStringList{FileUrl(one_ + "B.IMQ")} << QByteArray(one_ + "B.IMQ") << "B.IMQ"
                              << "1/4"
                              << ""
                              << "";
    QTest::newRow("name not UTF-8") << QStringList{FileUrl(one_ + "c\xe9.imq")} << QByteArray(one_ + "c\xe9.imq") << "c\uFFFD.imq"
                                    << "3/4"
                                    << ""
                                    << "";
    QTest::newRow("not an .imq file") << QStringList{FileUrl(one_ + "notes.txt")} << QByteArray() << ""
                                      << "0/0"
                                      << "\"notes.txt\" is not an .imq file"
                                      << "";
    QTest::newRow("two files") << QStringList{FileUrl(one_ + "a.imq"), FileUrl(one_ + "B.IMQ")} << QByteArray() << ""
                               << "0/0"
                               << "one .imq file at a time"
                               << "";
    QTest::newRow("a folder") << QStringList{FileUrl(one_ + "sub.imq")} << QByteArray() << ""
                              << "0/0"
                              << "\"sub.imq\" is a folder"
                              << "";
    QTest::newRow("a web address") << QStringList{"https://example.org/F429A13.IMQ"} << QByteArray() << ""
                                   << "0/0"
                                   << "on this computer"
                                   << "";
    QTest::newRow("an .imq that does not decode") << QStringList{FileUrl(one_ + "zeros.imq")} << QByteArray() << ""
                                                  << "0/0"
                                                  << ""
                                                  << "histogram";
    QTest::newRow("plain text") << QStringList{} << QByteArray() << ""
                                << "0/0"
                                << ""
                                << "";
  }
  void drop() {
    QFETCH(QStringList, urls);
    QFETCH(QByteArray, file);
    QFETCH(QString, caption);
    QFETCH(QString, position);
    QFETCH(QString, status);
    QFETCH(QString, error);
    QMimeData mime;
    if (urls.isEmpty()) {
      mime.setText(QFile::decodeName(one_ + "a.imq"));
    } else {
      QList<QUrl> list;
      for (const QString& url : urls) list.append(QUrl::fromEncoded(url.toLatin1()));
      mime.setUrls(list);
    }
    QCOMPARE(DropOn(Area(), mime), !urls.isEmpty());
    QCOMPARE(Caption(), caption);
    QCOMPARE(Memo1(), position);
    QCOMPARE(Action("Open1")->isEnabled(), caption.isEmpty());
    QVERIFY2(status.isEmpty() ? StatusMessage().isEmpty() : StatusMessage().contains(status),
             qPrintable(StatusMessage()));
    if (error.isEmpty()) {
      QVERIFY2(viewer_->dialogs->errors.isEmpty(), qPrintable(viewer_->dialogs->errors.join('\n')));
    } else {
      QCOMPARE(viewer_->dialogs->errors.size(), 1);
      QVERIFY2(viewer_->dialogs->errors[0].contains(error), qPrintable(viewer_->dialogs->errors[0]));
    }
    // Opened exactly as Open opens it.
    if (!file.isEmpty()) QVERIFY(Now(*viewer_->form) == OpenedByDialog(PathFromNative(file)));
  }

  // A drop is always taken as a copy, never a move, even where the source proposes one: a
  // source that honours a move deletes its file. A refused drop is not taken at all, and
  // a source that offers nothing but a move is refused from the start.
  void dropsAreCopies_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<int>("actions");
    QTest::addColumn<bool>("entered");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<QString>("caption");
    const int copy_or_move = int(Qt::CopyAction | Qt::MoveAction);
    QTest::newRow("move proposed") << FileUrl(one_ + "a.imq") << copy_or_move << true << true << "a.imq";
    QTest::newRow("refused, move proposed") << FileUrl(one_ + "notes.txt") << copy_or_move << true << false << "";
    QTest::newRow("a folder, move proposed") << FileUrl(one_ + "sub.imq") << copy_or_move << true << false << "";
    QTest::newRow("only a move offered") << FileUrl(one_ + "a.imq") << int(Qt::MoveAction) << false << false << "";
  }
  void dropsAreCopies() {
    QFETCH(QString, url);
    QFETCH(int, actions);
    QFETCH(bool, entered);
    QFETCH(bool, taken);
    QFETCH(QString, caption);
    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded(url.toLatin1())});
    const DropResult result = Drag(Area(), mime, Qt::DropActions(actions), Qt::ShiftModifier);
    QCOMPARE(result.enter_accepted, entered);
    if (entered) QCOMPARE(result.enter_action, Qt::CopyAction);
    QCOMPARE(result.drop_accepted, taken);
    if (taken) QCOMPARE(result.drop_action, Qt::CopyAction);
    QCOMPARE(Caption(), caption);
  }

  // A drop on a picture shown replaces it in the same window; the dropped file's folder
  // becomes the browse list, and what the user chose (switches, scan pause) stays.
  void dropReplacesTheShownPicture() {
    viewer_->dialogs->open_answer = QFile::decodeName(one_ + "a.imq");
    Action("Open1")->trigger();
    QCOMPARE(Memo1(), QString("2/4"));
    TChild* const window = viewer_->form->Child();
    Action("N4seconds1")->trigger();
    Action("ToolButton19")->trigger();  // Invert, for this picture only

    QMimeData mime;
    mime.setUrls({QUrl::fromEncoded(FileUrl(two_ + "Y.IMQ").toLatin1())});
    QVERIFY(DropOn(Control<TImage>(*window, "Image"), mime));
    QCOMPARE(viewer_->form->Child(), window);
    QCOMPARE(viewer_->form->findChild<QMdiArea*>()->subWindowList().size(), 1);
    QCOMPARE(Caption(), QString("Y.IMQ"));
    QCOMPARE(Memo1(), QString("2/4"));
    QCOMPARE(Frame(), OpenedByDialog(QFile::decodeName(two_ + "Y.IMQ")).frame);
    QVERIFY(!Action("ToolButton19")->isChecked());
    QVERIFY(Action("N4seconds1")->isChecked());
    QVERIFY(!Action("Open1")->isEnabled());
    QVERIFY(viewer_->dialogs->errors.isEmpty());

    Action("Next1")->trigger();
    QCOMPARE(Caption(), QString("Z.IMQ"));
    QCOMPARE(Memo1(), QString("3/4"));
    Action("Previous1")->trigger();
    Action("Previous1")->trigger();
    QCOMPARE(Caption(), QString("X.IMQ"));

    // One that does not decode: the message, and the picture stays.
    const QByteArray shown = Frame();
    mime.setUrls({QUrl::fromEncoded(FileUrl(two_ + "zeros.imq").toLatin1())});
    QVERIFY(DropOn(Area(), mime));
    QCOMPARE(viewer_->dialogs->errors.size(), 1);
    QVERIFY2(viewer_->dialogs->errors[0].contains("zeros.imq"), qPrintable(viewer_->dialogs->errors[0]));
    QCOMPARE(Frame(), shown);
    QCOMPARE(Caption(), QString("X.IMQ"));

    // Refused drops leave the picture and the list alone.
    mime.setUrls({QUrl::fromEncoded(FileUrl(one_ + "notes.txt").toLatin1())});
    QVERIFY(DropOn(Area(), mime));
    QVERIFY(StatusMessage().contains("not an .imq file"));
    QCOMPARE(Frame(), shown);
    QCOMPARE(viewer_->dialogs->errors.size(), 1);
  }
};

QTEST_MAIN(OpenFromOutsideTest)
#include "open_from_outside_test.moc"
