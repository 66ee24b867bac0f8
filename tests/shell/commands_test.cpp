// The switch and adjustment buttons, "Original Image" and the Options defaults, driven
// through the real window's actions on the real sample picture.
#include <QAction>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>

#include "tests/shell/commands_support.h"
#include "shell/About.h"
#include "shell/InfoUnit.h"
#include "tests/shell/widget_test.h"

using tessaroy::FilterIndex;

namespace {

// Looks up the toolbar action that switches one filter on the picture now shown. The button
// numbers follow no order, so the pairs are spelled out. An index outside the eight gives nullptr,
// which the callers here dereference unchecked. A wrong object name ends the program inside
// Control.
QAction* SwitchButton(TMainForm& form, FilterIndex which) {
  switch (which) {
    case tessaroy::Stretch: return Control(form, "ToolButton13");
    case tessaroy::Despeckle: return Control(form, "ToolButton12");
    case tessaroy::Flip: return Control(form, "ToolButton10");
    case tessaroy::Rotate: return Control(form, "ToolButton33");
    case tessaroy::Invert: return Control(form, "ToolButton19");
    case tessaroy::Half: return Control(form, "ToolButton30");
    case tessaroy::Quarter: return Control(form, "ToolButton32");
    case tessaroy::MissingLines: return Control(form, "ToolButton18");
    default: return nullptr;
  }
}

// The Options counterpart of SwitchButton: the same eight indices, but these items set the
// defaults for the next load instead of the switches of the open picture. It has the same nullptr
// result for other indices.
QAction* OptionsItem(TMainForm& form, FilterIndex which) {
  switch (which) {
    case tessaroy::Stretch: return Control(form, "Atostretch1");
    case tessaroy::Despeckle: return Control(form, "Despeckleon1");
    case tessaroy::Flip: return Control(form, "FlipVertically1");
    case tessaroy::Rotate: return Control(form, "Rotate1");
    case tessaroy::Invert: return Control(form, "Invert1");
    case tessaroy::Half: return Control(form, "Minimize1");
    case tessaroy::Quarter: return Control(form, "Minimize141");
    case tessaroy::MissingLines: return Control(form, "Addmissinglines1");
    default: return nullptr;
  }
}

// Collects the checked states in FilterIndex order, so element i belongs to filter i and two
// snapshots can be compared whole. The loop needs a case in SwitchButton for each index below
// kFilterCount.
std::vector<bool> SwitchButtonStates(TMainForm& form) {
  std::vector<bool> states;
  for (int i = 0; i < tessaroy::kFilterCount; ++i) states.push_back(SwitchButton(form, FilterIndex(i))->isChecked());
  return states;
}

// Uses the same index order as SwitchButtonStates, so both can be compared with a plain vector of
// kFilterCount values.
std::vector<bool> OptionsMarks(TMainForm& form) {
  std::vector<bool> marks;
  for (int i = 0; i < tessaroy::kFilterCount; ++i) marks.push_back(OptionsItem(form, FilterIndex(i))->isChecked());
  return marks;
}

// Grey level shown at (x, y); the frame's pixels are grey, so red is enough.
int Grey(const QImage& picture, int x, int y) { return qRed(picture.pixel(x, y)); }

// Halving with a half going to the even neighbour, as the tone stage does at multiplier 0.
int HalveToEven(int v) { return static_cast<int>(std::nearbyint(v * 0.5)); }

// Number of pixels where `picture` (line 0 of the decoded picture at the top) differs from
// `expected(v)` for the decoded level v; 0 when it matches everywhere.
template <typename Map>
int MismatchesAgainstDecoded(const QImage& picture, Map expected) {
  const std::vector<uint8_t> decoded = DecodedSample();
  // Either size being wrong gives -1, which no caller's comparison with 0 accepts. These two
  // checks also keep the indexing and the pixel reads below in range.
  if (decoded.size() != static_cast<size_t>(tessaroy::kPictureSamples)) return -1;
  if (picture.width() != tessaroy::kLineLength || picture.height() != tessaroy::kLineCount) return -1;
  int mismatches = 0;
  for (int y = 0; y < tessaroy::kLineCount; ++y) {
    for (int x = 0; x < tessaroy::kLineLength; ++x) {
      // Lines are stored one after another, so with 1204 samples a line the pixel at x = 3, y = 2
      // is sample 2 * 1204 + 3 = 2411.
      const int v = decoded[static_cast<size_t>(y) * tessaroy::kLineLength + x];
      if (Grey(picture, x, y) != expected(v)) ++mismatches;
    }
  }
  return mismatches;
}

}  // namespace

// Drives the main window by triggering its named actions, then checks three things against each
// other: the flags in State(), the checked marks of the buttons, and the frame on screen. Expected
// frames come from ReferenceFrame, which renders through the core without a window, or from the
// decoded reference file with a per-level formula. Each test opens its own Viewer, so presses in
// one do not reach the next.
class CommandsTest : public WidgetTest {
  Q_OBJECT

 private slots:
  // The filter travels as an int, a type the test data table already knows, and the test casts it
  // back to FilterIndex.
  void switchPressedTwiceGivesBackTheFrame_data() {
    QTest::addColumn<int>("which");
    QTest::newRow("Stretch") << int(tessaroy::Stretch);
    QTest::newRow("Despeckle") << int(tessaroy::Despeckle);
    QTest::newRow("Flip") << int(tessaroy::Flip);
    QTest::newRow("Rotate") << int(tessaroy::Rotate);
    QTest::newRow("Invert") << int(tessaroy::Invert);
    QTest::newRow("Half") << int(tessaroy::Half);
    QTest::newRow("Quarter") << int(tessaroy::Quarter);
    QTest::newRow("MissingLines") << int(tessaroy::MissingLines);
  }
  // Presses one switch twice. After the first press the frame must equal the core's own rendering,
  // so an unchanged picture cannot pass for a working switch unless the core agrees. After the
  // second, the frame, window title and position text must all be back.
  void switchPressedTwiceGivesBackTheFrame() {
    QFETCH(int, which);
    const auto index = FilterIndex(which);
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    QAction* button = SwitchButton(form, index);
    QVERIFY(button->isEnabled());
    QVERIFY(!button->isChecked());
    const QByteArray before = viewer.Frame();
    const QString caption = form.Child()->windowTitle();
    const QString position = Control<QLineEdit>(form, "Memo1")->text();

    button->trigger();
    QCOMPARE(form.State().FilterFlags[index], 1);
    QVERIFY(button->isChecked());
    // The frame on screen is the one the core renders with that switch on.
    QCOMPARE(viewer.Frame(), ReferenceFrame({}, [index](tessaroy::ImageState& s) { s.ToggleFilter(index); }));

    button->trigger();
    QCOMPARE(form.State().FilterFlags[index], 0);
    QVERIFY(!button->isChecked());
    // Compared byte for byte: the second press has to restore the exact frame, with no rounding
    // left over from the first.
    QVERIFY(viewer.Frame() == before);
    QCOMPARE(form.Child()->windowTitle(), caption);
    QCOMPARE(Control<QLineEdit>(form, "Memo1")->text(), position);
    QVERIFY(viewer.dialogs->errors.isEmpty());
  }

  // The tool button on the bar, clicked with the mouse, reaches the same handler.
  void toolButtonClickPressesTheSwitch() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    QToolButton* despeckle = nullptr;
    for (QToolBar* bar : form.findChildren<QToolBar*>()) {
      // widgetForAction gives null on a bar that does not hold the action, and the cast passes
      // null on, so bars without the button leave the result alone.
      if (auto* w = qobject_cast<QToolButton*>(bar->widgetForAction(Control(form, "ToolButton12")))) despeckle = w;
    }
    QVERIFY(despeckle);
    QTest::mouseClick(despeckle, Qt::LeftButton);
    QCOMPARE(form.State().FilterFlags[tessaroy::Despeckle], 1);
    QVERIFY(despeckle->isChecked());
    QTest::mouseClick(despeckle, Qt::LeftButton);
    QCOMPARE(form.State().FilterFlags[tessaroy::Despeckle], 0);
    QVERIFY(!despeckle->isChecked());
  }

  // Keeps two sets of switches apart: FilterFlags for the open picture and DefaultFilterFlags for
  // the next load. Each is changed in turn while the other is checked, then a reload shows which
  // set the new picture starts from.
  void switchLeavesOptionsAloneAndNextLoadFollowsThem() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;

    Control(form, "ToolButton12")->trigger();  // Despeckle on the picture only
    QCOMPARE(form.State().DefaultFilterFlags, tessaroy::FilterSwitches{});
    QCOMPARE(OptionsMarks(form), std::vector<bool>(tessaroy::kFilterCount, false));

    // An Options item changes neither the picture nor a button.
    const QByteArray shown = viewer.Frame();
    // Taken with Despeckle already pressed, so the later comparison also notices an Options click
    // that releases a button.
    const auto buttons = SwitchButtonStates(form);
    Control(form, "Atostretch1")->trigger();
    Control(form, "Minimize1")->trigger();
    QVERIFY(Control(form, "Atostretch1")->isChecked());
    QVERIFY(Control(form, "Minimize1")->isChecked());
    QCOMPARE(form.State().DefaultFilterFlags[tessaroy::Stretch], 1);
    QCOMPARE(form.State().DefaultFilterFlags[tessaroy::Half], 1);
    QCOMPARE(form.State().FilterFlags[tessaroy::Stretch], 0);
    QVERIFY(viewer.Frame() == shown);
    QCOMPARE(SwitchButtonStates(form), buttons);

    // Clicking an item again clears its mark and its default.
    Control(form, "Minimize1")->trigger();
    QVERIFY(!Control(form, "Minimize1")->isChecked());
    QCOMPARE(form.State().DefaultFilterFlags[tessaroy::Half], 0);

    // The next load starts from the Options: Stretch pressed, Despeckle released.
    form.Child()->close();
    // Waits with the event loop running, since the child may go away only after close() has
    // returned. The reload below must start with no picture window open.
    QTRY_VERIFY(form.Child() == nullptr);
    QVERIFY(viewer.Open(kSample));
    QVERIFY(Control(form, "ToolButton13")->isChecked());
    QVERIFY(!Control(form, "ToolButton12")->isChecked());
    QCOMPARE(form.State().FilterFlags[tessaroy::Stretch], 1);
    QCOMPARE(form.State().FilterFlags[tessaroy::Despeckle], 0);
    // The default is set in the callback that runs before the load, so the reference takes the
    // same route as the window: from the defaults, not by a later toggle.
    QCOMPARE(viewer.Frame(), ReferenceFrame([](tessaroy::ImageState& s) { s.DefaultFilterFlags[tessaroy::Stretch] = 1; }));
  }

  // Each press adds 20, and levels stop at 255: 100 becomes 160, and 200 becomes 255. The press
  // back to 40 must show 240 for a decoded 200. Subtracting 20 from the clipped 255 would give
  // 235, so the offset has to be applied to the decoded levels afresh.
  void brightnessUpThreeTimesGivesSixty() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    for (int i = 0; i < 3; ++i) Control(form, "ToolButton21")->trigger();
    QCOMPARE(form.State().BrightnessOffset, 60);
    QVERIFY(!Control(form, "ToolButton21")->isChecked());
    QCOMPARE(MismatchesAgainstDecoded(viewer.Picture(), [](int v) { return std::min(255, v + 60); }), 0);
    Control(form, "ToolButton20")->trigger();
    QCOMPARE(form.State().BrightnessOffset, 40);
    QCOMPARE(MismatchesAgainstDecoded(viewer.Picture(), [](int v) { return std::min(255, v + 40); }), 0);
  }

  // Three presses down leave the step at -1, so the lower end holds. One press up then reaches 0
  // and the decoded levels, which shows that the surplus presses were not stored. In the halved
  // picture 5 becomes 2 and 7 becomes 4, as ties go to the even neighbour.
  void contrastDownThreeTimesShowsTheHalvedPicture() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    // The plain halving formula is expected with Stretch off, as Stretch would alter the levels as
    // well.
    QCOMPARE(form.State().FilterFlags[tessaroy::Stretch], 0);
    for (int i = 0; i < 3; ++i) Control(form, "ToolButton27")->trigger();
    QCOMPARE(form.State().ContrastStep, -1);
    QCOMPARE(MismatchesAgainstDecoded(viewer.Picture(), HalveToEven), 0);
    Control(form, "ToolButton28")->trigger();
    QCOMPARE(form.State().ContrastStep, 0);
    QCOMPARE(MismatchesAgainstDecoded(viewer.Picture(), [](int v) { return v; }), 0);
  }

  void originalImageAfterPresses() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    Control(form, "Invert1")->trigger();  // an Options mark that must survive
    // The eight switches once each, then one brightness and one contrast press. Invert1 above set
    // only a default, so ToolButton19 turns Invert on here and not off.
    for (const char* name : {"ToolButton13", "ToolButton12", "ToolButton10", "ToolButton33", "ToolButton19",
                             "ToolButton30", "ToolButton32", "ToolButton18", "ToolButton21", "ToolButton27"}) {
      Control(form, name)->trigger();
    }
    // Confirms that there is something to clear; without it the checks after ToolButton9 could
    // pass on a picture that was never changed.
    QCOMPARE(SwitchButtonStates(form), std::vector<bool>(tessaroy::kFilterCount, true));

    Control(form, "ToolButton9")->trigger();
    QCOMPARE(SwitchButtonStates(form), std::vector<bool>(tessaroy::kFilterCount, false));
    QCOMPARE(form.State().FilterFlags, tessaroy::FilterSwitches{});
    QCOMPARE(form.State().BrightnessOffset, 0);
    QCOMPARE(form.State().ContrastStep, 0);
    QVERIFY(Control(form, "Invert1")->isChecked());
    QCOMPARE(form.State().DefaultFilterFlags[tessaroy::Invert], 1);
    QVERIFY(!Control(form, "ToolButton9")->isChecked());
    // The picture as decoded, first line at the top.
    QCOMPARE(MismatchesAgainstDecoded(viewer.Picture(), [](int v) { return v; }), 0);
    QVERIFY(viewer.dialogs->errors.isEmpty());
  }

  // With both reduced views on, the quarter view decides the frame while both buttons stay
  // pressed. The half frame is kept to prove that the second press changed the picture.
  void bothReducedViewsShowTheQuarterView() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    Control(form, "ToolButton30")->trigger();
    const QByteArray half = viewer.Frame();
    Control(form, "ToolButton32")->trigger();
    QVERIFY(Control(form, "ToolButton30")->isChecked());
    QVERIFY(Control(form, "ToolButton32")->isChecked());
    const QByteArray quarter_only = ReferenceFrame([](tessaroy::ImageState& s) { s.DefaultFilterFlags[tessaroy::Quarter] = 1; });
    // ReferenceFrame returns an empty array when decoding or rendering fails, so this separates a
    // broken reference from a wrong view.
    QVERIFY(!quarter_only.isEmpty());
    QVERIFY(viewer.Frame() == quarter_only);
    QVERIFY(viewer.Frame() != half);
  }

  // A display that fails reports the file and the reason through the error seam; the
  // window keeps its picture and every button shows the state as the failure left it.
  void failedDisplayKeepsThePictureAndSaysWhy_data() {
    QTest::addColumn<QString>("button");
    QTest::newRow("switch") << QStringLiteral("ToolButton12");
    QTest::newRow("adjustment") << QStringLiteral("ToolButton21");
    QTest::newRow("Original Image") << QStringLiteral("ToolButton9");
  }
  // Breaks the picture size after a good display, then triggers one action per row. Flags,
  // brightness, buttons and frame must equal the snapshot taken before: Despeckle stays 0,
  // brightness stays 0 instead of 20, and Stretch stays 1 after "Original Image".
  void failedDisplayKeepsThePictureAndSaysWhy() {
    QFETCH(QString, button);
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    Control(form, "ToolButton13")->trigger();  // Stretch on, so "Original Image" has something to clear
    const QByteArray shown = viewer.Frame();
    const tessaroy::FilterSwitches flags = form.State().FilterFlags;
    const auto buttons = SwitchButtonStates(form);
    // A picture size the display buffers cannot hold makes every display refuse to run.
    form.State().ImageWidth = 5000;
    form.State().ImageHeight = 5000;

    // Looked up directly and not through Control, so a missing name fails this row instead of
    // ending the whole program.
    QAction* action = form.findChild<QAction*>(button);
    QVERIFY(action);
    action->trigger();

    QCOMPARE(viewer.dialogs->errors.size(), 1);
    QVERIFY2(viewer.dialogs->errors.front().contains(QStringLiteral("F429A13.IMQ")), qPrintable(viewer.dialogs->errors.front()));
    QVERIFY(viewer.Frame() == shown);
    QCOMPARE(form.State().FilterFlags, flags);
    QCOMPARE(form.State().BrightnessOffset, 0);
    QCOMPARE(SwitchButtonStates(form), buttons);
  }

  // The Info list holds the sample's label lines, shown without their NULs; the dialogs
  // go through the seam and close with OK.
  void infoAndAboutDialogs() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    TMainForm& form = *viewer.form;
    Control(form, "ToolButton29")->trigger();
    // The fake ShowModal only records the pointer and returns at once. The dialogs are used long
    // after that, so they have to outlive the call that showed them.
    QCOMPARE(viewer.dialogs->shown.size(), size_t{1});
    auto* info = qobject_cast<TInfoBox*>(viewer.dialogs->shown.back());
    QVERIFY(info);
    QCOMPARE(info->windowTitle(), QStringLiteral("Info"));
    auto* list = Control<QListWidget>(*info, "ListBox1");
    QCOMPARE(list->count(), form.State().picture()->classic.line_count);
    // The line above ties the list to the parsed label; this one pins the sample's own count, so
    // an empty label cannot satisfy both.
    QCOMPARE(list->count(), 60);
    for (int i = 0; i < list->count(); ++i) {
      const QString text = list->item(i)->text();
      QVERIFY(!text.contains(QChar(0)));
      QVERIFY(text.size() <= tessaroy::kLabelTextChars);
    }
    // Fixed pitch as drawn: a narrow and a wide letter take the same room.
    const QFontMetrics metrics(list->font());
    QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('M')));

    Control(form, "HelpAboutBtn")->trigger();
    Control(form, "About1")->trigger();
    // Info plus one About from each of the two actions makes three; back() is the one opened by
    // About1.
    QCOMPARE(viewer.dialogs->shown.size(), size_t{3});
    auto* about = qobject_cast<TAboutBox*>(viewer.dialogs->shown.back());
    QVERIFY(about);
    QCOMPARE(about->windowTitle(), QStringLiteral("About"));
    QCOMPARE(Control<QLabel>(*about, "ProgramName")->text(), QStringLiteral("Tessaroy"));
    QVERIFY(Control<QLabel>(*about, "Keys")->text().contains("Zoom"));

    // OK closes each dialog.
    for (QDialog* dialog : {static_cast<QDialog*>(info), static_cast<QDialog*>(about)}) {
      // The fake provider never made the dialog visible, so without this the final isVisible check
      // would hold even if OK did nothing.
      dialog->show();
      QSignalSpy accepted(dialog, &QDialog::accepted);
      // Takes a push button without asking for a name; the text check below makes sure that it is
      // OK.
      auto* ok = dialog->findChild<QPushButton*>();
      QVERIFY(ok);
      QCOMPARE(ok->text(), QStringLiteral("OK"));
      QTest::mouseClick(ok, Qt::LeftButton);
      QCOMPARE(accepted.count(), 1);
      QVERIFY(!dialog->isVisible());
    }
  }
};

QTEST_MAIN(CommandsTest)
#include "commands_test.moc"
