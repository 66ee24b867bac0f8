// File names kept byte for byte, and opening only regular files, never waiting on others.
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "shell/LocalFile.h"
#include "tests/shell/remove_at_end.h"
#include "tests/shell/widget_test.h"

// Puts file names and openings through the calls of LocalFile.h and compares what comes back. One
// half sends rows of raw bytes through PathFromNative, then checks NativePath for the same bytes
// and ShownPath for one replacement mark per invalid byte. The other half makes one object of a
// given kind in a new temporary folder for each row and asks OpenRegularFile for it by way of
// PathFromNative. Both halves meet in the rows whose name holds the byte E9, which is not valid
// UTF-8 there: the name must survive the conversion for the right object to be reached.
class LocalFileTest : public WidgetTest {
  Q_OBJECT

 private slots:
  // `escaped`: how many bytes are not part of valid UTF-8 and show as U+FFFD.
  void namesKeepTheirBytes_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("escaped");
    QTest::newRow("ASCII") << QByteArray("/data/F429A13.IMQ") << 0;
    QTest::newRow("UTF-8 letter") << QByteArray("/data/caf\xc3\xa9.imq") << 0;
    QTest::newRow("four-byte character") << QByteArray("/data/\xf0\x9f\x92\x80.imq") << 0;
    QTest::newRow("Latin-1 letter") << QByteArray("/data/caf\xe9.imq") << 1;
    QTest::newRow("lone continuation byte") << QByteArray("\x80x") << 1;
    // Both bytes of the unfinished three-byte sequence count, so two marks are due, not one for
    // the sequence.
    QTest::newRow("sequence cut short") << QByteArray("a\xe2\x82") << 2;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << 2;
    // Taken as a code point these three bytes would be U+D800, half of a surrogate pair, so each
    // of them counts as invalid.
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << 3;
    QTest::newRow("above U+10FFFF") << QByteArray("\xf4\x90\x80\x80") << 4;
    QTest::newRow("0xFF") << QByteArray("\xff") << 1;
    // The byte after a four-byte character must not pair with its second half.
    QTest::newRow("escape after a pair") << QByteArray("\xf0\x9f\x92\x80\xdc") << 1;
    QTest::newRow("empty") << QByteArray() << 0;
  }
  void namesKeepTheirBytes() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, escaped);
    const QString path = PathFromNative(bytes);
    QCOMPARE(NativePath(path), bytes);
    const QString shown = ShownPath(path);
    QCOMPARE(shown.count(QChar::ReplacementCharacter), escaped);
    if (escaped == 0) {
      QCOMPARE(path, QString::fromUtf8(bytes));
      QCOMPARE(shown, path);
    }
    // What is shown is plain text: no lone surrogates left.
    for (qsizetype i = 0; i < shown.size(); ++i)
      if (shown[i].isLowSurrogate()) QVERIFY(i > 0 && shown[i - 1].isHighSurrogate());
  }

  void ordinaryTextIsUtf8() {
    const QString text = QStringLiteral("Mars \u00e9 \U0001F680");
    QCOMPARE(NativePath(text), text.toUtf8());
  }

  // Only a regular file opens; anything else is refused at once, never waited on.
  void onlyRegularFilesOpen_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("regular file") << "regular" << "";
    QTest::newRow("link to a regular file") << "link" << "";
    QTest::newRow("pipe") << "pipe" << "not a regular file";
    QTest::newRow("socket") << "socket" << "not a regular file";
    QTest::newRow("character device") << "device" << "not a regular file";
    QTest::newRow("folder") << "folder" << "directory";
    QTest::newRow("missing") << "missing" << "No such file";
  }
  void onlyRegularFilesOpen() {
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The path is put together as bytes, because plain UTF-8 decoding would lose the lone E9 added
    // next.
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    QByteArray path = folder + "x\xe9.imq";
    const RemoveAtEnd remove({path});
    const QByteArray contents = "PDS_VERSION_ID";
    if (kind == "regular" || kind == "link") {
      const QByteArray target = folder + "target.imq";
      const int fd = ::open(target.constData(), O_CREAT | O_WRONLY, 0644);
      QVERIFY(fd >= 0);
      QCOMPARE(::write(fd, contents.constData(), static_cast<size_t>(contents.size())), ssize_t{contents.size()});
      ::close(fd);
      if (kind == "regular") path = target;
      if (kind == "link") QCOMPARE(::symlink(target.constData(), path.constData()), 0);
    } else if (kind == "pipe") {
      // Nobody writes to this pipe, so an open that blocks would hang the row instead of failing
      // it.
      QCOMPARE(::mkfifo(path.constData(), 0644), 0);
    } else if (kind == "socket") {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      QVERIFY(fd >= 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      // Strictly less, so that the zeroed address keeps a NUL after the copied name.
      QVERIFY(static_cast<size_t>(path.size()) < sizeof(address.sun_path));
      std::memcpy(address.sun_path, path.constData(), static_cast<size_t>(path.size()));
      // Binding is what creates the entry in the folder, and it stays there after the descriptor
      // is closed.
      QCOMPARE(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
      ::close(fd);
    } else if (kind == "device") {
      path = "/dev/null";
    } else if (kind == "folder") {
      QCOMPARE(::mkdir(path.constData(), 0755), 0);
    }

    // The row "missing" matched no branch above, so nothing lies at its path.
    QFile file;
    QString why;
    const bool opened = OpenRegularFile(PathFromNative(path), file, why);
    if (reason.isEmpty()) {
      QVERIFY2(opened, qPrintable(why));
      QCOMPARE(file.readAll(), contents);
    } else {
      QVERIFY(!opened);
      // A refusal must leave the caller's file closed as well as return false.
      QVERIFY(!file.isOpen());
      QVERIFY2(why.contains(reason, Qt::CaseInsensitive), qPrintable(why));
    }
  }
};

QTEST_MAIN(LocalFileTest)
#include "local_file_test.moc"
