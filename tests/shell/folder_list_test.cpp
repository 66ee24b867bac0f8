// ListFolder on real folders: which files qualify, their order and where the opened file is.
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/FolderList.h"
#include "shell/LocalFile.h"
#include "support/damage.h"
#include "support/imq_writer.h"
#include "support/test_data.h"
#include "tests/shell/remove_at_end.h"
#include "tests/shell/widget_test.h"

namespace {

// A file of `size` bytes; its contents do not matter to the listing.
bool MakeFile(const QString& path, qint64 size) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.resize(size);
}

bool WriteBytes(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) &&
         file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())) ==
             static_cast<qint64>(bytes.size());
}

// The neighbour-exchange sort on byte strings, written out literally as the reference for
// the order.
void ExchangeSort(QList<QByteArray>& names) {
  const qsizetype count = names.size();
  for (qsizetype pass = 1; pass <= count - 1; ++pass)
    for (qsizetype i = 0; i + 1 <= count - pass; ++i) {
      const QByteArray& a = names[i];
      const QByteArray& b = names[i + 1];
      // Greater: first differing unsigned byte, else the longer name.
      bool greater = false;
      qsizetype k = 0;
      while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
      if (k < a.size() && k < b.size())
        greater = static_cast<uint8_t>(a[k]) > static_cast<uint8_t>(b[k]);
      else
        greater = a.size() > b.size();
      if (greater) names.swapItemsAt(i, i + 1);
    }
}

}  // namespace

class FolderListTest : public WidgetTest {
  Q_OBJECT

 private slots:
  void listing_data() {
    QTest::addColumn<QStringList>("files");  // "name:size"
    QTest::addColumn<QString>("opened");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("position");

    QTest::newRow("uppercase before lowercase")
        << QStringList{"a.imq:300000", "C.IMQ:300000", "B.IMQ:300000"} << "C.IMQ"
        << QStringList{"B.IMQ", "C.IMQ", "a.imq"} << 2;
    QTest::newRow("more than 200,000 bytes")
        << QStringList{"EXACT.IMQ:200000", "ABOVE.IMQ:200001", "SMALL.IMQ:10"} << "EXACT.IMQ"
        << QStringList{"ABOVE.IMQ"} << 0;
    QTest::newRow("pattern in any letter case")
        << QStringList{"one.Imq:250000", "two.iMQ:250000", "three.imq.bak:250000", "four.txt:250000",
                       "fiveimq:250000"}
        << "two.iMQ" << QStringList{"one.Imq", "two.iMQ"} << 2;
    QTest::newRow("opened name in other letter case")
        << QStringList{"F429A13.IMQ:250000", "C2064910.IMQ:250000"} << "f429a13.imq"
        << QStringList{"C2064910.IMQ", "F429A13.IMQ"} << 2;
    QTest::newRow("last match wins")
        << QStringList{"ab.imq:250000", "AB.IMQ:250000", "ZZ.IMQ:250000"} << "AB.IMQ"
        << QStringList{"AB.IMQ", "ZZ.IMQ", "ab.imq"} << 3;
    QTest::newRow("names of any length are kept whole")
        << QStringList{"C2064910.IMQ:250000", "a-much-longer-name.imq:250000"} << "C2064910.IMQ"
        << QStringList{"C2064910.IMQ", "a-much-longer-name.imq"} << 1;
    QTest::newRow("a prefix sorts first")
        << QStringList{"AB1.IMQ:250000", "AB.IMQ:250000", "AB.IMQ0.imq:250000"} << "AB.IMQ"
        << QStringList{"AB.IMQ", "AB.IMQ0.imq", "AB1.IMQ"} << 1;
    QTest::newRow("only the opened file") << QStringList{"ONLY.IMQ:250000"} << "ONLY.IMQ"
                                          << QStringList{"ONLY.IMQ"} << 1;
    QTest::newRow("nothing qualifies") << QStringList{"tiny.imq:100"} << "tiny.imq" << QStringList{} << 0;
  }
  void listing() {
    QFETCH(QStringList, files);
    QFETCH(QString, opened);
    QFETCH(QStringList, listed);
    QFETCH(int, position);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    for (const QString& name_and_size : files) {
      const QStringList parts = name_and_size.split(':');
      QVERIFY(MakeFile(dir.filePath(parts[0]), parts[1].toLongLong()));
    }
    BrowseState browse;
    browse.CurrentFolder = dir.path() + '/';
    browse.CurrentFileName = opened;
    browse.BrowsePosition = 7;
    browse.BrowseList = {"stale"};
    ListFolder(browse);
    QCOMPARE(browse.BrowseList, listed);
    QCOMPARE(browse.BrowseCount, static_cast<int32_t>(listed.size()));
    QCOMPARE(browse.BrowsePosition, position);
  }

  // A file of 200,000 bytes or less takes part when its label names a layout of its own,
  // as a Voyager file's does; every other small file keeps out.
  void smallFilesNamingTheirLayout() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    using tessaroy::testing::Cut;
    using tessaroy::testing::ReadBytes;
    using tessaroy::testing::SamplePath;
    // A real Voyager picture of Titan is 199,016 bytes; here a Neptune one cut to that.
    QVERIFY(WriteBytes(dir.filePath("titan.imq"), Cut(ReadBytes(SamplePath("c0896631.imq")), 199'016)));
    tessaroy::testing::LayoutFixture tiny;
    tiny.raster = tessaroy::testing::SmoothRaster(tiny.width, tiny.height, 1);
    QVERIFY(WriteBytes(dir.filePath("tiny.imq"), tessaroy::testing::WriteLayoutImq(tiny)));
    // The Viking picture's own layout, its name in the label or not, keeps the size rule.
    QVERIFY(WriteBytes(dir.filePath("viking.imq"), Cut(ReadBytes(SamplePath("F429A13.IMQ")), 200'000)));
    QVERIFY(WriteBytes(dir.filePath("text.imq"), std::vector<uint8_t>(5000, 'x')));
    QVERIFY(MakeFile(dir.filePath("empty.imq"), 0));
    QVERIFY(MakeFile(dir.filePath("BIG.IMQ"), 250'000));
    // A layout the decoder would not take (no lines) is no layout.
    tessaroy::testing::LayoutFixture wrong = tiny;
    wrong.replace = {{"LINES", "0"}};
    QVERIFY(WriteBytes(dir.filePath("wrong.imq"), tessaroy::testing::WriteLayoutImq(wrong)));

    BrowseState browse;
    browse.CurrentFolder = dir.path() + '/';
    browse.CurrentFileName = "titan.imq";
    ListFolder(browse);
    QCOMPARE(browse.BrowseList, (QStringList{"BIG.IMQ", "tiny.imq", "titan.imq"}));
    QCOMPARE(browse.BrowseCount, 3);
    QCOMPARE(browse.BrowsePosition, 3);
  }

  void foldersNeverQualify() {
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir("LOOKS.IMQ"));
    QVERIFY(MakeFile(dir.filePath("REAL.IMQ"), 250'000));
    BrowseState browse;
    browse.CurrentFolder = dir.path() + '/';
    browse.CurrentFileName = "REAL.IMQ";
    ListFolder(browse);
    QCOMPARE(browse.BrowseList, QStringList{"REAL.IMQ"});
    QCOMPARE(browse.BrowsePosition, 1);
  }

  void hiddenFilesTakePart() {
    QTemporaryDir dir;
    QVERIFY(MakeFile(dir.filePath(".hidden.imq"), 250'000));
    BrowseState browse;
    browse.CurrentFolder = dir.path() + '/';
    ListFolder(browse);
    QCOMPARE(browse.BrowseList, QStringList{".hidden.imq"});
  }

  // No cap on the list: a folder of 1500 qualifying files lists all of them in order.
  void moreThanAThousandFiles() {
    QTemporaryDir dir;
    QList<QByteArray> expected;
    auto* random = QRandomGenerator::global();
    for (int i = 0; i < 1500; ++i) {
      QByteArray name = QByteArray::number(random->bounded(100000)) + "_" + QByteArray::number(i);
      name += (i % 2 == 0) ? ".IMQ" : ".imq";
      if (i % 3 == 0) name[0] = static_cast<char>('a' + i % 26);
      QVERIFY(MakeFile(dir.filePath(QString::fromLatin1(name)), 200'001));
      expected.append(name);
    }
    ExchangeSort(expected);
    BrowseState browse;
    browse.CurrentFolder = dir.path() + '/';
    browse.CurrentFileName = QString::fromLatin1(expected[1234]).toLower();
    ListFolder(browse);
    QCOMPARE(browse.BrowseCount, 1500);
    QStringList expected_names;
    for (const QByteArray& name : expected) expected_names.append(QString::fromLatin1(name));
    QCOMPARE(browse.BrowseList, expected_names);
    QCOMPARE(browse.BrowsePosition, 1235);
  }

  // Every name the file system holds is listed, UTF-8 or not, in the order of its bytes;
  // the opened file is found among them and each listed name leads back to its file.
  void namesThatAreNotUtf8() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray folder = QFile::encodeName(dir.path()) + '/';
    // Sorted by their bytes: a lone 0xE9 (Latin-1 "é") after the UTF-8 "é" (C3 A9).
    const QList<QByteArray> names = {"A.IMQ", "caf\xc3\xa9.IMQ", "caf\xe9.IMQ", "half\xe2\x82.imq",
                                     "\xff\xfe.imq"};
    QList<QByteArray> paths;
    for (const QByteArray& name : names) paths.append(folder + name);
    const RemoveAtEnd remove(paths);
    for (const QByteArray& name : names) {
      const int fd = ::open((folder + name).constData(), O_CREAT | O_WRONLY | O_EXCL, 0644);
      QVERIFY2(fd >= 0, name.constData());
      QCOMPARE(::ftruncate(fd, 250'000), 0);
      ::close(fd);
    }
    BrowseState browse;
    browse.CurrentFolder = dir.path() + '/';
    browse.CurrentFileName = PathFromNative("CAF\xe9.imq");  // found in any letter case too
    ListFolder(browse);
    QList<QByteArray> listed;
    for (const QString& name : browse.BrowseList) listed.append(NativePath(name));
    QCOMPARE(listed, names);
    QCOMPARE(browse.BrowsePosition, 3);
    for (int32_t position = 1; position <= browse.BrowseCount; ++position) {
      struct stat info {};
      QVERIFY(::stat(NativePath(browse.PathAt(position)).constData(), &info) == 0);
      QCOMPARE(info.st_size, off_t{250'000});
    }
  }

  void nameOrder_data() {
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("uppercase first") << QByteArray("Z") << QByteArray("a") << true;
    QTest::newRow("prefix first") << QByteArray("AB") << QByteArray("ABC") << true;
    QTest::newRow("equal") << QByteArray("AB") << QByteArray("AB") << false;
    QTest::newRow("bytes are unsigned") << QByteArray("\xc3\xa9") << QByteArray("z") << false;
    QTest::newRow("digits before letters") << QByteArray("9") << QByteArray("A") << true;
  }
  void nameOrder() {
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, less);
    QCOMPARE(FolderNameLess(a, b), less);
  }

  void nameMatch_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<bool>("matches");
    QTest::newRow("same") << QByteArray("F429A13.IMQ") << QByteArray("F429A13.IMQ") << true;
    QTest::newRow("letter case") << QByteArray("F429A13.IMQ") << QByteArray("f429a13.imq") << true;
    QTest::newRow("other length") << QByteArray("F429A13.IM") << QByteArray("F429A13.IMQ") << false;
    // Only a-z fold; accented letters are compared as they are.
    QTest::newRow("no folding beyond ASCII") << QByteArray("\xc3\xa9.IMQ") << QByteArray("\xc3\x89.IMQ") << false;
    QTest::newRow("punctuation does not fold") << QByteArray("[.IMQ") << QByteArray("{.IMQ") << false;
  }
  void nameMatch() {
    QFETCH(QByteArray, entry);
    QFETCH(QByteArray, name);
    QFETCH(bool, matches);
    QCOMPARE(FolderNameMatches(entry, name), matches);
  }
};

QTEST_MAIN(FolderListTest)
#include "folder_list_test.moc"
