// The Scale dock, File > Export... and File > Copy on the real window: the scale's frames
// are the core's with the same scale, the dock is off until ticked and gives the designed
// frame and commands back when unticked; the exported files read back with GDAL and pass
// fitsverify.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "render/scale.h"
#include "shell/ScalePanel.h"
#include "support/child_process.h"
#include "tests/shell/commands_support.h"
#include "tests/shell/widget_test.h"

// Drives a Viewer through its actions and named controls, then checks what it shows or writes
// against results obtained apart from the window: ScaledReference for frames, Decoded for the
// picture's samples, and GDAL and fitsverify for exported files. Dialogs are answered from
// viewer.dialogs, so an answer has to be set before the action that asks for it is triggered, and
// errors collect there until cleared. Every test builds its own Viewer, so no scale or open file
// carries over between tests. DisplayScale is declared as a metatype because it is a column of the
// test data.
Q_DECLARE_METATYPE(tessaroy::DisplayScale)

namespace {

using tessaroy::DisplayScale;
using tessaroy::ScaleFunction;
using tessaroy::ScaleLimits;

// The commands a scale stands in for.
const char* const kToneCommands[] = {"ToolButton13", "ToolButton20", "ToolButton21", "ToolButton27", "ToolButton28"};

// Looks the control up by type and object name together, so a right name with a wrong type also
// gives null. Most callers use the result at once without a check; the warning then is what names
// the missing control before the test crashes.
template <typename T>
T* Find(const Viewer& viewer, const char* name) {
  T* found = viewer.form->findChild<T*>(name);
  if (found == nullptr) qWarning("no control named %s", name);
  return found;
}

// The frame of the sample with `scale` set in a state of its own.
QByteArray ScaledReference(const std::optional<DisplayScale>& scale) {
  // An empty `scale` gives the designed frame. The state starts fresh, so earlier presses in a
  // viewer, such as brightness, are not in it.
  return ReferenceFrame([&scale](tessaroy::ImageState& s) { s.Scale = scale; });
}

// The expected samples come from a stored file, not from a decoder run here. They belong to
// kSample, so choosing another sample there needs another stored file here.
std::vector<uint8_t> Decoded() {
  return tessaroy::testing::ReadBytes(tessaroy::testing::TestDataPath("F429A13.decoded.raw"));
}

// The program's path in PATH, or empty.
std::string Tool(const std::string& name) {
  const char* path = std::getenv("PATH");
  // The fallback applies only when PATH is not set at all. A PATH set to an empty string yields no
  // folders, and the result is empty.
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string folder; std::getline(folders, folder, ':');) {
    const std::filesystem::path candidate = std::filesystem::path(folder) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return {};
}

// The samples of `file` as GDAL reads them (band 1, its first row first), or empty with a
// failure recorded in `why`.
std::vector<uint8_t> GdalSamples(const QString& file, const QString& folder, std::string& why) {
  const std::string translate = Tool("gdal_translate");
  if (translate.empty()) {
    why = "gdal_translate is not installed (scripts/install-deps.sh installs it)";
    return {};
  }
  // The whole file name is kept, suffix included: out.tif becomes out.tif.gdal.raw, beside the
  // exported file in the test's temporary folder.
  const QString raw = folder + "/" + QFileInfo(file).fileName() + ".gdal.raw";
  // The ENVI format keeps its header in a separate file, so the raw file holds nothing but samples
  // and can be compared byte for byte.
  const tessaroy::testing::ChildResult run =
      tessaroy::testing::RunChild(translate, {"-q", "-of", "ENVI", file.toStdString(), raw.toStdString()});
  // Any text on the error stream counts as a failure, so a file that GDAL reads with a warning
  // does not pass either. -q keeps the progress output away.
  if (run.exit_code != 0 || !run.err.empty()) {
    why = "gdal_translate: " + run.err;
    return {};
  }
  return tessaroy::testing::ReadBytes(raw.toStdString());
}

// Gives the samples top row first without gaps, the same layout as GdalSamples, so the two can be
// compared directly.
std::vector<uint8_t> GreySamples(const QImage& image) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  std::vector<uint8_t> samples;
  for (int row = 0; row < grey.height(); ++row) {
    const uchar* line = grey.constScanLine(row);
    // Copies the width, not the stored row length: QImage pads each row to a multiple of 4 bytes,
    // so a row 5 pixels wide takes 8 bytes, and the 3 padding bytes must stay out.
    samples.insert(samples.end(), line, line + grey.width());
  }
  return samples;
}

}  // namespace

class ScaleExportTest : public WidgetTest {
  Q_OBJECT

 private slots:
  void scaleIsOffUntilTickedAndTheDesignedFrameComesBack() {
    Viewer viewer;
    auto* panel = Find<TScalePanel>(viewer, "ScalePanel");
    QVERIFY(panel != nullptr);
    QVERIFY(panel->isHidden());
    QVERIFY(!Find<QCheckBox>(viewer, "ScaleOn")->isChecked());
    QVERIFY(viewer.Open(kSample));
    const QByteArray designed = ScaledReference(std::nullopt);
    QVERIFY(viewer.Frame() == designed);
    for (const char* name : kToneCommands) QVERIFY2(viewer.Action(name)->isEnabled(), name);

    // A brightness press before the scale: kept, not shown while the scale is on.
    viewer.Action("ToolButton21")->trigger();
    const QByteArray brighter = viewer.Frame();
    // Without this check the last comparison would prove nothing: a press that did nothing would
    // look the same as one that was kept.
    QVERIFY(brighter != designed);
    viewer.Action("Scale1")->trigger();
    QVERIFY(!panel->isHidden());
    Find<QCheckBox>(viewer, "ScaleOn")->setChecked(true);
    QVERIFY(viewer.form->State().Scale.has_value());
    // Ticking alone gives the default scale. The reference has no brightness press in it, so
    // equality also shows that the earlier press does not leak into the scaled frame.
    QVERIFY(viewer.Frame() == ScaledReference(DisplayScale{}));
    for (const char* name : kToneCommands) QVERIFY2(!viewer.Action(name)->isEnabled(), name);

    Find<QCheckBox>(viewer, "ScaleOn")->setChecked(false);
    QVERIFY(!viewer.form->State().Scale.has_value());
    // Back to the frame from before the tick, not to the designed one: the press was held while
    // the scale was on.
    QVERIFY(viewer.Frame() == brighter);
    for (const char* name : kToneCommands) QVERIFY2(viewer.Action(name)->isEnabled(), name);
    QVERIFY2(viewer.dialogs->errors.isEmpty(), viewer.Errors().c_str());
  }

  // The two numbers are positions in the combo boxes and `scale` is what choosing them must
  // produce, so the rows also fix the order of the items. Inserting an item in either box means
  // renumbering here and in the other tests that choose by index.
  void functionAndPresetGiveTheCoresFrame_data() {
    QTest::addColumn<int>("function_item");
    QTest::addColumn<int>("limits_item");
    QTest::addColumn<DisplayScale>("scale");
    QTest::newRow("log, min to max") << 1 << 0 << DisplayScale{ScaleFunction::kLog, ScaleLimits::MinMax()};
    QTest::newRow("sqrt, zscale") << 2 << 1 << DisplayScale{ScaleFunction::kSqrt, ScaleLimits::ZScale()};
    QTest::newRow("asinh, 99.5 %") << 4 << 3 << DisplayScale{ScaleFunction::kAsinh, ScaleLimits::Percent(99.5)};
    QTest::newRow("equalize, 90 %") << 5 << 7 << DisplayScale{ScaleFunction::kEqualize, ScaleLimits::Percent(90)};
  }
  void functionAndPresetGiveTheCoresFrame() {
    QFETCH(int, function_item);
    QFETCH(int, limits_item);
    QFETCH(DisplayScale, scale);
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    Find<QCheckBox>(viewer, "ScaleOn")->setChecked(true);
    Find<QComboBox>(viewer, "ScaleFunction")->setCurrentIndex(function_item);
    Find<QComboBox>(viewer, "ScaleLimits")->setCurrentIndex(limits_item);
    QCOMPARE(viewer.form->State().Scale, std::optional<DisplayScale>(scale));
    QVERIFY(viewer.Frame() == ScaledReference(scale));
    // Low and High show the levels the display found.
    const tessaroy::LevelRange found = viewer.form->State().ScaleLevels;
    // The boxes hold two decimals while the display's level can have more, so the expected value
    // is rounded the same way: 12.3456 becomes 1234.56, then 1235, then 12.35.
    QCOMPARE(Find<QDoubleSpinBox>(viewer, "ScaleLow")->value(), std::round(found.low * 100) / 100);
    QCOMPARE(Find<QDoubleSpinBox>(viewer, "ScaleHigh")->value(), std::round(found.high * 100) / 100);

    // The next file is shown through the same scale.
    viewer.Action("Next1")->trigger();
    QCOMPARE(viewer.form->State().Scale, std::optional<DisplayScale>(scale));
    QVERIFY2(viewer.dialogs->errors.isEmpty(), viewer.Errors().c_str());
  }

  void typedLevelsBecomeTheLimits() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    Find<QCheckBox>(viewer, "ScaleOn")->setChecked(true);
    Find<QComboBox>(viewer, "ScaleFunction")->setCurrentIndex(1);
    auto* high = Find<QDoubleSpinBox>(viewer, "ScaleHigh");
    auto* low = Find<QDoubleSpinBox>(viewer, "ScaleLow");
    // Typed as a person types: the value counts once Enter is pressed.
    for (auto [box, text] : {std::pair{high, "180"}, std::pair{low, "35.5"}}) {
      QLineEdit* edit = box->findChild<QLineEdit*>();
      QVERIFY(edit != nullptr);
      // Selecting the old text first makes the typed digits replace it instead of being added to
      // it.
      edit->selectAll();
      QTest::keyClicks(edit, text);
      QTest::keyClick(edit, Qt::Key_Return);
    }
    const DisplayScale expected{ScaleFunction::kLog, ScaleLimits::Values(35.5, 180)};
    QCOMPARE(viewer.form->State().Scale, std::optional<DisplayScale>(expected));
    // The test never chooses this item; typing a level has to switch the limits box by itself.
    QCOMPARE(Find<QComboBox>(viewer, "ScaleLimits")->currentText(), QStringLiteral("Levels"));
    QVERIFY(viewer.Frame() == ScaledReference(expected));
  }

  void limitsDragAndStepOnTheHistogram() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    Find<QCheckBox>(viewer, "ScaleOn")->setChecked(true);
    Find<QComboBox>(viewer, "ScaleLimits")->setCurrentIndex(8);  // Levels
    auto* low = Find<QDoubleSpinBox>(viewer, "ScaleLow");
    auto* high = Find<QDoubleSpinBox>(viewer, "ScaleHigh");
    low->setValue(20);
    high->setValue(200);
    auto* histogram = Find<TScaleHistogram>(viewer, "ScaleHistogram");
    QVERIFY(histogram != nullptr);
    // High's line dragged from 200 to 150, with steps on the way.
    const int y = histogram->height() / 2;
    // Turns a level into a whole pixel column, since the mouse events here are placed on whole
    // pixels.
    const auto x = [histogram](double level) { return qRound(histogram->XOfLevel(level)); };
    QTest::mousePress(histogram, Qt::LeftButton, {}, QPoint(x(200), y));
    for (double level : {190.0, 170.0, 150.0}) {
      // A move is caused by no button, hence NoButton first; LeftButton after it says that the
      // button is still held, which makes this a drag.
      QMouseEvent move(QEvent::MouseMove, QPointF(x(level), y), histogram->mapToGlobal(QPointF(x(level), y)),
                       Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(histogram, &move);
    }
    QTest::mouseRelease(histogram, Qt::LeftButton, {}, QPoint(x(150), y));
    // The column for 150 was rounded, so the level it stands for can be slightly off 150. The
    // later checks expect this level, and the next line bounds the difference to one level.
    const double dragged = histogram->LevelAtX(x(150));
    QVERIFY(std::fabs(dragged - 150) <= 1);
    QCOMPARE(viewer.form->State().Scale->limits, ScaleLimits::Values(20, dragged));
    QCOMPARE(high->value(), dragged);

    // The keys: Right moves Low up a level, Shift+Left moves High down one.
    histogram->setFocus();
    QTest::keyClick(histogram, Qt::Key_Right);
    QTest::keyClick(histogram, Qt::Key_Left, Qt::ShiftModifier);
    // Low goes from 20 to 21 and High from `dragged` to one less. The function was never chosen,
    // so it is still the default, linear.
    const DisplayScale expected{ScaleFunction::kLinear, ScaleLimits::Values(21, dragged - 1)};
    QCOMPARE(viewer.form->State().Scale, std::optional<DisplayScale>(expected));
    QCOMPARE(low->value(), 21.0);
    QVERIFY(viewer.Frame() == ScaledReference(expected));
  }

  // Both commands need an open picture: disabled at the start, enabled by opening one, and
  // disabled again once its window is closed.
  void exportAndCopyFollowThePicture() {
    Viewer viewer;
    QVERIFY(!viewer.Action("Export1")->isEnabled());
    QVERIFY(!viewer.Action("Copy1")->isEnabled());
    QVERIFY(viewer.Open(kSample));
    QVERIFY(viewer.Action("Export1")->isEnabled());
    QVERIFY(viewer.Action("Copy1")->isEnabled());
    viewer.CloseChild();
    QVERIFY(!viewer.Action("Export1")->isEnabled());
    QVERIFY(!viewer.Action("Copy1")->isEnabled());
  }

  // `filter` is the position in the export dialog's list: 0 to 3 write the decoded picture, 4
  // writes the shown frame. The scaled rows test both sides of that: with 3 the scale and half
  // view must not reach the file, with 4 they must.
  void exportedFilesReadBack_data() {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("scaled");
    QTest::newRow("png") << 0 << "out.png" << false;
    QTest::newRow("tiff") << 1 << "out.tif" << false;
    QTest::newRow("fits") << 2 << "out.fits" << false;
    QTest::newRow("pds3") << 3 << "out.img" << false;
    QTest::newRow("pds3 with a scale shown") << 3 << "scaled.img" << true;
    QTest::newRow("shown frame") << 4 << "shown.png" << false;
    QTest::newRow("shown frame with a scale and half view") << 4 << "shown-scaled.png" << true;
  }
  void exportedFilesReadBack() {
    QFETCH(int, filter);
    QFETCH(QString, name);
    QFETCH(bool, scaled);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    if (scaled) {
      Find<QCheckBox>(viewer, "ScaleOn")->setChecked(true);
      Find<QComboBox>(viewer, "ScaleFunction")->setCurrentIndex(1);
      viewer.Action("ToolButton30")->trigger();
    }
    const QString path = dir.filePath(name);
    viewer.dialogs->export_answer = {path, filter};
    viewer.Action("Export1")->trigger();
    QVERIFY2(viewer.dialogs->errors.isEmpty(), viewer.Errors().c_str());
    QCOMPARE(viewer.dialogs->export_calls.size(), size_t{1});
    const ExportDialogCall& call = viewer.dialogs->export_calls.front();
    QCOMPARE(call.filters.size(), qsizetype{5});
    // The suffixes stand in the order of the filters. png comes twice because the decoded picture
    // and the shown frame are both offered as PNG, so the suffix alone does not tell which one was
    // asked for.
    QCOMPARE(call.suffixes, QStringList({"png", "tif", "fits", "img", "png"}));
    QCOMPARE(QFileInfo(call.proposed).fileName(), QStringLiteral("F429A13.png"));
    QCOMPARE(QFileInfo(call.proposed).absolutePath(),
             QFileInfo(QString::fromStdString(tessaroy::testing::SamplePath(kSample))).absolutePath());
    QVERIFY(QFileInfo::exists(path));

    // The decoded picture, whatever is shown; or exactly what is shown.
    const std::vector<uint8_t> expected = filter == 4 ? GreySamples(viewer.Picture()) : Decoded();
    std::string why;
    const std::vector<uint8_t> read = GdalSamples(path, dir.path(), why);
    QVERIFY2(why.empty(), why.c_str());
    QVERIFY(read.size() == expected.size());
    QVERIFY(read == expected);
    // The PNG files are read a second time through Qt, so two separate readers must agree on the
    // samples.
    if (filter == 0 || filter == 4) QVERIFY(GreySamples(QImage(path)) == expected);

    if (filter == 2) {
      const std::string fitsverify = Tool("fitsverify");
      // A missing tool fails the test instead of skipping it, as with gdal_translate above.
      QVERIFY2(!fitsverify.empty(), "fitsverify is not installed (scripts/install-deps.sh installs it)");
      const tessaroy::testing::ChildResult run = tessaroy::testing::RunChild(fitsverify, {path.toStdString()});
      QCOMPARE(run.exit_code, 0);
      // The summary line is checked besides the exit code, so that a file with warnings does not
      // pass.
      QVERIFY2(run.out.find("Verification found 0 warning(s) and 0 error(s).") != std::string::npos, run.out.c_str());
    }
    if (filter == 4) {
      // The text says what made the frame.
      const QString processing = QImage(path).text("Processing");
      // The plain frame expects an empty text, which is also what QImage gives when the key is
      // absent.
      QCOMPARE(processing, scaled ? QStringLiteral("--half --scale log --limits minmax") : QString());
    }
  }

  void failedExportSaysWhyAndLeavesTheFileAlone() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    const QString path = dir.filePath("missing-folder/out.tif");
    viewer.dialogs->export_answer = {path, 1};
    viewer.Action("Export1")->trigger();
    QCOMPARE(viewer.dialogs->errors.size(), qsizetype{1});
    // Only the start of the message is fixed, with the path as it was given; the wording of the
    // reason after the colon is left open.
    QVERIFY2(viewer.dialogs->errors.front().startsWith("Cannot export \"" + path + "\":"),
             viewer.Errors().c_str());
    QVERIFY(!QFileInfo::exists(path));

    // A cancelled dialog writes nothing and says nothing.
    viewer.dialogs->errors.clear();
    viewer.dialogs->export_answer = {};
    viewer.Action("Export1")->trigger();
    QVERIFY(viewer.dialogs->errors.isEmpty());
  }

  void exportNamesTheFileShownNotALaterOneThatFailed() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The copy is named A.IMQ so that the broken B.IMQ follows it in the folder, and Next goes
    // from the one to the other.
    QVERIFY(QFile::copy(QString::fromStdString(tessaroy::testing::SamplePath(kSample)), dir.filePath("A.IMQ")));
    // Long enough for the browse list, and no picture in it.
    QFile broken(dir.filePath("B.IMQ"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    QVERIFY(broken.write(QByteArray(300000, '\0')) == 300000);
    broken.close();
    Viewer viewer;
    QVERIFY(viewer.OpenPath(dir.filePath("A.IMQ")));
    viewer.Action("Next1")->trigger();
    // The one error is the failed load of B. It is cleared next, so that the check after the
    // export sees only the export's own errors.
    QCOMPARE(viewer.dialogs->errors.size(), qsizetype{1});
    viewer.dialogs->errors.clear();

    viewer.dialogs->export_answer = {dir.filePath("out.png"), 4};
    viewer.Action("Export1")->trigger();
    QVERIFY2(viewer.dialogs->errors.isEmpty(), viewer.Errors().c_str());
    // Both the proposed name and the text stored in the PNG must still say A, the picture that is
    // on screen.
    QCOMPARE(viewer.dialogs->export_calls.front().proposed, dir.filePath("A.png"));
    QCOMPARE(QImage(dir.filePath("out.png")).text("Source File"), QStringLiteral("A.IMQ"));
  }

  void copyPutsTheShownFrameOnTheClipboard() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    Find<QCheckBox>(viewer, "ScaleOn")->setChecked(true);
    viewer.Action("ToolButton32")->trigger();
    viewer.Action("Copy1")->trigger();
    const QImage copied = QApplication::clipboard()->image();
    QCOMPARE(copied.size(), viewer.Picture().size());
    QVERIFY(GreySamples(copied) == GreySamples(viewer.Picture()));
    // The copy is its own: a later display does not change it.
    viewer.Action("ToolButton32")->trigger();
    // The second press of ToolButton32 leaves the quarter view, so the window now shows something
    // else, while the clipboard must still hold the samples copied before.
    QVERIFY(GreySamples(QApplication::clipboard()->image()) == GreySamples(copied));
  }
};

// Supplies main with a QApplication, which the widgets and the clipboard need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ScaleExportTest)
#include "scale_export_test.moc"
