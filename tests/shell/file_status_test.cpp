// The status bar after every load: what the file is, and what is wrong with it, in a
// warning style and never in a dialog. And a Voyager picture through the whole window: its
// size, the reduced views, Save and Print.
#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

#include "shell/FileStatus.h"
#include "support/damage.h"
#include "support/relabel.h"
#include "tests/shell/commands_support.h"
#include "tests/shell/widget_test.h"

namespace {

using tessaroy::testing::Bytes;

Bytes Sample(const char* name) { return tessaroy::testing::ReadBytes(tessaroy::testing::SamplePath(name)); }

QByteArray AsBytes(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())};
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(file.write(bytes), bytes.size());
}

const QString kDot = QString::fromUtf8("  \u00B7  ");

}  // namespace

class FileStatusTest : public WidgetTest {
  Q_OBJECT

 private:
  QTemporaryDir dir_;

  static QLabel* Info(const Viewer& v) { return Control<QLabel>(*v.form, "FileInfo"); }
  static QLabel* Problems(const Viewer& v) { return Control<QLabel>(*v.form, "FileProblems"); }
  static bool ProblemsShown(const Viewer& v) { return Problems(v)->isVisibleTo(v.form.get()); }

 private slots:
  void initTestCase() { QVERIFY(dir_.isValid()); }

  void afterOpen_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("problems");  // empty: none shown; a trailing "..." matches any rest
    QTest::addColumn<QSize>("picture");

    const QSize viking(1204, 1056);
    const QSize voyager(800, 800);
    QTest::newRow("Viking sample") << AsBytes(Sample("F429A13.IMQ"))
                                   << "Viking Orbiter 1" + kDot + "MARS" + kDot + "1977-08-20T19:19:31Z" + kDot +
                                          "1204 x 1056"
                                   << QString() << viking;
    QTest::newRow("Europa") << AsBytes(Sample("C2064910.IMQ"))
                            << "Voyager 2" + kDot + "EUROPA" + kDot + "1979-07-09T14:14:22Z" + kDot + "800 x 800"
                            << QString() << voyager;
    QTest::newRow("Neptune") << AsBytes(Sample("c0896631.imq"))
                             << "Voyager 2" + kDot + "NEPTUNE" + kDot + "1989-06-05T08:54:48Z" + kDot + "800 x 800"
                             << QString() << voyager;
    QTest::newRow("Saturn rings") << AsBytes(Sample("c3495731.imq"))
                                  << "Voyager 1" + kDot + "S_RINGS" + kDot + "1980-11-13T10:34:10Z" + kDot +
                                         "800 x 800"
                                  << QString() << voyager;
    QTest::newRow("a fixture of another PDS image")
        << AsBytes(tessaroy::testing::WriteLayoutImq({40, 30, 6, tessaroy::testing::SmoothRaster(40, 30, 1), 0, {}, {}}))
        << "PDS image" + kDot + "40 x 30" << QString() << QSize(40, 30);
    QTest::newRow("Viking cut") << AsBytes(tessaroy::testing::Cut(Sample("F429A13.IMQ"), 219'915))
                                << "Viking Orbiter 1" + kDot + "MARS" + kDot + "1977-08-20T19:19:31Z" + kDot +
                                       "1204 x 1056"
                                << "The file ends before the last image line (420 of 1056 lines); the sample sum "
                                   "139289308 differs from the label's CHECKSUM 138608864."
                                << viking;
    QTest::newRow("Voyager cut") << AsBytes(tessaroy::testing::Cut(Sample("C2064910.IMQ"), 159'021))
                                 << "Voyager 2" + kDot + "EUROPA" + kDot + "1979-07-09T14:14:22Z" + kDot + "800 x 800"
                                 << "The file ends before the last image line (427 of 800 lines)." << voyager;
    QTest::newRow("Voyager record halved")
        << AsBytes(tessaroy::testing::HalveRecord(Sample("c0896631.imq"), 500))
        << "Voyager 2" + kDot + "NEPTUNE" + kDot + "1989-06-05T08:54:48Z" + kDot + "800 x 800"
        << "1 of 800 image records are shorter than their line." << voyager;
    QTest::newRow("Voyager record zeroed")
        << AsBytes(tessaroy::testing::ZeroRecord(Sample("c0896631.imq"), 500))
        << "Voyager 2" + kDot + "NEPTUNE" + kDot + "1989-06-05T08:54:48Z" + kDot + "800 x 800"
        << "1 of 800 image records are longer than their line." << voyager;
    QTest::newRow("Viking checksum not a number")
        << AsBytes(tessaroy::testing::EditLabel(Sample("F429A13.IMQ"), "= 138608864", "= 1386O8864"))
        << "Viking Orbiter 1" + kDot + "MARS" + kDot + "1977-08-20T19:19:31Z" + kDot + "1204 x 1056"
        << "The label's CHECKSUM is not a number." << viking;
    // A Viking label keeps the classic reading when the layout it names cannot be used (a
    // Voyager label's picture is refused: main_window_test).
    QTest::newRow("Viking layout unusable")
        << AsBytes(tessaroy::testing::EditLabel(Sample("F429A13.IMQ"), "LINES                           = 1056",
                                                "LINES                           = 1O56"))
        << "Viking Orbiter 1" + kDot + "MARS" + kDot + "1977-08-20T19:19:31Z" + kDot + "1204 x 1056"
        << "The layout in the label cannot be used, so the picture is read with the Viking layout..." << viking;
    // The same files with their labels written a little differently say the same.
    for (const auto& r : tessaroy::testing::Relabellings()) {
      QTest::newRow(qPrintable(QString("Viking ") + r.name))
          << AsBytes(tessaroy::testing::Relabelled(Sample("F429A13.IMQ"), r))
          << "Viking Orbiter 1" + kDot + "MARS" + kDot + "1977-08-20T19:19:31Z" + kDot + "1204 x 1056" << QString()
          << viking;
      QTest::newRow(qPrintable(QString("Europa ") + r.name))
          << AsBytes(tessaroy::testing::Relabelled(Sample("C2064910.IMQ"), r))
          << "Voyager 2" + kDot + "EUROPA" + kDot + "1979-07-09T14:14:22Z" + kDot + "800 x 800" << QString() << voyager;
    }
    // Control bytes in a fact show as the converter prints them, not as empty boxes.
    QTest::newRow("control bytes in the target")
        << AsBytes(tessaroy::testing::EditLabel(Sample("C2064910.IMQ"), "= EUROPA", "= E\x1b[2JA"))
        << "Voyager 2" + kDot + "E^[[2JA" + kDot + "1979-07-09T14:14:22Z" + kDot + "800 x 800" << QString() << voyager;
    QTest::newRow("text renamed") << AsBytes(tessaroy::testing::TextFile()) << "Not a PDS image" + kDot + "1204 x 1056"
                                  << "The file has no PDS label; the file ends before the last image line ..."
                                  << viking;
    QTest::newRow("PNG renamed") << AsBytes(tessaroy::testing::ForeignPng()) << "Not a PDS image" + kDot + "1204 x 1056"
                                 << "The file has no PDS label; ..." << viking;
  }

  void afterOpen() {
    QFETCH(QByteArray, file);
    QFETCH(QString, info);
    QFETCH(QString, problems);
    QFETCH(QSize, picture);
    const QString path = dir_.filePath(QString("open-%1.imq").arg(QTest::currentDataTag()).replace(' ', '_'));
    WriteFile(path, file);
    Viewer viewer;
    QVERIFY(viewer.OpenPath(path));
    // Shown, never asked: no dialog came up.
    QVERIFY2(viewer.dialogs->errors.isEmpty(), qPrintable(viewer.dialogs->errors.join('\n')));
    QVERIFY(viewer.dialogs->shown.empty());
    QCOMPARE(viewer.Picture().size(), picture);
    QCOMPARE(Info(viewer)->text(), info);
    QCOMPARE(Info(viewer)->toolTip(), info);  // all of it, where the bar is cut short
    if (problems.isEmpty()) {
      QVERIFY(!ProblemsShown(viewer));
    } else {
      QVERIFY(ProblemsShown(viewer));
      if (problems.endsWith("...")) {
        QVERIFY2(Problems(viewer)->text().startsWith(problems.chopped(3)), qPrintable(Problems(viewer)->text()));
      } else {
        QCOMPARE(Problems(viewer)->text(), problems);
      }
      QCOMPARE(Problems(viewer)->toolTip(), Problems(viewer)->text());
      // The warning style sets the problems apart from the plain facts.
      QVERIFY(Problems(viewer)->styleSheet().contains("color"));
    }
  }

  // A timed scan through a folder of damaged files goes on, the status bar following each
  // file; Previous and Next say the same of the files they reach.
  void scanThroughDamagedFiles() {
    const QString folder = dir_.filePath("scan") + '/';
    QVERIFY(QDir().mkpath(folder));
    // Every file over the 200,000 bytes that the folder list asks of an .imq file.
    WriteFile(folder + "a_clean.imq", AsBytes(Sample("c0896631.imq")));
    WriteFile(folder + "b_cut.imq", AsBytes(tessaroy::testing::Cut(Sample("F429A13.IMQ"), 300'000)));
    WriteFile(folder + "c_zeroed.imq", AsBytes(tessaroy::testing::ZeroRecord(Sample("C2064910.IMQ"), 300)));
    Bytes text = tessaroy::testing::TextFile();
    while (text.size() < 250'000) text.insert(text.end(), text.begin(), text.begin() + 1000);
    WriteFile(folder + "d_text.imq", AsBytes(text));
    WriteFile(folder + "e_clean.imq", AsBytes(Sample("F429A13.IMQ")));

    Viewer viewer;
    QVERIFY(viewer.OpenPath(folder + "a_clean.imq"));
    QVERIFY(!ProblemsShown(viewer));
    viewer.Action("ScanForward1")->trigger();
    const QStringList expected_start = {"The file ends before the last image line", "1 of 800 image records are longer",
                                        "The file has no PDS label", ""};
    for (const QString& start : expected_start) {
      ScanTick(*viewer.form);
      QVERIFY2(viewer.dialogs->errors.isEmpty(), qPrintable(viewer.dialogs->errors.join('\n')));
      QCOMPARE(ProblemsShown(viewer), !start.isEmpty());
      const QString shown = Problems(viewer)->text();
      QVERIFY2(start.isEmpty() ? shown.isEmpty() : shown.startsWith(start), qPrintable(shown));
    }
    QCOMPARE(Control<QLineEdit>(*viewer.form, "Memo1")->text(), QString("5/5"));
    QVERIFY(Info(viewer)->text().startsWith("Viking Orbiter 1"));
    ScanTick(*viewer.form);  // past the last file: the scan ends
    QVERIFY(!Control<QTimer>(*viewer.form, "Timer1")->isActive());

    viewer.Action("Previous1")->trigger();
    QVERIFY(Problems(viewer)->text().startsWith("The file has no PDS label"));
    QVERIFY(Info(viewer)->text().startsWith("Not a PDS image"));
    viewer.Action("Previous1")->trigger();
    viewer.Action("Previous1")->trigger();
    viewer.Action("Previous1")->trigger();
    QVERIFY(!ProblemsShown(viewer));
    QVERIFY(Info(viewer)->text().startsWith("Voyager 2"));
    QVERIFY(viewer.dialogs->errors.isEmpty());
  }

  // A file that cannot be shown leaves the status of the picture still on show.
  void failedLoadKeepsTheShownFilesStatus() {
    const QString folder = dir_.filePath("failing") + '/';
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + "a.imq", AsBytes(Sample("C2064910.IMQ")));
    WriteFile(folder + "b.imq", QByteArray(250'000, '\0'));
    Viewer viewer;
    QVERIFY(viewer.OpenPath(folder + "a.imq"));
    const QString info = Info(viewer)->text();
    viewer.Action("Next1")->trigger();
    QCOMPARE(viewer.dialogs->errors.size(), 1);
    QCOMPARE(Info(viewer)->text(), info);
    QCOMPARE(viewer.Picture().size(), QSize(800, 800));
  }

  void closingTheWindowClearsTheStatus() {
    Viewer viewer;
    QVERIFY(viewer.Open("c3495731.imq"));
    QVERIFY(!Info(viewer)->text().isEmpty());
    viewer.form->Child()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(Info(viewer)->text().isEmpty());
    QVERIFY(!ProblemsShown(viewer));
  }

  // The status bar lives in the main window, beside the design's controls.
  void statusBarBelongsToTheMainWindow() {
    Viewer viewer;
    auto* status = Control<TFileStatus>(*viewer.form, "FileStatus");
    QCOMPARE(status->parentWidget(), static_cast<QWidget*>(viewer.form->statusBar()));
    QVERIFY(Info(viewer)->text().isEmpty());
  }

  // A Voyager picture all the way through the window: the window fits its width, the
  // reduced views stay 800 x 800, and Save and Print take the picture as shown.
  void voyagerPictureThroughTheWindow() {
    const QString folder = dir_.filePath("sizes") + '/';
    QVERIFY(QDir().mkpath(folder));
    WriteFile(folder + "a.imq", AsBytes(Sample("C2064910.IMQ")));
    WriteFile(folder + "b.imq", AsBytes(Sample("F429A13.IMQ")));
    Viewer viewer;
    // Shown, so that the image window's frame is laid out as on a screen.
    viewer.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer.form.get()));
    QVERIFY(viewer.OpenPath(folder + "a.imq"));
    TChild* child = viewer.form->Child();
    QCOMPARE(viewer.Picture().size(), QSize(800, 800));
    QCOMPARE(viewer.Frame().size(), qsizetype{1'920'054});
    QCOMPARE(Control<TImage>(*child, "Image")->size(), QSize(800, 800));
    // As wide as the picture, though the frame around it makes the window narrower than
    // the classic least width; as high as the limit allows.
    QTRY_COMPARE(child->widget()->width(), 800);
    QVERIFY(child->width() < TChild::kMinOuterWidth);
    QCOMPARE(child->height(), TChild::kMaxOuterHeight);

    viewer.Action("ToolButton30")->trigger();  // half view
    QCOMPARE(viewer.Picture().size(), QSize(800, 800));
    QCOMPARE(qGray(viewer.Picture().pixel(0, 0)), 160);  // the grey field
    QCOMPARE(qGray(viewer.Picture().pixel(799, 799)), 160);

    const QString saved = dir_.filePath("voyager.bmp");
    viewer.dialogs->save_answer = saved;
    viewer.Action("SaveAs1")->trigger();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), viewer.Frame());

    const QString pdf = dir_.filePath("voyager.pdf");
    viewer.dialogs->print_answer = [&pdf](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf);
      return true;
    };
    viewer.Action("Print1")->trigger();
    QVERIFY2(viewer.dialogs->errors.isEmpty(), qPrintable(viewer.dialogs->errors.join('\n')));
    QVERIFY(QFile(pdf).size() > 10'000);

    // Back to the classic picture: the classic window.
    viewer.Action("Next1")->trigger();
    QCOMPARE(viewer.Picture().size(), QSize(1204, 1056));
    QCOMPARE(child->size(), QSize(TChild::kMaxOuterWidth, TChild::kMaxOuterHeight));
    QCOMPARE(child->minimumSize(), QSize(TChild::kMinOuterWidth, TChild::kMinOuterHeight));
  }
};

QTEST_MAIN(FileStatusTest)
#include "file_status_test.moc"
