// The installed .imq file type as a desktop program sees it: QMimeDatabase reads the
// shared-mime-info cache that the install fixture built in its DESTDIR (XDG_DATA_DIRS
// points there), by name, by content and both, the way a file manager chooses.
#include <QByteArray>
#include <QFile>
#include <QMimeDatabase>
#include <QTemporaryDir>
#include <QTest>

#include "support/test_data.h"

Q_DECLARE_METATYPE(QMimeDatabase::MatchMode)

namespace {

const QString kImqType = QStringLiteral("image/x-pds-imq");

QByteArray SampleBytes(const QString& name) {
  QFile file(QString::fromStdString(tessaroy::testing::SamplePath(name.toStdString())));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

}  // namespace

class MimeLookupTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void typeIsDefined();
  void lookup_data();
  void lookup();

 private:
  QTemporaryDir dir_;
};

void MimeLookupTest::initTestCase() {
  QVERIFY(dir_.isValid());
  const QByteArray dirs = qgetenv("XDG_DATA_DIRS");
  QVERIFY2(!dirs.isEmpty(), "XDG_DATA_DIRS must point into the install tree");
  const QString cache = QString::fromLocal8Bit(dirs.split(':').front()) + "/mime/mime.cache";
  QVERIFY2(QFile::exists(cache), qPrintable(cache + " is missing: update-mime-database did not run"));
}

void MimeLookupTest::typeIsDefined() {
  const QMimeType type = QMimeDatabase().mimeTypeForName(kImqType);
  QVERIFY(type.isValid());
  QCOMPARE(type.comment(), QStringLiteral("PDS compressed image"));
  QCOMPARE(type.globPatterns(), QStringList{QStringLiteral("*.imq")});
  QCOMPARE(type.genericIconName(), QStringLiteral("image-x-generic"));
}

void MimeLookupTest::lookup_data() {
  QTest::addColumn<QString>("name");       // a sample's name, or the name of the copy
  QTest::addColumn<QByteArray>("bytes");   // the copy's contents; empty: the sample itself
  QTest::addColumn<QMimeDatabase::MatchMode>("mode");
  QTest::addColumn<QString>("expected");

  using M = QMimeDatabase;
  const QStringList samples{"F429A13.IMQ", "C2064910.IMQ", "c0896631.imq", "c3495731.imq"};
  for (const QString& sample : samples) {
    const QByteArray file;
    QTest::addRow("%s by name", qPrintable(sample)) << sample << file << M::MatchExtension << kImqType;
    QTest::addRow("%s by content", qPrintable(sample)) << sample << file << M::MatchContent << kImqType;
    QTest::addRow("%s", qPrintable(sample)) << sample << file << M::MatchDefault << kImqType;
  }
  const QByteArray viking = SampleBytes("F429A13.IMQ");
  const QByteArray voyager = SampleBytes("c0896631.imq");
  // Under another name the label's opening text alone tells the type.
  QTest::newRow("Viking, no extension") << "picture" << viking << M::MatchDefault << kImqType;
  QTest::newRow("Viking, unknown extension") << "F429A13.dat" << viking << M::MatchDefault << kImqType;
  QTest::newRow("Voyager, no extension") << "neptune" << voyager << M::MatchDefault << kImqType;
  QTest::newRow("mixed-case extension") << "f429a13.Imq" << viking << M::MatchExtension << kImqType;
  // Files that are not compressed pictures keep their own type.
  QByteArray other_label = viking;
  other_label.replace("= SFDU_LABEL", "= SFDU_OTHER");
  QTest::newRow("Viking header, another label") << "other" << other_label << M::MatchDefault
                                                 << "application/octet-stream";
  QTest::newRow("plain text") << "notes" << QByteArray("Mars, orbit 429\n") << M::MatchDefault
                              << "text/plain";
}

void MimeLookupTest::lookup() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QMimeDatabase::MatchMode, mode);
  QFETCH(QString, expected);

  QString path = QString::fromStdString(tessaroy::testing::SamplePath(name.toStdString()));
  if (!bytes.isEmpty()) {
    path = dir_.filePath(name);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
  }
  QVERIFY2(QFile::exists(path), qPrintable(path));
  QCOMPARE(QMimeDatabase().mimeTypeForFile(path, mode).name(), expected);
}

QTEST_GUILESS_MAIN(MimeLookupTest)
#include "mime_lookup_test.moc"
