// Print and Print Setup: the target rectangle on the page sizes that matter, and a real
// print job to a PDF file.
#include <QAction>
#include <QFile>
#include <QPageLayout>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include "tests/shell/commands_support.h"
#include "shell/PrintLayout.h"
#include "tests/shell/widget_test.h"

Q_DECLARE_METATYPE(PrintTarget)

namespace {

QByteArray ReadFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Pages in a PDF file: "/Type /Page" objects, not the "/Pages" tree.
int PdfPageCount(const QByteArray& pdf) {
  static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
  return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

// The first image XObject of `pdf` (Flate-compressed 8-bit samples, or JPEG); null when
// there is none.
QImage FirstImage(const QByteArray& pdf) {
  const qsizetype at = pdf.indexOf("/Subtype /Image");
  if (at < 0) return {};
  const qsizetype dict_start = pdf.lastIndexOf("<<", at);
  const qsizetype stream_at = pdf.indexOf("stream", at);
  const qsizetype stream_end = pdf.indexOf("endstream", stream_at);
  if (dict_start < 0 || stream_at < 0 || stream_end < 0) return {};
  const QString dict = QString::fromLatin1(pdf.mid(dict_start, stream_at - dict_start));
  auto number = [&dict](const char* key) {
    const auto m = QRegularExpression(QStringLiteral("/%1\\s+(\\d+)").arg(QLatin1String(key))).match(dict);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
  };
  const int width = number("Width");
  const int height = number("Height");
  if (width <= 0 || height <= 0) return {};
  qsizetype data = stream_at + 6;
  if (pdf.at(data) == '\r') ++data;
  if (pdf.at(data) == '\n') ++data;
  const QByteArray stream = pdf.mid(data, stream_end - data);
  if (dict.contains(QLatin1String("/DCTDecode"))) return QImage::fromData(stream, "JPEG");
  if (!dict.contains(QLatin1String("/FlateDecode"))) return {};
  // qUncompress wants the expected size in front of the zlib stream; an upper bound serves.
  const quint32 bound = 64u * 1024u * 1024u;
  QByteArray framed;
  framed.append(char(bound >> 24)).append(char(bound >> 16)).append(char(bound >> 8)).append(char(bound));
  const QByteArray samples = qUncompress(framed + stream);
  const qsizetype per_pixel = samples.size() / (qsizetype{width} * height);
  if (per_pixel != 1 && per_pixel != 3) return {};
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = static_cast<uint8_t>(samples.at((qsizetype{y} * width + x) * per_pixel));
      image.setPixel(x, y, qRgb(v, v, v));
    }
  }
  return image;
}

}  // namespace

class PrintTest : public WidgetTest {
  Q_OBJECT

 private slots:
  void rectangle_data() {
    QTest::addColumn<int>("page_width");
    QTest::addColumn<int>("page_height");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    // 1056 x (4800 / 1204) is 4209.97 in 32-bit floats, cut to 4209.
    QTest::newRow("4800 x 6600") << 4800 << 6600 << 4800 << 4209;
    // The scaled height would pass the page: the page height replaces it.
    QTest::newRow("4800 x 4000") << 4800 << 4000 << 4800 << 4000;
    QTest::newRow("1000 wide") << 1000 << 1400 << 1204 << 1056;
    QTest::newRow("1204 wide") << 1204 << 1400 << 1204 << 1056;
    QTest::newRow("1000 wide, short page") << 1000 << 500 << 1204 << 1056;
    QTest::newRow("one pixel wider") << 1205 << 2000 << 1205 << 1056;
    QTest::newRow("height exactly the page") << 2408 << 2112 << 2408 << 2112;
  }
  void rectangle() {
    QFETCH(int, page_width);
    QFETCH(int, page_height);
    QFETCH(int, width);
    QFETCH(int, height);
    const PrintTarget target = PrintRectangle(1204, 1056, page_width, page_height);
    QCOMPARE(target.width, width);
    QCOMPARE(target.height, height);
  }

  void emptyPictureGivesAnEmptyRectangle() {
    const PrintTarget target = PrintRectangle(0, 1056, 4800, 6600);
    QCOMPARE(target.width, 0);
    QCOMPARE(target.height, 0);
  }

  void printsOnePageWithThePictureToPdf() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pdf_path = dir.filePath("print.pdf");
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    viewer.Action("ToolButton12")->trigger();  // print what is shown, not the raw picture
    viewer.dialogs->print_answer = [&pdf_path](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf_path);
      return true;
    };
    ToolButtonFor(*viewer.form, "Print1")->click();  // the tool button
    QVERIFY2(viewer.dialogs->errors.isEmpty(), qPrintable(viewer.dialogs->errors.join('\n')));
    QCOMPARE(viewer.dialogs->print_dialogs, 1);

    const QByteArray pdf = ReadFile(pdf_path);
    QVERIFY(pdf.startsWith("%PDF"));
    QCOMPARE(PdfPageCount(pdf), 1);
    const QImage printed = FirstImage(pdf);
    QCOMPARE(printed.width(), tessaroy::kLineLength);
    QCOMPARE(printed.height(), tessaroy::kLineCount);
    // The page carries the shown picture, not a blank, with its grey levels unchanged.
    const QImage shown = viewer.Picture();
    int lowest = 255, highest = 0, mismatches = 0;
    for (int y = 0; y < printed.height(); ++y) {
      for (int x = 0; x < printed.width(); ++x) {
        const int v = qRed(shown.pixel(x, y));
        if (qGray(printed.pixel(x, y)) != v) ++mismatches;
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
      }
    }
    QVERIFY(highest - lowest > 100);
    QCOMPARE(mismatches, 0);
  }

  void cancelledPrintWritesNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    const QString pdf_path = dir.filePath("never.pdf");
    viewer.dialogs->print_answer = [&pdf_path](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf_path);
      return false;
    };
    viewer.Action("Print1")->trigger();
    QCOMPARE(viewer.dialogs->print_dialogs, 1);
    QVERIFY(!QFile::exists(pdf_path));
    QVERIFY(viewer.dialogs->errors.isEmpty());
  }

  // A print job that cannot start says so, naming its target, and the program goes on.
  void printJobThatCannotStartIsReported() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    const QString pdf_path = QStringLiteral("/nonexistent-folder-for-tessaroy/print.pdf");
    viewer.dialogs->print_answer = [&pdf_path](QPrinter& printer) {
      printer.setOutputFormat(QPrinter::PdfFormat);
      printer.setOutputFileName(pdf_path);
      return true;
    };
    viewer.Action("Print1")->trigger();
    QCOMPARE(viewer.dialogs->errors.size(), 1);
    QVERIFY(viewer.dialogs->errors.front().contains(pdf_path));
    QVERIFY(viewer.form->Child() != nullptr);
  }

  // The set-up dialog's choices apply to the next print job.
  void pageSetupCarriesOverToPrint() {
    Viewer viewer;
    QVERIFY(viewer.Open(kSample));
    viewer.dialogs->page_setup_answer = [](QPrinter& printer) {
      printer.setPageOrientation(QPageLayout::Landscape);
      return true;
    };
    viewer.Action("PrintSetup1")->trigger();
    QCOMPARE(viewer.dialogs->page_setups, 1);
    QPageLayout::Orientation seen = QPageLayout::Portrait;
    viewer.dialogs->print_answer = [&seen](QPrinter& printer) {
      seen = printer.pageLayout().orientation();
      return false;
    };
    viewer.Action("Print1")->trigger();
    QCOMPARE(seen, QPageLayout::Landscape);
  }
};

QTEST_MAIN(PrintTest)
#include "print_test.moc"
