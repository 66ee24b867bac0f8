// The image window's frames: a frame is shown as a grey image over its own pixels, its BMP
// file image is made from it for Save, and a frame that does not hold its size is refused,
// leaving the window's picture and bytes as they were.
#include <QByteArray>
#include <QImage>
#include <QTest>

#include <cstdint>
#include <memory>
#include <vector>

#include "render/frame.h"
#include "shell/MDIChild.h"
#include "tests/shell/widget_test.h"

namespace {

// A frame of `width` x `height` whose pixel (x, y) is 40 x + y + `base`.
tessaroy::Frame SmallFrame(int32_t width, int32_t height, int base = 1) {
  tessaroy::Frame frame{width, height, {}};
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) frame.pixels.push_back(static_cast<uint8_t>(40 * x + y + base));
  return frame;
}

QByteArray AsBytes(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
}

// Whether `picture` shows SmallFrame(width, height, base).
bool Shows(const QImage& picture, int32_t width, int32_t height, int base) {
  if (picture.size() != QSize(width, height)) return false;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (picture.pixel(x, y) != qRgb(40 * x + y + base, 40 * x + y + base, 40 * x + y + base)) return false;
  return true;
}

}  // namespace

class ImageFrameTest : public WidgetTest {
  Q_OBJECT

 private slots:
  // Top row first, one grey byte a pixel, straight from the frame's pixels: no copy.
  void showsTheFrameOverItsOwnPixels() {
    TChild child;
    QVERIFY(child.LoadFrame(SmallFrame(3, 2)));
    const QImage& picture = child.Picture();
    QCOMPARE(picture.format(), QImage::Format_Grayscale8);
    QVERIFY(Shows(picture, 3, 2, 1));
    QVERIFY(child.ShownFrame() != nullptr);
    QCOMPARE(picture.constBits(), child.ShownFrame()->pixels.data());
  }

  // Save writes exactly the BMP file image of the frame shown; a width of 3 pads its rows.
  void frameBytesAreTheFramesBmpFile() {
    TChild child;
    QVERIFY(child.FrameBytes().isEmpty());
    const tessaroy::Frame frame = SmallFrame(3, 2);
    QVERIFY(child.LoadFrame(frame));
    const QByteArray bytes = child.FrameBytes();
    QCOMPARE(bytes, AsBytes(tessaroy::BmpFile(frame)));
    QCOMPARE(bytes.size(), qsizetype{54 + 2 * 12});
    // Bottom-up: the first pixel stored is the bottom row's first.
    QCOMPARE(uint8_t(bytes[54]), uint8_t(40 * 0 + 1 + 1));
  }

  // A copy of the picture taken before the next frame keeps its own pixels, also once the
  // window is gone.
  void pictureOutlivesItsFrame() {
    auto child = std::make_unique<TChild>();
    QVERIFY(child->LoadFrame(SmallFrame(4, 3, 1)));
    const QImage earlier = child->Picture();
    QVERIFY(child->LoadFrame(SmallFrame(4, 3, 7)));
    QVERIFY(Shows(child->Picture(), 4, 3, 7));
    child.reset();
    QVERIFY(Shows(earlier, 4, 3, 1));
  }

  void refused_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("pixels");
    QTest::newRow("empty") << 0 << 0 << 0;
    QTest::newRow("no width") << 0 << 2 << 6;
    QTest::newRow("negative height") << 3 << -2 << 6;
    QTest::newRow("a pixel short") << 3 << 2 << 5;
    QTest::newRow("a pixel over") << 3 << 2 << 7;
  }
  void refused() {
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, pixels);
    TChild child;
    QVERIFY(child.LoadFrame(SmallFrame(5, 4)));
    const QByteArray bytes = child.FrameBytes();

    tessaroy::Frame frame{width, height, std::vector<uint8_t>(static_cast<size_t>(pixels), 99)};
    QVERIFY(!child.LoadFrame(std::move(frame)));
    QVERIFY(Shows(child.Picture(), 5, 4, 1));
    QCOMPARE(child.FrameBytes(), bytes);
  }
};

QTEST_MAIN(ImageFrameTest)
#include "image_frame_test.moc"
