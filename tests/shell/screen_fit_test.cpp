// A window on a screen too small for it: moved, and cut only as far as it must be, so that
// all of it, its frame too, is on the screen; left as it is where it fits. The main window
// starts so, at every display scale (registered at 1 and 2).
#include <QScreen>
#include <QtTest>

#include "shell/MainUnit.h"
#include "shell/ScreenFit.h"
#include "tests/shell/widget_test.h"

class ScreenFitTest : public WidgetTest {
  Q_OBJECT

 private slots:
  void wholeOnScreen_data() {
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("placed");
    const QRect designed(218, 212, 575, 450);
    // The screens in logical pixels: 1366 x 768 and 1600 x 1200 at scales 1 and 2.
    QTest::newRow("1366x768") << designed << QMargins() << QRect(0, 0, 1366, 768) << designed;
    QTest::newRow("1600x1200") << designed << QMargins() << QRect(0, 0, 1600, 1200) << designed;
    QTest::newRow("1366x768 at 2") << designed << QMargins() << QRect(0, 0, 683, 384) << QRect(108, 0, 575, 384);
    QTest::newRow("1600x1200 at 2") << designed << QMargins() << QRect(0, 0, 800, 600) << QRect(218, 150, 575, 450);
    // A window manager's frame counts: all of it must be on the screen.
    QTest::newRow("frame") << designed << QMargins(1, 10, 1, 1) << QRect(0, 0, 800, 600)
                           << QRect(218, 149, 575, 450);
    QTest::newRow("frame, too high") << designed << QMargins(1, 10, 1, 1) << QRect(0, 0, 683, 384)
                                     << QRect(107, 10, 575, 373);
    // A screen that does not start at 0, 0 (the second of two, a panel on top).
    QTest::newRow("second screen") << QRect(1366 + 900, 500, 575, 450) << QMargins() << QRect(1366, 30, 1200, 800)
                                   << QRect(1366 + 1200 - 575, 380, 575, 450);
    QTest::newRow("left of the screen") << QRect(-300, -20, 575, 450) << QMargins() << QRect(0, 0, 800, 600)
                                        << QRect(0, 0, 575, 450);
    QTest::newRow("wider and higher") << QRect(10, 10, 900, 700) << QMargins() << QRect(0, 0, 800, 600)
                                      << QRect(0, 0, 800, 600);
  }
  void wholeOnScreen() {
    QFETCH(QRect, wanted);
    QFETCH(QMargins, frame);
    QFETCH(QRect, screen);
    QFETCH(QRect, placed);
    QCOMPARE(WholeOnScreen(wanted, frame, screen), placed);
  }

  // The main window's restored geometry is on its screen from the start, with the designed
  // size as far as the screen holds it. (A window manager maximizes it; a bare X screen
  // shows it at this geometry.)
  void mainWindowStartsWholeOnScreen() {
    TMainForm form;
    const QRect screen = form.screen()->availableGeometry();
    qInfo() << "screen" << screen << "window" << form.geometry();
    QVERIFY(screen.contains(form.geometry()));
    QCOMPARE(form.width(), std::min(575, screen.width()));
    QCOMPARE(form.height(), std::min(450, screen.height()));
    // Placed at the designed place where that keeps it whole.
    if (screen.contains(QRect(218, 212, 575, 450))) QCOMPARE(form.pos(), QPoint(218, 212));
  }
};

QTEST_MAIN(ScreenFitTest)
#include "screen_fit_test.moc"
