// The keys beside the designed items: Alt+V opens the View menu; Ctrl+F fits the picture,
// Ctrl+I shows the Inspector and Ctrl+L the Folder table; Esc leaves the full screen and
// stops the scan; Tab and Shift+Tab go from the picture to the docks and back; Page Down
// on the last file and Page Up on the first say so in the status bar. No key is taken
// twice, and the designed items keep their captions (main_window_test).
#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QHash>
#include <QLineEdit>
#include <QMenu>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include "tests/shell/commands_support.h"
#include "tests/shell/widget_test.h"

class KeysTest : public WidgetTest {
  Q_OBJECT

 private:
  std::unique_ptr<Viewer> viewer_;

  TMainForm& Form() { return *viewer_->form; }
  TChild* Child() { return Form().Child(); }
  QWidget* Picture() { return Child()->widget(); }
  QWidget* FolderView() { return Control<QTableView>(Form(), "FolderTableView"); }
  // The main window on screen and active, with the sample open.
  void ShowWithPicture() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(1200, 900);
    Form().show();
    QVERIFY(QTest::qWaitForWindowActive(&Form()));
    QVERIFY(viewer_->Open(kSample));
  }
  // Tab (or Shift+Tab) `count` times from where the focus is; the widgets it lands on.
  QList<QWidget*> TabWalk(int count, bool forward) {
    QList<QWidget*> seen;
    for (int i = 0; i < count; ++i) {
      QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab,
                      forward ? Qt::NoModifier : Qt::ShiftModifier);
      seen.append(QApplication::focusWidget());
    }
    return seen;
  }
  // Whether `widget` lies in the dock named `dock`.
  bool InDock(QWidget* widget, const char* dock) { return Control<QDockWidget>(Form(), dock)->isAncestorOf(widget); }

 private slots:
  void cleanup() { viewer_.reset(); }

  // Every key reaches one action only: a key on two would make Qt refuse both.
  void noKeyTwice() {
    viewer_ = std::make_unique<Viewer>();
    QHash<QKeySequence, QString> taken;
    for (QAction* action : Form().findChildren<QAction*>()) {
      for (const QKeySequence& key : action->shortcuts()) {
        QVERIFY2(!taken.contains(key), qPrintable(key.toString() + ": " + taken.value(key) + ", " + action->objectName()));
        taken.insert(key, action->objectName());
      }
    }
    QCOMPARE(taken.value(QKeySequence(Qt::Key_Escape)), QString("EscapeKey"));
  }

  void viewKeys_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QKeySequence>("key");
    QTest::newRow("Fit") << "ZoomFit1" << QKeySequence(Qt::CTRL | Qt::Key_F);
    QTest::newRow("Inspector") << "Inspector1" << QKeySequence(Qt::CTRL | Qt::Key_I);
    QTest::newRow("Folder") << "FolderTable1" << QKeySequence(Qt::CTRL | Qt::Key_L);
  }
  // The key is the item's, as the menu shows it, and pressed it does what the item does.
  void viewKeys() {
    QFETCH(QString, action);
    QFETCH(QKeySequence, key);
    ShowWithPicture();
    QAction* item = Control(Form(), qPrintable(action));
    QCOMPARE(item->shortcut(), key);
    QVERIFY(!item->isChecked());
    QTest::keySequence(&Form(), key);
    QVERIFY(item->isChecked());
    if (action == "ZoomFit1") {
      QCOMPARE(Child()->Zoom(), int(TChild::kZoomFit));
    } else {
      auto* dock = Control<QDockWidget>(Form(), action == "Inspector1" ? "Inspector" : "FolderTable");
      QVERIFY(dock->isVisible());
      // Again: hidden again.
      QTest::keySequence(&Form(), key);
      QVERIFY(!dock->isVisible());
      QVERIFY(!item->isChecked());
    }
  }

  // Alt+V opens the View menu; Esc closes it again, and does nothing else.
  void altVOpensTheViewMenu() {
    ShowWithPicture();
    auto* view_menu = Control<QMenu>(Form(), "ViewMenu");
    QTest::keyClick(&Form(), Qt::Key_V, Qt::AltModifier);
    QTRY_VERIFY(view_menu->isVisible());
    QTest::keyClick(view_menu, Qt::Key_Escape);
    QTRY_VERIFY(!view_menu->isVisible());
    QVERIFY(Child() != nullptr);
  }

  // Esc leaves the full screen and stops a scan running, each on its own or both at once;
  // with neither it changes nothing.
  void escape() {
    ShowWithPicture();
    QAction* full_screen = viewer_->Action("FullScreen1");
    QTest::keyClick(&Form(), Qt::Key_F11);
    QVERIFY(Form().isFullScreen());
    QVERIFY(full_screen->isChecked());
    viewer_->Action("ScanForward1")->trigger();
    QVERIFY(viewer_->Action("FileForAutoBtn")->isChecked());
    QTest::keyClick(Picture(), Qt::Key_Escape);
    QVERIFY(!Form().isFullScreen());
    QVERIFY(!full_screen->isChecked());
    QVERIFY(!viewer_->Action("FileForAutoBtn")->isChecked());
    QCOMPARE(Form().Browse().ScanDirection, int32_t(kScanStopped));
    QVERIFY(!Form().findChild<QTimer*>("Timer1")->isActive());

    // The scan alone, from the Folder table.
    Control(Form(), "FolderTable1")->trigger();
    viewer_->Action("ScanBackward1")->trigger();
    FolderView()->setFocus();
    QTest::keyClick(FolderView(), Qt::Key_Escape);
    QVERIFY(!viewer_->Action("FileTylAutBtn")->isChecked());
    QVERIFY(!Form().findChild<QTimer*>("Timer1")->isActive());

    // Neither: the picture, its place in the folder and the window stay as they are.
    const QString caption = viewer_->Caption();
    const QString position = Control<QLineEdit>(Form(), "Memo1")->text();
    QTest::keyClick(Picture(), Qt::Key_Escape);
    QCOMPARE(viewer_->Caption(), caption);
    QCOMPARE(Control<QLineEdit>(Form(), "Memo1")->text(), position);
    QVERIFY(!Form().isFullScreen());
    QVERIFY(Child() != nullptr);
  }

  // Tab goes from the picture through the docks shown and back to the picture; Shift+Tab
  // goes the other way round. With no dock shown the focus stays on the picture.
  void tabReachesTheDocks() {
    ShowWithPicture();
    Picture()->setFocus();
    QCOMPARE(TabWalk(1, true), QList<QWidget*>{Picture()});
    QCOMPARE(TabWalk(1, false), QList<QWidget*>{Picture()});

    Control(Form(), "Inspector1")->trigger();
    Control(Form(), "FolderTable1")->trigger();
    Picture()->setFocus();
    for (const bool forward : {true, false}) {
      const QList<QWidget*> walk = TabWalk(8, forward);
      const qsizetype back = walk.indexOf(Picture());
      QVERIFY2(back > 0, forward ? "Tab" : "Shift+Tab");
      const QList<QWidget*> round = walk.first(back);
      QVERIFY(std::any_of(round.begin(), round.end(), [&](QWidget* w) { return InDock(w, "Inspector"); }));
      QVERIFY(round.contains(FolderView()));
      // The Folder table comes last one way and first the other.
      QCOMPARE(round.indexOf(FolderView()), forward ? back - 1 : 0);
      QVERIFY(std::all_of(round.begin(), round.end(), [&](QWidget* w) { return !Child()->isAncestorOf(w); }));
    }
  }

  // Page Down on the last file and Page Up on the first load nothing, as designed, and say
  // so in the status bar. A scan that reaches the end says nothing.
  void pageKeysAtTheEnds() {
    ShowWithPicture();
    BrowseState& browse = Form().Browse();
    QVERIFY(browse.BrowseCount >= 2);
    while (browse.BrowsePosition > 1) QTest::keyClick(&Form(), Qt::Key_PageUp);
    QVERIFY(Form().statusBar()->currentMessage().isEmpty());
    const QString first = viewer_->Caption();
    QTest::keyClick(&Form(), Qt::Key_PageUp);
    QCOMPARE(browse.BrowsePosition, 1);
    QCOMPARE(viewer_->Caption(), first);
    QCOMPARE(Form().statusBar()->currentMessage(), QString("No previous file in this folder."));

    while (browse.BrowsePosition < browse.BrowseCount) QTest::keyClick(&Form(), Qt::Key_PageDown);
    const QString last = viewer_->Caption();
    Form().statusBar()->clearMessage();
    QTest::keyClick(&Form(), Qt::Key_PageDown);
    QCOMPARE(browse.BrowsePosition, browse.BrowseCount);
    QCOMPARE(viewer_->Caption(), last);
    QCOMPARE(Form().statusBar()->currentMessage(), QString("No next file in this folder."));

    Form().statusBar()->clearMessage();
    viewer_->Action("ScanForward1")->trigger();
    ScanTick(Form());
    QVERIFY(!viewer_->Action("FileForAutoBtn")->isChecked());
    QVERIFY(Form().statusBar()->currentMessage().isEmpty());
  }
};

QTEST_MAIN(KeysTest)
#include "keys_test.moc"
