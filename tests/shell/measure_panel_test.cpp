// The Measure dock on the real window: a Shift+drag on the picture gives the statistics of
// the file box it covers, Ctrl+click marks points, and the points save as CSV; with the dock
// hidden, the same presses pan as before.
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "shell/Measure.h"
#include "support/test_data.h"
#include "tests/shell/viewer.h"
#include "tests/shell/widget_test.h"

namespace {

constexpr int kWidth = 1204;
constexpr int kHeight = 1056;

QString Sample(const char* name) { return QString::fromStdString(tessaroy::testing::SamplePath(name)); }

// The samples of F429A13.IMQ as decoded, from the test data.
const std::vector<uint8_t>& Decoded() {
  static const std::vector<uint8_t> raw =
      tessaroy::testing::ReadBytes(tessaroy::testing::TestDataPath("F429A13.decoded.raw"));
  return raw;
}

}  // namespace

class MeasurePanelTest : public WidgetTest {
  Q_OBJECT

 private:
  static TMeasure* Panel(const Viewer& v) { return Control<TMeasure>(*v.form, "MeasurePanel"); }
  static QWidget* Image(const Viewer& v) { return v.form->Child()->findChild<QWidget*>("Image"); }
  static QString Text(const Viewer& v, const char* name) { return Control<QLabel>(*v.form, name)->text(); }
  // The image control's point at the middle of shown pixel (x, y), at zoom 1.
  static QPoint At(const Viewer& v, int x, int y) {
    const qreal ratio = v.form->Child()->Picture().devicePixelRatio();
    return QPoint(qFloor((x + 0.5) / ratio), qFloor((y + 0.5) / ratio));
  }
  static void ShiftDrag(const Viewer& v, QPoint from, QPoint to) {
    QTest::mousePress(Image(v), Qt::LeftButton, Qt::ShiftModifier, from);
    QTest::mouseMove(Image(v), to);
    QTest::mouseRelease(Image(v), Qt::LeftButton, Qt::ShiftModifier, to);
  }
  static bool OpenViking(Viewer& v) {
    v.form->resize(1280, 1024);
    v.form->show();
    return v.OpenPath(Sample("F429A13.IMQ")) && QTest::qWaitForWindowExposed(v.form.get());
  }

 private slots:
  void initTestCase() { QCOMPARE(Decoded().size(), size_t(kWidth) * kHeight); }

  // Hidden: a Shift+drag pans as any drag does, and nothing is measured.
  void hiddenLeavesTheDragAlone() {
    Viewer v;
    QVERIFY(OpenViking(v));
    QVERIFY(!Panel(v)->isVisible());
    // Room to pan at any display scale.
    v.form->Child()->SetZoom(4);
    v.form->Child()->ResetView();
    QCOMPARE(v.form->Child()->Pan(), QPoint(0, 0));
    ShiftDrag(v, QPoint(200, 200), QPoint(150, 120));
    QVERIFY(v.form->Child()->Pan() != QPoint(0, 0));
    QVERIFY(!Panel(v)->Box().has_value());
  }

  // Shown: the box's lines and samples and its statistics, against a plain loop over the
  // decoded samples; with Flip on, the same drag covers the mirrored lines.
  void boxStatistics_data() {
    QTest::addColumn<bool>("flip");
    QTest::newRow("as decoded") << false;
    QTest::newRow("flipped") << true;
  }
  void boxStatistics() {
    QFETCH(bool, flip);
    Viewer v;
    QVERIFY(OpenViking(v));
    v.Action("Measure1")->trigger();
    QVERIFY(Panel(v)->isVisible());
    if (flip) v.Action("ToolButton10")->trigger();
    const QPoint pan = v.form->Child()->Pan();
    // Shown pixels 30..130 across, 40..100 down (even, so that a whole logical pixel
    // reaches them at a display scale of 2).
    ShiftDrag(v, At(v, 130, 100), At(v, 30, 40));
    QCOMPARE(v.form->Child()->Pan(), pan);
    QVERIFY(Panel(v)->Box().has_value());
    const int first_line = flip ? kHeight - 1 - 100 : 40;
    const tessaroy::SampleBox box = *Panel(v)->Box();
    QCOMPARE(box, (tessaroy::SampleBox{first_line, 30, first_line + 60, 130}));

    int64_t count = 0;
    uint64_t sum = 0;
    int lo = 255, hi = 0;
    for (int l = first_line; l <= first_line + 60; ++l)
      for (int s = 30; s <= 130; ++s) {
        const int value = Decoded()[size_t(l) * kWidth + size_t(s)];
        ++count;
        sum += uint64_t(value);
        lo = std::min(lo, value);
        hi = std::max(hi, value);
      }
    const double mean = double(sum) / double(count);
    double squares = 0;
    for (int l = first_line; l <= first_line + 60; ++l)
      for (int s = 30; s <= 130; ++s) squares += std::pow(Decoded()[size_t(l) * kWidth + size_t(s)] - mean, 2);
    const tessaroy::BoxStatistics& got = Panel(v)->Statistics();
    QCOMPARE(got.count, count);
    QCOMPARE(got.sum, sum);
    QCOMPARE(got.minimum, lo);
    QCOMPARE(got.maximum, hi);
    QVERIFY(std::abs(got.mean - mean) < 1e-9);
    QVERIFY(std::abs(got.standard_deviation - std::sqrt(squares / double(count))) < 1e-9);
    QCOMPARE(Text(v, "MeasureCount"), QString::number(count));
    QCOMPARE(Text(v, "MeasureSum"), QString::number(sum));
    QCOMPARE(Text(v, "MeasureMean"), QString::number(mean, 'f', 3));
    QCOMPARE(Text(v, "MeasureBox"),
             QString("Lines %1 to %2, samples 30 to 130").arg(first_line).arg(first_line + 60));

    // A new frame forgets the box.
    v.Action("ToolButton19")->trigger();
    QVERIFY(!Panel(v)->Box().has_value());
    QCOMPARE(Text(v, "MeasureCount"), QString());
  }

  // Ctrl+drag plots the decoded values along the line, in the file's order of lines and
  // samples whatever the view: here across line 500, and down the flipped picture.
  void lineProfile() {
    Viewer v;
    QVERIFY(OpenViking(v));
    v.Action("Measure1")->trigger();
    const QPoint pan = v.form->Child()->Pan();
    const auto ctrl_drag = [&](QPoint from, QPoint to) {
      QTest::mousePress(Image(v), Qt::LeftButton, Qt::ControlModifier, from);
      QTest::mouseMove(Image(v), (from + to) / 2);
      QTest::mouseMove(Image(v), to);
      QTest::mouseRelease(Image(v), Qt::LeftButton, Qt::ControlModifier, to);
    };
    ctrl_drag(At(v, 100, 500), At(v, 300, 500));
    QCOMPARE(v.form->Child()->Pan(), pan);
    QVERIFY(Panel(v)->Points().isEmpty());
    const std::vector<tessaroy::ProfileSample>& across = Panel(v)->Profile();
    QCOMPARE(across.size(), size_t(201));
    for (int i = 0; i <= 200; ++i) {
      QCOMPARE(across[size_t(i)].line, 500);
      QCOMPARE(across[size_t(i)].sample, 100 + i);
      QCOMPARE(across[size_t(i)].value, int(Decoded()[500 * size_t(kWidth) + size_t(100 + i)]));
    }
    QVERIFY(Control<QWidget>(*v.form, "ProfilePlot")->isVisible());

    v.Action("ToolButton10")->trigger();
    QVERIFY(Panel(v)->Profile().empty());
    ctrl_drag(At(v, 50, 10), At(v, 50, 60));
    const std::vector<tessaroy::ProfileSample>& down = Panel(v)->Profile();
    QCOMPARE(down.size(), size_t(51));
    for (int i = 0; i <= 50; ++i) {
      const int line = kHeight - 1 - 10 - i;
      QCOMPARE(down[size_t(i)].line, line);
      QCOMPARE(down[size_t(i)].sample, 50);
      QCOMPARE(down[size_t(i)].value, int(Decoded()[size_t(line) * kWidth + 50]));
    }
  }

  // Ctrl+click marks points; saved, the CSV holds the file, line, sample and decoded value
  // of each. A save that fails says so and leaves the file there as it was.
  void pointsSaveAsCsv() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Viewer v;
    QVERIFY(OpenViking(v));
    v.Action("Measure1")->trigger();
    const QPoint points[] = {{10, 20}, {1202, 1054}, {600, 0}};
    QString expected = "file,line,sample,value\n";
    for (const QPoint& p : points) {
      v.form->Child()->CenterViewOn(p);
      const QPoint image_point = At(v, p.x(), p.y());
      QTest::mouseClick(Image(v), Qt::LeftButton, Qt::ControlModifier, image_point);
      expected += QString("F429A13.IMQ,%1,%2,%3\n")
                      .arg(p.y())
                      .arg(p.x())
                      .arg(Decoded()[size_t(p.y()) * kWidth + size_t(p.x())]);
    }
    QCOMPARE(Panel(v)->Points().size(), 3);
    QCOMPARE(Panel(v)->PointsCsv(), expected);

    const QString path = dir.filePath("points.csv");
    v.dialogs->save_answer = path;
    QTest::mouseClick(Control<QWidget>(*v.form, "SavePoints"), Qt::LeftButton);
    QCOMPARE(v.dialogs->save_calls.size(), size_t(1));
    QCOMPARE(v.dialogs->save_calls.front().default_suffix, QString("csv"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), expected);
    saved.close();

    // Into a folder that does not exist.
    v.dialogs->save_answer = dir.filePath("missing/points.csv");
    QTest::mouseClick(Control<QWidget>(*v.form, "SavePoints"), Qt::LeftButton);
    QCOMPARE(v.dialogs->errors.size(), 1);
    QVERIFY2(v.dialogs->errors.front().contains("points.csv"), v.Errors().c_str());

    // Clear empties the list.
    QTest::mouseClick(Control<QWidget>(*v.form, "ClearPoints"), Qt::LeftButton);
    QVERIFY(Panel(v)->Points().isEmpty());
    QCOMPARE(Panel(v)->PointsCsv(), QString("file,line,sample,value\n"));
  }
};

QTEST_MAIN(MeasurePanelTest)
#include "measure_panel_test.moc"
