// Blink: the picture shown and a file chosen in the Folder table take turns in the same
// image window, the pan and the zoom shared; Esc, a new frame or the window's close stops
// it and shows the first picture again; with it unused, nothing changes.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <string>

#include "shell/Blink.h"
#include "shell/FolderTable.h"
#include "tests/shell/viewer.h"
#include "tests/shell/widget_test.h"

namespace {

QString Sample(const char* name) { return QString::fromStdString(tessaroy::testing::SamplePath(name)); }

// What a viewer shows of `name` opened on its own, after `setup` (switch presses).
template <typename Setup>
QImage PictureOf(const char* name, Setup setup) {
  Viewer other;
  if (!other.OpenPath(Sample(name))) return {};
  setup(other);
  return other.Picture().copy();
}
QImage PictureOf(const char* name) {
  return PictureOf(name, [](Viewer&) {});
}

bool SamePixels(const QImage& a, const QImage& b) {
  return !a.isNull() && a.convertToFormat(QImage::Format_Grayscale8) == b.convertToFormat(QImage::Format_Grayscale8);
}

}  // namespace

class BlinkTest : public WidgetTest {
  Q_OBJECT

 private:
  static TFolderTable* Table(const Viewer& v) { return Control<TFolderTable>(*v.form, "FolderTable"); }
  static QTableView* View(const Viewer& v) { return Control<QTableView>(*v.form, "FolderTableView"); }
  static QTimer* Timer(const Viewer& v) { return Control<QTimer>(*v.form, "BlinkTimer"); }
  // Makes the row of `name` the Folder table's current one, as a click would.
  static bool SelectRow(const Viewer& v, const QString& name) {
    QAbstractItemModel* rows = View(v)->model();
    for (int r = 0; r < rows->rowCount(); ++r) {
      if (rows->index(r, TFolderTable::kName).data().toString() == name) {
        View(v)->setCurrentIndex(rows->index(r, TFolderTable::kName));
        return true;
      }
    }
    return false;
  }
  // Opens samples/`first` with the Folder table shown and blinks it with `second`.
  static bool StartBlink(Viewer& v, const char* first, const char* second) {
    v.form->resize(1280, 1024);
    v.form->show();
    if (!v.OpenPath(Sample(first))) return false;
    if (!Table(v)->isVisible()) v.Action("FolderTable1")->trigger();
    if (!SelectRow(v, second)) return false;
    v.Action("BlinkWith1")->trigger();
    return v.form->Child()->ShowsBlinkFrame();
  }
  static void PressEscape(Viewer& v) {
    QTest::keyClick(QApplication::focusWidget() != nullptr ? QApplication::focusWidget() : v.form.get(),
                    Qt::Key_Escape);
  }

 private slots:
  // Off by default: no timer, nothing to stop, the start only with a picture; Esc before
  // any blink changes nothing.
  void offUntilChosen() {
    Viewer v;
    v.form->show();
    QVERIFY(!v.Action("BlinkWith1")->isEnabled());
    QVERIFY(!v.Action("StopBlink1")->isEnabled());
    QVERIFY(v.OpenPath(Sample("c0896631.imq")));
    QVERIFY(v.Action("BlinkWith1")->isEnabled());
    QVERIFY(!v.Action("StopBlink1")->isEnabled());
    QVERIFY(!Timer(v)->isActive());
    const QByteArray frame = v.Frame();
    const QString caption = v.Caption();
    QVERIFY(QTest::qWaitForWindowActive(v.form.get()));
    PressEscape(v);
    QCOMPARE(v.Frame(), frame);
    QCOMPARE(v.Caption(), caption);
    QVERIFY(!v.form->Child()->ShowsBlinkFrame());
    v.CloseChild();
    QVERIFY(!v.Action("BlinkWith1")->isEnabled());
  }

  // The two pictures take turns at the chosen rate, each as the viewer shows it on its own,
  // the caption naming the one shown; the pan and the zoom stay.
  void takesTurnsWithPanAndZoomShared() {
    const QImage first = PictureOf("c0896631.imq");
    const QImage second = PictureOf("c3495731.imq");
    QVERIFY(!SamePixels(first, second));

    Viewer v;
    v.form->resize(1280, 1024);
    v.form->show();
    QVERIFY(v.OpenPath(Sample("c0896631.imq")));
    v.Action("FolderTable1")->trigger();
    // The window settles around the dock shown (a queued step) before the view is taken.
    QTest::qWait(200);
    TChild* child = v.form->Child();
    child->SetZoom(2);
    child->SetPan(QPoint(300, 200));
    const QPoint pan = child->Pan();
    QVERIFY(pan != QPoint(0, 0));
    const QRect view = child->ViewRect();

    v.Action("BlinkRate250")->trigger();
    QVERIFY(SelectRow(v, "c3495731.imq"));
    v.Action("BlinkWith1")->trigger();
    QVERIFY2(v.dialogs->errors.isEmpty(), v.Errors().c_str());
    QVERIFY(Timer(v)->isActive());
    QCOMPARE(Timer(v)->interval(), 250);
    QVERIFY(v.Action("StopBlink1")->isEnabled());

    QVERIFY(child->ShowsBlinkFrame());
    QVERIFY(SamePixels(v.Picture(), second));
    QCOMPARE(v.Caption(), QString("c3495731.imq"));
    QTRY_VERIFY_WITH_TIMEOUT(!child->ShowsBlinkFrame(), 5000);
    QVERIFY(SamePixels(v.Picture(), first));
    QCOMPARE(v.Caption(), QString("c0896631.imq"));
    QTRY_VERIFY_WITH_TIMEOUT(child->ShowsBlinkFrame(), 5000);
    QVERIFY(SamePixels(v.Picture(), second));
    QCOMPARE(child->Pan(), pan);
    QCOMPARE(child->Zoom(), 2);
    QCOMPARE(child->ViewRect(), view);
    // What the frame is (what Save writes) stays the first picture's.
    QVERIFY(SamePixels(QImage(child->ShownFrame()->pixels.data(), 800, 800, 800, QImage::Format_Grayscale8), first));

    // A pan or a zoom during the blink is shared by both.
    child->SetZoom(1);
    child->SetPan(QPoint(100, 50));
    const QPoint moved = child->Pan();
    const bool was = child->ShowsBlinkFrame();
    QTRY_VERIFY_WITH_TIMEOUT(child->ShowsBlinkFrame() != was, 5000);
    QCOMPARE(child->Pan(), moved);
    QCOMPARE(child->Zoom(), 1);
  }

  // Esc, the Stop item, a new frame and the window's close each stop it: the first
  // picture and its caption are back and the timer is still.
  void stops_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Esc") << "Esc";
    QTest::newRow("Stop Blink") << "StopBlink1";
    QTest::newRow("a switch") << "ToolButton19";
    QTest::newRow("Next") << "Next1";
  }
  void stops() {
    QFETCH(QString, how);
    Viewer v;
    QVERIFY(StartBlink(v, "c0896631.imq", "c3495731.imq"));
    if (how == "Esc") {
      QVERIFY(QTest::qWaitForWindowActive(v.form.get()));
      PressEscape(v);
    } else {
      v.Action(qPrintable(how))->trigger();
    }
    QVERIFY2(v.dialogs->errors.isEmpty(), v.Errors().c_str());
    QVERIFY(!Timer(v)->isActive());
    QVERIFY(!v.Action("StopBlink1")->isEnabled());
    QVERIFY(!v.form->Child()->ShowsBlinkFrame());
    if (how == "ToolButton19") {
      QVERIFY(SamePixels(v.Picture(), PictureOf("c0896631.imq", [](Viewer& o) { o.Action("ToolButton19")->trigger(); })));
    } else if (how == "Next1") {
      QVERIFY(v.Caption() != QString("c0896631.imq"));
      QVERIFY(SamePixels(v.Picture(), PictureOf(qPrintable(v.Caption()))));
    } else {
      QCOMPARE(v.Caption(), QString("c0896631.imq"));
      QVERIFY(SamePixels(v.Picture(), PictureOf("c0896631.imq")));
    }
    QTest::qWait(400);
    QVERIFY(!v.form->Child()->ShowsBlinkFrame());

    // The window's close, after a new start.
    QVERIFY(SelectRow(v, "C2064910.IMQ"));
    v.Action("BlinkWith1")->trigger();
    QVERIFY(Timer(v)->isActive());
    v.CloseChild();
    QVERIFY(!Timer(v)->isActive());
    QVERIFY(!v.Action("StopBlink1")->isEnabled());
  }

  // The second picture is drawn as the first is: with its switches (here Invert and Flip),
  // and with the display scale (a log scale between each picture's own min and max).
  void secondFollowsTheFirstsLook_data() {
    QTest::addColumn<bool>("scale");
    QTest::newRow("switches") << false;
    QTest::newRow("display scale") << true;
  }
  void secondFollowsTheFirstsLook() {
    QFETCH(bool, scale);
    const auto press = [scale](Viewer& o) {
      o.Action("ToolButton19")->trigger();
      o.Action("ToolButton10")->trigger();
      if (scale) {
        Control<QCheckBox>(*o.form, "ScaleOn")->setChecked(true);
        Control<QComboBox>(*o.form, "ScaleFunction")->setCurrentIndex(1);
      }
    };
    Viewer v;
    v.form->resize(1280, 1024);
    v.form->show();
    QVERIFY(v.OpenPath(Sample("c0896631.imq")));
    press(v);
    QCOMPARE(v.form->State().Scale.has_value(), scale);
    v.Action("FolderTable1")->trigger();
    QVERIFY(SelectRow(v, "c3495731.imq"));
    v.Action("BlinkWith1")->trigger();
    QVERIFY(v.form->Child()->ShowsBlinkFrame());
    const QImage expected = PictureOf("c3495731.imq", press);
    QVERIFY(SamePixels(v.Picture(), expected));
    // Not the same picture without the scale: the case would show nothing otherwise.
    if (scale) {
      QVERIFY(!SamePixels(expected, PictureOf("c3495731.imq", [](Viewer& o) {
        o.Action("ToolButton19")->trigger();
        o.Action("ToolButton10")->trigger();
      })));
    }
  }

  // A second picture of another size: its top-left part over the first's size, black
  // beyond it.
  void otherSizeIsCutOrPadded() {
    const QImage voyager = PictureOf("c3495731.imq");
    Viewer v;
    QVERIFY(StartBlink(v, "F429A13.IMQ", "c3495731.imq"));
    const QImage shown = v.Picture().convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(shown.width() > voyager.width() && shown.height() > voyager.height());
    QVERIFY(SamePixels(shown.copy(0, 0, voyager.width(), voyager.height()), voyager));
    QVERIFY(shown.copy(voyager.width(), 0, shown.width() - voyager.width(), shown.height()).allGray());
    for (int y = 0; y < shown.height(); y += 7)
      for (int x = voyager.width(); x < shown.width(); x += 5) QCOMPARE(qGray(shown.pixel(x, y)), 0);
  }

  // A file that cannot be read: an error naming it, and no blink. No row chosen: the
  // table is shown with a note, and no blink.
  void refusals() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile::copy(Sample("c0896631.imq"), dir.filePath("a.imq"));
    QFile notes(dir.filePath("notes.imq"));
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.write(QByteArray(250'000, 'x'));
    notes.close();

    Viewer v;
    v.form->resize(1280, 1024);
    v.form->show();
    QVERIFY(v.OpenPath(dir.filePath("a.imq")));
    const QByteArray frame = v.Frame();
    v.Action("BlinkWith1")->trigger();
    QVERIFY(Table(v)->isVisible());
    QVERIFY(!v.form->statusBar()->currentMessage().isEmpty());
    QVERIFY(!Timer(v)->isActive());
    QVERIFY(v.dialogs->errors.isEmpty());

    // Gone between the listing and the choice.
    QVERIFY(SelectRow(v, "notes.imq"));
    QVERIFY(QFile::remove(dir.filePath("notes.imq")));
    v.Action("BlinkWith1")->trigger();
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(v.dialogs->errors.front().contains("notes.imq"), v.Errors().c_str());
    QVERIFY(!Timer(v)->isActive());
    QVERIFY(!v.form->Child()->ShowsBlinkFrame());
    QCOMPARE(v.Frame(), frame);
  }
};

QTEST_MAIN(BlinkTest)
#include "blink_test.moc"
