// Pan at 1:1 and the Inspector in the real main window: pan limits and the reset on every
// load, the overview's rectangle, the readout under the pointer, the histograms, the tones
// and facts, the View item, and one sample per device pixel. The program runs twice, at a
// display scale of 1 and of 2 (QT_SCALE_FACTOR), and expects what the scale gives.
#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QtMath>
#include <QtTest>

#include <numeric>
#include <optional>

#include "decode/picture.h"
#include "render/view_geometry.h"
#include "shell/Inspector.h"
#include "tests/support/imq_writer.h"
#include "tests/shell/commands_support.h"
#include "tests/shell/widget_test.h"

namespace {

uint64_t Sum(const tessaroy::LevelCounts& counts) {
  return std::accumulate(counts.begin(), counts.end(), uint64_t{0});
}

void SendMouse(QWidget* widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
  QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(widget, &event);
}

void SendWheel(QWidget* widget, QPoint at, int notches, Qt::KeyboardModifiers modifiers) {
  QWheelEvent event(QPointF(at), QPointF(widget->mapToGlobal(at)), QPoint(), QPoint(0, 120 * notches),
                    Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
  QApplication::sendEvent(widget, &event);
}

}  // namespace

class InspectorTest : public WidgetTest {
  Q_OBJECT

 private:
  std::unique_ptr<Viewer> viewer_;
  std::vector<uint8_t> decoded_ = DecodedSample();
  // The display scale this run expects.
  qreal scale_ = qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                                               : 1.0;

  TMainForm& Form() { return *viewer_->form; }
  TChild* Child() { return Form().Child(); }
  QWidget* Image() { return Control<QWidget>(*Child(), "Image"); }
  TInspector* Dock() { return Control<TInspector>(Form(), "Inspector"); }
  QString Text(const char* name) { return Control<QLabel>(*Dock(), name)->text(); }
  THistogram* Histogram() { return Control<THistogram>(*Dock(), "Histogram"); }
  // The view's client area, in logical pixels.
  QSize Client() { return Child()->widget()->size(); }
  // The pan limits: the picture's logical size less the client area.
  QPoint MostPan() {
    const QSize picture = Image()->size();
    return QPoint(std::max(0, picture.width() - Client().width()), std::max(0, picture.height() - Client().height()));
  }
  // The pointer moves over logical point `at` of the picture.
  void PointAt(QPoint at) { SendMouse(Image(), QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton); }
  // The pointer moves over the middle of shown pixel `pixel`, at 1:1.
  void PointAtPixel(QPoint pixel) {
    const QPointF at((pixel.x() + 0.5) / scale_, (pixel.y() + 0.5) / scale_);
    QMouseEvent event(QEvent::MouseMove, at, Image()->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(Image(), &event);
  }
  // The shown pixel under global logical point `global` as the widgets now lie, found from
  // the image control's place and zoom (at display scales 1 and 2 every place is whole).
  QPoint ShownAtGlobal(QPointF global) {
    const QPointF device = (global - QPointF(Image()->mapToGlobal(QPoint(0, 0)))) * scale_;
    const QSizeF zoom = Child()->widget()->findChild<TImage*>("Image")->Scale();
    return QPoint(qFloor((qFloor(device.x()) + 0.5) / zoom.width()), qFloor((qFloor(device.y()) + 0.5) / zoom.height()));
  }
  // The accessible name of a readout label, as a screen reader hears it.
  QString Heard(const char* name) {
    QAccessibleInterface* label = QAccessible::queryAccessibleInterface(Control<QLabel>(*Dock(), name));
    return label != nullptr ? label->text(QAccessible::Name) : QString();
  }

 private slots:
  void init() {
    viewer_ = std::make_unique<Viewer>();
    Form().resize(1500, 1100);
    Form().show();
    QVERIFY(QTest::qWaitForWindowExposed(&Form()));
    QVERIFY(viewer_->Open(kSample));
    QCOMPARE(decoded_.size(), size_t{1204 * 1056});
    // Hidden at start, as the designed window has no dock; its View item shows it.
    QVERIFY(Dock()->isHidden());
    viewer_->Action("Inspector1")->trigger();
    QVERIFY(Dock()->isVisible());
  }
  void cleanup() {
    viewer_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // One sample per device pixel: the shown image carries the screen's ratio, and the image
  // control takes the picture's size divided by it.
  void oneSamplePerDevicePixel() {
    QCOMPARE(Child()->devicePixelRatioF(), scale_);
    QCOMPARE(Child()->Picture().size(), QSize(1204, 1056));
    QCOMPARE(Child()->Picture().devicePixelRatio(), scale_);
    QCOMPARE(Image()->size(), QSize(qCeil(1204 / scale_), qCeil(1056 / scale_)));
    // The view in samples is the client area times the ratio.
    QCOMPARE(Child()->ViewRect(), QRect(QPoint(0, 0), Client() * scale_) & QRect(0, 0, 1204, 1056));
    // The readout follows: logical point (30, 20) is sample (30, 20) times the ratio.
    PointAt(QPoint(30, 20));
    QCOMPARE(Text("ReadoutLine"), QString::number(qFloor(20 * scale_)));
    QCOMPARE(Text("ReadoutSample"), QString::number(qFloor(30 * scale_)));
  }

  void panHeldAtTheEdges() {
    QCOMPARE(Child()->Pan(), QPoint(0, 0));
    Child()->SetPan(QPoint(100000, 100000));
    QCOMPARE(Child()->Pan(), MostPan());
    // The whole picture's bottom-right corner is in view, and nothing beyond it.
    QCOMPARE(Child()->ViewRect().bottomRight(), QPoint(1203, 1055));
    QCOMPARE(Image()->pos(), -Child()->Pan());
    Child()->SetPan(QPoint(-50, -50));
    QCOMPARE(Child()->Pan(), QPoint(0, 0));
    QCOMPARE(Image()->pos(), QPoint(0, 0));
  }

  void dragAndWheelPan() {
    if (MostPan().x() < 200 || MostPan().y() < 200) QSKIP("the whole picture fits the window at this scale");
    // The picture follows the pointer: dragging left and up shows more of the right and bottom.
    SendMouse(Image(), QEvent::MouseButtonPress, QPoint(300, 300), Qt::LeftButton, Qt::LeftButton);
    QCOMPARE(Image()->cursor().shape(), Qt::ClosedHandCursor);
    SendMouse(Image(), QEvent::MouseMove, QPoint(200, 250), Qt::NoButton, Qt::LeftButton);
    SendMouse(Image(), QEvent::MouseButtonRelease, QPoint(300, 300), Qt::LeftButton, Qt::NoButton);
    QCOMPARE(Child()->Pan(), QPoint(100, 50));
    QCOMPARE(Image()->pos(), QPoint(-100, -50));
    QCOMPARE(Image()->cursor().shape(), Qt::OpenHandCursor);
    // A notch toward the user shows what lies below; with Shift, what lies to the right.
    SendWheel(Image(), QPoint(300, 300), -1, Qt::NoModifier);
    QCOMPARE(Child()->Pan(), QPoint(100, 110));
    SendWheel(Image(), QPoint(300, 300), -1, Qt::ShiftModifier);
    QCOMPARE(Child()->Pan(), QPoint(160, 110));
    SendWheel(Image(), QPoint(300, 300), 10, Qt::NoModifier);
    QCOMPARE(Child()->Pan(), QPoint(160, 0));
    // The right button does not pan.
    SendMouse(Image(), QEvent::MouseButtonPress, QPoint(300, 300), Qt::RightButton, Qt::RightButton);
    SendMouse(Image(), QEvent::MouseMove, QPoint(100, 100), Qt::NoButton, Qt::RightButton);
    QCOMPARE(Child()->Pan(), QPoint(160, 0));
  }

  // A switch moves nothing; every load (Next, Previous, a scan step, Open) starts again at
  // the top-left corner.
  void panResetOnEveryLoad() {
    const QPoint panned = QPoint(37, 41);
    Child()->SetPan(panned);
    const QPoint held = Child()->Pan();
    viewer_->Action("ToolButton13")->trigger();
    QCOMPARE(Child()->Pan(), held);
    viewer_->Action("ToolButton30")->trigger();
    QCOMPARE(Child()->Pan(), held);

    viewer_->Action("Next1")->trigger();
    QCOMPARE(Form().Browse().BrowsePosition, 3);
    QCOMPARE(Child()->Pan(), QPoint(0, 0));
    Child()->SetPan(panned);
    viewer_->Action("Previous1")->trigger();
    QCOMPARE(Child()->Pan(), QPoint(0, 0));
    Child()->SetPan(panned);
    viewer_->Action("ScanForward1")->trigger();
    ScanTick(Form());
    viewer_->Action("ScanStop1")->trigger();
    QCOMPARE(Form().Browse().BrowsePosition, 3);
    QCOMPARE(Child()->Pan(), QPoint(0, 0));
  }

  void overviewRectangleFollowsPans() {
    auto* overview = Control<TOverview>(*Dock(), "Overview");
    QCOMPARE(overview->size(), QSize(256, 224));
    const qreal s = 256.0 / 1204.0;
    for (const QPoint pan : {QPoint(0, 0), QPoint(120, 30), QPoint(380, 384), QPoint(7, 200)}) {
      Child()->SetPan(pan);
      const QRect view = Child()->ViewRect();
      QCOMPARE(view.topLeft(), Child()->Pan() * scale_);
      const QRectF shown = overview->ViewRectShown();
      QVERIFY2(qAbs(shown.x() - view.x() * s) < 0.01 && qAbs(shown.width() - view.width() * s) < 0.01 &&
                   qAbs(shown.y() - view.y() * 224.0 / 1056.0) < 0.01,
               qPrintable(QString("pan %1,%2").arg(pan.x()).arg(pan.y())));
    }
    // A click in the overview centres the view there, as near as the edges allow.
    Child()->SetPan(QPoint(0, 0));
    SendMouse(overview, QEvent::MouseButtonPress, QPoint(128, 112), Qt::LeftButton, Qt::LeftButton);
    const QPoint centre = Child()->ViewRect().center();
    if (MostPan().x() > 0) QVERIFY2(qAbs(centre.x() - 602) <= 2 * scale_, qPrintable(QString::number(centre.x())));
    if (MostPan().y() > 0) QVERIFY2(qAbs(centre.y() - 528) <= 2 * scale_, qPrintable(QString::number(centre.y())));
    // A drag to the corner goes as far as the pan does.
    SendMouse(overview, QEvent::MouseMove, QPoint(255, 223), Qt::NoButton, Qt::LeftButton);
    QCOMPARE(Child()->Pan(), MostPan());
  }

  // The readout through the real window: the decoded block under the pointer, through a
  // half turn and the half view, its decoded mean and the value shown; blank on the grey
  // field and off the picture.
  void readoutUnderThePointer() {
    PointAt(QPoint(10, 20));
    const int line = qFloor(20 * scale_);
    const int sample = qFloor(10 * scale_);
    QCOMPARE(Text("ReadoutLine"), QString::number(line));
    QCOMPARE(Text("ReadoutSample"), QString::number(sample));
    QCOMPARE(Text("ReadoutDecoded"), QString::number(decoded_[size_t(line) * 1204 + size_t(sample)]));
    QCOMPARE(Text("ReadoutShown"), Text("ReadoutDecoded"));

    viewer_->Action("ToolButton33")->trigger();  // Rotate
    viewer_->Action("ToolButton30")->trigger();  // Minimize (half)
    // A pixel inside the half view: shown (99 + 30, 69 + 40).
    const QPoint shown(129, 109);
    PointAt(QPoint(qCeil(shown.x() / scale_), qCeil(shown.y() / scale_)));
    const QPoint at(qFloor(qCeil(shown.x() / scale_) * scale_), qFloor(qCeil(shown.y() / scale_) * scale_));
    tessaroy::FilterSwitches flags{};
    flags[tessaroy::Rotate] = 1;
    flags[tessaroy::Half] = 1;
    const std::optional<tessaroy::DecodedBlock> block = tessaroy::ShownToDecoded(1204, 1056, flags, at.x(), at.y());
    QVERIFY(block.has_value());
    QCOMPARE(block->size, 2);
    QCOMPARE(Text("ReadoutLine"), QString("%1 to %2").arg(block->line).arg(block->line + 1));
    QCOMPARE(Text("ReadoutSample"), QString("%1 to %2").arg(block->sample).arg(block->sample + 1));
    const int mean = tessaroy::BlockMean(decoded_.data(), 1204, *block);
    QCOMPARE(Text("ReadoutDecoded"), QString("%1 (mean of 2 x 2)").arg(mean));
    // Nothing but the half view is on: what is shown is the mean itself.
    QCOMPARE(Text("ReadoutShown"), QString::number(mean));

    PointAt(QPoint(5, 5));  // the grey field
    QVERIFY(Text("ReadoutLine").isEmpty());
    QVERIFY(Text("ReadoutShown").isEmpty());
    PointAt(QPoint(qCeil(shown.x() / scale_), qCeil(shown.y() / scale_)));
    QVERIFY(!Text("ReadoutLine").isEmpty());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Image(), &leave);
    QVERIFY(Text("ReadoutLine").isEmpty());
    QVERIFY(Text("ReadoutDecoded").isEmpty());
  }

  // Under a still pointer the readout follows every change: what it names is what is now
  // under the pointer, through a pan, a zoom, the next file, a switch and a new window size.
  void readoutFollowsAStillPointer_data() {
    QTest::addColumn<QString>("change");
    for (const char* change : {"zoom in", "zoom out", "next file", "arrow pan", "flip", "half", "maximized", "full screen"})
      QTest::newRow(change) << QString(change);
  }
  void readoutFollowsAStillPointer() {
    QFETCH(QString, change);
    viewer_->Action("Zoom11")->trigger();
    if (change == "zoom out") viewer_->Action("ZoomIn1")->trigger();
    if (change == "arrow pan" && MostPan().x() == 0) QSKIP("the whole picture fits the window at this scale");
    Child()->SetPan(QPoint(90, 70));
    const QPoint at(170, 130);
    PointAt(at);
    const QPointF global = QPointF(Image()->mapToGlobal(at));
    const QPoint before = ShownAtGlobal(global);
    const QString line_before = Text("ReadoutLine");
    QCOMPARE(line_before, QString::number(before.y()));

    tessaroy::FilterSwitches flags{};
    if (change == "zoom in") viewer_->Action("ZoomIn1")->trigger();
    if (change == "zoom out") viewer_->Action("ZoomOut1")->trigger();
    if (change == "next file") viewer_->Action("Next1")->trigger();
    if (change == "arrow pan") {
      QKeyEvent key(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
      QApplication::sendEvent(Child()->widget(), &key);
    }
    if (change == "flip") {
      viewer_->Action("ToolButton10")->trigger();
      flags[tessaroy::Flip] = 1;
    }
    if (change == "half") {
      viewer_->Action("ToolButton30")->trigger();
      flags[tessaroy::Half] = 1;
    }
    if (change == "maximized") Child()->showMaximized();
    if (change == "full screen") viewer_->Action("FullScreen1")->trigger();
    QCoreApplication::processEvents();

    const QImage& picture = Child()->Picture();
    const QPoint now = ShownAtGlobal(global);
    if (Form().childAt(Form().mapFromGlobal(global.toPoint())) != Image()) {
      // The window now lies elsewhere: the pointer is off the picture.
      QVERIFY2(Text("ReadoutLine").isEmpty(), qPrintable(change));
      return;
    }
    QVERIFY2(picture.rect().contains(now), qPrintable(change));
    const auto block = tessaroy::ShownToDecoded(picture.width(), picture.height(), flags, now.x(), now.y());
    QVERIFY(block.has_value());
    const auto span = [&](int32_t first) {
      return block->size == 1 ? QString::number(first) : QString("%1 to %2").arg(first).arg(first + block->size - 1);
    };
    QCOMPARE(Text("ReadoutLine"), span(block->line));
    QCOMPARE(Text("ReadoutSample"), span(block->sample));
    QCOMPARE(Text("ReadoutShown"), QString::number(qGray(picture.pixel(now))));
    // The change did move something under the pointer.
    QVERIFY2(Text("ReadoutLine") != line_before || now != before || change == "next file", qPrintable(change));
    if (change == "next file") {
      QVERIFY(picture.size() != QSize(1204, 1056));
      QCOMPARE(Text("ReadoutDecoded"), Text("ReadoutShown"));
    } else if (block->size == 1) {
      QCOMPARE(Text("ReadoutDecoded"), QString::number(decoded_[size_t(block->line) * 1204 + size_t(block->sample)]));
    }
  }

  // A cut-short file: its lines past the end say "not in file" and are marked on the
  // overview, in whatever order the flip and the turn show them; each readout label's
  // accessible name carries its value.
  void linesNotInTheFile() {
    constexpr int32_t kWidth = 640;
    constexpr int32_t kHeight = 240;
    tessaroy::testing::LayoutFixture fixture;
    fixture.width = kWidth;
    fixture.height = kHeight;
    fixture.suffix = 0;
    fixture.raster = tessaroy::testing::SmoothRaster(kWidth, kHeight, 3);
    fixture.raster[size_t{175} * kWidth + 570] = 255;
    const std::vector<uint8_t> whole = tessaroy::testing::WriteLayoutImq(fixture);
    const std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() * 4 / 5));
    const auto decoded = tessaroy::DecodeImq(cut);
    QVERIFY(decoded.ok());
    int32_t first_missing = 0;
    while (first_missing < kHeight && decoded->lines[size_t(first_missing)] == tessaroy::LineSource::kDecoded)
      ++first_missing;
    QVERIFY(first_missing > 180 && first_missing < kHeight - 10);
    for (int32_t line = first_missing; line < kHeight; ++line)
      QVERIFY(decoded->lines[size_t(line)] != tessaroy::LineSource::kDecoded);
    QTemporaryDir folder;
    QFile file(folder.filePath("cut.imq"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(cut.data()), qint64(cut.size()));
    file.close();
    viewer_->CloseChild();
    QVERIFY(viewer_->OpenPath(file.fileName()));
    QCOMPARE(Child()->Picture().size(), QSize(kWidth, kHeight));

    // The speck, on a line the file holds, to the sample at every display scale.
    PointAtPixel(QPoint(570, 175));
    QCOMPARE(Text("ReadoutLine"), QString("175"));
    QCOMPARE(Text("ReadoutSample"), QString("570"));
    QCOMPARE(Text("ReadoutDecoded"), QString("255"));
    QCOMPARE(Heard("ReadoutLine"), QString("Line 175"));
    QCOMPARE(Heard("ReadoutSample"), QString("Sample 570"));
    QCOMPARE(Heard("ReadoutDecoded"), QString("Decoded 255"));
    QCOMPARE(Heard("ReadoutShown"), QString("Shown 255"));
    PointAtPixel(QPoint(571, 175));
    QCOMPARE(Text("ReadoutSample"), QString("571"));
    // Past the end of the file: the line and sample, no decoded value.
    PointAtPixel(QPoint(300, first_missing + 3));
    QCOMPARE(Text("ReadoutLine"), QString::number(first_missing + 3));
    QCOMPARE(Text("ReadoutDecoded"), QString("not in file"));
    QCOMPARE(Heard("ReadoutDecoded"), QString("Decoded not in file"));
    QVERIFY(!Text("ReadoutShown").isEmpty());
    PointAtPixel(QPoint(300, first_missing - 1));
    QCOMPARE(Text("ReadoutDecoded"), QString::number(decoded->samples[size_t(first_missing - 1) * kWidth + 300]));
    auto* overview = Control<TOverview>(*Dock(), "Overview");
    QCOMPARE(overview->MarkedRows(), std::vector<QRect>{QRect(0, first_missing, kWidth, kHeight - first_missing)});

    // Turned half round, the missing lines are at the top.
    viewer_->Action("ToolButton33")->trigger();
    QCOMPARE(overview->MarkedRows(), std::vector<QRect>{QRect(0, 0, kWidth, kHeight - first_missing)});
    PointAtPixel(QPoint(10, 2));
    QCOMPARE(Text("ReadoutLine"), QString::number(kHeight - 1 - 2));
    QCOMPARE(Text("ReadoutDecoded"), QString("not in file"));
    // The half view: a block with any line not in the file has no decoded mean.
    viewer_->Action("ToolButton33")->trigger();
    viewer_->Action("ToolButton30")->trigger();
    const tessaroy::ShownRect part = tessaroy::ShownPictureRect(kWidth, kHeight, [] {
      tessaroy::FilterSwitches half{};
      half[tessaroy::Half] = 1;
      return half;
    }());
    const int32_t first_row = part.y + first_missing / 2;  // the block holding the first missing line
    QCOMPARE(overview->MarkedRows(), std::vector<QRect>{QRect(part.x, first_row, part.width, part.y + part.height - first_row)});
    PointAtPixel(QPoint(part.x + 3, first_row));
    QCOMPARE(Text("ReadoutDecoded"), QString("not in file"));
    // Off the picture, each label's name is its caption alone.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(Image(), &leave);
    QCOMPARE(Heard("ReadoutLine"), QString("Line"));
    QCOMPARE(Heard("ReadoutDecoded"), QString("Decoded"));
    // A whole file marks nothing.
    viewer_->CloseChild();
    QVERIFY(viewer_->Open(kSample));
    QVERIFY(overview->MarkedRows().empty());
  }

  // With the main window as large as it gets and an area smaller than the image window's
  // designed size, the image window is kept whole inside the area (its title buttons are
  // not under the dock), and the dock scrolls only downwards where it has its width.
  void wholeInAMaximizedWindow() {
    const QSize designed = Child()->size();
    Form().showMaximized();
    QTRY_VERIFY(Form().isMaximized());
    QCoreApplication::processEvents();
    QWidget* viewport = Form().findChild<QMdiArea*>()->viewport();
    QVERIFY(viewport->width() < TChild::kMinOuterWidth || viewport->height() < TChild::kMinOuterHeight);
    QVERIFY2(viewport->rect().contains(Child()->geometry()),
             qPrintable(QString("%1,%2 %3x%4").arg(Child()->x()).arg(Child()->y()).arg(Child()->width()).arg(Child()->height())));
    // Shown again at its designed size once the dock is closed and the main window restored.
    auto* scroll = Dock()->findChild<QScrollArea*>();
    if (scale_ == 1.0) QVERIFY(!scroll->horizontalScrollBar()->isVisible());
    viewer_->Action("Inspector1")->trigger();
    Form().showNormal();
    Form().resize(1500, 1100);
    QTRY_COMPARE(Child()->size(), designed);
  }

  void histogramsCountEverySample() {
    QCOMPARE(Sum(Histogram()->Shown()), uint64_t{1204 * 1056});
    QCOMPARE(Sum(Histogram()->Decoded()), uint64_t{1204 * 1056});
    tessaroy::LevelCounts decoded{};
    for (uint8_t v : decoded_) ++decoded[v];
    QVERIFY(Histogram()->Decoded() == decoded);
    // With every switch off the shown picture has the decoded levels.
    QVERIFY(Histogram()->Shown() == decoded);

    // The reduced views count the reduced picture, not its grey field.
    viewer_->Action("ToolButton30")->trigger();
    QCOMPARE(Sum(Histogram()->Shown()), uint64_t{602 * 528});
    viewer_->Action("ToolButton32")->trigger();
    QCOMPARE(Sum(Histogram()->Shown()), uint64_t{301 * 264});
    QVERIFY(Histogram()->Decoded() == decoded);
  }

  // Stretch and two Contrast Up: the numbers of the tone stage, and the clipping they make.
  void tonesAsNumbers() {
    QCOMPARE(Text("ToneBrightness"), QString("0"));
    QCOMPARE(Text("ToneContrast"), QString("0"));
    QCOMPARE(Text("ToneMapping"), QString("v"));
    const tessaroy::ImageState& state = Form().State();
    viewer_->Action("ToolButton13")->trigger();
    viewer_->Action("ToolButton28")->trigger();
    viewer_->Action("ToolButton28")->trigger();
    viewer_->Action("ToolButton21")->trigger();
    QCOMPARE(Text("ToneBrightness"), QString("+20"));
    QCOMPARE(Text("ToneContrast"), QString("+2"));
    QCOMPARE(Text("ToneStretch"),
             QString("on, gain %1, offset step %2").arg(state.StretchGain).arg(state.StretchOffsetStep));
    const int offset = 20 * state.StretchOffsetStep - 20;
    QCOMPARE(Text("ToneMapping"), QString("v x %1 - %2").arg(state.StretchGain + 2).arg(offset));
    // What the histogram says at 255 is what the picture shows.
    uint64_t white = 0;
    const QImage picture = Child()->Picture();
    for (int y = 0; y < picture.height(); ++y)
      for (int x = 0; x < picture.width(); ++x) white += qGray(picture.pixel(x, y)) == 255;
    QCOMPARE(static_cast<uint64_t>(Histogram()->Shown()[255]), white);
    QVERIFY(Text("ToneClipped").endsWith(QString("%1 % at 255").arg(100.0 * double(white) / (1204 * 1056), 0, 'f', 1)));

    // Contrast Down past the gain: the raised step is what the numbers show.
    for (int i = 0; i < 10; ++i) viewer_->Action("ToolButton27")->trigger();
    QCOMPARE(Text("ToneContrast"), Signed(state.ContrastStep));
    QCOMPARE(Text("ToneMapping").left(5), QString("v / 2"));
  }

  void factsOfTheFile() {
    QCOMPARE(Text("FactSpacecraft"), QString("Viking Orbiter 1"));
    QCOMPARE(Text("FactTarget"), QString("MARS"));
    QCOMPARE(Text("FactImageId"), QString("429A13"));
    QCOMPARE(Text("FactImageTime"), QString("1977-08-20T19:19:31Z"));
    QCOMPARE(Text("FactSize"), QString("1204 x 1056"));
    QCOMPARE(Text("FactFile"), QString("No problems found"));
    QVERIFY(Text("FactExposure").endsWith(" s"));
    // A Voyager picture has no orbit: its row goes.
    viewer_->Action("Previous1")->trigger();
    QCOMPARE(Text("FactSpacecraft").left(7), QString("Voyager"));
    QCOMPARE(Text("FactSize"), QString("800 x 800"));
    QVERIFY(!Control<QLabel>(*Dock(), "FactOrbit")->isVisibleTo(Dock()));
    // Closing the image window empties the Inspector.
    Child()->close();
    QVERIFY(Text("FactTarget").isEmpty());
    QCOMPARE(Sum(Histogram()->Shown()), uint64_t{0});
  }

  // The View item and the dock: each follows the other.
  void viewItemAndDockInStep() {
    QAction* item = viewer_->Action("Inspector1");
    QCOMPARE(item->text(), QString("Inspector"));
    QVERIFY(item->isCheckable());
    QVERIFY(Dock()->isVisible());
    QVERIFY(item->isChecked());
    item->trigger();
    QVERIFY(Dock()->isHidden());
    QVERIFY(!item->isChecked());
    item->trigger();
    QVERIFY(Dock()->isVisible());
    QVERIFY(item->isChecked());
    // The dock's own close button.
    Dock()->close();
    QVERIFY(!item->isChecked());
    item->trigger();
    QVERIFY(item->isChecked());
    QVERIFY(Control<QMenu>(Form(), "ViewMenu")->actions().contains(item));
  }

  // A hidden Inspector does nothing on a display; shown again, it catches up.
  void hiddenInspectorCatchesUpWhenShown() {
    viewer_->Action("Inspector1")->trigger();
    viewer_->Action("Next1")->trigger();
    viewer_->Action("ToolButton13")->trigger();
    PointAt(QPoint(10, 10));
    // Still the Viking picture's counts and facts: nothing was done while hidden.
    QCOMPARE(Sum(Histogram()->Shown()), uint64_t{1204 * 1056});
    QCOMPARE(Text("FactTarget"), QString("MARS"));
    QCOMPARE(Text("ToneStretch").left(3), QString("off"));
    viewer_->Action("Inspector1")->trigger();
    QCOMPARE(Sum(Histogram()->Shown()), uint64_t{800 * 800});
    QCOMPARE(Sum(Histogram()->Decoded()), uint64_t{800 * 800});
    QCOMPARE(Text("FactSize"), QString("800 x 800"));
    QCOMPARE(Text("ToneStretch").left(2), QString("on"));
    QCOMPARE(Text("ReadoutLine"), QString::number(qFloor(10 * scale_)));
  }

 private:
  static QString Signed(int v) { return v > 0 ? QString("+%1").arg(v) : QString::number(v); }
};

QTEST_MAIN(InspectorTest)
#include "inspector_test.moc"
