// Failure paths of the viewer that a user meets with real folders: files that are empty,
// unreadable, gone or turned into folders or pipes by the time Next or a scan step reaches
// them, pipes, sockets and devices opened as files, names that are not UTF-8, a folder of
// 1,500 pictures, and saves into places that cannot be written. Each failure is
// one message naming the file and the reason; the picture shown stays, the program goes on
// and no file is touched.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "shell/MDIChild.h"
#include "shell/LocalFile.h"
#include "shell/MainUnit.h"
#include "support/imq_writer.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"
#include "tests/shell/remove_at_end.h"
#include "tests/shell/viewer.h"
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


// Opens and closes the write end of a pipe again and again until it goes out of scope. A
// viewer that waits in opening the pipe for a writer (the fault these tests look for) then
// reads an end of file and fails the test instead of hanging it.
class PipeWriterNudge {
 public:
  explicit PipeWriterNudge(QByteArray path) : path_(std::move(path)) {}
  ~PipeWriterNudge() {
    stop_ = true;
    thread_.join();
  }
  PipeWriterNudge(const PipeWriterNudge&) = delete;
  PipeWriterNudge& operator=(const PipeWriterNudge&) = delete;

 private:
  void Run() {
    while (!stop_) {
      if (const int fd = ::open(path_.constData(), O_WRONLY | O_NONBLOCK); fd >= 0) ::close(fd);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  QByteArray path_;
  std::atomic<bool> stop_{false};
  std::thread thread_{[this] { Run(); }};
};

bool MakePipe(const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0644) == 0; }

bool MakeSocket(const QString& path) {
  const QByteArray native = QFile::encodeName(path);
  sockaddr_un address{};
  if (static_cast<size_t>(native.size()) >= sizeof(address.sun_path)) return false;
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, native.constData(), static_cast<size_t>(native.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}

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
    QVERIFY(!v.OpenPath(empty));
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(NamesFileAndReason(v.dialogs->errors[0], empty, "the file is empty"), qPrintable(v.dialogs->errors[0]));
    QVERIFY(!Control(*v.form, "Next1")->isEnabled());
    QVERIFY(v.OpenPath(Write(dir, "GOOD.IMQ", first_)));
  }

  // Anything but a regular file is refused at once with one message; nothing waits for a
  // writer or reads a device.
  void openSomethingElseThanAFile_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("pipe") << "pipe";
    QTest::newRow("socket") << "socket";
    QTest::newRow("character device") << "device";
  }
  void openSomethingElseThanAFile() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = dir.filePath("SPECIAL.IMQ");
    if (kind == "pipe") QVERIFY(MakePipe(path));
    if (kind == "socket") QVERIFY(MakeSocket(path));
    if (kind == "device") path = "/dev/zero";
    const std::unique_ptr<PipeWriterNudge> nudge =
        kind == "pipe" ? std::make_unique<PipeWriterNudge>(QFile::encodeName(path)) : nullptr;
    Viewer v;
    QVERIFY(!v.OpenPath(path));
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(NamesFileAndReason(v.dialogs->errors[0], path, "not a regular file"), qPrintable(v.dialogs->errors[0]));
    QVERIFY(Control(*v.form, "Open1")->isEnabled());
    QVERIFY(v.OpenPath(Write(dir, "GOOD.IMQ", first_)));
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
    QVERIFY(!v.OpenPath(locked));
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(NamesFileAndReason(v.dialogs->errors[0], locked, "permission"), qPrintable(v.dialogs->errors[0]));
    QVERIFY(v.OpenPath(Write(dir, "GOOD.IMQ", first_)));
  }

  // B.IMQ changes between the folder listing (at Open) and the step that reaches it.
  void stepReachesAChangedFile_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("reason");
    for (const char* step : {"Next", "scan tick"}) {
      QTest::addRow("vanished, %s", step) << "remove" << step << "no such file";
      QTest::addRow("now a folder, %s", step) << "folder" << step << "directory";
      QTest::addRow("now empty, %s", step) << "empty" << step << "the file is empty";
      QTest::addRow("now zeros, %s", step) << "zeros" << step << "histogram";
      QTest::addRow("now a pipe, %s", step) << "pipe" << step << "not a regular file";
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
      QVERIFY(reference.OpenPath(dir.filePath("A.IMQ")));
      Control(*reference.form, "ToolButton13")->trigger();
      a_stretched = reference.Frame();
    }

    Viewer v;
    QVERIFY(v.OpenPath(dir.filePath("A.IMQ")));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1/3"));
    const QByteArray a_frame = v.Frame();

    QVERIFY(QFile::remove(b));
    if (change == "folder") QVERIFY(QDir().mkdir(b));
    if (change == "empty") QVERIFY(WriteFile(b, {}));
    if (change == "zeros") QVERIFY(WriteFile(b, std::vector<uint8_t>(250'000, 0)));
    if (change == "pipe") QVERIFY(MakePipe(b));
    const std::unique_ptr<PipeWriterNudge> nudge =
        change == "pipe" ? std::make_unique<PipeWriterNudge>(QFile::encodeName(b)) : nullptr;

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

  // A name that is not UTF-8 (a Latin-1 "é" on its own) is listed, reached by Next and
  // Previous, opened directly, and shown and reported with U+FFFD in its place.
  void nameThatIsNotUtf8() {
    QTemporaryDir dir;
    Write(dir, "A.IMQ", first_);
    Write(dir, "C.IMQ", third_);
    const QByteArray native = QFile::encodeName(dir.path()) + "/B\xe9.IMQ";
    const RemoveAtEnd remove({native});
    {
      const int fd = ::open(native.constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      QVERIFY(fd >= 0);
      const ssize_t written = ::write(fd, second_.data(), second_.size());
      ::close(fd);
      QCOMPARE(written, static_cast<ssize_t>(second_.size()));
    }
    const QString shown_name = QStringLiteral("B\uFFFD.IMQ");

    Viewer v;
    QVERIFY(v.OpenPath(dir.filePath("A.IMQ")));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1/3"));
    const QByteArray a_frame = v.Frame();
    Control(*v.form, "Next1")->trigger();
    QCOMPARE(v.Caption(), shown_name);
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("2/3"));
    const QByteArray b_frame = v.Frame();
    QVERIFY(b_frame != a_frame);
    Control(*v.form, "Next1")->trigger();
    QCOMPARE(v.Caption(), QString("C.IMQ"));
    Control(*v.form, "Previous1")->trigger();
    QCOMPARE(v.Caption(), shown_name);
    QVERIFY(v.Frame() == b_frame);
    QVERIFY(v.dialogs->errors.isEmpty());

    // Opened directly (as a command line or a drop names it), it finds its place.
    Viewer direct;
    QVERIFY(direct.form->OpenFile(PathFromNative(native)));
    QCOMPARE(direct.Caption(), shown_name);
    QCOMPARE(Control<QLineEdit>(*direct.form, "Memo1")->text(), QString("2/3"));
    QVERIFY(direct.Frame() == b_frame);

    // A failure names it readably.
    QCOMPARE(::truncate(native.constData(), 0), 0);
    Control(*v.form, "Next1")->trigger();
    Control(*v.form, "Previous1")->trigger();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(v.dialogs->errors[0].contains(shown_name), qPrintable(v.dialogs->errors[0]));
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
    QVERIFY(v.OpenPath(dir.filePath("F1499.IMQ")));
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
    QVERIFY(v.OpenPath(Write(dir, "A.IMQ", first_)));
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
