// The real main window, driven through its actions: command states, the open dialog seam,
// the position box, Next and Previous, the timed scan and the failures a user can meet.
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>
#include <QtTest>

#include <memory>
#include <vector>

#include "decode/picture.h"
#include "shell/About.h"
#include "shell/Dialogs.h"
#include "shell/Icons.h"
#include "shell/InfoUnit.h"
#include "shell/MDIChild.h"
#include "shell/MainUnit.h"
#include "support/damage.h"
#include "support/imq_writer.h"
#include "tests/shell/controls.h"
#include "tests/shell/fake_dialogs.h"
#include "tests/shell/viewer.h"
#include "tests/shell/widget_test.h"

namespace {

// A decodable picture: a diagonal ramp, so each line has two difference values.
std::vector<uint8_t> RampImq(size_t min_bytes, int label_lines = 20) {
  tessaroy::testing::ImqFixture fixture;
  fixture.raster.resize(tessaroy::kPictureSamples);
  for (int32_t k = 0; k < tessaroy::kPictureSamples; ++k)
    fixture.raster[static_cast<size_t>(k)] =
        static_cast<uint8_t>((k % tessaroy::kLineLength + k / tessaroy::kLineLength) & 0xFF);
  fixture.label = tessaroy::testing::StandardLabel(label_lines);
  // Decides whether a folder list takes the file up: with 210'000 the file is listed, with 0 it
  // keeps its natural size, which initTestCase checks to be too small.
  fixture.min_file_bytes = min_bytes;
  return tessaroy::testing::WriteImq(fixture);
}

void WriteFile(const QString& path, const std::vector<uint8_t>& bytes) {
  QFile file(path);
  // A failed check in this helper marks the running test as failed but returns only from the
  // helper; the caller carries on.
  QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
  QCOMPARE(file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size())),
           static_cast<qint64>(bytes.size()));
}

// Texts are kept letter for letter, ampersands and trailing blanks included, so menuTree also
// holds the access keys in place.
QStringList ActionTexts(const QList<QAction*>& actions) {
  QStringList texts;
  for (QAction* a : actions) texts.append(a->isSeparator() ? QStringLiteral("-") : a->text());
  return texts;
}

// Tool bar contents in order: hints, "|" for a gap, "Memo1" for the position box.
QStringList ToolBarContents(QToolBar* bar) {
  QStringList items;
  for (QAction* a : bar->actions()) {
    // The line edit has to be asked for first: a widget added to a tool bar sits in a
    // QWidgetAction too, so with the tests swapped the position box would be reported as a gap.
    if (qobject_cast<QLineEdit*>(bar->widgetForAction(a)) != nullptr)
      items.append(QStringLiteral("Memo1"));
    else if (qobject_cast<QWidgetAction*>(a) != nullptr)
      items.append(QStringLiteral("|"));
    else
      items.append(a->toolTip());
  }
  return items;
}

}  // namespace

// Each test function, and each data row of one, gets its own Viewer from init and loses it in
// cleanup, while the folders written by initTestCase are shared by them all. Commands are given by
// triggering named actions, and the outcome is read from the caption, the position box, the scan
// timer and the browse state. Scan steps are mostly made with ScanTick, which spares the tests the
// real pauses. Tests that add files to a shared folder must not change what is listed there, as
// other tests compare exact counts.
class MainWindowTest : public WidgetTest {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  QString many_;   // 17 listed files and one too small to be listed
  QString five_;   // five listed files, mixed case and length
  QString alone_;  // one small file, nothing listed
  QString bad_;    // files that fail to load
  // Owns the main window under test together with the fake dialogs, which supply the answers and
  // record calls and errors. It is filled only between init and cleanup.
  std::unique_ptr<Viewer> viewer_;

  QAction* Action(const char* name) const { return Control(*viewer_->form, name); }
  QLineEdit* Memo1() const { return Control<QLineEdit>(*viewer_->form, "Memo1"); }
  QTimer* Timer1() const { return Control<QTimer>(*viewer_->form, "Timer1"); }
  // Gives an empty string when no image window is open, so tests can compare it without asking for
  // the child first.
  QString Caption() const { return viewer_->form->Child() ? viewer_->form->Child()->windowTitle() : QString(); }
  // Takes the way through the open dialog, as the one recorded call in openThroughTheSeam shows,
  // and gives false when no picture came of it.
  bool Open(const QString& path) { return viewer_->OpenPath(path); }
  void CloseChild() { viewer_->CloseChild(); }

 private slots:
  void initTestCase() {
    QVERIFY(dir_.isValid());
    const std::vector<uint8_t> listed = RampImq(210'000);
    const std::vector<uint8_t> small = RampImq(0);
    // Both sizes are checked against the listing limit here, so a change in the size of the
    // written files fails at this point and not as puzzling counts in the position box.
    QVERIFY(listed.size() > 200'000);
    QVERIFY(small.size() <= 200'000);

    many_ = dir_.filePath("many") + '/';
    five_ = dir_.filePath("five") + '/';
    alone_ = dir_.filePath("alone") + '/';
    bad_ = dir_.filePath("bad") + '/';
    for (const QString& d : {many_, five_, alone_, bad_}) QVERIFY(QDir().mkpath(d));

    // The number is padded to two digits, giving A01 to A17, so that the order by name is also the
    // order by number: A03 is third, and A02 comes before A10.
    for (int i = 1; i <= 17; ++i) WriteFile(many_ + QString("A%1.IMQ").arg(i, 2, 10, QChar('0')), listed);
    WriteFile(many_ + "SMALL.IMQ", small);
    // Sorted: the uppercase names first; two names have 12 characters.
    for (const char* name : {"p4.imq", "P0000002.IMQ", "p5.imq", "P0000001.IMQ", "p3.imq"})
      WriteFile(five_ + name, listed);
    // Too small to be listed, this file lets nextAndPrevious and the backward scan start from
    // outside the list, at 0/5.
    WriteFile(five_ + "tiny.imq", small);
    WriteFile(alone_ + "ONLY.IMQ", small);

    // At 250'000 bytes this is large enough to be listed; it fails by its contents and not by its
    // size.
    WriteFile(bad_ + "zeros.imq", std::vector<uint8_t>(250'000, 0));
    WriteFile(bad_ + "empty.imq", {});
    WriteFile(bad_ + "text.imq", tessaroy::testing::Cut(tessaroy::testing::TextFile(), 300));
    WriteFile(bad_ + "png.imq", tessaroy::testing::Cut(tessaroy::testing::ForeignPng(), 200));
    // The new value is as long as the old one, three characters, so nothing behind it in the label
    // moves and the value is the only thing wrong.
    WriteFile(bad_ + "voyager-layout.imq",
              tessaroy::testing::EditLabel(tessaroy::testing::ReadBytes(tessaroy::testing::SamplePath("c3495731.imq")),
                                           "LINES                           = 800", "LINES                           = 0x8"));
    QVERIFY(QDir().mkpath(bad_ + "folder.imq"));
    // Longer than the most that is read: the tail is never looked at.
    std::vector<uint8_t> long_file = RampImq(0);
    // The ramp file is at most 200'000 bytes long, so this only appends: a whole picture comes
    // first and the 0xFF filler after it.
    long_file.resize(2'500'000, 0xFF);
    WriteFile(bad_ + "long.imq", long_file);
  }

  void init() {
    viewer_ = std::make_unique<Viewer>();
  }

  void cleanup() {
    viewer_.reset();
    // A window closed with WA_DeleteOnClose is deleted by a posted event, which outside an event
    // loop could stay queued. Sending those events here finishes the deletions before the next
    // test builds its window.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  void startUp() {
    QCOMPARE(viewer_->form->windowTitle(), QString("Tessaroy"));
    QCOMPARE(Memo1()->text(), QString("0/0"));
    QVERIFY(Memo1()->isReadOnly());
    QCOMPARE(Memo1()->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    QVERIFY(viewer_->form->Child() == nullptr);
    QVERIFY(!Timer1()->isActive());
    // The timer has its two-second pause from the start, before any scan or choice in the menu.
    QCOMPARE(Timer1()->interval(), 2000);
    auto* about = viewer_->form->findChild<TAboutBox*>("AboutBox");
    auto* info = viewer_->form->findChild<TInfoBox*>("InfoBox");
    QVERIFY(about != nullptr && about->isHidden());
    QVERIFY(info != nullptr && info->isHidden());
    // Of the designed items only "Toolbar" carries a check mark; beside them, the zoom's
    // 1:1 and the blink's rate. No dock shows with the window.
    for (QAction* a : viewer_->form->findChildren<QAction*>()) {
      // This compares every action below the form, not only the three named, so an action that
      // newly starts out checked must be added here.
      QCOMPARE(a->isChecked(), a == Action("Toolbar1") || a == Action("Zoom11") || a == Action("BlinkRate500"));
    }
    viewer_->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer_->form.get()));
    // Asked again once the window is on screen, because showing it must not bring up a dock and
    // tick its item.
    QVERIFY(!Action("Inspector1")->isChecked());
    QVERIFY(!Action("FolderTable1")->isChecked());
  }

  void menuTree_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("File") << "&File"
                          << QStringList{"&Open...", "&Next ", "Pr&evious", "Save &As...", "Expor&t...", "Cop&y", "-",
                                         "Scan Forward", "Scan Backward", "Scan Stop", "-", "&Print...",
                                         "P&rint Setup...", "-", "&Close", "E&xit"};
    QTest::newRow("Options") << "&Options"
                             << QStringList{"&Stretch", "&Add missing lines", "&Despeckle ", "&Flip Vertically",
                                            "&Invert", "&Minimize 1/2", "Minimize 1/4", "&Rotate"};
    QTest::newRow("View") << "&View"
                          << QStringList{"Toolbar", "&Zoom", "&Full Screen", "Inspector", "Folder", "&Scale",
                                         "B&link", "Measure"};
    QTest::newRow("Scan-pause") << "Scan-pause"
                                << QStringList{"2 seconds", "3 seconds", "4 seconds", "5 seconds"};
    QTest::newRow("About") << "&About" << QStringList{"&About..."};
  }
  void menuTree() {
    QFETCH(QString, title);
    QFETCH(QStringList, items);
    QMenu* found = nullptr;
    // The title is matched with its ampersand, so a changed access key leaves found null and fails
    // the row by name.
    for (QAction* top : viewer_->form->menuBar()->actions())
      if (top->text() == title) found = top->menu();
    QVERIFY2(found != nullptr, qPrintable(title));
    QCOMPARE(ActionTexts(found->actions()), items);
  }

  void toolBarRows() {
    QCOMPARE(ToolBarContents(Control<QToolBar>(*viewer_->form, "MojToolBar")),
             (QStringList{"Open", "Save as BMP", "Print", "|", "Scan Backword", "Previous", "Scan Stop", "Next",
                          "Scan Forword", "|", "Original Image", "Flip Vertically", "Rotate", "Missing lines",
                          "Despeckle", "Stretch", "|"}));
    QCOMPARE(ToolBarContents(Control<QToolBar>(*viewer_->form, "secondToolBar")),
             (QStringList{"Contrast Down", "Contrast Up", "Brightness Down", "Brightness Up", "|",
                          "Invert Display", "Minimize", "Minimize - 25 % original size", "|", "Image Info",
                          "About", "|", "Memo1"}));
    // The second row starts below the first.
    QCOMPARE(viewer_->form->toolBarBreak(Control<QToolBar>(*viewer_->form, "secondToolBar")), true);
  }

  void toolButtonIcons_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("icon");
    const std::pair<const char*, int> rows[] = {
        {"Open1", 0},         {"SaveAs1", 1},       {"Print1", 13},       {"ScanBackward1", 3},
        {"Previous1", 15},    {"ScanStop1", 5},     {"Next1", 6},         {"ScanForward1", 7},
        {"ToolButton9", 11},  {"ToolButton10", 28}, {"ToolButton33", 29}, {"ToolButton18", 32},
        {"ToolButton12", 10}, {"ToolButton13", 24}, {"ToolButton27", 21}, {"ToolButton28", 22},
        {"ToolButton20", 17}, {"ToolButton21", 18}, {"ToolButton19", 16}, {"ToolButton30", 26},
        {"ToolButton32", 30}, {"ToolButton29", 25}, {"HelpAboutBtn", 2}};
    // The second value is the number handed to ToolIcon, so a row ties an action's name to one
    // picture of the tool icons.
    for (const auto& [name, icon] : rows) QTest::newRow(name) << QString(name) << icon;
  }
  void toolButtonIcons() {
    QFETCH(QString, name);
    QFETCH(int, icon);
    auto* action = viewer_->form->findChild<QAction*>(name);
    QVERIFY(action != nullptr);
    // QIcon has no comparison of its own, so both icons are drawn at 16 by 16 and compared as
    // images. The null check matters, since two null images would count as equal.
    const QImage shown = action->icon().pixmap(16, 16).toImage();
    QVERIFY(!shown.isNull());
    QCOMPARE(shown, ToolIcon(icon).pixmap(16, 16).toImage());
  }

  void commandStates_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("no_image");
    QTest::addColumn<bool>("image_shown");
    // Open is the only row that is on without an image and off with one: the image window has to
    // be closed before another file can be opened.
    QTest::newRow("Open") << "Open1" << true << false;
    // These need a picture to work on, so they go on with the image window and off again when it
    // closes.
    for (const char* name : {"Next1", "Previous1", "SaveAs1", "ScanForward1", "ScanBackward1", "ScanStop1", "Print1",
                             "PrintSetup1", "ToolButton9", "ToolButton10", "ToolButton33", "ToolButton18",
                             "ToolButton12", "ToolButton13", "ToolButton19", "ToolButton30", "ToolButton32",
                             "ToolButton27", "ToolButton28", "ToolButton20", "ToolButton21", "ToolButton29",
                             "FileForAutoBtn", "FileTylAutBtn", "Close1", "ZoomIn1", "ZoomOut1", "ZoomFit1", "Zoom11",
                             "Zoom81"})
      QTest::newRow(name) << name << false << true;
    // These are available throughout. The processing items in the menu are among them, although
    // several tool buttons of the picture are not.
    for (const char* name : {"About1", "HelpAboutBtn", "Exit1", "Atostretch1", "Addmissinglines1", "Despeckleon1",
                             "FlipVertically1", "Invert1", "Minimize1", "Minimize141", "Rotate1", "Toolbar1",
                             "N2seconds1", "N3seconds1", "N4seconds1", "N5seconds1", "FullScreen1"})
      QTest::newRow(name) << name << true << true;
  }
  void commandStates() {
    QFETCH(QString, name);
    QFETCH(bool, no_image);
    QFETCH(bool, image_shown);
    auto* action = viewer_->form->findChild<QAction*>(name);
    QVERIFY(action != nullptr);
    QCOMPARE(action->isEnabled(), no_image);
    QVERIFY(Open(five_ + "p3.imq"));
    QCOMPARE(action->isEnabled(), image_shown);
    CloseChild();
    // The first state is compared a second time after closing, which catches a command that the
    // image window switched and nobody switched back.
    QCOMPARE(action->isEnabled(), no_image);
  }

  // Menu item and tool button are one action, so they cannot disagree; the scan's
  // buttons, which show pressed, have their own, as its menu items show no check mark.
  void sharedActions() {
    auto* file_menu = Control<QMenu>(*viewer_->form, "FileMenu");
    for (const char* name : {"Open1", "Next1", "Previous1", "SaveAs1", "ScanStop1", "Print1"}) {
      QAction* action = Action(name);
      QVERIFY2(file_menu->actions().contains(action), name);
      // The button must carry the very same action object as the menu; equal text or equal state
      // would not be enough.
      QCOMPARE(ToolButtonFor(*viewer_->form, name)->defaultAction(), action);
    }
    for (const char* name : {"ScanForward1", "ScanBackward1"}) {
      QVERIFY2(file_menu->actions().contains(Action(name)), name);
      QVERIFY2(!Action(name)->isCheckable(), name);
    }
    QVERIFY(Control<QToolBar>(*viewer_->form, "MojToolBar")->actions().contains(Action("Next1")));
  }

  // The tool buttons on screen trigger the same commands as the menu items.
  void clickingToolButtons() {
    viewer_->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer_->form.get()));
    // The answer has to be in place before the click, as the fake dialog returns it at once and no
    // real dialog opens.
    viewer_->dialogs->open_answer = five_ + "p3.imq";
    QTest::mouseClick(ToolButtonFor(*viewer_->form, "Open1"), Qt::LeftButton);
    QCOMPARE(Caption(), QString("p3.imq"));
    QTest::mouseClick(ToolButtonFor(*viewer_->form, "Next1"), Qt::LeftButton);
    QCOMPARE(Caption(), QString("p4.imq"));
    // The list runs P0000001, P0000002, p3, p4, p5, so p4.imq is the fourth of five; tiny.imq is
    // not counted.
    QCOMPARE(Memo1()->text(), QString("4/5"));

    QToolButton* scan = ToolButtonFor(*viewer_->form, "FileTylAutBtn");
    QVERIFY(scan != nullptr);
    QTest::mouseClick(scan, Qt::LeftButton);
    QVERIFY(scan->isChecked());
    QVERIFY(Timer1()->isActive());
    // Clicking the pressed button again leaves it pressed: the program sets the state.
    QTest::mouseClick(scan, Qt::LeftButton);
    QVERIFY(scan->isChecked());
    QTest::mouseClick(ToolButtonFor(*viewer_->form, "ScanStop1"), Qt::LeftButton);
    QVERIFY(!scan->isChecked());
    QVERIFY(!Timer1()->isActive());
  }

  void openThroughTheSeam() {
    QVERIFY(Open(five_ + "p3.imq"));
    QCOMPARE(viewer_->dialogs->open_calls.size(), size_t{1});
    QCOMPARE(viewer_->dialogs->open_calls[0].filter, QString("Viking 1 and  Viking 2  Images  (*.imq)"));
    // Nothing has been shown yet in this window, so there is no file to propose.
    QCOMPARE(viewer_->dialogs->open_calls[0].proposed, QString());
    QCOMPARE(Caption(), QString("p3.imq"));
    QCOMPARE(int{viewer_->form->State().DespeckleBrightThreshold}, 10);
    QCOMPARE(int{viewer_->form->State().DespeckleDarkThreshold}, 10);
    QVERIFY(viewer_->dialogs->errors.isEmpty());

    // The dialog proposes the file shown last, also when it was reached by Next.
    Action("Next1")->trigger();
    // Open is disabled while an image is shown, so the window must be closed before the action can
    // be triggered again.
    CloseChild();
    // An empty answer stands for Cancel. The call is recorded all the same, which is how the
    // proposed name can be read without loading a file.
    viewer_->dialogs->open_answer.clear();
    Action("Open1")->trigger();
    QCOMPARE(viewer_->dialogs->open_calls.back().proposed, five_ + "p4.imq");
  }

  void openCancelled() {
    // A successful open puts the pause back to two seconds, so choosing four first makes it
    // visible that a cancelled one leaves the setting alone.
    Action("N4seconds1")->trigger();
    viewer_->dialogs->open_answer.clear();
    Action("Open1")->trigger();
    QVERIFY(viewer_->form->Child() == nullptr);
    QVERIFY(Action("Open1")->isEnabled());
    QVERIFY(!Action("Next1")->isEnabled());
    QVERIFY(Action("N4seconds1")->isChecked());
    QCOMPARE(Memo1()->text(), QString("0/0"));
    QVERIFY(viewer_->dialogs->errors.isEmpty());
  }

  void openResetsScanPause() {
    Action("N5seconds1")->trigger();
    // The browse state holds the pause in milliseconds; the menu item and this value must move
    // together.
    QCOMPARE(viewer_->form->Browse().ScanInterval, 5000);
    QVERIFY(Open(five_ + "p3.imq"));
    QCOMPARE(viewer_->form->Browse().ScanInterval, 2000);
    QVERIFY(Action("N2seconds1")->isChecked());
    QVERIFY(!Action("N5seconds1")->isChecked());
  }

  void positionBox_data() {
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    QTest::newRow("third of 17") << "many" << "A03.IMQ" << "3/17";
    // The file is shown although the list leaves it out: its place is 0, while the 17 others are
    // still counted.
    QTest::newRow("not listed") << "many" << "SMALL.IMQ" << "0/17";
    QTest::newRow("nothing listed") << "alone" << "ONLY.IMQ" << "0/0";
    // Eight letters, a dot and three more make the twelve characters; the name must be found whole
    // in the list, as its second entry.
    QTest::newRow("twelve characters") << "five" << "P0000002.IMQ" << "2/5";
    QTest::newRow("other letter case") << "five" << "p3.imq" << "3/5";
  }
  void positionBox() {
    QFETCH(QString, folder);
    QFETCH(QString, file);
    QFETCH(QString, text);
    QVERIFY(Open(dir_.filePath(folder) + '/' + file));
    QCOMPARE(Memo1()->text(), text);
    QCOMPARE(Caption(), file);
  }

  void nextAndPrevious_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("caption");
    // This is the text of the position box before the command, not after it.
    QTest::addColumn<QString>("position");
    QTest::newRow("next from the middle") << "p3.imq" << "Next1" << "p4.imq" << "3/5";
    QTest::newRow("next at the end") << "p5.imq" << "Next1" << "p5.imq" << "5/5";
    QTest::newRow("previous into a long name") << "p3.imq" << "Previous1" << "P0000002.IMQ" << "3/5";
    QTest::newRow("previous at the start") << "P0000001.IMQ" << "Previous1" << "P0000001.IMQ" << "1/5";
    // A file outside the list has place 0, so one step forward lands on place 1, the first listed
    // file, while a step back has nowhere to go and keeps the file shown.
    QTest::newRow("next from outside the list") << "tiny.imq" << "Next1" << "P0000001.IMQ" << "0/5";
    QTest::newRow("previous from outside the list") << "tiny.imq" << "Previous1" << "tiny.imq" << "0/5";
  }
  void nextAndPrevious() {
    QFETCH(QString, start);
    QFETCH(QString, command);
    QFETCH(QString, caption);
    QFETCH(QString, position);
    QVERIFY(Open(five_ + start));
    QCOMPARE(Memo1()->text(), position);
    const int32_t before = viewer_->form->Browse().BrowsePosition;
    viewer_->form->findChild<QAction*>(command)->trigger();
    QCOMPARE(Caption(), caption);
    const int32_t after = viewer_->form->Browse().BrowsePosition;
    QCOMPARE(Memo1()->text(), QString("%1/5").arg(after));
    // At either end the place stays as it is, and elsewhere it moves by one; a jump over a file or
    // a wrap from 5 to 1 would fail here.
    QVERIFY(after - before >= -1 && after - before <= 1);
    // Reaching an end is no failure, so it must not bring up an error message.
    QVERIFY(viewer_->dialogs->errors.isEmpty());
  }

  void forwardScanEndsAtTheLastFile() {
    QVERIFY(Open(five_ + "p3.imq"));
    Action("ScanForward1")->trigger();
    QVERIFY(Timer1()->isActive());
    QCOMPARE(Timer1()->interval(), 2000);
    QVERIFY(Action("FileForAutoBtn")->isChecked());
    QVERIFY(!Action("FileTylAutBtn")->isChecked());

    // Takes the place of one timeout, so the test does not have to wait the two seconds.
    ScanTick(*viewer_->form);
    QCOMPARE(Caption(), QString("p4.imq"));
    QCOMPARE(Memo1()->text(), QString("4/5"));
    ScanTick(*viewer_->form);
    QCOMPARE(Caption(), QString("p5.imq"));
    QCOMPARE(Memo1()->text(), QString("5/5"));
    // Showing the last file does not end the scan yet. Only the following tick, which finds no
    // file after place 5, stops the timer and releases the button.
    QVERIFY(Timer1()->isActive());

    ScanTick(*viewer_->form);
    QCOMPARE(Caption(), QString("p5.imq"));
    QCOMPARE(Memo1()->text(), QString("5/5"));
    QVERIFY(!Timer1()->isActive());
    QVERIFY(!Action("FileForAutoBtn")->isChecked());
    QVERIFY(!Action("FileTylAutBtn")->isChecked());
    // Only Scan Stop resets the direction.
    QCOMPARE(viewer_->form->Browse().ScanDirection, 1);
  }

  void backwardScanFromOutsideStopsAtOnce() {
    QVERIFY(Open(five_ + "tiny.imq"));
    Action("ScanBackward1")->trigger();
    // The scan starts although there is nothing before place 0; the missing file is noticed at the
    // first tick, not when the command is given.
    QVERIFY(Timer1()->isActive());
    ScanTick(*viewer_->form);
    QVERIFY(!Timer1()->isActive());
    QCOMPARE(Caption(), QString("tiny.imq"));
    QVERIFY(!Action("FileTylAutBtn")->isChecked());
  }

  void switchingDirection() {
    QVERIFY(Open(five_ + "p3.imq"));
    Action("ScanForward1")->trigger();
    // Given while the forward scan is running and without a Scan Stop between: the second command
    // takes over and the two buttons must change places.
    Action("ScanBackward1")->trigger();
    QVERIFY(Action("FileTylAutBtn")->isChecked());
    QVERIFY(!Action("FileForAutoBtn")->isChecked());
    ScanTick(*viewer_->form);
    // One step back from place 3 is place 2, which shows that the new direction is in force and
    // not only the button's look.
    QCOMPARE(Caption(), QString("P0000002.IMQ"));
    Action("ScanStop1")->trigger();
    QVERIFY(!Timer1()->isActive());
    QCOMPARE(viewer_->form->Browse().ScanDirection, 0);
    QVERIFY(!Action("FileTylAutBtn")->isChecked());
    QVERIFY(!Action("FileForAutoBtn")->isChecked());
  }

  void pauseChosenDuringScanAppliesAfterTheNextTick() {
    QVERIFY(Open(five_ + "P0000001.IMQ"));
    Action("ScanForward1")->trigger();
    Action("N5seconds1")->trigger();
    QVERIFY(Action("N5seconds1")->isChecked());
    QVERIFY(!Action("N2seconds1")->isChecked());
    // The wait already running keeps its length.
    QCOMPARE(Timer1()->interval(), 2000);
    QVERIFY(Timer1()->isActive());
    ScanTick(*viewer_->form);
    // The tick takes over the pause chosen meanwhile and loads the next file in the same step, so
    // the five seconds count from the second picture on.
    QCOMPARE(Timer1()->interval(), 5000);
    QVERIFY(Timer1()->isActive());
    QCOMPARE(Caption(), QString("P0000002.IMQ"));
  }

  void closingDuringScan() {
    QVERIFY(Open(five_ + "p3.imq"));
    Action("ToolButton13")->trigger();  // a pressed switch stays shown pressed
    QVERIFY(Action("ToolButton13")->isChecked());
    Action("ScanForward1")->trigger();
    CloseChild();
    QVERIFY(viewer_->form->Child() == nullptr);
    QVERIFY(!Timer1()->isActive());
    QVERIFY(!Action("FileForAutoBtn")->isChecked());
    QVERIFY(!Action("FileTylAutBtn")->isChecked());
    QCOMPARE(Memo1()->text(), QString("0/0"));
    QVERIFY(Action("Open1")->isEnabled());
    QVERIFY(!Action("ScanStop1")->isEnabled());
    // Closing disables the switch without releasing it: its setting outlives the picture.
    QVERIFY(Action("ToolButton13")->isChecked());
    QVERIFY(!Action("ToolButton13")->isEnabled());
    // The next Open gets a new window.
    QVERIFY(Open(five_ + "p4.imq"));
    QCOMPARE(Caption(), QString("p4.imq"));
    // Exactly one window in the area shows that the closed one has left it and that the new
    // picture did not open beside it.
    QCOMPARE(viewer_->form->findChild<QMdiArea*>()->subWindowList().size(), 1);
  }

  // A modal dialog runs its own event loop; the scan's ticks still arrive and load files.
  void scanGoesOnBehindAModalDialog() {
    QVERIFY(Open(five_ + "p3.imq"));
    // Both values are needed. The timer's own interval governs the first wait, and each tick then
    // takes the pause from the browse state, which would bring back two seconds. They are set
    // after Open, because opening resets the pause.
    viewer_->form->Browse().ScanInterval = 5;
    Timer1()->setInterval(5);
    Action("ScanForward1")->trigger();
    QDialog dialog(viewer_->form.get());
    QTimer watch;
    QElapsedTimer waited;
    waited.start();
    // This closes the dialog as soon as the scan has ended. The limit of 60 seconds lets exec
    // return even if the scan never stops, and the checks below then report the failure.
    connect(&watch, &QTimer::timeout, &dialog, [&] {
      if (!Timer1()->isActive() || waited.elapsed() > 60'000) dialog.reject();
    });
    watch.start(5);
    dialog.exec();
    QCOMPARE(Caption(), QString("p5.imq"));
    QCOMPARE(Memo1()->text(), QString("5/5"));
    QVERIFY(!Timer1()->isActive());
  }

  // Exit ends the event loop at once, with the image window open and no question asked.
  void exitEndsTheEventLoop() {
    QVERIFY(Open(five_ + "p3.imq"));
    // Exec blocks, so Exit has to be queued beforehand; with no delay it runs as soon as the loop
    // starts. Triggered directly, it would come before there was a loop to end.
    QTimer::singleShot(0, Action("Exit1"), &QAction::trigger);
    QCOMPARE(QCoreApplication::exec(), 0);
    QVERIFY(viewer_->dialogs->errors.isEmpty());
  }

  void imageWindowGeometry() {
    QVERIFY(Open(five_ + "p3.imq"));
    TChild* child = viewer_->form->Child();
    QCOMPARE(child->size(), QSize(832, 700));
    // The image keeps its full 1204 by 1056 and is larger than the window around it, yet no scroll
    // bar may be visible.
    QCOMPARE(Control<TImage>(*child, "Image")->geometry(), QRect(0, 0, 1204, 1056));
    QCOMPARE(child->Picture().size(), QSize(1204, 1056));
    QVERIFY(child->testAttribute(Qt::WA_DeleteOnClose));
    for (QScrollBar* bar : child->findChildren<QScrollBar*>()) QVERIFY(!bar->isVisible());
    child->resize(400, 300);
    // Too small a request ends at the lower limit of 812 by 612 and, further down, too large a one
    // at the upper limit of 832 by 700, so the size can vary only by 20 and 88.
    QCOMPARE(child->size(), QSize(812, 612));
    child->resize(2000, 2000);
    QCOMPARE(child->size(), QSize(832, 700));
    child->showMaximized();
    // Even maximized the window must respect the upper limit, whatever the size of the area.
    QVERIFY(child->width() <= 832 && child->height() <= 700);
    child->showNormal();
    // The frame kept for Save is the BMP file image, byte for byte.
    QCOMPARE(child->FrameBytes().size(), qsizetype{tessaroy::kBmpFileBytes});
    QVERIFY(child->FrameBytes().startsWith("BM"));
  }

  // The image window opens with its top-left corner (its title and close box) in reach,
  // and wholly inside the area where it fits, whatever the size of the main window.
  void imageWindowOpensInsideTheArea_data() {
    QTest::addColumn<QSize>("window");
    // With the image window at 832 by 700, the rows cover the four cases: it fits in neither
    // direction, in width only, in height only, and in both.
    QTest::newRow("restored size") << QSize(575, 450);
    QTest::newRow("wide and low") << QSize(1500, 450);
    QTest::newRow("narrow and tall") << QSize(575, 1100);
    QTest::newRow("room for it") << QSize(1500, 1100);
  }
  void imageWindowOpensInsideTheArea() {
    QFETCH(QSize, window);
    viewer_->form->resize(window);
    viewer_->form->show();
    QVERIFY(QTest::qWaitForWindowExposed(viewer_->form.get()));
    // Makes sure the window really has the size asked for; had it been changed on showing, the row
    // would test another case than its name says.
    QCOMPARE(viewer_->form->size(), window);
    QVERIFY(Open(five_ + "p3.imq"));
    // The viewport is the part of the area in which image windows are placed, so positions are
    // measured against it.
    const QSize area = viewer_->form->findChild<QMdiArea*>()->viewport()->size();
    const QRect child = viewer_->form->Child()->geometry();
    const QString where = QStringLiteral("window at %1,%2 %3x%4 in an area of %5x%6")
                              .arg(child.x()).arg(child.y()).arg(child.width()).arg(child.height())
                              .arg(area.width()).arg(area.height());
    QVERIFY2(child.x() >= 0 && child.y() >= 0, qPrintable(where));
    // The right edge of a QRect is its last column inside: a window 832 wide at 0 ends at 831,
    // which is still less than an area of 832.
    if (child.width() <= area.width()) QVERIFY2(child.right() < area.width(), qPrintable(where));
    if (child.height() <= area.height()) QVERIFY2(child.bottom() < area.height(), qPrintable(where));
    // With room enough it opens where it always did.
    if (child.width() <= area.width() && child.height() <= area.height())
      QCOMPARE(child.topLeft(), QPoint(0, 0));
  }

  // The picture's first line is drawn at the top of the window.
  void firstLineAtTheTop() {
    QVERIFY(Open(five_ + "p3.imq"));
    const QImage picture = viewer_->form->Child()->Picture();
    // The ramp: sample (line, column) is (line + column) mod 256.
    QCOMPARE(qGray(picture.pixel(0, 0)), 0);
    QCOMPARE(qGray(picture.pixel(10, 0)), 10);
    QCOMPARE(qGray(picture.pixel(0, 20)), 20);
  }

  void infoListFollowsTheLabel() {
    // Written with no minimum size, the file stays too small to be listed, so the folder goes on
    // counting as one with nothing listed for positionBox.
    WriteFile(alone_ + "label30.imq", RampImq(0, 30));
    QVERIFY(Open(alone_ + "label30.imq"));
    const std::vector<std::string> label = tessaroy::testing::StandardLabel(30);
    QListWidget* list = Control<QListWidget>(*Control<TInfoBox>(*viewer_->form, "InfoBox"), "ListBox1");
    QCOMPARE(list->count(), viewer_->form->State().picture()->classic.line_count);
    QVERIFY(list->count() >= 29);
    // One item per label line: its text as stored (blank-padded), without the NULs.
    for (int i = 0; i < list->count(); ++i) {
      const QString item = list->item(i)->text();
      QVERIFY(!item.contains(QChar(0)));
      QVERIFY(item.size() <= tessaroy::kLabelTextChars);
      // Items are blank-padded, so they are trimmed before the comparison; item i must match label
      // line i, which also fixes the order.
      QCOMPARE(item.trimmed(), QString::fromStdString(label[static_cast<size_t>(i)]));
    }

    // The next load replaces the list with its own label.
    CloseChild();
    QVERIFY(Open(five_ + "p3.imq"));
    QCOMPARE(list->count(), viewer_->form->State().picture()->classic.line_count);
    // The files in this folder have labels of 20 lines. A count below 29 shows that the list was
    // emptied first, as adding to the old items would have made it longer.
    QVERIFY(list->count() < 29);
  }

  void toolbarShownAndHidden() {
    Action("Toolbar1")->trigger();
    // The main window is not shown in this test, so isVisible would be false in both states;
    // isHidden tells whether the bar itself was switched off.
    QVERIFY(Control<QToolBar>(*viewer_->form, "MojToolBar")->isHidden());
    QVERIFY(Control<QToolBar>(*viewer_->form, "secondToolBar")->isHidden());
    QVERIFY(!Action("Toolbar1")->isChecked());
    Action("Toolbar1")->trigger();
    QVERIFY(!Control<QToolBar>(*viewer_->form, "MojToolBar")->isHidden());
    QVERIFY(!Control<QToolBar>(*viewer_->form, "secondToolBar")->isHidden());
    QVERIFY(Action("Toolbar1")->isChecked());
  }

  void onlyTheFirstBytesAreRead() {
    // The picture lies at the start of the file and the rest of its 2'500'000 bytes is 0xFF
    // filler, so it must load without a complaint.
    QVERIFY(Open(bad_ + "long.imq"));
    QVERIFY(viewer_->dialogs->errors.isEmpty());
  }

  void failedOpen_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "nothing-here.imq" << "No such file";
    QTest::newRow("a folder") << "folder.imq" << "directory";
    QTest::newRow("no usable histogram") << "zeros.imq" << "histogram";
    // In the converter's words for the same files.
    QTest::newRow("empty") << "empty.imq" << ":\nthe file is empty.";
    // The colon and line break before the words make sure that the reason follows directly after
    // the first part of the message.
    QTest::newRow("small text") << "text.imq" << ":\nthe file has no PDS label";
    QTest::newRow("small PNG") << "png.imq" << ":\nthe file has no PDS label";
    // A label of another spacecraft than Viking that names a layout which cannot be used.
    QTest::newRow("Voyager layout unusable") << "voyager-layout.imq" << "layout cannot be used: LINES";
  }
  void failedOpen() {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QVERIFY(!Open(bad_ + file));
    // One failure gives one message; a second dialog for the same file would fail here.
    QCOMPARE(viewer_->dialogs->errors.size(), qsizetype{1});
    QVERIFY2(viewer_->dialogs->errors[0].contains(QDir::toNativeSeparators(bad_ + file)), qPrintable(viewer_->dialogs->errors[0]));
    QVERIFY2(viewer_->dialogs->errors[0].contains(reason, Qt::CaseInsensitive), qPrintable(viewer_->dialogs->errors[0]));
    // The failed load must not leave an empty image window behind, which would also keep Open
    // disabled.
    QVERIFY(viewer_->form->findChild<QMdiArea*>()->subWindowList().isEmpty());
    QVERIFY(Action("Open1")->isEnabled());
    QVERIFY(!Action("Next1")->isEnabled());
    QCOMPARE(Memo1()->text(), QString("0/0"));
    // The program goes on: the next Open works.
    QVERIFY(Open(five_ + "p3.imq"));
    QCOMPARE(Caption(), QString("p3.imq"));
  }

  // The carry-over between files: a damaged file shown after another shows what its records
  // leave of the pictures before it, exactly as the core decodes the same files in turn
  // with one carry-over; and a file that gives no picture leaves the one shown.
  void damagedFileShowsWhatTheFilesBeforeLeft() {
    QTemporaryDir folder;
    using tessaroy::testing::ReadBytes;
    using tessaroy::testing::SamplePath;
    const std::vector<std::vector<uint8_t>> files = {
        ReadBytes(SamplePath("c3495731.imq")),
        std::vector<uint8_t>(250'000, 0),  // no label, no histogram: no picture
        tessaroy::testing::WithEmptyRecord(ReadBytes(SamplePath("F429A13.IMQ")), 1121),  // first line's record empty
    };
    // Names A.IMQ, B.IMQ and C.IMQ follow the order of the array, so Next walks the files in the
    // same order in which the loop below decodes them.
    for (size_t i = 0; i < files.size(); ++i) WriteFile(folder.filePath(QString("%1.IMQ").arg(char('A' + i))), files[i]);
    QVERIFY(Open(folder.filePath("A.IMQ")));
    // Kept to prove that the failed file leaves the shown picture untouched in every byte, and not
    // only its caption.
    const QByteArray first = viewer_->Frame();

    Action("Next1")->trigger();
    QCOMPARE(viewer_->dialogs->errors.size(), qsizetype{1});
    QVERIFY2(viewer_->dialogs->errors[0].contains("B.IMQ"), qPrintable(viewer_->dialogs->errors[0]));
    QCOMPARE(Caption(), QString("A.IMQ"));
    QVERIFY(viewer_->Frame() == first);

    // The place moved on to B.IMQ although it did not load, so this step reaches C.IMQ and the
    // number of errors stays at one.
    Action("Next1")->trigger();
    QCOMPARE(viewer_->dialogs->errors.size(), qsizetype{1});
    QCOMPARE(Caption(), QString("C.IMQ"));
    tessaroy::CarryOver carry;
    std::vector<uint8_t> expected;
    for (const std::vector<uint8_t>& file : files) {
      // The same carry-over goes through all the files, the one without a picture included,
      // because the viewer was led through that one too. Only good results are kept, so expected
      // ends up with the samples of the last file.
      const tessaroy::Result<tessaroy::Picture> picture = tessaroy::DecodeImq(file, carry);
      if (picture.ok()) expected.assign(picture->samples.begin(), picture->samples.end());
    }
    const tessaroy::Result<tessaroy::Picture> alone = tessaroy::DecodeImq(files.back());
    QVERIFY(alone.ok());
    // Guards the test itself: if the file decoded alone gave the same samples, the comparison
    // below would pass even with a viewer that carried nothing over.
    QVERIFY2(alone->samples != expected, "the damaged file must show something of the file before it");
    const QImage shown = viewer_->Picture();
    QCOMPARE(shown.size(), QSize(alone->width, alone->height));
    int mismatches = 0;
    // Samples lie line by line, so pixel (x, y) is at y times the width plus x. Counting the
    // differences gives one figure for the whole picture instead of stopping at the first.
    for (int y = 0; y < shown.height(); ++y)
      for (int x = 0; x < shown.width(); ++x)
        mismatches += qGray(shown.pixel(x, y)) != expected[size_t(y) * size_t(shown.width()) + size_t(x)];
    QCOMPARE(mismatches, 0);
  }

  void fileGoneWhenNextReachesIt() {
    QTemporaryDir folder;
    const std::vector<uint8_t> listed = RampImq(210'000);
    for (const char* name : {"A.IMQ", "B.IMQ", "C.IMQ"}) WriteFile(folder.filePath(name), listed);
    QVERIFY(Open(folder.filePath("A.IMQ")));
    const QByteArray frame = viewer_->form->Child()->FrameBytes();
    // Removed only after Open has made the list, which therefore still names B.IMQ and still
    // counts three files at the end.
    QVERIFY(QFile::remove(folder.filePath("B.IMQ")));

    Action("Next1")->trigger();
    QCOMPARE(viewer_->dialogs->errors.size(), qsizetype{1});
    QVERIFY2(viewer_->dialogs->errors[0].contains("B.IMQ"), qPrintable(viewer_->dialogs->errors[0]));
    QCOMPARE(Caption(), QString("A.IMQ"));
    QCOMPARE(viewer_->form->Child()->FrameBytes(), frame);
    // A failed step must not switch the commands off, as the picture shown before is still there
    // to go on from.
    QVERIFY(Action("Next1")->isEnabled());

    // The step moved on, so the next one reaches the file after it.
    Action("Next1")->trigger();
    QCOMPARE(Caption(), QString("C.IMQ"));
    QCOMPARE(Memo1()->text(), QString("3/3"));
  }

  // Qt's own dialog, with the filter as the viewer sets it, lists .imq files in any case.
  void openDialogFilterIgnoresLetterCase() {
    QTemporaryDir folder;
    // A single byte is enough, since the dialog goes by the names and nothing is decoded here.
    for (const char* name : {"UPPER.IMQ", "lower.imq", "Mixed.Imq", "other.txt"}) WriteFile(folder.filePath(name), {1});
    // Without a parent the dialog belongs to the unique_ptr alone. It is not run, only its parts
    // are looked at, so no answer is needed.
    std::unique_ptr<QFileDialog> dialog(CreateOpenDialog(nullptr, TMainForm::kOpenFilter, folder.filePath("lower.imq")));
    // The type box and the list are found by the object names Qt gives them inside its own dialog;
    // a native one would not have them, and the null checks would fail.
    auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
    QVERIFY(types != nullptr);
    QCOMPARE(types->count(), 1);
    QCOMPARE(types->itemText(0), QString("Viking 1 and  Viking 2  Images  (*.imq)"));
    QCOMPARE(dialog->directory().absolutePath(), QDir(folder.path()).absolutePath());
    auto* view = dialog->findChild<QListView*>("listView");
    QVERIFY(view != nullptr);
    const auto listed = [&] {
      QStringList names;
      QAbstractItemModel* model = view->model();
      for (int r = 0; r < model->rowCount(view->rootIndex()); ++r) {
        const QModelIndex index = model->index(r, 0, view->rootIndex());
        // A file the filter turns away can remain in the model as a disabled row, so only enabled
        // rows count as offered.
        if (index.flags() & Qt::ItemIsEnabled) names.append(index.data().toString());
      }
      // Sorting makes the result independent of the view's order. It goes by character code, so
      // capitals come first: Mixed, UPPER, lower.
      names.sort();
      return names;
    };
    // Qt reads the folder in the background, so the list may be empty or partial at first; the
    // comparison is repeated until it holds or the time runs out.
    QTRY_COMPARE(listed(), (QStringList{"Mixed.Imq", "UPPER.IMQ", "lower.imq"}));
  }
};

QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
