// The "Folder" dock: one row per file of the browse list with its facts, state and
// thumbnail, sorting, a double-click as a browse step, the shown file's row following
// Next and the scan, and a new Open cancelling the old folder's work.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QBrush>
#include <QImage>
#include <QPixmap>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QThread>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <vector>

#include "shell/FolderTable.h"
#include "support/damage.h"
#include "support/relabel.h"
#include "tests/shell/commands_support.h"
#include "tests/shell/file_opens.h"
#include "tests/shell/widget_test.h"

namespace {

using tessaroy::testing::Bytes;

Bytes Sample(const char* name) { return tessaroy::testing::ReadBytes(tessaroy::testing::SamplePath(name)); }

void WriteFile(const QString& path, const Bytes& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
           static_cast<qint64>(bytes.size()));
}

// Plain text long enough to be listed (over 200,000 bytes).
Bytes LongText() {
  const std::string line = "Notes on the encounter, not a picture.\n";
  Bytes text;
  for (int i = 0; i < 6000; ++i) text.insert(text.end(), line.begin(), line.end());
  return text;
}

constexpr int kTimeoutMs = 60000;

}  // namespace

class FolderTableTest : public WidgetTest {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString mixed_;  // the mixed folder, with its separator

  static TFolderTable* Table(const Viewer& v) { return Control<TFolderTable>(*v.form, "FolderTable"); }
  static QTableView* View(const Viewer& v) { return Control<QTableView>(*v.form, "FolderTableView"); }
  static QAbstractItemModel* Rows(const Viewer& v) { return View(v)->model(); }
  static QString Cell(const Viewer& v, int row, int column) {
    return Rows(v)->index(row, column).data().toString();
  }
  // The thumbnail of the row of `name`, in grey levels.
  static QImage Thumbnail(const Viewer& v, const QString& name) {
    return Rows(v)
        ->index(RowOf(v, name), TFolderTable::kThumbnail)
        .data(Qt::DecorationRole)
        .value<QPixmap>()
        .toImage()
        .convertToFormat(QImage::Format_Grayscale8);
  }
  // The row (in the view's order) whose name is `name`, or -1.
  static int RowOf(const Viewer& v, const QString& name) {
    for (int r = 0; r < Rows(v)->rowCount(); ++r) {
      if (Cell(v, r, TFolderTable::kName) == name) return r;
    }
    return -1;
  }
  // The rows marked as the file shown.
  static QStringList Marked(const Viewer& v) {
    QStringList names;
    for (int r = 0; r < Rows(v)->rowCount(); ++r) {
      if (Rows(v)->index(r, TFolderTable::kName).data(Qt::FontRole).value<QFont>().bold()) {
        names.append(Cell(v, r, TFolderTable::kName));
      }
    }
    return names;
  }
  // Double-clicks the name of the row of `name`, as the user would.
  static void DoubleClick(const Viewer& v, const QString& name) {
    const QModelIndex at = Rows(v)->index(RowOf(v, name), TFolderTable::kName);
    View(v)->scrollTo(at);
    const QPoint point = View(v)->visualRect(at).center();
    QVERIFY(View(v)->viewport()->rect().contains(point));
    // The press of a double-click's first click picks the row the second one acts on.
    QTest::mouseClick(View(v)->viewport(), Qt::LeftButton, {}, point);
    QTest::mouseDClick(View(v)->viewport(), Qt::LeftButton, {}, point);
  }
  static QString Selected(const Viewer& v) {
    const QModelIndexList rows = View(v)->selectionModel()->selectedRows(TFolderTable::kName);
    return rows.size() == 1 ? rows.front().data().toString() : QString();
  }
  // Opens `path`, shows the dock and waits for every row.
  static bool OpenWithTable(Viewer& v, const QString& path) {
    v.form->resize(1280, 1024);
    v.form->show();
    if (!v.OpenPath(path)) return false;
    if (!Table(v)->isVisible()) Control(*v.form, "FolderTable1")->trigger();
    return QTest::qWaitFor([&] { return Table(v)->Complete(); }, kTimeoutMs);
  }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    mixed_ = dir_.filePath("mixed") + '/';
    QVERIFY(QDir().mkpath(mixed_));
    WriteFile(mixed_ + "F429A13.IMQ", Sample("F429A13.IMQ"));
    WriteFile(mixed_ + "C2064910.IMQ", Sample("C2064910.IMQ"));
    WriteFile(mixed_ + "c3495731.imq", Sample("c3495731.imq"));
    WriteFile(mixed_ + "cut.imq", tessaroy::testing::Cut(Sample("F429A13.IMQ"), 219'915));
    WriteFile(mixed_ + "notes.imq", LongText());
    WriteFile(mixed_ + "sum.imq",
              tessaroy::testing::EditLabel(Sample("F429A13.IMQ"), "= 138608864", "= 138608865"));
  }

  // The View menu item shows the dock; it starts hidden and reads nothing until then.
  void hiddenUntilChosen() {
    Viewer v;
    v.form->show();
    FileOpens opens(mixed_.toStdString());
    QVERIFY(opens.ok());
    QVERIFY(v.OpenPath(mixed_ + "F429A13.IMQ"));
    QVERIFY(!Table(v)->isVisible());
    QTest::qWait(200);
    QCOMPARE(opens.Take("F429A13.IMQ"), 0);
    QAction* item = Control(*v.form, "FolderTable1");
    QVERIFY(Control<QMenu>(*v.form, "ViewMenu")->actions().contains(item));
    item->trigger();
    QVERIFY(Table(v)->isVisible());
    QVERIFY(QTest::qWaitFor([&] { return Table(v)->Complete(); }, kTimeoutMs));
    item->trigger();
    QVERIFY(!Table(v)->isVisible());
  }

  void rowsOfAMixedFolder_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spacecraft");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("image_id");
    QTest::addColumn<QString>("image_time");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("exposure");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("thumbnail");

    QTest::newRow("Viking") << "F429A13.IMQ" << "Viking Orbiter 1" << "MARS" << "429A13" << "1977-08-20T19:19:31Z"
                            << "MINUS_BLUE" << "0.016970 s" << "1204 x 1056" << "ok" << true;
    QTest::newRow("Europa") << "C2064910.IMQ" << "Voyager 2" << "EUROPA" << "1183J2-001" << "1979-07-09T14:14:22Z"
                            << "VIOLET" << "0.4800 s" << "800 x 800" << "ok" << true;
    QTest::newRow("rings") << "c3495731.imq" << "Voyager 1" << "S_RINGS" << "0815S1+000" << "1980-11-13T10:34:10Z"
                           << "CLEAR" << "2.8800 s" << "800 x 800" << "ok" << true;
    QTest::newRow("cut") << "cut.imq" << "Viking Orbiter 1" << "MARS" << "429A13" << "1977-08-20T19:19:31Z"
                         << "MINUS_BLUE" << "0.016970 s" << "1204 x 1056" << "cut short" << true;
    QTest::newRow("checksum") << "sum.imq" << "Viking Orbiter 1" << "MARS" << "429A13" << "1977-08-20T19:19:31Z"
                              << "MINUS_BLUE" << "0.016970 s" << "1204 x 1056" << "checksum differs" << true;
    QTest::newRow("text") << "notes.imq" << "Not a PDS image" << "" << "" << "" << "" << "" << "1204 x 1056" << "no PDS label"
                          << true;
  }

  void rowsOfAMixedFolder() {
    QFETCH(QString, name);
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    QCOMPARE(Rows(v)->rowCount(), 6);
    const int row = RowOf(v, name);
    QVERIFY(row >= 0);
    QFETCH(QString, spacecraft);
    QFETCH(QString, target);
    QFETCH(QString, image_id);
    QFETCH(QString, image_time);
    QFETCH(QString, filter);
    QFETCH(QString, exposure);
    QFETCH(QString, size);
    QFETCH(QString, state);
    QFETCH(bool, thumbnail);
    QCOMPARE(Cell(v, row, TFolderTable::kSpacecraft), spacecraft);
    QCOMPARE(Cell(v, row, TFolderTable::kTarget), target);
    QCOMPARE(Cell(v, row, TFolderTable::kImageId), image_id);
    QCOMPARE(Cell(v, row, TFolderTable::kImageTime), image_time);
    QCOMPARE(Cell(v, row, TFolderTable::kFilter), filter);
    QCOMPARE(Cell(v, row, TFolderTable::kExposure), exposure);
    QCOMPARE(Cell(v, row, TFolderTable::kSize), size);
    QCOMPARE(Cell(v, row, TFolderTable::kState), state);
    const QPixmap pixmap = Rows(v)->index(row, TFolderTable::kThumbnail).data(Qt::DecorationRole).value<QPixmap>();
    QCOMPARE(!pixmap.isNull(), thumbnail);
    if (thumbnail) QCOMPARE(std::max(pixmap.width(), pixmap.height()), TFolderTable::kThumbnailSize);
    // A problem's whole sentence is the state's tool tip.
    if (state != "ok") {
      QVERIFY(!Rows(v)->index(row, TFolderTable::kState).data(Qt::ToolTipRole).toString().isEmpty());
    }
  }

  // Files that give no picture keep their rows: the label's facts where there is a label,
  // "cannot decode" with the decoder's reason as the tool tip, and no thumbnail.
  void filesThatGiveNoPicture_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("spacecraft");
    QTest::addColumn<QString>("reason");
    QTest::newRow("zeros") << "zeros.imq" << "Not a PDS image" << "histogram";
    QTest::newRow("Voyager layout unusable") << "layout.imq" << "Voyager 1" << "layout cannot be used: LINES";
  }
  void filesThatGiveNoPicture() {
    QFETCH(QString, name);
    QFETCH(QString, spacecraft);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WriteFile(folder.filePath("F429A13.IMQ"), Sample("F429A13.IMQ"));
    WriteFile(folder.filePath("zeros.imq"), std::vector<uint8_t>(250'000, 0));
    WriteFile(folder.filePath("layout.imq"),
              tessaroy::testing::EditLabel(Sample("c3495731.imq"), "LINES                           = 800",
                                           "LINES                           = 0x8"));
    Viewer v;
    QVERIFY(OpenWithTable(v, folder.filePath("F429A13.IMQ")));
    QCOMPARE(Rows(v)->rowCount(), 3);
    const int row = RowOf(v, name);
    QVERIFY(row >= 0);
    QCOMPARE(Cell(v, row, TFolderTable::kSpacecraft), spacecraft);
    QCOMPARE(Cell(v, row, TFolderTable::kState), QString("cannot decode"));
    const QString tip = Rows(v)->index(row, TFolderTable::kState).data(Qt::ToolTipRole).toString();
    QVERIFY2(tip.contains(reason), qPrintable(tip));
    QVERIFY(Rows(v)->index(row, TFolderTable::kThumbnail).data(Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(Cell(v, RowOf(v, "F429A13.IMQ"), TFolderTable::kState), QString("ok"));
  }

  // A thumbnail is the picture reduced and stretched: the full range of grey, and its
  // bright and dark halves where the picture has them.
  void thumbnailIsStretched() {
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    const QImage thumb = Thumbnail(v, "F429A13.IMQ");
    QCOMPARE(thumb.size(), QSize(48, 42));
    int low = 255, high = 0;
    for (int y = 0; y < thumb.height(); ++y) {
      for (int x = 0; x < thumb.width(); ++x) {
        low = std::min<int>(low, thumb.scanLine(y)[x]);
        high = std::max<int>(high, thumb.scanLine(y)[x]);
      }
    }
    QCOMPARE(low, 0);
    QCOMPARE(high, 255);
  }

  void sortsByAnyColumn_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("name") << int(TFolderTable::kName) << int(Qt::AscendingOrder)
                          << QStringList{"C2064910.IMQ", "F429A13.IMQ", "c3495731.imq", "cut.imq", "notes.imq",
                                         "sum.imq"};
    QTest::newRow("name, descending") << int(TFolderTable::kName) << int(Qt::DescendingOrder)
                                      << QStringList{"sum.imq",    "notes.imq",   "cut.imq",
                                                     "c3495731.imq", "F429A13.IMQ", "C2064910.IMQ"};
    QTest::newRow("target") << int(TFolderTable::kTarget) << int(Qt::AscendingOrder)
                            << QStringList{"notes.imq", "C2064910.IMQ", "F429A13.IMQ", "cut.imq", "sum.imq",
                                           "c3495731.imq"};
    QTest::newRow("exposure, descending") << int(TFolderTable::kExposure) << int(Qt::DescendingOrder)
                                          << QStringList{"c3495731.imq", "C2064910.IMQ", "F429A13.IMQ", "cut.imq",
                                                         "sum.imq", "notes.imq"};
    QTest::newRow("state") << int(TFolderTable::kState) << int(Qt::AscendingOrder)
                           << QStringList{"sum.imq", "cut.imq", "notes.imq", "C2064910.IMQ", "F429A13.IMQ",
                                          "c3495731.imq"};
  }

  void sortsByAnyColumn() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, names);
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    View(v)->sortByColumn(column, static_cast<Qt::SortOrder>(order));
    QStringList shown;
    for (int r = 0; r < Rows(v)->rowCount(); ++r) shown.append(Cell(v, r, TFolderTable::kName));
    QCOMPARE(shown, names);
  }

  // Labels written a little differently give the same facts, and the exposure sorts by the
  // time it is, whatever its unit.
  void relabelledFilesAndExposureInAnyUnit() {
    const QString folder = dir_.filePath("relabelled") + '/';
    QVERIFY(QDir().mkpath(folder));
    const Bytes europa = Sample("C2064910.IMQ");
    for (const auto& r : tessaroy::testing::Relabellings()) {
      WriteFile(folder + r.name + ".imq", tessaroy::testing::Relabelled(europa, r));
    }
    // 400 ms: shorter than the 0.48 s of the others, though its number is larger.
    WriteFile(folder + "ms.imq", tessaroy::testing::EditLabel(europa, "0.4800 <SECONDS>", "   400 <MSEC>   "));
    Viewer v;
    QVERIFY(OpenWithTable(v, folder + "ms.imq"));
    QCOMPARE(Rows(v)->rowCount(), 8);
    for (const auto& r : tessaroy::testing::Relabellings()) {
      const int row = RowOf(v, QString(r.name) + ".imq");
      QVERIFY2(row >= 0, r.name);
      QCOMPARE(Cell(v, row, TFolderTable::kSpacecraft), QString("Voyager 2"));
      QCOMPARE(Cell(v, row, TFolderTable::kTarget), QString("EUROPA"));
      QCOMPARE(Cell(v, row, TFolderTable::kImageTime), QString("1979-07-09T14:14:22Z"));
      QCOMPARE(Cell(v, row, TFolderTable::kExposure), QString("0.4800 s"));
      QCOMPARE(Cell(v, row, TFolderTable::kSize), QString("800 x 800"));
      QCOMPARE(Cell(v, row, TFolderTable::kState), QString("ok"));
    }
    View(v)->sortByColumn(TFolderTable::kExposure, Qt::AscendingOrder);
    QCOMPARE(Cell(v, 0, TFolderTable::kName), QString("ms.imq"));
    QCOMPARE(Cell(v, 0, TFolderTable::kExposure), QString("400 msec"));
  }

  // A double-click loads the file as Next would: the position box says where it is in the
  // list, whatever order the table shows, and its row is the one marked.
  void doubleClickIsABrowseStep() {
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    QCOMPARE(Marked(v), QStringList{"F429A13.IMQ"});
    QCOMPARE(Selected(v), QString("F429A13.IMQ"));
    View(v)->sortByColumn(TFolderTable::kTarget, Qt::DescendingOrder);
    const int row = RowOf(v, "c3495731.imq");
    QCOMPARE(row, 0);
    DoubleClick(v, "c3495731.imq");
    QCOMPARE(v.form->Child()->windowTitle(), QString("c3495731.imq"));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("3/6"));
    QCOMPARE(Marked(v), QStringList{"c3495731.imq"});
    QCOMPARE(Selected(v), QString("c3495731.imq"));
    QCOMPARE(v.dialogs->errors, QStringList());

    // Next and Previous go on from there in the list's order, and the mark follows.
    v.Action("Next1")->trigger();
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("4/6"));
    QCOMPARE(Marked(v), QStringList{"cut.imq"});
    QCOMPARE(Selected(v), QString("cut.imq"));
    v.Action("Previous1")->trigger();
    v.Action("Previous1")->trigger();
    QCOMPARE(Marked(v), QStringList{"F429A13.IMQ"});

    // And so does the scan.
    v.Action("ScanForward1")->trigger();
    ScanTick(*v.form);
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("3/6"));
    QCOMPARE(Marked(v), QStringList{"c3495731.imq"});
    v.Action("ScanStop1")->trigger();

    // With the image window closed nothing is marked; a double-click opens the file.
    v.form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Marked(v), QStringList());
    DoubleClick(v, "C2064910.IMQ");
    QVERIFY(v.form->Child() != nullptr);
    QCOMPARE(v.form->Child()->windowTitle(), QString("C2064910.IMQ"));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1/6"));
    QCOMPARE(Marked(v), QStringList{"C2064910.IMQ"});
    QVERIFY(!v.Action("Open1")->isEnabled());
  }

  // The table follows its folder: a file added gets a row, a file removed loses its row,
  // a file replaced is read again; the other rows keep what they show and are not read
  // again. The browse list stays as the Open made it.
  void followsTheFolder() {
    const QString folder = dir_.filePath("followed") + '/';
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + "keep.imq", Sample("C2064910.IMQ"));
    WriteFile(folder + "gone.imq", Sample("c3495731.imq"));
    WriteFile(folder + "swap.imq", Sample("C2064910.IMQ"));
    Viewer v;
    QVERIFY(OpenWithTable(v, folder + "keep.imq"));
    QCOMPARE(Rows(v)->rowCount(), 3);
    FileOpens opens(folder.toStdString());
    QVERIFY(opens.ok());

    WriteFile(folder + "added.imq", Sample("c0896631.imq"));
    QVERIFY(QFile::remove(folder + "gone.imq"));
    // Replaced as programs replace a file: written beside it, then renamed over it.
    WriteFile(folder + "swap.new", Sample("c0896631.imq"));
    QVERIFY(std::rename((folder + "swap.new").toLocal8Bit().constData(), (folder + "swap.imq").toLocal8Bit().constData()) == 0);

    QVERIFY(QTest::qWaitFor([&] { return RowOf(v, "added.imq") >= 0 && RowOf(v, "gone.imq") < 0; }, kTimeoutMs));
    QVERIFY(QTest::qWaitFor([&] {
      return Table(v)->Complete() && Cell(v, RowOf(v, "swap.imq"), TFolderTable::kTarget) == "NEPTUNE";
    }, kTimeoutMs));
    QCOMPARE(Rows(v)->rowCount(), 3);
    QCOMPARE(Cell(v, RowOf(v, "added.imq"), TFolderTable::kTarget), QString("NEPTUNE"));
    QVERIFY(!Rows(v)->index(RowOf(v, "added.imq"), TFolderTable::kThumbnail).data(Qt::DecorationRole).value<QPixmap>().isNull());
    QCOMPARE(Cell(v, RowOf(v, "keep.imq"), TFolderTable::kTarget), QString("EUROPA"));
    const std::map<std::string, int64_t> read = opens.TakeEach();
    QVERIFY2(!read.contains("keep.imq"), "an unchanged file was read again");
    QVERIFY(read.contains("added.imq"));
    QVERIFY(read.contains("swap.imq"));
    // The shown file's row is still the one marked.
    QCOMPARE(Marked(v), QStringList{"keep.imq"});
    // Next and Previous walk the list the Open made.
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("2/3"));

    // A double-click on the new file opens it, and its folder is listed anew, as a drop is.
    DoubleClick(v, "added.imq");
    QCOMPARE(v.form->Child()->windowTitle(), QString("added.imq"));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("1/3"));
    QCOMPARE(Marked(v), QStringList{"added.imq"});
    QCOMPARE(v.dialogs->errors, QStringList());
  }

  // A file written over in place, as `cp` does it (the same file, truncated and written
  // anew), changes nothing among the folder's entries; its row is read again all the same.
  void noticesAFileWrittenOverInPlace() {
    const QString folder = dir_.filePath("in_place") + '/';
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + "keep.imq", Sample("C2064910.IMQ"));
    WriteFile(folder + "over.imq", Sample("C2064910.IMQ"));
    Viewer v;
    QVERIFY(OpenWithTable(v, folder + "keep.imq"));
    QCOMPARE(Cell(v, RowOf(v, "over.imq"), TFolderTable::kTarget), QString("EUROPA"));
    const FileStamp before = StampOf(folder + "over.imq");

    WriteFile(folder + "over.imq", Sample("c0896631.imq"));
    QCOMPARE(StampOf(folder + "over.imq").inode, before.inode);
    QVERIFY(QTest::qWaitFor([&] {
      return Table(v)->Complete() && Cell(v, RowOf(v, "over.imq"), TFolderTable::kTarget) == "NEPTUNE";
    }, kTimeoutMs));
    QCOMPARE(Cell(v, RowOf(v, "keep.imq"), TFolderTable::kTarget), QString("EUROPA"));

    // And again: the file is still watched after its first change.
    WriteFile(folder + "over.imq", Sample("c3495731.imq"));
    QVERIFY(QTest::qWaitFor([&] {
      return Table(v)->Complete() && Cell(v, RowOf(v, "over.imq"), TFolderTable::kTarget) == "S_RINGS";
    }, kTimeoutMs));
  }

  // A file new to the folder takes its place in the sort the table shows, whichever it is.
  void newFileKeepsTheSort_data() {
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("name") << int(TFolderTable::kName) << int(Qt::AscendingOrder)
                          << QStringList{"B.IMQ", "a.imq", "b.imq", "c.imq"};
    QTest::newRow("name, descending") << int(TFolderTable::kName) << int(Qt::DescendingOrder)
                                      << QStringList{"c.imq", "b.imq", "a.imq", "B.IMQ"};
    QTest::newRow("thumbnail") << int(TFolderTable::kThumbnail) << int(Qt::AscendingOrder)
                               << QStringList{"B.IMQ", "a.imq", "b.imq", "c.imq"};
    QTest::newRow("target") << int(TFolderTable::kTarget) << int(Qt::AscendingOrder)
                            << QStringList{"a.imq", "c.imq", "B.IMQ", "b.imq"};
  }
  void newFileKeepsTheSort() {
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(QStringList, names);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    WriteFile(folder.filePath("a.imq"), Sample("C2064910.IMQ"));
    WriteFile(folder.filePath("c.imq"), Sample("C2064910.IMQ"));
    WriteFile(folder.filePath("B.IMQ"), Sample("c0896631.imq"));
    Viewer v;
    QVERIFY(OpenWithTable(v, folder.filePath("a.imq")));
    View(v)->sortByColumn(column, static_cast<Qt::SortOrder>(order));
    WriteFile(folder.filePath("b.imq"), Sample("c3495731.imq"));
    QVERIFY(QTest::qWaitFor([&] { return RowOf(v, "b.imq") >= 0 && Table(v)->Complete(); }, kTimeoutMs));
    QStringList shown;
    for (int r = 0; r < Rows(v)->rowCount(); ++r) shown.append(Cell(v, r, TFolderTable::kName));
    QCOMPARE(shown, names);
  }

  // Enter (either key) on a row does what a double-click does.
  void enterOnARow_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << int(Qt::NoModifier);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
  }
  void enterOnARow() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    View(v)->setFocus();
    // Down the rows with the arrow key, from the file shown (F429A13.IMQ, second by name).
    QTest::keyClick(View(v), Qt::Key_Down);
    QCOMPARE(View(v)->currentIndex().siblingAtColumn(TFolderTable::kName).data().toString(), QString("c3495731.imq"));
    QCOMPARE(v.Caption(), QString("F429A13.IMQ"));
    QTest::keyClick(View(v), static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    QCOMPARE(v.Caption(), QString("c3495731.imq"));
    QCOMPARE(Control<QLineEdit>(*v.form, "Memo1")->text(), QString("3/6"));
    QCOMPARE(Marked(v), QStringList{"c3495731.imq"});

    // With the image window closed, Enter opens the file as Open would.
    v.CloseChild();
    View(v)->setFocus();
    QTest::keyClick(View(v), Qt::Key_Up);
    QTest::keyClick(View(v), static_cast<Qt::Key>(key), static_cast<Qt::KeyboardModifiers>(modifiers));
    QCOMPARE(v.Caption(), QString("F429A13.IMQ"));
    QVERIFY(!v.Action("Open1")->isEnabled());
    QCOMPARE(v.dialogs->errors, QStringList());
  }

  // The spacecraft and the exposure read as the Inspector (and the status bar) give them.
  void sameWordsAsTheInspector_data() {
    QTest::addColumn<QString>("name");
    for (const char* name : {"F429A13.IMQ", "C2064910.IMQ", "c3495731.imq", "notes.imq"}) QTest::newRow(name) << name;
  }
  void sameWordsAsTheInspector() {
    QFETCH(QString, name);
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + name));
    Control(*v.form, "Inspector1")->trigger();
    const int row = RowOf(v, name);
    QCOMPARE(Cell(v, row, TFolderTable::kSpacecraft), Control<QLabel>(*v.form, "FactSpacecraft")->text());
    QCOMPARE(Cell(v, row, TFolderTable::kExposure), Control<QLabel>(*v.form, "FactExposure")->text());
    QVERIFY(Control<QLabel>(*v.form, "FileInfo")->text().startsWith(Cell(v, row, TFolderTable::kSpacecraft)));
  }

  // A click on another row than the file shown: that row alone looks selected (the file
  // shown stays in bold).
  void oneRowLooksSelected() {
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    const QBrush highlight = View(v)->palette().brush(QPalette::Inactive, QPalette::Highlight);
    const auto looking_selected = [&] {
      QStringList names;
      for (int r = 0; r < Rows(v)->rowCount(); ++r) {
        const QModelIndex at = Rows(v)->index(r, TFolderTable::kName);
        const bool painted = at.data(Qt::BackgroundRole).value<QBrush>() == highlight ||
                             at.data(Qt::BackgroundRole).value<QBrush>().color() == highlight.color();
        if (View(v)->selectionModel()->isSelected(at) || painted) names.append(Cell(v, r, TFolderTable::kName));
      }
      return names;
    };
    QCOMPARE(looking_selected(), QStringList{"F429A13.IMQ"});
    const QModelIndex other = Rows(v)->index(RowOf(v, "sum.imq"), TFolderTable::kName);
    View(v)->scrollTo(other);
    QTest::mouseClick(View(v)->viewport(), Qt::LeftButton, {}, View(v)->visualRect(other).center());
    QCOMPARE(looking_selected(), QStringList{"sum.imq"});
    QCOMPARE(Marked(v), QStringList{"F429A13.IMQ"});
  }

  // A Viking picture's thumbnail is stretched over the picture itself, not over its black
  // frame: the inside of the thumbnail spreads over the grey levels instead of crowding
  // at white.
  void vikingThumbnailIsNotWashedOut() {
    Viewer v;
    QVERIFY(OpenWithTable(v, mixed_ + "F429A13.IMQ"));
    const QImage thumb = Thumbnail(v, "F429A13.IMQ");
    // The inside: four pixels in from every edge, past the frame.
    std::vector<int> inside;
    for (int y = 4; y < thumb.height() - 4; ++y)
      for (int x = 4; x < thumb.width() - 4; ++x) inside.push_back(thumb.scanLine(y)[x]);
    std::sort(inside.begin(), inside.end());
    const int median = inside[inside.size() / 2];
    const int tenth = inside[inside.size() / 10];
    const int ninetieth = inside[inside.size() * 9 / 10];
    qInfo("inside the thumbnail: 10%% %d, median %d, 90%% %d", tenth, median, ninetieth);
    // Stretched over the frame as well, the inside read 201, 223 and 245 here.
    QVERIFY2(median >= 64 && median <= 192, qPrintable(QString::number(median)));
    QVERIFY(ninetieth - tenth >= 80);
  }

  // Control bytes in a fact show as the converter prints them.
  void controlBytesShowAsTheConverterPrintsThem() {
    const QString folder = dir_.filePath("control") + '/';
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + "id.imq", tessaroy::testing::EditLabel(Sample("C2064910.IMQ"), "'1183J2-001'", "'11\x01\x1b" "3J2-\xe9\x7f'"));
    Viewer v;
    QVERIFY(OpenWithTable(v, folder + "id.imq"));
    QCOMPARE(Cell(v, RowOf(v, "id.imq"), TFolderTable::kImageId), QString("11^A^[3J2-\\xe9^?"));
  }

  // A new Open in another folder stops the old folder's workers after the file each is on
  // and lets nothing of theirs into the new rows. Without the cancellation the old
  // workers would read all of their folder (twice per file) before the new one starts.
  void newOpenCancelsTheOldFolder() {
    const QString big = dir_.filePath("big") + '/';
    const QString small = dir_.filePath("small") + '/';
    QVERIFY(QDir().mkpath(big));
    QVERIFY(QDir().mkpath(small));
    constexpr int kBig = 300;
    const std::string viking = tessaroy::testing::SamplePath("F429A13.IMQ");
    for (int i = 0; i < kBig; ++i) {
      std::filesystem::create_hard_link(viking, (big + QString("v%1.imq").arg(i, 3, 10, QChar('0'))).toStdString());
    }
    WriteFile(small + "a.imq", Sample("C2064910.IMQ"));
    WriteFile(small + "b.imq", Sample("c0896631.imq"));

    Viewer v;
    v.form->show();
    Control(*v.form, "FolderTable1")->trigger();
    FileOpens opens(big.toStdString());
    QVERIFY(opens.ok());
    QVERIFY(v.OpenPath(big + "v000.imq"));
    QCOMPARE(Rows(v)->rowCount(), kBig);
    v.form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(v.OpenPath(small + "a.imq"));
    // The Open has cancelled the old work: from here its workers finish the file each is
    // on, and read nothing more. (How far they got before it depends on the machine.)
    const int64_t old_reads = opens.Take();
    QCOMPARE(Rows(v)->rowCount(), 2);
    QVERIFY(QTest::qWaitFor([&] { return Table(v)->Complete(); }, kTimeoutMs));
    Table(v)->WaitForWorkers();
    QCoreApplication::processEvents();
    QTest::qWait(100);

    // Only the small folder's rows, each complete.
    QCOMPARE(Rows(v)->rowCount(), 2);
    QCOMPARE(Cell(v, 0, TFolderTable::kName), QString("a.imq"));
    QCOMPARE(Cell(v, 0, TFolderTable::kTarget), QString("EUROPA"));
    QCOMPARE(Cell(v, 1, TFolderTable::kName), QString("b.imq"));
    QCOMPARE(Cell(v, 1, TFolderTable::kTarget), QString("NEPTUNE"));
    // Reads after the cancel: at most the file each old worker was on.
    const int64_t after_cancel = opens.Take();
    qInfo("the old folder's files were opened %lld times of %d, %lld after the new Open",
          static_cast<long long>(old_reads), 2 * kBig, static_cast<long long>(after_cancel));
    QVERIFY2(after_cancel <= QThread::idealThreadCount() + 2, "the old folder's work went on after the new Open");
  }
};

QTEST_MAIN(FolderTableTest)
#include "folder_table_test.moc"
