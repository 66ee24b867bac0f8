// Failure paths of the viewer that a user meets with real folders: files that are empty,
// unreadable, gone or turned into folders by the time Next or a scan step reaches them, a
// folder of 1,500 pictures, and saves into places that cannot be written. Each failure is
// one message naming the file and the reason; the picture shown stays, the program goes on
// and no file is touched.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <memory>
#include <vector>

#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "support/imq_writer.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"
#include "tests/shell/widget_test.h"

namespace {

// A picture big enough to be listed (the folder list takes files over 200,000 bytes);
// `shade` tells the pictures apart.
std::vector<uint8_t> Picture(int shade) {
  tessaroy::testing::ImqFixture fixture;
  fixture.raster.resize(tessaroy::kPictureSamples);
  for (int32_t k = 0; k < tessaroy::kPictureSamples; ++k) {
    fixture.raster[static_cast<size_t>(k)] = static_cast<uint8_t>((k % tessaroy::kLineLength) / 8 + shade);
  }
  fixture.min_file_bytes = 210'000;
  return tessaroy::testing::WriteImq(fixture);
}

bool WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) &&
         f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
}

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Viewer {
  Viewer() {
    auto fake = std::make_unique<FakeDialogs>();
    dialogs = fake.get();
    form->SetDialogProvider(std::move(fake));
  }
  ~Viewer() {
    form.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  bool Open(const QString& path) {
    dialogs->open_answer = path;
    Control(*form, "Open1")->trigger();
    return form->Child() != nullptr;
  }
  QString Caption() const { return form->Child() ? form->Child()->windowTitle() : QString(); }
  QByteArray Frame() const { return form->Child() ? form->Child()->FrameBytes() : QByteArray(); }

  std::unique_ptr<TMainForm> form = std::make_unique<TMainForm>();
  FakeDialogs* dialogs = nullptr;
};

bool NamesFileAndReason(const QString& message, const QString& path, const QString& reason) {
  return message.contains(QDir::toNativeSeparators(path)) && message.contains(reason, Qt::CaseInsensitive);
}

}  // namespace

class ViewerFailuresTest : public WidgetTest {
  Q_OBJECT

 private:
  std::vector<uint8_t> first_ = Picture(0);
  std::vector<uint8_t> second_ = Picture(60);
  std::vector<uint8_t> third_ = Picture(120);

 private slots:
  void emptyFile() {
    QTemporaryDir dir;
    const QString empty = dir.filePath("EMPTY.IMQ");
    QVERIFY(WriteFile(empty, {}));
    Viewer v;
    QVERIFY(!v.Open(empty));
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(NamesFileAndReason(v.dialogs->errors[0], empty, "histogram"), qPrintable(v.dialogs->errors[0]));
    QVERIFY(!Control(*v.form, "Next1")->isEnabled());
    QVERIFY(v.Open(Write(dir, "GOOD.IMQ", first_)));
  }

  void unreadableFile() {
    if (geteuid() == 0) {
      QSKIP("running as root, which reads any file; tessaroy-convert's test of this case drops to an "
            "unprivileged user instead");
    }
    QTemporaryDir dir;
    const QString locked = Write(dir, "LOCKED.IMQ", first_);
    QVERIFY(QFile::setPermissions(locked, QFileDevice::Permissions()));
    Viewer v;
    QVERIFY(!v.Open(locked));
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(NamesFileAndReason(v.dialogs->errors[0], locked, "permission"), qPrintable(v.dialogs->errors[0]));
    QVERIFY(v.Open(Write(dir, "GOOD.IMQ", first_)));
  }

  // B.IMQ changes between the folder listing (at Open) and the step that reaches it.
  void stepReachesAChangedFile_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("reason");
    for (const char* step : {"Next", "scan tick"}) {
      QTest::addRow("vanished, %s", step) << "remove" << step << "no such file";
      QTest::addRow("now a folder, %s", step) << "folder" << step << "directory";
      QTest::addRow("now empty, %s", step) << "empty" << step << "histogram";
      QTest::addRow("now zeros, %s", step) << "zeros" << step << "histogram";
    }
  }
  void stepReachesAChangedFile() {
    QFETCH(QString, change);
    QFETCH(QString, step);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    Write(dir, "A.IMQ", first_);
    const QString b = Write(dir, "B.IMQ", second_);
    Write(dir, "C.IMQ", third_);

    // What Stretch gives on A, from a viewer that never met B.
    QByteArray a_stretched;
    {
      Viewer reference;
      QVERIFY(reference.Open(dir.filePath("A.IMQ")));
      Control(*reference.form, "ToolButton13")->trigger();
      a_stretched = reference.Frame();
    }

    Viewer v;
    QVERIFY(v.Open(dir.filePath("A.IMQ")));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1/3"));
    const QByteArray a_frame = v.Frame();

    QVERIFY(QFile::remove(b));
    if (change == "folder") QVERIFY(QDir().mkdir(b));
    if (change == "empty") QVERIFY(WriteFile(b, {}));
    if (change == "zeros") QVERIFY(WriteFile(b, std::vector<uint8_t>(250'000, 0)));

    const auto take_step = [&] {
      if (step == "Next") {
        Control(*v.form, "Next1")->trigger();
      } else {
        ScanTick(*v.form);
      }
    };
    if (step != "Next") Control(*v.form, "ScanForward1")->trigger();
    take_step();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(NamesFileAndReason(v.dialogs->errors[0], b, reason), qPrintable(v.dialogs->errors[0]));
    // The picture shown before stays, and it is still the one the switches work on.
    QCOMPARE(v.Caption(), QString("A.IMQ"));
    QCOMPARE(v.Frame(), a_frame);
    if (step != "Next") QVERIFY(Control<QTimer>(*v.form, "Timer1")->isActive());
    Control(*v.form, "ToolButton13")->trigger();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY(v.Frame() == a_stretched);

    // The program goes on past the bad file.
    take_step();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QCOMPARE(v.Caption(), QString("C.IMQ"));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("3/3"));
    QVERIFY(v.Frame() != a_frame);
  }

  // 1,500 listed files (hard links to three pictures, so the folder costs no space).
  void folderOf1500Files() {
    QTemporaryDir dir;
    const QString pictures[] = {Write(dir, "first.bin", first_), Write(dir, "second.bin", second_),
                                Write(dir, "third.bin", third_)};
    for (int i = 1; i <= 1500; ++i) {
      const QString name = dir.filePath(QString("F%1.IMQ").arg(i, 4, 10, QChar('0')));
      QVERIFY(::link(QFile::encodeName(pictures[i % 3]).constData(), QFile::encodeName(name).constData()) == 0);
    }
    Viewer v;
    QVERIFY(v.Open(dir.filePath("F1499.IMQ")));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1499/1500"));
    const QByteArray f1499 = v.Frame();
    Control(*v.form, "Next1")->trigger();
    QCOMPARE(v.Caption(), QString("F1500.IMQ"));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1500/1500"));
    QVERIFY(v.Frame() != f1499);
    Control(*v.form, "Next1")->trigger();  // past the end: nothing happens
    QCOMPARE(v.Caption(), QString("F1500.IMQ"));
    Control(*v.form, "ScanBackward1")->trigger();
    ScanTick(*v.form);
    QCOMPARE(v.Caption(), QString("F1499.IMQ"));
    QVERIFY(v.Frame() == f1499);
    QVERIFY(v.dialogs->errors.isEmpty());
  }

  // /proc takes no new files from anyone, root included: a folder that cannot be written
  // whoever runs the test. The shell's own save tests cover a read-only folder for others.
  void saveWhereNothingCanBeWritten_data() {
    QTest::addColumn<QString>("target");
    QTest::newRow("new file in a read-only folder") << "/proc/tessaroy-picture.bmp";
    QTest::newRow("over an existing file there") << "/proc/version";
  }
  void saveWhereNothingCanBeWritten() {
    QFETCH(QString, target);
    if (!QFileInfo(QStringLiteral("/proc/version")).exists()) QSKIP("no /proc on this system");
    const QByteArray before = ReadFile(target);
    QTemporaryDir dir;
    Viewer v;
    QVERIFY(v.Open(Write(dir, "A.IMQ", first_)));
    const QByteArray frame = v.Frame();
    v.dialogs->save_answer = target;
    Control(*v.form, "SaveAs1")->trigger();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(v.dialogs->errors[0].contains(target), qPrintable(v.dialogs->errors[0]));
    QCOMPARE(ReadFile(target), before);
    QCOMPARE(v.Frame(), frame);
    // The program goes on: the same picture saves elsewhere.
    v.dialogs->save_answer = dir.filePath("saved.bmp");
    Control(*v.form, "SaveAs1")->trigger();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY(ReadFile(dir.filePath("saved.bmp")) == frame);
  }

 private:
  QString Write(QTemporaryDir& dir, const QString& name, const std::vector<uint8_t>& bytes) {
    const QString path = dir.filePath(name);
    if (!WriteFile(path, bytes)) QTest::qFail(qPrintable("cannot write " + path), __FILE__, __LINE__);
    return path;
  }
};

QTEST_MAIN(ViewerFailuresTest)
#include "viewer_failures_test.moc"
