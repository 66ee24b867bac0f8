// The whole picture within reach: in every window state (main window sizes, the image
// window maximized or not, the docks open or closed, every zoom) the first and the last
// line and sample can be panned onto the screen, and the overview's rectangle is exactly
// what is visible. The readout names the shown pixel under the pointer, device pixel by
// device pixel, at every zoom and through the flip, the half turn and the reduced views.
// The zoom's steps, keys and wheel; the arrow keys; the maximized window; the start
// state. The program runs at display scales 1, 1.5 and 2 (QT_SCALE_FACTOR).
#include <QAction>
#include <QActionGroup>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

#include <memory>
#include <optional>

#include "render/view_geometry.h"
#include "shell/Inspector.h"
#include "tests/shell/commands_support.h"
#include "tests/shell/widget_test.h"

namespace {

// The shown pixel under the middle of device pixel `device`, counted from where the picture is drawn, at
// `scale` device pixels per shown pixel (at whole zooms, the one the device pixel shows).
QPoint ShownAtDevice(QPoint device, QSizeF scale) {
  return QPoint(qFloor((device.x() + 0.5) / scale.width()), qFloor((device.y() + 0.5) / scale.height()));
}

void MoveTo(QWidget* widget, QPointF at) {
  QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void Wheel(QWidget* widget, QPointF at, int notches, Qt::KeyboardModifiers modifiers) {
  QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                    Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

enum Docks { kNoDock = 0, kInspectorDock = 1, kFolderDock = 2 };

}  // namespace

class ViewReachTest : public WidgetTest {
  Q_OBJECT

 private:
  std::unique_ptr<Viewer> viewer_;
  qreal ratio_ = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                                               : 1.0;

  TMainForm& Form() { return *viewer_->form; }
  TChild* Child() { return Form().Child(); }
  TImage* Image() { return Control<TImage>(*Child(), "Image"); }
  QWidget* Viewport() { return Form().findChild<QMdiArea*>()->viewport(); }
  QString Text(const char* name) { return Control<QLabel>(Form(), name)->text(); }
  void Settle() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
  void SetZoom(int zoom) {
    for (QAction* item : Control<QMenu>(Form(), "ZoomMenu")->actions()) {
      if (item->isCheckable() && item->data().toInt() == zoom) item->trigger();
    }
    QCOMPARE(Child()->Zoom(), zoom);
  }
  // A new main window of 1400 x 1000 with the Inspector shown and the Viking sample open.
  bool OpenWithInspector() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(1400, 1000);
    Form().show();
    if (!QTest::qWaitForWindowExposed(&Form())) return false;
    viewer_->Action("Inspector1")->trigger();
    return viewer_->Open(kSample);
  }
  // Where shown pixel `pixel`'s middle lies in the MDI area's viewport, in logical pixels.
  QPointF InViewport(QPoint pixel) {
    const QSizeF scale = Image()->Scale();
    const QPointF in_image((pixel.x() + 0.5) * scale.width() / ratio_, (pixel.y() + 0.5) * scale.height() / ratio_);
    return QPointF(Image()->mapTo(Viewport(), QPoint(0, 0))) + in_image;
  }
  // What of the picture is on screen, in shown pixels, found from the widgets' places: the
  // image control, inside the client area, inside the viewport.
  QRect OnScreen() {
    const QPoint image_at = Image()->mapTo(Viewport(), QPoint(0, 0));
    const QPoint client_at = Child()->widget()->mapTo(Viewport(), QPoint(0, 0));
    const QRect seen = QRect(image_at, Image()->size()) & QRect(client_at, Child()->widget()->size()) &
                       Viewport()->rect();
    const QRect in_image = seen.translated(-image_at);
    const QSizeF scale = Image()->Scale();
    const QRect shown(QPoint(qFloor(in_image.left() * ratio_ / scale.width()),
                             qFloor(in_image.top() * ratio_ / scale.height())),
                      QPoint(qCeil((in_image.right() + 1) * ratio_ / scale.width()) - 1,
                             qCeil((in_image.bottom() + 1) * ratio_ / scale.height()) - 1));
    return shown & Child()->Picture().rect();
  }

 private slots:
  void cleanup() { viewer_.reset(); }

  void everyLineAndSampleWithinReach_data() {
    QTest::addColumn<QString>("sample");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<int>("docks");
    // 575 x 450 is the main window without a window manager; the others are common
    // desktops, maximized. Each state is walked at every zoom.
    const QSize windows[] = {{575, 450}, {1366, 740}, {1600, 1170}};
    for (const char* sample : {"F429A13.IMQ", "c0896631.imq"}) {
      for (const QSize window : windows) {
        for (bool maximized : {false, true}) {
          for (int docks : {int{kNoDock}, int{kInspectorDock}, int{kFolderDock}, kInspectorDock | kFolderDock}) {
            QTest::addRow("%s %dx%d %s docks %d", sample, window.width(), window.height(),
                          maximized ? "maximized" : "normal", docks)
                << sample << window << maximized << docks;
          }
        }
      }
    }
  }
  void everyLineAndSampleWithinReach() {
    QFETCH(QString, sample);
    QFETCH(QSize, window);
    QFETCH(bool, maximized);
    QFETCH(int, docks);
    viewer_ = std::make_unique<Viewer>();
    Form().resize(window);
    Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    if (docks & kInspectorDock) viewer_->Action("Inspector1")->trigger();
    if (docks & kFolderDock) viewer_->Action("FolderTable1")->trigger();
    QVERIFY(viewer_->Open(sample.toStdString()));
    if (maximized) Child()->showMaximized();
    Settle();
    for (const int zoom : {1, int{TChild::kZoomFit}, 2, 8}) {
      SetZoom(zoom);
      Settle();
      const QRect picture = Child()->Picture().rect();
      const QPoint corners[] = {picture.topLeft(), picture.bottomRight(), QPoint(picture.right(), 0),
                                QPoint(0, picture.bottom())};
      const QPoint pans[] = {{-100000, -100000}, {100000, 100000}, {100000, -100000}, {-100000, 100000}};
      for (int i = 0; i < 4; ++i) {
        Child()->SetPan(pans[i]);
        const QString where =
            QString("zoom %1, pan to %2, %3").arg(zoom).arg(corners[i].x()).arg(corners[i].y());
        // The corner sample is on screen, inside the part of the window that shows.
        QVERIFY2(OnScreen().contains(corners[i]), qPrintable(where));
        QVERIFY2(QRectF(Viewport()->rect()).contains(InViewport(corners[i])), qPrintable(where));
        // The overview's rectangle is what is on screen, no more.
        QVERIFY2(Child()->ViewRect() == OnScreen(), qPrintable(where));
      }
    }
    if (maximized) {
      // Maximized, the picture area is the whole area.
      QCOMPARE(Child()->geometry(), Viewport()->rect());
    }
  }

  void readoutNamesThePixelUnderThePointer_data() {
    QTest::addColumn<int>("zoom");
    QTest::addColumn<QString>("switches");
    for (int zoom : {1, 2, 4, 8, TChild::kZoomFit}) {
      for (const char* switches : {"", "ToolButton10", "ToolButton33", "ToolButton30", "ToolButton32",
                                   "ToolButton10 ToolButton33 ToolButton32"}) {
        QTest::addRow("zoom %d %s", zoom, *switches ? switches : "plain") << zoom << QString(switches);
      }
    }
  }
  void readoutNamesThePixelUnderThePointer() {
    QFETCH(int, zoom);
    QFETCH(QString, switches);
    QVERIFY(OpenWithInspector());
    tessaroy::FilterSwitches flags{};
    for (const QString& name : switches.split(' ', Qt::SkipEmptyParts)) {
      viewer_->Action(name.toLatin1().constData())->trigger();
    }
    flags[tessaroy::Flip] = switches.contains("ToolButton10") ? 1 : 0;
    flags[tessaroy::Rotate] = switches.contains("ToolButton33") ? 1 : 0;
    flags[tessaroy::Half] = switches.contains("ToolButton30") ? 1 : 0;
    flags[tessaroy::Quarter] = switches.contains("ToolButton32") ? 1 : 0;
    SetZoom(zoom);
    Settle();
    const QSizeF scale = Image()->Scale();
    const QSize picture = Child()->Picture().size();

    // Two blocks of device pixels: from a spot inside the picture's shown part, and at the
    // picture's far corner (panned into view). The device pixels are those of the main
    // window's surface: at a display scale of 1.5 the image control's corner may lie
    // between two of them, and the picture is drawn from the nearest.
    const tessaroy::ShownRect inside = tessaroy::ShownPictureRect(1204, 1056, flags);
    for (const bool far_corner : {false, true}) {
      QPoint first(qFloor((inside.x + 7) * scale.width()), qFloor((inside.y + 5) * scale.height()));
      if (far_corner) {
        Child()->SetPan(QPoint(100000, 100000));
        first = QPoint(qFloor(picture.width() * scale.width()) - 20, qFloor(picture.height() * scale.height()) - 20);
      } else {
        Child()->CenterViewOn(QPoint(inside.x + 7, inside.y + 5));
      }
      Settle();
      const QImage surface = Form().grab().toImage();
      const QPoint image_at = Image()->mapTo(&Form(), QPoint(0, 0));
      const QPoint origin(qFloor(image_at.x() * ratio_ + 0.5), qFloor(image_at.y() * ratio_ + 0.5));
      for (int dy = 0; dy < 20; ++dy) {
        for (int dx = 0; dx < 20; ++dx) {
          const QPoint device = origin + first + QPoint(dx, dy);
          const QPointF at = (QPointF(device) + QPointF(0.5, 0.5)) / ratio_ - QPointF(image_at);
          MoveTo(Image(), at);
          const QPoint shown = ShownAtDevice(device - origin, scale);
          const auto block = tessaroy::ShownToDecoded(1204, 1056, flags, shown.x(), shown.y());
          const QString where = QString("device %1, %2 (shown %3, %4)").arg(device.x()).arg(device.y())
                                    .arg(shown.x()).arg(shown.y());
          if (!block) {
            QVERIFY2(Text("ReadoutLine").isEmpty(), qPrintable(where));
            continue;
          }
          const auto span = [&](int32_t first_value) {
            return block->size == 1 ? QString::number(first_value)
                                    : QString("%1 to %2").arg(first_value).arg(first_value + block->size - 1);
          };
          QCOMPARE(Text("ReadoutLine"), span(block->line));
          QCOMPARE(Text("ReadoutSample"), span(block->sample));
          QCOMPARE(Text("ReadoutShown"), QString::number(qGray(Child()->Picture().pixel(shown))));
          // What the window shows on that device pixel is the shown pixel's value (nearest),
          // at whole zooms.
          if (zoom != TChild::kZoomFit) {
            QVERIFY2(surface.rect().contains(device), qPrintable(where));
            QCOMPARE(qGray(surface.pixel(device)), qGray(Child()->Picture().pixel(shown)));
          }
        }
      }
    }
  }

  // Ctrl and the wheel zoom about the pointer: the pixel under it stays under it.
  void wheelZoomKeepsThePixelUnderThePointer() {
    QVERIFY(OpenWithInspector());
    Child()->SetPan(QPoint(100, 80));
    const QPointF pointer(200.5 / ratio_, 150.5 / ratio_);
    const QPointF in_client = pointer + QPointF(Image()->pos());
    MoveTo(Image(), pointer);
    const QString line = Text("ReadoutLine");
    const QString sample = Text("ReadoutSample");
    for (const int expected : {2, 4, 8}) {
      Wheel(Image(), in_client - QPointF(Image()->pos()), 1, Qt::ControlModifier);
      QCOMPARE(Child()->Zoom(), expected);
      MoveTo(Image(), in_client - QPointF(Image()->pos()));
      QCOMPARE(Text("ReadoutLine"), line);
      QCOMPARE(Text("ReadoutSample"), sample);
    }
    // At the top step the wheel goes no further; back down to 1:1, then Fit.
    Wheel(Image(), in_client - QPointF(Image()->pos()), 1, Qt::ControlModifier);
    QCOMPARE(Child()->Zoom(), 8);
    for (const int expected : {4, 2, 1}) {
      Wheel(Image(), in_client - QPointF(Image()->pos()), -1, Qt::ControlModifier);
      QCOMPARE(Child()->Zoom(), expected);
    }
    // Below 1:1 comes Fit, when the picture does not fit at 1:1 (at a display scale of 2
    // it does here).
    const QRect visible = Child()->VisibleClientRect();
    const bool fits_at_one = 1204 <= visible.width() * ratio_ && 1056 <= visible.height() * ratio_;
    Wheel(Image(), in_client - QPointF(Image()->pos()), -1, Qt::ControlModifier);
    QCOMPARE(Child()->Zoom(), fits_at_one ? 1 : int{TChild::kZoomFit});
    // The menu's check mark follows.
    QCOMPARE(Control(Form(), "ZoomFit1")->isChecked(), !fits_at_one);
    QCOMPARE(Control(Form(), "Zoom11")->isChecked(), fits_at_one);
    // Without Ctrl the wheel pans, as designed: a notch is 60 pixels, as far as the edge.
    viewer_->Action("Zoom11")->trigger();
    Child()->SetPan(QPoint(0, 100000));
    const int most = Child()->Pan().y();
    Child()->SetPan(QPoint(0, 0));
    Wheel(Image(), QPointF(10, 10), -1, Qt::NoModifier);
    QCOMPARE(Child()->Zoom(), 1);
    QCOMPARE(Child()->Pan(), QPoint(0, std::min(60, most)));
  }

  // The zoom keeps across Next and Previous; a new Open starts at 1:1.
  void zoomKeepsWhileBrowsing() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(1400, 1000);
    Form().show();
    QVERIFY(viewer_->Open(kSample));
    viewer_->Action("Zoom41")->trigger();
    viewer_->Action("Next1")->trigger();
    QCOMPARE(Child()->Zoom(), 4);
    QCOMPARE(Image()->size(), QSize(qCeil(800 * 4 / ratio_), qCeil(800 * 4 / ratio_)));
    viewer_->CloseChild();
    QVERIFY(viewer_->Open(kSample));
    QCOMPARE(Child()->Zoom(), 1);
    QVERIFY(Control(Form(), "Zoom11")->isChecked());
  }

  // The keys, as the menus show them; the picture's own keys on the image window.
  void keys() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(1000, 800);
    Form().show();
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
    const std::pair<const char*, QKeySequence> keys[] = {
        {"Open1", QKeySequence(Qt::CTRL | Qt::Key_O)},      {"SaveAs1", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"Print1", QKeySequence(Qt::CTRL | Qt::Key_P)},     {"Close1", QKeySequence(Qt::CTRL | Qt::Key_W)},
        {"Exit1", QKeySequence(Qt::CTRL | Qt::Key_Q)},      {"Next1", QKeySequence(Qt::Key_PageDown)},
        {"Previous1", QKeySequence(Qt::Key_PageUp)},        {"ZoomIn1", QKeySequence(Qt::CTRL | Qt::Key_Plus)},
        {"ZoomOut1", QKeySequence(Qt::CTRL | Qt::Key_Minus)}, {"Zoom11", QKeySequence(Qt::CTRL | Qt::Key_0)},
        {"FullScreen1", QKeySequence(Qt::Key_F11)}};
    for (const auto& [name, key] : keys) QCOMPARE(viewer_->Action(name)->shortcut(), key);
    // The designed items keep their letters.
    QCOMPARE(viewer_->Action("Open1")->text(), QString("&Open..."));
    QCOMPARE(viewer_->Action("Next1")->text(), QString("&Next "));

    // Pressed for real: Ctrl+O opens, Page Down steps, the arrows pan, Ctrl++ zooms and
    // Ctrl+W closes.
    viewer_->dialogs->open_answer = QString::fromStdString(tessaroy::testing::SamplePath("c0896631.imq"));
    QTest::keyClick(&Form(), Qt::Key_O, Qt::ControlModifier);
    QVERIFY(Child() != nullptr);
    const int32_t position = Form().Browse().BrowsePosition;
    QTest::keyClick(&Form(), Qt::Key_PageDown);
    QCOMPARE(Form().Browse().BrowsePosition, position + 1);
    QTest::keyClick(&Form(), Qt::Key_PageUp);
    QCOMPARE(Form().Browse().BrowsePosition, position);
    QWidget* client = Child()->widget();
    client->setFocus();
    Child()->SetZoom(4);
    Child()->SetPan(QPoint(0, 0));
    QTest::keyClick(client, Qt::Key_Right);
    QTest::keyClick(client, Qt::Key_Down);
    QCOMPARE(Child()->Pan(), QPoint(60, 60));
    const QRect visible = Child()->VisibleClientRect();
    QTest::keyClick(client, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(Child()->Pan(), QPoint(60 + visible.width(), 60));
    QTest::keyClick(client, Qt::Key_Left);
    QTest::keyClick(client, Qt::Key_Up);
    QCOMPARE(Child()->Pan(), QPoint(visible.width(), 0));
    QTest::keyClick(&Form(), Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(Child()->Zoom(), 1);
    QTest::keyClick(&Form(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(Child()->Zoom(), 2);
    QTest::keyClick(&Form(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(Child()->Zoom(), 1);
    QTest::keyClick(&Form(), Qt::Key_W, Qt::ControlModifier);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(Child() == nullptr);
    QVERIFY(viewer_->Action("Open1")->isEnabled());
    QVERIFY(!viewer_->Action("Close1")->isEnabled());
  }

  // Maximized, the image window takes the whole area; restored, it has its designed size
  // again, and a picture loaded meanwhile does not un-maximize it.
  void maximizedTakesTheWholeArea() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(1600, 1170);
    Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    QVERIFY(viewer_->Open(kSample));
    const QSize normal = Child()->size();
    QVERIFY(normal.width() <= TChild::kMaxOuterWidth && normal.height() <= TChild::kMaxOuterHeight);
    Child()->showMaximized();
    Settle();
    QCOMPARE(Child()->size(), Viewport()->size());
    viewer_->Action("Next1")->trigger();
    QVERIFY(Child()->isMaximized());
    QCOMPARE(Child()->size(), Viewport()->size());
    Child()->showNormal();
    Settle();
    QCOMPARE(Child()->size(), normal);
    QCOMPARE(Child()->maximumSize(), QSize(TChild::kMaxOuterWidth, TChild::kMaxOuterHeight));
  }

  // The start: no dock and no status bar, as designed; the status bar comes with its
  // first note, and the Inspector, once shown, leaves the picture at least half the window.
  void designedStart() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(575, 450);
    Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    QVERIFY(Control<QDockWidget>(Form(), "Inspector")->isHidden());
    QVERIFY(Control<QDockWidget>(Form(), "FolderTable")->isHidden());
    QVERIFY(Form().statusBar()->isHidden());
    QVERIFY(viewer_->Open(kSample));
    QVERIFY(Form().statusBar()->isVisible());
    viewer_->Action("Inspector1")->trigger();
    Settle();
    QVERIFY2(Viewport()->width() >= Form().width() / 2 - 20, qPrintable(QString::number(Viewport()->width())));
  }

  // The scan's menu items show no check mark while the scan runs; its buttons show
  // pressed.
  void scanMenuItemsCarryNoCheckMark() {
    viewer_ = std::make_unique<Viewer>();
    QVERIFY(viewer_->Open(kSample));
    viewer_->Action("ScanForward1")->trigger();
    QVERIFY(!viewer_->Action("ScanForward1")->isCheckable());
    QVERIFY(viewer_->Action("FileForAutoBtn")->isChecked());
    auto* file_menu = Control<QMenu>(Form(), "FileMenu");
    for (QAction* item : file_menu->actions()) QVERIFY2(!item->isChecked(), qPrintable(item->objectName()));
    viewer_->Action("ScanStop1")->trigger();
    QVERIFY(!viewer_->Action("FileForAutoBtn")->isChecked());
  }
};

QTEST_MAIN(ViewReachTest)
#include "view_reach_test.moc"
