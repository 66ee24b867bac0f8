// Save: the file is the shown frame byte for byte, and a failed save leaves an existing
// file as it was and says why.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/shell/commands_support.h"
#include "shell/FrameFile.h"
#include "tests/shell/widget_test.h"

namespace {

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteFile(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Holds the process's file size limit low, so writing a frame fails as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &saved_);
    // Past the limit write() must fail with EFBIG instead of killing the process.
    old_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = saved_;
    limit.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
  }
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, old_handler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit saved_{};
  void (*old_handler_)(int) = nullptr;
  bool ok_ = false;
};

}  // namespace

class SaveTest : public WidgetTest {
  Q_OBJECT

 private slots:
  void savedFileEqualsTheShownFrame_data() {
    QTest::addColumn<bool>("half");
    QTest::newRow("full view") << false;
    QTest::newRow("half view with its grey field") << true;
  }
  void savedFileEqualsTheShownFrame() {
    QFETCH(bool, half);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    if (half) viewer.Action("ToolButton30")->trigger();

    viewer.dialogs->save_answer = dir.filePath("picture.bmp");
    viewer.Action("SaveAs1")->trigger();
    QVERIFY2(viewer.dialogs->errors.isEmpty(), qPrintable(viewer.dialogs->errors.join('\n')));

    const QByteArray saved = ReadFile(dir.filePath("picture.bmp"));
    QCOMPARE(saved.size(), qsizetype{tessaroy::kBmpFileBytes});
    QVERIFY(saved == viewer.Frame());
    // And the frame is the core's, not just whatever the window holds.
    const QByteArray reference =
        ReferenceFrame([half](tessaroy::ImageState& s) { s.DefaultFilterFlags[tessaroy::Half] = half ? 1 : 0; });
    QVERIFY(saved == reference);
    if (half) {
      // Bottom-up rows: the first stored pixel is the bottom-left corner, on the grey field.
      const auto corner = static_cast<uint8_t>(saved.at(tessaroy::kBmpHeaderBytes));
      QCOMPARE(corner, tessaroy::kReducedViewBackground);
    }
    // The saved file reads back as the 1204 x 1056 picture on screen.
    QImage read_back;
    QVERIFY(read_back.loadFromData(saved, "BMP"));
    QCOMPARE(read_back.convertToFormat(QImage::Format_RGB32), viewer.Picture().convertToFormat(QImage::Format_RGB32));
  }

  void saveDialogAsTheCommandAsks() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    ToolButtonFor(*viewer.form, "SaveAs1")->click();  // the tool button shares the menu item's action
    QCOMPARE(viewer.dialogs->save_calls.size(), size_t{1});
    const SaveDialogCall& call = viewer.dialogs->save_calls.front();
    QCOMPARE(call.title, QStringLiteral("Save image"));
    QCOMPARE(call.filter, QStringLiteral("*.bmp (*.bmp);;Bitmaps (*.bmp)"));
    QCOMPARE(call.default_suffix, QStringLiteral("bmp"));
    QVERIFY(call.confirm_overwrite);
    // Cancelled: nothing written, nothing reported.
    QVERIFY(viewer.dialogs->errors.isEmpty());
  }

  void overwritingReplacesTheWholeFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath("old.bmp");
    QVERIFY(WriteFile(path, QByteArray(5'000'000, 'x')));  // longer than a frame
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    viewer.dialogs->save_answer = path;
    viewer.Action("SaveAs1")->trigger();
    QVERIFY(viewer.dialogs->errors.isEmpty());
    QVERIFY(ReadFile(path) == viewer.Frame());
  }

  void failedSaveLeavesTheFileAndSaysWhy_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("read-only folder") << QStringLiteral("read-only");
    QTest::newRow("disk full") << QStringLiteral("full");
    QTest::newRow("folder is a file") << QStringLiteral("not-a-folder");
  }
  void failedSaveLeavesTheFileAndSaysWhy() {
    QFETCH(QString, how);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray old_bytes("an earlier picture");
    QString target = dir.filePath("kept.bmp");
    QVERIFY(WriteFile(target, old_bytes));

    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    std::unique_ptr<FileSizeLimit> limit;
    if (how == "read-only") {
      if (geteuid() == 0) QSKIP("running as root: folder permissions do not stop writes (the disk-full row covers it)");
      QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
    } else if (how == "full") {
      limit = std::make_unique<FileSizeLimit>(1'000'000);
      QVERIFY(limit->ok());
    } else {
      target = dir.filePath("kept.bmp/picture.bmp");
    }

    viewer.dialogs->save_answer = target;
    viewer.Action("SaveAs1")->trigger();
    limit.reset();
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(viewer.dialogs->errors.size(), 1);
    QVERIFY2(viewer.dialogs->errors.front().contains(QDir::toNativeSeparators(target)),
             qPrintable(viewer.dialogs->errors.front()));
    QCOMPARE(ReadFile(dir.filePath("kept.bmp")), old_bytes);
    // No temporary file is left behind.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"kept.bmp"});
    // The program goes on: the picture is still shown and can be saved elsewhere.
    viewer.dialogs->save_answer = dir.filePath("elsewhere.bmp");
    viewer.Action("SaveAs1")->trigger();
    QCOMPARE(viewer.dialogs->errors.size(), 1);
    QVERIFY(ReadFile(dir.filePath("elsewhere.bmp")) == viewer.Frame());
  }

  void writeFrameFileReportsTheReason() {
    QString reason;
    QVERIFY(!WriteFrameFile(QStringLiteral("/nonexistent-folder-for-tessaroy/x.bmp"), QByteArray("abc"), reason));
    QVERIFY(!reason.isEmpty());
  }
};

QTEST_MAIN(SaveTest)
#include "save_test.moc"
